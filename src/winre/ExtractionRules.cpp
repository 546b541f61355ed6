// The rules that need no formatting: portable, so that the native fuzz
// build takes them too (ExtractionText.cpp holds the formatted ones).
#include "winre/ExtractionRules.h"

#include <cstdint>
#include <cwchar>
#include <cwctype>

namespace qf {
namespace {

std::wstring Upper(const std::wstring& text) {
    std::wstring out = text;
    for (wchar_t& c : out) c = static_cast<wchar_t>(std::towupper(c));
    return out;
}

bool EndsWith(const std::wstring& text, const std::wstring& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool Contains(const std::wstring& text, const wchar_t* part) { return text.find(part) != std::wstring::npos; }

// The text after the first colon.
std::wstring AfterColon(const std::wstring& line) {
    size_t colon = line.find(L':');
    return colon == std::wstring::npos ? std::wstring() : line.substr(colon + 1);
}

// Decimal digits after optional blanks, in 64 bits; non-digits end it.
int64_t ReadNumber64(const std::wstring& text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == L' ' || text[at] == L'\t')) ++at;
    uint64_t value = 0;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
        // Stops while one more digit is still certain to fit, so the value saturates at INT64_MAX
        // instead of wrapping. Text without digits gives 0.
        if (value > (static_cast<uint64_t>(INT64_MAX) - 9) / 10) return INT64_MAX;
        value = value * 10 + static_cast<uint64_t>(text[at] - L'0');
    }
    return static_cast<int64_t>(value);
}

// Rounds up without adding 1023 first, which would overflow for the INT64_MAX that ReadNumber64
// can return. 1025 gives 2.
int64_t CeilDiv1024(int64_t value) { return value / 1024 + (value % 1024 != 0 ? 1 : 0); }

// Stores the entry only when it has both a number and a name, then resets it either way, so no
// field leaks into the next one.
void FinishEntry(IndexTable& table, IndexEntry& entry, bool& open) {
    if (open && entry.index != 0 && !entry.name.empty()) table.entries.push_back(entry);
    entry = IndexEntry{};
    open = false;
}

}  // namespace

const IndexEntry* IndexTable::Find(int32_t index) const {
    for (const IndexEntry& entry : entries)
        if (entry.index == index) return &entry;
    return nullptr;
}

// A small state machine over the listing: an index line closes the open entry and starts the next,
// and name and size lines fill the open one. Lines before the first index line are skipped.
IndexTable ParseIndexTable(const std::vector<std::wstring>& lines) {
    IndexTable table;
    IndexEntry entry;
    bool open = false;
    for (const std::wstring& raw : lines) {
        std::wstring line = Upper(raw);
        while (!line.empty() && (line.back() == L'\r' || line.back() == L'\n')) line.pop_back();
        if (Contains(line, L"INDEX :") || Contains(line, L"INDEX:")) {
            FinishEntry(table, entry, open);
            int64_t number = ReadNumber64(AfterColon(line));
            // A number too large for 32 bits becomes 0, which FinishEntry turns away.
            entry.index = number > INT32_MAX ? 0 : static_cast<int32_t>(number);
            open = true;
            continue;
        }
        if (!open) continue;
        if (Contains(line, L"NAME :") || Contains(line, L"NAME:")) {
            std::wstring name = AfterColon(line);
            // Takes off just the one blank after the colon; further blanks stay part of the name.
            if (!name.empty() && name.front() == L' ') name.erase(0, 1);
            entry.name = name;
            // HOME and PRO must end the line, so "WINDOWS 10 HOME N" matches neither. With Pro as
            // 1 and Home as 2 the choice goes from 1 to 2; with Home first, Pro leaves it at 1.
            if (Contains(line, L"WINDOWS")) {
                if (EndsWith(line, L"HOME"))
                    table.autoIndex = entry.index;
                else if (EndsWith(line, L"PRO") && table.autoIndex == 0)
                    table.autoIndex = entry.index;
                else if (Contains(line, L"SERVER") && table.autoIndex == 0)
                    table.autoIndex = entry.index;
                table.windowsSeen = true;
            }
        } else if (Contains(line, L"SIZE :") || Contains(line, L"SIZE:")) {
            // Commas group the digits and would end the number early. "4,294,967,297 bytes"
            // becomes 4294967297, then 4194305 KiB and finally 4097 MiB, each division rounded up.
            std::wstring digits;
            for (wchar_t c : AfterColon(line))
                if (c != L',') digits += c;
            entry.sizeMiB = CeilDiv1024(CeilDiv1024(ReadNumber64(digits)));
        }
    }
    // No index line follows the last entry, so it is closed here.
    FinishEntry(table, entry, open);
    // A choice whose entry did not enter the table (number 0) is no choice.
    if (table.autoIndex != 0 && table.Find(table.autoIndex) == nullptr) table.autoIndex = 0;
    // Reached for a listing with, say, only "Windows 10 Enterprise", which matches none of the
    // three editions.
    if (table.autoIndex == 0 && !table.entries.empty() && table.windowsSeen)
        table.autoIndex = table.entries.front().index;
    return table;
}

// The three phases fill 5 to 35, 35 to 65 and 65 to 95, so 50 percent stands at 20, 50 or 80. The
// division drops fractions, and other phases pass their percentage through.
int32_t ProgressPosition(int32_t phase, int32_t percent) {
    switch (phase) {
        case 15: return 5 + percent * 30 / 100;
        case 10: return 35 + percent * 30 / 100;
        case 12: return 65 + percent * 30 / 100;
        default: return percent;
    }
}

// Replaces one character by one, so the length stays the same: "A/B" becomes "A_B". Dots and
// blanks are kept.
std::wstring SafeFileNamePart(const std::wstring& name) {
    std::wstring out = name;
    for (wchar_t& c : out)
        if (c < 0x20 || c == 0x7F || std::wcschr(L"\\/:*?\"<>|", c) != nullptr) c = L'_';
    return out;
}

std::wstring DetailsFileName(const std::wstring& wimPath) {
    size_t dot = wimPath.find_last_of(L'.');
    size_t slash = wimPath.find_last_of(L"\\/");
    // A dot before the last separator belongs to a folder, so C:\v1.2\image gets ".txt" appended
    // instead of being cut at "v1".
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return wimPath + L".txt";
    return wimPath.substr(0, dot) + L".txt";
}

std::wstring ExtractionWorkFolder(const std::wstring& tempPath, const std::wstring& programFolder) {
    // Drive-relative paths such as "T:work" and network paths fail this test and lead to the
    // program folder.
    bool absolute = tempPath.size() >= 3 && std::iswalpha(tempPath[0]) && tempPath[1] == L':' &&
                    (tempPath[2] == L'\\' || tempPath[2] == L'/');
    if (!absolute) return programFolder;
    std::wstring folder = tempPath;
    if (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    // A drive root keeps no backslash either: "T:" + "\Extract_WinRE".
    if (folder.size() == 3) folder.pop_back();
    return folder;
}

bool IsWimSource(const std::wstring& path) {
    std::wstring upper = Upper(path);
    return EndsWith(upper, L".WIM") || EndsWith(upper, L".ESD");
}

// Strips every backslash at the joint and puts one back, so "V:\" and "\sources" give
// "V:\sources". An empty relative part gives the root with its backslash.
std::wstring BelowVolume(const std::wstring& volume, const std::wstring& relative) {
    std::wstring out = volume;
    while (!out.empty() && out.back() == L'\\') out.pop_back();
    size_t start = 0;
    while (start < relative.size() && relative[start] == L'\\') ++start;
    return out + L"\\" + relative.substr(start);
}

bool SplitVolumePath(const std::wstring& path, std::wstring& volume, std::wstring& rest) {
    const std::wstring prefix = L"\\\\?\\VOLUME{";
    // Compared in upper case, so any spelling of "Volume" is accepted, while the results are cut
    // from the path as given.
    if (path.size() < prefix.size() || Upper(path.substr(0, prefix.size())) != prefix) return false;
    size_t close = path.find(L"}\\", prefix.size());
    if (close == std::wstring::npos) return false;
    // Keeps the closing backslash, which the Windows call for a volume's mount paths requires. On
    // false, volume and rest are left untouched.
    volume = path.substr(0, close + 2);
    rest = path.substr(close + 2);
    return true;
}

// Starting from a fresh view also drops the details, bar state and cancel flag of an earlier run.
// Close stays enabled, so the reading can be cancelled.
void BeginIndexRead(ExtractionView& view) {
    ExtractionView fresh;
    fresh.browseEnabled = false;
    fresh.comboEnabled = false;
    fresh.extractEnabled = false;
    fresh.detailsEnabled = false;
    view = fresh;
}

// Unlike BeginIndexRead this keeps the view's status and details, so earlier lines stay on display
// during the extraction.
void BeginExtraction(ExtractionView& view) {
    view.closeReadsCancel = true;
    view.closeEnabled = true;
    view.browseEnabled = false;
    view.pathEnabled = false;
    view.comboEnabled = false;
    view.extractEnabled = false;
    view.extractVisible = false;
    view.phase = 1;
}

ViewEffect ApplyNote(ExtractionView& view, int32_t kind, int32_t code, const std::wstring& text,
                     int32_t position, int32_t range, const ExtractionTexts& texts) {
    ViewEffect effect;
    switch (kind) {
        case 0:  // status
            // After a cancel, each later status keeps the notice as its first line, so the
            // worker's closing steps do not hide it.
            view.status = view.cancelRequested ? texts.canceledWait + L"\n" + text : text;
            break;
        case 1:  // progress: the code carries the DISM phase
            // A range of 0 or less means no change and keeps the old one.
            if (range > 0 && range != view.barRange) view.barRange = range;
            view.barPosition = ProgressPosition(code, position);
            break;
        case kExtractNoteInformation:
        case kExtractNoteWarning:
        case kExtractNoteError:
            view.details += text + L"\r\n";
            view.detailsEnabled = true;
            effect.detailsChanged = true;
            if (kind == kExtractNoteWarning) view.barState = kBarPaused;
            if (kind == kExtractNoteError) view.barState = kBarError;
            break;
        case kExtractNoteControl:
            // From here on CloseOrCancel ignores the button, until the finishing note enables it
            // again.
            if (code == 1) view.closeEnabled = false;
            break;
        case 2:  // finished
            // Leaves before the bar is set to full. The combo and Extract are not enabled here,
            // because FillCombo does that once it knows whether the table has entries.
            if (code == kExtractIndexNames) {
                effect.joinWorker = true;
                effect.fillCombo = true;
                view.browseEnabled = true;
                break;
            }
            view.barRange = 100;
            view.barPosition = 100;
            view.status = text;
            view.closeReadsCancel = false;
            view.closeEnabled = true;
            if (code == kExtractAborted || code == kExtractFailed) view.barState = kBarError;
            if (code == kExtractWarnings) view.barState = kBarPaused;
            // When reading the names failed, another file can be chosen; after an extraction
            // Browse stays disabled.
            if (view.phase == 0) view.browseEnabled = true;
            // After any other ending the worker is stopped later, by Browse, by CloseOrCancel or
            // when the window is destroyed.
            if (code == kExtractSuccess) effect.joinWorker = true;
            break;
        default: break;
    }
    return effect;
}

ViewEffect ApplyRequest(ExtractionView& view, int32_t kind, const ExtractionTexts& texts) {
    ViewEffect effect;
    if (kind == kExtractCheckpoint) {
        // No reply is given while the user is deciding, so the worker waits at its checkpoint
        // until EndCancelQuestion supplies one.
        if (view.cancelQuestionOpen)
            view.status = texts.waiting;
        else
            effect.reply = 1;
    } else if (kind == kExtractRetryCancel) {
        effect.showRetryCancel = true;
    }
    return effect;
}

void BeginCancelQuestion(ExtractionView& view) { view.cancelQuestionOpen = true; }

ViewEffect EndCancelQuestion(ExtractionView& view, bool yes, int32_t replyField, const ExtractionTexts& texts) {
    ViewEffect effect;
    if (yes) {
        view.cancelRequested = true;
        view.status = texts.canceledWait + L"\n" + view.status;
        view.barState = kBarError;
    }
    view.cancelQuestionOpen = false;
    // The marker shows that the worker is waiting right now. Otherwise there is nothing to answer,
    // and a Yes reaches the worker through the cancel flag that the caller sets.
    if (replyField == kCheckpointMarker) effect.reply = yes ? 2 : 1;
    return effect;
}

}  // namespace qf
