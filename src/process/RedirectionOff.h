// File-system redirection off for the life of the object: a 32-bit program
// on 64-bit Windows then sees the real System32 (the 64-bit tools, and
// System32\Recovery) instead of SysWOW64. The switch is per thread, so the
// object lives on the stack of the thread that needs it. Without the
// optional functions (32-bit Windows) it does nothing.
#pragma once
#include <windows.h>

#include "process/OptionalFunctions.h"

namespace qf {

class RedirectionOff {
public:
    RedirectionOff() {
        const OptionalFunctions& f = Optional();
        if (f.wow64DisableFsRedirection && f.wow64RevertFsRedirection)
            off_ = f.wow64DisableFsRedirection(&old_) != FALSE;
    }
    ~RedirectionOff() {
        if (off_) Optional().wow64RevertFsRedirection(old_);
    }
    RedirectionOff(const RedirectionOff&) = delete;
    RedirectionOff& operator=(const RedirectionOff&) = delete;

private:
    PVOID old_ = nullptr;
    bool off_ = false;
};

}  // namespace qf
