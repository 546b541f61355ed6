// What a WIM file is: its image information and the maker's programs in
// it, read through the two dism.exe queries, with the display texts that
// the callers show (type, version, service pack, architecture). The text
// rules are plain functions of plain records; ReadWimDetails and the
// "WIM Details" dialog are the only parts that touch the system.
#pragma once
#include <string>
#include <vector>

#include "tools/ImagePrograms.h"
#include "tools/WimInfo.h"

namespace qf {

// Who reads the WIM; it changes only the log line and the dialog title.
enum WimDetailsMode : int {
    kWimDetailsNone = 0,
    kWimDetailsBootWim = 1,
    kWimDetailsWinRESearch = 2,
    kWimDetailsWinRESource = 3,
    kWimDetailsInstalledWinRE = 4,
};

// A path is held in a buffer of this many characters, its terminator
// included: longer paths are refused, never cut.
inline constexpr size_t kWimDetailsPathBuffer = 2048;

struct WimDetails {
    std::wstring folder;    // before the dividing backslash
    std::wstring fileName;  // after it
    std::wstring fullPath;
    int mode = kWimDetailsNone;
    bool notYetRead = true;  // the WinRE search reads a record on demand only while set
    int dismResult = 2;        // Initialize
    int informationResult = 8; // GetWimInfo
    int programListResult = 8; // ListImagePrograms
    bool informationLoaded = false;
    bool programListLoaded = false;
    WimInfo information;
    ImagePrograms programs;
    std::wstring typeText;
    std::wstring versionText;
    std::wstring servicePackText;
    std::wstring architectureText;
    int rowIndex = 0;  // position in the WinRE search's list

    void Clear() { *this = WimDetails{}; }
};

// Numbered texts come in through this, so that the rules need no window
// or resource code (the program passes its loader, tests theirs).
using WimTextLoader = std::wstring (*)(unsigned number);

// The mode's name for the log ("BootWIM" ...), empty for 0 and unknown modes.
std::wstring WimDetailsModeName(int mode, WimTextLoader text);

// Folder and file name from the full path: the first backslash met going
// from the last character back to the second divides them, unless it is
// the last character; otherwise both stay empty.
void SplitWimPath(const std::wstring& path, std::wstring& folder, std::wstring& fileName);

// Type, version, service pack and architecture after a successful GetWimInfo.
void SetInformationTexts(WimDetails& details, WimTextLoader text);
// Type and version refined by a successful listing: this program's builds first.
void RefineWimTexts(WimDetails& details, WimTextLoader text);
// "<type>, Architecture: <arch>, Version: <version>, Service Pack: <sp>".
std::wstring WimSummaryLine(const WimDetails& details, WimTextLoader text);
// True when the listing found one of this program's builds.
bool IsBuilderImage(const ImagePrograms& programs);
// "Quillfen Program Versions: CVW=3.0.50.1;Ostrane-0.0.0.0;...".
std::wstring ProgramStatusLine(const ImagePrograms& programs, WimTextLoader text);
// "WIM %d.%d.%d, <sp>, <arch>" after a listing that failed.
std::wstring WimVersionDetailLine(const WimDetails& details, WimTextLoader text);

// The text shown for one program of an image; only Ostrane is asked with
// acceptSecondNumber (its version text is made from p2 and p3).
std::wstring ProgramVersionText(const ImageProgramEntry& entry, bool acceptSecondNumber, WimTextLoader text);

// The two lists of the dialog, label and value per row.
struct WimDetailsRow {
    std::wstring label;
    std::wstring value;
};
std::vector<WimDetailsRow> WimDetailsRows(const WimDetails& details, WimTextLoader text);
std::vector<WimDetailsRow> WimProgramRows(const WimDetails& details, WimTextLoader text);
// The rows of a dialog opened with an unknown mode.
std::vector<WimDetailsRow> UnknownModeRows(WimTextLoader text);

// Where the dialog's record comes from, by the dialog's mode.
struct WimDetailsSource {
    bool known = false;       // false: the "Unknown mode" row
    bool fromSearch = false;  // the search's record at searchIndex, shown as it is
    size_t searchIndex = 0;
    std::wstring path;        // otherwise read from here
};
// An index outside the search's list counts as a negative one.
WimDetailsSource ChooseWimDetailsSource(int mode, int rowIndex, size_t searchCount, const std::wstring& bootWimPath,
                                        const std::wstring& installedWinREPath, const std::wstring& selectedWim);

// The column widths of the dialog: width is the upper list's width less a
// vertical scroll bar and 10 pixels; truncated to whole pixels.
struct WimDetailsColumns {
    int item = 0, value = 0, program = 0, version = 0;
};
WimDetailsColumns WimDetailsColumnWidths(int listWidth, int scrollBarWidth);

// Process-wide: the selected WinRE source's details, read by the
// requirements check for the suitability check and the build.
WimDetails& SelectedWimDetails();

// Fills the record from the WIM at path. infoOnly skips the program
// listing; waitCursor shows the wait cursor while reading. Callers look at
// the record's results and loaded flags.
void ReadWimDetails(int mode, WimDetails& details, bool infoOnly, bool waitCursor, const std::wstring& path);

}  // namespace qf
