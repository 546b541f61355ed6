#include "build/DriverClassRules.h"

#include <windows.h>

#include "core/BuildLog.h"
#include "core/SettingsFile.h"
#include "process/SettingsSchema.h"

namespace qf {
namespace {

std::wstring LowerCase(std::wstring text) {
    if (!text.empty()) ::CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

}  // namespace

std::vector<DriverClassRule> BuiltInDriverClassRules() {
    std::vector<DriverClassRule> rules(4);
    rules[0].className = L"Net";
    rules[0].classGuid = L"{4d36e972-e325-11ce-bfc1-08002be10318}";
    rules[0].excludedInfNames = {L"kdnic.inf", L"netsstpa.inf", L"netavpna.inf", L"netrasa.inf"};
    rules[0].excludedDeviceIds = {L"root\\kdnic",        L"ms_sstpminiport", L"ms_agilevpnminiport",
                                  L"ms_l2tpminiport",    L"ms_pptpminiport", L"ms_pppoeminiport",
                                  L"ms_ndiswanip",       L"ms_ndiswanipv6",  L"ms_ndiswanbh"};
    rules[1].className = L"HDC";
    rules[1].classGuid = L"{4d36e96a-e325-11ce-bfc1-08002be10318}";
    rules[1].excludedInfNames = {L"mshdc.inf"};
    rules[1].excludedDeviceIds = {L"pci\\cc_010601"};
    rules[2].className = L"SCSIAdapter";
    rules[2].classGuid = L"{4d36e97b-e325-11ce-bfc1-08002be10318}";
    rules[2].excludedInfNames = {L"stornvme.inf", L"spaceport.inf", L"vhdmp.inf", L"coppice_w6.inf",
                                 L"coppice_w10.inf"};
    rules[2].excludedDeviceIds = {L"pci\\cc_010802", L"root\\spaceport",
                                  L"{8e7bd593-6e6c-4c52-86a6-77175494dd8e}\\msvhdhba"};
    rules[3].className = L"USB";
    rules[3].classGuid = L"{36fc9e60-c465-11cf-8056-444553540000}";
    rules[3].collect = false;
    return rules;
}

void ApplyDriverClassBits(int bits, DriverClassRule& rule) {
    rule.collect = (bits & kDriverClassCollect) != 0;
    rule.otherVersions = (bits & kDriverClassNoOtherVersions) == 0;
    rule.wholeStore = (bits & kDriverClassWholeStore) != 0;
    rule.useBuiltInExclusions = (bits & kDriverClassNoBuiltInExclusions) == 0;
    rule.skipInstalledCopy = (bits & kDriverClassSkipInstalledCopy) != 0;
}

void LoadDriverClassRules(SettingsFile& file, std::vector<DriverClassRule>& rules) {
    rules = BuiltInDriverClassRules();
    const wchar_t* excludeFormat = Setting(SettingId::DriverClassExclude).key;
    for (DriverClassRule& rule : rules) {
        SettingValue bits = ReadSetting(file, SettingId::DriverClass, rule.className);
        if (!bits.fromDefault) ApplyDriverClassBits(bits.number, rule);
        for (int i = 1; i <= kMaxDriverClassExclusions; ++i) {
            std::wstring key = FormatText(excludeFormat, rule.className.c_str(), i);
            SettingValue exclusion = ReadSetting(file, SettingId::DriverClassExclude, key);
            if (exclusion.text.empty()) break;
            rule.userExclusions.push_back(LowerCase(exclusion.text));
        }
    }
}

}  // namespace qf
