/*
 * Checks how Wi-Fi profiles get from the WLAN API and from XML files into a registry hive file.
 * The first tests cover the file rules on plain strings. The others run ExportWiFiProfiles with a
 * table of fake WLAN functions that read their answers from one shared FakeWlan and record there
 * what the export did. The result is then read back by loading the hive below HKEY_LOCAL_MACHINE,
 * and the log lines, handles and memory blocks are compared as well. The fixture must set the
 * shared pointer before a fake function runs.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "build/OfflineHive.h"
#include "core/BuildLog.h"
#include "core/HostInfo.h"
#include "core/TextCodec.h"
#include "drivers/WiFiExport.h"
#include "drivers/WiFiExportRules.h"
#include "process/OptionalFunctions.h"
#include "support/TestFiles.h"

using namespace qf;
using qf::test::TempDir;
using qf::test::WriteBytes;

namespace {

// ---- The file rules (no system) -------------------------------------------

std::string Profile(const std::string& name, const std::string& mode, int leadLines = 0) {
    std::string text;
    for (int i = 0; i < leadLines; ++i) text += "<!-- line -->\n";
    return text + "<?xml version=\"1.0\"?>\n<WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\">\n"
                  "\t<name>" + name + "</name>\n\t<connectionMode>" + mode + "</connectionMode>\n</WLANProfile>\n";
}

TEST(WiFiProfileFile, Rules) {
    // Longer than two pieces of 1279 characters, so this one line uses up three of the first five
    // pieces in which the marker is looked for.
    const std::string longLine(3000, 'x');
    struct Case {
        const char* what;
        std::string bytes;
        bool counts;
        std::wstring name;
        bool connect;
    } cases[] = {
        {"plain", Profile("HomeNet", "auto"), true, L"HomeNet", true},
        {"manual mode", Profile("HomeNet", "manual"), true, L"HomeNet", false},
        {"mode in another case", Profile("HomeNet", "AUTO"), true, L"HomeNet", true},
        // The first line names the file's XML, the marker on line 5 of it.
        {"marker on line 5", Profile("Five", "auto", 3), true, L"Five", true},
        {"marker on line 6", Profile("Six", "auto", 4), false, L"", false},
        {"marker in lower case", "<wlanprofile>\n<name>low</name>\n</wlanprofile>", true, L"low", false},
        {"no name line", "<WLANProfile>\n<SSIDConfig/>\n</WLANProfile>\n", true, L"", false},
        {"name tags over two lines", "<WLANProfile>\n<name>split\n</name>\n</WLANProfile>\n", true, L"", false},
        {"name in its own case, tags in another", "<WLANProfile><NAME>MiXed Case</Name></WLANProfile>", true,
         L"MiXed Case", false},
        {"first name line wins", "<WLANProfile>\n<name>first</name>\n<name>second</name>\n", true, L"first", false},
        {"entities", "<WLANProfile>\n<name>Tom &amp; Jerry &lt;&gt;&quot;&apos; &#233;&#x263A;&bogus; &#;</name>\n",
         true, L"Tom & Jerry <>\"' \u00e9\u263a&bogus; &#;", false},
        {"signature and UTF-8", "\xEF\xBB\xBF<WLANProfile>\r\n<name>Caf\xC3\xA9 \xC3\x9C</name>\r\n", true,
         L"Caf\u00e9 \u00dc", false},
        {"empty file", "", false, L"", false},
        // A long first line comes in three pieces, so the marker is on the fourth.
        {"marker after a long line", longLine + "\n<WLANProfile>\n<name>late</name>\n", true, L"late", false},
        {"marker after two long lines", longLine + "\n" + longLine + "\n<WLANProfile>\n<name>n</name>\n", false,
         L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProfileFile file = ReadProfileFile(c.bytes);
        EXPECT_EQ(file.counts, c.counts);
        EXPECT_EQ(file.name, c.name);
        EXPECT_EQ(file.connect, c.connect);
        if (file.counts) {
            // The expected XML is the file without its UTF-8 signature and with CR LF turned into
            // LF; entities such as &amp; remain as written, although the name is decoded.
            std::string expected = c.bytes.substr(0, 3) == "\xEF\xBB\xBF" ? c.bytes.substr(3) : c.bytes;
            // Removes the CR of one pair in each round, so the search runs out of pairs and the
            // loop ends.
            for (size_t at; (at = expected.find("\r\n")) != std::string::npos;) expected.erase(at, 1);
            EXPECT_EQ(file.xml, Utf8ToWide(expected));
        } else {
            EXPECT_TRUE(file.xml.empty());
        }
    }
}

TEST(WiFiProfileFile, PiecesAndKeyNames) {
    const std::string line(3000, 'y');
    // 3000 characters split into 1279, 1279 and 442, and the last of these takes the line end with
    // it.
    std::vector<std::wstring> pieces = ProfileFilePieces(line + "\r\nend\rlone");
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0].size(), 1279u);
    EXPECT_EQ(pieces[1].size(), 1279u);
    EXPECT_EQ(pieces[2], std::wstring(3000 - 2 * 1279, L'y') + L"\n");
    // A lone CR does not end a piece; only LF or the length limit does.
    EXPECT_EQ(pieces[3], L"end\rlone");
    EXPECT_TRUE(ProfileFilePieces("").empty());
    EXPECT_TRUE(ProfileFilePieces("\xEF\xBB\xBF").empty());

    // Three digits are the least, not the most: number 1000 simply gets a longer name.
    EXPECT_EQ(ProfileKeyName(1), L"Profile001");
    EXPECT_EQ(ProfileKeyName(42), L"Profile042");
    EXPECT_EQ(ProfileKeyName(999), L"Profile999");
    EXPECT_EQ(ProfileKeyName(1000), L"Profile1000");
    // Decoding is done once, so &amp;amp; becomes &amp; and not a bare ampersand. D800 is half of
    // a surrogate pair and 1114112 is one past the last code point 10FFFF; both references stay as
    // text.
    EXPECT_EQ(DecodeXmlText(L"&amp;amp; &#65;&#x42;&#X43; &#xD800; &#1114112; &"), L"&amp; ABC &#xD800; &#1114112; &");
}

// ---- The export over a fake WLAN API ------------------------------------

struct FakeProfile {
    std::wstring name;
    std::wstring clearXml;      // with flag 4
    std::wstring protectedXml;  // without
};
struct FakeInterface {
    std::wstring description;
    bool connected = false;
    // The name that FakeQuery reports. It counts only when it equals the name of one of the
    // profiles.
    std::wstring connectedProfile;
    std::vector<FakeProfile> profiles;
};

// The system as the fake shows it, its failures, and what the export did.
struct FakeWlan {
    std::vector<FakeInterface> interfaces;
    DWORD openError = 0, enumError = 0, queryError = 0, listError = 0;
    // -1 fits no interface, so listError has no effect until a test names an index here.
    int listErrorInterface = -1;
    std::wstring getErrorProfile;  // WlanGetProfile of this one fails with 1168
    DWORD writtenBackFlags = 2;    // what the system writes into *pdwFlags

    // opens and closes count calls, including those that fail. badFrees counts blocks given back
    // that were not handed out or were already returned.
    int opens = 0, closes = 0, badFrees = 0;
    // Blocks handed out and not yet freed; the set has to be empty after an export.
    std::set<void*> blocks;
    std::vector<DWORD> getFlagsIn;
};
// The WLAN functions are plain function pointers without room for an object, so they reach their
// data through this global. The fixture sets it before each test and clears it after.
FakeWlan* fake = nullptr;
// An arbitrary value that is not null; the fakes refuse another handle, so a client handle passed
// on wrongly shows up as an error.
const HANDLE kClient = reinterpret_cast<HANDLE>(0x51);

// Zeroed memory, so fields that a fake does not fill read as 0. Each block is noted for FakeFree
// to check.
void* Allocate(size_t bytes) {
    void* block = ::calloc(1, bytes);
    fake->blocks.insert(block);
    return block;
}

GUID InterfaceGuid(DWORD index) {
    // The index is added to the first field, which lets InterfaceIndex find the interface again by
    // comparing whole GUIDs.
    GUID guid{0x6a1b2c00u + index, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
    return guid;
}
int InterfaceIndex(const GUID* guid) {
    for (size_t i = 0; i < fake->interfaces.size(); ++i) {
        const GUID expected = InterfaceGuid(static_cast<DWORD>(i));
        if (guid && ::memcmp(guid, &expected, sizeof(GUID)) == 0) return static_cast<int>(i);
    }
    // Reached for a null GUID or one that no interface has; the callers turn it into
    // ERROR_INVALID_PARAMETER.
    return -1;
}
// The name fields hold 256 characters; lstrcpynW cuts a longer text at 255 and adds the
// terminator.
void CopyName(WCHAR* field, const std::wstring& text) { ::lstrcpynW(field, text.c_str(), 256); }

DWORD WINAPI FakeOpen(DWORD version, PVOID, PDWORD negotiated, PHANDLE client) {
    fake->opens++;
    // Returns before the handle is set, so after a failed open the export has nothing to close.
    if (fake->openError) return fake->openError;
    if (version != 2) return ERROR_INVALID_PARAMETER;
    *negotiated = 2;
    *client = kClient;
    return 0;
}
DWORD WINAPI FakeClose(HANDLE client, PVOID) {
    fake->closes++;
    return client == kClient ? 0 : ERROR_INVALID_HANDLE;
}
DWORD WINAPI FakeEnum(HANDLE client, PVOID, PWLAN_INTERFACE_INFO_LIST* list) {
    if (client != kClient) return ERROR_INVALID_HANDLE;
    if (fake->enumError) return fake->enumError;
    // The block has room for at least one entry, even with no interfaces, because the structure
    // itself declares one.
    const size_t count = fake->interfaces.size();
    auto* out = static_cast<PWLAN_INTERFACE_INFO_LIST>(
        Allocate(offsetof(WLAN_INTERFACE_INFO_LIST, InterfaceInfo) + (count ? count : 1) * sizeof(WLAN_INTERFACE_INFO)));
    out->dwNumberOfItems = static_cast<DWORD>(count);
    for (size_t i = 0; i < count; ++i) {
        out->InterfaceInfo[i].InterfaceGuid = InterfaceGuid(static_cast<DWORD>(i));
        CopyName(out->InterfaceInfo[i].strInterfaceDescription, fake->interfaces[i].description);
        out->InterfaceInfo[i].isState =
            fake->interfaces[i].connected ? wlan_interface_state_connected : wlan_interface_state_disconnected;
    }
    *list = out;
    return 0;
}
DWORD WINAPI FakeQuery(HANDLE client, const GUID* guid, WLAN_INTF_OPCODE code, PVOID, PDWORD size, PVOID* data,
                       PWLAN_OPCODE_VALUE_TYPE type) {
    int index = InterfaceIndex(guid);
    // Answers this one question only; another opcode is refused, so a change in what the export
    // asks for would be noticed.
    if (client != kClient || index < 0 || code != wlan_intf_opcode_current_connection) return ERROR_INVALID_PARAMETER;
    if (fake->queryError) return fake->queryError;
    auto* attributes = static_cast<PWLAN_CONNECTION_ATTRIBUTES>(Allocate(sizeof(WLAN_CONNECTION_ATTRIBUTES)));
    attributes->isState = wlan_interface_state_connected;
    CopyName(attributes->strProfileName, fake->interfaces[index].connectedProfile);
    *size = sizeof(WLAN_CONNECTION_ATTRIBUTES);
    *data = attributes;
    // The type pointer is optional in the API, so a null one is accepted.
    if (type) *type = wlan_opcode_value_type_query_only;
    return 0;
}
DWORD WINAPI FakeList(HANDLE client, const GUID* guid, PVOID, PWLAN_PROFILE_INFO_LIST* list) {
    int index = InterfaceIndex(guid);
    if (client != kClient || index < 0) return ERROR_INVALID_PARAMETER;
    // The error applies to one interface, which shows whether the export goes on with the next.
    if (index == fake->listErrorInterface) return fake->listError;
    const auto& profiles = fake->interfaces[index].profiles;
    auto* out = static_cast<PWLAN_PROFILE_INFO_LIST>(
        Allocate(sizeof(WLAN_PROFILE_INFO_LIST) + profiles.size() * sizeof(WLAN_PROFILE_INFO)));
    out->dwNumberOfItems = static_cast<DWORD>(profiles.size());
    for (size_t i = 0; i < profiles.size(); ++i) {
        CopyName(out->ProfileInfo[i].strProfileName, profiles[i].name);
        out->ProfileInfo[i].dwFlags = fake->writtenBackFlags;
    }
    *list = out;
    return 0;
}
DWORD WINAPI FakeGet(HANDLE client, const GUID* guid, LPCWSTR name, PVOID, LPWSTR* xml, DWORD* flags, PDWORD access) {
    int index = InterfaceIndex(guid);
    if (client != kClient || index < 0 || !xml) return ERROR_INVALID_PARAMETER;
    // Noted before anything can fail, with FFFFFFFF for a null pointer, so that the list shows
    // what the caller passed in and not what came back.
    fake->getFlagsIn.push_back(flags ? *flags : 0xFFFFFFFFu);
    if (name == fake->getErrorProfile) return ERROR_NOT_FOUND;
    for (const FakeProfile& p : fake->interfaces[index].profiles) {
        if (p.name != name) continue;
        // Flag 4 decides which form the caller gets: the key in clear text or the protected one.
        const bool clear = flags && (*flags & WLAN_PROFILE_GET_PLAINTEXT_KEY);
        const std::wstring& text = clear ? p.clearXml : p.protectedXml;
        auto* out = static_cast<wchar_t*>(Allocate((text.size() + 1) * sizeof(wchar_t)));
        ::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        *xml = out;
        // Overwrites the caller's variable as the real function does. An export that used the same
        // variable again for the next profile would ask with 2 in place of 4 and get the protected
        // key.
        if (flags) *flags = fake->writtenBackFlags;
        if (access) *access = 0x20000;
        return 0;
    }
    return ERROR_NOT_FOUND;
}
VOID WINAPI FakeFree(PVOID block) {
    // An unknown block is counted and not freed, so a double free becomes a failed check instead
    // of a damaged heap. A null pointer counts as well.
    if (!fake->blocks.erase(block)) {
        fake->badFrees++;
        return;
    }
    ::free(block);
}

// Returns the complete table by value, so a test can set one member to null in its own copy.
WlanCalls FakeCalls() {
    WlanCalls calls;
    calls.openHandle = FakeOpen;
    calls.closeHandle = FakeClose;
    calls.enumInterfaces = FakeEnum;
    calls.queryInterface = FakeQuery;
    calls.getProfileList = FakeList;
    calls.getProfile = FakeGet;
    calls.freeMemory = FakeFree;
    return calls;
}

FakeProfile Network(const std::wstring& name, const std::wstring& key) {
    // Both forms share this start and differ only in what follows, so a comparison of the XML
    // tells which of the two was exported.
    const std::wstring head = L"<WLANProfile><name>" + name + L"</name><sharedKey><keyType>passPhrase</keyType>";
    return {name, head + L"<protected>false</protected><keyMaterial>" + key + L"</keyMaterial></sharedKey></WLANProfile>",
            head + L"<protected>true</protected><keyMaterial>01000000D08C9DDF</keyMaterial></sharedKey></WLANProfile>"};
}

struct ExportedProfile {
    std::wstring key;
    DWORD connect = 0, systemProfile = 0;
    std::wstring name, xml;
    // Compares the key name too, so a gap or a different order in the numbering makes the lists
    // unequal.
    bool operator==(const ExportedProfile& o) const {
        return key == o.key && connect == o.connect && systemProfile == o.systemProfile && name == o.name && xml == o.xml;
    }
};
// Found by GoogleTest through the type's namespace and used in failure messages; the XML is cut to
// 80 characters to keep these readable.
void PrintTo(const ExportedProfile& p, std::ostream* os) {
    *os << WideToUtf8(p.key) << " connect=" << p.connect << " system=" << p.systemProfile << " name="
        << WideToUtf8(p.name) << " xml=" << WideToUtf8(p.xml.substr(0, 80));
}

struct ExportedHive {
    bool loaded = false;
    // 99 is no value the tests expect, so a hive that could not be opened is not mistaken for one
    // with zeros.
    DWORD autoConnect = 99, profileCount = 99;
    std::vector<ExportedProfile> profiles;
};

std::wstring ReadText(HKEY key, const wchar_t* name) {
    DWORD type = 0, bytes = 0;
    // The first query asks for type and size only. A missing value or one that is no string gives
    // "?", which differs from an empty string.
    if (::RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS || type != REG_SZ) return L"?";
    // One character more than the value needs, so the text ends in a zero even if the registry
    // data has no terminator.
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    ::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&text[0]), &bytes);
    text.resize(::wcslen(text.c_str()));
    return text;
}
DWORD ReadNumber(HKEY key, const wchar_t* name) {
    DWORD value = 99, type = 0, bytes = sizeof(value);
    // 98 marks a value that is missing or not a DWORD, apart from the 99 of a hive that was not
    // read.
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return 98;
    return value;
}

// The hive file as the image will hold it, loaded for reading only.
ExportedHive ReadHive(const std::wstring& path) {
    ExportedHive hive;
    // The process ID keeps the mount name apart from that of another test run at the same time.
    const std::wstring name = L"QFWiFiTest_" + std::to_wstring(::GetCurrentProcessId());
    LONG error = 0;
    if (!qf::test::Exists(path) || !LoadHive(name, path, true, error)) return hive;
    hive.loaded = true;
    // This handle and those of the subkeys must be closed before the unload below, which fails
    // while a key of the hive is open and would leave the file in use.
    HKEY root = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, name.c_str(), 0, KEY_READ, &root) == ERROR_SUCCESS) {
        hive.autoConnect = ReadNumber(root, L"AutoConnect");
        hive.profileCount = ReadNumber(root, L"ProfileCount");
        wchar_t sub[256];
        for (DWORD i = 0;; ++i) {
            // RegEnumKeyExW replaces the length with that of the name it found, so it has to be
            // set again for each subkey.
            DWORD length = 256;
            if (::RegEnumKeyExW(root, i, sub, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            HKEY key = nullptr;
            if (::RegOpenKeyExW(root, sub, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
            hive.profiles.push_back({sub, ReadNumber(key, L"Connect"), ReadNumber(key, L"SystemProfile"),
                                     ReadText(key, L"Name"), ReadText(key, L"Profile")});
            ::RegCloseKey(key);
        }
        ::RegCloseKey(root);
    }
    ::RegUnLoadKeyW(HKEY_LOCAL_MACHINE, name.c_str());
    return hive;
}

// Keys below HKEY_LOCAL_MACHINE that this process's stores made and left.
std::vector<std::wstring> LeftStoreKeys() {
    // The underscore after the process ID matters: without it, process 12 would also count the
    // keys of process 123.
    const std::wstring prefix = L"QFWinPE_CVW_Data_" + std::to_wstring(::GetCurrentProcessId()) + L"_";
    std::vector<std::wstring> left;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD length = 256;
        if (::RegEnumKeyExW(HKEY_LOCAL_MACHINE, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // Searching backwards from position 0 can match only at the start, so this means "begins
        // with".
        if (std::wstring(name).rfind(prefix, 0) == 0) left.push_back(name);
    }
    return left;
}

// Gives each test its own folder for log, hive and XML files and a fresh FakeWlan. The log
// settings are global, so they are saved in SetUp and put back in TearDown.
class WiFiExport : public ::testing::Test {
protected:
    void SetUp() override {
        // The binding that follows takes the result of this probe through Host(), so the order
        // matters.
        ProbeHost();
        BindOptionalFunctions(Host(), SystemLibraryAccess(), Optional());
        saved_ = BuildLog::Settings();
        BuildLog::SetPath(dir_.File(L"export.log"));
        BuildLog::SetSettings({true, false, 1});
        ::CreateDirectoryW(Files().c_str(), nullptr);
        fake_ = FakeWlan{};
        fake = &fake_;
    }
    void TearDown() override {
        BuildLog::SetSettings(saved_);
        BuildLog::SetPath(L"");
        fake = nullptr;
    }
    // The hive is in the temporary folder itself and the XML files in the subfolder program, so
    // the search for profile files does not meet the hive or the log.
    std::wstring HivePath() const { return dir_.File(L"Wi-Fi-Profiles"); }
    std::wstring Files() const { return dir_.File(L"program"); }
    void File(const std::wstring& name, const std::string& bytes) { WriteBytes(Files() + L"\\" + name, bytes); }

    // The export's log lines, without their time.
    std::vector<std::string> LogTexts() {
        std::vector<std::string> texts;
        std::string log = qf::test::ReadBytes(dir_.File(L"export.log"));
        if (log.substr(0, 3) == "\xEF\xBB\xBF") log.erase(0, 3);
        size_t start = 0;
        // Takes complete lines only; text after the last CR LF is not returned. The log is deleted
        // at the end, so the next call sees only what was written since.
        for (size_t end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2) {
            std::string line = log.substr(start, end - start);
            // Cuts at the first " - " only, so a dash later in the message stays.
            size_t dash = line.find(" - ");
            texts.push_back(dash == std::string::npos ? line : line.substr(dash + 3));
        }
        ::DeleteFileW(dir_.File(L"export.log").c_str());
        return texts;
    }

    int Export(const WiFiExportOptions& given, const WlanCalls& calls = FakeCalls()) {
        WiFiExportOptions options = given;
        // Overwrites the folder given by the caller, which is why the tests can leave that option
        // empty.
        options.fileFolder = Files();
        return ExportWiFiProfiles(HivePath(), calls, options);
    }

    // What every export leaves, whatever it exported.
    void ExpectCleanEnd(bool opened) {
        EXPECT_TRUE(fake_.blocks.empty()) << fake_.blocks.size() << " blocks outstanding";
        EXPECT_EQ(fake_.badFrees, 0);
        // A handle that was opened must be closed exactly once, also on the error paths, and one
        // that was not opened must not be closed.
        EXPECT_EQ(fake_.closes, opened ? 1 : 0);
        EXPECT_FALSE(qf::test::Exists(HivePath() + L".tmp"));
        EXPECT_EQ(LeftStoreKeys(), std::vector<std::wstring>{});
    }

    TempDir dir_;
    FakeWlan fake_;
    LogSettings saved_;
};

// Three different keys with a common start, so the tests can look for "<keyMaterial>qfkey-" in
// each profile.
const std::wstring kHomeKey = L"qfkey-1-7731", kOfficeKey = L"qfkey-2-7731", kCafeKey = L"qfkey-3-7731";

FakeInterface Wireless(bool connected, std::vector<FakeProfile> profiles, const std::wstring& to = L"HomeNet") {
    // The profile name is dropped for an interface that is not connected, whatever the caller
    // passes.
    return {L"Wireless A", connected, connected ? to : L"", std::move(profiles)};
}

TEST_F(WiFiExport, SourcesFailuresAndNumbering) {
    const ExportedProfile home{L"Profile001", 1, 1, L"HomeNet", Network(L"HomeNet", kHomeKey).clearXml};
    // Has a signature, CR LF line ends and an entity in its name, so a single file goes through
    // all three conversions.
    const std::string lab = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<WLANProfile>\r\n\t<name>Tom &amp; Jerry</name>\r\n"
                            "\t<connectionMode>auto</connectionMode>\r\n</WLANProfile>\r\n";
    const std::wstring labXml =
        L"<?xml version=\"1.0\"?>\n<WLANProfile>\n\t<name>Tom &amp; Jerry</name>\n\t<connectionMode>auto</connectionMode>\n"
        L"</WLANProfile>\n";
    // Each row gives the system's state and the files, and then what must come out: return value,
    // log, hive content, and whether the handle was opened and so has to be closed. In the
    // expected profiles the first number is Connect and the second SystemProfile, which is 0 for a
    // profile from a file.
    struct Case {
        const char* what;
        int type;
        bool clearText;
        std::function<void(FakeWlan&)> system;
        std::map<std::wstring, std::string> files;
        int result;
        std::vector<std::string> log;
        std::vector<ExportedProfile> profiles;
        bool opened;
    } cases[] = {
        {"type 1, two networks, one connected", kWiFiSystemOnly, true,
         [](FakeWlan& w) {
             w.interfaces = {Wireless(true, {Network(L"Office", kOfficeKey), Network(L"HomeNet", kHomeKey)})};
         },
         {{L"Wi-Fi-Lab.xml", lab}},  // not read for type 1
         2,
         {"Exporting Wi-Fi profiles", "Interface [0]: Wireless A (connected)", "Profile: Office (exported)",
          "Profile: HomeNet (exported) (connected)"},
         {{L"Profile001", 0, 1, L"Office", Network(L"Office", kOfficeKey).clearXml},
          {L"Profile002", 1, 1, L"HomeNet", Network(L"HomeNet", kHomeKey).clearXml}},
         true},
        {"type 0, a system profile and a file", kWiFiSystemAndFiles, true,
         [](FakeWlan& w) { w.interfaces = {Wireless(true, {Network(L"HomeNet", kHomeKey)})}; },
         {{L"Wi-Fi-Lab.xml", lab}, {L"Wi-Fi-Nameless.xml", "<WLANProfile>\n</WLANProfile>\n"},
          {L"Wi-Fi-Late.xml", Profile("Late", "auto", 4)}, {L"Other.xml", Profile("Other", "auto")}},
         2,
         {"Exporting Wi-Fi profiles", "Interface [0]: Wireless A (connected)", "Profile: HomeNet (exported) (connected)",
          "Exporting Wi-Fi profile files", "Exporting: Wi-Fi-Lab.xml", "Profile: Tom & Jerry (exported)"},
         {home, {L"Profile002", 1, 0, L"Tom & Jerry", labXml}},
         true},
        {"type 2, files only, none that counts", kWiFiFilesOnly, true,
         [](FakeWlan& w) { w.interfaces = {Wireless(true, {Network(L"HomeNet", kHomeKey)})}; },
         {{L"Wi-Fi-Late.xml", Profile("Late", "auto", 4)}},
         0,
         {"Exporting Wi-Fi profile files", "No profiles exported"},
         {},
         false},
        {"clear text off: the protected form", kWiFiSystemOnly, false,
         [](FakeWlan& w) { w.interfaces = {Wireless(false, {Network(L"HomeNet", kHomeKey)})}; },
         {},
         1,
         {"Exporting Wi-Fi profiles", "Interface [0]: Wireless A (not connected)", "Profile: HomeNet (exported)"},
         {{L"Profile001", 0, 1, L"HomeNet", Network(L"HomeNet", kHomeKey).protectedXml}},
         true},
        {"no interfaces, no files", kWiFiSystemAndFiles, true, [](FakeWlan&) {}, {}, 0,
         {"Exporting Wi-Fi profiles", "No profiles exported", "Exporting Wi-Fi profile files", "No profiles exported"},
         {},
         true},
        {"open fails: files skipped too", kWiFiSystemAndFiles, true,
         [](FakeWlan& w) {
             // A failed open ends the export with 0, not -1, and the files are not read although
             // the type asks for them. The hive is still written, with a count of 0.
             w.openError = 1062;
             w.interfaces = {Wireless(true, {Network(L"HomeNet", kHomeKey)})};
         },
         {{L"Wi-Fi-Lab.xml", lab}},
         0,
         {"Exporting Wi-Fi profiles", "Error: Unable to open handle (1062)"},
         {},
         false},
        {"enumeration fails", kWiFiSystemAndFiles, true,
         [](FakeWlan& w) {
             // Here the handle was already open, so unlike the row above it has to be closed.
             w.enumError = 1062;
             w.interfaces = {Wireless(true, {Network(L"HomeNet", kHomeKey)})};
         },
         {{L"Wi-Fi-Lab.xml", lab}},
         0,
         {"Exporting Wi-Fi profiles", "Error: Unable to enumerate interfaces (1062)"},
         {},
         true},
        {"query fails: nothing connects", kWiFiSystemOnly, true,
         [](FakeWlan& w) {
             // The interface still counts as connected in the log and its profile is exported, but
             // without the name of the current network no profile gets Connect 1.
             w.queryError = 5023;
             w.interfaces = {Wireless(true, {Network(L"HomeNet", kHomeKey)})};
         },
         {},
         1,
         {"Exporting Wi-Fi profiles", "Interface [0]: Wireless A (connected)", "Error: Unable to query interface (5023)",
          "Profile: HomeNet (exported)"},
         {{L"Profile001", 0, 1, L"HomeNet", Network(L"HomeNet", kHomeKey).clearXml}},
         true},
        {"the list of interface 0 fails, interface 1 is exported", kWiFiSystemOnly, true,
         [](FakeWlan& w) {
             // Interface 0 gives nothing, so the first profile of interface 1 becomes Profile001;
             // numbers run across interfaces.
             w.listErrorInterface = 0;
             w.listError = 1168;
             w.interfaces = {Wireless(true, {Network(L"Office", kOfficeKey)}, L"Office"),
                             {L"USB Wireless", true, L"HomeNet", {Network(L"HomeNet", kHomeKey)}}};
         },
         {},
         1,
         {"Exporting Wi-Fi profiles", "Interface [0]: Wireless A (connected)", "Error: Unable to get profile list (1168)",
          "Interface [1]: USB Wireless (connected)", "Profile: HomeNet (exported) (connected)"},
         {home},
         true},
        {"one profile fails, numbering stays gapless", kWiFiSystemOnly, true,
         [](FakeWlan& w) {
             // The failed profile takes no number: the next one gets Profile002, and the result is
             // 2 rather than 3.
             w.getErrorProfile = L"Office";
             w.interfaces = {Wireless(false, {Network(L"HomeNet", kHomeKey), Network(L"Office", kOfficeKey)}),
                             {L"USB Wireless", false, L"", {Network(L"Caf\u00e9 \u00dc-Netz \u2615", kCafeKey)}}};
         },
         {},
         2,
         {"Exporting Wi-Fi profiles", "Interface [0]: Wireless A (not connected)", "Profile: HomeNet (exported)",
          "Profile: Office (Error: 1168)", "Interface [1]: USB Wireless (not connected)",
          "Profile: Caf\xC3\xA9 \xC3\x9C-Netz \xE2\x98\x95 (exported)"},
         {{L"Profile001", 0, 1, L"HomeNet", Network(L"HomeNet", kHomeKey).clearXml},
          {L"Profile002", 0, 1, L"Caf\u00e9 \u00dc-Netz \u2615", Network(L"Caf\u00e9 \u00dc-Netz \u2615", kCafeKey).clearXml}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resets the object in place, so the global pointer set in SetUp remains valid for the
        // next row.
        fake_ = FakeWlan{};
        c.system(fake_);
        for (const auto& [name, bytes] : c.files) File(name, bytes);
        // An earlier build's hive with its logs, which must not survive.
        WriteBytes(HivePath(), "stale");
        WriteBytes(HivePath() + L".LOG1", "stale");
        WriteBytes(HivePath() + L".LOG2", "stale");

        // The third option is on for the system-only type alone and comes back below as the hive's
        // AutoConnect value.
        EXPECT_EQ(Export({c.type, c.clearText, c.type == kWiFiSystemOnly, L""}), c.result);
        EXPECT_EQ(LogTexts(), c.log);
        ExportedHive hive = ReadHive(HivePath());
        // The hive has to be loadable in all these rows, even where the export found an error and
        // wrote no profiles.
        ASSERT_TRUE(hive.loaded);
        EXPECT_EQ(hive.autoConnect, c.type == kWiFiSystemOnly ? 1u : 0u);
        EXPECT_EQ(hive.profileCount, c.profiles.size());
        EXPECT_EQ(hive.profiles, c.profiles);
        EXPECT_FALSE(qf::test::Exists(HivePath() + L".LOG1"));
        EXPECT_FALSE(qf::test::Exists(HivePath() + L".LOG2"));
        // A failed open counts as well, so the expected number is 1 unless only files are
        // exported.
        EXPECT_EQ(fake_.opens, c.type == kWiFiFilesOnly ? 0 : 1);
        ExpectCleanEnd(c.opened);
        // The XML files of one row would otherwise be found by the next one.
        for (const auto& [name, bytes] : c.files) ::DeleteFileW((Files() + L"\\" + name).c_str());
    }
}

TEST_F(WiFiExport, EveryProfileIsAskedForItsClearKey) {
    // The system writes the user-profile flag back into the in/out flags.
    fake_.writtenBackFlags = WLAN_PROFILE_USER;
    fake_.interfaces = {Wireless(true, {Network(L"HomeNet", kHomeKey), Network(L"Office", kOfficeKey)}),
                        {L"USB Wireless", false, L"", {Network(L"Cafe", kCafeKey)}}};
    EXPECT_EQ(Export({kWiFiSystemOnly, true, false, L""}), 3);
    // Three requests on two interfaces, each with flag 4, although the fake wrote another flag
    // back after each.
    EXPECT_EQ(fake_.getFlagsIn, (std::vector<DWORD>{4, 4, 4}));
    ExportedHive hive = ReadHive(HivePath());
    ASSERT_EQ(hive.profiles.size(), 3u);
    for (const ExportedProfile& p : hive.profiles)
        EXPECT_NE(p.xml.find(L"<keyMaterial>qfkey-"), std::wstring::npos) << WideToUtf8(p.name);
    ExpectCleanEnd(true);

    fake_ = FakeWlan{};
    fake_.writtenBackFlags = WLAN_PROFILE_USER;
    fake_.interfaces = {Wireless(false, {Network(L"HomeNet", kHomeKey), Network(L"Office", kOfficeKey)})};
    EXPECT_EQ(Export({kWiFiSystemOnly, false, false, L""}), 2);
    // With clear text off each request must start from 0 again and not carry over the flag written
    // back before.
    EXPECT_EQ(fake_.getFlagsIn, (std::vector<DWORD>{0, 0}));
}

TEST_F(WiFiExport, LongLinesAndNamesFromFiles) {
    // Longer than one piece of 1279 characters, so the file is read in parts that must be joined
    // again without a break.
    const std::string longLine = "\t<!-- " + std::string(3000, 'z') + " -->\r\n";
    File(L"Wi-Fi-Long.xml", "<WLANProfile>\r\n" + longLine + "<name>Long</name>\r\n</WLANProfile>\r\n");
    // Differs in case in both name and extension and has no closing tag; it is exported all the
    // same.
    File(L"wi-fi-second.XML", "<WLANProfile>\n<name>Second</name>\n");
    EXPECT_EQ(Export({kWiFiFilesOnly, true, false, L""}), 2);
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Exporting Wi-Fi profile files", "Exporting: Wi-Fi-Long.xml",
                                                     "Profile: Long (exported)", "Exporting: wi-fi-second.XML",
                                                     "Profile: Second (exported)"}));
    ExportedHive hive = ReadHive(HivePath());
    ASSERT_EQ(hive.profiles.size(), 2u);
    std::string lf = longLine;
    // Drops the CR before the final LF, since the hive holds LF line ends.
    lf.erase(lf.size() - 2, 1);
    EXPECT_EQ(hive.profiles[0].xml, Utf8ToWide("<WLANProfile>\n" + lf + "<name>Long</name>\n</WLANProfile>\n"));
    EXPECT_EQ(fake_.opens, 0);
}

TEST_F(WiFiExport, LockedHiveFileAndMissingFunctions) {
    // A share mode of 0 keeps others from opening the file for as long as this handle exists,
    // which the export meets as a hive it cannot replace.
    HANDLE held = ::CreateFileW(HivePath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    fake_.interfaces = {Wireless(true, {Network(L"HomeNet", kHomeKey)})};
    // Twenty attempts have 19 waits between them, so at least 1900 ms must pass before the export
    // gives up.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Export({kWiFiSystemAndFiles, true, false, L""}), -1);
    // Twenty attempts with 100 ms between them.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
    ::CloseHandle(held);
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Exporting Wi-Fi profiles", "Error: Unable to save profile data"}));
    EXPECT_FALSE(ReadHive(HivePath()).loaded);
    // The locked file is met before the WLAN API is opened, so there is no handle to close on this
    // path.
    EXPECT_EQ(fake_.opens, 0);
    ExpectCleanEnd(false);

    // Released, the next export writes the hive.
    EXPECT_EQ(Export({kWiFiSystemOnly, true, false, L""}), 1);
    EXPECT_EQ(ReadHive(HivePath()).profileCount, 1u);
    // Called only to delete the log, so the comparison below sees the lines of the last export
    // alone.
    LogTexts();

    ::DeleteFileW(HivePath().c_str());
    WlanCalls partial = FakeCalls();
    // One absent function is enough for the whole export to be unsupported: it returns -1 and
    // creates no hive file, even though the type asks for files too.
    partial.queryInterface = nullptr;
    EXPECT_EQ(Export({kWiFiSystemAndFiles, true, false, L""}, partial), -1);
    EXPECT_EQ(LogTexts(),
              (std::vector<std::string>{"Exporting Wi-Fi profiles", "Not supported (Wi-Fi functions not available)"}));
    EXPECT_FALSE(qf::test::Exists(HivePath()));
}

}  // namespace
