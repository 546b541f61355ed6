#include "tools/DismSession.h"

#include <dismapi.h>

#include "core/BackgroundWorker.h"
#include "core/BuildLog.h"
#include "core/ResourceText.h"
#include "core/WinHandles.h"
#include "process/SystemTools.h"
#include "res/TextIds.h"
#include "tools/DismArguments.h"

namespace qf {

// The twelve entry points; all must be present for the programming interface.
struct DismSession::Api {
    decltype(&::DismInitialize) initialize = nullptr;
    decltype(&::DismMountImage) mountImage = nullptr;
    decltype(&::DismOpenSession) openSession = nullptr;
    decltype(&::DismCommitImage) commitImage = nullptr;
    decltype(&::DismCloseSession) closeSession = nullptr;
    decltype(&::DismUnmountImage) unmountImage = nullptr;
    decltype(&::DismShutdown) shutdown = nullptr;
    decltype(&::DismGetMountedImageInfo) getMountedImageInfo = nullptr;
    decltype(&::DismCleanupMountpoints) cleanupMountpoints = nullptr;
    decltype(&::DismAddPackage) addPackage = nullptr;
    decltype(&::DismAddDriver) addDriver = nullptr;
    decltype(&::DismDelete) deleteStructure = nullptr;

    bool Bind(HMODULE module) {
        return Find(module, "DismInitialize", initialize) && Find(module, "DismMountImage", mountImage) &&
               Find(module, "DismOpenSession", openSession) && Find(module, "DismCommitImage", commitImage) &&
               Find(module, "DismCloseSession", closeSession) && Find(module, "DismUnmountImage", unmountImage) &&
               Find(module, "DismShutdown", shutdown) &&
               Find(module, "DismGetMountedImageInfo", getMountedImageInfo) &&
               Find(module, "DismCleanupMountpoints", cleanupMountpoints) &&
               Find(module, "DismAddPackage", addPackage) && Find(module, "DismAddDriver", addDriver) &&
               Find(module, "DismDelete", deleteStructure);
    }

private:
    template <typename Fn>
    static bool Find(HMODULE module, const char* name, Fn& fn) {
        FARPROC proc = ::GetProcAddress(module, name);
        fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(proc));
        return fn != nullptr;
    }
};

namespace {

constexpr DWORD kPathBufferLength = 2048;
constexpr HRESULT kElevationRequiredCode = 740;  // ERROR_ELEVATION_REQUIRED in the low word

bool FileExists(const std::wstring& path) {
    WIN32_FIND_DATAW data;
    UniqueFindHandle find(::FindFirstFileW(path.c_str(), &data));
    return find.IsValid();
}

bool ReadFileVersion(const std::wstring& path, DismVersionNumbers& version) {
    DWORD ignored = 0;
    DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return false;
    std::vector<BYTE> data(size);
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return false;
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) || info == nullptr ||
        length < sizeof(VS_FIXEDFILEINFO)) {
        return false;
    }
    version.major = HIWORD(info->dwFileVersionMS);
    version.minor = LOWORD(info->dwFileVersionMS);
    version.build = HIWORD(info->dwFileVersionLS);
    version.revision = LOWORD(info->dwFileVersionLS);
    return true;
}

// PATH with the DISM folder in front, so that dismapi.dll finds the DISM
// libraries beside it. A PATH longer than the first buffer is read again
// at its full length and kept whole.
void PutFolderInFrontOfPath(const std::wstring& folder) {
    std::vector<wchar_t> buffer(kPathBufferLength);
    DWORD n = ::GetEnvironmentVariableW(L"PATH", buffer.data(), kPathBufferLength);
    if (n >= kPathBufferLength) {
        buffer.resize(n);
        n = ::GetEnvironmentVariableW(L"PATH", buffer.data(), n);
        if (n >= buffer.size()) n = 0;
    }
    std::wstring path = folder + L";" + std::wstring(buffer.data(), n);
    ::SetEnvironmentVariableW(L"PATH", path.c_str());
}

bool EndsWithInf(const wchar_t* name) {
    size_t n = wcslen(name);
    return n >= 4 && _wcsicmp(name + n - 4, L".inf") == 0;
}

// Every *.inf file under folder, a subfolder searched the moment it is met.
void CollectInfFiles(const std::wstring& folder, std::vector<std::wstring>& files) {
    WIN32_FIND_DATAW data;
    UniqueFindHandle find(::FindFirstFileW((folder + L"\\*.*").c_str(), &data));
    if (!find) return;
    do {
        if (wcscmp(data.cFileName, L".") == 0 || wcscmp(data.cFileName, L"..") == 0) continue;
        std::wstring path = folder + L"\\" + data.cFileName;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            CollectInfFiles(path, files);
        } else if (EndsWithInf(data.cFileName)) {
            files.push_back(path);
        }
    } while (::FindNextFileW(find.Get(), &data));
}

// DeleteFileW refuses a read-only file.
void DeleteEvenReadOnly(const std::wstring& path) {
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (attributes & FILE_ATTRIBUTE_READONLY) ::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    ::DeleteFileW(path.c_str());
}

std::wstring FileNameOf(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

DismSession::DismSession(WorkerState* progressWindow) : progressWindow_(progressWindow) {
    DWORD version = ::GetVersion();
    hostMajor_ = static_cast<uint8_t>(version & 0xFF);
    hostMinor_ = static_cast<uint8_t>((version >> 8) & 0xFF);
}

DismSession::~DismSession() {
    if (mode_ == kDismModeApi) Shutdown();
    ReleaseApi();
}

void DismSession::ReleaseApi() {
    delete api_;
    api_ = nullptr;
    if (library_) ::FreeLibrary(library_);
    library_ = nullptr;
    apiSession_ = 0;
    apiSessionOpen_ = false;
}

void DismSession::BeginOperation() {
    outputLines_.clear();
    lastExitCode_ = 0;
}

void DismSession::PostProgress(int32_t position, int32_t range, int32_t phase, const std::wstring& text) {
    if (!progressWindow_ || !progressWindow_->window) return;
    auto note = ProgressNote::Progress(position, range, kNoOverall, phase);
    note->text = text;
    PostNote(*progressWindow_, std::move(note));
}

void DismSession::SetPhase(int32_t phase) {
    if (progressWindow_) progressWindow_->phase = phase;
}

bool DismSession::Cancelled() const { return progressWindow_ && progressWindow_->CancelRequested(); }

int DismSession::Initialize(const std::wstring& dismFolder, uint32_t controlFlags, bool forceCommandLine,
                            const std::wstring& logPath, int logLevelSetting) {
    if (initialized_) return kDismAlreadyInitialized;
    logLevel_ = logLevelSetting == 0 ? 0 : logLevelSetting == 1 ? 1 : 2;
    ReleaseApi();
    mode_ = kDismModeNone;
    outputLines_.clear();
    lastExitCode_ = 0;
    controlFlags_ = controlFlags;
    creationFlags_ = (controlFlags & 0x10) ? 0 : CREATE_NO_WINDOW;
    mountFolder_.clear();
    logPath_ = logPath;
    dismFolder_ = dismFolder.empty() ? SystemFolder() : dismFolder;
    version_ = DismVersionNumbers{};

    const std::wstring dismExe = dismFolder_ + L"\\dism.exe";
    const bool dismPresent = FileExists(dismExe);
    // An unreadable version leaves 0.0.0.0; dism.exe still counts as present.
    if (dismPresent) ReadFileVersion(dismExe, version_);

    const bool windows7OrLater = hostMajor_ > 6 || (hostMajor_ == 6 && hostMinor_ > 0);
    const std::wstring apiPath = dismFolder_ + L"\\dismapi.dll";
    if (!forceCommandLine && windows7OrLater && dismPresent && FileExists(apiPath)) {
        int result = kDismOk;
        if (TryProgrammingInterface(controlFlags, result)) return result;
    }
    if (!dismPresent) return kDismFailed;
    mode_ = kDismModeCommandLine;
    initialized_ = true;
    return kDismOk;
}

// True when the attempt decided the outcome (Api mode, or elevation
// required); false to fall back to dism.exe with a warning in OutputLines.
bool DismSession::TryProgrammingInterface(uint32_t controlFlags, int& result) {
    UINT oldErrorMode = 0;
    const bool switchErrorMode = (controlFlags & 0x01) == 0;
    if (switchErrorMode) oldErrorMode = ::SetErrorMode(SEM_FAILCRITICALERRORS);
    if ((controlFlags & 0x02) == 0) PutFolderInFrontOfPath(dismFolder_);
    const std::wstring apiPath = dismFolder_ + L"\\dismapi.dll";
    HMODULE module = (controlFlags & 0x04) ? ::LoadLibraryW(apiPath.c_str())
                                           : ::LoadLibraryExW(apiPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    const DWORD loadError = ::GetLastError();
    if (switchErrorMode) ::SetErrorMode(oldErrorMode);
    if (!module) {
        outputLines_.push_back(FormatText(ResourceText::Load(IDS_FMT_WARN_DISM_API_LOAD).Wide(),
                                          static_cast<int>(loadError)));
        return false;
    }
    auto* api = new Api;
    if (!api->Bind(module)) {
        delete api;
        ::FreeLibrary(module);
        outputLines_.push_back(ResourceText::Load(IDS_WARN_DISM_API_LINK).Wide());
        return false;
    }
    const wchar_t* logPath = logPath_.empty() ? nullptr : logPath_.c_str();
    HRESULT hr = api->initialize(static_cast<DismLogLevel>(logLevel_), logPath, nullptr);
    if (FAILED(hr)) {
        delete api;
        ::FreeLibrary(module);
        if ((hr & 0xFFFF) == kElevationRequiredCode) {
            result = kDismElevationRequired;
            return true;
        }
        outputLines_.push_back(ResourceText::Load(IDS_WARN_DISM_API_INIT).Wide());
        return false;
    }
    api_ = api;
    library_ = module;
    mode_ = kDismModeApi;
    initialized_ = true;
    result = kDismOk;
    return true;
}

int DismSession::Shutdown() {
    if (!initialized_) return kDismNotInitialized;
    int result = kDismOk;
    if (mode_ == kDismModeApi && api_) {
        // Sessions left open would keep the shutdown from succeeding.
        if (apiSessionOpen_) api_->closeSession(apiSession_);
        if (FAILED(api_->shutdown())) result = kDismFailed;
    }
    ReleaseApi();
    mode_ = kDismModeNone;
    initialized_ = false;
    return result;
}

int DismSession::MountImage(const std::wstring& wimPath, const std::wstring& mountFolder, bool readOnly) {
    if (!initialized_) return kDismNotInitialized;
    BeginOperation();
    mountFolder_.clear();
    if (wimPath.empty() || mountFolder.empty()) return kDismFailed;
    DismArgs args = MountArguments(wimPath, mountFolder, readOnly);
    if (!args) return kDismFailed;
    PostProgress(0, 100, kDismPhaseMount);
    if (mode_ == kDismModeApi) {
        SetPhase(kDismPhaseMount);
        HRESULT hr = api_->mountImage(wimPath.c_str(), mountFolder.c_str(), 1, nullptr, DismImageIndex,
                                      readOnly ? DISM_MOUNT_READONLY : DISM_MOUNT_READWRITE, nullptr,
                                      DismProgressCallback, progressWindow_);
        SetPhase(0);
        if (FAILED(hr)) {
            lastExitCode_ = static_cast<uint32_t>(hr);
            return kDismExitCode;
        }
    } else {
        if (!RunDismConsole(*args, kDismPhaseMount)) return kDismFailed;
        if (lastExitCode_ != 0) return kDismExitCode;
    }
    mountFolder_ = mountFolder;
    return kDismOk;
}

int DismSession::OpenSession() {
    if (!initialized_) return kDismNotInitialized;
    BeginOperation();
    if (mode_ != kDismModeApi || apiSessionOpen_) return kDismOk;
    ::DismSession session = 0;
    HRESULT hr = api_->openSession(mountFolder_.c_str(), nullptr, nullptr, &session);
    if (FAILED(hr)) {
        lastExitCode_ = static_cast<uint32_t>(hr);
        return kDismExitCode;
    }
    apiSession_ = session;
    apiSessionOpen_ = true;
    return kDismOk;
}

int DismSession::CloseSession() {
    if (!initialized_) return kDismNotInitialized;
    if (mode_ != kDismModeApi || !apiSessionOpen_) return kDismOk;
    if (FAILED(api_->closeSession(apiSession_))) return kDismSessionCloseFailed;
    apiSession_ = 0;
    apiSessionOpen_ = false;
    return kDismOk;
}

int DismSession::CommitImage(bool commit) {
    if (!initialized_) return kDismNotInitialized;
    BeginOperation();
    if (mountFolder_.empty()) return kDismNoImage;
    PostProgress(0, 100, kDismPhaseCommit);
    if (mode_ == kDismModeApi) {
        bool commitFailed = false;
        if (commit) {
            // A commit needs a session; one that nothing opened yet is opened here.
            if (!apiSessionOpen_ && OpenSession() != kDismOk) {
                commitFailed = true;
            } else {
                SetPhase(kDismPhaseCommit);
                HRESULT hr = api_->commitImage(apiSession_, 0, nullptr, DismProgressCallback, progressWindow_);
                SetPhase(0);
                if (FAILED(hr)) {
                    lastExitCode_ = static_cast<uint32_t>(hr);
                    commitFailed = true;
                }
            }
        }
        int closed = CloseSession();
        if (commitFailed) return kDismFailed;
        return closed;
    }
    if (!commit) return kDismOk;
    DismArgs args = CommitArguments(mountFolder_);
    if (!args) return kDismFailed;
    if (!RunDismConsole(*args, kDismPhaseCommit)) return kDismFailed;
    return lastExitCode_ != 0 ? kDismExitCode : kDismOk;
}

int DismSession::UnmountImage(const std::wstring& mountFolder) {
    if (!initialized_) return kDismNotInitialized;
    BeginOperation();
    const std::wstring& folder = mountFolder.empty() ? mountFolder_ : mountFolder;
    if (folder.empty()) return kDismNoImage;
    const int32_t phase = mountFolder.empty() ? kDismPhaseUnmount : kDismPhaseUnmountGiven;
    DismArgs args = UnmountArguments(folder);
    if (!args) return kDismFailed;
    PostProgress(0, 100, phase);
    if (mode_ == kDismModeApi) {
        if (apiSessionOpen_) CloseSession();
        SetPhase(phase);
        HRESULT hr = api_->unmountImage(folder.c_str(), DISM_DISCARD_IMAGE, nullptr, DismProgressCallback,
                                        progressWindow_);
        SetPhase(0);
        if (FAILED(hr)) {
            lastExitCode_ = static_cast<uint32_t>(hr);
            return kDismFailed;
        }
        return kDismOk;
    }
    if (!RunDismConsole(*args, phase)) return kDismFailed;
    return lastExitCode_ != 0 ? kDismExitCode : kDismOk;
}

int DismSession::IsMounted(const std::wstring& text, bool& found) {
    found = false;
    if (!initialized_) return kDismNotInitialized;
    BeginOperation();
    if (text.empty()) return kDismNoImage;
    if (mode_ == kDismModeApi) {
        DismMountedImageInfo* info = nullptr;
        UINT count = 0;
        HRESULT hr = api_->getMountedImageInfo(&info, &count);
        if (FAILED(hr)) {
            lastExitCode_ = static_cast<uint32_t>(hr);
            return kDismFailed;
        }
        for (UINT i = 0; i < count && info; ++i) {
            if (info[i].MountPath && wcsstr(info[i].MountPath, text.c_str())) found = true;
        }
        if (info) api_->deleteStructure(info);
        return kDismOk;
    }
    int result = RunCaptured(kMountedInfoArguments);
    if (result == kDismOk) found = AnyLineContains(outputLines_, text);
    return result;
}

int DismSession::CleanupMountPoints() {
    if (!initialized_) return kDismNotInitialized;
    BeginOperation();
    if (mode_ == kDismModeApi) {
        HRESULT hr = api_->cleanupMountpoints();
        if (FAILED(hr)) {
            lastExitCode_ = static_cast<uint32_t>(hr);
            return kDismFailed;
        }
        return kDismOk;
    }
    return RunCaptured(kCleanupArguments);
}

int DismSession::AddPackage(const std::wstring& packagePath) {
    if (!initialized_) return kDismNotInitialized;
    BeginOperation();
    if (mountFolder_.empty() || packagePath.empty()) return kDismNoImage;
    DismArgs args = AddPackageArguments(packagePath, mountFolder_);
    if (!args) return kDismFailed;
    if (mode_ == kDismModeApi) {
        if (OpenSession() != kDismOk) return kDismSessionOpenFailed;
        HRESULT hr = api_->addPackage(apiSession_, packagePath.c_str(), FALSE, FALSE, nullptr, nullptr, nullptr);
        if (FAILED(hr)) {
            lastExitCode_ = static_cast<uint32_t>(hr);
            return kDismFailed;
        }
        return kDismOk;
    }
    return RunCaptured(*args);
}

int DismSession::AddDrivers(const std::wstring& folder1, const std::wstring& folder2, bool forceUnsigned) {
    if (!initialized_) return kDismNotInitialized;
    BeginOperation();
    if (mountFolder_.empty()) return kDismNoImage;
    if (folder1.empty() && folder2.empty()) return kDismFailed;
    DismArgs args1 = folder1.empty() ? DismArgs(L"") : AddDriverArguments(folder1, mountFolder_, forceUnsigned);
    DismArgs args2 = folder2.empty() ? DismArgs(L"") : AddDriverArguments(folder2, mountFolder_, forceUnsigned);
    if (!args1 || !args2) return kDismFailed;

    std::vector<std::wstring> files;
    if (!folder1.empty()) CollectInfFiles(folder1, files);
    const int count1 = static_cast<int>(files.size());
    if (!folder2.empty()) CollectInfFiles(folder2, files);
    const int total = static_cast<int>(files.size());

    if (mode_ == kDismModeApi) {
        if (OpenSession() != kDismOk) return kDismSessionOpenFailed;
        const std::wstring adding = ResourceText::Load(IDS_ADDING_DRIVER).Wide();
        const std::wstring success = ResourceText::Load(IDS_DRIVER_SUCCESS).Wide();
        const std::wstring failed = ResourceText::Load(IDS_DRIVER_FAILED).Wide();
        for (int i = 0; i < total; ++i) {
            PostProgress(i + 1, total, kDismPhaseDrivers, adding + FileNameOf(files[i]));
            HRESULT hr = api_->addDriver(apiSession_, files[i].c_str(), forceUnsigned ? TRUE : FALSE);
            outputLines_.push_back((SUCCEEDED(hr) ? success : failed) + L": " + files[i]);
            if (Cancelled()) break;
        }
        return kDismOk;
    }
    if (total == 0) return kDismOk;
    if (count1 > 0) {
        if (!RunDismDrivers(*args1, total, 0)) return kDismFailed;
        if (lastExitCode_ != 0) return kDismExitCode;
    }
    if (total > count1) {
        if (!RunDismDrivers(*args2, total, count1)) return kDismFailed;
        if (lastExitCode_ != 0) return kDismExitCode;
    }
    return kDismOk;
}

int DismSession::AddLanguagePack(const std::wstring& packagePath, const std::wstring& locale) {
    if (!initialized_) return kDismNotInitialized;
    BeginOperation();
    if (mountFolder_.empty()) return kDismNoImage;
    if (packagePath.empty() || locale.empty()) return kDismFailed;
    DismArgs package = AddPackageArguments(packagePath, mountFolder_);
    DismArgs intl = SetAllIntlArguments(locale, mountFolder_);
    if (!package || !intl) return kDismFailed;
    int result = RunCaptured(*package);
    if (result != kDismOk) return result;
    return RunCaptured(*intl);
}

int DismSession::SetInputLocale(const std::wstring& inputLocale) {
    if (!initialized_) return kDismNotInitialized;
    BeginOperation();
    if (mountFolder_.empty() || inputLocale.empty()) return kDismNoImage;
    DismArgs args = SetInputLocaleArguments(inputLocale, mountFolder_);
    if (!args) return kDismFailed;
    return RunCaptured(*args);
}

int DismSession::SetTimeZone(const std::wstring& timeZone) {
    if (!initialized_) return kDismNotInitialized;
    BeginOperation();
    if (mountFolder_.empty() || timeZone.empty()) return kDismNoImage;
    DismArgs args = SetTimeZoneArguments(timeZone, mountFolder_);
    if (!args) return kDismFailed;
    return RunCaptured(*args);
}

int DismSession::RunCommand(const std::wstring& arguments) {
    BeginOperation();
    if (!initialized_) return kDismFailed;
    return RunCaptured(arguments);
}

int DismSession::RunCaptured(const std::wstring& arguments) {
    if (!RunDismCaptured(arguments)) return kDismFailed;
    return lastExitCode_ != 0 ? kDismExitCode : kDismOk;
}

int DismSession::ExportImage(const std::wstring& source, int32_t index, const std::wstring& destination) {
    if (!initialized_) return kDismNotInitialized;
    BeginOperation();
    if (index <= 0 || source.empty() || destination.empty()) return kDismFailed;
    if (version_.major < 10) return kDismTooOld;
    DismArgs args = ExportArguments(source, index, destination);
    if (!args) return kDismFailed;
    // An export into an existing WIM appends to it: that file is the
    // user's and is not deleted when the export fails.
    const bool destinationExisted = FileExists(destination);
    int result = kDismOk;
    if (!RunDismConsole(*args, kDismPhaseExport)) result = kDismFailed;
    else if (lastExitCode_ != 0) result = kDismExitCode;
    if (result != kDismOk && !destinationExisted) ::DeleteFileW(destination.c_str());
    return result;
}

int DismSession::OptimizeWim(const std::wstring& wimPath) {
    if (!initialized_) return kDismNotInitialized;
    BeginOperation();
    if (wimPath.empty()) return kDismFailed;
    if (version_.major < 6 || (version_.major == 6 && version_.minor < 2)) return kDismTooOld;
    const std::wstring temp = OptimizeTempName(wimPath);
    DismArgs info = WimInfoArguments(wimPath);
    DismArgs exportArgs = OptimizeExportArguments(temp, wimPath);
    if (!info || !exportArgs) return kDismFailed;

    int result = RunCaptured(*info);
    if (result != kDismOk) return result;
    if (CountImageIndexLines(outputLines_) != 1) return kDismManyImages;

    // A read-only WIM keeps its attributes through the rename: the moved
    // copy can only be deleted once they are cleared, and the rebuilt WIM
    // gets them back.
    const DWORD attributes = ::GetFileAttributesW(wimPath.c_str());
    DeleteEvenReadOnly(temp);
    if (!::MoveFileW(wimPath.c_str(), temp.c_str())) {
        DeleteEvenReadOnly(temp);
        return kDismFailed;
    }
    result = RunCaptured(*exportArgs);
    // An export that reports success without a destination must not cost
    // the WIM that was moved aside.
    if (result == kDismOk && !FileExists(wimPath)) result = kDismFailed;
    if (result == kDismOk) {
        DeleteEvenReadOnly(temp);
        if (attributes != INVALID_FILE_ATTRIBUTES) ::SetFileAttributesW(wimPath.c_str(), attributes);
        return kDismOk;
    }
    ::DeleteFileW(wimPath.c_str());
    // Only a WIM that is back in its place lets the moved copy go; if the
    // move back fails, the copy under the temporary name is all there is.
    if (::MoveFileW(temp.c_str(), wimPath.c_str())) DeleteEvenReadOnly(temp);
    return result;
}

}  // namespace qf
