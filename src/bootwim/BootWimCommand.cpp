#include "bootwim/BootWimCommand.h"

namespace qf {

// The Boot WIM operation and its progress window are not part of the program
// yet: a valid command ends here, with the exit code its checks left (0).
void RunBootWimOperation(const CommandLine& line) { (void)line; }

}  // namespace qf
