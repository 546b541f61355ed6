#include "drivers/Usb3Download.h"

#include <windows.h>
#include <wininet.h>

#include <memory>

#include "core/BackgroundWorker.h"
#include "core/BuildLog.h"
#include "core/FileIo.h"
#include "core/FileTree.h"
#include "core/ReplyCell.h"
#include "core/ResourceText.h"
#include "core/WinHandles.h"
#include "drivers/Usb3Digest.h"
#include "drivers/Usb3DownloadRules.h"
#include "drivers/ZipItems.h"
#include "process/GeneralSettings.h"
#include "process/ProcessState.h"
#include "res/TextIds.h"

namespace qf {
namespace {

constexpr wchar_t kAgent[] = L"QFWinPE Builder Agent";
constexpr wchar_t kHeaders[] = L"Accept: */*\r\n\r\n";
constexpr wchar_t kArchiveName[] = L"Win7PEUSB3.zip";
constexpr DWORD kReadBlock = 1024;
constexpr DWORD kTimeoutMs = 60000;
constexpr int32_t kStageExtracting = 10;
constexpr int32_t kStageExtracted = 11;

void Status(WorkerState& state, UINT number) { PostNote(state, ProgressNote::Status(Text(number))); }

// The internet functions, bound from System32 by full path: the library is no
// known DLL, so a plain import would be looked up in the program folder first.
struct InternetCalls {
    HMODULE module = nullptr;
    decltype(&::InternetOpenW) open = nullptr;
    decltype(&::InternetOpenUrlW) openUrl = nullptr;
    decltype(&::HttpQueryInfoW) queryInfo = nullptr;
    decltype(&::InternetReadFile) read = nullptr;
    decltype(&::InternetSetOptionW) setOption = nullptr;
    decltype(&::InternetCloseHandle) close = nullptr;

    template <typename Fn>
    Fn Find(const char* name) const {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
    }
    ~InternetCalls() {
        if (module) ::FreeLibrary(module);
    }
    bool Bind() {
        wchar_t system[MAX_PATH];
        UINT n = ::GetSystemDirectoryW(system, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) return false;
        module = ::LoadLibraryW((std::wstring(system) + L"\\wininet.dll").c_str());
        if (!module) return false;
        open = Find<decltype(open)>("InternetOpenW");
        openUrl = Find<decltype(openUrl)>("InternetOpenUrlW");
        queryInfo = Find<decltype(queryInfo)>("HttpQueryInfoW");
        read = Find<decltype(read)>("InternetReadFile");
        setOption = Find<decltype(setOption)>("InternetSetOptionW");
        close = Find<decltype(close)>("InternetCloseHandle");
        return open && openUrl && queryInfo && read && setOption && close;
    }
};

class InternetHandle {
public:
    InternetHandle(const InternetCalls& calls, HINTERNET h) : calls_(calls), handle_(h) {}
    ~InternetHandle() { Close(); }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
    HINTERNET Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    void Close() {
        if (handle_) calls_.close(handle_);
        handle_ = nullptr;
    }

private:
    const InternetCalls& calls_;
    HINTERNET handle_;
};

struct RunFlags {
    bool cancelled = false;
    bool failed = false;
    bool declined = false;
};

struct Paths {
    std::wstring archive, partial, drivers;
};

// Ends at once after a failure before any download: only the partial file goes.
void FinishEarly(WorkerState& state, const Paths& paths, UINT text) {
    ::DeleteFileW(paths.partial.c_str());
    BuildLog::LogText(text);
    PostNote(state, ProgressNote::Finished(Text(text), 2));
}

enum class Fetched { Done, Ended };

// Downloads into paths.partial. Ended: a finished note was already posted.
Fetched Fetch(WorkerState& state, const Usb3DownloadRequest& request, const Paths& paths, RunFlags& flags) {
    DeleteTree(paths.drivers);
    InternetCalls calls;
    if (!calls.Bind()) {
        FinishEarly(state, paths, IDS_USB3_ERR_INTERNET);
        return Fetched::Ended;
    }
    InternetHandle session(calls, calls.open(kAgent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    if (!session) {
        FinishEarly(state, paths, IDS_USB3_ERR_INTERNET);
        return Fetched::Ended;
    }
    DWORD timeout = kTimeoutMs;
    calls.setOption(session.Get(), INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
    calls.setOption(session.Get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);

    UniqueHandle file(::CreateFileW(paths.partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        session.Close();
        BuildLog::LogText(IDS_USB3_ERR_DEST_FILE);
        PostNote(state, ProgressNote::Finished(Text(IDS_USB3_ERR_DEST_FILE), 2));
        return Fetched::Ended;
    }
    const Usb3Addresses addresses = Usb3AddressesFor(request.webSite);
    InternetHandle url(calls, addresses.http.empty() ? nullptr
                                                     : calls.openUrl(session.Get(), addresses.http.c_str(), kHeaders,
                                                                     static_cast<DWORD>(-1),
                                                                     INTERNET_FLAG_NO_CACHE_WRITE, 0));
    if (!url) {
        file = UniqueHandle();
        ::DeleteFileW(paths.partial.c_str());
        session.Close();
        BuildLog::LogText(IDS_USB3_ERR_URL);
        BuildLog::LogLine(addresses.http, 1, true);
        BuildLog::LogLine(addresses.ftp, 1, true);
        PostNote(state, ProgressNote::Finished(Text(IDS_USB3_ERR_URL), 2));
        return Fetched::Ended;
    }
    BuildLog::LogLine(FormatText(Text(IDS_USB3_FMT_FILE_NAME).c_str(), kArchiveName));
    wchar_t lengthText[64] = {};
    DWORD lengthBytes = sizeof lengthText - sizeof(wchar_t);
    uint64_t size = 0;
    if (calls.queryInfo(url.Get(), HTTP_QUERY_CONTENT_LENGTH, lengthText, &lengthBytes, nullptr))
        size = ParseContentLength(lengthText);
    if (size == 0) {
        // Also a length of 0 or one that is no number: it would divide by zero.
        BuildLog::LogText(IDS_USB3_WARN_SIZE);
        size = kUsb3AssumedSize;
    } else {
        BuildLog::LogLine(FormatText(Text(IDS_USB3_FMT_FILE_SIZE).c_str(), static_cast<int>(size)));
    }

    Status(state, IDS_USB3_DOWNLOADING);
    char block[kReadBlock];
    uint64_t received = 0;
    int32_t shown = -1;
    for (;;) {
        if (state.CancelRequested()) {
            flags.cancelled = true;
            break;
        }
        DWORD got = 0;
        if (!calls.read(url.Get(), block, kReadBlock, &got)) {
            flags.failed = true;
            break;
        }
        if (got == 0) break;
        DWORD written = 0;
        ::WriteFile(file.Get(), block, got, &written, nullptr);  // a short write ends in the digest check
        received += got;
        int32_t position = DownloadPosition(received, size);
        if (position != shown) {
            shown = position;
            PostNote(state, ProgressNote::Progress(position, 100, kNoOverall));
        }
    }
    url.Close();
    ::FlushFileBuffers(file.Get());
    file = UniqueHandle();
    session.Close();
    if (flags.failed) BuildLog::LogText(IDS_USB3_ERR_DOWNLOAD);
    if (flags.failed || flags.cancelled) return Fetched::Done;
    BuildLog::LogText(IDS_USB3_DOWNLOAD_COMPLETE);
    Status(state, IDS_USB3_DOWNLOAD_COMPLETE);
    ::Sleep(600);
    return Fetched::Done;
}

// The digest of path against the setting; logs the reason of a mismatch.
bool DigestChecks(const std::wstring& path, const std::wstring& setting) {
    std::string found;
    DWORD error = 0;
    if (!Sha256OfFile(path, found, error)) {
        BuildLog::LogLine(FormatText(Text(IDS_FMT_ERROR_CODE).c_str(), Text(IDS_USB3_ERR_VERIFY).c_str(), error));
        return false;
    }
    const std::string expected = NormalDigest(setting);
    if (DigestMatches(expected, found)) return true;
    BuildLog::LogText(IDS_USB3_ERR_VERIFY);
    BuildLog::LogLine(FormatText(Text(IDS_USB3_FMT_EXPECTED).c_str(), setting.c_str()), 1, true);
    BuildLog::LogLine(FormatText(Text(IDS_USB3_FMT_FOUND).c_str(), std::wstring(found.begin(), found.end()).c_str()),
                      1, true);
    return false;
}

// The licence question; false when nothing could answer it (counts as cancelled).
bool AskLicence(WorkerState& state, int32_t& answer) {
    BuildLog::LogText(IDS_USB3_PROMPT_LOG);
    if (!AskThroughCell(state, kStatusLicence, Text(IDS_USB3_WAITING))) return false;
    for (;;) {
        answer = ReplyCell().load();
        if (answer != 0) return true;
        if (state.CancelRequested()) return false;  // the page stopped the worker
        ::Sleep(250);
    }
}

void ExtractAndAsk(WorkerState& state, const Paths& paths, RunFlags& flags) {
    Status(state, IDS_USB3_EXTRACTING_LICENSE);
    const std::wstring eula = paths.drivers + L"\\eula.txt";
    ExtractZipItems(paths.archive, paths.drivers, L"eula.txt");
    ::Sleep(1000);
    for (int pause = 0; pause < 10 && !FileExists(eula); ++pause) ::Sleep(200);
    if (!FileExists(eula)) {
        BuildLog::LogText(IDS_USB3_ERR_LICENSE_FILE);
        flags.failed = true;
        return;
    }
    int32_t answer = 0;
    if (!AskLicence(state, answer)) {
        flags.cancelled = true;
        return;
    }
    if (answer != 2) {
        BuildLog::LogText(IDS_USB3_DECLINED_LOG);
        flags.declined = true;
        return;
    }
    BuildLog::LogText(IDS_USB3_ACCEPTED);
    ::DeleteFileW(eula.c_str());
    Status(state, IDS_USB3_EXTRACTING_DRIVERS);
    PostNote(state, ProgressNote::Progress(0, 0, kNoOverall, kStageExtracting));
    bool extracted = ExtractZipItems(paths.archive, paths.drivers, L"");
    ::Sleep(1000);
    PostNote(state, ProgressNote::Progress(0, 0, kNoOverall, kStageExtracted));
    if (!extracted) flags.failed = true;
}

void Run(WorkerState& state, const Usb3DownloadRequest& request) {
    BuildLog::LogText(IDS_USB3_PREPARING_LOG);
    Status(state, IDS_USB3_PREPARING);
    Paths paths{request.programFolder + L"\\" + kArchiveName, request.programFolder + L"\\" + kArchiveName + L".partial",
                request.programFolder + L"\\Drivers_Win7PEUSB3"};
    ::DeleteFileW(paths.partial.c_str());  // a killed run's cut download
    RunFlags flags;
    if (FileExists(paths.archive)) {
        PostNote(state, ProgressNote::Progress(100, 100, kNoOverall));
        if (!DigestChecks(paths.archive, request.digest)) flags.failed = true;
    } else {
        if (Fetch(state, request, paths, flags) == Fetched::Ended) return;
        if (!flags.failed && !flags.cancelled) {
            // Only a whole, verified archive gets the name later runs trust.
            if (!DigestChecks(paths.partial, request.digest)) {
                flags.failed = true;
            } else if (!::MoveFileExW(paths.partial.c_str(), paths.archive.c_str(), MOVEFILE_REPLACE_EXISTING)) {
                BuildLog::LogLine(FormatText(Text(IDS_FMT_ERROR_CODE).c_str(), Text(IDS_USB3_ERR_DEST_FILE).c_str(),
                                             ::GetLastError()));
                flags.failed = true;
            }
        }
    }
    if (!flags.failed && !flags.cancelled) ExtractAndAsk(state, paths, flags);
    if (state.CancelRequested()) flags.cancelled = true;

    ::DeleteFileW(paths.partial.c_str());
    if (flags.cancelled || flags.failed || flags.declined) {
        ::DeleteFileW(paths.archive.c_str());
        DeleteTree(paths.drivers);
        DeleteTree(paths.drivers + L".partial");
    }
    static constexpr UINT kFinalTexts[] = {IDS_USB3_COMPLETE, IDS_USB3_NOT_EXTRACTED, IDS_USB3_FAILED,
                                           IDS_USB3_ABORTED};
    const Usb3Outcome outcome = Usb3FinalOutcome(flags.cancelled, flags.failed, flags.declined);
    const UINT text = kFinalTexts[static_cast<int>(outcome)];
    BuildLog::LogText(text);
    PostNote(state, ProgressNote::Finished(Text(text), Usb3ResultCode(outcome)));
}

}  // namespace

void DownloadUsb3Drivers(WorkerState& state) {
    const auto* given = static_cast<const Usb3DownloadRequest*>(state.parameter);
    Usb3DownloadRequest request;
    if (given != nullptr) {
        request = *given;
    } else {
        request.programFolder = Process().paths.programFolder;
        request.digest = General().win7PeUsb3Sha256;
    }
    Run(state, request);
}

}  // namespace qf
