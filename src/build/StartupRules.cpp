#include "build/StartupRules.h"

#include <cwctype>

#include "core/TextCodec.h"

namespace qf {
namespace {

constexpr int kBootFileType = 3;

bool PlainArguments(int imageMajor, int imageMinor) {
    return imageMajor > 6 || (imageMajor == 6 && imageMinor >= 3);
}

// "program, arguments": quoted for images before 6.3.
std::wstring LaunchLine(const wchar_t* program, const std::wstring& arguments, bool plain) {
    std::wstring line = L"%SystemDrive%\\Windows\\System32\\";
    line += program;
    line += L", ";
    line += plain ? arguments : L"\"" + arguments + L"\"";
    line += L"\n";
    return line;
}

bool Contains(const std::wstring& text, const std::wstring& part) {
    return !part.empty() && text.find(part) != std::wstring::npos;
}

MenuFolderTexts FolderTexts(const InstallSubpath& current, const InstallSubpath& other) {
    return {LowerText(other.Join(L"%ProgramFiles%")), current.Join(L"%ProgramFiles%")};
}

const std::vector<std::wstring> kAero = {
    L"aero_arrow.cur", L"aero_busy.ani", L"aero_helpsel.cur", L"aero_move.cur",    L"aero_unavail.cur",
    L"aero_nesw.cur",  L"aero_nwse.cur", L"aero_ew.cur",      L"aero_ns.cur",      L"aero_up.cur",
    L"aero_working.ani", L"aero_link.cur"};
const std::vector<std::wstring> kAeroXl = {
    L"aero_arrow_xl.cur", L"beam_l.cur",      L"aero_busy_xl.ani",    L"cross_l.cur",        L"aero_helpsel_xl.cur",
    L"aero_move_xl.cur",  L"aero_unavail_xl.cur", L"aero_nesw_xl.cur", L"aero_nwse_xl.cur",  L"aero_ew_xl.cur",
    L"aero_ns_xl.cur",    L"aero_up_xl.cur",  L"aero_working_xl.ani", L"aero_link_xl.cur"};
// The Black sets have no link cursor of their own: they share the Aero ones.
const std::vector<std::wstring> kBlack = {
    L"arrow_r.cur", L"beam_r.cur",  L"busy_r.cur",  L"cross_r.cur", L"help_r.cur", L"move_r.cur", L"no_r.cur",
    L"size1_r.cur", L"size2_r.cur", L"size3_r.cur", L"size4_r.cur", L"up_r.cur",   L"wait_r.cur", L"aero_link.cur"};
const std::vector<std::wstring> kBlackL = {
    L"arrow_rl.cur", L"beam_rl.cur",  L"busy_rl.cur",  L"cross_rl.cur", L"help_rl.cur",
    L"move_rl.cur",  L"no_rl.cur",    L"size1_rl.cur", L"size2_rl.cur", L"size3_rl.cur",
    L"size4_rl.cur", L"up_rl.cur",    L"wait_rl.cur",  L"aero_link_xl.cur"};

void Append(std::vector<std::wstring>& to, const std::vector<std::wstring>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

std::wstring WinpeshlText(int buildType, bool mbrReset, int imageMajor, int imageMinor,
                          const std::wstring& screenResolution) {
    const bool plain = PlainArguments(imageMajor, imageMinor);
    std::wstring text = L"[LaunchApps]\n";
    if (buildType == kBootFileType)
        text += LaunchLine(L"ignis.exe", L"/restore /noui /notifyos", plain);
    else if (mbrReset)
        text += LaunchLine(L"mbr.exe", L"0 /reset", plain);
    text += LaunchLine(L"dispo.exe", screenResolution.empty() ? std::wstring(L"-m3") : screenResolution, plain);
    text += L"%SystemDrive%\\Windows\\System32\\qflauncher.exe\n";
    return text;
}

std::wstring StartnetPrefixLine(int buildType, bool mbrReset) {
    if (buildType == kBootFileType) return L"ignis /restore /noui /notifyos\n";
    if (mbrReset) return L"mbr 0 /reset\n";
    return {};
}

std::string PrefixedStartnetBytes(std::wstring_view prefixLine, std::string_view oldBytes) {
    std::string bytes;
    for (wchar_t c : prefixLine) {
        if (c == L'\n') bytes += '\r';
        bytes += static_cast<char>(c);  // the prefix lines are ASCII
    }
    if (oldBytes.substr(0, 3) == "\xEF\xBB\xBF") oldBytes.remove_prefix(3);
    bytes.append(oldBytes);
    return bytes;
}

bool CopiesMbrTool(int buildType) { return buildType != 4 && buildType != 5; }

MbrOutcome DecideMbrReset(int buildType, bool mbrReset, bool toolInImage) {
    MbrOutcome out;
    if (!CopiesMbrTool(buildType)) return out;
    out.mbrReset = mbrReset;
    if (!toolInImage) {
        out.warnNotFound = mbrReset;
        out.mbrReset = false;
    }
    if (out.mbrReset && buildType == kBootFileType) {
        out.warnBootFile = true;
        out.mbrReset = false;
    }
    return out;
}

std::wstring LowerText(std::wstring_view text) {
    std::wstring lower(text);
    for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
    return lower;
}

MenuFixupTexts MakeMenuFixupTexts(const CurrentSubpaths& current) {
    MenuFixupTexts texts;
    const struct {
        SubpathProgram program;
        const InstallSubpath* chosen;
        MenuFolderTexts MenuFixupTexts::*field;
    } programs[] = {{kSubpathCorvane, current.corvane, &MenuFixupTexts::corvane},
                    {kSubpathOstrane, current.ostrane, &MenuFixupTexts::ostrane},
                    {kSubpathVarnum, current.varnum, &MenuFixupTexts::varnum}};
    for (const auto& p : programs) {
        const InstallSubpath& standard = StandardSubpath(p.program);
        const InstallSubpath& bundle = BundleSubpath(p.program);
        const bool bundleCurrent = p.chosen == &bundle;
        texts.*(p.field) = bundleCurrent ? FolderTexts(bundle, standard) : FolderTexts(standard, bundle);
    }
    return texts;
}

MenuItemFix FixMenuItemPath(const std::wstring& path, const MenuFixupTexts& texts) {
    const std::wstring lower = LowerText(path);
    MenuItemFix fix;
    if (Contains(lower, L"corvanew.exe") && Contains(lower, texts.corvane.otherLower)) {
        fix.changed = true;
        fix.path = texts.corvane.current + L"\\corvanew.exe";
    } else if (Contains(lower, L"ostrane.exe") && Contains(lower, texts.ostrane.otherLower)) {
        fix.changed = true;
        fix.path = texts.ostrane.current + L"\\ostrane.exe";
    } else if (Contains(lower, L"brindle.exe") && Contains(lower, texts.ostrane.otherLower)) {
        fix.changed = true;
        fix.path = texts.ostrane.current + L"\\brindle.exe";
    } else if (Contains(lower, L"varnumw.exe") && Contains(lower, texts.varnum.otherLower)) {
        fix.changed = true;
        fix.varnum = true;
        fix.path = texts.varnum.current + L"\\win\\varnumw.exe";
        fix.path64 = texts.varnum.current + L"\\win\\varnumw64.exe";
        fix.workingDir = texts.varnum.current + L"\\scripts";
    }
    return fix;
}

std::vector<std::wstring> CursorFiles(int cursorType, int cursorOpts) {
    std::vector<std::wstring> files;
    if (cursorOpts & kCursorsNone) return files;
    const bool all = (cursorOpts & kCursorsAllSets) != 0;
    const bool chosenOnly = (cursorOpts & kCursorsChosenOnly) != 0;
    if (!(cursorType != 1 && chosenOnly && !all)) Append(files, kAero);
    if (cursorType == 2 || all) Append(files, kAeroXl);
    if (cursorType == 3 || all) Append(files, kBlack);
    if (cursorType == 4 || all) Append(files, kBlackL);
    return files;
}

std::vector<std::wstring> LanguageFontFiles(int fontBits) {
    std::vector<std::wstring> files;
    if (fontBits & 0x01) Append(files, {L"msgothic.ttc", L"yugothb.ttc"});
    if (fontBits & 0x02) Append(files, {L"malgun.ttf"});
    if (fontBits & 0x04) Append(files, {L"msjh.ttc", L"msyh.ttc", L"simsun.ttc", L"mingliub.ttc"});
    return files;
}

ConsoleToolSource ChooseConsoleToolSource(bool host64, bool image64) {
    if (host64) return {image64 ? L"System32" : L"SysWow64", true};
    if (!image64) return {L"System32", false};
    return {};
}

bool CopiesKeyboardFiles(int hostMajor, int hostMinor, int imageMajor, int imageMinor, bool architectureMatch) {
    const bool windows8 = hostMajor > 6 || (hostMajor == 6 && hostMinor >= 2);
    return windows8 && hostMajor == imageMajor && hostMinor == imageMinor && architectureMatch;
}

const std::vector<std::wstring>& KeyboardFiles() {
    static const std::vector<std::wstring> files = {L"osk.exe", L"osksupport.dll", L"MMDevAPI.dll",
                                                    L"CoreMessaging.dll"};
    return files;
}

bool RecoveryOverrideWanted(int buildType, int hostMajor, int hostMinor) {
    return buildType == 0 && (hostMajor > 6 || (hostMajor == 6 && hostMinor >= 2));
}

bool CustomizationNamesCorvane(std::wstring_view text) {
    for (const std::wstring& line : SplitLines(text)) {
        if (LowerText(line).find(L"corvane") != std::wstring::npos) return true;
    }
    return false;
}

std::vector<std::pair<std::wstring, std::wstring>> BuildScriptEnvironment(const BuildScriptFacts& f) {
    return {
        {L"QFWinPE_Mode", f.winPE ? L"QFWinPE" : L"QFWinRE"},
        {L"QFWinPE_BuildType", std::to_wstring(f.buildType)},
        {L"QFWinPE_BuildPath", f.programFolder},
        {L"QFWinPE_ConfigPath", f.configFolder},
        {L"QFWinPE_MountPath", f.mountFolder},
        {L"QFWinPE_Arch", f.amd64 ? L"AMD64" : L"x86"},
        {L"QFWinPE_x64", f.imageSuffix},
        {L"QFWinPE_Reg_DEFAULT", f.defaultHive},
        {L"QFWinPE_Reg_SOFTWARE", f.softwareHive},
        {L"QFWinPE_Reg_SYSTEM", f.systemHive},
    };
}

std::wstring BuildScriptCommandLine(const std::wstring& configFolder) {
    return L"cmd.exe /c \"" + configFolder + L"\\BuildScript.cmd\"";
}

}  // namespace qf
