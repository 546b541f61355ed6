// Process-wide state that start-up sets and the rest of the program reads.
#pragma once
#include <windows.h>

#include <string>

#include "process/ExitCodes.h"

namespace qf {

struct ProgramPaths {
    std::wstring programFolder;      // no trailing "\"
    std::wstring settingsPath;       // <program folder>\QFWinPE.ini
    std::wstring startingDirectory;  // current directory at start, for paths the user gives
    std::wstring configFolder;       // <program folder>\config
    std::wstring dismLogPath;        // <program folder>\DISM.log
    std::wstring logPath;            // <program folder>\QFWinPE.log
    std::wstring windowsFolder;      // %SystemRoot% expanded
};

struct ProcessState {
    ProgramPaths paths;
    int exitCode = kExitSuccess;
    HMONITOR centringMonitor = nullptr;
    double scaleX = 1.0;  // pixels per logical inch / 96
    double scaleY = 1.0;
};

ProcessState& Process();

}  // namespace qf
