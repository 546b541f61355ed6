#include "tools/DismArguments.h"

#include <cwctype>

namespace qf {

namespace {
// U+0000 (a damaged settings file) would end the command line that
// CreateProcessW sees, dropping every argument after it.
bool HoldsQuoteOrNul(std::wstring_view value) {
    return value.find_first_of(std::wstring_view(L"\"\0", 2)) != std::wstring_view::npos;
}
}  // namespace

std::optional<std::wstring> QuotedValue(std::wstring_view value) {
    if (HoldsQuoteOrNul(value)) return std::nullopt;
    std::wstring text = L"\"";
    text += value;
    // Backslashes before the closing quote are doubled by the quoting rules
    // of the child's command-line parser.
    size_t trailing = 0;
    while (trailing < value.size() && value[value.size() - 1 - trailing] == L'\\') ++trailing;
    text.append(trailing, L'\\');
    text += L'"';
    return text;
}

std::optional<std::wstring> BareValue(std::wstring_view value) {
    if (value.find_first_of(std::wstring_view(L" \t\"\0", 4)) != std::wstring_view::npos) return std::nullopt;
    return std::wstring(value);
}

namespace {

// Joins literal pieces and values; any refused value refuses the whole line.
class ArgsBuilder {
public:
    ArgsBuilder& Text(std::wstring_view text) {
        text_ += text;
        return *this;
    }
    ArgsBuilder& Quoted(std::wstring_view value) { return Append(QuotedValue(value)); }
    ArgsBuilder& Bare(std::wstring_view value) { return Append(BareValue(value)); }
    DismArgs Done() const { return ok_ ? DismArgs(text_) : std::nullopt; }

private:
    ArgsBuilder& Append(const std::optional<std::wstring>& value) {
        if (value) text_ += *value; else ok_ = false;
        return *this;
    }
    std::wstring text_;
    bool ok_ = true;
};

}  // namespace

DismArgs MountArguments(std::wstring_view wimPath, std::wstring_view mountFolder, bool readOnly) {
    ArgsBuilder b;
    b.Text(L"/Mount-Wim /WimFile:").Quoted(wimPath).Text(L" /index:1 /MountDir:").Quoted(mountFolder);
    if (readOnly) b.Text(L" /readonly");
    return b.Done();
}

DismArgs CommitArguments(std::wstring_view mountFolder) {
    return ArgsBuilder().Text(L"/Commit-Wim /MountDir:").Quoted(mountFolder).Done();
}

DismArgs UnmountArguments(std::wstring_view mountFolder) {
    return ArgsBuilder().Text(L"/Unmount-Wim /MountDir:").Quoted(mountFolder).Text(L" /discard").Done();
}

DismArgs AddPackageArguments(std::wstring_view packagePath, std::wstring_view image) {
    return ArgsBuilder().Text(L"/add-package /packagepath:").Quoted(packagePath).Text(L" /image:").Quoted(image).Done();
}

DismArgs AddDriverArguments(std::wstring_view driverFolder, std::wstring_view image, bool forceUnsigned) {
    ArgsBuilder b;
    b.Text(L"/Add-Driver /driver:").Quoted(driverFolder).Text(L" /image:").Quoted(image).Text(L" /recurse");
    if (forceUnsigned) b.Text(L" /ForceUnsigned");
    return b.Done();
}

DismArgs SetAllIntlArguments(std::wstring_view locale, std::wstring_view image) {
    return ArgsBuilder().Text(L"/set-allintl:").Bare(locale).Text(L" /image:").Quoted(image).Done();
}

DismArgs SetInputLocaleArguments(std::wstring_view inputLocale, std::wstring_view image) {
    return ArgsBuilder().Text(L"/set-inputlocale:").Bare(inputLocale).Text(L" /image:").Quoted(image).Done();
}

DismArgs SetTimeZoneArguments(std::wstring_view timeZone, std::wstring_view image) {
    return ArgsBuilder().Text(L"/Set-TimeZone:").Quoted(timeZone).Text(L" /image:").Quoted(image).Done();
}

DismArgs ExportArguments(std::wstring_view source, int32_t index, std::wstring_view destination) {
    return ArgsBuilder()
        .Text(L"/Export-Image /SourceImageFile:").Quoted(source)
        .Text(L" /SourceIndex:").Text(std::to_wstring(index))
        .Text(L" /DestinationImageFile:").Quoted(destination)
        .Text(L" /Compress:max /CheckIntegrity")
        .Done();
}

DismArgs WimInfoArguments(std::wstring_view wimPath) {
    return ArgsBuilder().Text(L"/English /Get-WimInfo /WimFile:").Quoted(wimPath).Done();
}

DismArgs OptimizeExportArguments(std::wstring_view source, std::wstring_view destination) {
    return ArgsBuilder()
        .Text(L"/Export-Image /SourceImageFile:").Quoted(source)
        .Text(L" /SourceIndex:1 /DestinationImageFile:").Quoted(destination)
        .Done();
}

std::optional<std::wstring> DismCommandLine(std::wstring_view dismFolder, std::wstring_view arguments,
                                            std::wstring_view logPath, int logLevel) {
    if (HoldsQuoteOrNul(dismFolder) || arguments.find(L'\0') != std::wstring_view::npos) return std::nullopt;
    std::wstring line = L"\"";
    line += dismFolder;
    line += L"\\dism.exe\" ";
    line += arguments;
    if (!logPath.empty()) {
        std::optional<std::wstring> quoted = QuotedValue(logPath);
        if (!quoted) return std::nullopt;
        line += L" /logpath:";
        line += *quoted;
    }
    if (logLevel == 0) line += L" /loglevel:1";
    else if (logLevel == 1) line += L" /loglevel:2";
    return line;
}

std::wstring OptimizeTempName(std::wstring_view wimPath) {
    constexpr std::wstring_view kSuffix = L"__tempopt.wim";
    size_t cut = wimPath.find_last_of(L".\\");
    std::wstring name;
    if (cut == std::wstring_view::npos) {
        name = wimPath;
    } else if (wimPath[cut] == L'.') {
        name = wimPath.substr(0, cut);
    } else {
        name = wimPath.substr(0, cut + 1);
    }
    name += kSuffix;
    return name;
}

int CountImageIndexLines(const std::vector<std::wstring>& lines) {
    int count = 0;
    for (const std::wstring& line : lines) {
        std::wstring upper(line);
        for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
        if (upper.find(L"INDEX :") != std::wstring::npos || upper.find(L"INDEX:") != std::wstring::npos) ++count;
    }
    return count;
}

bool AnyLineContains(const std::vector<std::wstring>& lines, std::wstring_view text) {
    for (const std::wstring& line : lines) {
        if (line.find(text) != std::wstring::npos) return true;
    }
    return false;
}

}  // namespace qf
