#include <windows.h>

#include "app/Startup.h"

namespace {
// Runs before wWinMain, in the order the rest of the program relies on.
struct StaticSetupRunner {
    StaticSetupRunner() { qf::StaticSetup(); }
} staticSetup;
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int showCommand) {
    return qf::RunProgram(instance, showCommand);
}
