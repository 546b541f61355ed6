#include "app/Dispatch.h"

namespace qf {

// The wizard frame is not built yet; the wizard path ends here.
void ShowWizard() {}

}  // namespace qf
