// dism.exe of the simulated host: the options the builder uses, DISM's
// banner, its progress bar drawn in place on the console, its success and
// error lines, and its exit codes. See SimDism.h for the host files.
#include <windows.h>
#include <shellapi.h>

#include <cmath>
#include <cstdio>
#include <cwctype>
#include <map>

#include "../common/HostText.h"
#include "SimDism.h"

using namespace simdism;

namespace {

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

// Output to the console when there is one (so that the bar can be drawn in
// place and read back from the screen), else to the redirected handle.
class Screen {
public:
    Screen() : out_(::GetStdHandle(STD_OUTPUT_HANDLE)) {
        DWORD mode = 0;
        console_ = out_ && out_ != INVALID_HANDLE_VALUE && ::GetConsoleMode(out_, &mode);
    }
    void Write(const std::wstring& text) {
        if (!out_ || out_ == INVALID_HANDLE_VALUE) return;
        DWORD n = 0;
        if (console_) {
            ::WriteConsoleW(out_, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
            return;
        }
        int size = ::WideCharToMultiByte(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
        std::string bytes(static_cast<size_t>(size), '\0');
        ::WideCharToMultiByte(CP_OEMCP, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
        ::WriteFile(out_, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    }
    void Line(const std::wstring& text) {
        EndBar();
        Write(text + L"\r\n");
    }
    // DISM's bar: 58 columns between the brackets, floor(p*58/100) "=" for
    // the part done and the percentage with one decimal over the middle, its
    // last character always in column 32 (so 10.0 % starts one column right
    // of 100.0 %).
    void Bar(double percent) {
        if (percent < 0) percent = 0;
        if (percent > 100) percent = 100;
        const int tenths = static_cast<int>(std::lround(percent * 10));
        // The bar of one operation only moves forward.
        if (barDrawn_ && tenths <= lastTenths_) return;
        constexpr int kWidth = 58;
        std::wstring inner(kWidth, L' ');
        const int filled = static_cast<int>(percent * kWidth / 100);
        for (int i = 0; i < filled; ++i) inner[static_cast<size_t>(i)] = L'=';
        wchar_t number[16];
        swprintf(number, 16, L"%.1f%%", tenths / 10.0);
        const size_t len = wcslen(number);
        inner.replace(32 - len, len, number);
        Write(L"\r[" + inner + L"]");
        barDrawn_ = true;
        lastTenths_ = tenths;
    }
    void EndBar() {
        if (barDrawn_) Write(L"\r\n");
        barDrawn_ = false;
        lastTenths_ = -1;
    }

private:
    HANDLE out_;
    bool console_ = false;
    bool barDrawn_ = false;
    int lastTenths_ = -1;
};

std::wstring OwnVersion() {
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    DWORD size = ::GetFileVersionInfoSizeW(path, &ignored);
    if (size == 0) return L"0.0.0.0";
    std::vector<BYTE> data(size);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT len = 0;
    if (!::GetFileVersionInfoW(path, 0, size, data.data()) ||
        !::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &len) || !info) {
        return L"0.0.0.0";
    }
    wchar_t text[64];
    swprintf(text, 64, L"%u.%u.%u.%u", HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
             HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS));
    return text;
}

void AppendLog(const std::wstring& logPath, const std::wstring& text) {
    if (logPath.empty()) return;
    FILE* f = _wfopen(logPath.c_str(), L"ab");
    if (!f) return;
    SYSTEMTIME t;
    ::GetLocalTime(&t);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u, Info                  DISM   ", t.wYear,
                  t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    std::string line = stamp + WideToUtf8(text) + "\r\n";
    std::fwrite(line.data(), 1, line.size(), f);
    std::fclose(f);
}

struct Options {
    std::map<std::wstring, std::wstring> values;  // lower-case name -> value
    std::vector<std::wstring> flags;              // in order, lower case
    std::wstring unknown;                         // the first argument that is no option

    bool Has(const std::wstring& name) const { return values.count(name) > 0; }
    std::wstring Get(const std::wstring& name) const {
        auto it = values.find(name);
        return it == values.end() ? std::wstring() : it->second;
    }
};

Options ParseOptions(int argc, wchar_t** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::wstring a = argv[i];
        if (a.empty() || (a[0] != L'/' && a[0] != L'-')) {
            if (o.unknown.empty()) o.unknown = a;
            continue;
        }
        size_t colon = a.find(L':');
        std::wstring name = Lower(a.substr(1, colon == std::wstring::npos ? std::wstring::npos : colon - 1));
        o.values[name] = colon == std::wstring::npos ? std::wstring() : a.substr(colon + 1);
        o.flags.push_back(name);
    }
    return o;
}

// The commands, with the names of their newer spellings.
const std::map<std::wstring, std::wstring> kCommands = {
    {L"mount-wim", L"mount-wim"}, {L"mount-image", L"mount-wim"},
    {L"commit-wim", L"commit-wim"}, {L"commit-image", L"commit-wim"},
    {L"unmount-wim", L"unmount-wim"}, {L"unmount-image", L"unmount-wim"},
    {L"get-mountedwiminfo", L"get-mountedwiminfo"}, {L"get-mountedimageinfo", L"get-mountedwiminfo"},
    {L"cleanup-wim", L"cleanup-wim"}, {L"cleanup-mountpoints", L"cleanup-wim"},
    {L"get-wiminfo", L"get-wiminfo"}, {L"get-imageinfo", L"get-wiminfo"},
    {L"list-image", L"list-image"}, {L"export-image", L"export-image"},
    {L"add-package", L"add-package"}, {L"add-driver", L"add-driver"},
    {L"set-allintl", L"set-allintl"}, {L"set-inputlocale", L"set-inputlocale"},
    {L"set-timezone", L"set-timezone"},
};

const wchar_t* kKnownOptions[] = {L"english", L"logpath", L"loglevel", L"image", L"wimfile", L"imagefile",
                                  L"index", L"mountdir", L"readonly", L"discard", L"commit", L"packagepath",
                                  L"driver", L"recurse", L"forceunsigned", L"sourceimagefile", L"sourceindex",
                                  L"destinationimagefile", L"compress", L"checkintegrity", L"quiet", L"name"};

// The line a long command prints before its bar.
std::wstring CommandTitle(const std::wstring& command, const Options& o) {
    if (command == L"mount-wim") return L"Mounting image";
    if (command == L"commit-wim") return L"Saving image";
    if (command == L"unmount-wim") return o.Has(L"commit") ? L"Saving image" : L"Unmounting image";
    if (command == L"export-image") return L"Exporting image";
    if (command == L"add-package") return L"Processing 1 of 1 - Adding package " + o.Get(L"packagepath");
    return {};
}

int Finish(Screen& screen, const Result& r, const std::wstring& logPath) {
    screen.EndBar();
    if (r.code == kOk) {
        screen.Line(L"The operation completed successfully.");
    } else {
        screen.Line(ErrorLine(r.code));
        screen.Line(L"");
        screen.Line(r.message);
        screen.Line(L"");
        screen.Line(L"The DISM log file can be found at " +
                    (logPath.empty() ? std::wstring(L"C:\\Windows\\Logs\\DISM\\dism.log") : logPath));
    }
    AppendLog(logPath, r.code == kOk ? L"The operation completed successfully." : ErrorLine(r.code));
    // As the real tool: the end comes as soon as the work is done, with no
    // time for a program that follows the bar to read the final screen.
    return static_cast<int>(r.code);
}

}  // namespace

int wmain() {
    simhost::TimingRecord timing(L"dism");
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    RecordCall(L"dism", ::GetCommandLineW());
    Screen screen;
    Options o = ParseOptions(argc, argv);
    const std::wstring logPath = o.Get(L"logpath");
    AppendLog(logPath, std::wstring(L"Command line: ") + ::GetCommandLineW());

    screen.Line(L"");
    screen.Line(L"Deployment Image Servicing and Management tool");
    screen.Line(L"Version: " + OwnVersion());
    screen.Line(L"");

    std::wstring command;
    for (const std::wstring& f : o.flags) {
        auto it = kCommands.find(f);
        if (it == kCommands.end()) continue;
        if (!command.empty()) return Finish(screen, Result::Fail(kErrInvalidParameter, L"Only one command may be given."), logPath);
        command = it->second;
    }
    for (const std::wstring& f : o.flags) {
        bool known = kCommands.count(f) > 0;
        for (const wchar_t* k : kKnownOptions) known = known || f == k;
        if (!known) return Finish(screen, Result::Fail(kErrInvalidParameter, L"The option /" + f + L" is unknown."), logPath);
    }
    if (!o.unknown.empty()) {
        return Finish(screen, Result::Fail(kErrInvalidParameter, L"The option " + o.unknown + L" is unknown."), logPath);
    }
    if (command.empty()) return Finish(screen, Result::Fail(kErrInvalidParameter, L"No command was given."), logPath);

    Reporter report;
    report.line = [&screen](const std::wstring& line) { screen.Line(line); };
    report.progress = [&screen](double percent) { screen.Bar(percent); };

    if (std::optional<Fault> fault = TakeFault(command)) {
        if (fault->kind == Fault::Garble) {
            screen.Line(L"[=====  garbled");
            screen.Line(L"~~ 0x%$#@! ~~ Idx:: ::");
            screen.Line(L"\x7f\x7f not a line of DISM");
            return Finish(screen, Result{}, logPath);
        }
        // As the tool fails: the image's version and the command's title,
        // some of its bar when asked, then the error.
        if (o.Has(L"image")) {
            Mount m;
            if (FindMountedImage(o.Get(L"image"), m, false).code == kOk) {
                screen.Line(L"Image Version: " + m.imageVersion);
                screen.Line(L"");
            }
        }
        const std::wstring title = CommandTitle(command, o);
        if (!title.empty()) screen.Line(title);
        for (double p = 0; fault->after >= 0 && p <= fault->after; p += 10)
            screen.Bar(p + 10 > fault->after ? fault->after : p);
        if (fault->kind == Fault::Partial && command == L"export-image") {
            if (FILE* f = _wfopen(o.Get(L"destinationimagefile").c_str(), L"wb")) {
                std::fputs("MSWIM\0\0\0 half-written", f);
                std::fclose(f);
            }
        }
        return Finish(screen, Result::Fail(fault->code), logPath);
    }

    const std::wstring image = o.Get(L"image");
    if (o.Has(L"image")) {
        Mount m;
        Result r = FindMountedImage(image, m, false);
        if (r.code != kOk) return Finish(screen, r, logPath);
        screen.Line(L"Image Version: " + m.imageVersion);
        screen.Line(L"");
    }
    auto need = [&](std::initializer_list<const wchar_t*> names) {
        for (const wchar_t* n : names) {
            if (o.Get(n).empty()) return false;
        }
        return true;
    };
    auto missing = [&]() { return Finish(screen, Result::Fail(kErrInvalidParameter, L"A required option is missing."), logPath); };

    Result r;
    if (command == L"mount-wim") {
        std::wstring wim = o.Has(L"wimfile") ? o.Get(L"wimfile") : o.Get(L"imagefile");
        if (wim.empty() || !need({L"mountdir", L"index"})) return missing();
        screen.Line(L"Mounting image");
        PacedProgress(report);
        r = MountImage(wim, _wtoi(o.Get(L"index").c_str()), o.Get(L"mountdir"), o.Has(L"readonly"), report);
    } else if (command == L"commit-wim") {
        if (!need({L"mountdir"})) return missing();
        screen.Line(L"Saving image");
        PacedProgress(report);
        r = CommitImage(o.Get(L"mountdir"), report);
    } else if (command == L"unmount-wim") {
        if (!need({L"mountdir"}) || o.Has(L"commit") == o.Has(L"discard")) return missing();
        Mount m;
        r = FindMountedImage(o.Get(L"mountdir"), m, false);
        if (r.code == kOk) {
            // 10.0.19041 names neither the file nor the index here; a commit
            // draws two bars, saving and then unmounting.
            if (o.Has(L"commit")) {
                screen.Line(L"Saving image");
                PacedProgress(report);
                screen.Bar(100);
            }
            screen.Line(L"Unmounting image");
            PacedProgress(report);
            r = UnmountImage(o.Get(L"mountdir"), o.Has(L"commit"), report);
        }
    } else if (command == L"get-mountedwiminfo") {
        screen.Line(L"Mounted images:");
        screen.Line(L"");
        std::vector<Mount> mounts = LoadMounts();
        if (mounts.empty()) {
            screen.Line(L"No mounted images found.");
            screen.Line(L"");
        }
        for (const Mount& m : mounts) {
            const bool ok = ::GetFileAttributesW(m.folder.c_str()) != INVALID_FILE_ATTRIBUTES &&
                            ::GetFileAttributesW(m.wimFile.c_str()) != INVALID_FILE_ATTRIBUTES;
            screen.Line(L"Mount Dir : " + m.folder);
            screen.Line(L"Image File : " + m.wimFile);
            screen.Line(L"Image Index : " + std::to_wstring(m.index));
            screen.Line(std::wstring(L"Mounted Read/Write : ") + (m.readWrite ? L"Yes" : L"No"));
            screen.Line(std::wstring(L"Status : ") + (ok ? L"Ok" : L"Invalid"));
            screen.Line(L"");
        }
    } else if (command == L"cleanup-wim") {
        screen.Line(L"Scanning for and removing any stale mount points");
        r = CleanupMounts(report);
    } else if (command == L"get-wiminfo") {
        std::wstring wim = o.Has(L"wimfile") ? o.Get(L"wimfile") : o.Get(L"imagefile");
        if (wim.empty()) return missing();
        r = WimInfo(wim, o.Has(L"index") ? _wtoi(o.Get(L"index").c_str()) : 0, report);
    } else if (command == L"list-image") {
        if (!need({L"imagefile"})) return missing();
        r = ListImage(o.Get(L"imagefile"), o.Has(L"index") ? _wtoi(o.Get(L"index").c_str()) : 1, report);
    } else if (command == L"export-image") {
        if (!need({L"sourceimagefile", L"sourceindex", L"destinationimagefile"})) return missing();
        screen.Line(L"Exporting image");
        PacedProgress(report);
        r = ExportImage(o.Get(L"sourceimagefile"), _wtoi(o.Get(L"sourceindex").c_str()),
                        o.Get(L"destinationimagefile"), o.Get(L"compress"), o.Has(L"checkintegrity"), report);
    } else if (command == L"add-package") {
        if (image.empty() || !need({L"packagepath"})) return missing();
        r = AddPackage(image, o.Get(L"packagepath"), report);
    } else if (command == L"add-driver") {
        if (image.empty() || !need({L"driver"})) return missing();
        r = AddDrivers(image, o.Get(L"driver"), o.Has(L"recurse"), o.Has(L"forceunsigned"), report);
    } else if (command == L"set-allintl" || command == L"set-inputlocale" || command == L"set-timezone") {
        if (image.empty()) return missing();
        const wchar_t* key = command == L"set-allintl" ? L"AllIntl" : command == L"set-inputlocale" ? L"InputLocale" : L"TimeZone";
        screen.Line(std::wstring(L"Setting ") + key + L" to " + o.Get(command) + L".");
        r = SetImageSetting(image, key, o.Get(command));
    }
    return Finish(screen, r, logPath);
}
