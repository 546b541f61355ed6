// The rules of the "Extract WinRE" dialog and its worker as plain functions:
// reading DISM's index listing, the combo's entries, the bar's position, the
// extracted file's name and its details text, and the dialog's reaction to
// each note and question of the worker. Nothing here touches the system.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/WimInfo.h"

namespace qf {

// One image of the install WIM, as dism.exe /Get-WimInfo lists it.
struct IndexEntry {
    int32_t index = 0;
    std::wstring name;    // upper case
    int64_t sizeMiB = 0;  // the byte count, each division by 1024 rounded up
};

struct IndexTable {
    std::vector<IndexEntry> entries;
    int32_t autoIndex = 0;     // 0: the listing holds no usable Windows edition
    bool windowsSeen = false;  // some name mentioned WINDOWS

    const IndexEntry* Find(int32_t index) const;
};

// Reads the output lines in order. A later HOME edition wins over an earlier
// choice; PRO and then SERVER count only while nothing is chosen. Without
// such an edition the first entry is taken when some name mentioned WINDOWS.
IndexTable ParseIndexTable(const std::vector<std::wstring>& lines);

// The combo's entry of an image: format "%d - %s (%0.2f GB)" with the size
// in GiB, and "*" after the auto index's entry.
std::wstring ComboText(const std::wstring& format, const IndexEntry& entry, bool isAuto);

// Where the dialog's bar stands for a progress note of that DISM phase:
// export, mount and unmount each take 30 of the 100 steps.
int32_t ProgressPosition(int32_t phase, int32_t percent);

// An index name comes from the WIM's own XML: every character a path could
// take as a separator, a drive or a wildcard becomes "_".
std::wstring SafeFileNamePart(const std::wstring& name);

// The base name (without ".wim") of the extracted WinRE in programFolder:
// from the image information when it was read, else from index and name.
std::wstring ExtractedBaseName(const std::wstring& programFolder, bool infoRead, const WimInfo& info,
                               int32_t index, const std::wstring& name);
// base + ".wim", or the first free "_01.wim" to "_99.wim"; "_99.wim" when all
// exist (that file is then overwritten).
std::wstring ExtractedFileName(const std::wstring& base, const std::function<bool(const std::wstring&)>& exists);
// The details file beside the copy: ".txt" in place of ".wim".
std::wstring DetailsFileName(const std::wstring& wimPath);

using ExtractionTextLoader = std::wstring (*)(unsigned number);

// The details file's text, lines ending in "\n" (the text writer makes CR LF).
std::wstring DetailsText(const std::wstring& copyPath, const std::wstring& sourcePath, int32_t index,
                         const std::wstring& name, const WimInfo& info, ExtractionTextLoader text);

// The work folder: TempPath when it is an absolute path with a drive letter
// (a trailing "\" removed), else the program folder.
std::wstring ExtractionWorkFolder(const std::wstring& tempPath, const std::wstring& programFolder);
// A WIM source ends in ".wim" or ".esd" (any case); everything else is an ISO file.
bool IsWimSource(const std::wstring& path);
// A file below a volume name (\\?\Volume{...}\) or a drive root, with one
// backslash between them.
std::wstring BelowVolume(const std::wstring& volume, const std::wstring& relative);

// Splits "\\?\Volume{...}\rest" into the volume name (with its closing
// backslash) and rest; false for any other path.
bool SplitVolumePath(const std::wstring& path, std::wstring& volume, std::wstring& rest);

// Note kinds and codes of the extraction worker.
enum ExtractionNoteKind : int32_t {
    kExtractNoteInformation = 3,
    kExtractNoteWarning = 4,
    kExtractNoteError = 5,
    kExtractNoteControl = 6,  // code 1, "DisableCancel": from mounting on nothing can be cancelled
};
enum ExtractionFinish : int32_t {
    kExtractSuccess = 0,
    kExtractAborted = 1,
    kExtractFailed = 2,
    kExtractWarnings = 3,
    kExtractIndexNames = 10,
};
enum ExtractionRequestKind : int32_t {
    kExtractCheckpoint = 1,   // reply 1 go on, 2 cancel
    kExtractRetryCancel = 2,  // reply IDRETRY 4 or IDCANCEL 2
};
// Markers of the open question: above every reply (IDRETRY is 4).
inline constexpr int32_t kCheckpointMarker = 10;
inline constexpr int32_t kRetryCancelMarker = 11;

// The progress bar's looks (the values of PBM_SETSTATE).
enum BarState : int { kBarNormal = 1, kBarError = 2, kBarPaused = 3 };

// What dialog 1094 shows and the flags it keeps between messages.
struct ExtractionView {
    std::wstring status;
    std::wstring details;  // every detail line followed by CR LF
    int barPosition = 0;
    int barRange = 100;
    int barState = kBarNormal;
    bool browseEnabled = true;
    bool pathEnabled = true;
    bool comboEnabled = false;
    bool extractEnabled = false;
    bool extractVisible = true;
    bool detailsEnabled = false;
    bool closeEnabled = true;
    bool closeReadsCancel = false;
    int phase = 0;  // 0 index names, 1 extraction
    bool cancelRequested = false;
    bool cancelQuestionOpen = false;
};

// What the dialog does beside showing the view.
struct ViewEffect {
    bool joinWorker = false;  // stop (join) the finished worker
    bool fillCombo = false;   // the index table has arrived: fill and enable the combo
    bool detailsChanged = false;
    bool showRetryCancel = false;  // ask the request's question, reply with the button
    int32_t reply = 0;             // answer the open question with this (0: not now)
};

struct ExtractionTexts {
    std::wstring canceledWait;  // "Canceled. Please wait..."
    std::wstring waiting;       // "Waiting..."
};

// A file was chosen: the index names are read (phase 0) from a fresh view.
void BeginIndexRead(ExtractionView& view);
// "Extract": phase 1, Close reads Cancel, the choice controls go.
void BeginExtraction(ExtractionView& view);
ViewEffect ApplyNote(ExtractionView& view, int32_t kind, int32_t code, const std::wstring& text,
                     int32_t position, int32_t range, const ExtractionTexts& texts);
ViewEffect ApplyRequest(ExtractionView& view, int32_t kind, const ExtractionTexts& texts);
// The cancel question "Are you sure...?" opens; after the user's answer
// EndCancelQuestion says what to reply when the worker waits at its
// checkpoint (replyField is the reply cell's value). On Yes the caller also
// sets the worker's cancel flag.
void BeginCancelQuestion(ExtractionView& view);
ViewEffect EndCancelQuestion(ExtractionView& view, bool yes, int32_t replyField, const ExtractionTexts& texts);

}  // namespace qf
