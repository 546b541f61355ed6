#include "process/CommandLine.h"

#include <climits>

namespace qf {
namespace {

wchar_t FoldAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool StartsWithName(std::wstring_view text, std::wstring_view name) {
    return text.size() >= name.size() && SameOptionName(text.substr(0, name.size()), name);
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

}  // namespace

bool SameOptionName(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

void CommandLine::Parse(const std::vector<std::wstring>& arguments) {
    programPath_ = arguments.empty() ? std::wstring() : arguments.front();
    entries_.clear();
    for (size_t i = 1; i < arguments.size(); ++i) {
        CommandArg entry;
        const std::wstring& argument = arguments[i];
        entry.option = !argument.empty() && (argument[0] == L'/' || argument[0] == L'-');
        entry.text = entry.option ? argument.substr(1) : argument;
        entries_.push_back(std::move(entry));
    }
    lastFound_ = -1;
}

void CommandLine::Declare(std::wstring_view name, bool valueAllowed, bool free) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        CommandArg& entry = entries_[i];
        if (!entry.option || entry.matched) continue;
        if (!StartsWithName(entry.text, name)) continue;
        if (entry.text.size() > name.size()) {
            wchar_t next = entry.text[name.size()];
            if (next != L':' && next != L' ') continue;
        }
        entry.name = name;
        entry.value = entry.text.substr(name.size());
        entry.matched = entry.consumed = true;
        entry.valueAllowed = valueAllowed;
        entry.free = free;
        if (!entry.value.empty() && (entry.value[0] == L':' || entry.value[0] == L' ')) entry.value.erase(0, 1);
        if (entry.value.empty() && i + 1 < entries_.size() && !entries_[i + 1].option) {
            CommandArg& next = entries_[i + 1];
            entry.value = next.text;
            next.consumed = true;
            next.free = free;
        }
        return;
    }
}

void CommandLine::Reset() {
    for (CommandArg& entry : entries_) {
        entry.matched = entry.consumed = false;
        entry.valueAllowed = true;
        entry.name.clear();
        entry.value.clear();
    }
    lastFound_ = -1;
}

const CommandArg* CommandLine::Find(std::wstring_view name) const {
    auto claims = [&](std::ptrdiff_t i) {
        const CommandArg& e = entries_[static_cast<size_t>(i)];
        return e.matched && SameOptionName(e.name, name);
    };
    if (lastFound_ >= 0 && lastFound_ < static_cast<std::ptrdiff_t>(entries_.size()) && claims(lastFound_))
        return &entries_[static_cast<size_t>(lastFound_)];
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(entries_.size()); ++i) {
        if (claims(i)) {
            lastFound_ = i;
            return &entries_[static_cast<size_t>(i)];
        }
    }
    return nullptr;
}

bool CommandLine::IsPresent(std::wstring_view name) const { return Find(name) != nullptr; }

bool CommandLine::HasValue(std::wstring_view name) const {
    const CommandArg* e = Find(name);
    return e != nullptr && !e->value.empty();
}

bool CommandLine::IsNumber(std::wstring_view name) const {
    const CommandArg* e = Find(name);
    if (e == nullptr || e->value.empty()) return false;
    const std::wstring& v = e->value;
    size_t start = v.size() > 1 && v[0] == L'-' ? 1 : 0;
    for (size_t i = start; i < v.size(); ++i)
        if (!IsDigit(v[i])) return false;
    return true;
}

bool CommandLine::IsNumberInRange(std::wstring_view name, int min, int max) const {
    if (!IsNumber(name)) return false;
    int n = IntValue(name);
    return n >= min && n <= max;
}

std::wstring CommandLine::Value(std::wstring_view name) const {
    const CommandArg* e = Find(name);
    return e != nullptr ? e->value : std::wstring();
}

int CommandLine::IntValue(std::wstring_view name) const {
    const CommandArg* e = Find(name);
    if (e == nullptr) return 0;
    const std::wstring& v = e->value;
    size_t i = 0;
    while (i < v.size() && (v[i] == L' ' || v[i] == L'\t')) ++i;
    bool negative = false;
    if (i < v.size() && (v[i] == L'-' || v[i] == L'+')) negative = v[i++] == L'-';
    long long n = 0;
    for (; i < v.size() && IsDigit(v[i]); ++i) {
        n = n * 10 + (v[i] - L'0');
        if (n > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) n = -n;
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
}

bool CommandLine::AllAccountedFor() const {
    for (const CommandArg& e : entries_) {
        if (e.free) continue;
        if (!e.consumed) return false;
        if (e.option && !(e.matched && (e.valueAllowed || e.value.empty()))) return false;
    }
    return true;
}

CommandLine& ProcessCommandLine() {
    static CommandLine commandLine;
    return commandLine;
}

}  // namespace qf
