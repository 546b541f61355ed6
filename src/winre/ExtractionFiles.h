// The real system behind the extraction worker: DISM through one session
// with the program's DISM settings, and file tests that also reach files
// on the attached ISO's volume.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "winre/ExtractionWorker.h"

namespace qf {

class DismSession;

// The attributes and size of a file given by a drive path or a volume path
// (\\?\Volume{...}\...). False with the system error when it cannot be read.
bool ReadFileAttributesAnyPath(const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& data, DWORD& error);

// The worker's system on dism (which must outlive it).
ExtractionSystem RealExtractionSystem(DismSession& dism);

}  // namespace qf
