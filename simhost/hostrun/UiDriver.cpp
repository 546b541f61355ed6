#include "UiDriver.h"

#include <commctrl.h>
#include <prsht.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <functional>
#include <string>
#include <vector>

#include "../common/HostText.h"
#include "ProcessFamily.h"

namespace simhost {
namespace {

constexpr DWORD kWaitMs = 10000;
constexpr DWORD kPollMs = 25;
constexpr DWORD kSlowPollMs = 100;
constexpr int kSheetBack = 0x3023, kSheetNext = 0x3024, kSheetFinish = 0x3025;

std::string Json(const std::wstring& text) {
    std::string out = "\"";
    for (char c : Utf8(text)) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string Json(const RECT& r) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "[%ld, %ld, %ld, %ld]", r.left, r.top, r.right, r.bottom);
    return buf;
}

std::vector<std::wstring> Tokens(const std::wstring& line) {
    std::vector<std::wstring> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && iswspace(line[i])) ++i;
        if (i >= line.size()) break;
        std::wstring token;
        if (line[i] == L'"') {
            ++i;
            while (i < line.size() && line[i] != L'"') {
                if (line[i] == L'\\' && i + 1 < line.size() && (line[i + 1] == L'"' || line[i + 1] == L'\\')) ++i;
                else if (line[i] == L'\\' && i + 1 < line.size() && line[i + 1] == L'n') { token += L'\n'; i += 2; continue; }
                else if (line[i] == L'\\' && i + 1 < line.size() && line[i + 1] == L'r') { token += L'\r'; i += 2; continue; }
                token += line[i++];
            }
            ++i;
        } else {
            while (i < line.size() && !iswspace(line[i])) token += line[i++];
        }
        out.push_back(token);
    }
    return out;
}

std::wstring Lower(std::wstring s) {
    for (wchar_t& c : s) c = static_cast<wchar_t>(towlower(c));
    return s;
}

std::wstring WithoutMnemonic(const std::wstring& s) {
    std::wstring out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == L'&' && i + 1 < s.size() && s[i + 1] != L'&') continue;
        out += s[i];
    }
    return out;
}

bool IsNumber(const std::wstring& s) {
    if (s.empty()) return false;
    for (wchar_t c : s)
        if (!iswdigit(c)) return false;
    return true;
}

std::wstring ClassOf(HWND w) {
    wchar_t name[64] = {};
    ::GetClassNameW(w, name, 64);
    return name;
}

std::wstring TitleOf(HWND w) {
    wchar_t buffer[512];
    int n = ::GetWindowTextW(w, buffer, 512);
    return std::wstring(buffer, n > 0 ? n : 0);
}

// WM_GETTEXT asks the control's own process (GetWindowText would not).
std::wstring ControlText(HWND control) {
    DWORD_PTR length = 0;
    if (!::SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!::SendMessageTimeoutW(control, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                               SMTO_ABORTIFHUNG, 2000, &copied))
        return {};
    text.resize(copied <= length ? copied : length);
    return text;
}

LRESULT Ask(HWND w, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    DWORD_PTR result = 0;
    if (!::SendMessageTimeoutW(w, message, wParam, lParam, SMTO_ABORTIFHUNG, 2000, &result)) return 0;
    return static_cast<LRESULT>(result);
}

class Driver {
public:
    explicit Driver(const DriveSetup& setup) : setup_(setup) {}

    int Run() {
        std::wstring script = Wide(ReadAllBytes(setup_.scriptPath));
        if (script.empty()) return Fail(0, L"", L"the script is empty or missing");
        size_t start = 0;
        int number = 0;
        while (start <= script.size()) {
            size_t end = script.find(L'\n', start);
            if (end == std::wstring::npos) end = script.size();
            std::wstring line = script.substr(start, end - start);
            start = end + 1;
            ++number;
            if (!line.empty() && line.back() == L'\r') line.pop_back();
            std::vector<std::wstring> t = Tokens(line);
            if (t.empty() || t[0][0] == L'#') continue;
            detail_.clear();
            std::wstring error = Step(t);
            ReleaseHeld();
            if (!error.empty()) return Fail(number, line, error);
            Log("{\"line\": " + std::to_string(number) + ", \"command\": " + Json(line) + ", \"ok\": true" +
                (detail_.empty() ? "" : ", " + detail_) + "}\n");
            if (end == script.size()) break;
        }
        LetGo();  // held keys would outlive the script in the host's server
        return 0;
    }

private:
    // Windows of the program and its children ---------------------------
    // The job's processes and their descendants: Wine leaves a child that a
    // job's process starts outside the job.
    bool InJob(DWORD pid) const {
        for (DWORD p : Family())
            if (p == pid) return true;
        return false;
    }

    struct TopSearch {
        const Driver* driver;
        std::vector<HWND> found;
    };
    static BOOL CALLBACK OnTop(HWND w, LPARAM p) {
        auto& s = *reinterpret_cast<TopSearch*>(p);
        DWORD pid = 0;
        ::GetWindowThreadProcessId(w, &pid);
        if (::IsWindowVisible(w) && s.driver->InJob(pid)) s.found.push_back(w);
        return TRUE;
    }

    std::vector<DWORD> Family() const { return ProcessFamily(setup_.job); }

    std::vector<HWND> TopWindows() const {
        TopSearch search{this, {}};
        ::EnumWindows(OnTop, reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    HWND Titled(const std::wstring& title) const {
        for (HWND w : TopWindows())
            if (TitleOf(w) == title) return w;
        return nullptr;
    }

    static bool IsMessageBox(HWND w) { return ClassOf(w) == L"#32770" && ::GetDlgItem(w, 0xFFFF) != nullptr; }

    HWND AnyMessageBox() const {
        for (HWND w : TopWindows())
            if (IsMessageBox(w)) return w;
        return nullptr;
    }

    static HWND CurrentPage(HWND sheet) { return reinterpret_cast<HWND>(Ask(sheet, PSM_GETCURRENTPAGEHWND)); }

    static int PageId(HWND sheet) {
        HWND page = CurrentPage(sheet);
        if (page == nullptr) return 0;
        LRESULT index = Ask(sheet, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(page));
        return static_cast<int>(Ask(sheet, PSM_INDEXTOID, static_cast<WPARAM>(index)));
    }

    // A control by id or name; a name that is neither is a window title.
    // "PAGE:ID" is a control of another page of the sheet (one that was shown
    // before keeps its controls).
    HWND Resolve(const std::wstring& token) const {
        const size_t colon = token.find(L':');
        if (current_ != nullptr && colon != std::wstring::npos && IsNumber(token.substr(0, colon)) &&
            IsNumber(token.substr(colon + 1))) {
            LRESULT index = Ask(current_, PSM_IDTOINDEX, 0, _wtoi(token.substr(0, colon).c_str()));
            HWND page = index < 0 ? nullptr : reinterpret_cast<HWND>(Ask(current_, PSM_INDEXTOHWND, index));
            return page ? ::GetDlgItem(page, _wtoi(token.substr(colon + 1).c_str())) : nullptr;
        }
        static const struct {
            const wchar_t* name;
            int id;
            bool sheet;
        } names[] = {{L"back", kSheetBack, true},   {L"next", kSheetNext, true}, {L"finish", kSheetFinish, true},
                     {L"cancel", IDCANCEL, false}, {L"ok", IDOK, false},       {L"help", IDHELP, false}};
        if (current_ == nullptr) return nullptr;
        for (const auto& n : names)
            if (Lower(token) == n.name) return ::GetDlgItem(current_, n.id);
        if (!IsNumber(token)) return Titled(token);
        int id = _wtoi(token.c_str());
        if (HWND page = CurrentPage(current_)) {
            if (HWND c = ::GetDlgItem(page, id)) return c;
        }
        return ::GetDlgItem(current_, id);
    }

    // Waits -------------------------------------------------------------
    // ms 0: the script's wait (timeout SECONDS), 10 s unless set.
    bool WaitFor(const std::function<bool()>& done, DWORD ms = 0) {
        if (ms == 0) ms = waitMs_;
        DWORD started = ::GetTickCount();
        for (;;) {
            if (done()) return true;
            const DWORD waited = ::GetTickCount() - started;
            if (waited > ms) return false;
            // Quick at first; a long wait (a build running) asks less often,
            // since every look is a message to the program's window.
            ::Sleep(waited < 1000 ? kPollMs : kSlowPollMs);
        }
    }

    // Input -------------------------------------------------------------
    static WORD KeyCode(const std::wstring& name) {
        static const struct {
            const wchar_t* name;
            WORD vk;
        } keys[] = {{L"alt", VK_MENU},     {L"ctrl", VK_CONTROL}, {L"shift", VK_SHIFT}, {L"tab", VK_TAB},
                    {L"esc", VK_ESCAPE},   {L"enter", VK_RETURN}, {L"space", VK_SPACE}, {L"up", VK_UP},
                    {L"down", VK_DOWN},    {L"left", VK_LEFT},    {L"right", VK_RIGHT}, {L"home", VK_HOME},
                    {L"end", VK_END},      {L"f1", VK_F1},        {L"f4", VK_F4},       {L"delete", VK_DELETE}};
        std::wstring lower = Lower(name);
        for (const auto& k : keys)
            if (lower == k.name) return k.vk;
        if (lower.size() == 1 && (iswalpha(lower[0]) || iswdigit(lower[0]))) return static_cast<WORD>(towupper(lower[0]));
        return 0;
    }

    static void SendKey(WORD vk, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = vk;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        ::SendInput(1, &input, sizeof input);
    }

    void Foreground() {
        if (current_ && ::IsWindow(current_)) ::SetForegroundWindow(current_);
    }

    // "alt+n" presses alt, n, then lets both go.
    bool Combo(const std::wstring& combo, bool hold) {
        std::vector<WORD> keys;
        size_t start = 0;
        while (start <= combo.size()) {
            size_t plus = combo.find(L'+', start);
            if (plus == std::wstring::npos) plus = combo.size();
            WORD vk = KeyCode(combo.substr(start, plus - start));
            if (vk == 0) return false;
            keys.push_back(vk);
            start = plus + 1;
        }
        for (WORD vk : keys) SendKey(vk, false);
        if (hold) {
            held_.insert(held_.end(), keys.begin(), keys.end());
            return true;
        }
        for (auto it = keys.rbegin(); it != keys.rend(); ++it) SendKey(*it, true);
        ::Sleep(60);
        return true;
    }

    void ReleaseHeld() {
        if (holding_) return;
        for (auto it = held_.rbegin(); it != held_.rend(); ++it) SendKey(*it, true);
        held_.clear();
    }

    // Ends a hold: every held key goes up.
    void LetGo() {
        holding_ = false;
        ReleaseHeld();
    }

    // One step; an empty result is success ------------------------------
    std::wstring Step(const std::vector<std::wstring>& t) {
        const std::wstring& verb = t[0];
        auto arg = [&](size_t i) { return i < t.size() ? t[i] : std::wstring(); };
        static const wchar_t* const kQuiet[] = {L"answer", L"exit", L"gone", L"close", L"sleep",
                                                L"rects",  L"shot", L"open-file", L"folder", L"release", L"timeout"};
        bool quiet = false;
        for (const wchar_t* q : kQuiet) quiet = quiet || verb == q;
        if (!quiet) {
            if (HWND box = AnyMessageBox())
                return L"unexpected message box \"" + TitleOf(box) + L"\": " + ControlText(::GetDlgItem(box, 0xFFFF));
        }
        if (verb != L"exit" && verb != L"gone" && ::WaitForSingleObject(setup_.process, 0) == WAIT_OBJECT_0) {
            DWORD code = 0;
            ::GetExitCodeProcess(setup_.process, &code);
            return L"the program has ended (exit code " + std::to_wstring(code) + L")";
        }

        if (verb == L"window") {
            std::wstring title = arg(1);
            if (!WaitFor([&] { return (current_ = Titled(title)) != nullptr; }))
                return L"no window titled \"" + title + L"\"";
            return {};
        }
        if (verb == L"timeout") {
            // How long the following waits and checks wait (a build takes minutes).
            int seconds = _wtoi(arg(1).c_str());
            if (seconds <= 0) return L"timeout wants a number of seconds";
            waitMs_ = static_cast<DWORD>(seconds) * 1000;
            return {};
        }
        if (verb == L"sleep") {
            ::Sleep(static_cast<DWORD>(_wtoi(arg(1).c_str())));
            return {};
        }
        if (verb == L"exit") {
            if (::WaitForSingleObject(setup_.process, waitMs_) != WAIT_OBJECT_0) return L"the program did not end";
            DWORD code = 0;
            ::GetExitCodeProcess(setup_.process, &code);
            if (static_cast<int>(code) != _wtoi(arg(1).c_str()))
                return L"exit code " + std::to_wstring(code) + L", not " + arg(1);
            return {};
        }
        if (verb == L"answer") return Answer(arg(1), arg(2), t.size() > 3 ? &t[3] : nullptr);
        if (verb == L"close") {
            HWND w = nullptr;
            if (!WaitFor([&] { return (w = Titled(arg(1))) != nullptr; })) return L"no window titled \"" + arg(1) + L"\"";
            ::PostMessageW(w, WM_CLOSE, 0, 0);
            return {};
        }
        if (verb == L"gone") {
            DWORD ms = t.size() > 2 ? static_cast<DWORD>(_wtoi(arg(2).c_str())) : kWaitMs;
            if (!WaitFor([&] { return Titled(arg(1)) == nullptr; }, ms))
                return L"window \"" + arg(1) + L"\" still shown after " + std::to_wstring(ms) + L" ms";
            return {};
        }
        if (verb == L"open-file") return Dialog(L"Open", arg(1));
        if (verb == L"folder") return Dialog(L"Browse for Folder", arg(1));
        if (verb == L"hold") {
            // Held keys are the desktop's (GetAsyncKeyState sees them in any
            // process), so a script may hold them before the program has a
            // window: what it checks while it starts sees them too.
            Foreground();
            for (size_t i = 1; i < t.size(); ++i)
                if (!Combo(t[i], true)) return L"unknown key " + t[i];
            holding_ = true;
            return {};
        }
        if (verb == L"release") {
            LetGo();
            return {};
        }
        if (current_ == nullptr || !::IsWindow(current_)) return L"no current window (use: window \"TITLE\")";

        if (verb == L"page") {
            int want = _wtoi(arg(1).c_str());
            if (!WaitFor([&] { return PageId(current_) == want; }))
                return L"page " + std::to_wstring(PageId(current_)) + L", not " + arg(1);
            return {};
        }
        if (verb == L"goto") {
            ::PostMessageW(current_, PSM_SETCURSELID, 0, _wtoi(arg(1).c_str()));
            return {};
        }
        if (verb == L"text") {
            HWND c = Resolve(arg(1));
            if (c == nullptr) return L"no control " + arg(1);
            if (!WaitFor([&] { return ControlText(c) == arg(2); }))
                return L"text of " + arg(1) + L" is \"" + ControlText(c) + L"\"";
            return {};
        }
        if (verb == L"state") {
            HWND c = Resolve(arg(1));
            if (c == nullptr) return L"no control " + arg(1);
            for (size_t i = 2; i < t.size(); ++i) {
                if (!WaitFor([&] { return HasState(c, t[i]); })) return arg(1) + L" is not " + t[i];
            }
            return {};
        }
        if (verb == L"buttons") {
            for (size_t i = 1; i < t.size(); ++i) {
                size_t eq = t[i].find(L'=');
                if (eq == std::wstring::npos) return L"buttons wants name=on|off";
                HWND b = Resolve(t[i].substr(0, eq));
                bool on = t[i].substr(eq + 1) == L"on";
                if (b == nullptr) return L"no button " + t[i];
                if (!WaitFor([&] { return (::IsWindowVisible(b) && ::IsWindowEnabled(b)) == on; }))
                    return L"button " + t[i].substr(0, eq) + L" is not " + t[i].substr(eq + 1);
            }
            return {};
        }
        if (verb == L"press") {
            static const struct {
                const wchar_t* name;
                int button;
            } sheetButtons[] = {{L"back", PSBTN_BACK}, {L"next", PSBTN_NEXT}, {L"finish", PSBTN_FINISH},
                                {L"cancel", PSBTN_CANCEL}, {L"help", PSBTN_HELP}};
            if (CurrentPage(current_) != nullptr) {
                for (const auto& b : sheetButtons) {
                    if (Lower(arg(1)) == b.name) {
                        ::PostMessageW(current_, PSM_PRESSBUTTON, b.button, 0);
                        return {};
                    }
                }
            }
            HWND c = Resolve(arg(1));
            if (c == nullptr) return L"no button " + arg(1);
            ::PostMessageW(c, BM_CLICK, 0, 0);
            return {};
        }
        if (verb == L"click" || verb == L"tick" || verb == L"untick") {
            HWND c = Resolve(arg(1));
            if (c == nullptr) return L"no control " + arg(1);
            if (arg(2) == L"dropdown") {
                // A click on a split button's arrow part sends BCN_DROPDOWN to
                // its parent (the notification cannot be sent across processes).
                RECT r{};
                ::GetClientRect(c, &r);
                LPARAM at = MAKELPARAM(r.right > 6 ? r.right - 6 : 0, r.bottom / 2);
                ::PostMessageW(c, WM_LBUTTONDOWN, MK_LBUTTON, at);
                ::PostMessageW(c, WM_LBUTTONUP, 0, at);
                return {};
            }
            if (ClassOf(c) == L"SysLink") {
                RECT r{};
                ::GetClientRect(c, &r);
                LPARAM at = MAKELPARAM(4, r.bottom / 2);
                ::PostMessageW(c, WM_LBUTTONDOWN, MK_LBUTTON, at);
                ::PostMessageW(c, WM_LBUTTONUP, 0, at);
                return {};
            }
            if (verb == L"click") {
                ::PostMessageW(c, BM_CLICK, 0, 0);
                return {};
            }
            LRESULT want = verb == L"tick" ? BST_CHECKED : BST_UNCHECKED;
            if (Ask(c, BM_GETCHECK) != want) ::PostMessageW(c, BM_CLICK, 0, 0);
            if (!WaitFor([&] { return Ask(c, BM_GETCHECK) == want; })) return arg(1) + L" did not change";
            return {};
        }
        if (verb == L"type") {
            HWND c = Resolve(arg(1));
            if (c == nullptr) return L"no control " + arg(1);
            std::wstring text = arg(2);
            Ask(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
            return {};
        }
        if (verb == L"keys") {
            Foreground();
            for (size_t i = 1; i < t.size(); ++i)
                if (!Combo(t[i], false)) return L"unknown key " + t[i];
            return {};
        }
        if (verb == L"menu") {
            Foreground();
            if (!Combo(L"alt+" + arg(1), false)) return L"unknown key " + arg(1);
            ::Sleep(150);
            for (size_t i = 2; i < t.size(); ++i)
                if (!Combo(t[i], false)) return L"unknown key " + t[i];
            return {};
        }
        if (verb == L"progress" || verb == L"style" || verb == L"slider" || verb == L"updown" ||
            verb == L"selected" || verb == L"items") {
            HWND c = Resolve(arg(1));
            if (c == nullptr) return L"no control " + arg(1);
            std::wstring seen;
            auto matches = [&] {
                seen = Reading(c, verb);
                if (verb == L"progress" && t.size() == 3) seen = seen.substr(0, seen.find(L'|'));  // no range given
                std::wstring want;
                for (size_t i = 2; i < t.size(); ++i) want += (i > 2 ? L"|" : L"") + t[i];
                return seen == want;
            };
            if (!WaitFor(matches)) return verb + L" of " + arg(1) + L" is " + seen;
            return {};
        }
        if (verb == L"choose") {
            HWND c = Resolve(arg(1));
            if (c == nullptr) return L"no control " + arg(1);
            std::wstring item = arg(2);
            LRESULT index = CB_ERR;
            int count = static_cast<int>(Ask(c, CB_GETCOUNT));
            for (int i = 0; i < count && index == CB_ERR; ++i)
                if (ItemText(c, i) == item) index = i;
            if (index == CB_ERR) return L"no item \"" + item + L"\" in " + arg(1);
            Ask(c, CB_SETCURSEL, static_cast<WPARAM>(index));
            // Setting the selection sends no notification; the dialog needs one.
            ::PostMessageW(::GetParent(c), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(c), CBN_SELCHANGE),
                           reinterpret_cast<LPARAM>(c));
            return {};
        }
        if (verb == L"select") {
            // A list view's row, selected and focused as a click would leave
            // it. LVM_SETITEMSTATE reads its LVITEMW in the program's memory;
            // the fields it uses lie before the first pointer, so one buffer
            // serves both the 32-bit and the 64-bit layout.
            HWND c = Resolve(arg(1));
            if (c == nullptr) return L"no control " + arg(1);
            BYTE item[96] = {};
            const UINT state = LVIS_SELECTED | LVIS_FOCUSED;
            memcpy(item + 12, &state, sizeof state);  // state
            memcpy(item + 16, &state, sizeof state);  // stateMask
            void* remote = ::VirtualAllocEx(setup_.process, nullptr, sizeof item, MEM_COMMIT | MEM_RESERVE,
                                            PAGE_READWRITE);
            if (remote == nullptr) return L"no memory in the program for the list item";
            bool ok = ::WriteProcessMemory(setup_.process, remote, item, sizeof item, nullptr) &&
                      Ask(c, LVM_SETITEMSTATE, static_cast<WPARAM>(_wtoi(arg(2).c_str())),
                          reinterpret_cast<LPARAM>(remote)) != 0;
            ::VirtualFreeEx(setup_.process, remote, 0, MEM_RELEASE);
            if (!ok) return L"row " + arg(2) + L" of " + arg(1) + L" could not be selected";
            return {};
        }
        if (verb == L"rows") {
            // Every row's texts, column by column; with N, once the list has N rows.
            HWND c = Resolve(arg(1));
            if (c == nullptr) return L"no control " + arg(1);
            if (t.size() > 2) {
                const LRESULT want = _wtoi(arg(2).c_str());
                if (!WaitFor([&] { return Ask(c, LVM_GETITEMCOUNT) == want; }))
                    return arg(1) + L" has " + std::to_wstring(Ask(c, LVM_GETITEMCOUNT)) + L" rows, not " + arg(2);
            }
            std::string rows;
            const int count = static_cast<int>(Ask(c, LVM_GETITEMCOUNT));
            const int columns = ColumnCount(c);
            for (int row = 0; row < count; ++row) {
                std::string cells;
                for (int column = 0; column < columns; ++column) {
                    std::wstring text;
                    if (!ListText(c, row, column, text)) return L"no memory in the program for the list item";
                    cells += (column ? ", " : "") + Json(text);
                }
                rows += (row ? ", [" : "[") + cells + "]";
            }
            const LRESULT selected = Ask(c, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
            detail_ = "\"rows\": [" + rows + "], \"selected\": " + std::to_string(selected);
            return {};
        }
        if (verb == L"columns") {
            // The list view's column texts and widths (with TEXT..., the texts
            // must be those), its window width and the scroll bar's width.
            HWND c = Resolve(arg(1));
            if (c == nullptr) return L"no control " + arg(1);
            std::string columns;
            std::vector<std::wstring> texts;
            for (int column = 0; column < ColumnCount(c); ++column) {
                std::wstring text;
                if (!ColumnText(c, column, text)) return L"no memory in the program for the column";
                texts.push_back(text);
                columns += std::string(column ? ", " : "") + "{\"text\": " + Json(text) + ", \"width\": " +
                           std::to_string(Ask(c, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column))) + "}";
            }
            RECT r{};
            ::GetWindowRect(c, &r);
            detail_ = "\"columns\": [" + columns + "], \"width\": " + std::to_string(r.right - r.left) +
                      ", \"scrollBar\": " + std::to_string(::GetSystemMetrics(SM_CXVSCROLL));
            if (t.size() > 2) {
                std::vector<std::wstring> want(t.begin() + 2, t.end());
                if (want != texts) {
                    std::wstring seen;
                    for (const std::wstring& text : texts) seen += (seen.empty() ? L"" : L"|") + text;
                    return L"the columns of " + arg(1) + L" are " + seen;
                }
            }
            return {};
        }
        if (verb == L"context") {
            // The context-menu key on the control: WM_CONTEXTMENU at (-1, -1)
            // to its parent, as the list view forwards it; waits for the menu.
            HWND c = Resolve(arg(1));
            if (c == nullptr) return L"no control " + arg(1);
            ::PostMessageW(::GetParent(c), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(c), MAKELPARAM(-1, -1));
            if (!WaitFor([&] { return PopupMenu() != nullptr; })) return L"no context menu opened";
            return {};
        }
        if (verb == L"popup") {
            const bool shown = arg(1) == L"shown";
            if (!shown && arg(1) != L"gone") return L"popup wants shown or gone";
            if (!WaitFor([&] { return (PopupMenu() != nullptr) == shown; }))
                return shown ? L"no popup menu shown" : L"a popup menu is still shown";
            return {};
        }
        if (verb == L"slide") {
            HWND c = Resolve(arg(1));
            if (c == nullptr) return L"no control " + arg(1);
            int position = _wtoi(arg(2).c_str());
            Ask(c, TBM_SETPOS, TRUE, position);
            bool vertical = (::GetWindowLongW(c, GWL_STYLE) & TBS_VERT) != 0;
            ::PostMessageW(::GetParent(c), vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position),
                           reinterpret_cast<LPARAM>(c));
            return {};
        }
        if (verb == L"tab") {
            // A page of a property sheet by its index.
            ::PostMessageW(current_, PSM_SETCURSEL, static_cast<WPARAM>(_wtoi(arg(1).c_str())), 0);
            return {};
        }
        if (verb == L"command") {
            // As a click on the menu item does; Wine's menus ignore their
            // keys while Shift or Ctrl is held.
            ::PostMessageW(current_, WM_COMMAND, MAKEWPARAM(_wtoi(arg(1).c_str()), 0), 0);
            return {};
        }
        if (verb == L"rects") {
            Rects();
            return {};
        }
        if (verb == L"shot") {
            // "shot NAME menu": the window together with its open context menu.
            HWND menu = nullptr;
            if (arg(2) == L"menu" && !WaitFor([&] { return (menu = PopupMenu()) != nullptr; }))
                return L"no menu is open";
            return Shot(arg(1), menu);
        }
        if (verb == L"dismiss") {
            // Ends the program's open popup menu as Escape does (the menu's
            // loop reads the keys posted to its thread).
            HWND menu = nullptr;
            if (!WaitFor([&] { return (menu = PopupMenu()) != nullptr; })) return L"no menu is open";
            ::PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
            if (!WaitFor([&] { return PopupMenu() == nullptr; })) return L"the menu stayed open";
            return {};
        }
        if (verb == L"all-windows") {
            AllWindows();
            return {};
        }
        return L"unknown or unsupported command " + verb;
    }

    // List views ----------------------------------------------------------
    // Their item and column records are read and written in the program's
    // memory, laid out for its bitness (the launcher itself is 32-bit).
    bool ProgramIs32Bit() const {
        BOOL selfWow = FALSE, programWow = FALSE;
        ::IsWow64Process(::GetCurrentProcess(), &selfWow);
        return !selfWow || (::IsWow64Process(setup_.process, &programWow) && programWow);
    }

    // A record and a text buffer in the program, freed with the holder.
    class RemoteBlock {
    public:
        static constexpr size_t kRecordBytes = 128, kTextChars = 1024;
        explicit RemoteBlock(HANDLE process)
            : process_(process),
              address_(::VirtualAllocEx(process, nullptr, kRecordBytes + kTextChars * sizeof(wchar_t),
                                        MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {}
        ~RemoteBlock() {
            if (address_) ::VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
        }
        RemoteBlock(const RemoteBlock&) = delete;
        RemoteBlock& operator=(const RemoteBlock&) = delete;
        bool Valid() const { return address_ != nullptr; }
        LPARAM Record() const { return reinterpret_cast<LPARAM>(address_); }
        uintptr_t Text() const { return reinterpret_cast<uintptr_t>(address_) + kRecordBytes; }
        bool WriteRecord(const BYTE* bytes, size_t size) const {
            return ::WriteProcessMemory(process_, address_, bytes, size, nullptr) != FALSE;
        }
        std::wstring ReadText(size_t chars) const {
            std::wstring text(chars < kTextChars ? chars : kTextChars, L'\0');
            SIZE_T got = 0;
            if (!text.empty() && !::ReadProcessMemory(process_, reinterpret_cast<LPCVOID>(Text()), text.data(),
                                                      text.size() * sizeof(wchar_t), &got))
                return {};
            return text;
        }

    private:
        HANDLE process_;
        void* address_;
    };

    // The pointer and the count that follows it, at offset in the record.
    static void PutTextField(BYTE* record, size_t offset, uintptr_t text, bool is32) {
        const int chars = static_cast<int>(RemoteBlock::kTextChars);
        if (is32) {
            const uint32_t pointer = static_cast<uint32_t>(text);
            memcpy(record + offset, &pointer, 4);
            memcpy(record + offset + 4, &chars, 4);
        } else {
            const uint64_t pointer = text;
            memcpy(record + offset, &pointer, 8);
            memcpy(record + offset + 8, &chars, 4);
        }
    }

    static int ColumnCount(HWND list) {
        HWND header = reinterpret_cast<HWND>(Ask(list, LVM_GETHEADER));
        return header ? static_cast<int>(Ask(header, HDM_GETITEMCOUNT)) : 0;
    }

    // LVITEMW: iSubItem at 8, pszText at 20 (32-bit) or 24 (64-bit).
    bool ListText(HWND list, int row, int column, std::wstring& text) const {
        RemoteBlock block(setup_.process);
        if (!block.Valid()) return false;
        const bool is32 = ProgramIs32Bit();
        BYTE record[RemoteBlock::kRecordBytes] = {};
        memcpy(record + 8, &column, sizeof column);
        PutTextField(record, is32 ? 20 : 24, block.Text(), is32);
        if (!block.WriteRecord(record, sizeof record)) return false;
        LRESULT chars = Ask(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), block.Record());
        text = chars > 0 ? block.ReadText(static_cast<size_t>(chars)) : std::wstring();
        return true;
    }

    // LVCOLUMNW: mask at 0, pszText at 12 (32-bit) or 16 (64-bit).
    bool ColumnText(HWND list, int column, std::wstring& text) const {
        RemoteBlock block(setup_.process);
        if (!block.Valid()) return false;
        const bool is32 = ProgramIs32Bit();
        BYTE record[RemoteBlock::kRecordBytes] = {};
        const UINT mask = LVCF_TEXT;
        memcpy(record, &mask, sizeof mask);
        PutTextField(record, is32 ? 12 : 16, block.Text(), is32);
        if (!block.WriteRecord(record, sizeof record)) return false;
        text.clear();
        if (Ask(list, LVM_GETCOLUMNW, static_cast<WPARAM>(column), block.Record()) == 0) return true;
        std::wstring buffer = block.ReadText(RemoteBlock::kTextChars);
        text = buffer.substr(0, buffer.find(L'\0'));
        return true;
    }

    // The program's open popup menu (its window class is #32768).
    HWND PopupMenu() const {
        for (HWND w : TopWindows())
            if (ClassOf(w) == L"#32768") return w;
        return nullptr;
    }

    // CB_GETLBTEXT is marshalled across processes (its length first).
    static std::wstring ItemText(HWND c, int index) {
        LRESULT length = Ask(c, CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
        if (length <= 0) return {};
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        Ask(c, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(length));
        return text;
    }

    // What the value checks compare, "|" between several values.
    static std::wstring Reading(HWND c, const std::wstring& verb) {
        if (verb == L"progress") {
            LRESULT low = Ask(c, PBM_GETRANGE, TRUE), high = Ask(c, PBM_GETRANGE, FALSE);
            return std::to_wstring(Ask(c, PBM_GETPOS)) + L"|" + std::to_wstring(low) + L"-" + std::to_wstring(high);
        }
        if (verb == L"style") return (::GetWindowLongW(c, GWL_STYLE) & PBS_MARQUEE) ? L"marquee" : L"normal";
        if (verb == L"slider") return std::to_wstring(Ask(c, TBM_GETPOS));
        if (verb == L"updown") return std::to_wstring(static_cast<int>(Ask(c, UDM_GETPOS32)));
        if (verb == L"selected") {
            LRESULT index = Ask(c, CB_GETCURSEL);
            return index == CB_ERR ? L"" : ItemText(c, static_cast<int>(index));
        }
        std::wstring items;
        int count = static_cast<int>(Ask(c, CB_GETCOUNT));
        for (int i = 0; i < count; ++i) items += (i ? L"|" : L"") + ItemText(c, i);
        return items;
    }

    static bool HasState(HWND c, const std::wstring& state) {
        if (state == L"checked") return Ask(c, BM_GETCHECK) == BST_CHECKED;
        if (state == L"unchecked") return Ask(c, BM_GETCHECK) == BST_UNCHECKED;
        if (state == L"enabled") return ::IsWindowEnabled(c) != FALSE;
        if (state == L"disabled") return ::IsWindowEnabled(c) == FALSE;
        if (state == L"shown") return ::IsWindowVisible(c) != FALSE;
        if (state == L"hidden") return ::IsWindowVisible(c) == FALSE;
        if (state == L"focused" || state == L"unfocused") {
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            bool focused = ::GetGUIThreadInfo(::GetWindowThreadProcessId(c, nullptr), &info) && info.hwndFocus == c;
            return focused == (state == L"focused");
        }
        return false;
    }

    struct ButtonSearch {
        std::wstring want;
        HWND found;
    };
    static BOOL CALLBACK OnButton(HWND c, LPARAM p) {
        auto& s = *reinterpret_cast<ButtonSearch*>(p);
        if (ClassOf(c) == L"Button" && Lower(WithoutMnemonic(ControlText(c))) == s.want) {
            s.found = c;
            return FALSE;
        }
        return TRUE;
    }

    std::wstring Answer(const std::wstring& title, const std::wstring& button, const std::wstring* text) {
        HWND box = nullptr;
        if (!WaitFor([&] {
                for (HWND w : TopWindows())
                    if (IsMessageBox(w) && TitleOf(w) == title) return (box = w) != nullptr;
                return false;
            }))
            return L"no message box \"" + title + L"\"";
        std::wstring shown = ControlText(::GetDlgItem(box, 0xFFFF));
        detail_ = "\"text\": " + Json(shown);
        if (text != nullptr && shown != *text) return L"message box text is \"" + shown + L"\"";
        ButtonSearch search{Lower(button), nullptr};
        ::EnumChildWindows(box, OnButton, reinterpret_cast<LPARAM>(&search));
        if (search.found == nullptr) return L"message box has no button " + button;
        ::PostMessageW(search.found, BM_CLICK, 0, 0);
        if (!WaitFor([&] { return !::IsWindow(box) || !::IsWindowVisible(box); })) return L"message box stayed";
        return {};
    }

    // The system's file-open dialog ("Open": edit 1152, OK 1) and folder browser.
    std::wstring Dialog(const std::wstring& title, const std::wstring& choice) {
        HWND dialog = nullptr;
        if (!WaitFor([&] { return (dialog = Titled(title)) != nullptr; })) return L"no dialog \"" + title + L"\"";
        if (choice == L"cancel") {
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        } else {
            if (title == L"Open") {
                HWND edit = ::GetDlgItem(dialog, 1152);
                if (edit == nullptr) return L"the Open dialog has no file name box";
                Ask(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(choice.c_str()));
            }
            HWND ok = ::GetDlgItem(dialog, IDOK);
            if (ok == nullptr) return L"the dialog has no OK button";
            ::PostMessageW(ok, BM_CLICK, 0, 0);
        }
        if (!WaitFor([&] { return !::IsWindow(dialog) || !::IsWindowVisible(dialog); })) return L"the dialog stayed";
        return {};
    }

    static BOOL CALLBACK OnAnyWindow(HWND w, LPARAM p) {
        auto& out = *reinterpret_cast<std::string*>(p);
        DWORD pid = 0;
        ::GetWindowThreadProcessId(w, &pid);
        if (out.size() > 1) out += ", ";
        out += "{\"title\": " + Json(TitleOf(w)) + ", \"class\": " + Json(ClassOf(w)) + ", \"pid\": " +
               std::to_string(pid) + ", \"shown\": " + (::IsWindowVisible(w) ? "true" : "false") + "}";
        return TRUE;
    }

    // Every top-level window of the session, the program's or not.
    void AllWindows() {
        std::string out = "[";
        ::EnumWindows(OnAnyWindow, reinterpret_cast<LPARAM>(&out));
        detail_ = "\"all\": " + out + "]";
    }

    static BOOL CALLBACK OnRectControl(HWND c, LPARAM p) {
        auto& out = *reinterpret_cast<std::string*>(p);
        if (!::IsWindowVisible(c)) return TRUE;
        RECT r{};
        ::GetWindowRect(c, &r);
        if (out.size() > 1) out += ", ";
        out += "{\"id\": " + std::to_string(::GetDlgCtrlID(c)) + ", \"class\": " + Json(ClassOf(c)) +
               ", \"text\": " + Json(ControlText(c)) + ", \"rect\": " + Json(r) + "}";
        return TRUE;
    }

    void Rects() {
        std::string windows = "[";
        for (HWND w : TopWindows()) {
            RECT r{}, c{};
            ::GetWindowRect(w, &r);
            ::GetClientRect(w, &c);
            POINT origin{0, 0};
            ::ClientToScreen(w, &origin);
            ::OffsetRect(&c, origin.x, origin.y);
            LONG style = ::GetWindowLongW(w, GWL_STYLE);
            if (windows.size() > 1) windows += ", ";
            windows += "{\"title\": " + Json(TitleOf(w)) + ", \"rect\": " + Json(r) + ", \"client\": " + Json(c) +
                       ", \"enabled\": " + (::IsWindowEnabled(w) ? "true" : "false") +
                       ", \"menu\": " + (::GetMenu(w) ? "true" : "false") + ", \"style\": " + std::to_string(style) +
                       "}";
        }
        windows += "]";
        std::string controls = "[";
        ::EnumChildWindows(current_, OnRectControl, reinterpret_cast<LPARAM>(&controls));
        controls += "]";
        MONITORINFO info{};
        info.cbSize = sizeof info;
        ::GetMonitorInfoW(::MonitorFromWindow(current_, MONITOR_DEFAULTTOPRIMARY), &info);
        detail_ = "\"monitor\": " + Json(info.rcMonitor) + ", \"menuBar\": " +
                  std::to_string(::GetSystemMetrics(SM_CYMENU)) + ", \"windows\": " + windows +
                  ", \"controls\": " + controls;
    }

    // With a menu the picture is read from the screen over both windows:
    // the menu is a window of its own that the dialog's DC does not hold.
    std::wstring Shot(const std::wstring& name, HWND menu = nullptr) {
        ::RedrawWindow(current_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
        ::Sleep(300);
        RECT r{};
        ::GetWindowRect(current_, &r);
        HWND from = current_;
        if (menu != nullptr) {
            RECT m{};
            ::GetWindowRect(menu, &m);
            ::UnionRect(&r, &r, &m);
            from = nullptr;
        }
        int width = r.right - r.left, height = r.bottom - r.top;
        HDC source = from ? ::GetWindowDC(from) : ::GetDC(nullptr);
        if (source == nullptr || width <= 0 || height <= 0) return L"the window cannot be read";
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        void* bits = nullptr;
        HDC memory = ::CreateCompatibleDC(source);
        HBITMAP bitmap = ::CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        ::BitBlt(memory, 0, 0, width, height, source, from ? 0 : r.left, from ? 0 : r.top, SRCCOPY);
        ::SelectObject(memory, old);
        ::ReleaseDC(from, source);
        DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
        DWORD size = stride * static_cast<DWORD>(height);
        BITMAPFILEHEADER file{};
        file.bfType = 0x4D42;
        file.bfOffBits = sizeof file + sizeof info.bmiHeader;
        file.bfSize = file.bfOffBits + size;
        ::CreateDirectoryW(setup_.shotsFolder.c_str(), nullptr);
        std::wstring path = setup_.shotsFolder + L"\\" + name + L".bmp";
        FILE* out = _wfopen(path.c_str(), L"wb");
        bool written = out != nullptr;
        if (out) {
            std::fwrite(&file, sizeof file, 1, out);
            std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out);
            std::fwrite(bits, 1, size, out);
            std::fclose(out);
        }
        ::DeleteObject(bitmap);
        ::DeleteDC(memory);
        if (!written) return L"cannot write " + path;
        detail_ = "\"file\": " + Json(path);
        return {};
    }

    static BOOL CALLBACK OnTreeControl(HWND c, LPARAM p) {
        auto& text = *reinterpret_cast<std::string*>(p);
        if (!text.empty()) text += ", ";
        text += "{\"id\": " + std::to_string(::GetDlgCtrlID(c)) + ", \"class\": " + Json(ClassOf(c)) +
                ", \"text\": " + Json(ControlText(c)) + ", \"shown\": " + (::IsWindowVisible(c) ? "true" : "false") +
                ", \"enabled\": " + (::IsWindowEnabled(c) ? "true" : "false") + "}";
        return TRUE;
    }

    // The failure record: what was shown at that moment.
    std::string Tree() const {
        std::string out = "[";
        for (HWND w : TopWindows()) {
            RECT r{};
            ::GetWindowRect(w, &r);
            if (out.size() > 1) out += ", ";
            out += "{\"title\": " + Json(TitleOf(w)) + ", \"class\": " + Json(ClassOf(w)) + ", \"rect\": " + Json(r) +
                   ", \"enabled\": " + (::IsWindowEnabled(w) ? "true" : "false") + ", \"children\": [";
            std::string children;
            ::EnumChildWindows(w, OnTreeControl, reinterpret_cast<LPARAM>(&children));
            out += children + "]}";
        }
        return out + "]";
    }

    int Fail(int number, const std::wstring& line, const std::wstring& error) {
        LetGo();
        Log("{\"line\": " + std::to_string(number) + ", \"command\": " + Json(line) + ", \"ok\": false, \"error\": " +
            Json(error) + ", \"tree\": " + Tree() + "}\n");
        std::fwprintf(stderr, L"hostrun: script line %d (%ls): %ls\n", number, line.c_str(), error.c_str());
        return kDriveFailed;
    }

    void Log(const std::string& line) const {
        FILE* out = _wfopen(setup_.logPath.c_str(), L"ab");
        if (!out) return;
        std::fwrite(line.data(), 1, line.size(), out);
        std::fclose(out);
    }

    const DriveSetup& setup_;
    HWND current_ = nullptr;
    std::string detail_;
    std::vector<WORD> held_;
    bool holding_ = false;
    DWORD waitMs_ = kWaitMs;
};

}  // namespace

int RunScript(const DriveSetup& setup) {
    Driver driver(setup);
    return driver.Run();
}

}  // namespace simhost
