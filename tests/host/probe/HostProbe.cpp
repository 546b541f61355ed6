// A small program of the integration tests, run inside a simulated host: it
// sets up what start-up sets up for these operations (host probe, optional
// functions, Windows folder, log) and runs one WIM information or WinRE
// location operation, writing what it found as NAME=VALUE lines (UTF-8) to
// the file given first.
//
//   hostprobe.exe OUTFILE locate [--no-search]
//   hostprobe.exe OUTFILE bootmgr | bcdid TEXT | ntdevice NAME
//   hostprobe.exe OUTFILE wiminfo WIM [DISMFOLDER] | programs WIM [DISMFOLDER]
//                                      (dism.exe of System32 unless given)
//   hostprobe.exe OUTFILE wimdetails MODE PATH [--info-only]   the whole record
//   hostprobe.exe OUTFILE wimdialog MODE [INDEX] [--path PATH]  dialog 155: title, rows, column widths
//                                      (PATH: the Boot WIM, installed WinRE or selected WIM of the mode)
//   hostprobe.exe OUTFILE datastore write PATH NAME=TYPE:VALUE...   TYPE sz, dword, qword, or
//                                      size / time with a file's path as the value
//   hostprobe.exe OUTFILE datastore read PATH NAME:TYPE...
//   hostprobe.exe OUTFILE needsrebuild bootwim|winre current|backup   (program folder C:\QFWinPE)
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/BuildLog.h"
#include "core/HostInfo.h"
#include "core/ProcessOutput.h"
#include "discovery/InstalledWinRE.h"
#include "process/OptionalFunctions.h"
#include "process/ProcessState.h"
#include "tools/DismSession.h"
#include "tools/ProcessRunner.h"
#include "tools/WimQueries.h"
#include "modes/DataStore.h"
#include "modes/RebuildTest.h"
#include "res/ResourceIds.h"
#include "ui/UsageWindow.h"
#include "winre/WimDetails.h"
#include "winre/WimDetailsDialog.h"
#include "build/BuildConfig.h"

using namespace qf;

namespace {

// Measures first and then converts, with the length given, so no terminating null ends up in the
// string.
std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Results gather here and reach the file only after Run has returned, so a crash during an
// operation leaves no partial output.
std::string out;
void Put(const char* name, const std::wstring& value) { out += std::string(name) + "=" + Utf8(value) + "\n"; }
// Integers and bools land in this overload, so a bool is written as 1 or 0: a true "found" becomes
// found=1.
void Put(const char* name, long long value) { Put(name, std::to_wstring(value)); }

void SetUp() {
    ProbeHost();
    BindOptionalFunctions(Host(), SystemLibraryAccess(), Optional());
    wchar_t buffer[MAX_PATH];
    DWORD n = ::ExpandEnvironmentStringsW(L"%SystemRoot%", buffer, MAX_PATH);
    // The returned count includes the terminating null. A value up to MAX_PATH therefore means the
    // text fitted; 0 is a failure and a larger value is the size that would have been needed. Both
    // of these leave the folder empty.
    Process().paths.windowsFolder = n > 0 && n <= MAX_PATH ? buffer : L"";
    ProgramPaths& paths = Process().paths;
    paths.programFolder = L"C:\\QFWinPE";
    paths.settingsPath = L"C:\\QFWinPE\\QFWinPE.ini";
    paths.dismLogPath = L"C:\\QFWinPE\\DISM.log";
    PrimaryBuildConfig().programFolder = paths.programFolder;
    BuildLog::SetPath(L"C:\\simhost\\probe.log");
    BuildLog::SetSettings(LogSettings{});
    // A start failure is written to the log, marked "(shown)", so a test can find the text there.
    SetStartFailureReporter([](const std::wstring& text) { BuildLog::LogLine(L"(shown) " + text); });
}

// The result is passed in as an argument, so the operation has already run when the body reads the
// session. The exit code and line count thus belong to that operation.
void PutDism(DismSession& dism, int result) {
    Put("result", result);
    Put("exitcode", static_cast<long long>(dism.LastExitCode()));
    Put("outputlines", static_cast<long long>(dism.OutputLines().size()));
}

void PutDetails(const WimDetails& d) {
    Put("folder", d.folder);
    Put("file", d.fileName);
    Put("full", d.fullPath);
    Put("mode", d.mode);
    Put("notyetread", d.notYetRead);
    Put("dism", d.dismResult);
    Put("info", d.informationResult);
    Put("list", d.programListResult);
    Put("infoloaded", d.informationLoaded);
    Put("listloaded", d.programListLoaded);
    Put("version.image", std::to_wstring(d.information.major) + L"." + std::to_wstring(d.information.minor) + L"." +
                             std::to_wstring(d.information.build));
    Put("type", d.typeText);
    Put("version", d.versionText);
    Put("sp", d.servicePackText);
    Put("arch", d.architectureText);
    Put("cvwbootwim", d.programs.cvwBootWim);
}

// The list view writes the cell text into the caller's buffer, cut to 1023 characters plus the
// null. The buffer starts zeroed, so a cell that yields nothing reads as empty.
std::wstring ListText(HWND list, int row, int column) {
    wchar_t buffer[1024] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = 1024;
    ::SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buffer;
}

// The name prefixes the keys. For "programs" with two rows they are programs.rows, programs.0,
// programs.1, programs.width0, programs.width1 and programs.window; a row's value is its two
// columns joined by "|".
void PutList(HWND list, const char* name) {
    int rows = static_cast<int>(::SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    Put((std::string(name) + ".rows").c_str(), rows);
    for (int r = 0; r < rows; ++r)
        Put((std::string(name) + "." + std::to_string(r)).c_str(), ListText(list, r, 0) + L"|" + ListText(list, r, 1));
    for (int c = 0; c < 2; ++c)
        Put((std::string(name) + ".width" + std::to_string(c)).c_str(),
            static_cast<long long>(::SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0)));
    RECT rect{};
    ::GetWindowRect(list, &rect);
    // This is the outer width in pixels, borders included, to be compared with the column widths
    // and the scroll bar width that WimDialog records.
    Put((std::string(name) + ".window").c_str(), rect.right - rect.left);
}

// The inputs live in shared state that has to be filled before the dialog is created. A dialog
// that cannot be created is reported as created=0, still with return value 0.
int WimDialog(const std::vector<std::wstring>& args) {
    WimDetailsDialogInputs& inputs = WimDetailsDialogState();
    inputs.mode = _wtoi(args[1].c_str());
    std::wstring path;
    for (size_t i = 2; i < args.size(); ++i) {
        // The inner ++i consumes the path, so it is not read as a row index as well. Any other
        // argument goes through _wtoi, which gives 0 for text that is no number.
        if (args[i] == L"--path" && i + 1 < args.size())
            path = args[++i];
        else
            inputs.rowIndex = _wtoi(args[i].c_str());
    }
    // The path is stored in each place a mode may take it from, so the mode needs no case
    // distinction here.
    BootWimRequestPath() = path;
    PrimaryBuildConfig().selectedWim = path;
    // Splits at the last backslash: C:\W\winre.wim gives the folder C:\W and the file winre.wim.
    // Without a backslash both settings stay as they were.
    size_t cut = path.rfind(L'\\');
    if (cut != std::wstring::npos) {
        PrimaryBuildConfig().winreLocationText = path.substr(0, cut);
        PrimaryBuildConfig().winreFileName = path.substr(cut + 1);
    }
    // The list view class must be registered before the dialog is created, as a dialog whose
    // control class is unknown normally fails to open.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&controls);
    // A modeless dialog: the call returns once WM_INITDIALOG has been handled, so the controls can
    // be read at once without a message loop.
    HWND dialog = ::CreateDialogParamW(DialogModule(IDD_WIM_DETAILS), MAKEINTRESOURCEW(IDD_WIM_DETAILS), nullptr,
                                       WimDetailsDialogProc, 0);
    Put("created", dialog != nullptr);
    if (dialog == nullptr) return 0;
    wchar_t title[256] = {};
    ::GetWindowTextW(dialog, title, 256);
    Put("title", title);
    PutList(::GetDlgItem(dialog, IDC_WIMD_DETAILS), "details");
    PutList(::GetDlgItem(dialog, IDC_WIMD_PROGRAMS), "programs");
    Put("scrollbar", ::GetSystemMetrics(SM_CXVSCROLL));
    ::DestroyWindow(dialog);
    return 0;
}

// Keys the data store's fall-back loads below HKEY_LOCAL_MACHINE and has not removed.
long long LeftStoreKeys() {
    HKEY root = nullptr;
    // Returning -1 keeps "could not look" apart from a count of 0, which means that nothing was
    // left.
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, &root) != ERROR_SUCCESS) return -1;
    long long count = 0;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        // The length is both input and output: each call replaces it with the length of the name
        // found, so it must be reset every round. 256 holds the longest key name, 255 characters,
        // plus the null.
        DWORD length = 256;
        if (::RegEnumKeyExW(root, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        if (std::wstring_view(name).starts_with(L"QFWinPE_CVW_Data_")) ++count;
    }
    ::RegCloseKey(root);
    return count;
}

// If the store does not open, the loop is skipped and the closing facts are still recorded. A
// malformed field returns 2 at once; the facts put before it still reach the file, but "closed",
// "exists" and "leftkeys" are then missing.
int Store(const std::vector<std::wstring>& args) {
    const std::wstring& path = args[2];
    bool write = args[1] == L"write";
    DataStore store;
    bool opened = OpenDataStore(path, store, write);
    Put("opened", opened);
    for (size_t i = 3; opened && i < args.size(); ++i) {
        const std::wstring& a = args[i];
        // Only the first separator splits, so a value may contain more of them. When writing,
        // Path=sz:C:\a.wim gives the name Path, the type sz and the value C:\a.wim; when reading,
        // Count:dword gives Count and dword.
        size_t sep = a.find(write ? L'=' : L':');
        if (sep == std::wstring::npos) return 2;
        std::wstring name = a.substr(0, sep), rest = a.substr(sep + 1);
        if (write) {
            size_t colon = rest.find(L':');
            if (colon == std::wstring::npos) return 2;
            std::wstring type = rest.substr(0, colon), value = rest.substr(colon + 1);
            // Stays false for an unknown type, which is then reported as wrote.NAME=0 like a
            // failed write.
            bool ok = false;
            if (type == L"sz") ok = store.WriteText(name.c_str(), value);
            // Parsed with 64 bits because a signed 32-bit parse would stop at 2147483647. The cast
            // keeps the low 32 bits, so 4294967295 fits and 4294967296 becomes 0.
            if (type == L"dword") ok = store.WriteNumber(name.c_str(), static_cast<uint32_t>(_wcstoui64(value.c_str(), nullptr, 10)));
            if (type == L"qword") ok = store.WriteQword(name.c_str(), _wcstoui64(value.c_str(), nullptr, 10));
            if (type == L"size" || type == L"time") {
                // For these types the value is the path of a file whose size or time is stored, so
                // a test need not know the number in advance.
                uint64_t size = 0, time = 0;
                ReadWimFileFacts(value, size, time);
                ok = store.WriteQword(name.c_str(), type == L"size" ? size : time);
            }
            Put(("wrote." + Utf8(name)).c_str(), ok);
        } else {
            // An unknown type leaves this empty, and the line is still written.
            std::wstring value;
            if (rest == L"sz") value = store.ReadText(name.c_str());
            if (rest == L"dword") value = std::to_wstring(store.ReadNumber(name.c_str()));
            if (rest == L"qword") value = std::to_wstring(store.ReadQword(name.c_str()));
            Put(Utf8(name).c_str(), value);
        }
    }
    // The store is closed before the file and the registry are looked at, so the two facts below
    // describe what remains after closing.
    Put("closed", store.Close());
    Put("exists", ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES);
    Put("leftkeys", LeftStoreKeys());
    return 0;
}

// Returns 0 once an operation has run, whatever it found, and 2 for an unknown name or too few
// arguments. The size checks guard the indexing of args, where args[0] is the operation.
int Run(const std::vector<std::wstring>& args) {
    const std::wstring& what = args[0];
    if (what == L"wimdetails" && args.size() > 2) {
        WimDetails details;
        ReadWimDetails(_wtoi(args[1].c_str()), details, args.size() > 3 && args[3] == L"--info-only", false, args[2]);
        PutDetails(details);
        return 0;
    }
    if (what == L"wimdialog" && args.size() > 1) return WimDialog(args);
    if (what == L"datastore" && args.size() > 2 && (args[1] == L"write" || args[1] == L"read")) return Store(args);
    if (what == L"needsrebuild" && args.size() > 2) {
        // Only the exact words are tested: anything but "backup" means the current one, and below
        // anything but "winre" means the boot WIM.
        bool backup = args[2] == L"backup";
        RebuildStep step = args[1] == L"winre" ? RebuildStepWinRE(backup) : RebuildStepBootWIM(backup);
        Put("rebuild", step != RebuildStep::None);
        Put("step", RebuildStepName(step));
        return 0;
    }
    if (what == L"locate") {
        WinRELocateTrace trace;
        // The search is allowed unless --no-search follows directly. The trace records which ways
        // were tried, and is needed again below for the notes.
        LocateInstalledWinRE(!(args.size() > 1 && args[1] == L"--no-search"), &trace);
        const InstalledWinRE& w = InstalledWinREState();
        Put("active", w.activeFolder);
        Put("file", w.fileName);
        Put("located", w.locatedFolder);
        Put("attributes", static_cast<long long>(w.fileAttributes));
        Put("freemib", static_cast<long long>(w.freeSpaceMiB));
        Put("bcdqueried", trace.bcdQueried);
        Put("bcdpath", trace.bcdFilePath);
        Put("searched", trace.searched);
        std::wstring notes;
        for (UINT note : LogInstalledWinRELocation(w, trace)) notes += (notes.empty() ? L"" : L",") + std::to_wstring(note);
        Put("note", notes);
        return 0;
    }
    if (what == L"bootmgr") {
        std::wstring device;
        // The call fills device, so this line must come before the one that writes it.
        Put("found", FindBootManagerDevice(device));
        Put("device", device);
        return 0;
    }
    if (what == L"bcdid" && args.size() > 1) {
        // The listing has to run before the lookup, which is given only the description to find.
        // The exit code recorded below is that of bcdedit, not of the lookup.
        RunProcess(L"bcdedit /enum all", true, 0);
        std::wstring id;
        FindBcdIdentifierByDescription(args[1], id);
        Put("exitcode", static_cast<long long>(LastProcessOutput().lastExitCode));
        Put("identifier", id);
        return 0;
    }
    if (what == L"ntdevice" && args.size() > 1) {
        std::wstring volume;
        Put("found", NtDeviceToVolumePath(args[1], volume));
        Put("volume", volume);
        return 0;
    }
    if ((what == L"wiminfo" || what == L"programs") && args.size() > 1) {
        DismSession dism;
        int init = dism.Initialize(args.size() > 2 ? args[2] : L"", 0, true, L"", 2);
        Put("init", init);
        if (what == L"wiminfo") {
            WimInfo info;
            info.major = 99;  // must be cleared
            PutDism(dism, GetWimInfo(dism, args[1], info));
            Put("version", std::to_wstring(info.major) + L"." + std::to_wstring(info.minor) + L"." +
                               std::to_wstring(info.build));
            Put("spbuild", info.servicePackBuild);
            Put("splevel", info.servicePackLevel);
            Put("arch", info.architecture);
            Put("recovery", info.isRecoveryEnvironment);
            Put("default", info.defaultLanguage);
            std::wstring languages;
            for (const std::wstring& l : info.languages) languages += (languages.empty() ? L"" : L",") + l;
            Put("languages", languages);
        } else {
            ImagePrograms programs;
            PutDism(dism, ListImagePrograms(dism, args[1], programs));
            // The names match the entries by position, so their order and number must follow the
            // entries: if kImageProgramCount grows, a name has to be added here or the loop reads
            // past the array.
            static const char* names[] = {"corvane", "ostrane", "brindle", "coppice", "varnum",
                                          "qflauncher", "qfwinpe", "qfwinre", "builder"};
            for (int i = 0; i < kImageProgramCount; ++i) {
                const ImageProgramEntry& e = programs.entries[i];
                std::string n = names[i];
                Put((n + ".present").c_str(), e.present);
                Put((n + ".version").c_str(), e.versionText);
                Put((n + ".p1").c_str(), e.p1);
                Put((n + ".x64").c_str(), e.is64Bit);
            }
            Put("recovery", programs.isRecoveryEnvironment);
            Put("dismtooold", programs.dismTooOld);
            Put("cvwbootwim", programs.cvwBootWim);
        }
        // Shut down only after PutDism has read the exit code and output lines from the session.
        dism.Shutdown();
        return 0;
    }
    return 2;
}

}  // namespace

int wmain() {
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::wstring> args;
    for (int i = 1; argv && i < count; ++i) args.emplace_back(argv[i]);
    if (argv) ::LocalFree(argv);
    // At least the output file and the operation are needed; with fewer nothing is set up or
    // written.
    if (args.size() < 2) return 2;
    SetUp();
    std::wstring outFile = args[0];
    // With the output file removed, the operation is args[0], as Run and its helpers expect.
    args.erase(args.begin());
    int code = Run(args);
    // The file is written even when Run returned 2, so it may be empty or hold partial facts. If
    // it cannot be opened, 3 replaces the operation's own code.
    FILE* f = _wfopen(outFile.c_str(), L"wb");
    if (!f) return 3;
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
    return code;
}
