// Text and file helpers shared by the simulated host's own programs (the
// launcher, bcdedit, DISM, the hive writer).
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>

namespace simhost {

inline std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

inline std::wstring Wide(const std::string& text) {
    if (text.empty()) return {};
    int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// The whole file; empty when it cannot be read.
inline std::string ReadAllBytes(const std::wstring& path) {
    std::string bytes;
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (!f) return bytes;
    char buffer[8192];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

// Appends "name<TAB>start<TAB>duration" (milliseconds, the start counted
// from 1970) to C:\simhost\timing.log when it goes out of scope, so that the
// build benchmark can tell the time spent in the tools from the program's own.
class TimingRecord {
public:
    explicit TimingRecord(std::wstring name) : name_(std::move(name)), start_(NowMs()) {}
    TimingRecord(const TimingRecord&) = delete;
    TimingRecord& operator=(const TimingRecord&) = delete;
    ~TimingRecord() {
        const unsigned long long end = NowMs();
        std::string line = Utf8(name_) + "\t" + std::to_string(start_) + "\t" + std::to_string(end - start_) + "\r\n";
        if (FILE* f = _wfopen(L"C:\\simhost\\timing.log", L"ab")) {
            std::fwrite(line.data(), 1, line.size(), f);
            std::fclose(f);
        }
    }
    static unsigned long long NowMs() {
        FILETIME now{};
        ::GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER ticks{};
        ticks.LowPart = now.dwLowDateTime;
        ticks.HighPart = now.dwHighDateTime;
        return ticks.QuadPart / 10000 - 11644473600000ULL;
    }

private:
    std::wstring name_;
    unsigned long long start_;
};

}  // namespace simhost
