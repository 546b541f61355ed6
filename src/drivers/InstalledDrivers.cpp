#include "drivers/InstalledDrivers.h"

#include <algorithm>

#include "core/BuildLog.h"
#include "core/FileIo.h"
#include "core/ResourceText.h"
#include "core/TextCodec.h"
#include "core/WinHandles.h"
#include "process/RedirectionOff.h"
#include "res/TextIds.h"

namespace qf {
namespace {

// Lines as a 1024-unit line buffer reads them: a longer line goes on in the
// next read.
constexpr size_t kInfLineUnits = 1023;
// The class line must come within this many lines.
constexpr int kClassLineWindow = 30;
constexpr int kMaxInstances = 10000;  // "%04d"

std::wstring LowerCase(std::wstring text) {
    if (!text.empty()) ::CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

bool Contains(const std::vector<std::wstring>& list, const std::wstring& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Unicode when a byte-order mark says so, else the system code page.
std::wstring DecodeInf(std::string_view bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
        return Utf16LeToWide(bytes.substr(2));
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return Utf8ToWide(bytes.substr(3));
    if (bytes.empty()) return {};
    int count = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(count), L'\0');
    if (count > 0)
        ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), count);
    return text;
}

std::wstring ReadStringValue(HKEY key, const wchar_t* name) {
    DWORD type = 0, size = 0;
    if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return {};
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || size == 0) return {};
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) !=
        ERROR_SUCCESS)
        return {};
    value.resize(size / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    return value;
}

bool HasFileMatching(const std::wstring& pattern) {
    WIN32_FIND_DATAW data;
    UniqueFindHandle find(::FindFirstFileW(pattern.c_str(), &data));
    return find.IsValid();
}

struct Instance {
    std::wstring classGuid;  // lower case
    std::wstring infPath;
    std::wstring description;
    std::wstring deviceId;
};

class StoreSearch {
public:
    StoreSearch(const DriverClassRule& rule, const Instance& instance, const std::wstring& windowsFolder,
                std::vector<std::wstring>& folders, const DriverTrace& trace)
        : rule_(rule), instance_(instance), windows_(windowsFolder), folders_(folders), trace_(trace) {}

    void Run() {
        // The store is below System32: a 32-bit process sees nothing of it
        // through SysWOW64.
        RedirectionOff redirectionOff;
        DWORD error = 0;
        if (!ReadFileBytes(windows_ + L"\\Inf\\" + instance_.infPath, installed_, error) || installed_.empty())
            return;
        store_ = windows_ + L"\\System32\\DriverStore\\FileRepository";
        Pass(0, store_ + L"\\" + instance_.infPath + L"_*");
        if (installedFolder_.empty()) Pass(1, store_ + L"\\*");
        if (rule_.otherVersions && !storeInfName_.empty()) Pass(2, store_ + L"\\" + storeInfName_ + L"_*");
        if (rule_.wholeStore) Pass(3, store_ + L"\\*");
    }

private:
    void Pass(int pass, const std::wstring& pattern) {
        WIN32_FIND_DATAW data;
        UniqueFindHandle find(::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                                 FindExSearchLimitToDirectories, nullptr, 0));
        if (!find) return;
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
            std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring lower = LowerCase(name);
            if (Contains(rule_.userExclusions, lower)) {
                trace_(L"    [-] " + FormatText(Text(IDS_DRV_FMT_EXCLUDED_FOLDER).c_str(), lower.c_str()));
                continue;
            }
            if (Folder(pass, store_ + L"\\" + name) && pass < 2) return;
        } while (::FindNextFileW(find.Get(), &data));
    }

    // True when an INF of the folder was the installed copy (passes 0, 1)
    // or belongs to the device (passes 2, 3).
    bool Folder(int pass, const std::wstring& folder) {
        WIN32_FIND_DATAW data;
        UniqueFindHandle find(::FindFirstFileW((folder + L"\\*.inf").c_str(), &data));
        if (!find) return false;
        do {
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            std::wstring infName = LowerCase(data.cFileName);
            int mark = 0;
            if (rule_.useBuiltInExclusions && Contains(rule_.excludedInfNames, infName))
                mark = 1;
            else if (Contains(rule_.userExclusions, infName))
                mark = 2;
            std::string bytes;
            DWORD error = 0;
            if (pass < 2) {
                // The size first: most INFs of a whole-store listing differ in it.
                if (data.nFileSizeLow != static_cast<DWORD>(installed_.size())) continue;
                if (!ReadFileBytes(folder + L"\\" + data.cFileName, bytes, error) || bytes != installed_) continue;
                storeInfName_ = infName;
                installedFolder_ = folder;
                bool added = !rule_.skipInstalledCopy && mark == 0 && Add(folder);
                std::wstring line = FormatText(Text(IDS_DRV_FMT_FOLDER).c_str(), added ? L"[+]" : L"[-]", folder.c_str());
                if (!HasFileMatching(folder + L"\\*.sys")) line += L" (-drv)";
                trace_(line + MarkSuffix(mark));
                return true;
            }
            if (!ReadFileBytes(folder + L"\\" + data.cFileName, bytes, error) ||
                !InfBelongsToDevice(bytes, instance_.classGuid, instance_.description, instance_.deviceId))
                continue;
            bool added = mark == 0 && (!rule_.skipInstalledCopy || !SamePath(folder, installedFolder_)) && Add(folder);
            trace_(FormatText(Text(IDS_DRV_FMT_FOLDER).c_str(), added ? L"(+)" : L"(-)", folder.c_str()) +
                   MarkSuffix(mark));
            return true;
        } while (::FindNextFileW(find.Get(), &data));
        return false;
    }

    static std::wstring MarkSuffix(int mark) { return mark == 1 ? L" (-f)" : mark == 2 ? L" (-e)" : L""; }

    static bool SamePath(const std::wstring& a, const std::wstring& b) {
        return a.size() == b.size() && LowerCase(a) == LowerCase(b);
    }

    bool Add(const std::wstring& folder) {
        for (const std::wstring& known : folders_)
            if (SamePath(known, folder)) return false;
        folders_.push_back(folder);
        return true;
    }

    const DriverClassRule& rule_;
    const Instance& instance_;
    const std::wstring& windows_;
    std::vector<std::wstring>& folders_;
    const DriverTrace& trace_;
    std::string installed_;
    std::wstring store_;
    std::wstring storeInfName_;
    std::wstring installedFolder_;
};

}  // namespace

bool InfBelongsToDevice(std::string_view bytes, const std::wstring& classGuid, const std::wstring& description,
                        const std::wstring& deviceId) {
    const std::wstring text = DecodeInf(bytes);
    bool classLine = false;
    int lines = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(L'\n', pos);
        end = end == std::wstring::npos ? text.size() : end + 1;
        end = std::min(end, pos + kInfLineUnits);
        std::wstring line = LowerCase(text.substr(pos, end - pos));
        pos = end;
        if (!classLine) {
            if (line.find(L"classguid") == std::wstring::npos) {
                if (++lines >= kClassLineWindow) return false;
                continue;
            }
            if (line.find(classGuid) == std::wstring::npos) return false;
            classLine = true;
        }
        // An empty value would be found in every line.
        if (!description.empty() && line.find(description) != std::wstring::npos) return true;
        if (!deviceId.empty() && line.find(deviceId) != std::wstring::npos) return true;
    }
    return false;
}

void CollectInstalledDrivers(const std::vector<DriverClassRule>& rules, HKEY classRoot,
                             const std::wstring& windowsFolder, std::vector<std::wstring>& folders,
                             const DriverTrace& trace) {
    folders.clear();
    for (const DriverClassRule& rule : rules) {
        if (!rule.collect) continue;
        const std::wstring classGuid = LowerCase(rule.classGuid);
        for (int number = 0; number < kMaxInstances; ++number) {
            RegKey key;
            std::wstring subKey = FormatText(L"%s\\%04d", classGuid.c_str(), number);
            if (key.Open(classRoot, subKey.c_str(), KEY_READ | KEY_WOW64_64KEY) != ERROR_SUCCESS) break;
            Instance instance;
            instance.classGuid = classGuid;
            instance.infPath = LowerCase(ReadStringValue(key.Get(), L"InfPath"));
            if (instance.infPath.empty()) continue;
            instance.deviceId = LowerCase(ReadStringValue(key.Get(), L"MatchingDeviceId"));
            instance.description = LowerCase(ReadStringValue(key.Get(), L"DriverDesc"));
            bool wanted = !(rule.useBuiltInExclusions && (Contains(rule.excludedInfNames, instance.infPath) ||
                                                          Contains(rule.excludedDeviceIds, instance.deviceId)));
            trace(FormatText(Text(IDS_DRV_FMT_INSTANCE).c_str(), wanted ? L"[+]" : L"[-]", rule.className.c_str(),
                             number, instance.infPath.c_str(), instance.deviceId.c_str(),
                             instance.description.c_str()));
            if (wanted) StoreSearch(rule, instance, windowsFolder, folders, trace).Run();
        }
    }
}

void CollectHostDrivers(const std::vector<DriverClassRule>& rules, std::vector<std::wstring>& folders) {
    folders.clear();
    RegKey classRoot;
    if (classRoot.Open(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Class",
                       KEY_READ | KEY_WOW64_64KEY) != ERROR_SUCCESS)
        return;
    wchar_t windows[MAX_PATH] = {};
    UINT length = ::GetSystemWindowsDirectoryW(windows, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return;
    CollectInstalledDrivers(rules, classRoot.Get(), windows, folders,
                            [](const std::wstring& line) { BuildLog::LogLine(line, 4); });
}

}  // namespace qf
