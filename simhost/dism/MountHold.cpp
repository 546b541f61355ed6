// mounthold.exe WIM FOLDER: holds a mounted WIM open as DISM does while it
// is mounted, sharing it for reading only, so that other programs' deletes,
// copies over it and renames of it fail with a sharing violation. Ends once
// the folder's row has left the mount table (or never appears in it).
#include <windows.h>

#include "SimDism.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    HANDLE wim = ::CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (wim == INVALID_HANDLE_VALUE) return 3;
    const std::wstring folder = argv[2];
    bool seen = false;
    // The mount writes the row after starting the holder.
    for (int waited = 0;; waited += 100) {
        bool listed = false;
        for (const simdism::Mount& m : simdism::LoadMounts())
            if (simdism::SamePath(m.folder, folder)) listed = true;
        if (listed) seen = true;
        if (seen ? !listed : waited > 30000) break;
        ::Sleep(100);
    }
    ::CloseHandle(wim);
    return 0;
}
