#include "app/UnattendedBuild.h"

namespace qf {

// The build pipeline and its sheet are not part of the program yet: a valid
// build command ends here, with the exit code its checks left (0).
void RunUnattendedBuild(UnattendedEntry entry) { (void)entry; }

}  // namespace qf
