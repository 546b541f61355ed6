// The Boot WIM decisions: drive support, ramdisk paths, identifiers, run
// files, summaries, shutdown messages, partition references through played
// disks, and the dialog's rules.
#include <gtest/gtest.h>

#include <map>

#include "bootwim/BootWimRules.h"

namespace qf {
namespace {

TEST(BootWimRules, BusSupport) {
    struct Case {
        uint32_t bus;
        bool fixed;
        int major;
        bool supported;
    } cases[] = {
        {kBusScsi, true, 10, true},    {kBusScsi, false, 10, false}, {kBusUsb, true, 6, true},
        {kBusUsb, false, 10, false},   {3, true, 6, true},           {11, true, 6, true},
        {kBusUnknown, true, 10, false}, {4, true, 10, false},       {12, true, 10, false},
        {14, true, 10, false},         {16, true, 10, false},        {kBusNvme, true, 6, false},
        {kBusNvme, true, 10, true},    {kBusNvme, false, 10, false}, {kBusScm, true, 10, true},
        {kBusScm, true, 6, false},     {19, true, 10, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BusSupported(c.bus, c.fixed, c.major), c.supported)
            << "bus " << c.bus << " fixed " << c.fixed << " Windows " << c.major;
}

TEST(BootWimRules, RootRestAndDevice) {
    const std::wstring guid = L"Volume{0b3f4a9c-1d2e-4f50-8a6b-7c8d9e0f1a2b}";
    struct Case {
        std::wstring path, root, rest, checkRoot, device, folder, afterRoot;
    } cases[] = {
        {L"D:\\images\\pe.wim", L"D:", L"\\images\\pe.wim", L"D:\\", L"\\\\.\\D:", L"D:\\images", L"\\images"},
        {L"D:\\pe.wim", L"D:", L"\\pe.wim", L"D:\\", L"\\\\.\\D:", L"D:", L""},
        {L"\\\\?\\" + guid + L"\\pe.wim", guid, L"\\pe.wim", L"\\\\?\\" + guid + L"\\", L"\\\\?\\" + guid,
         L"\\\\?\\" + guid, L""},
        {L"\\\\?\\" + guid + L"\\a\\b\\pe.wim", guid, L"\\a\\b\\pe.wim", L"\\\\?\\" + guid + L"\\",
         L"\\\\?\\" + guid, L"\\\\?\\" + guid + L"\\a\\b", L"\\a\\b"},
    };
    for (const Case& c : cases) {
        const RootAndRest parts = SplitRootAndRest(c.path);
        EXPECT_EQ(parts.root, c.root) << c.path;
        EXPECT_EQ(parts.rest, c.rest) << c.path;
        EXPECT_EQ(DriveCheckRoot(c.path), c.checkRoot) << c.path;
        EXPECT_EQ(DriveCheckDevice(c.path), c.device) << c.path;
        EXPECT_EQ(WimFolderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(FolderAfterRoot(c.path), c.afterRoot) << c.path;
    }
    EXPECT_TRUE(HasDriveRoot(L"e:\\x"));
    EXPECT_FALSE(HasDriveRoot(L"e:x"));
    EXPECT_FALSE(HasDriveRoot(L"\\\\server\\share"));
}

TEST(BootWimRules, NewIdentifierTakesFirstBraceOfFirstLineWithOne) {
    const std::wstring id = L"{4a5b6c7d-1111-2222-3333-444455556666}";
    EXPECT_EQ(NewIdentifier({L"", L"The entry " + id + L" was successfully created.", L"{other}"}), id);
    EXPECT_EQ(NewIdentifier({L"no identifier here"}), L"");
    // Cut at 38 characters whatever follows.
    EXPECT_EQ(NewIdentifier({id + L"trailing"}), id);
}

TEST(BootWimRules, RunFileTypes) {
    struct Case {
        std::wstring file;
        RunFileType type;
        bool inWim;
    } cases[] = {
        {L"E:\\backup.bat", RunFileType::kUnsupported, false},
        {L"[wim]\\scripts\\go.CMD", RunFileType::kScript, true},
        {L"[WIM]\\x.qfs", RunFileType::kScript, true},
        {L"C:\\a.run", RunFileType::kScript, false},
        {L"C:\\backup-c.TXT", RunFileType::kParameterText, false},
        {L"\\\\?\\Volume{x}\\job.cvw", RunFileType::kParameterText, false},
        {L".cmd", RunFileType::kScript, false},
        {L"cmd", RunFileType::kUnsupported, false},
        {L"C:\\a.cmdx", RunFileType::kUnsupported, false},
        {L"[WIM", RunFileType::kUnsupported, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunFileTypeOf(c.file), c.type) << c.file;
        EXPECT_EQ(IsInWimRunFile(c.file), c.inWim) << c.file;
    }
}

TEST(BootWimRules, StatusIsAtLeastOne) {
    EXPECT_EQ(StatusValue(0), 1u);
    EXPECT_EQ(StatusValue(-3), 1u);
    EXPECT_EQ(StatusValue(1), 1u);
    EXPECT_EQ(StatusValue(7), 7u);
}

TEST(BootWimRules, BootSummary) {
    const BootWimTexts t{L"WIM:", L"Full path:", L"Run:"};
    EXPECT_EQ(BootSummary(t, L"C:\\images\\pe.wim", L"C:\\images\\pe.wim", L"", L""), L"WIM:\r\nC:\\images\\pe.wim");
    EXPECT_EQ(BootSummary(t, L"pe.wim", L"C:\\images\\pe.wim", L"", L""),
              L"WIM:\r\npe.wim\r\nFull path: C:\\images\\pe.wim");
    EXPECT_EQ(BootSummary(t, L"C:\\pe.wim", L"C:\\pe.wim", L"[WIM]\\go.cmd", L"[WIM]\\go.cmd"),
              L"WIM:\r\nC:\\pe.wim\r\n\r\nRun:\r\n[WIM]\\go.cmd");
    EXPECT_EQ(BootSummary(t, L"C:\\pe.wim", L"C:\\pe.wim", L"go.cmd", L"C:\\work\\go.cmd"),
              L"WIM:\r\nC:\\pe.wim\r\n\r\nRun:\r\ngo.cmd\r\nFull path: C:\\work\\go.cmd");
    // Only the length is compared: a path of the same length counts as the same.
    EXPECT_EQ(BootSummary(t, L"c:\\PE.wim", L"C:\\pe.wim", L"", L""), L"WIM:\r\nc:\\PE.wim");
    EXPECT_EQ(RunFileDetail(L"Missing.", L"Full path:", L"a.cmd", L"C:\\a.cmd"),
              L"Missing. \r\na.cmd\r\nFull path: C:\\a.cmd");
    EXPECT_EQ(RunFileDetail(L"Missing.", L"Full path:", L"C:\\a.cmd", L"C:\\a.cmd"), L"Missing. \r\nC:\\a.cmd");
}

TEST(BootWimRules, ShutdownMessages) {
    const ShutdownTexts t{L"Operation in %s.", L"Restart to boot %s.", L"Plain restart.", L"In %d seconds.",
                          L"QFWinRE"};
    struct Case {
        bool cvw, parameterFile, force;
        int delay;
        std::wstring message;
    } cases[] = {
        {true, true, true, 10, L"Operation in QFWinRE. In 10 seconds."},
        {true, false, true, 10, L"Restart to boot QFWinRE. In 10 seconds."},
        {false, false, false, 0, L"Plain restart."},
        {false, true, false, 30, L"Plain restart."},  // a delay without force is not mentioned
        {false, false, true, 0, L"Plain restart."},
        {false, false, true, 30, L"Plain restart. In 30 seconds."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShutdownMessage(t, c.cvw, c.parameterFile, c.force, c.delay), c.message) << c.message;
}

// A played machine: volumes by mount point and by name, disks by number.
struct PlayedDisk {
    bool layoutOk = true;
    int32_t style = kStyleMbr;
    uint32_t signature = 0;
    uint8_t gptId[16] = {};
    uint32_t bytesPerSector = 512;
    bool geometryOk = true;
};
struct PlayedVolume {
    uint32_t extents = 1;
    uint32_t disk = 0;
    int64_t offset = 0;
};
struct PlayedMachine {
    std::map<std::wstring, std::wstring> mountPoints;  // drive roots to volume names
    std::map<std::wstring, PlayedVolume> volumes;      // \\?\Volume{c} -> extent
    std::map<uint32_t, PlayedDisk> disks;
    std::vector<std::wstring> opened;

    VolumeDiskCalls Calls() {
        VolumeDiskCalls calls;
        calls.volumeName = [this](const std::wstring& mount, std::wstring& name) {
            auto it = mountPoints.find(mount);
            if (it == mountPoints.end()) return false;
            name = it->second;
            return true;
        };
        calls.extents = [this](const std::wstring& device, uint32_t& count, uint32_t& disk, int64_t& offset,
                               int64_t& length) {
            opened.push_back(device);
            auto it = volumes.find(device);
            if (it == volumes.end()) return false;
            count = it->second.extents;
            disk = it->second.disk;
            offset = it->second.offset;
            length = 1 << 20;
            return true;
        };
        calls.layout = [this](const std::wstring& name, int32_t& style, uint32_t& signature, uint8_t(&id)[16],
                              unsigned long& error) {
            opened.push_back(name);
            const PlayedDisk& d = disks[static_cast<uint32_t>(std::stoul(name.substr(17)))];
            if (!d.layoutOk) {
                error = 50;
                return false;
            }
            style = d.style;
            signature = d.signature;
            for (int i = 0; i < 16; ++i) id[i] = d.gptId[i];
            return true;
        };
        calls.geometry = [this](const std::wstring& name, uint32_t& bytes, unsigned long& error) {
            const PlayedDisk& d = disks[static_cast<uint32_t>(std::stoul(name.substr(17)))];
            if (!d.geometryOk) {
                error = 21;
                return false;
            }
            bytes = d.bytesPerSector;
            return true;
        };
        return calls;
    }
};

PlayedMachine TwoDiskMachine() {
    PlayedMachine m;
    m.mountPoints[L"C:\\"] = L"\\\\?\\Volume{c}\\";
    m.mountPoints[L"D:\\"] = L"\\\\?\\Volume{d}\\";
    m.volumes[L"\\\\?\\Volume{c}"] = {1, 0, 0x100000};
    m.volumes[L"\\\\?\\Volume{d}"] = {1, 1, 0x8100000};
    m.disks[0].style = kStyleMbr;
    m.disks[0].signature = 0x12345678;
    m.disks[1].style = kStyleGpt;
    for (int i = 0; i < 16; ++i) m.disks[1].gptId[i] = static_cast<uint8_t>(0xA0 + i);
    m.disks[1].bytesPerSector = 4096;
    return m;
}

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

TEST(BootWimRules, PartitionReferencesOfMbrAndGpt) {
    PlayedMachine m = TwoDiskMachine();
    VolumeDiskInfo c, d;
    ASSERT_TRUE(LookupVolumeDiskInfo(L"C:", m.Calls(), c).ok());
    EXPECT_EQ(m.opened.front(), L"\\\\?\\Volume{c}");  // "C:" became "C:\", its volume, no trailing "\"
    EXPECT_EQ(c.startingSector, 0x100000 / 512);
    EXPECT_EQ(PartitionReference(c),
              Bytes({1, 1, 0x78, 0x56, 0x34, 0x12, 0x00, 0x08, 0, 0, 0, 0, 0, 0}));

    ASSERT_TRUE(LookupVolumeDiskInfo(L"\\\\?\\Volume{d}\\", m.Calls(), d).ok());
    EXPECT_EQ(d.diskNumber, 1u);
    EXPECT_EQ(d.startingSector, 0x8100000 / 4096);
    const std::string gpt = PartitionReference(d);
    ASSERT_EQ(gpt.size(), 26u);
    EXPECT_EQ(gpt.substr(0, 2), Bytes({1, 2}));
    EXPECT_EQ(static_cast<uint8_t>(gpt[2]), 0xA0);
    EXPECT_EQ(static_cast<uint8_t>(gpt[17]), 0xAF);
    EXPECT_EQ(gpt.substr(18), Bytes({0x00, 0x81, 0, 0, 0, 0, 0, 0}));  // sector 0x8100

    // A path inside the volume is looked up by its drive root.
    VolumeDiskInfo again;
    ASSERT_TRUE(LookupVolumeDiskInfo(L"C:\\Windows", m.Calls(), again).ok());
    EXPECT_EQ(PartitionReference(again), PartitionReference(c));
}

TEST(BootWimRules, VolumeLookupFailures) {
    struct Case {
        const char* name;
        std::wstring path;
        void (*play)(PlayedMachine&);
        DiskInfoFailure failure;
    } cases[] = {
        {"RAW disk", L"C:", [](PlayedMachine& m) { m.disks[0].style = kStyleRaw; }, DiskInfoFailure::kNone},
        {"no extents", L"C:", [](PlayedMachine& m) { m.volumes[L"\\\\?\\Volume{c}"].extents = 0; },
         DiskInfoFailure::kExtents},
        {"two extents", L"C:", [](PlayedMachine& m) { m.volumes[L"\\\\?\\Volume{c}"].extents = 2; },
         DiskInfoFailure::kExtents},
        {"layout refused", L"C:", [](PlayedMachine& m) { m.disks[0].layoutOk = false; }, DiskInfoFailure::kLayout},
        {"geometry refused", L"C:", [](PlayedMachine& m) { m.disks[0].geometryOk = false; },
         DiskInfoFailure::kGeometry},
        {"no volume name", L"E:\\", [](PlayedMachine&) {}, DiskInfoFailure::kPath},
        {"not a volume", L"\\\\server\\share", [](PlayedMachine&) {}, DiskInfoFailure::kPath},
        {"prefix only", L"\\\\?\\AB", [](PlayedMachine&) {}, DiskInfoFailure::kPath},
    };
    for (const Case& c : cases) {
        PlayedMachine m = TwoDiskMachine();
        c.play(m);
        VolumeDiskInfo info;
        info.diskNumber = 99;
        const DiskInfoOutcome outcome = LookupVolumeDiskInfo(c.path, m.Calls(), info);
        EXPECT_EQ(outcome.failure, c.failure) << c.name;
        if (c.failure != DiskInfoFailure::kNone) {
            EXPECT_EQ(info.diskNumber, 0u) << c.name << ": cleared";
        }
        if (c.failure == DiskInfoFailure::kLayout) {
            EXPECT_EQ(outcome.error, 50u);
        }
    }
    PlayedMachine m = TwoDiskMachine();
    m.disks[0].style = kStyleRaw;
    VolumeDiskInfo raw;
    ASSERT_TRUE(LookupVolumeDiskInfo(L"C:", m.Calls(), raw).ok());
    EXPECT_EQ(raw.style, kStyleRaw);
    EXPECT_TRUE(PartitionReference(raw).empty());
}

TEST(BootWimRules, VolumeOfPath) {
    EXPECT_EQ(VolumeOfPath(L"\\\\?\\Volume{c}\\Windows"), L"\\\\?\\Volume{c}");
    EXPECT_EQ(VolumeOfPath(L"\\\\?\\Volume{c}\\a\\b.cmd"), L"\\\\?\\Volume{c}");
    EXPECT_EQ(VolumeOfPath(L"\\\\?\\Volume{c}"), L"\\\\?\\Volume{c}");
}

TEST(BootWimRules, InWimRunFileKeepsItsBackslash) {
    const InWimRunFile typed = InWimRunFileFrom(L"myscripts\\go.cmd");
    EXPECT_EQ(typed.request, L"[WIM]\\myscripts\\go.cmd");
    EXPECT_EQ(typed.kept, L"\\myscripts\\go.cmd");
    // Shown again and booted again: the same run file.
    const InWimRunFile again = InWimRunFileFrom(typed.kept);
    EXPECT_EQ(again.request, typed.request);
    EXPECT_EQ(again.kept, typed.kept);
    const InWimRunFile empty = InWimRunFileFrom(L"");
    EXPECT_TRUE(empty.request.empty());
    EXPECT_TRUE(empty.kept.empty());
}

TEST(BootWimRules, TitlesAndMenu) {
    EXPECT_EQ(ProgressTitleKind(false, false), 0);
    EXPECT_EQ(ProgressTitleKind(true, false), 1);
    EXPECT_EQ(ProgressTitleKind(false, true), 2);

    struct Case {
        bool wim, win7, runPath, runText, inWim;
        bool clearWim, details, clearRun, openRun;
    } cases[] = {
        {false, true, false, false, false, false, false, false, false},
        {true, true, false, false, false, true, true, false, false},
        {true, false, false, false, false, true, false, false, false},
        {false, true, true, false, false, false, false, true, true},
        {false, true, true, false, true, false, false, true, false},
        {false, true, false, true, true, false, false, true, false},
    };
    for (const Case& c : cases) {
        const BootWimMenuState s = BootWimMenuEnabling(c.wim, c.win7, c.runPath, c.runText, c.inWim);
        EXPECT_EQ(s.clearWim, c.clearWim);
        EXPECT_EQ(s.showDetails, c.details);
        EXPECT_EQ(s.clearRun, c.clearRun);
        EXPECT_EQ(s.openRun, c.openRun);
    }
    EXPECT_FALSE(MenuAllowedAt(99, 100));
    EXPECT_TRUE(MenuAllowedAt(100, 100));
    EXPECT_TRUE(MenuAllowedAt(300, 100));
}

}  // namespace
}  // namespace qf
