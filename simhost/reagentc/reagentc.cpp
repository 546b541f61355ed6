// The simulated host's reagentc.exe, the recovery agent's configuration tool.
// Its state is the host's ReAgent.xml in C:\windows\system32\Recovery (the
// host script writes it): the recovery entry's identifier (WinreBCD), the
// WinRE folder on C: (WinreLocation), enabled or not (InstallState) and the
// OEM tool state; the active WinRE folder holds a ReAgent.xml of its own.
//
// Commands:
//   /setbootshelllink /configfile FILE   FILE becomes ReCustomization.xml in
//        the active WinRE folder and in System32\Recovery, and the OemTool
//        state of both ReAgent.xml becomes "1".
//   /info      the configuration, in the tool's layout
//   /disable   Winre.wim moves to System32\Recovery; the loader loses its
//        recoverysequence and gets recoveryenabled No (through the host's
//        bcdedit; the recovery entry itself stays)
//   /enable    the reverse
//   /setreimage /path DIR   the WinRE folder, while disabled (DIR holds Winre.wim)
// Errors print "REAGENTC.EXE: ..." and exit with 2. Every run is appended
// to C:\simhost\calls.log ("reagentc", a tab, the command line). Fault rules
// as the host's bcdedit has them, in C:\simhost\reagentc\config.txt:
// "fail <operation> <n|*> exit=<code>" (an error with that exit code) or
// "fail <operation> <n|*> garble" (garbage, exit code 0); operations are the
// command names without the slash.
#include <windows.h>
#include <shellapi.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "../common/HostText.h"

namespace {

using simhost::Utf8;
using simhost::Wide;

constexpr int kFailed = 2;
const std::wstring kSuccess = L"REAGENTC.EXE: Operation Successful.";

std::wstring Lower(std::wstring s) {
    for (wchar_t& c : s)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return s;
}

std::string LowerBytes(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void Say(const std::wstring& line) {
    // The console tools write in the OEM code page.
    int n = ::WideCharToMultiByte(CP_OEMCP, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_OEMCP, 0, line.c_str(), static_cast<int>(line.size()), bytes.data(), n, nullptr, nullptr);
    bytes += "\r\n";
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

int Error(const std::wstring& text, int code = kFailed) {
    Say(L"REAGENTC.EXE: " + text);
    Say(L"");
    return code;
}

std::wstring WindowsFolder() {
    wchar_t buffer[MAX_PATH] = {};
    ::GetWindowsDirectoryW(buffer, MAX_PATH);
    return buffer;
}

std::wstring SystemRecovery() { return WindowsFolder() + L"\\System32\\Recovery"; }

bool Exists(const std::wstring& path) {
    DWORD a = ::GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool WriteAll(const std::wstring& path, const std::string& bytes) {
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    FILE* f = _wfopen(path.c_str(), L"wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Where the value of attribute name of the first element tag starts (tag
// and name compared without regard to case); false when there is none.
bool FindAttribute(const std::string& xml, const std::string& tag, const std::string& name, size_t& start,
                   size_t& length, size_t& element) {
    const std::string lower = LowerBytes(xml);
    std::string open = "<";
    open += LowerBytes(tag);
    element = lower.find(open);
    if (element == std::string::npos) return false;
    const size_t end = lower.find('>', element);
    const size_t key = lower.find(LowerBytes(name) + "=\"", element);
    if (key == std::string::npos || key > end) return false;
    start = key + name.size() + 2;
    const size_t close = xml.find('"', start);
    if (close == std::string::npos) return false;
    length = close - start;
    return true;
}

std::wstring Attribute(const std::string& xml, const std::string& tag, const std::string& name) {
    size_t start = 0, length = 0, element = 0;
    return FindAttribute(xml, tag, name, start, length, element) ? Wide(xml.substr(start, length)) : std::wstring();
}

// Writes the attribute, adding the element before </WindowsRE> when it is missing.
std::string SetAttribute(std::string xml, const std::string& tag, const std::string& name, const std::wstring& value) {
    size_t start = 0, length = 0, element = 0;
    if (FindAttribute(xml, tag, name, start, length, element)) return xml.replace(start, length, Utf8(value));
    const std::string text = name + "=\"" + Utf8(value) + "\"";
    if (element != std::string::npos) return xml.insert(element + tag.size() + 1, " " + text);
    const size_t close = LowerBytes(xml).rfind("</windowsre>");
    const std::string line = "  <" + tag + " " + text + "/>\r\n";
    return close == std::string::npos ? xml + line : xml.insert(close, line);
}

struct Agent {
    std::string xml;  // System32\Recovery\ReAgent.xml

    static std::wstring Path() { return SystemRecovery() + L"\\ReAgent.xml"; }
    bool Load() {
        xml = simhost::ReadAllBytes(Path());
        return !xml.empty();
    }
    bool Save() const { return WriteAll(Path(), xml); }
    bool Enabled() const { return Attribute(xml, "InstallState", "state") == L"1"; }
    std::wstring Location() const { return Attribute(xml, "WinreLocation", "path"); }
    std::wstring Identifier() const { return Attribute(xml, "WinreBCD", "id"); }
    // Where Winre.wim is now: the WinRE folder when enabled, else System32\Recovery.
    std::wstring ActiveFolder() const { return Enabled() ? L"C:" + Location() : SystemRecovery(); }
};

struct Fault {
    bool garble = false;
    int code = 0;
};

std::vector<std::wstring> Lines(const std::wstring& path) {
    std::vector<std::wstring> lines;
    const std::wstring text = Wide(simhost::ReadAllBytes(path));
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::vector<std::wstring> Words(const std::wstring& line) {
    std::vector<std::wstring> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != L' ' && line[i] != L'\t') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The calls are counted per operation in counts.txt beside the rules.
bool TakeFault(const std::wstring& operation, Fault& fault) {
    ::CreateDirectoryW(L"C:\\simhost\\reagentc", nullptr);
    const std::wstring countsPath = L"C:\\simhost\\reagentc\\counts.txt";
    std::vector<std::wstring> counts = Lines(countsPath);
    long n = 1;
    bool found = false;
    for (std::wstring& line : counts) {
        const size_t eq = line.find(L'=');
        if (eq != std::wstring::npos && line.substr(0, eq) == operation) {
            n = wcstol(line.c_str() + eq + 1, nullptr, 10) + 1;
            line = operation + L"=" + std::to_wstring(n);
            found = true;
        }
    }
    if (!found) counts.push_back(operation + L"=1");
    std::wstring text;
    for (const std::wstring& line : counts) text += line + L"\n";
    WriteAll(countsPath, Utf8(text));
    for (const std::wstring& line : Lines(L"C:\\simhost\\reagentc\\config.txt")) {
        const std::vector<std::wstring> w = Words(line);
        if (w.size() < 4 || Lower(w[0]) != L"fail" || Lower(w[1]) != operation) continue;
        if (w[2] != L"*" && wcstol(w[2].c_str(), nullptr, 10) != n) continue;
        const std::wstring action = Lower(w[3]);
        if (action == L"garble") {
            fault.garble = true;
            return true;
        }
        if (action.rfind(L"exit=", 0) == 0) {
            fault.code = static_cast<int>(wcstoul(action.c_str() + 5, nullptr, 0));
            return true;
        }
    }
    return false;
}

void RecordCall() {
    FILE* log = _wfopen(L"C:\\simhost\\calls.log", L"ab");
    if (!log) return;
    const std::string line = Utf8(std::wstring(L"reagentc\t") + ::GetCommandLineW() + L"\r\n");
    std::fwrite(line.data(), 1, line.size(), log);
    std::fclose(log);
}

// The host's bcdedit, for the loader's recovery elements.
bool Bcdedit(const std::wstring& arguments) {
    std::wstring command = L"\"" + WindowsFolder() + L"\\System32\\bcdedit.exe\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si,
                          &pi))
        return false;
    ::WaitForSingleObject(pi.hProcess, 30000);
    DWORD code = 1;
    ::GetExitCodeProcess(pi.hProcess, &code);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return code == 0;
}

int Done() {
    Say(kSuccess);
    Say(L"");
    return 0;
}

int SetBootShellLink(Agent& agent, const std::vector<std::wstring>& args) {
    std::wstring file;
    for (size_t i = 1; i + 1 < args.size(); ++i)
        if (Lower(args[i]) == L"/configfile") file = args[i + 1];
    if (file.empty()) return Error(L"The parameter is incorrect.");
    const std::string content = simhost::ReadAllBytes(file);
    if (!Exists(file) || content.empty()) return Error(L"The system cannot find the file specified.");
    const std::wstring active = agent.ActiveFolder();
    if (!WriteAll(active + L"\\ReCustomization.xml", content) ||
        !WriteAll(SystemRecovery() + L"\\ReCustomization.xml", content))
        return Error(L"Access is denied.");
    agent.xml = SetAttribute(agent.xml, "OemTool", "state", L"1");
    if (!agent.Save()) return Error(L"Access is denied.");
    if (Lower(active) != Lower(SystemRecovery())) {
        const std::wstring other = active + L"\\ReAgent.xml";
        if (!WriteAll(other, SetAttribute(simhost::ReadAllBytes(other), "OemTool", "state", L"1")))
            return Error(L"Access is denied.");
    }
    return Done();
}

int Info(const Agent& agent) {
    const bool on = agent.Enabled();
    Say(L"Windows Recovery Environment (Windows RE) and system reset configuration");
    Say(L"Information:");
    Say(L"");
    Say(L"    Windows RE status:         " + std::wstring(on ? L"Enabled" : L"Disabled"));
    Say(L"    Windows RE location:       " +
        (on ? L"\\\\?\\GLOBALROOT\\device\\harddisk0\\partition1" + agent.Location() : std::wstring()));
    Say(L"    Boot Configuration Data (BCD) identifier: " +
        (on ? agent.Identifier() : std::wstring(L"00000000-0000-0000-0000-000000000000")));
    Say(L"    Recovery image location:   ");
    Say(L"    Recovery image index:      0");
    Say(L"    Custom image location:     ");
    Say(L"    Custom image index:        0");
    Say(L"");
    return Done();
}

int Disable(Agent& agent) {
    if (!agent.Enabled()) return Done();
    const std::wstring from = L"C:" + agent.Location() + L"\\Winre.wim";
    const std::wstring to = SystemRecovery() + L"\\Winre.wim";
    ::DeleteFileW(to.c_str());
    if (!::MoveFileW(from.c_str(), to.c_str())) return Error(L"Windows RE image not found.");
    if (!Bcdedit(L"/deletevalue {current} recoverysequence") || !Bcdedit(L"/set {current} recoveryenabled No"))
        return Error(L"Unable to update Boot Configuration Data.");
    agent.xml = SetAttribute(agent.xml, "InstallState", "state", L"0");
    if (!agent.Save()) return Error(L"Access is denied.");
    return Done();
}

int Enable(Agent& agent) {
    if (agent.Enabled()) return Done();
    const std::wstring from = SystemRecovery() + L"\\Winre.wim";
    const std::wstring to = L"C:" + agent.Location() + L"\\Winre.wim";
    if (!Exists(from)) return Error(L"Windows RE image not found.");
    ::DeleteFileW(to.c_str());
    if (!::MoveFileW(from.c_str(), to.c_str())) return Error(L"Access is denied.");
    if (!Bcdedit(L"/set {current} recoverysequence " + agent.Identifier()) ||
        !Bcdedit(L"/set {current} recoveryenabled Yes"))
        return Error(L"Unable to update Boot Configuration Data.");
    agent.xml = SetAttribute(agent.xml, "InstallState", "state", L"1");
    if (!agent.Save()) return Error(L"Access is denied.");
    return Done();
}

int SetReImage(Agent& agent, const std::vector<std::wstring>& args) {
    std::wstring folder;
    for (size_t i = 1; i + 1 < args.size(); ++i)
        if (Lower(args[i]) == L"/path") folder = args[i + 1];
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    if (folder.size() < 3 || Lower(folder.substr(0, 2)) != L"c:") return Error(L"The parameter is incorrect.");
    if (agent.Enabled()) return Error(L"Operation failed: Windows RE is enabled.");
    if (!Exists(folder + L"\\Winre.wim")) return Error(L"Windows RE image not found.");
    agent.xml = SetAttribute(agent.xml, "WinreLocation", "path", folder.substr(2));
    if (!agent.Save()) return Error(L"Access is denied.");
    Say(L"Directory set to: " + folder);
    Say(L"");
    return Done();
}

int Run(const std::vector<std::wstring>& args) {
    if (args.empty()) return Error(L"The parameter is incorrect.");
    const std::wstring command = Lower(args[0]);
    if (command.size() < 2 || command[0] != L'/') return Error(L"The parameter is incorrect.");
    Fault fault;
    if (TakeFault(command.substr(1), fault)) {
        if (fault.garble) {
            Say(L"\x01\x7f#? REAGENTC.EXE: Op\x02");
            return 0;
        }
        return Error(L"Operation failed: " + std::to_wstring(fault.code), fault.code);
    }
    Agent agent;
    if (!agent.Load()) return Error(L"Unable to read ReAgent.xml.");
    if (command == L"/setbootshelllink") return SetBootShellLink(agent, args);
    if (command == L"/info") return Info(agent);
    if (command == L"/disable") return Disable(agent);
    if (command == L"/enable") return Enable(agent);
    if (command == L"/setreimage") return SetReImage(agent, args);
    return Error(L"The parameter is incorrect.");
}

}  // namespace

int wmain() {
    simhost::TimingRecord timing(L"reagentc");
    RecordCall();
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::wstring> args;
    for (int i = 1; argv && i < count; ++i) args.emplace_back(argv[i]);
    if (argv) ::LocalFree(argv);
    const int code = Run(args);
    std::fflush(stdout);
    return code;
}
