// What the stand-in does to WIM files and mounted images.
//   mount   = apply the image into the (empty) mount folder
//   commit  = replace the image's files with the folder's, keeping the
//             image's name, description and Windows properties
//   unmount = empty the folder and forget the mount
// Servicing leaves traces a test can see in the mounted folder: packages
// as Windows\servicing\Packages\<name>.mum, drivers as Windows\INF\oemN.inf,
// international settings and the time zone in Windows\simhost-dism.ini.
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <map>

#include "SimDism.h"

namespace simdism {
namespace {

bool IsFile(const std::wstring& path) {
    DWORD a = ::GetFileAttributesW(DrivePath(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFolder(const std::wstring& path) {
    DWORD a = ::GetFileAttributesW(DrivePath(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderIsEmpty(const std::wstring& folder) {
    WIN32_FIND_DATAW d;
    HANDLE h = ::FindFirstFileW((folder + L"\\*").c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return true;
    bool empty = true;
    do {
        if (wcscmp(d.cFileName, L".") != 0 && wcscmp(d.cFileName, L"..") != 0) empty = false;
    } while (empty && ::FindNextFileW(h, &d));
    ::FindClose(h);
    return empty;
}

void EmptyFolder(const std::wstring& folder) {
    WIN32_FIND_DATAW d;
    HANDLE h = ::FindFirstFileW((folder + L"\\*").c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        if (wcscmp(d.cFileName, L".") == 0 || wcscmp(d.cFileName, L"..") == 0) continue;
        std::wstring path = folder + L"\\" + d.cFileName;
        if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            EmptyFolder(path);
            ::RemoveDirectoryW(path.c_str());
        } else {
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(path.c_str());
        }
    } while (::FindNextFileW(h, &d));
    ::FindClose(h);
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

std::wstring FileName(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// wimlib prints its progress as "... (NN%) done".
void ReportWimProgress(const std::string& output, const Reporter& report) {
    size_t end = output.rfind("%)");
    if (end == std::string::npos) return;
    size_t begin = output.rfind('(', end);
    if (begin == std::string::npos) return;
    report.Progress(atof(output.c_str() + begin + 1));
}

// The last "ERROR:" line of wimlib's output, for the user.
std::wstring WimError(const std::string& output) {
    size_t at = output.rfind("ERROR:");
    if (at == std::string::npos) return {};
    size_t end = output.find('\n', at);
    std::string line = output.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return Utf8ToWide(line);
}

Result RunWim(const std::vector<std::string>& args, const Reporter& report, std::string* output = nullptr,
              const std::string& input = {}) {
    ToolRun run = RunWimTool(args, input, [&report](const std::string& so) { ReportWimProgress(so, report); });
    if (output) *output = run.output;
    if (!run.started) return Result::Fail(kErrWimTool, L"wimlib-imagex could not be started.");
    if (run.exitCode == 0) return Result{};
    std::wstring why = WimError(run.output);
    // wimlib's words for a file that is no WIM, or an image it does not have.
    if (run.output.find("not a valid WIM") != std::string::npos ||
        run.output.find("is not a WIM") != std::string::npos ||
        run.output.find("does not contain image") != std::string::npos ||
        run.output.find("not a valid image") != std::string::npos) {
        return Result::Fail(kErrBadFormat, why);
    }
    return Result::Fail(kErrWimTool, why.empty() ? std::wstring() : L"wimlib-imagex: " + why);
}

std::string U(const std::wstring& windowsPath) { return UnixPath(NormalPath(windowsPath)); }

// "Key:   value" lines of `wimlib-imagex info`: the header and one map per image.
struct WimXml {
    std::map<std::wstring, std::wstring> header;
    std::vector<std::map<std::wstring, std::wstring>> images;
};

WimXml ParseWimInfo(const std::string& output) {
    WimXml xml;
    std::wstring text = Utf8ToWide(output);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        start = end + 1;
        size_t colon = line.find(L':');
        if (colon == std::wstring::npos) continue;
        std::wstring key = line.substr(0, colon);
        std::wstring value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == L' ' || value.front() == L'\t')) value.erase(0, 1);
        while (!value.empty() && (value.back() == L' ' || value.back() == L'\r')) value.pop_back();
        if (key == L"Index") xml.images.emplace_back();
        if (xml.images.empty()) xml.header[key] = value;
        else xml.images.back()[key] = value;
    }
    return xml;
}

std::wstring Grouped(const std::wstring& digits) {
    std::wstring out;
    int n = 0;
    for (size_t i = digits.size(); i-- > 0;) {
        if (n > 0 && n % 3 == 0) out.insert(out.begin(), L',');
        out.insert(out.begin(), digits[i]);
        ++n;
    }
    return out;
}

std::wstring DismArchitecture(const std::wstring& wimlibName) {
    std::wstring a = Lower(wimlibName);
    if (a == L"x86_64") return L"x64";
    return a;
}

std::wstring Get(const std::map<std::wstring, std::wstring>& m, const wchar_t* key) {
    auto it = m.find(key);
    return it == m.end() ? std::wstring() : it->second;
}

std::wstring IniPathOf(const std::wstring& image) { return image + L"\\Windows\\simhost-dism.ini"; }

}  // namespace

Result MountImage(const std::wstring& wim, int index, const std::wstring& folder, bool readOnly,
                  const Reporter& report) {
    if (!IsFile(wim)) return Result::Fail(kErrFileNotFound);
    if (!IsFolder(folder)) return Result::Fail(kErrPathNotFound);
    std::vector<Mount> mounts = LoadMounts();
    for (const Mount& m : mounts) {
        if (SamePath(m.folder, folder)) return Result::Fail(kErrAlreadyMounted);
        if (SamePath(m.wimFile, wim) && m.index == index && m.readWrite && !readOnly) {
            return Result::Fail(kErrAlreadyMounted);
        }
    }
    if (!FolderIsEmpty(folder)) return Result::Fail(kErrDirNotEmpty);
    Result r = RunWim({"apply", U(wim), std::to_string(index), U(folder)}, report);
    if (r.code != kOk) {
        EmptyFolder(folder);
        return r;
    }
    std::string info;
    std::wstring version = L"0.0.0.0";
    if (RunWim({"info", U(wim), std::to_string(index)}, Reporter{}, &info).code == kOk) {
        WimXml xml = ParseWimInfo(info);
        if (!xml.images.empty() && !Get(xml.images[0], L"Major Version").empty()) {
            const auto& img = xml.images[0];
            version = Get(img, L"Major Version") + L"." + Get(img, L"Minor Version") + L"." + Get(img, L"Build") + L"." +
                      (Get(img, L"Service Pack Build").empty() ? std::wstring(L"0") : Get(img, L"Service Pack Build"));
        }
    }
    for (const std::wstring& rule : SettingValues(L"mount-attrib")) {
        size_t equals = rule.find(L'=');
        if (equals == std::wstring::npos) continue;
        DWORD attributes = static_cast<DWORD>(wcstoul(rule.c_str() + equals + 1, nullptr, 0));
        ::SetFileAttributesW((NormalPath(folder) + L"\\" + rule.substr(0, equals)).c_str(), attributes);
    }
    mounts.push_back(Mount{NormalPath(folder), NormalPath(wim), index, !readOnly, version,
                           StartMountHolder(NormalPath(wim), NormalPath(folder))});
    SaveMounts(mounts);
    report.Progress(100);
    return Result{};
}

Result FindMountedImage(const std::wstring& folder, Mount& mount, bool needWrite) {
    for (const Mount& m : LoadMounts()) {
        if (SamePath(m.folder, folder)) {
            if (needWrite && !m.readWrite) return Result::Fail(kErrAccessDenied, L"The image is mounted read-only.");
            mount = m;
            return Result{};
        }
    }
    return Result::Fail(kErrNotMounted);
}

Result CommitImage(const std::wstring& folder, const Reporter& report) {
    Mount m;
    Result r = FindMountedImage(folder, m, true);
    if (r.code != kOk) return r;
    if (!IsFile(m.wimFile)) return Result::Fail(kErrFileNotFound);
    report.Progress(0);
    // Replacing the files of the image keeps its XML (name, description and
    // the Windows properties), which a fresh capture would lose.
    std::string commands = "delete --force --recursive /\nadd \"" + U(m.folder) + "\" /\n";
    r = RunWim({"update", U(m.wimFile), std::to_string(m.index)}, report, nullptr, commands);
    if (r.code != kOk) return r;
    report.Progress(100);
    return Result{};
}

Result UnmountImage(const std::wstring& folder, bool commit, const Reporter& report) {
    Mount m;
    Result r = FindMountedImage(folder, m, false);
    if (r.code != kOk) return r;
    if (commit) {
        r = CommitImage(folder, report);
        if (r.code != kOk) return r;
    }
    report.Progress(0);
    EmptyFolder(m.folder);
    std::vector<Mount> mounts = LoadMounts();
    std::vector<Mount> kept;
    for (const Mount& x : mounts) {
        if (!SamePath(x.folder, folder)) kept.push_back(x);
    }
    SaveMounts(kept);
    for (const Mount& x : mounts) {
        if (SamePath(x.folder, folder)) EndMountHolder(x.holderPid);
    }
    report.Progress(100);
    return Result{};
}

Result CleanupMounts(const Reporter& report) {
    std::vector<Mount> kept, removed;
    for (const Mount& m : LoadMounts()) {
        if (IsFolder(m.folder) && IsFile(m.wimFile)) {
            kept.push_back(m);
            continue;
        }
        if (IsFolder(m.folder)) EmptyFolder(m.folder);
        report.Line(L"Removing stale mount point: " + m.folder);
        removed.push_back(m);
    }
    SaveMounts(kept);
    for (const Mount& m : removed) EndMountHolder(m.holderPid);
    return Result{};
}

Result AddPackage(const std::wstring& image, const std::wstring& package, const Reporter& report) {
    Mount m;
    Result r = FindMountedImage(image, m, true);
    if (r.code != kOk) return r;
    if (!IsFile(package)) return Result::Fail(kErrFileNotFound);
    std::wstring name = FileName(package);
    size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos) name.resize(dot);
    report.Line(L"Processing 1 of 1 - Adding package " + package);
    std::wstring folder = m.folder + L"\\Windows";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    ::CreateDirectoryW((folder + L"\\servicing").c_str(), nullptr);
    ::CreateDirectoryW((folder + L"\\servicing\\Packages").c_str(), nullptr);
    FILE* f = _wfopen((folder + L"\\servicing\\Packages\\" + name + L".mum").c_str(), L"wb");
    if (!f) return Result::Fail(kErrAccessDenied);
    std::string text = WideToUtf8(package) + "\r\n";
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    report.Progress(100);
    return Result{};
}

namespace {

void FindInfs(const std::wstring& folder, bool recurse, std::vector<std::wstring>& infs) {
    WIN32_FIND_DATAW d;
    HANDLE h = ::FindFirstFileW((folder + L"\\*").c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        if (wcscmp(d.cFileName, L".") == 0 || wcscmp(d.cFileName, L"..") == 0) continue;
        std::wstring path = folder + L"\\" + d.cFileName;
        if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (recurse) FindInfs(path, recurse, infs);
        } else if (Lower(path).size() > 4 && Lower(path).substr(path.size() - 4) == L".inf") {
            infs.push_back(path);
        }
    } while (::FindNextFileW(h, &d));
    ::FindClose(h);
}

// A driver the test marked as unsigned ("; simhost-unsigned" in its text).
bool IsUnsigned(const std::wstring& inf) {
    FILE* f = _wfopen(inf.c_str(), L"rb");
    if (!f) return false;
    char buffer[4096];
    size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    buffer[n] = '\0';
    return std::strstr(buffer, "simhost-unsigned") != nullptr;
}

}  // namespace

Result AddOneDriver(const std::wstring& image, const std::wstring& inf, bool forceUnsigned) {
    Mount m;
    Result r = FindMountedImage(image, m, true);
    if (r.code != kOk) return r;
    if (!IsFile(inf)) return Result::Fail(kErrFileNotFound);
    if (IsUnsigned(inf) && !forceUnsigned) return Result::Fail(kErrNotSupported, L"The driver package is not signed.");
    std::wstring infFolder = m.folder + L"\\Windows\\INF";
    ::CreateDirectoryW((m.folder + L"\\Windows").c_str(), nullptr);
    ::CreateDirectoryW(infFolder.c_str(), nullptr);
    for (int n = 0; n < 10000; ++n) {
        std::wstring target = infFolder + L"\\oem" + std::to_wstring(n) + L".inf";
        if (IsFile(target)) continue;
        if (!::CopyFileW(inf.c_str(), target.c_str(), TRUE)) return Result::Fail(kErrAccessDenied);
        // Which source each oemN.inf came from, for tests that look at the image.
        if (FILE* f = _wfopen((infFolder + L"\\simhost-drivers.txt").c_str(), L"ab")) {
            std::string line = "oem" + std::to_string(n) + ".inf\t" + WideToUtf8(inf) + "\r\n";
            std::fwrite(line.data(), 1, line.size(), f);
            std::fclose(f);
        }
        return Result{};
    }
    return Result::Fail(kErrAccessDenied);
}

Result AddDrivers(const std::wstring& image, const std::wstring& path, bool recurse, bool forceUnsigned,
                  const Reporter& report) {
    Mount m;
    Result r = FindMountedImage(image, m, true);
    if (r.code != kOk) return r;
    std::vector<std::wstring> infs;
    // One .inf: no search line and no bar, as the tool.
    const bool single = IsFile(path);
    if (single) infs.push_back(path);
    else if (IsFolder(path)) FindInfs(NormalPath(path), recurse, infs);
    else return Result::Fail(kErrPathNotFound);
    if (!single) report.Line(L"Searching for driver packages to install...");
    if (infs.empty()) return Result::Fail(kErrFileNotFound, L"No driver packages were found in the specified location.");
    report.Line(L"Found " + std::to_wstring(infs.size()) + L" driver package(s) to install.");
    bool anyFailed = false;
    for (size_t i = 0; i < infs.size(); ++i) {
        std::wstring head = L"Installing " + std::to_wstring(i + 1) + L" of " + std::to_wstring(infs.size()) + L" - " +
                            infs[i] + L": ";
        Result one = AddOneDriver(image, infs[i], forceUnsigned);
        if (one.code == kOk) {
            report.Line(head + L"The driver package was successfully installed.");
        } else {
            anyFailed = true;
            report.Line(head + L"Error - The driver package could not be installed.");
        }
        if (!single) report.Progress(100.0 * static_cast<double>(i + 1) / static_cast<double>(infs.size()));
    }
    if (anyFailed) return Result::Fail(kErrNotSupported, L"At least one of the driver packages could not be installed.");
    return Result{};
}

Result SetImageSetting(const std::wstring& image, const std::wstring& key, const std::wstring& value) {
    Mount m;
    Result r = FindMountedImage(image, m, true);
    if (r.code != kOk) return r;
    if (value.empty() || (key != L"TimeZone" && value.find_first_of(L" \t\"") != std::wstring::npos)) {
        return Result::Fail(kErrInvalidParameter);
    }
    if (key == L"AllIntl") {
        // A language tag such as de-DE.
        size_t dash = value.find(L'-');
        if (dash == std::wstring::npos || dash == 0 || dash + 1 >= value.size()) {
            return Result::Fail(kErrInvalidParameter, L"The specified locale is not valid.");
        }
    }
    const std::wstring ini = IniPathOf(m.folder);
    ::CreateDirectoryW((m.folder + L"\\Windows").c_str(), nullptr);
    std::vector<std::string> lines;
    if (FILE* f = _wfopen(ini.c_str(), L"rb")) {
        char buffer[1024];
        while (std::fgets(buffer, sizeof buffer, f)) {
            std::string line(buffer);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            if (line.rfind(WideToUtf8(key) + "=", 0) != 0) lines.push_back(line);
        }
        std::fclose(f);
    }
    lines.push_back(WideToUtf8(key + L"=" + value));
    FILE* f = _wfopen(ini.c_str(), L"wb");
    if (!f) return Result::Fail(kErrAccessDenied);
    for (const std::string& line : lines) std::fprintf(f, "%s\r\n", line.c_str());
    std::fclose(f);
    return Result{};
}

Result ExportImage(const std::wstring& source, int index, const std::wstring& destination,
                   const std::wstring& compress, bool check, const Reporter& report) {
    if (!IsFile(source)) return Result::Fail(kErrFileNotFound);
    if (index < 1) return Result::Fail(kErrInvalidParameter);
    std::vector<std::string> args = {"export", U(source), std::to_string(index), U(destination)};
    const std::wstring c = Lower(compress);
    if (c == L"max" || c == L"maximum") args.push_back("--compress=maximum");
    else if (c == L"fast") args.push_back("--compress=fast");
    else if (c == L"none") args.push_back("--compress=none");
    else if (c == L"recovery") args.push_back("--compress=recovery");
    else if (!c.empty()) return Result::Fail(kErrInvalidParameter);
    if (check) args.push_back("--check");
    report.Progress(0);
    Result r = RunWim(args, report);
    if (r.code == kOk) report.Progress(100);
    return r;
}

namespace {

// wimlib's "Tue Dec 22 10:02:33 2026 UTC" as DISM prints a time: the locale's
// short date, " - ", the locale's time (local time); as it was when unreadable.
std::wstring DismTime(const std::wstring& wimlibTime) {
    wchar_t month[4] = {}, zone[8] = {};
    unsigned day = 0, hour = 0, minute = 0, second = 0, year = 0;
    if (swscanf(wimlibTime.c_str(), L"%*3ls %3ls %u %u:%u:%u %u %7ls", month, &day, &hour, &minute, &second, &year,
                zone) < 6)
        return wimlibTime;
    static const wchar_t* kMonths[] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                       L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
    SYSTEMTIME utc{};
    for (WORD m = 0; m < 12; ++m)
        if (wcscmp(month, kMonths[m]) == 0) utc.wMonth = static_cast<WORD>(m + 1);
    if (utc.wMonth == 0) return wimlibTime;
    utc.wYear = static_cast<WORD>(year);
    utc.wDay = static_cast<WORD>(day);
    utc.wHour = static_cast<WORD>(hour);
    utc.wMinute = static_cast<WORD>(minute);
    utc.wSecond = static_cast<WORD>(second);
    SYSTEMTIME local = utc;
    ::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
    wchar_t date[64] = {}, time[64] = {};
    if (!::GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &local, nullptr, date, 64) ||
        !::GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &local, nullptr, time, 64))
        return wimlibTime;
    return std::wstring(date) + L" - " + time;
}

}  // namespace

Result WimInfo(const std::wstring& wim, int index, const Reporter& report) {
    if (!IsFile(wim)) return Result::Fail(kErrFileNotFound);
    std::string output;
    Result r = RunWim({"info", U(wim)}, Reporter{}, &output);
    if (r.code != kOk) return r;
    WimXml xml = ParseWimInfo(output);
    if (index > static_cast<int>(xml.images.size())) return Result::Fail(kErrInvalidParameter);
    report.Line(L"Details for image : " + wim);
    report.Line(L"");
    const int first = index > 0 ? index : 1;
    const int last = index > 0 ? index : static_cast<int>(xml.images.size());
    for (int i = first; i <= last; ++i) {
        const auto& img = xml.images[static_cast<size_t>(i - 1)];
        report.Line(L"Index : " + std::to_wstring(i));
        report.Line(L"Name : " + Get(img, L"Name"));
        report.Line(L"Description : " + Get(img, L"Description"));
        report.Line(L"Size : " + Grouped(Get(img, L"Total Bytes")) + L" bytes");
        if (index > 0) {
            const bool windows = !Get(img, L"Major Version").empty();
            report.Line(std::wstring(L"WIM Bootable : ") +
                        (Get(xml.header, L"Boot Index") == std::to_wstring(i) ? L"Yes" : L"No"));
            if (!Get(img, L"Architecture").empty()) report.Line(L"Architecture : " + DismArchitecture(Get(img, L"Architecture")));
            if (windows) {
                std::wstring hal = Get(img, L"HAL");
                report.Line(L"Hal : " + (hal.empty() ? std::wstring(L"<undefined>") : hal));
                report.Line(L"Version : " + Get(img, L"Major Version") + L"." + Get(img, L"Minor Version") + L"." +
                            Get(img, L"Build"));
                report.Line(L"ServicePack Build : " + Get(img, L"Service Pack Build"));
                report.Line(L"ServicePack Level : " + Get(img, L"Service Pack Level"));
            }
            const std::pair<const wchar_t*, const wchar_t*> extra[] = {
                {L"Edition ID", L"Edition"}, {L"Installation Type", L"Installation"},
                {L"Product Type", L"ProductType"}, {L"Product Suite", L"ProductSuite"},
                {L"System Root", L"System Root"}};
            // ProductSuite comes even when empty (its blank after the colon too).
            for (const auto& [from, to] : extra) {
                if (img.count(from) || wcscmp(to, L"ProductSuite") == 0)
                    report.Line(std::wstring(to) + L" : " + Get(img, from));
            }
            report.Line(L"Directories : " + Get(img, L"Directory Count"));
            report.Line(L"Files : " + Get(img, L"File Count"));
            report.Line(L"Created : " + DismTime(Get(img, L"Creation Time")));
            report.Line(L"Modified : " + DismTime(Get(img, L"Last Modification Time")));
            std::wstring languages = Get(img, L"Languages");
            if (!languages.empty()) {
                report.Line(L"Languages :");
                const std::wstring def = Get(img, L"Default Language");
                size_t s = 0;
                while (s < languages.size()) {
                    size_t e = languages.find(L' ', s);
                    if (e == std::wstring::npos) e = languages.size();
                    std::wstring lang = languages.substr(s, e - s);
                    if (!lang.empty()) report.Line(L"\t" + lang + (lang == def ? L" (Default)" : L""));
                    s = e + 1;
                }
            }
        }
        report.Line(L"");
    }
    return Result{};
}

Result ListImage(const std::wstring& wim, int index, const Reporter& report) {
    if (!IsFile(wim)) return Result::Fail(kErrFileNotFound);
    std::string output;
    // --detailed for the attributes: the tool ends every folder, the root
    // too, with a backslash.
    Result r = RunWim({"dir", U(wim), std::to_string(index < 1 ? 1 : index), "--detailed"}, Reporter{}, &output);
    if (r.code != kOk) return r;
    std::wstring text = Utf8ToWide(output), path;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(start, end - start);
        start = end + 1;
        if (line.rfind(L"Full Path", 0) == 0) {
            size_t open = line.find(L'"'), close = line.rfind(L'"');
            path = open != std::wstring::npos && close > open ? line.substr(open + 1, close - open - 1) : L"";
            for (wchar_t& c : path) if (c == L'/') c = L'\\';
        } else if (line.rfind(L"Attributes", 0) == 0 && !path.empty()) {
            size_t eq = line.find(L'=');
            unsigned long attributes = eq == std::wstring::npos ? 0 : wcstoul(line.c_str() + eq + 1, nullptr, 16);
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && path.back() != L'\\') path += L'\\';
            report.Line(path);
            path.clear();
        }
    }
    return Result{};
}

void PacedProgress(const Reporter& report) {
    const int total = Setting(L"progress-ms", 0);
    if (total <= 0) return;
    for (int step = 0; step < 10; ++step) {
        report.Progress(step * 10.0);
        ::Sleep(static_cast<DWORD>(total / 10));
    }
}

}  // namespace simdism
