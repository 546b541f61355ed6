"""WinRE extraction from Windows media, driven from the wizard's File menu in
one Windows 10 host: ISO files attached through the host's virtual disk
library (drive V:), install.wim and install.esd files, the index names, the
export, the read-only mount and the WinRE copied out with its details file,
and the failures, prompts and cancels on the way. After every run nothing
is attached, nothing is mounted and no work WIM is left."""
import hashlib
import os
import shutil
import subprocess
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simhost import HostTestCase, QF, ROOT  # noqa: E402

sys.path.insert(0, os.path.join(ROOT, "simhost", "fixtures"))
import mediafixtures  # noqa: E402
import wimfixtures  # noqa: E402

BUILD = os.environ.get("QF_BUILD_DIR", os.path.join(ROOT, "build"))
TITLE = "QFWinPE/RE Builder"
DIALOG = "Extract WinRE"
PATH, BROWSE, COMBO, STATUS, BAR, DETAILS = 1110, 1175, 1051, 1180, 1010, 1181
ITEMS_10 = ["Auto-select", "1 - WINDOWS 10 PRO (0.00 GB)", "2 - WINDOWS 10 HOME (14.00 GB)*",
            "3 - WINDOWS 10 PRO N (0.00 GB)"]
WINRE10 = "winre_x64_10.0.19041-1.0"
DOS_HIDDEN, DOS_SYSTEM = 0x2, 0x4


def q(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")


class WinREExtractionTest(HostTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.media = mediafixtures.ensure(BUILD)
        cls.fixtures = wimfixtures.ensure(BUILD)
        target = os.path.join(cls.host.drive_c, "media")
        os.makedirs(target, exist_ok=True)
        for name in os.listdir(cls.media):
            if not name.startswith("."):
                shutil.copy(os.path.join(cls.media, name), target)
        cls.simhost = os.path.join(cls.host.drive_c, "simhost")
        with open(os.path.join(cls.simhost, "dism", "config.txt"), encoding="utf-8") as f:
            cls.dism_base = f.read()

    def setUp(self):
        super().setUp()
        self.dism_config()
        self.virtdisk_config()
        shutil.rmtree(self.host.path("Extract_WinRE"), ignore_errors=True)

    def tearDown(self):
        # What every run leaves: nothing attached or mounted, no work WIM.
        with open(os.path.join(self.simhost, "virtdisk", "state.txt"), encoding="utf-8") as f:
            self.assertEqual(f.read().strip(), "", "an ISO is still attached")
        self.assertEqual(os.listdir(os.path.join(self.simhost, "virtdisk", "media")), [])
        mounts = os.path.join(self.simhost, "dism", "mounts.txt")
        if os.path.exists(mounts):
            with open(mounts, encoding="utf-8") as f:
                self.assertEqual(f.read().strip(), "", "an image is still mounted")
        self.assertFalse(os.path.exists(self.host.path("Extract_WinRE", "windows.wim")))

    # Host set-up -----------------------------------------------------------
    def dism_config(self, *rules):
        for name in ("config.txt", "counts.txt"):
            p = os.path.join(self.simhost, "dism", name)
            if os.path.exists(p):
                os.remove(p)
        with open(os.path.join(self.simhost, "dism", "config.txt"), "w", encoding="utf-8", newline="\r\n") as f:
            f.write(self.dism_base + "".join(rule + "\n" for rule in rules))

    def virtdisk_config(self, *rules):
        for name in ("config.txt", "counts.txt"):
            p = os.path.join(self.simhost, "virtdisk", name)
            if os.path.exists(p):
                os.remove(p)
        with open(os.path.join(self.simhost, "virtdisk", "config.txt"), "w", encoding="utf-8",
                  newline="\r\n") as f:
            f.write("".join(rule + "\n" for rule in rules))

    def settings(self, text):
        with open(self.host.path("QFWinPE.ini"), "w", encoding="utf-8", newline="\r\n") as f:
            f.write(text)

    def extracted(self, *parts):
        return self.host.path("Extract_WinRE", *parts)

    def dos_attributes(self, path):
        try:
            value = os.getxattr(path, "user.DOSATTRIB")
        except OSError:
            return 0
        text = value.split(b"\0")[0].decode("ascii", "replace")
        return int(text, 16) if text.startswith("0x") else 0

    def fixture_digest(self, name):
        with open(os.path.join(self.fixtures, name + ".wim"), "rb") as f:
            return hashlib.sha256(f.read()).hexdigest()

    def digest(self, path):
        with open(path, "rb") as f:
            return hashlib.sha256(f.read()).hexdigest()

    # Scripts -----------------------------------------------------------------
    @staticmethod
    def open_dialog():
        return ['window %s' % q(TITLE), 'menu f e', 'window %s' % q(DIALOG), 'state 1 disabled',
                'state %d disabled' % COMBO]

    @staticmethod
    def choose(source):
        return ['click %d' % BROWSE, 'open-file %s' % q(source), 'text %d %s' % (PATH, q(source))]

    @staticmethod
    def close_all():
        return ['window %s' % q(DIALOG), 'keys esc', 'gone %s' % q(DIALOG), 'window %s' % q(TITLE), 'keys esc',
                'exit 0']

    def drive(self, lines):
        r = self.host.drive('\n'.join(['timeout 120'] + lines))
        self.assertEqual(r.code, 0, r)
        return r

    def virtdisk_calls(self, r):
        return [c.split("\t", 1)[1] for c in r.calls if c.startswith("virtdisk\t")]

    # Tests -----------------------------------------------------------------
    def test_iso_auto_select_extracts_the_home_editions_winre_twice(self):
        source = "C:\\media\\win10.iso"
        r = self.drive(self.open_dialog() + self.choose(source) + [
            'items %d %s' % (COMBO, " ".join(q(i) for i in ITEMS_10)),
            'selected %d "Auto-select"' % COMBO, 'state 1 enabled', 'state %d enabled' % BROWSE,
            'press 1', 'text %d "WinRE successfully extracted."' % STATUS, 'progress %d 100' % BAR,
            'state 1 hidden', 'text 2 "Close"', 'state %d disabled' % BROWSE] + self.close_all())
        calls = self.virtdisk_calls(r)
        opens = [c for c in calls if c.startswith("OpenVirtualDisk ")]
        self.assertEqual(opens, ["OpenVirtualDisk %s type=1 access=0xD0000 flags=0x0 parameters=none" % source] * 2)
        self.assertEqual([c for c in calls if c.startswith("AttachVirtualDisk ")],
                         ["AttachVirtualDisk flags=0x3 provider=0x0 parameters=none"] * 2)
        self.assertEqual(len([c for c in calls if c.startswith("DetachVirtualDisk ")]), 2)
        copy = self.extracted(WINRE10 + ".wim")
        self.assertEqual(self.digest(copy), self.fixture_digest("winre10-19041-x64"))
        # Winre.wim on the media is hidden and system; the copy and its details are not.
        self.assertEqual(self.dos_attributes(copy) & (DOS_HIDDEN | DOS_SYSTEM), 0)
        self.assertEqual(self.dos_attributes(self.extracted(WINRE10 + ".txt")) & (DOS_HIDDEN | DOS_SYSTEM), 0)
        with open(self.extracted(WINRE10 + ".txt"), "rb") as f:
            self.assertEqual(f.read(), (
                "Extracted WinRE WIM Details:\r\n\r\n"
                "           File: C:\\QFWinPE\\Extract_WinRE\\%s.wim\r\n"
                "    Source File: C:\\media\\win10.iso\r\n"
                "   Source Index: 2 - WINDOWS 10 HOME\r\n"
                "        Version: 10.0.19041\r\n"
                "   Service Pack: 1.0\r\n"
                "   Architecture: x64\r\n\r\n" % WINRE10).encode("utf-8"))
        texts = self.host.log_texts()
        volumes = [t for t in texts if t.startswith("Volume mount point for ISO: ")]
        self.assertEqual(len(volumes), 2, texts)
        self.assertRegex(volumes[0], r"^Volume mount point for ISO: \\\\\?\\Volume\{[0-9a-f-]+\}\\$")
        self.assertIn("Exporting Windows install.wim from source file (2,WINDOWS 10 HOME)", texts)
        # Once more: the same edition beside the first.
        self.drive(self.open_dialog() + self.choose(source) + [
            'items %d %s' % (COMBO, " ".join(q(i) for i in ITEMS_10)), 'press 1',
            'text %d "WinRE successfully extracted."' % STATUS] + self.close_all())
        self.assertEqual(self.digest(self.extracted(WINRE10 + "_01.wim")), self.fixture_digest("winre10-19041-x64"))

    def test_esd_sources_and_an_esd_on_the_media(self):
        r = self.drive(self.open_dialog() + self.choose("C:\\media\\install-10.esd") + [
            'items %d %s' % (COMBO, " ".join(q(i) for i in ITEMS_10))] +
            self.choose("C:\\media\\win10esd.iso") + [
            'items %d %s' % (COMBO, " ".join(q(i) for i in ITEMS_10))] + self.close_all())
        calls = self.virtdisk_calls(r)
        # The .esd file attaches nothing; the ISO after it attaches once.
        self.assertEqual([c.split(" ")[0] for c in calls],
                         ["OpenVirtualDisk", "AttachVirtualDisk", "GetVirtualDiskPhysicalPath",
                          "DetachVirtualDisk"])
        dism = [c for c in r.calls if c.startswith("dism\t") and "/Get-WimInfo" in c]
        self.assertIn('/WimFile:"C:\\media\\install-10.esd"', dism[0])
        self.assertRegex(dism[1], r'/WimFile:"\\\\\?\\Volume\{[0-9a-f-]+\}\\sources\\install\.esd"')

    def test_server_image_and_a_chosen_entry(self):
        self.drive(self.open_dialog() + self.choose("C:\\media\\install-server.wim") + [
            'items %d "Auto-select" "1 - WINDOWS 10 EDUCATION (0.00 GB)" "2 - WINDOWS SERVER 2022 STANDARD '
            '(0.00 GB)*" "3 - WINDOWS SERVER 2022 DATACENTER (0.00 GB)"' % COMBO,
            'choose %d "1 - WINDOWS 10 EDUCATION (0.00 GB)"' % COMBO, 'press 1',
            'text %d "WinRE successfully extracted."' % STATUS] + self.close_all())
        self.assertEqual(self.digest(self.extracted("winre_x64_10.0.22621-1.0.wim")),
                         self.fixture_digest("winre11-22621-x64"))

    def test_index_failures_leave_browse_usable(self):
        """Each failure of the index phase in one dialog, Browse enabled again after each; the fault
        rules count the calls of the whole run (noinstall.iso makes the first of each)."""
        self.virtdisk_config("fail open 2", "fail attach 2", "fail path 2 err=0x1F", "fail detach 3")
        self.dism_config("fail initialize 1 exit=740")
        cases = [
            ("C:\\media\\install-data.wim", "Error: DISM initialization failed. (1)"),
            ("C:\\media\\install-data.wim", "Error: Valid WIM index not found. (0x2)"),
            ("C:\\media\\noinstall.iso", "Error: Windows install WIM not found."),
            ("C:\\media\\win10.iso", "Error: Unable to open ISO. (0x2,0x2)"),
            ("C:\\media\\win10.iso", "Error: Unable to attach ISO. (0x570,0x570)"),
            ("C:\\media\\win10.iso", "Error: Unable to get physical path for ISO. (0x1F,0x1F)"),
            ("C:\\media\\win10.iso", "Error: Unable to detach ISO. (0x15)"),
            ("C:\\media\\notiso.iso", "Error: Unable to attach ISO. (0x570,0x570)"),
        ]
        lines = self.open_dialog()
        for source, text in cases:
            lines += self.choose(source) + ['text %d %s' % (STATUS, q(text)), 'progress %d 100' % BAR,
                                            'state %d enabled' % BROWSE, 'state %d disabled' % COMBO]
        r = self.drive(lines + self.close_all())
        texts = self.host.log_texts()
        for _, text in cases:
            self.assertIn(text, texts)
        calls = [c.split(" ")[0] for c in self.virtdisk_calls(r)]
        # Three attaches succeeded (noinstall, the path failure, the detach failure): each was detached,
        # the last one by closing its handle after the detach failed.
        self.assertEqual(calls.count("AttachVirtualDisk"), 5)
        self.assertEqual(calls.count("DetachVirtualDisk"), 3)

    def extract(self, source, *steps, entry=None):
        """Lines that open the dialog, read source's names, extract (entry: a combo text) and wait for the end."""
        lines = self.open_dialog() + self.choose(source) + ['state 1 enabled']
        if entry:
            lines.append('choose %d %s' % (COMBO, q(entry)))
        return lines + ['press 1'] + list(steps) + ['text 2 "Close"', 'state 2 enabled', 'progress %d 100' % BAR,
                                                   'keys esc', 'gone %s' % q(DIALOG)]

    def test_extraction_failures_and_fallback_name(self):
        """Several extractions in one program run, each from a new dialog."""
        sparse = os.path.join(self.host.drive_c, "media", "sparse.wim")
        shutil.copy(os.path.join(self.media, "install-10.wim"), sparse)
        os.truncate(sparse, 4 << 40)  # 4 TiB that take no room: wimlib still reads the image
        self.dism_config("fail export-image 2 exit=5")
        failed = 'text %d "Operation did not complete successfully."' % STATUS
        try:
            self.drive(['window %s' % q(TITLE)] +
                       self.extract("C:\\media\\install-10.wim", failed, entry=ITEMS_10[3]) +
                       self.extract("C:\\media\\install-10.wim") +
                       self.extract("C:\\media\\sparse.wim",
                                    'text %d "Error: Insufficient free space available for operation. (0x0)"'
                                    % STATUS) +
                       self.extract("C:\\media\\install-badwinre.wim",
                                    'text %d "WinRE successfully extracted."' % STATUS) +
                       ['window %s' % q(TITLE), 'keys esc', 'exit 0'])
        finally:
            os.remove(sparse)
        texts = self.host.log_texts()
        self.assertIn("Error: WinRE WIM file not found.", texts)  # Pro N has none
        self.assertTrue(any(t.startswith("Error: Unable to export install.wim. (9,0x5,") for t in texts), texts)
        self.assertIn("Operation did not complete successfully.", texts)
        # A Winre.wim that is no WIM: named after its edition.
        self.assertTrue(os.path.exists(self.extracted("winre_1-WINDOWS 10 HOME.wim")))
        self.assertTrue(os.path.exists(self.extracted("winre_1-WINDOWS 10 HOME.txt")))
        self.assertEqual(sorted(os.listdir(self.extracted())), ["mount", "winre_1-WINDOWS 10 HOME.txt",
                                                                "winre_1-WINDOWS 10 HOME.wim"])

    def test_mount_and_unmount_prompts(self):
        self.dism_config("fail mount-wim 1 exit=0xC1420127", "fail mount-wim 3 exit=0xC1420127",
                         "fail mount-wim 4 exit=0xC1420127", "fail unmount-wim 3 exit=0xC1420126",
                         "fail unmount-wim 4 exit=0xC1420126")
        mount = "C:\\QFWinPE\\Extract_WinRE\\mount"
        ask_mount = ("The Windows image couldn't be mounted successfully.\n\nPlease make sure no programs (e.g. "
                     "Explorer) are currently accessing the mount folder and that the mount folder is empty.\n\n"
                     "Mount folder:\n%s\n\nClick Retry to attempt another mount or Cancel to abort." % mount)
        done = 'text %d "WinRE successfully extracted."' % STATUS
        failed = 'text %d "Operation did not complete successfully."' % STATUS
        self.drive(['window %s' % q(TITLE)] +
                   # mount 1 fails, Retry, mount 2 works; unmount 1 works
                   self.extract("C:\\media\\install-10.wim", 'answer "Mount Error" retry %s' % q(ask_mount), done) +
                   # mount 3 fails, Retry, mount 4 fails, Cancel
                   self.extract("C:\\media\\install-10.wim", 'answer "Mount Error" retry',
                                'answer "Mount Error" cancel', failed) +
                   # mount 5 works; unmount 2 works; then mount 6, unmount 3 fails, Retry, 4 fails, Cancel: cleanup
                   self.extract("C:\\media\\install-10.wim", done) +
                   self.extract("C:\\media\\install-10.wim", 'answer "Unmount Error" retry',
                                'answer "Unmount Error" cancel', failed) +
                   ['window %s' % q(TITLE), 'keys esc', 'exit 0'])
        texts = self.host.log_texts()
        self.assertEqual(texts.count("User prompt: Retry or Cancel operation"), 5)
        self.assertEqual(texts.count("User selected to retry the operation"), 3)
        self.assertEqual(texts.count("User selected to cancel the operation"), 2)
        # The cancelled unmount cleans the mount point up.
        self.assertIn("Mount point in use: %s" % mount, texts)

    def test_stale_mount_is_cleaned_up_first(self):
        mount = self.host.path("Extract_WinRE", "mount")
        os.makedirs(mount)
        r = self.host.run("/Mount-Wim", "/WimFile:C:\\media\\install-data.wim", "/Index:1",
                          "/MountDir:C:\\QFWinPE\\Extract_WinRE\\mount", "/ReadOnly",
                          exe="C:\\windows\\system32\\dism.exe")
        self.assertEqual(r.code, 0, r)
        self.drive(['window %s' % q(TITLE)] + self.extract("C:\\media\\install-10.wim",
                                                           'text %d "WinRE successfully extracted."' % STATUS) +
                   ['window %s' % q(TITLE), 'keys esc', 'exit 0'])
        texts = self.host.log_texts()
        at = texts.index("Mount point in use: C:\\QFWinPE\\Extract_WinRE\\mount")
        self.assertEqual(texts[at + 1], "Performing cleanup")

    def test_cancel_during_the_export_and_no_cancel_from_the_mount_on(self):
        self.dism_config("set progress-ms 3000")
        exporting = 'text %d "Exporting Windows install.wim from source file"' % STATUS
        self.drive(['window %s' % q(TITLE)] +
                   self.extract("C:\\media\\install-10.wim", exporting, 'press 2',
                                'answer "Confirm" yes "Are you sure you wish to cancel?"',
                                'text %d "Canceled. Please wait...\\nExporting Windows install.wim from source file"'
                                % STATUS, 'text %d "Operation aborted."' % STATUS) +
                   self.extract("C:\\media\\install-10.wim", exporting, 'press 2', 'answer "Confirm" no',
                                'text %d "Mounting Windows image"' % STATUS, 'state 2 disabled',
                                'text %d "WinRE successfully extracted."' % STATUS) +
                   ['window %s' % q(TITLE), 'keys esc', 'exit 0'])
        self.assertIn("Operation aborted.", self.host.log_texts())
        # The aborted run left nothing: the second one's copy has no suffix.
        self.assertEqual(sorted(os.listdir(self.extracted())), ["mount", WINRE10 + ".txt", WINRE10 + ".wim"])

    def test_work_folder_on_another_drive(self):
        work = os.path.join(self.host.dir, "drive_t")
        os.makedirs(os.path.join(work, "Work"), exist_ok=True)
        link = os.path.join(self.host.dir, "dosdevices", "t:")
        os.symlink("../drive_t", link)
        self.settings("[General]\nTempPath=T:\\Work\\\n")
        try:
            r = self.drive(['window %s' % q(TITLE)] + self.extract("C:\\media\\install-10.wim",
                                                                   'text %d "WinRE successfully extracted."' % STATUS) +
                           ['window %s' % q(TITLE), 'keys esc', 'exit 0'])
        finally:
            os.remove(link)
        dism = [c for c in r.calls if c.startswith("dism")]
        self.assertTrue(any('/DestinationImageFile:"T:\\Work\\Extract_WinRE\\windows.wim"' in c for c in dism), dism)
        self.assertTrue(any("T:\\Work\\Extract_WinRE\\mount" in c for c in dism), dism)
        self.assertTrue(os.path.exists(self.extracted(WINRE10 + ".wim")))
        self.assertFalse(os.path.exists(os.path.join(work, "Work", "Extract_WinRE", "windows.wim")))
        shutil.rmtree(work)

    def test_source_gone_before_the_extraction(self):
        """The chosen file deleted after its names were read: the extraction stops at its check."""
        gone = os.path.join(self.host.drive_c, "media", "gone.wim")
        shutil.copy(os.path.join(self.media, "install-10.wim"), gone)
        log = os.path.join(self.simhost, "uidrive.log")
        # The last case's log holds an "items" line too; the watcher must not
        # read it before the launcher starts over (a busy machine saw that).
        if os.path.exists(log):
            os.remove(log)
        done = threading.Event()

        def remove_when_listed():
            # The driver writes each step as it passes; the source goes once the names are shown.
            while not done.wait(0.05):
                if os.path.exists(log):
                    with open(log, encoding="utf-8") as f:
                        if any('"command": "items' in line and '"ok": true' in line for line in f):
                            os.remove(gone)
                            return

        watcher = threading.Thread(target=remove_when_listed)
        watcher.start()
        try:
            self.drive(self.open_dialog() + self.choose("C:\\media\\gone.wim") + [
                'items %d %s' % (COMBO, " ".join(q(i) for i in ITEMS_10)), 'sleep 1500', 'press 1',
                'text %d "Error: Windows source file not found."' % STATUS, 'text 2 "Close"',
                'text %d "Windows source file not found:\\r\\nC:\\\\media\\\\gone.wim\\r\\n"' % DETAILS] +
                self.close_all())
        finally:
            done.set()
            watcher.join()
            if os.path.exists(gone):
                os.remove(gone)
        self.assertIn("Error: File not found (C:\\media\\gone.wim)", self.host.log_texts())

    def test_physical_path_of_windows_cannot_be_resolved(self):
        self.virtdisk_config("set physical-path device")
        self.drive(self.open_dialog() + self.choose("C:\\media\\win10.iso") + [
            'text %d "Error: Unable to get volume mount point for ISO. (0x1126)"' % STATUS] + self.close_all())


if __name__ == "__main__":
    unittest.main()
