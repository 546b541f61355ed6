// The probe's rules on plain values.
#include <cwchar>
#include <cwctype>

#include "core/HostInfo.h"
#include "core/IniText.h"

namespace qf {

namespace {
bool IsAmd64(const std::wstring& value) { return NamesEqual(value, L"AMD64"); }

// Number at the start of text, as wcstol would read it.
int32_t Number(std::wstring_view text) { return ParseLeadingInt(text); }
}  // namespace

HostInfo HostInfoFromFacts(const HostFacts& f) {
    HostInfo h;
    h.native64 = IsAmd64(f.processorArchitecture);
    if (!h.native64) h.wow64 = IsAmd64(f.processorArchitew6432);

    if (f.keyOpened) {
        if (f.productName && !f.productName->empty())
            h.productName = h.registryProductName = *f.productName;
        else
            h.productName = h.registryProductName = L"Windows";
        if (f.currentBuildNumber) {
            h.buildText = *f.currentBuildNumber;
            if (!h.buildText.empty()) h.build = Number(h.buildText);
        }
        int32_t major = 0, minor = 0;
        if (f.currentVersion) {
            const std::wstring& v = *f.currentVersion;
            major = Number(v);
            size_t dot = v.find(L'.');
            minor = dot == std::wstring::npos ? 0 : Number(std::wstring_view(v).substr(dot + 1));
        }
        if (f.currentMajorVersionNumber) {
            auto m = static_cast<int32_t>(*f.currentMajorVersionNumber);
            auto n = static_cast<int32_t>(f.currentMinorVersionNumber.value_or(0));
            if (m > 6 || (m == 6 && n > 3)) {
                h.releaseId = f.releaseId.value_or(L"");
                h.displayVersion = f.displayVersion.value_or(L"");
                h.updateRevision = static_cast<int32_t>(f.ubr.value_or(0));
                major = m;
                minor = n;
            }
        }
        if (major != 0) {
            h.major = major;
            h.minor = minor;
        }
    }
    if (h.major == 10 && h.build >= 22000) {
        size_t at = h.productName.find(L" 10");
        if (at != std::wstring::npos) h.productName.replace(at, 3, L" 11");
    }
    if (h.major == 0) {
        h.major = static_cast<int32_t>(f.getVersion & 0xFF);
        h.minor = static_cast<int32_t>((f.getVersion >> 8) & 0xFF);
    }
    return h;
}

std::wstring VersionText(const HostInfo& host, bool withUpdateRevision) {
    std::wstring text = std::to_wstring(host.major) + L"." + std::to_wstring(host.minor);
    if (!host.buildText.empty()) {
        text += L"." + host.buildText;
        if (withUpdateRevision && host.updateRevision > 0) text += L"." + std::to_wstring(host.updateRevision);
    }
    if (!host.displayVersion.empty())
        text += L" " + host.displayVersion;
    else if (!host.releaseId.empty())
        text += L"-" + host.releaseId;
    return text;
}

bool IsWindowsXPOrLater(const HostInfo& h) { return h.major > 5 || (h.major == 5 && h.minor >= 1); }
bool IsWindowsVistaOrLater(const HostInfo& h) { return h.major > 5; }
bool IsWindows7OrLater(const HostInfo& h) { return h.major > 6 || (h.major == 6 && h.minor >= 1); }
bool IsWindows8OrLater(const HostInfo& h) { return h.major > 6 || (h.major == 6 && h.minor >= 2); }
bool IsWindows10OrLater(const HostInfo& h) { return h.major > 9; }

}  // namespace qf
