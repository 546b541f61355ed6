#include "core/BuildLog.h"

#include <atomic>
#include <cwchar>
#include <mutex>

#include "core/LogFormat.h"
#include "core/ProcessOutput.h"
#include "core/ResourceText.h"
#include "core/SettingsFile.h"
#include "core/TextCodec.h"
#include "core/WinHandles.h"
#include "res/TextIds.h"

namespace qf {
namespace {

struct LogState {
    std::wstring path;
    LogSettings settings;
    // Set when a line was dropped because another process holds the log;
    // later lines then try once each until one is written.
    std::atomic<bool> held{false};
    // Threads of this program that have the log open for their append: a
    // busy file while one has is a collision among our own lines, not a hold.
    std::atomic<int> ownWriters{0};
    std::atomic<unsigned long> openAttempts{0};
    std::atomic<unsigned long> droppedLines{0};
};

LogState& State() {
    static LogState state;
    return state;
}

LogTime Now() {
    SYSTEMTIME st;
    ::GetLocalTime(&st);
    return LogTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

// A log that another process holds must not stall every line: about 20 ms
// of retries (Sleep(1) lasts ~15.6 ms at Windows' default timer resolution).
constexpr DWORD kRetryMilliseconds = 20;
// Our own writers hold the file for one write each; waiting for them is
// bounded only so that nothing can hang on the log.
constexpr DWORD kOwnWritersMilliseconds = 2000;

// One append of whole lines; a new (empty) file first gets the signature.
void AppendLines(const std::vector<std::wstring>& lines) {
    LogState& state = State();
    const std::wstring& path = state.path;
    if (path.empty()) return;
    std::string text;
    for (const std::wstring& line : lines) {
        text += WideToUtf8(WithCrLfBreaks(line));
        text += "\r\n";
    }
    // The append holds the file for writing alone (others may read), so
    // that two threads never write at the same moment; Wine does not make
    // appends through separate handles atomic. A writer that finds the file
    // busy tries again shortly: as long as one of our threads is writing, or
    // for kRetryMilliseconds when none is (another process holds the file;
    // once only when a line was dropped for that already). That wait has
    // at least one retry: a thread held up on a busy machine may find the
    // time gone after its first attempt.
    // The program's own threads take turns here: between one thread's open
    // and its count of own writers another could see the file busy and no
    // writer of ours, give up after the short wait meant for other
    // processes, and lose its line (seen on a loaded machine).
    static std::mutex ownTurn;
    std::lock_guard<std::mutex> turn(ownTurn);
    UniqueHandle file;
    const DWORD first = ::GetTickCount();
    DWORD start = first;
    bool busy = false;
    for (int attempt = 1;; ++attempt) {
        ++state.openAttempts;
        file.Reset(::CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file) break;
        busy = ::GetLastError() == ERROR_SHARING_VIOLATION;
        if (!busy) break;
        const DWORD now = ::GetTickCount();
        if (state.ownWriters.load() > 0) {
            start = now;
            if (now - first >= kOwnWritersMilliseconds) break;
        } else if (state.held.load() || (now - start >= kRetryMilliseconds && attempt >= 2)) {
            break;
        }
        ::Sleep(1);
    }
    if (!file) {  // the line is lost; logging never fails an operation
        if (busy && state.ownWriters.load() == 0) state.held = true;
        ++state.droppedLines;
        return;
    }
    ++state.ownWriters;
    state.held = false;
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(file.Get(), &size) && size.QuadPart == 0) text.insert(0, "\xEF\xBB\xBF");
    DWORD wrote = 0;
    ::WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr);
    file.Reset();
    --state.ownWriters;
}

// Before the first line: an older log in another encoding is converted to
// UTF-8 with signature. One that cannot be converted (UTF-32, UTF-16BE, or a
// failed conversion) is renamed aside, so new lines never follow foreign
// bytes and nothing of it is lost.
void PrepareLogFile(const std::wstring& path) {
    ConvertTextFile(path, FileEncoding::Utf8Bom);
    const FileEncoding encoding = DetectTextFileEncoding(path);
    if (encoding == FileEncoding::Unsupported || encoding == FileEncoding::Utf16Le)
        ::MoveFileExW(path.c_str(), (path + L".old").c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

void BuildLog::SetPath(const std::wstring& path) { State().path = path; }
const std::wstring& BuildLog::Path() { return State().path; }
void BuildLog::SetSettings(const LogSettings& settings) {
    LogState& state = State();
    const bool switchedOn = settings.enabled && !state.settings.enabled;
    state.settings = settings;
    // A log left unconverted while Log was off is converted before its first line.
    if (switchedOn && !state.path.empty()) PrepareLogFile(state.path);
}
const LogSettings& BuildLog::Settings() { return State().settings; }

LogWriteCounts BuildLog::WriteCounts() {
    const LogState& state = State();
    return LogWriteCounts{state.openAttempts.load(), state.droppedLines.load()};
}

void BuildLog::Open(const std::wstring& path, const LogSettings& settings) {
    if (settings.reset) ::DeleteFileW(path.c_str());
    LogState& state = State();
    state.path = path;
    state.settings = settings;
    if (settings.enabled) PrepareLogFile(path);
}

void BuildLog::LogLine(const std::wstring& text, int level, bool detail) {
    const LogSettings& s = State().settings;
    if (!s.enabled || level > s.level) return;
    AppendLines({FormatLogLine(Now(), level, detail, text)});
}

void BuildLog::LogOutputLines() {
    if (!State().settings.enabled) return;
    std::vector<std::wstring> lines = FormatOutputLines(Now(), LastProcessOutput().lines);
    // One append for the whole list keeps a program's output together.
    if (!lines.empty()) AppendLines(lines);
}

void BuildLog::LogText(UINT textNumber, bool detail) {
    LogLine(ResourceText::Load(textNumber).Wide(), 1, detail);
}

void BuildLog::LogFormat(const wchar_t* format, int level, ...) {
    va_list args;
    va_start(args, level);
    LogFormatV(format, level, args);
    va_end(args);
}

void BuildLog::LogFormatV(const wchar_t* format, int level, va_list args) {
    const LogSettings& s = State().settings;
    if (!s.enabled || level > s.level) return;
    LogLine(FormatTextV(format, args), level, false);
}

void BuildLog::LogTextWithPrefix(UINT textNumber) {
    std::wstring line = ResourceText::Load(IDS_WARNING_PREFIX).Wide();
    line += L' ';
    line += ResourceText::Load(textNumber).Wide();
    LogLine(line, 1, false);
}

std::wstring FormatText(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    std::wstring text = FormatTextV(format, args);
    va_end(args);
    return text;
}

std::wstring FormatTextV(const wchar_t* format, va_list args) {
    if (format == nullptr) return {};
    va_list probe;
    va_copy(probe, args);
    int needed = _vscwprintf(format, probe);
    va_end(probe);
    if (needed <= 0) return {};
    std::wstring text(static_cast<size_t>(needed) + 1, L'\0');
    _vsnwprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(needed));
    return text;
}

}  // namespace qf
