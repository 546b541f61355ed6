// The Boot WIM progress window of the command line: starts the operation,
// shows its progress and the restart question, and ends the command's
// message loop when it closes.
#pragma once

namespace qf {

// Runs the window (hidden with quiet, else topmost) until it is destroyed;
// the operation's exit code becomes the program's.
void ShowBootWimProgressWindow(bool quiet);

}  // namespace qf
