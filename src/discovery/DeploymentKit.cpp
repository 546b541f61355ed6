#include "discovery/DeploymentKit.h"

#include "res/TextIds.h"

namespace qf {
namespace {

constexpr const wchar_t* kAdk = L"\\Assessment and Deployment Kit";
constexpr const wchar_t* kWinPE = L"\\Assessment and Deployment Kit\\Windows Preinstallation Environment";

bool AikProbe(DeploymentKit& kit, const std::wstring& root, const KitAccess& access) {
    const std::wstring servicing = root + L"\\Tools\\Servicing";
    if (!access.pathExists(root + L"\\Tools\\PETools\\copype.cmd") || !access.pathExists(servicing + L"\\dism.exe"))
        return false;
    FileVersion version;
    if (access.readVersion(servicing + L"\\dism.exe", version)) kit.kitVersion = version;
    kit.x86WinPEPresent = access.pathExists(root + L"\\Tools\\PETools\\x86\\winpe.wim");
    kit.amd64WinPEPresent = access.pathExists(root + L"\\Tools\\PETools\\amd64\\winpe.wim");
    kit.kind = kKitAIK;
    kit.dismFolder = servicing;
    kit.kitName = access.kitName(AikKitName());
    return true;
}

}  // namespace

const wchar_t* AdkDismArchitecture(bool useDismx64, bool windows64) {
    return useDismx64 && windows64 ? L"AMD64" : L"x86";
}

KitNameChoice UnknownKitName() { return {IDS_KIT_UNKNOWN}; }
KitNameChoice AikKitName() { return {IDS_KIT_WIN7_AIK}; }

KitNameChoice ChooseAdkName(const FileVersion& v) {
    if (v.major == 6 && v.minor == 2) return {IDS_KIT_WIN80_ADK};
    if (v.major == 6 && v.minor == 3) return {IDS_KIT_WIN81_ADK};
    if (v.major == 6 && v.minor == 4) return {IDS_FMT_KIT_WIN10_ADK, true, 6, 4, v.build};
    if (v.major == 10 && v.minor == 0)
        return {v.build > 21999 ? unsigned{IDS_FMT_KIT_WIN11_ADK} : unsigned{IDS_FMT_KIT_WIN10_ADK}, true, 10, 0, v.build};
    return UnknownKitName();
}

bool NeedsSeparateAddOn(const FileVersion& v) { return v.major == 10 && v.minor == 0 && v.build > 17762; }

bool DiscoverKit(DeploymentKit& kit, const std::wstring& folder, bool noSearch, const KitAccess& access) {
    kit.kind = kNoKit;
    kit.addOnRequired = kit.adkDismPresent = kit.winPEAddOnPresent = false;
    kit.x86WinPEPresent = kit.amd64WinPEPresent = false;
    kit.kitVersion = FileVersion{};
    kit.kitName = access.kitName(UnknownKitName());
    kit.dismFolder.clear();

    if (folder.empty()) return noSearch ? false : SearchKit(kit, access);
    std::wstring root = folder;
    if (root.back() == L'\\') root.pop_back();

    const bool addOn = access.pathExists(root + kWinPE + L"\\copype.cmd");
    bool x86 = false, amd64 = false;
    FileVersion bootres;
    if (addOn) {
        x86 = access.pathExists(root + kWinPE + L"\\x86\\en-us\\winpe.wim");
        amd64 = access.pathExists(root + kWinPE + L"\\amd64\\en-us\\winpe.wim");
        access.readVersion(root + kWinPE + L"\\amd64\\Media\\EFI\\Microsoft\\Boot\\Resources\\bootres.dll", bootres);
    }
    const std::wstring dismFolder = root + kAdk + L"\\Deployment Tools\\" +
                                    AdkDismArchitecture(access.useDismx64, access.windows64) + L"\\DISM";
    const bool adkDism = access.pathExists(dismFolder + L"\\dism.exe");

    // The AIK counts only where no part of an ADK is found.
    if (!addOn && !adkDism) return AikProbe(kit, root, access);

    kit.winPEAddOnPresent = addOn;
    kit.adkDismPresent = adkDism;
    kit.x86WinPEPresent = x86;
    kit.amd64WinPEPresent = amd64;
    bool versionRead = false;
    if (adkDism) {
        FileVersion version;
        if (access.readVersion(dismFolder + L"\\dism.exe", version)) {
            versionRead = true;
            kit.kitVersion = version;
            kit.kitName = access.kitName(ChooseAdkName(version));
        }
    }
    if (addOn && adkDism && (x86 || amd64)) {
        kit.kind = kKitADK;
        kit.dismFolder = dismFolder;
        return true;
    }
    kit.addOnRequired = NeedsSeparateAddOn(versionRead ? kit.kitVersion : bootres);
    return false;
}

}  // namespace qf
