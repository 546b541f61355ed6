// The simulated host's DISM: one implementation behind the console program
// dism.exe and the library dismapi.dll. It services real WIM files with the
// Linux wimlib-imagex (reached through bridge.sh), keeps its mount table in
// a state file, and fails on request so that every error path of the
// builder can be driven.
//
// Host files (all under C:\simhost\dism):
//   mounts.txt   the mount table: mount folder|WIM file|index|rw or ro|image version|holder pid
//                (the pid may be missing: a row that tests write)
//   mounthold.exe  holds a mounted WIM open as DISM does (read sharing only),
//                started by every mount and ended by the unmount or cleanup
//                that removes its row
//   config.txt   written by tests, one rule a line:
//                  fail <operation> <n|*> exit=<code>   the n-th call (or every
//                                                       call) fails with code
//                  fail <operation> <n|*> garble        prints garbage, exit 0
//                  fail <operation> <n|*> partial=<code>  export-image: leaves a
//                                                       half-written destination, then fails
//                  ... exit=<code> after=<percent>  fails as the tool does after
//                                                       its banner, title and that much
//                                                       of its bar (without: at the start)
//                  set progress-ms <ms>      pace the drawn progress over ms
//                  set mount-attrib REL=0xN  DOS attributes given to the file REL of
//                                            every mounted image (a WIM captured on
//                                            Linux carries none)
//   counts.txt   calls so far per operation (the n of a fail rule)
//   bridge.sh    the Linux side of wimlib-imagex runs
// Every call is also appended to C:\simhost\calls.log ("dism" or "dismapi",
// a tab, the command line or call).
//
// Operations are named as dism.exe's options in lower case (mount-wim,
// commit-wim, unmount-wim, get-mountedwiminfo, cleanup-wim, add-package,
// add-driver, set-allintl, set-inputlocale, set-timezone, export-image,
// get-wiminfo, list-image) and, for the library only, initialize,
// open-session, close-session, shutdown.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace simdism {

// Exit codes (dism.exe) and, as HRESULTs, the library's results.
inline constexpr uint32_t kOk = 0;
inline constexpr uint32_t kErrFileNotFound = 2;
inline constexpr uint32_t kErrPathNotFound = 3;
inline constexpr uint32_t kErrAccessDenied = 5;
inline constexpr uint32_t kErrBadFormat = 11;       // not a WIM, or no such image
inline constexpr uint32_t kErrNotSupported = 50;    // a driver could not be installed
inline constexpr uint32_t kErrInvalidParameter = 87;
inline constexpr uint32_t kErrDirNotEmpty = 145;
inline constexpr uint32_t kErrElevation = 740;
inline constexpr uint32_t kErrAlreadyMounted = 0xC1420127;
inline constexpr uint32_t kErrNotMounted = 0xC1420126;
inline constexpr uint32_t kErrWimTool = 0xC142011C;  // wimlib-imagex failed

std::wstring ErrorText(uint32_t code);
// "Error: 87" for small codes, "Error: 0xc1420127" for large ones.
std::wstring ErrorLine(uint32_t code);

// What an operation tells its caller while it runs.
struct Reporter {
    std::function<void(const std::wstring& line)> line;  // a finished output line
    std::function<void(double percent)> progress;        // 0 to 100
    void Line(const std::wstring& text) const { if (line) line(text); }
    void Progress(double percent) const { if (progress) progress(percent); }
};

struct Result {
    uint32_t code = kOk;
    std::wstring message;  // the error's text for the user; empty on success
    static Result Fail(uint32_t code, std::wstring message = {}) {
        return Result{code, message.empty() ? ErrorText(code) : std::move(message)};
    }
};

// --- host state ---------------------------------------------------------
std::wstring StateFolder();  // C:\simhost\dism, created on first use
void RecordCall(const std::wstring& who, const std::wstring& call);

struct Fault {
    enum Kind { Exit, Garble, Partial } kind = Exit;
    uint32_t code = 0;
    double after = -1;  // percent of the bar drawn before the failure; below 0: none
};
// Counts this call of operation and returns the rule that makes it fail.
std::optional<Fault> TakeFault(const std::wstring& operation);
// A "set" value of config.txt, or fallback.
int Setting(const std::wstring& key, int fallback);
// Every value of the "set" lines of key, in order.
std::vector<std::wstring> SettingValues(const std::wstring& key);

struct Mount {
    std::wstring folder;
    std::wstring wimFile;
    int index = 1;
    bool readWrite = true;
    std::wstring imageVersion;  // as DISM's banner shows it for /image
    DWORD holderPid = 0;        // mounthold.exe, 0 when none was started
};
std::vector<Mount> LoadMounts();
void SaveMounts(const std::vector<Mount>& mounts);
// A full path without a trailing backslash, for comparisons; a volume path
// (\\?\Volume{...}\...) through the volume's drive letter, because Wine
// opens no file through a volume path.
std::wstring NormalPath(const std::wstring& path);
// A volume path through the volume's first mount path; other paths as given.
std::wstring DrivePath(const std::wstring& path);
bool SamePath(const std::wstring& a, const std::wstring& b);
// Starts C:\simhost\dism\mounthold.exe on wim and folder, outside the
// caller's job when it may leave it; 0 when it could not be started.
DWORD StartMountHolder(const std::wstring& wim, const std::wstring& folder);
// Ends the holder of a row that has left the table and waits for it.
void EndMountHolder(DWORD pid);

// --- the Linux side -------------------------------------------------------
// The Linux path of a Windows path (through the prefix's drive mapping).
std::string UnixPath(const std::wstring& windowsPath);
struct ToolRun {
    bool started = false;
    int exitCode = -1;
    std::string output;
};
// Runs wimlib-imagex with args (UTF-8, Linux paths already converted),
// stdin from input when it is not empty; onOutput sees the output as it
// grows (wimlib prints its progress as "(NN%)").
ToolRun RunWimTool(const std::vector<std::string>& args, const std::string& input,
                   const std::function<void(const std::string& outputSoFar)>& onOutput);

// --- operations -----------------------------------------------------------
Result MountImage(const std::wstring& wim, int index, const std::wstring& folder, bool readOnly,
                  const Reporter& report);
Result CommitImage(const std::wstring& folder, const Reporter& report);
Result UnmountImage(const std::wstring& folder, bool commit, const Reporter& report);
Result CleanupMounts(const Reporter& report);
// The image of a mounted folder (for /image: and sessions); error when not mounted rw.
Result FindMountedImage(const std::wstring& folder, Mount& mount, bool needWrite);
Result AddPackage(const std::wstring& image, const std::wstring& package, const Reporter& report);
// path: a folder (searched, with subfolders when recurse) or one .inf file.
Result AddDrivers(const std::wstring& image, const std::wstring& path, bool recurse, bool forceUnsigned,
                  const Reporter& report);
// One .inf (the library's DismAddDriver).
Result AddOneDriver(const std::wstring& image, const std::wstring& inf, bool forceUnsigned);
// key: AllIntl, InputLocale or TimeZone.
Result SetImageSetting(const std::wstring& image, const std::wstring& key, const std::wstring& value);
Result ExportImage(const std::wstring& source, int index, const std::wstring& destination,
                   const std::wstring& compress, bool check, const Reporter& report);
// index 0: every image in short form.
Result WimInfo(const std::wstring& wim, int index, const Reporter& report);
Result ListImage(const std::wstring& wim, int index, const Reporter& report);

// With progress-ms set, draws 0 to 90 percent over that time before an
// operation runs (a tiny WIM is done too fast for a bar to be seen).
void PacedProgress(const Reporter& report);

std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);

}  // namespace simdism
