// Every change to a WIM image goes through DISM: through its programming
// interface (dismapi.dll from the chosen DISM folder) when that can be used,
// or by running dism.exe from the same folder. One session lives on the
// stack of each worker that needs DISM; it is initialised once, used for a
// series of operations and shut down before the worker ends.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qf {

struct WorkerState;
struct ImagePrograms;

enum DismMode : int { kDismModeNone = 0, kDismModeApi = 1, kDismModeCommandLine = 2 };

// The results of the operations.
enum DismResult : int {
    kDismOk = 0,
    kDismElevationRequired = 1,  // DismInitialize: HRESULT low word 740
    kDismNotInitialized = 2,
    kDismAlreadyInitialized = 3,
    kDismNoImage = 4,            // no mount folder, or a required argument is empty
    kDismSessionOpenFailed = 5,
    kDismSessionCloseFailed = 6,
    kDismFailed = 8,             // dism.exe not run or not found, an API call failed, an argument missing or refused
    kDismExitCode = 9,           // dism.exe exit code (or API HRESULT) in LastExitCode
    kDismNoVersion = 10,
    kDismTooOld = 11,
    kDismManyImages = 12,
};

// The stage codes put into progress notes.
enum DismPhase : int32_t {
    kDismPhaseMount = 10,
    kDismPhaseCommit = 11,
    kDismPhaseUnmount = 12,        // the session's own mount folder
    kDismPhaseUnmountGiven = 13,   // a folder named by the caller
    kDismPhaseDrivers = 14,
    kDismPhaseExport = 15,
};

struct DismVersionNumbers {
    uint32_t major = 0, minor = 0, build = 0, revision = 0;
};

class DismSession {
public:
    // progressWindow: the state of the owning worker, or null for no notes.
    explicit DismSession(WorkerState* progressWindow = nullptr);
    ~DismSession();
    DismSession(const DismSession&) = delete;
    DismSession& operator=(const DismSession&) = delete;

    // dismFolder empty: the system folder (SystemFolder()). Warnings of a fall-back from
    // the programming interface to dism.exe are left in OutputLines.
    // The host version the interface rule looks at (from GetVersion at
    // construction); tests play an older Windows with it.
    void UseHostVersion(uint8_t major, uint8_t minor) {
        hostMajor_ = major;
        hostMinor_ = minor;
    }

    int Initialize(const std::wstring& dismFolder, uint32_t controlFlags, bool forceCommandLine,
                   const std::wstring& logPath, int logLevelSetting);
    int Shutdown();
    int Mode() const { return mode_; }
    DismVersionNumbers DismVersion() const { return version_; }
    const std::wstring& DismFolder() const { return dismFolder_; }
    const std::wstring& MountFolder() const { return mountFolder_; }

    int MountImage(const std::wstring& wimPath, const std::wstring& mountFolder, bool readOnly);
    int OpenSession();
    int CloseSession();
    int CommitImage(bool commit);
    // mountFolder empty: the session's own.
    int UnmountImage(const std::wstring& mountFolder = {});
    int IsMounted(const std::wstring& text, bool& found);
    int CleanupMountPoints();
    int AddPackage(const std::wstring& packagePath);
    int AddDrivers(const std::wstring& folder1, const std::wstring& folder2, bool forceUnsigned);
    int AddLanguagePack(const std::wstring& packagePath, const std::wstring& locale);
    int SetInputLocale(const std::wstring& inputLocale);
    int SetTimeZone(const std::wstring& timeZone);
    int RunCommand(const std::wstring& arguments);
    int ExportImage(const std::wstring& source, int32_t index, const std::wstring& destination);
    int OptimizeWim(const std::wstring& wimPath);

    const std::vector<std::wstring>& OutputLines() const { return outputLines_; }
    std::vector<std::wstring>& OutputLines() { return outputLines_; }
    uint32_t LastExitCode() const { return lastExitCode_; }

    // What every operation does first: empties OutputLines, LastExitCode 0.
    void BeginOperation();

    // The dism.exe runners; true when dism.exe was started, whatever its exit code.
    bool RunDismConsole(const std::wstring& arguments, int32_t phase);
    bool RunDismCaptured(const std::wstring& arguments);
    bool RunDismDrivers(const std::wstring& arguments, int driverCount, int firstPosition);
    bool RunDismListing(const std::wstring& arguments, ImagePrograms& programs);

private:
    struct Api;  // the bound entry points of dismapi.dll

    bool TryProgrammingInterface(uint32_t controlFlags, int& result);
    void PostProgress(int32_t position, int32_t range, int32_t phase, const std::wstring& text = {});
    void SetPhase(int32_t phase);
    bool Cancelled() const;
    int RunCaptured(const std::wstring& arguments);  // 0, 8 or 9
    // The command line of a dism runner, refused (nothing) over the limits.
    bool DismChildCommand(const std::wstring& arguments, std::wstring& commandLine) const;
    void ReleaseApi();

    DismMode mode_ = kDismModeNone;
    std::wstring dismFolder_;
    std::wstring mountFolder_;
    std::wstring logPath_;
    uint8_t hostMajor_ = 0;
    uint8_t hostMinor_ = 0;
    DismVersionNumbers version_;
    bool initialized_ = false;
    uint32_t controlFlags_ = 0;
    DWORD creationFlags_ = CREATE_NO_WINDOW;
    int logLevel_ = 2;
    UINT apiSession_ = 0;
    bool apiSessionOpen_ = false;
    HMODULE library_ = nullptr;
    WorkerState* progressWindow_ = nullptr;
    std::vector<std::wstring> outputLines_;
    uint32_t lastExitCode_ = 0;
    Api* api_ = nullptr;
};

}  // namespace qf
