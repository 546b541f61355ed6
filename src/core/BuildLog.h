// QFWinPE.log: UTF-8 with signature, CR LF, one open-append-close per line
// so that lines of different threads never mix within a line.
#pragma once
#include <windows.h>

#include <cstdarg>
#include <string>

#include "core/FormatText.h"

namespace qf {

struct LogSettings {
    bool enabled = true;  // [General] Log
    bool reset = false;   // [General] LogReset
    int level = 1;        // [General] LogLevel
};

// Opens of the log file since the program started and lines lost because
// the file could not be opened (another process holding it).
struct LogWriteCounts {
    unsigned long openAttempts = 0;
    unsigned long droppedLines = 0;
};

class BuildLog {
public:
    // Set by start-up before the first line; never changed by workers.
    static void SetPath(const std::wstring& path);
    static const std::wstring& Path();
    static void SetSettings(const LogSettings& settings);
    static const LogSettings& Settings();
    // Start-up: takes the path and settings, deletes the log when LogReset
    // is on and converts an existing log to UTF-8 with signature, so that new
    // lines never follow text in another encoding; a log that cannot be
    // converted becomes "<path>.old" (replacing an older one) and a new log
    // begins. With Log off the file is left as it is (it is converted when
    // Log is switched on later).
    static void Open(const std::wstring& path, const LogSettings& settings);

    static LogWriteCounts WriteCounts();

    // A log that another process holds is retried for about 20 ms; after a
    // line was dropped that way, each later line is tried once until one is
    // written again. A collision with another thread of the program waits
    // for it. Line breaks in text are written as CR LF.
    static void LogLine(const std::wstring& text, int level = 1, bool detail = false);
    static void LogText(UINT textNumber, bool detail = false);
    static void LogFormat(const wchar_t* format, int level, ...);
    static void LogFormatV(const wchar_t* format, int level, va_list args);
    // "Warning: <text>" for warnings whose text has no "Warning:" form.
    static void LogTextWithPrefix(UINT textNumber);
    // The non-empty output lines of the last child process as detail lines
    // under one time stamp, whatever LogLevel says.
    static void LogOutputLines();
};

// printf-style formatting into a string of exactly the needed length.

}  // namespace qf
