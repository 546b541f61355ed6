// The Microsoft deployment kit that a QFWinPE build starts from: whether a
// folder holds a usable ADK or AIK, which one, where its DISM is and which
// Windows PE architectures it has; and the search of the usual places when
// no folder is set. The probe and search rules take their file system and
// registry through KitAccess, so that they run without Windows headers.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "discovery/FileVersion.h"

namespace qf {

enum KitKind : int { kNoKit = 0, kKitAIK = 1, kKitADK = 2 };

struct DeploymentKit {
    int kind = kNoKit;
    bool addOnRequired = false;        // a 10.0 ADK above build 17762 without its Windows PE add-on
    bool adkDismPresent = false;       // the ADK's DISM for the chosen architecture
    bool winPEAddOnPresent = false;    // the ADK's copype.cmd
    bool x86WinPEPresent = false;
    bool amd64WinPEPresent = false;
    FileVersion kitVersion;            // of the kit's dism.exe
    std::wstring kitName;              // the numbered text "Unknown" until a kit is recognised
    std::wstring dismFolder;
    std::wstring kitFolder;            // the [Paths] Source setting: the kit's root folder
};

// Which kit name a dism.exe version gives: the text number and the three
// numbers it is formatted with (no numbers for the fixed names).
struct KitNameChoice {
    unsigned textNumber = 0;
    bool withNumbers = false;
    int a = 0, b = 0, c = 0;
};

struct KitAccess {
    // A file or a folder of that name exists (PathExists on this machine).
    std::function<bool(const std::wstring& path)> pathExists;
    // The file version without product version; false when not readable.
    std::function<bool(const std::wstring& path, FileVersion& version)> readVersion;
    // A value of HKLM\SOFTWARE\Microsoft\Windows Kits\Installed Roots (32-bit view).
    std::function<std::optional<std::wstring>(const std::wstring& valueName)> installedRoot;
    // "FriendlyTypeName" of HKLM\SOFTWARE\Classes\MSCIL, the AIK's own record.
    std::function<std::optional<std::wstring>()> aikRecord;
    std::function<std::wstring(const std::wstring& text)> expand;
    // The text of a kit name choice (the numbered texts on this machine).
    std::function<std::wstring(const KitNameChoice& choice)> kitName;
    bool useDismx64 = false;  // the UseDismx64 setting
    bool windows64 = false;
};

// "AMD64" when UseDismx64 is on and Windows is 64-bit, else "x86".
const wchar_t* AdkDismArchitecture(bool useDismx64, bool windows64);

KitNameChoice ChooseAdkName(const FileVersion& dismVersion);
KitNameChoice UnknownKitName();
KitNameChoice AikKitName();

// A 10.0 version above build 17762: from there on the Windows PE files
// come in a separate add-on.
bool NeedsSeparateAddOn(const FileVersion& version);

// The folder as the AIK's class record gives it, or nothing when the value
// is too short to hold one.
std::optional<std::wstring> FolderFromAikRecord(const std::wstring& friendlyTypeName);

// True when a usable kit was found in the folder. An empty folder runs the
// search unless noSearch is set.
bool DiscoverKit(DeploymentKit& kit, const std::wstring& folder, bool noSearch, const KitAccess& access);
// True when a kit was found; its folder is then stored as the kit folder.
bool SearchKit(DeploymentKit& kit, const KitAccess& access);

// The same on this machine, with the host probe's Windows architecture.
KitAccess SystemKitAccess(bool useDismx64);
// The kit name from the numbered texts.
std::wstring KitNameText(const KitNameChoice& choice);
bool DiscoverKit(DeploymentKit& kit, const std::wstring& folder, bool noSearch, bool useDismx64);
bool SearchKit(DeploymentKit& kit, bool useDismx64);

}  // namespace qf
