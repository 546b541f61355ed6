// The user-interface driver of the host's launcher: plays a user from a
// script while the program runs (hostrun --script FILE).
#pragma once
#include <windows.h>

#include <string>

namespace simhost {

struct DriveSetup {
    HANDLE job = nullptr;      // the program and its children
    HANDLE process = nullptr;  // the program
    std::wstring scriptPath;
    std::wstring logPath;      // one JSON line per step
    std::wstring shotsFolder;  // where "shot NAME" writes NAME.bmp
};

// Exit code of a failed step (the window tree is in the log by then).
inline constexpr int kDriveFailed = 122;

// Runs every step; returns 0 when all passed (the program may still run),
// else kDriveFailed.
int RunScript(const DriveSetup& setup);

}  // namespace simhost
