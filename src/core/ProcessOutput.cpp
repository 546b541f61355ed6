#include "core/ProcessOutput.h"

namespace qf {

ProcessOutput& LastProcessOutput() {
    static ProcessOutput output;
    return output;
}

}  // namespace qf
