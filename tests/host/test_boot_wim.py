"""Boot WIM from the command line in one Windows 10 host: the boot
configuration entries and the launcher's hive written beside the WIM, the
progress window's final texts, reuse of the entries, the recorded restart
requests, reset and remove, and the failures with their exit codes."""
import json
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simhost import QF, HostTestCase, ROOT  # noqa: E402
import probe  # noqa: E402
import winehive  # noqa: E402

sys.path.insert(0, os.path.join(ROOT, "simhost", "bcdedit"))
sys.path.insert(0, os.path.join(ROOT, "simhost", "fixtures"))
import bcdstore  # noqa: E402
import wimfixtures  # noqa: E402

BOOT_ENTRY = "QFWINPE_BOOTWIM_BOOT_ENTRY"
DEVICE_ENTRY = "QFWINPE_BOOTWIM_DEVICE_ENTRY"
CONFIGURED = "The system has been configured to boot the WIM on the next restart."
PLAIN_RESTART = "QFWinPE/RE Builder has initiated a system restart to boot selected WIM file."
TITLE = "QFWinPE/RE Builder - BootWIM"
DEFAULTS = {"Status": 0, "MatchDrvLetters": 0, "CVWBootWIM": 0, "CVWWinRE": 0, "UpdateQFPrograms": 0,
            "InitScript": 0, "InitFlags": 0}


class BootWimHost(HostTestCase):
    """What the Boot WIM classes share: each test starts from the host's
    seeded boot store without recorded restarts or bcdedit faults, and
    without the boot files of an earlier test in the WIM's folder."""
    wim_folder = "images"  # below C:, where the hive and boot.sdi go

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.images = os.path.join(cls.host.drive_c, "images")
        os.makedirs(cls.images, exist_ok=True)
        cls.folder = os.path.join(cls.host.drive_c, *cls.wim_folder.split("\\"))
        cls.store_path = os.path.join(cls.host.drive_c, "simhost", "bcdstore.ini")
        with open(cls.store_path, encoding="utf-8") as f:
            cls.seeded_store = f.read()

    def setUp(self):
        super().setUp()
        with open(self.store_path, "w", encoding="utf-8", newline="") as f:
            f.write(self.seeded_store)
        for name in ("restarts.log", os.path.join("bcdedit", "config.txt"), os.path.join("bcdedit", "counts.txt")):
            p = os.path.join(self.host.drive_c, "simhost", name)
            if os.path.exists(p):
                os.remove(p)
        for name in ("boot.sdi", "QFWinPE_BootWIM"):
            p = os.path.join(self.folder, name)
            if os.path.exists(p):
                os.remove(p)

    # helpers --------------------------------------------------------------
    def store(self):
        return bcdstore.Store.load(self.store_path)

    def entry_of(self, description):
        found = [e for e in self.store().entries if ("description", description) in e[2]]
        self.assertLessEqual(len(found), 1, found)
        return found[0] if found else None

    def restarts(self):
        p = os.path.join(self.host.drive_c, "simhost", "restarts.log")
        if not os.path.exists(p):
            return []
        with open(p, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]

    def hive(self):
        return winehive.read_hive(os.path.join(self.folder, "QFWinPE_BootWIM"))

    def assert_no_restart_begun(self, texts):
        # A driven run (Host.drive) records no restart request in restarts.log:
        # the log tells whether the restart was begun.
        self.assertFalse([t for t in texts if t.startswith("Booting WIM file:")], texts)
        self.assertNotIn("System restart initiated", texts)

    def fault(self, rule):
        folder = os.path.join(self.host.drive_c, "simhost", "bcdedit")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "config.txt"), "w") as f:
            f.write(rule + "\n")


class BootWimCommand(BootWimHost):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        images = wimfixtures.ensure(probe.BUILD)
        shutil.copy(os.path.join(images, "winpe10-x64.wim"), os.path.join(cls.images, "pe.wim"))
        with open(os.path.join(cls.images, "notawim.wim"), "wb") as f:
            f.write(b"this is not a WIM file\r\n")
        with open(os.path.join(cls.images, "go.cmd"), "w") as f:
            f.write("@echo off\r\n")
        with open(os.path.join(cls.images, "backup.bat"), "w") as f:
            f.write("@echo off\r\n")
        cls.sdi = os.path.join(cls.host.drive_c, "windows", "Boot", "DVD", "PCAT", "BOOT.SDI")

    # tests ----------------------------------------------------------------
    def test_noboot_configures_entries_and_hive_then_reuses_them(self):
        # The window ends on its result with the summary behind the details
        # link, and closes with Close.
        script = "\n".join([
            'window "%s"' % TITLE, "timeout 120", 'text 1108 "%s"' % CONFIGURED, "text 2 Close",
            "state 2 enabled", "state 1055 shown enabled", "state 1 hidden", "press 2", "exit 0"])
        r = self.host.drive(script, "/bootwim", "C:\\images\\pe.wim", "/noboot")
        self.assertEqual(r.code, 0, r)
        boot, device = self.entry_of(BOOT_ENTRY), self.entry_of(DEVICE_ENTRY)
        self.assertIsNotNone(boot, self.store().text())
        self.assertIsNotNone(device, self.store().text())
        ramdisk = "ramdisk=[C:]\\images\\pe.wim," + device[0]
        s = self.store()
        self.assertEqual(s.value(boot[0], "osdevice"), ramdisk)
        self.assertEqual(s.value(boot[0], "device"), ramdisk)
        self.assertEqual(s.value(boot[0], "systemroot"), "\\Windows")
        self.assertEqual(s.value(boot[0], "winpe"), "Yes")
        self.assertEqual(s.value(boot[0], "detecthal"), "Yes")
        self.assertEqual(s.value(boot[0], "bootmenupolicy"), "Standard")
        self.assertEqual(s.value(device[0], "ramdisksdidevice"), "partition=C:")
        self.assertEqual(s.value(device[0], "ramdisksdipath"), "\\images\\boot.sdi")
        self.assertEqual(s.value(bcdstore.BOOTMGR, "bootsequence"), boot[0])
        self.assertTrue(os.path.exists(os.path.join(self.images, "boot.sdi")))
        hive = self.hive()
        for name, value in DEFAULTS.items():
            self.assertEqual(hive.value("", name), ("dword", value), name)
        self.assertEqual(hive.value("", "ScriptFile")[1], "")
        self.assertEqual(hive.value("", "WindowsPar")[1], b"\0\0\0\0")

        texts = self.host.log_texts()
        self.assertIn("Partition information: T:3,B:0x1,NTFS", texts)
        self.assertEqual(self.restarts(), [])

        # A second run finds both entries and creates none. Matching drive
        # letters needs the volume's place on its disk, which the host does
        # not give: nothing but the defaults and the run file is written.
        entries = len(self.store().entries)
        r = self.host.run("/bootwim", "C:\\images\\pe.wim", "/noboot", "/mdl", "/quiet",
                          "/run", "[wim]\\scripts\\go.CMD", "/status:7")
        self.assertEqual(r.code, 0, r)
        self.assertEqual(len(self.store().entries), entries)
        hive = self.hive()
        self.assertEqual(hive.value("", "Status"), ("dword", 7))
        self.assertEqual(hive.value("", "ScriptFile")[1], "[wim]\\scripts\\go.CMD")
        self.assertEqual(hive.value("", "ScriptPar")[1], b"\0\0\0\0")
        texts = self.host.log_texts()
        # Wine reports no extent for the volume, so the disk is never asked.
        self.assertNotIn("Error: Unable to get drive layout for volume (50)", texts)
        self.assertIn("Error: Unable to get partition reference for Windows installation", texts)
        self.assertEqual(self.hive().value("", "MatchDrvLetters"), ("dword", 0))

        self.assertEqual(self.store().value(bcdstore.BOOTMGR, "bootsequence"), boot[0])

    def test_quiet_and_forced_restarts_are_requested_once(self):
        r = self.host.run("/bootwim", "C:\\images\\pe.wim", "/quiet")
        self.assertEqual(r.code, 0, r)
        self.assertEqual(self.restarts(), [{"message": PLAIN_RESTART, "timeout": 0, "force": 0, "reboot": 1}])
        self.assertIn("System restart initiated", self.host.log_texts())
        self.assertEqual(r.dialogs, [])

        os.remove(os.path.join(self.host.drive_c, "simhost", "restarts.log"))
        r = self.host.run("/bootwim", "C:\\images\\pe.wim", "/force:30", "/quiet")
        self.assertEqual(r.code, 0, r)
        self.assertEqual(self.restarts(), [{"message": PLAIN_RESTART + " Restarting in 30 seconds.",
                                            "timeout": 30, "force": 1, "reboot": 1}])

    def test_restart_question_answered_by_the_window(self):
        r = self.host.run("/bootwim", "C:\\images\\pe.wim", press=[TITLE + "=1@enabled"])
        self.assertEqual(r.code, 0, r)
        self.assertEqual(len(self.restarts()), 1, r)
        self.assertIn("User selected to restart", self.host.log_texts())

        os.remove(os.path.join(self.host.drive_c, "simhost", "restarts.log"))
        r = self.host.run("/bootwim", "C:\\images\\pe.wim", press=[TITLE + "=2@enabled"])
        self.assertEqual(r.code, 0, r)
        self.assertEqual(self.restarts(), [])
        self.assertIn("User selected not to restart", self.host.log_texts())

    def test_reset_and_remove(self):
        r = self.host.run("/bootwim", "/reset", "/quiet")
        self.assertEqual(r.code, 0, r)
        self.assertIn("BOOTWIM BCD entry not found.", self.host.log_texts())
        r = self.host.run("/bootwim", "/remove", "/quiet")
        self.assertIn("BOOTWIM BCD entries not found.", self.host.log_texts())

        self.assertEqual(self.host.run("/bootwim", "C:\\images\\pe.wim", "/noboot", "/quiet").code, 0)
        boot = self.entry_of(BOOT_ENTRY)[0]
        r = self.host.run("/bootwim", "/reset", "/quiet")
        self.assertEqual(r.code, 0, r)
        self.assertIn("BOOTWIM BCD entry found: " + boot, self.host.log_texts())
        self.assertIsNone(self.store().value(bcdstore.BOOTMGR, "bootsequence"))
        self.assertIsNotNone(self.entry_of(BOOT_ENTRY))

        # Only the device options entry left: the boot entry is reported missing, the other deleted.
        s = self.store()
        s.remove(boot)
        s.save(self.store_path)
        r = self.host.run("/bootwim", "/remove", "/quiet")
        self.assertEqual(r.code, 0, r)
        texts = self.host.log_texts()
        self.assertIn("BOOTWIM BCD entry not found.", texts)
        self.assertIn("BOOTWIM BCD device options entry has been deleted", texts)
        self.assertIn("BOOTWIM BCD entries have been deleted.", texts)
        self.assertIsNone(self.entry_of(DEVICE_ENTRY))

    def test_failures_and_their_exit_codes(self):
        cases = [
            ("no WIM", ["/bootwim", "/quiet"], 50, "Error: No WIM file specified."),
            ("missing WIM", ["/bootwim", "C:\\images\\none.wim", "/quiet"], 51,
             "Error: File not found (C:\\images\\none.wim)"),
            ("not a WIM", ["/bootwim", "C:\\images\\notawim.wim", "/quiet"], 52, "Error: Invalid WIM file."),
            ("run not given", ["/bootwim", "C:\\images\\pe.wim", "/run", "/quiet"], 53,
             "Error: Run script/command file not specified."),
            ("run missing", ["/bootwim", "C:\\images\\pe.wim", "/run", "C:\\images\\none.cmd", "/quiet"], 53, None),
            ("run type", ["/bootwim", "C:\\images\\pe.wim", "/run", "C:\\images\\backup.bat", "/quiet"], 54, None),
            ("drive Z:", ["/bootwim", "Z:\\tmp", "/quiet"], 7, "Error: Unable to create handle for drive."),
        ]
        for name, args, code, line in cases:
            with self.subTest(name):
                r = self.host.run(*args)
                self.assertEqual(r.code, code, r)
                self.assertEqual(r.dialogs, [])
                if line:
                    self.assertIn(line, self.host.log_texts())
        texts = self.host.log_texts()
        self.assertTrue(any(t.startswith("Error: Run script/command file type not supported. (\\\\?\\Volume{")
                            for t in texts), texts)

    def test_bcdedit_failures_keep_the_hive_at_defaults(self):
        for rule, line in (("fail enum 1 exit=5", "Error: Unable to read BCD data. (1)"),
                           ("fail create 1 exit=5", "Error: Unable to create BCD boot entry. (1)"),
                           ("fail bootsequence 1 exit=5", "Error: Unable to add BOOTWIM BCD entry to boot sequence.")):
            with self.subTest(rule):
                self.setUp()
                self.fault(rule)
                r = self.host.run("/bootwim", "C:\\images\\pe.wim", "/run", "C:\\images\\go.cmd", "/quiet")
                self.assertEqual(r.code, 5, r)
                self.assertIn(line, self.host.log_texts())
                self.assertEqual(self.hive().value("", "Status"), ("dword", 0))
                self.assertEqual(self.restarts(), [])

    def test_boot_sdi_missing(self):
        saved = self.sdi + ".saved"
        os.rename(self.sdi, saved)
        try:
            r = self.host.run("/bootwim", "C:\\images\\pe.wim", "/quiet")
        finally:
            os.rename(saved, self.sdi)
        self.assertEqual(r.code, 8, r)
        self.assertIn("Error: Failed to copy BOOT.SDI into WIM folder.", self.host.log_texts())

    def test_dialog_of_the_wizard_clears_the_boot(self):
        self.assertEqual(self.host.run("/bootwim", "C:\\images\\pe.wim", "/noboot", "/quiet").code, 0)
        script = "\n".join([
            'window "QFWinPE/RE Builder"', "command 32776", 'window "Boot WIM File"',
            "text 1122 Initializing", "state 1 disabled", "state 1120 enabled", "text 2 Close",
            "click 1055", "dismiss", "text 1122 Initializing",  # the options menu comes and goes
            "timeout 60", "click 1116", 'text 1122 "BOOTWIM BCD entry removed from boot sequence."',
            "text 2 Close", "state 1124 hidden", "state 1 hidden", "press 2", 'gone "Boot WIM File"',
            'window "QFWinPE/RE Builder"', "press cancel", 'gone "QFWinPE/RE Builder"'])
        r = self.host.drive(script)
        self.assertIsNone(r.failure(), r)
        self.assertIsNone(self.store().value(bcdstore.BOOTMGR, "bootsequence"))
        texts = self.host.log_texts()
        self.assertIn("Starting BOOTWIM operation", texts)
        self.assertIn("BOOTWIM BCD entry removed from boot sequence.", texts)

    def test_zz_removable_drive_needs_ignore_drive_type(self):
        # Last in the class: a new drive letter restarts the host's server.
        subprocess.run([QF, "host", "drive", self.host.dir, "E:=removable"], check=True)
        folder = os.path.join(self.host.dir, "drives", "e")
        shutil.copy(os.path.join(self.images, "pe.wim"), os.path.join(folder, "pe.wim"))
        r = self.host.run("/bootwim", "E:\\pe.wim", "/noboot", "/quiet")
        self.assertEqual(r.code, 52, r)
        self.assertIn("Error: WIM file must be located on a supported local fixed drive. (T:2,B:0x1,NTFS,1)",
                      self.host.log_texts())
        r = self.host.run("/bootwim", "E:\\pe.wim", "/noboot", "/quiet", "/idt")
        self.assertEqual(r.code, 0, r)
        boot = self.entry_of(BOOT_ENTRY)
        self.assertTrue(self.store().value(boot[0], "osdevice").startswith("ramdisk=[E:]\\pe.wim,"))
        self.assertEqual(self.store().value(self.entry_of(DEVICE_ENTRY)[0], "ramdisksdipath"), "\\boot.sdi")
        self.assertTrue(os.path.exists(os.path.join(folder, "boot.sdi")))


class BootWimCvwModes(BootWimHost):
    """The CVW modes in a Windows 7 host, the only one whose builds keep a
    data store: the installed WinRE and the CVW BootWIM are a built image with
    an up-to-date store beside it, so no run builds anything first."""
    windows = "7"
    wim_folder = "Recovery\\WindowsRE"
    WINRE = "C:\\Recovery\\WindowsRE\\Winre.wim"
    BOOTWIM = "C:\\QFWinPE\\CVW_BootWIM\\boot.wim"
    CVW_TITLE = "QFWinPE/RE Builder - CVW WinRE"
    CONFIRM = "Confirm:\\n\\nLeave system configured to boot WIM on next restart?"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        probe.install(cls.host)
        out = subprocess.run([QF, "host", "install-programs", cls.host.dir], check=True, stdout=subprocess.PIPE)
        corvane = [line.split(None, 2) for line in out.stdout.decode().splitlines() if line.startswith("corvane ")]
        cls.corvane_folder = corvane[0][2] if corvane else None
        built = os.path.join(wimfixtures.ensure(probe.BUILD), "built-qfwinre-x64.wim")
        for wim, store, bootwim in ((cls.WINRE, "CVW_WinRE_Data", 0), (cls.BOOTWIM, "CVW_BootWIM_Data", 1)):
            target = cls.linux(wim)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy(built, target)
            cls.write_store(wim, store, bootwim)
        with open(os.path.join(cls.images, "job.cvw"), "w") as f:
            f.write("/backup C: /target D:\\backups\r\n")

    @classmethod
    def linux(cls, windows_path):
        return os.path.join(cls.host.drive_c, *windows_path[3:].split("\\"))

    @classmethod
    def write_store(cls, wim, name, cvw_bootwim):
        store = wim.rsplit("\\", 1)[0] + "\\" + name
        if os.path.exists(cls.linux(store)):
            os.remove(cls.linux(store))
        probe.run(cls.host, "datastore", "write", store, "BuilderVer=sz:1.32", "CVWBootWIM=dword:%d" % cvw_bootwim,
                  "Version_CVW=sz:3.0.62.3", "Version_Varnum=sz:1.52.0.2", "Version_QFLauncher=sz:1.31.0.0",
                  "WIMSize=size:" + wim, "WIMDateModified=time:" + wim)

    def test_a_parameter_file_restarts_at_once_with_the_mode_in_the_hive(self):
        self.assertEqual(probe.run(self.host, "needsrebuild", "winre", "current")[0]["rebuild"], "0")
        self.host.write_bytes(b"[CVWWinRE]\r\nAllowInitScript=1\r\nRunNetworkInit=0\r\nRebuildNewerQFVers=0\r\n",
                              "QFWinPE.ini")
        with open(os.path.join(self.folder, "boot.sdi"), "wb") as f:
            f.write(b"the WinRE's own boot.sdi")
        r = self.host.run("/bootwim", "/cvw", "/run", "C:\\images\\job.cvw")
        self.assertEqual(r.code, 0, r)
        texts = self.host.log_texts()
        self.assertNotIn("CVW WinRE build required", texts)
        # No question: a run file in a CVW mode forces the restart, after the
        # mode's delay, and the window closes by itself.
        self.assertNotIn("User prompt: Restart system (Yes/No)", texts)
        self.assertEqual(r.dialogs, [])
        self.assertEqual(self.restarts(), [{
            "message": "A system restart has been initiated to perform an Corvane operation in QFWinRE."
                       " Restarting in 10 seconds.", "timeout": 10, "force": 1, "reboot": 1}])
        self.assertIn("Full path of WIM file: " + self.WINRE, texts)
        # The run file is copied beside the installed WinRE and named by its volume.
        self.assertIn("Full path of Run script/command file: C:\\Recovery\\WindowsRE\\job.cvw", texts)
        self.assertTrue(os.path.exists(os.path.join(self.folder, "job.cvw")))
        self.assertTrue(any(t.startswith("Volume path of Run script/command file: \\\\?\\Volume{")
                            and t.endswith("}\\Recovery\\WindowsRE\\job.cvw") for t in texts), texts)
        with open(os.path.join(self.folder, "boot.sdi"), "rb") as f:
            self.assertEqual(f.read(), b"the WinRE's own boot.sdi")

        boot = self.entry_of(BOOT_ENTRY)
        self.assertIsNotNone(boot, self.store().text())
        self.assertTrue(self.store().value(boot[0], "osdevice").startswith(
            "ramdisk=[C:]\\Recovery\\WindowsRE\\Winre.wim,"))
        self.assertIsNone(self.store().value(boot[0], "bootmenupolicy"))  # Windows 7
        self.assertEqual(self.store().value(bcdstore.BOOTMGR, "bootsequence"), boot[0])

        hive = self.hive()
        for name, value in {"CVWWinRE": 1, "CVWBootWIM": 0, "UpdateQFPrograms": 1, "InitScript": 1,
                            "InitFlags": 1}.items():
            self.assertEqual(hive.value("", name), ("dword", value), name)
        path = hive.value("", "CVWPath")[1]
        self.assertTrue(path.startswith("\\\\?\\Volume{"), path)
        self.assertTrue(self.corvane_folder and path.endswith(self.corvane_folder[2:]), (path, self.corvane_folder))
        # Wine gives no volume a place on its disk: no reference, and the
        # external run file's values are left out.
        self.assertEqual(hive.value("", "CVWPar")[1], b"\0\0\0\0")
        self.assertIn("Error: Unable to save CVWBootWIM/CVWWinRE configuration settings (0x1)", texts)
        self.assertIn("Error: Unable to get partition reference for script file", texts)
        self.assertEqual(hive.value("", "Status"), ("dword", 0))

    def test_shift_and_ctrl_held_make_the_parameter_file_run_ask(self):
        # Held from the start, so both are down when the boot is ready: the
        # run that would restart at once asks as a plain run does. Close and
        # Yes leave the boot configured, without a restart.
        script = "\n".join(["hold shift+ctrl", 'window "%s"' % self.CVW_TITLE, "timeout 120",
                            "state 1 shown enabled", "release", 'text 1108 "%s"' % CONFIGURED, "text 2 Close",
                            "press 2", 'answer "QFWinPE/RE Builder" Yes "%s"' % self.CONFIRM, "exit 0"])
        r = self.host.drive(script, "/bootwim", "/cvw", "/run", "C:\\images\\job.cvw")
        self.assertIsNone(r.failure(), r)
        self.assertEqual(r.code, 0, r)
        texts = self.host.log_texts()
        self.assertIn("User prompt: Restart system (Yes/No)", texts)
        self.assertIn("User selected not to restart", texts)
        self.assert_no_restart_begun(texts)
        boot = self.entry_of(BOOT_ENTRY)
        self.assertEqual(self.store().value(bcdstore.BOOTMGR, "bootsequence"), boot[0])
        self.assertEqual(self.hive().value("", "CVWWinRE"), ("dword", 1))

    def test_the_cvw_question_and_its_confirmation(self):
        # Without a run file the CVW mode asks; Cancel asks whether to keep the boot.
        ask = ['window "%s"' % self.CVW_TITLE, "timeout 120", "state 1 shown enabled", "text 2 Close", "press 2"]
        kept = "\n".join(ask + ['answer "QFWinPE/RE Builder" Yes "%s"' % self.CONFIRM, "exit 0"])
        r = self.host.drive(kept, "/bootwim", "/cvw")
        self.assertIsNone(r.failure(), r)
        self.assertEqual(r.code, 0, r)
        boot = self.entry_of(BOOT_ENTRY)
        self.assertEqual(self.store().value(bcdstore.BOOTMGR, "bootsequence"), boot[0])
        texts = self.host.log_texts()
        self.assert_no_restart_begun(texts)
        self.assertIn("User selected not to restart", texts)
        self.assertNotIn("User selected to clear booting WIM on next restart", texts)

        cleared = "\n".join(ask + ['answer "QFWinPE/RE Builder" No', 'text 1108 "BOOTWIM BCD entry removed from boot sequence."',
                                   "text 2 Close", "state 2 enabled", "state 1 hidden", "press 2", "exit 0"])
        r = self.host.drive(cleared, "/bootwim", "/cvw")
        self.assertIsNone(r.failure(), r)
        self.assertEqual(r.code, 0, r)
        self.assertIsNone(self.store().value(bcdstore.BOOTMGR, "bootsequence"))
        self.assertIsNotNone(self.entry_of(BOOT_ENTRY))
        texts = self.host.log_texts()
        self.assert_no_restart_begun(texts)
        self.assertIn("User selected to clear booting WIM on next restart", texts)

    def test_zz_corvane_older_than_the_mode_needs(self):
        # Last in the class: an older Corvane release over the CVW BootWIM
        # built with a later one. That image needs no rebuild, so the Boot
        # WIM's own version check ends the run (an outdated image would be
        # rebuilt first and the build's check end it).
        subprocess.run([QF, "host", "install-programs", self.host.dir, "--corvane", "3.49"], check=True,
                       stdout=subprocess.DEVNULL)
        self.assertEqual(probe.run(self.host, "needsrebuild", "bootwim", "current")[0]["rebuild"], "0")
        r = self.host.run("/bootwim", "/cvw:1", "/quiet")
        self.assertEqual(r.code, 55, r)
        texts = self.host.log_texts()
        self.assertIn("Error: Unsupported version of Corvane.", texts)
        self.assertNotIn("Command line build operation started", texts)
        self.assertEqual(r.dialogs, [])
        self.assertIsNone(self.entry_of(BOOT_ENTRY))


class BootWimOnVista(HostTestCase):
    windows = "vista"

    def test_refused_before_windows_7(self):
        r = self.host.run("/bootwim", "C:\\images\\pe.wim", "/quiet")
        self.assertEqual(r.code, 3, r)
        self.assertIn("Error: Requires Windows 7 or later.", self.host.log_texts())
        self.assertEqual(r.dialogs, [])


if __name__ == "__main__":
    unittest.main()
