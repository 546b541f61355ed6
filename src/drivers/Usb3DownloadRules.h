// The decisions of the USB 3 driver download that need no system: the
// addresses, the digest setting, the progress position, the final outcome
// and the licence text rule. Free of Windows headers.
#pragma once
#include <cstdint>
#include <string>

namespace qf {

struct Usb3Addresses {
    std::wstring http;  // what is downloaded
    std::wstring ftp;   // only logged, for fetching the archive by hand
};

// From the web site setting ("https://host[:port]/path/"): always plain HTTP,
// since the digest guards the archive and Windows 7's internet functions often
// lack TLS 1.2. A site without a host gives empty addresses.
Usb3Addresses Usb3AddressesFor(const std::wstring& webSite);

// The expected digest: 64 hexadecimal digits, lower-cased; empty when the
// setting is anything else (an empty digest never matches).
std::string NormalDigest(const std::wstring& setting);
bool DigestMatches(const std::string& expectedNormal, const std::string& foundHex);

// The Content-Length header as a byte count; 0 when it is no positive
// decimal number (then the assumed size is used).
uint64_t ParseContentLength(const std::wstring& text);
inline constexpr uint64_t kUsb3AssumedSize = 11450595;

// trunc(received / size * 100) in single precision, in that order.
int32_t DownloadPosition(uint64_t received, uint64_t size);

enum class Usb3Outcome { Complete, Declined, Failed, Cancelled };
Usb3Outcome Usb3FinalOutcome(bool cancelled, bool failed, bool declined);
int32_t Usb3ResultCode(Usb3Outcome outcome);  // 0, 0, 2, 1

// The licence file as text mode reads it (CR LF as LF, a lone CR kept), at
// most kLicenceLimit bytes; false when fewer than kLicenceFloor remain.
inline constexpr size_t kLicenceLimit = 64000;
inline constexpr size_t kLicenceFloor = 26;
bool LicenceText(const std::string& fileBytes, std::string& text);

}  // namespace qf
