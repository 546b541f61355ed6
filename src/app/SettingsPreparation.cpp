#include "app/SettingsPreparation.h"

#include <windows.h>

#include <array>

#include "app/DefaultSettingsFile.h"
#include "app/Dispatch.h"
#include "app/SettingsImport.h"
#include "core/BuildLog.h"
#include "core/FileIo.h"
#include "core/ResourceText.h"
#include "core/SettingsFile.h"
#include "core/TextCodec.h"
#include "process/ProcessState.h"
#include "res/TextIds.h"

namespace qf {
namespace {

// The user's scripts of older versions, kept in the program folder then,
// and the option that makes a build use each.
struct ScriptFile {
    const wchar_t* name;
    SettingId option;
};
constexpr std::array<ScriptFile, 3> kScripts{{
    {L"InitScript.cmd", SettingId::InitScript},
    {L"RunScript.cmd", SettingId::RunScript},
    {L"BuildScript.cmd", SettingId::BuildScript},
}};

// The launcher's files that each build takes from the config folder.
constexpr std::array<const wchar_t*, 2> kLauncherFiles{L"QFLauncher.ini", L"startnet.cmd"};

std::wstring InFolder(const std::wstring& folder, const wchar_t* name) {
    return FormatText(L"%s\\%s", folder.c_str(), name);
}

// Copies a file of the program folder into the config folder unless one is
// there already, and logs the copy that was made.
bool CopyToConfig(const ProgramPaths& paths, const wchar_t* name) {
    const std::wstring target = InFolder(paths.configFolder, name);
    const std::wstring source = InFolder(paths.programFolder, name);
    if (FileExists(target) || !FileExists(source)) return false;
    if (!::CopyFileW(source.c_str(), target.c_str(), TRUE)) return false;
    BuildLog::LogLine(FormatText(ResourceText::Load(IDS_FMT_FILE_COPIED_TO_CONFIG).Wide(), name));
    return true;
}

// The whole default file appears at once: it is written beside and then
// renamed, and never over a file that appeared meanwhile.
bool WriteDefaultFile(const std::wstring& settingsPath) {
    const std::wstring temp = settingsPath + L"_tmp";
    DWORD error = 0;
    bool ok = WriteFileBytes(temp, WideToUtf8(DefaultSettingsText()), error) &&
              ::MoveFileExW(temp.c_str(), settingsPath.c_str(), MOVEFILE_WRITE_THROUGH);
    ::DeleteFileW(temp.c_str());
    return ok;
}

}  // namespace

SettingsPreparation PrepareSettingsFile(const ProgramPaths& paths) {
    SettingsPreparation result;
    ::CreateDirectoryW(paths.configFolder.c_str(), nullptr);

    if (!FileExists(paths.settingsPath)) {
        BuildLog::LogText(IDS_CREATING_SETTINGS_FILE);
        result.created = WriteDefaultFile(paths.settingsPath);
    }
    if (result.created) {
        if (WantsSavedSettingsImport(paths)) {
            BuildLog::LogText(IDS_IMPORTING_SAVED_SETTINGS);
            ImportSavedSettings(paths);
            result.savedImported = true;
        }
        SettingsFile settings(paths.settingsPath);
        for (const ScriptFile& script : kScripts)
            if (CopyToConfig(paths, script.name)) WriteSetting(settings, script.option, L"1");
        settings.Close();
        if (!result.savedImported) result.legacyImported = ImportLegacyScript(paths);
    }

    for (const wchar_t* name : kLauncherFiles) CopyToConfig(paths, name);
    return result;
}

void PrepareSettingsFile() { PrepareSettingsFile(Process().paths); }

}  // namespace qf
