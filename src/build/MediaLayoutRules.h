// The decisions of the boot media and boot file stages that need no system:
// sizes, the boot files source mode, the folder names the ISO reset deletes,
// the layout check, the texts handed to Pressel, varnumw.exe and Ignis, and
// where Pressel's window goes.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qf {

// pressel.cfg multipart: the tree's bytes plus 50 MiB in whole 250 MiB
// parts, as megabytes; 750 at least, and for a size of 0 (an empty or
// unreadable tree).
uint32_t MultipartMegabytes(uint64_t treeBytes);
// The boot file's size: the tree's bytes in whole kilobytes, then whole
// megabytes, plus 30; 600 for a size of 0.
uint32_t BootFileMegabytes(uint64_t treeBytes);

// WinREBootFiles as a run uses it: 1 to 3 stay; 0 becomes 3, but 2 on a
// host before Windows 10 whose own WinRE (no selected WIM) has the host's
// version, 3 when only the major numbers agree.
int ResolveBootFilesSource(int configured, int hostMajor, int hostMinor, bool useSelectedWim, int imageMajor,
                           int imageMinor);

// The ISO reset deletes a folder only when its name is a language tag: two
// letters, then one or two parts of 2 to 4 letters after "-" (de-de,
// sr-latn-rs), so that a user's "my-tools" stays.
bool IsLanguageFolderName(const std::wstring& name);

// The boot media layout check. prog is the program folder; exists says
// whether a file is there, matches whether a wildcard pattern finds one.
struct LayoutCheck {
    std::vector<std::wstring> missing;  // in the order tested
    bool bootFileMissing = false;
    bool cdFileMissing = false;
};
LayoutCheck CheckLayout(const std::wstring& prog, const std::function<bool(const std::wstring&)>& exists,
                        const std::function<bool(const std::wstring&)>& folderExists,
                        const std::function<bool(const std::wstring&)>& matches);

// The four lines of tmpscript.run, each ending in "\n".
std::vector<std::wstring> BootFileScriptLines(const std::wstring& prog, const std::wstring& projectName,
                                              uint32_t megabytes);
// The command file that boots the boot file with Ignis: the "@echo off"
// head (written first) and the rest (appended). bootLine is the numbered
// text with the file name put in, movedLine the second comment.
struct BootCommandFile {
    std::wstring head;
    std::wstring rest;
};
BootCommandFile BootCommandFileText(const std::wstring& prog, const std::wstring& projectName,
                                    const std::wstring& varnumFolder, bool host64, const std::wstring& bootLine,
                                    const std::wstring& movedLine);

// pressel.cfg welcome: the three sentences joined by the two characters
// "\" and "n" twice; Pressel turns them into line breaks itself.
std::wstring PresselWelcomeText(const std::wstring& first, const std::wstring& second, const std::wstring& third);

// "QFWinPE with Corvane V3": prod of pressel.cfg and the tail of Pressel's
// window title; "V3" when Corvane's major version is 3, else "V2". At most
// 99 characters.
std::wstring PresselProductText(const std::wstring& projectName, int corvaneMajor);
// "Pressel - " + the product text.
std::wstring PresselWindowTitle(const std::wstring& projectName, int corvaneMajor);

struct ScreenRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};
// True when the two rectangles share at least one pixel (right and bottom
// are exclusive, as in GetWindowRect).
bool RectsOverlap(const ScreenRect& a, const ScreenRect& b);
// The window moved, its size kept, so that its centre lies on the main
// window's: left = main left + main width / 2 - width / 2 (integer halves).
ScreenRect CentreOn(const ScreenRect& window, const ScreenRect& main);

}  // namespace qf
