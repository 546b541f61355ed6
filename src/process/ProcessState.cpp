#include "process/ProcessState.h"

namespace qf {

ProcessState& Process() {
    static ProcessState state;
    return state;
}

}  // namespace qf
