#include "build/BuildConfig.h"

#include <objbase.h>

#include <cstring>

#include "build/BuildOptionsLoad.h"
#include "core/ResourceText.h"
#include "res/TextIds.h"

namespace qf {

BuildConfig::BuildConfig() {
    SetBuildOptionDefaults(*this);
    buildSourceText = ResourceText::Load(IDS_BUILD_SOURCE_UNKNOWN).Wide();
}

BuildConfig& PrimaryBuildConfig() {
    static BuildConfig primary;
    return primary;
}

namespace {
BuildConfig& Defaults() {
    static BuildConfig defaults;
    return defaults;
}
}  // namespace

const BuildConfig& DefaultBuildConfig() { return Defaults(); }

void CreateBuildConfigs() {
    PrimaryBuildConfig();
    DefaultBuildConfig();
}

void LoadBuildConfigTexts() {
    const std::wstring unknown = ResourceText::Load(IDS_BUILD_SOURCE_UNKNOWN).Wide();
    PrimaryBuildConfig().buildSourceText = unknown;
    Defaults().buildSourceText = unknown;
}

void ResetCvwBuildType(BuildConfig& config) {
    if (config.buildType == kBuildCvwBootWim || config.buildType == kBuildCvwWinRE)
        config.buildType = kBuildBootMedia;
}

bool BuildGuidIsZero(const BuildConfig& config) {
    for (uint8_t byte : config.buildGuid)
        if (byte != 0) return false;
    return true;
}

bool NewBuildGuid(BuildConfig& config) {
    GUID guid{};
    if (FAILED(::CoCreateGuid(&guid))) {
        config.buildGuid.fill(0);
        return false;
    }
    static_assert(sizeof(GUID) == kBuildGuidBytes);
    std::memcpy(config.buildGuid.data(), &guid, sizeof guid);
    return true;
}

std::wstring BuildGuidText(const std::array<uint8_t, kBuildGuidBytes>& bytes) {
    GUID guid{};
    std::memcpy(&guid, bytes.data(), sizeof guid);
    wchar_t text[40] = {};
    int length = ::StringFromGUID2(guid, text, 40);
    return length > 0 ? std::wstring(text, length - 1) : std::wstring();
}

}  // namespace qf
