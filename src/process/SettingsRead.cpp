#include "core/SettingsFile.h"
#include "process/SettingsSchema.h"

namespace qf {
namespace {
// Paths and texts up to 2047 characters (a line of the file); numbers are short.
size_t Capacity(const SettingDef& def) {
    return def.type == SettingType::Path || def.type == SettingType::Text ? kMaxLineUnits + 1 : 100;
}
}  // namespace

SettingValue ReadSetting(SettingsFile& file, SettingId id) {
    const SettingDef& def = Setting(id);
    return ReadSetting(file, id, def.key);
}

SettingValue ReadSetting(SettingsFile& file, SettingId id, const std::wstring& keyName) {
    const SettingDef& def = Setting(id);
    std::wstring raw;
    if (!file.Read(def.section, keyName, raw, Capacity(def))) return DefaultSettingValue(def);
    return LoadSettingValue(def, raw);
}

bool WriteSetting(SettingsFile& file, SettingId id, const std::wstring& value) {
    const SettingDef& def = Setting(id);
    return file.Write(def.section, def.key, value);
}

}  // namespace qf
