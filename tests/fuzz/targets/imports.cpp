// Settings imports: a SavedSettings.ini text (its startnet.cmd block) and a
// legacy QFWinRE.cmd / QFWinPE.cmd script, whose values go through the
// settings engine into a new QFWinPE.ini and through the schema's rules.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "app/SettingsImport.h"
#include "core/IniText.h"
#include "core/TextCodec.h"
#include "process/SettingsSchema.h"
#include "support/FuzzText.h"

using namespace qf;

namespace {

void CheckStartnet(const std::wstring& text) {
    const std::wstring block = StartnetBlockText(text);
    QF_FUZZ_CHECK(block.size() <= text.size() + std::count(text.begin(), text.end(), L'\n'));
    for (const std::wstring& line : SplitLines(block)) QF_FUZZ_CHECK(text.find(line) != std::wstring::npos);
}

void CheckLoaded(const SettingDef& def, std::wstring_view raw) {
    const SettingValue value = LoadSettingValue(def, raw);
    if (value.fromDefault) return;
    if (def.type == SettingType::Bool) QF_FUZZ_CHECK(value.text == L"1" || value.text == L"0");
    if (def.rule == RangeRule::Between && def.type != SettingType::Text && def.type != SettingType::Path)
        QF_FUZZ_CHECK(value.number >= def.minimum && value.number <= def.maximum);
    if (def.rule == RangeRule::AtLeast) QF_FUZZ_CHECK(value.number >= def.minimum);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring text = qf::fuzz::WideText(qf::fuzz::Bytes(data, size));
    CheckStartnet(text);

    const std::vector<std::wstring> lines = SplitLines(text);
    const std::vector<LegacyValue> values = ParseLegacyScript(lines);
    QF_FUZZ_CHECK(values.size() <= lines.size());

    // Into a new settings file, one write each, as the import writes them.
    std::vector<std::wstring> file;
    bool isNew = true;
    for (const LegacyValue& v : values) {
        QF_FUZZ_CHECK(!v.value.empty());
        const SettingDef& def = Setting(v.id);
        file = RewriteIniLines(file, def.section, def.key, v.value, isNew);
        isNew = false;
    }
    const std::string bytes = EncodeIniFile(file, FileEncoding::Utf8);
    QF_FUZZ_CHECK(DetectEncoding(std::string_view(bytes).substr(0, 4)) == FileEncoding::Utf8);
    const std::vector<std::wstring> readable = SplitReadableLines(DecodeFileText(bytes, FileEncoding::Utf8));

    // Each setting reads back as its last imported value, cut to what a read returns.
    for (size_t i = 0; i < values.size(); ++i) {
        bool later = false;
        for (size_t j = i + 1; j < values.size(); ++j) later = later || values[j].id == values[i].id;
        if (later) continue;
        const SettingDef& def = Setting(values[i].id);
        bool found = false;
        std::wstring back = FindIniValue(readable, def.section, def.key, found);
        QF_FUZZ_CHECK(found);
        std::wstring expected = values[i].value.substr(0, MaxEntryValueUnits(def.key));
        if (expected.size() < values[i].value.size() && !expected.empty() && expected.back() >= 0xD800 &&
            expected.back() <= 0xDBFF)
            expected.pop_back();
        if (std::any_of(expected.begin(), expected.end(), [](wchar_t c) { return c >= 0xDC80 && c <= 0xDCFF; }))
            expected = Utf8ToWide(WideToUtf8(expected, InvalidUtf8::Preserve), InvalidUtf8::Preserve);
        QF_FUZZ_CHECK(back == expected);
        // As the settings are loaded: 1023 units at most, trimmed.
        if (back.size() > 1023) back.resize(1023);
        CheckLoaded(def, TrimmedSpaces(back));
    }

    // Every rule of the schema on one of the script's first lines as the raw value.
    const size_t tried = std::min<size_t>(lines.size(), 4);
    size_t next = 0;
    if (tried > 0)
        for (const SettingDef& def : SettingsSchema()) CheckLoaded(def, TrimmedSpaces(lines[next++ % tried]));
    for (size_t i = 0; i < tried; ++i) {
        int number = 12345;
        if (!ParseSettingNumber(lines[i], number)) QF_FUZZ_CHECK(number == 12345);
    }
    return 0;
}
