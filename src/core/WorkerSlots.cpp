#include "core/WorkerSlots.h"

namespace qf {

WorkerSlots& Workers() {
    static WorkerSlots slots;
    return slots;
}

}  // namespace qf
