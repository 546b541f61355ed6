#include "drivers/Usb3Digest.h"

#include <wincrypt.h>

#include <memory>

#include "core/WinHandles.h"

namespace qf {
namespace {

class Hasher {
public:
    ~Hasher() {
        if (hash_) ::CryptDestroyHash(hash_);
        if (provider_) ::CryptReleaseContext(provider_, 0);
    }
    bool Begin(DWORD& error) {
        if (!::CryptAcquireContextW(&provider_, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) ||
            !::CryptCreateHash(provider_, CALG_SHA_256, 0, 0, &hash_)) {
            error = ::GetLastError();
            return false;
        }
        return true;
    }
    bool Add(const void* data, DWORD length, DWORD& error) {
        if (length == 0) return true;
        if (!::CryptHashData(hash_, static_cast<const BYTE*>(data), length, 0)) {
            error = ::GetLastError();
            return false;
        }
        return true;
    }
    bool End(std::string& hex, DWORD& error) {
        BYTE value[32];
        DWORD length = sizeof value;
        if (!::CryptGetHashParam(hash_, HP_HASHVAL, value, &length, 0) || length != sizeof value) {
            error = ::GetLastError();
            return false;
        }
        static const char kDigits[] = "0123456789abcdef";
        std::string out;
        for (BYTE b : value) {
            out += kDigits[b >> 4];
            out += kDigits[b & 15];
        }
        hex = std::move(out);
        return true;
    }

private:
    HCRYPTPROV provider_ = 0;
    HCRYPTHASH hash_ = 0;
};

}  // namespace

bool Sha256OfBytes(const std::string& bytes, std::string& hex, DWORD& error) {
    Hasher h;
    return h.Begin(error) && h.Add(bytes.data(), static_cast<DWORD>(bytes.size()), error) && h.End(hex, error);
}

bool Sha256OfFile(const std::wstring& path, std::string& hex, DWORD& error) {
    UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        error = ::GetLastError();
        return false;
    }
    Hasher h;
    if (!h.Begin(error)) return false;
    constexpr DWORD kChunk = 64 * 1024;
    auto buffer = std::make_unique<char[]>(kChunk);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.Get(), buffer.get(), kChunk, &got, nullptr)) {
            error = ::GetLastError();
            return false;
        }
        if (got == 0) break;
        if (!h.Add(buffer.get(), got, error)) return false;
    }
    return h.End(hex, error);
}

}  // namespace qf
