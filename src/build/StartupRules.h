// The decisions of the image's start-up configuration that need no system:
// what winpeshl.ini and the startnet.cmd prefix say, the MBR reset tool's
// outcome, the launcher menu's path fix-ups, which cursors and fonts are
// copied, where the console tools come from, the on-screen keyboard and the
// recovery override conditions, and the build script's environment.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "build/InstallSubpath.h"

namespace qf {

// winpeshl.ini of the image, as text ("\n" line ends). Images of 6.3 and
// later take arguments plain, older ones want them in double quotes; an
// empty resolution counts as Dispo's default "-m3".
std::wstring WinpeshlText(int buildType, bool mbrReset, int imageMajor, int imageMinor,
                          const std::wstring& screenResolution);

// The line put first in startnet.cmd, or empty when none is.
std::wstring StartnetPrefixLine(int buildType, bool mbrReset);
// The new startnet.cmd: the prefix line (CR LF) and then the old bytes
// unchanged, whatever their line lengths and final line end; a UTF-8
// signature of the old file would end up inside the first command and is
// left out.
std::string PrefixedStartnetBytes(std::wstring_view prefixLine, std::string_view oldBytes);

// Build types 4 and 5 never get the MBR reset tool.
bool CopiesMbrTool(int buildType);
struct MbrOutcome {
    bool mbrReset = false;        // the flag after the step
    bool warnNotFound = false;    // "MBR reset option not applied (file not found: %s)"
    bool warnBootFile = false;    // "not supported when creating a boot file"
};
// toolInImage: the image's mbr.exe exists after the copy.
MbrOutcome DecideMbrReset(int buildType, bool mbrReset, bool toolInImage);

// The launcher menu's program folders: "%ProgramFiles%" joined with the
// subpath that is not current (lower case, for matching) and with the
// current one (its own case, for writing).
struct MenuFolderTexts {
    std::wstring otherLower;
    std::wstring current;
};
struct MenuFixupTexts {
    MenuFolderTexts corvane, ostrane, varnum;
};
MenuFixupTexts MakeMenuFixupTexts(const CurrentSubpaths& current);

struct MenuItemFix {
    bool changed = false;
    std::wstring path;
    std::wstring path64;      // written only for Varnum
    std::wstring workingDir;  // written only for Varnum
    bool varnum = false;
};
// The first rule that matches the item's Path; the path is compared
// without regard to case.
MenuItemFix FixMenuItemPath(const std::wstring& path, const MenuFixupTexts& texts);

std::wstring LowerText(std::wstring_view text);

// Bits of MouseCursorOpts.
enum CursorOptionBits : int { kCursorsNone = 0x01, kCursorsAllSets = 0x08, kCursorsChosenOnly = 0x10 };
// The cursor files to copy, in order, by cursor type (0-4) and options.
std::vector<std::wstring> CursorFiles(int cursorType, int cursorOpts);

// The language font files by the LanguageFontsOpts bits.
std::vector<std::wstring> LanguageFontFiles(int fontBits);

// Where choice.exe and timeout.exe come from: the host Windows folder's
// subfolder, with the redirection off on a 64-bit host; empty when the image
// gets none (a 64-bit image on a 32-bit host).
struct ConsoleToolSource {
    std::wstring folder;  // "System32" or "SysWow64"
    bool redirectionOff = false;
};
ConsoleToolSource ChooseConsoleToolSource(bool host64, bool image64);

// The on-screen keyboard files: a host of Windows 8 or later whose version
// (major.minor) and bitness are the image's.
bool CopiesKeyboardFiles(int hostMajor, int hostMinor, int imageMajor, int imageMinor, bool architectureMatch);
const std::vector<std::wstring>& KeyboardFiles();

// The recovery override: build type 0 on Windows 8 or later, unless the
// WinRE folder's recovery customization file belongs to another vendor.
bool RecoveryOverrideWanted(int buildType, int hostMajor, int hostMinor);
// The customization file's text names Corvane on some line (any case).
bool CustomizationNamesCorvane(std::wstring_view text);

// The build script's environment, in the order it is set.
struct BuildScriptFacts {
    bool winPE = false;
    int buildType = 0;
    std::wstring programFolder;
    std::wstring configFolder;
    std::wstring mountFolder;
    bool amd64 = false;
    std::wstring imageSuffix;
    std::wstring defaultHive, softwareHive, systemHive;
};
std::vector<std::pair<std::wstring, std::wstring>> BuildScriptEnvironment(const BuildScriptFacts& facts);
std::wstring BuildScriptCommandLine(const std::wstring& configFolder);

}  // namespace qf
