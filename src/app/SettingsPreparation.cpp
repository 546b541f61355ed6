#include "app/Dispatch.h"

namespace qf {

// Creating QFWinPE.ini with its defaults and imports comes with the settings
// schema; until then the wizard path leaves the file as it is.
void PrepareSettingsFile() {}

void BuildDpiChoiceList() {}
void BuildTimeZoneList() {}

}  // namespace qf
