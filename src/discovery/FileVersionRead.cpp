// Reading a file's version resource through the version library.
#include <windows.h>

#include <cwchar>
#include <vector>

#include "core/WinHandles.h"
#include "discovery/FileVersion.h"

namespace qf {

bool ReadFileVersion(const std::wstring& path, FileVersion& version, bool withProductVersion) {
    version = FileVersion{};
    if (path.empty()) return false;
    WIN32_FIND_DATAW found{};
    UniqueFindHandle find(::FindFirstFileW(path.c_str(), &found));
    if (!find) {
        version.status = kVersionFileMissing;
        return false;
    }
    find.Reset();
    version.status = kVersionNoResource;

    DWORD ignored = 0;
    DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return false;
    std::vector<BYTE> block(size);
    if (!::GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return false;

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedLength = 0;
    if (!::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedLength) || !fixed ||
        fixedLength < sizeof(VS_FIXEDFILEINFO))
        return false;
    version.major = HIWORD(fixed->dwFileVersionMS);
    version.minor = LOWORD(fixed->dwFileVersionMS);
    version.build = HIWORD(fixed->dwFileVersionLS);
    version.revision = LOWORD(fixed->dwFileVersionLS);

    if (withProductVersion) {
        std::vector<VersionTranslation> translations;
        WORD* pairs = nullptr;
        UINT pairsLength = 0;
        if (::VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&pairs),
                             &pairsLength) && pairs) {
            for (UINT i = 0; i + 1 < pairsLength / sizeof(WORD); i += 2) translations.push_back({pairs[i], pairs[i + 1]});
        }
        version.productVersion = FindProductVersion(translations, [&](const std::wstring& key) -> std::optional<std::wstring> {
            wchar_t* text = nullptr;
            UINT length = 0;  // characters
            if (!::VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&text), &length) || !text)
                return std::nullopt;
            return std::wstring(text, ::wcsnlen(text, length));
        });
    }
    version.status = kVersionRead;
    return true;
}

}  // namespace qf
