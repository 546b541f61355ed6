// Runs a program inside the simulated host the way a user would start it,
// and plays the user for its message boxes: each one is recorded (title and
// text, as JSON lines) and answered with its default button (the button
// that carries BS_DEFPUSHBUTTON: Wine's message boxes answer DM_GETDEFID
// with 1 whatever their buttons), or as a rule of --answers says. The program and
// its children run in a job that is killed when this launcher ends, so no
// test waits on a leftover process. With --close-dialogs the program's other
// dialogs are recorded too (title and the text of each control, by id) and
// closed as the user would with Escape. Without either, the wizard is
// recorded ("wizard": true, its page) and cancelled, or with --press its buttons are
// pressed in the order given, each once the wizard has moved on from the page of the
// last press and the button is shown and enabled (every press is recorded with its
// page, "press": the button); the wizard is left alone after the last. A sheet that
// does not start on the welcome page (the unattended build's) is left alone too.
// --press TITLE=ID[@enabled] (repeatable) records a dialog of the program titled exactly
// TITLE as --close-dialogs does and sends it the command ID once (with @enabled only
// when button ID is shown and enabled); other dialogs stay. With --script the launcher plays the
// user from a script instead (UiDriver.h): message boxes are then answered
// by the script alone, and one it did not expect fails the run (exit 122).
//
//   hostrun.exe [--dialogs FILE] [--answer default|none] [--answers FILE] [--close-dialogs]
//               [--press back|next|finish|cancel[,...]] [--press TITLE=ID[@enabled]]...
//               [--timeout SECONDS] [--script FILE [--log FILE] [--shots FOLDER]] -- PROGRAM ARGS...
//
// --answers FILE (UTF-8): one rule a line, TITLE<TAB>TEXT<TAB>N|*<TAB>BUTTON;
// TITLE and TEXT match with the wildcards * and ?, N is the n-th box that
// matches the rule (* every one), BUTTON is retry, cancel, ok, yes, no,
// abort, ignore or a number. The first rule that applies answers; a box
// that none answers gets its default button. A rule's button that the box
// lacks ends the run (exit 123) after recording the box.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "../common/HostText.h"
#include "ProcessFamily.h"
#include "UiDriver.h"

namespace {

using simhost::Utf8;

std::wstring QuoteArgument(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    for (size_t i = 0;; ++i) {
        size_t slashes = 0;
        while (i < arg.size() && arg[i] == L'\\') { ++i; ++slashes; }
        if (i == arg.size()) { out.append(slashes * 2, L'\\'); break; }
        if (arg[i] == L'"') { out.append(slashes * 2 + 1, L'\\'); out += L'"'; }
        else { out.append(slashes, L'\\'); out += arg[i]; }
    }
    return out + L"\"";
}

std::string JsonString(const std::wstring& text) {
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

std::wstring WindowText(HWND window) {
    wchar_t buffer[4096];
    int n = ::GetWindowTextW(window, buffer, 4096);
    return std::wstring(buffer, n > 0 ? n : 0);
}

struct AnswerRule {
    std::wstring title;
    std::wstring text;
    int nth = 0;  // 0: every box that matches
    int button = 0;
    int matched = 0;
};

struct Watch {
    HANDLE job = nullptr;
    std::wstring dialogsPath;
    bool answer = true;
    bool closeDialogs = false;
    std::vector<AnswerRule> rules;
    bool missingButton = false;
    std::set<HWND> handled;
    std::vector<std::wstring> presses;  // sheet buttons still to press
    HWND wizard = nullptr;              // the wizard being pressed
    int pressedOn = -1;                 // the page of the last press; -1 before the first
    struct DialogPress {
        std::wstring title;
        int id;
        bool whenEnabled;
    };
    std::vector<DialogPress> dialogPresses;  // dialogs still to answer, by exact title
};

bool WildMatch(const wchar_t* pattern, const wchar_t* text) {
    if (*pattern == 0) return *text == 0;
    if (*pattern == L'*') return WildMatch(pattern + 1, text) || (*text != 0 && WildMatch(pattern, text + 1));
    if (*text == 0) return false;
    if (*pattern != L'?' && *pattern != *text) return false;
    return WildMatch(pattern + 1, text + 1);
}

int ButtonNumber(const std::wstring& name) {
    static const struct { const wchar_t* name; int id; } kButtons[] = {
        {L"ok", IDOK}, {L"cancel", IDCANCEL}, {L"abort", IDABORT}, {L"retry", IDRETRY},
        {L"ignore", IDIGNORE}, {L"yes", IDYES}, {L"no", IDNO},
    };
    for (const auto& b : kButtons)
        if (name == b.name) return b.id;
    return _wtoi(name.c_str());
}

bool LoadAnswers(const std::wstring& path, std::vector<AnswerRule>& rules) {
    FILE* in = _wfopen(path.c_str(), L"rb");
    if (!in) return false;
    std::string bytes;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
    std::fclose(in);
    std::wstring all = simhost::Wide(bytes);
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find(L'\n', start);
        if (end == std::wstring::npos) end = all.size();
        std::wstring line = all.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        std::vector<std::wstring> f;
        for (size_t p = 0;;) {
            size_t tab = line.find(L'\t', p);
            f.push_back(line.substr(p, tab == std::wstring::npos ? std::wstring::npos : tab - p));
            if (tab == std::wstring::npos) break;
            p = tab + 1;
        }
        if (f.size() != 4) continue;
        rules.push_back(AnswerRule{f[0], f[1], f[2] == L"*" ? 0 : _wtoi(f[2].c_str()), ButtonNumber(f[3])});
    }
    return true;
}

BOOL CALLBACK OnBoxButton(HWND child, LPARAM param) {
    auto& buttons = *reinterpret_cast<std::vector<std::pair<int, bool>>*>(param);
    wchar_t className[16];
    if (::GetClassNameW(child, className, 16) && _wcsicmp(className, L"Button") == 0) {
        const LONG style = ::GetWindowLongW(child, GWL_STYLE);
        buttons.push_back({::GetDlgCtrlID(child), (style & 0x0F) == BS_DEFPUSHBUTTON});
    }
    return TRUE;
}

// The answer a rule gives to this box, or 0.
int RuleAnswer(Watch& watch, const std::wstring& title, const std::wstring& text) {
    int answer = 0;
    for (AnswerRule& rule : watch.rules) {
        if (!WildMatch(rule.title.c_str(), title.c_str()) || !WildMatch(rule.text.c_str(), text.c_str())) continue;
        ++rule.matched;
        if (answer == 0 && (rule.nth == 0 || rule.nth == rule.matched)) answer = rule.button;
    }
    return answer;
}

bool InJob(Watch& watch, DWORD pid) {
    struct {
        JOBOBJECT_BASIC_PROCESS_ID_LIST list;
        ULONG_PTR more[255];
    } ids{};
    if (!::QueryInformationJobObject(watch.job, JobObjectBasicProcessIdList, &ids, sizeof ids, nullptr)) return false;
    for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList; ++i)
        if (ids.list.ProcessIdList[i] == pid) return true;
    return false;
}

void Record(const Watch& watch, const std::string& line) {
    if (watch.dialogsPath.empty()) return;
    FILE* out = _wfopen(watch.dialogsPath.c_str(), L"ab");
    if (!out) return;
    std::fwrite(line.data(), 1, line.size(), out);
    std::fclose(out);
}

// GetWindowText does not ask a window of another process for its text (a
// rich edit keeps its own); WM_GETTEXT does, and gives plain text.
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

BOOL CALLBACK OnControl(HWND control, LPARAM param) {
    std::string& controls = *reinterpret_cast<std::string*>(param);
    std::wstring text = ControlText(control);
    if (text.empty()) return TRUE;
    if (controls.size() > 1) controls += ", ";
    controls += '"';
    controls += std::to_string(::GetDlgCtrlID(control));
    controls += "\": ";
    controls += JsonString(text);
    return TRUE;
}

// command: the button a --press gave (recorded), or 0 for a plain close with Cancel.
void RecordAndCloseDialog(Watch& watch, HWND window, int command = 0) {
    std::string controls = "{";
    ::EnumChildWindows(window, OnControl, reinterpret_cast<LPARAM>(&controls));
    controls += "}";
    Record(watch, "{\"title\": " + JsonString(WindowText(window)) + ", \"dialog\": true, \"controls\": " +
                      controls + (command == 0 ? "" : ", \"command\": " + std::to_string(command)) + "}\n");
    ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(command == 0 ? IDCANCEL : command, BN_CLICKED), 0);
}

// A dialog that --press TITLE=ID names: true when it was answered (or is
// waiting for its button), so that nothing else handles it.
bool PressDialog(Watch& watch, HWND window) {
    const std::wstring title = WindowText(window);
    for (auto it = watch.dialogPresses.begin(); it != watch.dialogPresses.end(); ++it) {
        if (it->title != title) continue;
        if (it->whenEnabled) {
            HWND button = ::GetDlgItem(window, it->id);
            if (button == nullptr || !::IsWindowVisible(button) || !::IsWindowEnabled(button)) return true;
        }
        const int command = it->id;
        watch.dialogPresses.erase(it);
        watch.handled.insert(window);
        RecordAndCloseDialog(watch, window, command);
        return true;
    }
    return false;
}

int WizardPage(HWND wizard) {
    DWORD_PTR page = 0, index = 0, id = 0;
    if (!::SendMessageTimeoutW(wizard, PSM_GETCURRENTPAGEHWND, 0, 0, SMTO_ABORTIFHUNG, 2000, &page) || page == 0)
        return 0;
    ::SendMessageTimeoutW(wizard, PSM_HWNDTOINDEX, page, 0, SMTO_ABORTIFHUNG, 2000, &index);
    ::SendMessageTimeoutW(wizard, PSM_INDEXTOID, index, 0, SMTO_ABORTIFHUNG, 2000, &id);
    return static_cast<int>(id);
}

// The next press of --press, once the wizard has left the page of the last
// one and shows the button enabled.
void PressNext(Watch& watch) {
    if (watch.presses.empty() || watch.wizard == nullptr || !::IsWindow(watch.wizard)) return;
    static const struct {
        const wchar_t* name;
        int button, id;
    } kSheetButtons[] = {{L"back", PSBTN_BACK, 0x3023}, {L"next", PSBTN_NEXT, 0x3024},
                         {L"finish", PSBTN_FINISH, 0x3025}, {L"cancel", PSBTN_CANCEL, IDCANCEL}};
    const int page = WizardPage(watch.wizard);
    if (page == 0 || page == watch.pressedOn) return;
    for (const auto& b : kSheetButtons) {
        if (watch.presses.front() != b.name) continue;
        HWND button = ::GetDlgItem(watch.wizard, b.id);
        if (button == nullptr || !::IsWindowVisible(button) || !::IsWindowEnabled(button)) return;
        Record(watch, "{\"title\": " + JsonString(WindowText(watch.wizard)) + ", \"wizard\": true, \"page\": " +
                          std::to_string(page) + ", \"press\": " + JsonString(b.name) + "}\n");
        watch.pressedOn = page;
        watch.presses.erase(watch.presses.begin());
        ::PostMessageW(watch.wizard, PSM_PRESSBUTTON, b.button, 0);
        return;
    }
}

BOOL CALLBACK OnWindow(HWND window, LPARAM param) {
    Watch& watch = *reinterpret_cast<Watch*>(param);
    if (!::IsWindowVisible(window) || watch.handled.count(window)) return TRUE;
    wchar_t className[64];
    if (!::GetClassNameW(window, className, 64) || std::wstring(className) != L"#32770") return TRUE;
    HWND text = ::GetDlgItem(window, 0xFFFF);  // the text of a message box
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    if (text == nullptr && InJob(watch, pid) && PressDialog(watch, window)) return TRUE;
    if (text == nullptr && !watch.closeDialogs) {
        // The wizard, when nothing drives it: recorded with its first page
        // and cancelled, as a user who only wanted the program to start would.
        DWORD_PTR page = 0;
        if (!::SendMessageTimeoutW(window, PSM_GETCURRENTPAGEHWND, 0, 0, SMTO_ABORTIFHUNG, 2000, &page) || page == 0 ||
            !InJob(watch, pid))
            return TRUE;
        const int first = WizardPage(window);
        if (first == 0) return TRUE;
        watch.handled.insert(window);
        if (!watch.presses.empty()) {
            watch.wizard = window;
            return TRUE;
        }
        // The unattended build's sheet starts on its requirements page and
        // closes by itself: a user just waits for it.
        if (first != 132) return TRUE;
        Record(watch, "{\"title\": " + JsonString(WindowText(window)) + ", \"wizard\": true, \"page\": " +
                          std::to_string(WizardPage(window)) + "}\n");
        ::PostMessageW(window, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        return TRUE;
    }
    if (!InJob(watch, pid)) return TRUE;
    watch.handled.insert(window);
    if (text == nullptr) {
        RecordAndCloseDialog(watch, window);
        return TRUE;
    }

    // A box has child buttons for its own buttons only; Wine gives the real
    // default BS_DEFPUSHBUTTON (No for MB_DEFBUTTON2) but DM_GETDEFID says 1.
    std::vector<std::pair<int, bool>> buttons;
    ::EnumChildWindows(window, OnBoxButton, reinterpret_cast<LPARAM>(&buttons));
    int answer = 0;
    for (const auto& b : buttons)
        if (b.second && answer == 0) answer = b.first;
    if (answer == 0 && !buttons.empty()) answer = buttons.front().first;
    const std::wstring title = WindowText(window), message = WindowText(text);
    const int ruled = RuleAnswer(watch, title, message);
    bool present = true;
    if (ruled != 0) {
        present = false;
        for (const auto& b : buttons)
            if (b.first == ruled) present = true;
        answer = ruled;
    }
    std::string list = "[";
    for (const auto& b : buttons) list += (list.size() > 1 ? ", " : "") + std::to_string(b.first);
    list += "]";
    std::string answered = !present ? "\"missing\"" : watch.answer ? std::to_string(answer) : "null";
    Record(watch, "{\"title\": " + JsonString(title) + ", \"text\": " + JsonString(message) + ", \"buttons\": " +
                      list + ", \"answer\": " + answered + "}\n");
    if (!present) {
        watch.missingButton = true;
        return FALSE;
    }
    if (watch.answer) ::PostMessageW(window, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Watch watch;
    DWORD timeoutMs = 600 * 1000;
    simhost::DriveSetup drive;
    drive.logPath = L"C:\\simhost\\uidrive.log";
    drive.shotsFolder = L"C:\\simhost\\shots";
    int i = 1;
    for (; i < argc; ++i) {
        std::wstring a = argv[i];
        if (a == L"--") { ++i; break; }
        if (a == L"--dialogs" && i + 1 < argc) watch.dialogsPath = argv[++i];
        else if (a == L"--answer" && i + 1 < argc) watch.answer = std::wstring(argv[++i]) != L"none";
        else if (a == L"--close-dialogs") watch.closeDialogs = true;
        else if (a == L"--press" && i + 1 < argc && std::wstring(argv[i + 1]).find(L'=') != std::wstring::npos) {
            std::wstring press = argv[++i];
            size_t equals = press.rfind(L'=');
            std::wstring button = press.substr(equals + 1);
            const bool whenEnabled = button.size() > 8 && button.compare(button.size() - 8, 8, L"@enabled") == 0;
            if (whenEnabled) button.resize(button.size() - 8);
            watch.dialogPresses.push_back({press.substr(0, equals), _wtoi(button.c_str()), whenEnabled});
        }
        else if (a == L"--press" && i + 1 < argc) {
            std::wstring list = argv[++i];
            for (size_t start = 0; start <= list.size();) {
                size_t comma = list.find(L',', start);
                if (comma == std::wstring::npos) comma = list.size();
                std::wstring name = list.substr(start, comma - start);
                if (name != L"back" && name != L"next" && name != L"finish" && name != L"cancel") {
                    std::fwprintf(stderr, L"hostrun: unknown button %ls\n", name.c_str());
                    return 125;
                }
                watch.presses.push_back(name);
                start = comma + 1;
            }
        }
        else if (a == L"--answers" && i + 1 < argc) {
            if (!LoadAnswers(argv[++i], watch.rules)) {
                std::fwprintf(stderr, L"hostrun: cannot read %ls\n", argv[i]);
                return 125;
            }
        }
        else if (a == L"--timeout" && i + 1 < argc) timeoutMs = static_cast<DWORD>(_wtoi(argv[++i])) * 1000;
        else if (a == L"--script" && i + 1 < argc) drive.scriptPath = argv[++i];
        else if (a == L"--log" && i + 1 < argc) drive.logPath = argv[++i];
        else if (a == L"--shots" && i + 1 < argc) drive.shotsFolder = argv[++i];
        else { std::fwprintf(stderr, L"hostrun: unknown option %ls\n", a.c_str()); return 125; }
    }
    if (i >= argc) { std::fwprintf(stderr, L"hostrun: no program given\n"); return 125; }

    std::wstring commandLine;
    for (int k = i; k < argc; ++k) {
        if (!commandLine.empty()) commandLine += L' ';
        commandLine += QuoteArgument(argv[k]);
    }

    watch.job = ::CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // Breakaway: the DISM stand-in's mount holder outlives the program, as
    // DISM's hold on a mounted WIM does.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    ::SetInformationJobObject(watch.job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    BOOL launched = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                                     nullptr, &si, &pi);
    if (!launched && ::GetLastError() == ERROR_INTERNAL_ERROR) {
        // Wine now and then refuses a start with 1359 on a busy machine; the
        // same start succeeds a moment later.
        ::Sleep(50);
        launched = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                                    nullptr, &si, &pi);
    }
    if (!launched) {
        std::fwprintf(stderr, L"hostrun: cannot start %ls (error %lu)\n", argv[i], ::GetLastError());
        return 126;
    }
    ::AssignProcessToJobObject(watch.job, pi.hProcess);
    ::ResumeThread(pi.hThread);
    ::CloseHandle(pi.hThread);

    if (!drive.scriptPath.empty()) {
        drive.job = watch.job;
        drive.process = pi.hProcess;
        ::DeleteFileW(drive.logPath.c_str());
        int result = simhost::RunScript(drive);
        DWORD code = 0;
        bool ended = ::WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0;
        if (ended) ::GetExitCodeProcess(pi.hProcess, &code);
        // A script that ends before the program does leaves nothing running.
        simhost::EndProcessFamily(watch.job);
        ::TerminateJobObject(watch.job, 1);
        ::CloseHandle(pi.hProcess);
        ::CloseHandle(watch.job);
        if (result != 0) return result;
        return ended ? static_cast<int>(code) : 0;
    }

    // Every look at the windows is a round of messages to the host's
    // processes: quick while something happens, slower once a long build has
    // shown nothing new for a while.
    DWORD started = ::GetTickCount(), lastChange = started, interval = 40;
    auto progress = [&watch] {
        return std::make_tuple(watch.handled.size(), watch.presses.size(), watch.dialogPresses.size(), watch.pressedOn);
    };
    auto seen = progress();
    while (::WaitForSingleObject(pi.hProcess, interval) == WAIT_TIMEOUT) {
        ::EnumWindows(OnWindow, reinterpret_cast<LPARAM>(&watch));
        PressNext(watch);
        if (progress() != seen) {
            seen = progress();
            lastChange = ::GetTickCount();
        }
        interval = ::GetTickCount() - lastChange < 2000 ? 40 : 200;
        if (watch.missingButton) {
            std::fwprintf(stderr, L"hostrun: a box lacks the button an answer rule names\n");
            ::TerminateJobObject(watch.job, 123);
            return 123;
        }
        if (::GetTickCount() - started > timeoutMs) {
            std::fwprintf(stderr, L"hostrun: %ls did not end within the time limit\n", argv[i]);
            ::TerminateJobObject(watch.job, 124);
            return 124;
        }
    }
    DWORD code = 0;
    ::GetExitCodeProcess(pi.hProcess, &code);
    ::CloseHandle(pi.hProcess);
    ::CloseHandle(watch.job);
    return static_cast<int>(code);
}
