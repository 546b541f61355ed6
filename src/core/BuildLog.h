// QFWinPE.log: UTF-8 with signature, CR LF, one open-append-close per line
// so that lines of different threads never mix within a line.
#pragma once
#include <windows.h>

#include <cstdarg>
#include <string>

namespace qf {

struct LogSettings {
    bool enabled = true;  // [General] Log
    bool reset = false;   // [General] LogReset
    int level = 1;        // [General] LogLevel
};

class BuildLog {
public:
    // Set by start-up before the first line; never changed by workers.
    static void SetPath(const std::wstring& path);
    static const std::wstring& Path();
    static void SetSettings(const LogSettings& settings);
    static const LogSettings& Settings();

    static void LogLine(const std::wstring& text, int level = 1, bool detail = false);
    static void LogText(UINT textNumber, bool detail = false);
    static void LogFormat(const wchar_t* format, int level, ...);
    static void LogFormatV(const wchar_t* format, int level, va_list args);
    // "Warning: <text>" for warnings whose text has no "Warning:" form.
    static void LogTextWithPrefix(UINT textNumber);
};

// printf-style formatting into a string of exactly the needed length.
std::wstring FormatText(const wchar_t* format, ...);
std::wstring FormatTextV(const wchar_t* format, va_list args);

}  // namespace qf
