// What a wizard page's logic asks its window to change: texts, bars, shown
// or enabled controls, the sheet's buttons and menu, and actions. The page
// logic fills one from its inputs and one worker note; the dialog procedure
// only applies it. No window is touched here.
#pragma once
#include <string>

#include "ui/WizardRules.h"

namespace qf {

// Numbered texts, given by the caller (the window side loads them from the
// resources; tests may too).
using PageTextLoader = std::wstring (*)(unsigned number);

enum Toggle : int { kKeep = 0, kOn = 1, kOff = 2 };
inline int ToggleOf(bool on) { return on ? kOn : kOff; }

enum BarState : int { kBarKeep = 0, kBarNormal = 1, kBarError = 2, kBarPaused = 3 };

struct BarView {
    bool reset = false;   // range 0-100, position 0, normal; applied before the rest
    int range = -1;       // new upper limit (the lower one is 0); -1 keeps it
    int position = -1;    // -1 keeps it
    int state = kBarKeep;
    int marquee = kKeep;  // kOn: marquee style with its animation; kOff: back to a plain bar
    bool repaint = false;  // position one higher and back, so that a new state shows
};

struct PageView {
    bool setStatus = false;
    std::wstring status;
    void SetStatus(std::wstring text) {
        setStatus = true;
        status = std::move(text);
    }
    BarView bar;   // 1010: the page's bar (the overall bar of the creating page)
    BarView item;  // 1007: the creating page's item bar
    int taskbarValue = -1;      // out of 100; -1 keeps it
    int taskbarState = kBarKeep;

    // Requirements page.
    int warnings = kKeep;  // the Warnings group, its edit and the check box
    bool setWarningsText = false;
    std::wstring warningsText;
    int ignoreChecked = kKeep;
    int searchLink = kKeep;

    // USB 3 drivers page.
    int download = kKeep;      // the Download button enabled
    int statusGroups = kKeep;  // the Status and Progress groups with their status text and bar

    PageCommands commands;       // the sheet's buttons and menu states
    bool finishReadsExit = false;  // the Finish button's text becomes "E&xit"

    // Actions, in this order.
    bool requestCancel = false;  // set the worker's cancel flag
    bool prompt = false;         // show the note's message box and answer the reply cell
    bool waitForThread = false;  // poll every 100 ms until the worker's thread has ended
    bool stopWorker = false;
    int exitCode = -1;           // the process exit code; -1 keeps it
    bool startMediaWriter = false;
    bool pressNext = false;
    bool pressBack = false;
    bool closeSheet = false;  // post a close request to the main window
    bool beep = false;
};

}  // namespace qf
