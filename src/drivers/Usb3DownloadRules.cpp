#include "drivers/Usb3DownloadRules.h"

#include <algorithm>
#include <cwctype>

namespace qf {

Usb3Addresses Usb3AddressesFor(const std::wstring& webSite) {
    std::wstring rest = webSite;
    size_t scheme = rest.find(L"://");
    if (scheme != std::wstring::npos) rest = rest.substr(scheme + 3);
    size_t slash = rest.find(L'/');
    std::wstring authority = rest.substr(0, slash);
    std::wstring path = slash == std::wstring::npos ? L"/" : rest.substr(slash);
    if (path.back() != L'/') path += L'/';
    std::wstring host = authority.substr(0, authority.find(L':'));
    if (host.empty()) return {};
    return {L"http://" + authority + path + L"downloads/thirdparty/Win7PEUSB3.zip",
            L"ftp://" + host + L"/thirdparty/Win7PEUSB3.zip"};
}

std::string NormalDigest(const std::wstring& setting) {
    if (setting.size() != 64) return {};
    std::string out;
    for (wchar_t c : setting) {
        if (!std::iswxdigit(c) || c > 0x7F) return {};
        out += static_cast<char>(std::towlower(c));
    }
    return out;
}

bool DigestMatches(const std::string& expectedNormal, const std::string& foundHex) {
    if (expectedNormal.size() != 64 || foundHex.size() != 64) return false;
    for (size_t i = 0; i < 64; ++i) {
        char f = foundHex[i];
        if (f >= 'A' && f <= 'F') f = static_cast<char>(f - 'A' + 'a');
        if (f != expectedNormal[i]) return false;
    }
    return true;
}

uint64_t ParseContentLength(const std::wstring& text) {
    size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos) return 0;
    size_t last = text.find_last_not_of(L" \t");
    uint64_t value = 0;
    for (size_t i = first; i <= last; ++i) {
        if (text[i] < L'0' || text[i] > L'9') return 0;
        value = value * 10 + static_cast<uint64_t>(text[i] - L'0');
        if (value > (1ull << 40)) return 0;  // no archive is that big
    }
    return value;
}

int32_t DownloadPosition(uint64_t received, uint64_t size) {
    if (size == 0) return 0;
    // NB: volatile keeps each step in single precision on the x87 as well.
    volatile float r = static_cast<float>(received);
    volatile float s = static_cast<float>(size);
    volatile float q = r / s;
    volatile float p = q * 100.0f;
    return static_cast<int32_t>(p);
}

Usb3Outcome Usb3FinalOutcome(bool cancelled, bool failed, bool declined) {
    if (cancelled) return Usb3Outcome::Cancelled;
    if (failed) return Usb3Outcome::Failed;
    if (declined) return Usb3Outcome::Declined;
    return Usb3Outcome::Complete;
}

int32_t Usb3ResultCode(Usb3Outcome outcome) {
    switch (outcome) {
        case Usb3Outcome::Cancelled: return 1;
        case Usb3Outcome::Failed: return 2;
        default: return 0;
    }
}

bool LicenceText(const std::string& fileBytes, std::string& text) {
    std::string out;
    out.reserve(std::min(fileBytes.size(), kLicenceLimit));
    for (size_t i = 0; i < fileBytes.size() && out.size() < kLicenceLimit; ++i) {
        if (fileBytes[i] == '\r' && i + 1 < fileBytes.size() && fileBytes[i + 1] == '\n') continue;
        out += fileBytes[i];
    }
    if (out.size() < kLicenceFloor) return false;
    text = std::move(out);
    return true;
}

}  // namespace qf
