// Which Windows the program runs on, probed once during static set-up.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace qf {

struct HostInfo {
    int32_t major = 0;
    int32_t minor = 0;
    int32_t build = 0;
    int32_t updateRevision = 0;
    std::wstring displayVersion;
    std::wstring releaseId;
    std::wstring buildText;
    std::wstring productName;          // adjusted for Windows 11
    std::wstring registryProductName;  // as read
    bool native64 = false;             // PROCESSOR_ARCHITECTURE is AMD64
    bool wow64 = false;                // a 32-bit process on 64-bit Windows

    bool Is64BitWindows() const { return native64 || wow64; }
};

// What the probe reads, so that the rules can be tested without a registry.
struct HostFacts {
    std::wstring processorArchitecture;      // empty when missing or over 100 characters
    std::wstring processorArchitew6432;
    bool keyOpened = false;                  // ...\Windows NT\CurrentVersion in the 64-bit view
    std::optional<std::wstring> productName;
    std::optional<std::wstring> currentBuildNumber;
    std::optional<std::wstring> currentVersion;
    std::optional<uint32_t> currentMajorVersionNumber;
    std::optional<uint32_t> currentMinorVersionNumber;
    std::optional<std::wstring> releaseId;
    std::optional<std::wstring> displayVersion;
    std::optional<uint32_t> ubr;
    uint32_t getVersion = 0;                 // GetVersion's result, for the fall-back
};

HostInfo HostInfoFromFacts(const HostFacts& facts);
std::wstring VersionText(const HostInfo& host, bool withUpdateRevision);

bool IsWindowsXPOrLater(const HostInfo& host);
bool IsWindowsVistaOrLater(const HostInfo& host);
bool IsWindows7OrLater(const HostInfo& host);
bool IsWindows8OrLater(const HostInfo& host);
bool IsWindows10OrLater(const HostInfo& host);

// Reads the facts from this system (environment, registry, GetVersion).
HostFacts ReadHostFacts();
// Fills the process-wide record; run once during static set-up.
void ProbeHost();
const HostInfo& Host();

}  // namespace qf
