// SHA-256 through CryptoAPI (advapi32, from Windows XP SP3 on): the newer
// hashing library exists only from Vista, and importing it would stop the
// program on XP.
#pragma once
#include <windows.h>

#include <string>

namespace qf {

// Lower-case hex digest of bytes; false when the provider is missing.
bool Sha256OfBytes(const std::string& bytes, std::string& hex, DWORD& error);
// The file is read in chunks; false with the system error when it cannot be read.
bool Sha256OfFile(const std::wstring& path, std::string& hex, DWORD& error);

}  // namespace qf
