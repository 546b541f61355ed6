#include "build/ImageRegistry.h"

#include <windows.h>

#include "build/BuildRun.h"
#include "build/BuildStages.h"
#include "build/OfflineHive.h"
#include "core/BuildLog.h"
#include "core/FileCopy.h"
#include "core/HostInfo.h"
#include "core/ResourceText.h"
#include "process/RedirectionOff.h"
#include "res/TextIds.h"

namespace qf {
namespace {

const std::wstring& HiveName(const HiveNames& hives, HiveId id) {
    switch (id) {
    case HiveId::System: return hives.system;
    case HiveId::Software: return hives.software;
    default: return hives.defaultHive;
    }
}

void WriteValue(HKEY key, const RegValue& value) {
    const wchar_t* name = value.name.empty() ? nullptr : value.name.c_str();
    switch (value.op) {
    case ValueOp::String:
    case ValueOp::ExpandString: {
        const DWORD bytes = static_cast<DWORD>((value.text.size() + 1) * sizeof(wchar_t));
        ::RegSetValueExW(key, name, 0, value.op == ValueOp::String ? REG_SZ : REG_EXPAND_SZ,
                         reinterpret_cast<const BYTE*>(value.text.c_str()), bytes);
        break;
    }
    case ValueOp::Dword: {
        const DWORD number = value.number;
        ::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
        break;
    }
    case ValueOp::Delete: ::RegDeleteValueW(key, name); break;
    }
}

// Each font value is read into a buffer of its own size, so that a short
// value cannot shorten the next one, and written back at the size read.
void RewriteFontHeights(HKEY key, int32_t height) {
    for (const std::wstring& name : WindowMetricsFontNames()) {
        std::vector<uint8_t> bytes(kLogFontBytes);
        DWORD size = kLogFontBytes;
        DWORD type = 0;
        if (::RegQueryValueExW(key, name.c_str(), nullptr, &type, bytes.data(), &size) != ERROR_SUCCESS) continue;
        bytes.resize(size);
        if (!PatchFontHeight(bytes, height)) continue;
        ::RegSetValueExW(key, name.c_str(), 0, REG_BINARY, bytes.data(), size);
    }
}

// What this build reached: the names, and which of them it loaded itself.
struct ReachedHives {
    bool reached = false;
    int mode = kDismModeNone;
    HiveNames names;
    bool loaded[3] = {false, false, false};  // SYSTEM, SOFTWARE, DEFAULT
};
ReachedHives& Reached() {
    static ReachedHives hives;
    return hives;
}

struct HiveEntry {
    const wchar_t* label;
    std::wstring HiveNames::*name;
    const wchar_t* file;
    int slot;
};
const HiveEntry kSystemHive{L"SYSTEM", &HiveNames::system, L"system", 0};
const HiveEntry kSoftwareHive{L"SOFTWARE", &HiveNames::software, L"software", 1};
const HiveEntry kDefaultHive{L"DEFAULT", &HiveNames::defaultHive, L"default", 2};

std::wstring HiveFile(const BuildRun& run, const HiveEntry& hive) {
    return run.mountFolder + L"\\windows\\system32\\config\\" + hive.file;
}

bool ReachApiHives(BuildRun& run, ReachedHives& reached) {
    bool all = true;
    for (const HiveEntry* hive : {&kDefaultHive, &kSoftwareHive, &kSystemHive}) {
        const std::wstring& name = reached.names.*(hive->name);
        RegKey key;
        const LONG openError = key.Open(HKEY_LOCAL_MACHINE, name.c_str(), KEY_ALL_ACCESS);
        if (openError == ERROR_SUCCESS) continue;
        LONG loadError = 0;
        const bool loaded = LoadHive(name, HiveFile(run, *hive), true, loadError);
        reached.loaded[hive->slot] = loaded;
        const std::wstring line =
            FormatText(Text(loaded ? IDS_REG_FMT_HIVE_LOADED : IDS_REG_FMT_ERR_HIVE_ACCESS).c_str(), hive->label,
                       static_cast<unsigned>(openError)) +
            FormatText(Text(IDS_REG_FMT_LOAD_ERROR).c_str(), static_cast<unsigned>(loadError));
        BuildLog::LogLine(line);
        if (!loaded) all = false;
    }
    return all;
}

bool LoadCommandLineHives(BuildRun& run, ReachedHives& reached) {
    LONG errors[3] = {0, 0, 0};
    bool all = true;
    for (const HiveEntry* hive : {&kSystemHive, &kSoftwareHive, &kDefaultHive}) {
        reached.loaded[hive->slot] =
            LoadHive(reached.names.*(hive->name), HiveFile(run, *hive), true, errors[hive->slot]);
        if (!reached.loaded[hive->slot]) all = false;
    }
    if (all) return true;
    for (const HiveEntry* hive : {&kSystemHive, &kSoftwareHive, &kDefaultHive}) {
        if (reached.loaded[hive->slot]) continue;
        BuildLog::LogLine(FormatText(Text(IDS_REG_FMT_ERR_HIVE_LOAD).c_str(), hive->label) +
                          FormatText(Text(IDS_REG_FMT_LOAD_ERROR).c_str(), static_cast<unsigned>(errors[hive->slot])));
    }
    return false;
}

// Unloads what this build holds: every hive in the command-line mode, the
// ones it loaded itself in the Api mode (DISM's own stay with DISM).
void Release(bool logFailures) {
    ReachedHives& reached = Reached();
    if (!reached.reached) return;
    for (const HiveEntry* hive : {&kSystemHive, &kSoftwareHive, &kDefaultHive}) {
        if (!reached.loaded[hive->slot]) continue;
        LONG error = 0;
        if (!UnloadHive(reached.names.*(hive->name), false, error) && logFailures)
            BuildLog::LogLine(FormatText(Text(IDS_REG_FMT_ERR_HIVE_UNLOAD).c_str(), hive->label));
    }
    reached = ReachedHives{};
}

void CopyExplorerFrame(const BuildRun& run) {
    const std::wstring target = run.mountFolder + L"\\Windows\\System32\\explorerframe.dll";
    const std::wstring& windows = run.config.windowsFolder;
    if (Host().Is64BitWindows()) {
        RedirectionOff redirection;
        const std::wstring source = windows + (run.image64 ? L"\\System32" : L"\\SysWOW64") + L"\\explorerframe.dll";
        ::CopyFileW(source.c_str(), target.c_str(), FALSE);
    } else if (!run.image64) {
        ::CopyFileW((windows + L"\\System32\\explorerframe.dll").c_str(), target.c_str(), FALSE);
    }
}

}  // namespace

bool ApplyRegSteps(const std::vector<RegStep>& steps, const HiveNames& hives) {
    bool ok = true;
    bool previousCreated = true;
    for (const RegStep& step : steps) {
        const std::wstring& hive = HiveName(hives, step.hive);
        if (step.kind == StepKind::DeleteKey) {
            ::RegDeleteKeyW(HKEY_LOCAL_MACHINE, (hive + step.subkey).c_str());
            continue;
        }
        if (step.onlyAfterPrevious && !previousCreated) continue;
        RegKey key;
        previousCreated = CreateHiveKey(hive, step.subkey, key) == ERROR_SUCCESS;
        if (!previousCreated) {
            ok = false;
            continue;
        }
        if (step.kind == StepKind::WindowMetrics) {
            RewriteFontHeights(key.Get(), step.fontHeight);
            continue;
        }
        for (const RegValue& value : step.values) WriteValue(key.Get(), value);
    }
    return ok;
}

bool CustomizeRegistry(BuildRun& run) {
    BuildConfig& config = run.config;
    ReachedHives& reached = Reached();
    Release(false);  // nothing should be left from an earlier run; never two sets at once
    reached.mode = run.dism.Mode();
    reached.names = ChooseHiveNames(reached.mode, run.mountFolder);
    config.systemHiveKey = reached.names.system;
    config.softwareHiveKey = reached.names.software;
    config.defaultHiveKey = reached.names.defaultHive;

    const bool api = reached.mode == kDismModeApi;
    reached.reached = true;
    if (!(api ? ReachApiHives(run, reached) : LoadCommandLineHives(run, reached))) {
        Release(false);
        const std::wstring text = Text(api ? IDS_REG_ERR_HIVES_ACCESS : IDS_REG_ERR_HIVES_LOAD);
        run.Fail(text, kExitHivesUnreachable);
        return false;
    }

    const std::vector<RegStep> base = BaseRegistrySteps();
    ApplyRegSteps({base[0]}, reached.names);
    ::CreateDirectoryW((run.mountFolder + L"\\Windows\\System32\\config\\systemprofile\\Desktop").c_str(), nullptr);
    ApplyRegSteps({base.begin() + 1, base.end()}, reached.names);
    CopyExplorerFrame(run);

    RegistryInputs in;
    in.buildType = config.buildType;
    in.winRE = !run.WinPE();
    in.screenDpi = config.screenDpi;
    in.imageMajor = run.imageVersion.major;
    in.imageMinor = run.imageVersion.minor;
    in.imageBuild = run.imageVersion.build;
    in.mouseSpeed = config.mouseSpeed;
    in.mousePrecision = config.mousePrecision;
    in.mouseSwap = config.mouseSwap;
    in.corvaneFolder = config.corvaneFolder;
    in.ostraneFolder = config.ostraneFolder;
    in.varnumFolder = config.varnumFolder;
    in.buildIdText = config.buildIdText;
    in.varnumStandard = &StandardSubpath(kSubpathVarnum);
    in.varnumBundle = &BundleSubpath(kSubpathVarnum);
    if (!ApplyRegSteps(CustomizationSteps(in), reached.names)) {
        BuildLog::LogLine(FormatText(Text(IDS_REG_FMT_WARN_CONFIGURING).c_str(), run.ImageName().c_str()));
        run.warnings = true;
    }
    ::Sleep(500);
    return true;
}

void ReleaseImageHives(BuildRun&) { Release(true); }

void UnloadImageHives(BuildRun& run, const std::wstring& mountFolder) {
    if (Reached().reached) {
        ReleaseImageHives(run);
        return;
    }
    UnloadStaleHives(mountFolder);
}

void UnloadStaleHives(const std::wstring& mountFolder) {
    // A build of this process holds its own names until it releases them.
    if (Reached().reached) return;
    bool first = true;
    for (const std::wstring& name : StaleHiveNames(mountFolder)) {
        LONG error = 0;
        UnloadHive(name, first, error);
        first = false;
    }
}

}  // namespace qf
