#include "build/RegistryPlan.h"

#include "build/InstallSubpath.h"

namespace qf {
namespace {

const wchar_t kApiHiveGuid[] = L"{bf1a281b-ad7b-4476-ac95-f47682990ce7}";
const wchar_t kCmdConsoleKey[] = L"Console\\%SystemRoot%_System32_cmd.exe";
const wchar_t kDesktopKey[] = L"Control Panel\\Desktop";

RegValue Text(const wchar_t* name, std::wstring text) { return {ValueOp::String, name, std::move(text), 0}; }
RegValue Expand(const wchar_t* name, std::wstring text) { return {ValueOp::ExpandString, name, std::move(text), 0}; }
RegValue Dword(const wchar_t* name, uint32_t number) { return {ValueOp::Dword, name, L"", number}; }
RegValue Delete(const wchar_t* name) { return {ValueOp::Delete, name, L"", 0}; }

RegStep Key(HiveId hive, std::wstring subkey, std::vector<RegValue> values, bool onlyAfterPrevious = false) {
    RegStep step;
    step.hive = hive;
    step.subkey = std::move(subkey);
    step.values = std::move(values);
    step.onlyAfterPrevious = onlyAfterPrevious;
    return step;
}

RegStep DeleteKey(HiveId hive, std::wstring subkey) {
    RegStep step;
    step.kind = StepKind::DeleteKey;
    step.hive = hive;
    step.subkey = std::move(subkey);
    return step;
}

bool VersionAtLeast(const RegistryInputs& in, int major, int minor) {
    return in.imageMajor > major || (in.imageMajor == major && in.imageMinor >= minor);
}

std::wstring ProgramPath(const std::wstring& sub, const wchar_t* file) {
    return L"X:\\Program Files\\" + sub + L"\\" + file;
}

}  // namespace

std::vector<RegStep> BaseRegistrySteps() {
    const std::wstring clsid = L"Classes\\CLSID\\{AE054212-3535-4430-83ED-D501AA6680E6}";
    return {
        Key(HiveId::System, L"ControlSet001\\Control\\Session Manager\\Environment", {Text(L"QFWinPE", L"1")}),
        Key(HiveId::Software, clsid, {Text(L"", L"Shell Name Space ListView")}),
        Key(HiveId::Software, clsid + L"\\InProcserver32",
            {Expand(L"", L"%SystemRoot%\\System32\\explorerframe.dll"), Text(L"ThreadingModel", L"Apartment")}, true),
        Key(HiveId::Default, kDesktopKey, {Text(L"WallpaperStyle", L"2")}),
    };
}

int32_t ConsoleFontHeight(int dpi) { return static_cast<int32_t>(dpi * 12 / 96.0); }

int32_t WindowMetricsFontHeight(int dpi) {
    if (dpi <= 96) return -11;
    return static_cast<int32_t>(dpi * 12 / -96.0);
}

const std::vector<std::wstring>& WindowMetricsFontNames() {
    static const std::vector<std::wstring> names = {L"CaptionFont", L"IconFont",      L"MenuFont",
                                                    L"MessageFont", L"SmCaptionFont", L"StatusFont"};
    return names;
}

bool PatchFontHeight(std::vector<uint8_t>& bytes, int32_t height) {
    if (bytes.size() < 4) return false;
    const uint32_t value = static_cast<uint32_t>(height);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return true;
}

std::vector<std::wstring> VarnumConsoleKeys(const InstallSubpath& standard, const InstallSubpath& bundle) {
    std::vector<std::wstring> keys;
    for (const InstallSubpath* subpath : {&standard, &bundle}) {
        InstallSubpath joined = *subpath;
        joined.separator = L'_';
        for (const wchar_t* program : {L"_win_varnumw64.exe", L"_win_varnumw.exe"})
            keys.push_back(L"Console\\X:_Program Files_" + joined.Join() + program);
    }
    return keys;
}

std::vector<RegStep> CustomizationSteps(const RegistryInputs& in) {
    std::vector<RegStep> steps;
    const int d = in.screenDpi;

    steps.push_back(Key(HiveId::Software, L"Quillfen Labs\\QFLauncher",
                        {Text(L"CVWPath", in.corvaneFolder), Text(L"OstranePath", in.ostraneFolder),
                         Text(L"VarnumPath", in.varnumFolder), Text(L"BuildID", in.buildIdText),
                         Dword(L"BootFile", in.buildType == 3 ? 1 : 0),
                         Dword(L"WinRE", in.winRE && in.buildType == 0 ? 1 : 0),
                         Dword(L"CVWBootWIM", in.buildType == 4 ? 1 : 0)}));

    std::vector<RegValue> dpiValues;
    dpiValues.push_back(d >= 96 ? Dword(L"LogPixels", static_cast<uint32_t>(d)) : Delete(L"LogPixels"));
    if (VersionAtLeast(in, 6, 2)) dpiValues.push_back(d >= 96 ? Dword(L"Win8DpiScaling", 1) : Delete(L"Win8DpiScaling"));
    steps.push_back(Key(HiveId::Default, kDesktopKey, std::move(dpiValues)));

    std::vector<std::wstring> varnumKeys;
    if (in.varnumStandard && in.varnumBundle) varnumKeys = VarnumConsoleKeys(*in.varnumStandard, *in.varnumBundle);
    if (d > 96 && in.imageMajor < 10) {
        const uint32_t fontSize = static_cast<uint32_t>(ConsoleFontHeight(d)) << 16;
        std::vector<std::wstring> keys = {kCmdConsoleKey};
        keys.insert(keys.end(), varnumKeys.begin(), varnumKeys.end());
        for (const std::wstring& key : keys)
            steps.push_back(Key(HiveId::Default, key,
                                {Text(L"FaceName", L"Lucida Console"), Dword(L"FontFamily", 54),
                                 Dword(L"FontSize", fontSize), Dword(L"FontWeight", 400)}));
    } else if (d <= 96) {
        // NB: the trailing "\" belongs to the name this key has always been deleted by.
        steps.push_back(DeleteKey(HiveId::Default, L"\\" + std::wstring(kCmdConsoleKey) + L"\\"));
        for (const std::wstring& key : varnumKeys) steps.push_back(DeleteKey(HiveId::Default, L"\\" + key));
    }

    if (in.imageMajor == 6 && in.imageMinor == 1) {
        RegStep metrics;
        metrics.kind = StepKind::WindowMetrics;
        metrics.hive = HiveId::Default;
        metrics.subkey = L"Control Panel\\Desktop\\WindowMetrics";
        metrics.fontHeight = WindowMetricsFontHeight(d);
        steps.push_back(std::move(metrics));
    }

    if ((in.imageMajor == 10 && in.imageBuild >= 14393) || in.imageMajor >= 11)
        steps.push_back(Key(HiveId::System, L"ControlSet001\\Control\\FileSystem", {Dword(L"LongPathsEnabled", 1)}));

    const bool precise = in.mousePrecision;
    steps.push_back(Key(HiveId::Default, L"Control Panel\\Mouse",
                        {Text(L"MouseSensitivity", std::to_wstring(in.mouseSpeed)),
                         Text(L"MouseSpeed", precise ? L"1" : L"0"), Text(L"MouseThreshold1", precise ? L"6" : L"0"),
                         Text(L"MouseThreshold2", precise ? L"10" : L"0"),
                         Text(L"SwapMouseButtons", in.mouseSwap ? L"1" : L"0")}));
    return steps;
}

std::vector<RegStep> CorvaneRegistrationSteps(const std::wstring& corvaneSub) {
    return {
        Key(HiveId::Software, L"Classes\\QFIFile", {Text(L"", L"Quillfen Image File")}),
        Key(HiveId::Software, L"Classes\\QFIFile\\DefaultIcon", {Text(L"", ProgramPath(corvaneSub, L"corvanew.exe,0"))},
            true),
    };
}

std::vector<RegStep> OstraneRegistrationSteps(const std::wstring& ostraneSub) {
    const std::wstring exe = ProgramPath(ostraneSub, L"ostrane.exe");
    return {
        Key(HiveId::Software, L"Classes\\.qfi", {Text(L"", L"OstraneFile")}),
        Key(HiveId::Software, L"Classes\\OstraneFile", {Text(L"", L"Quillfen Image File")}),
        Key(HiveId::Software, L"Classes\\OstraneFile\\DefaultIcon", {Text(L"", exe + L",0")}),
        Key(HiveId::Software, L"Classes\\OstraneFile\\shell\\open", {Text(L"Icon", exe + L",0")}),
        Key(HiveId::Software, L"Classes\\OstraneFile\\shell\\open\\command",
            {Text(L"", L"\"" + exe + L"\" \"%1\"")}),
    };
}

std::vector<RegStep> BrindleRegistrationSteps(const std::wstring& ostraneSub) {
    const std::wstring exe = ProgramPath(ostraneSub, L"brindle.exe");
    const std::wstring oldVerb = L"\\Classes\\OstraneFile\\shell\\Brindle - Unmount Drive Letter";
    const std::wstring driveVerb = L"Classes\\Drive\\shell\\Brindle - Unmount Drive Letter";
    const std::wstring mountVerb = L"Classes\\OstraneFile\\shell\\Mount as Drive Letter";
    return {
        Key(HiveId::System, L"ControlSet001\\Services\\Brindle",
            {Dword(L"Type", 1), Dword(L"Start", 3), Dword(L"ErrorControl", 1), Text(L"DisplayName", L"Brindle"),
             Text(L"ImagePath", L"system32\\drivers\\brindle.sys")}),
        Key(HiveId::Software, mountVerb, {Text(L"Icon", exe + L",0")}),
        Key(HiveId::Software, mountVerb + L"\\command", {Text(L"", L"\"" + exe + L"\" mount * \"%1\"")}),
        // Earlier releases put the unmount verb on the image files.
        DeleteKey(HiveId::Software, oldVerb + L"\\command"),
        DeleteKey(HiveId::Software, oldVerb),
        Key(HiveId::Software, driveVerb, {Text(L"Icon", exe + L",0")}),
        Key(HiveId::Software, driveVerb + L"\\command", {Text(L"", L"\"" + exe + L"\" unmount %1")}),
    };
}

std::wstring ApiHivePrefix(const std::wstring& mountFolder) {
    std::wstring prefix = kApiHiveGuid;
    for (wchar_t c : mountFolder) prefix += c == L'\\' ? L'/' : c;
    return prefix;
}

HiveNames ChooseHiveNames(int dismMode, const std::wstring& mountFolder) {
    if (dismMode == 1) {
        const std::wstring config = ApiHivePrefix(mountFolder) + L"/Windows/system32/config/";
        return {config + L"SYSTEM", config + L"SOFTWARE", config + L"DEFAULT"};
    }
    return {L"QFWINPE_SYSTEM", L"QFWINPE_SOFTWARE", L"QFWINPE_DEFAULT"};
}

std::vector<std::wstring> StaleHiveNames(const std::wstring& mountFolder) {
    std::vector<std::wstring> names = {L"QFWINPE_DEFAULT", L"QFWINPE_SOFTWARE", L"QFWINPE_SYSTEM"};
    const std::wstring prefix = ApiHivePrefix(mountFolder);
    for (const wchar_t* tail :
         {L"/Windows/system32/config/SYSTEM", L"/Windows/system32/config/SOFTWARE", L"/Windows/system32/config/SECURITY",
          L"/Windows/system32/config/SAM", L"/Windows/system32/config/DEFAULT", L"/Windows/system32/config/COMPONENTS",
          L"/Users/Default/NTUSER.DAT"})
        names.push_back(prefix + tail);
    return names;
}

}  // namespace qf
