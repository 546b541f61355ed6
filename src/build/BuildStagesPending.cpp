// The stages whose content is still to be built: each does nothing yet,
// so that a build runs its frame with an image that is copied, mounted,
// saved and delivered unchanged.
#include "build/BuildStages.h"

#include "build/BuildRun.h"

namespace qf {


}  // namespace qf
