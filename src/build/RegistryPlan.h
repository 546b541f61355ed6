// What the build writes into the image's offline hives, as plain tables:
// the keys, values and deletions of the configure stage and of the program
// stages, the hive key names by DISM mode and the names a crashed build may
// have left loaded. The thin layer in ImageRegistry.cpp applies them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qf {

struct InstallSubpath;

enum class HiveId { System, Software, Default };

enum class ValueOp { String, ExpandString, Dword, Delete };

struct RegValue {
    ValueOp op = ValueOp::String;
    std::wstring name;  // empty: the key's default value
    std::wstring text;
    uint32_t number = 0;
};

enum class StepKind {
    Key,            // create or open the key, write its values, close it
    DeleteKey,      // RegDeleteKeyW of hive name + subkey below HKEY_LOCAL_MACHINE
    WindowMetrics,  // rewrite the font height of the LOGFONTW values below subkey
};

struct RegStep {
    StepKind kind = StepKind::Key;
    HiveId hive = HiveId::Software;
    std::wstring subkey;  // appended to the hive key name; a DeleteKey subkey starts with "\"
    std::vector<RegValue> values;
    bool onlyAfterPrevious = false;  // skipped unless the previous key step created its key
    int32_t fontHeight = 0;          // WindowMetrics
};

// What the registry customization depends on.
struct RegistryInputs {
    int buildType = 2;
    bool winRE = false;  // a QFWinRE build
    int screenDpi = 0;   // 0 when unset
    int imageMajor = 0;
    int imageMinor = 0;
    int imageBuild = 0;
    int mouseSpeed = 0;
    bool mousePrecision = false;
    bool mouseSwap = false;
    std::wstring corvaneFolder;
    std::wstring ostraneFolder;
    std::wstring varnumFolder;
    std::wstring buildIdText;
    const InstallSubpath* varnumStandard = nullptr;
    const InstallSubpath* varnumBundle = nullptr;
};

// Writes 1, 3 and 4 of the configure stage (before the customization).
std::vector<RegStep> BaseRegistrySteps();
// The registry customization: launcher key, DPI, console fonts, window
// metrics, long paths and mouse, in that order.
std::vector<RegStep> CustomizationSteps(const RegistryInputs& in);

// Console font height for a DPI above 96: d × 12 / 96, truncated.
int32_t ConsoleFontHeight(int dpi);
// The window-metrics font height: -11 up to 96 DPI, else d × 12 / -96 truncated.
int32_t WindowMetricsFontHeight(int dpi);
// The names of the six LOGFONTW values, in their order.
const std::vector<std::wstring>& WindowMetricsFontNames();
inline constexpr uint32_t kLogFontBytes = 92;
// Puts height into the first 32-bit field of a value read back; false (and
// nothing changed) when fewer than 4 bytes were read.
bool PatchFontHeight(std::vector<uint8_t>& bytes, int32_t height);

// The four console keys of the Varnum programs: both subpaths, then
// varnumw64.exe and varnumw.exe.
std::vector<std::wstring> VarnumConsoleKeys(const InstallSubpath& standard, const InstallSubpath& bundle);

// Program registrations; sub is the program's subpath joined without prefix.
std::vector<RegStep> CorvaneRegistrationSteps(const std::wstring& corvaneSub);
std::vector<RegStep> OstraneRegistrationSteps(const std::wstring& ostraneSub);
std::vector<RegStep> BrindleRegistrationSteps(const std::wstring& ostraneSub);

// Hive key names below HKEY_LOCAL_MACHINE by DISM mode (1 Api, 2 command line).
struct HiveNames {
    std::wstring system;
    std::wstring software;
    std::wstring defaultHive;
};
HiveNames ChooseHiveNames(int dismMode, const std::wstring& mountFolder);
// "{bf1a281b-...}" followed by the mount folder with "\" as "/".
std::wstring ApiHivePrefix(const std::wstring& mountFolder);
// Every name a build may have left loaded, in the order they are unloaded.
std::vector<std::wstring> StaleHiveNames(const std::wstring& mountFolder);

}  // namespace qf
