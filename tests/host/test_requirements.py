#!/usr/bin/env python3
"""The requirements check in simulated hosts, run by the host tool
builddriver.exe on the wizard worker as the requirements page runs it: the
notes it posts, its log lines, the WinRE backup it makes, the facts it
leaves in the build configuration and, unattended, its exit codes."""
import json
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simhost import QF, ROOT, Host  # noqa: E402

BUILD = os.environ.get("QF_BUILD_DIR", os.path.join(ROOT, "build"))
FIXTURES = os.path.join(BUILD, "fixtures", "wim")

WINRE = "C:\\Recovery\\WindowsRE\\Winre.wim"
VERSION_10 = "Version of installed WinRE: 10.0.19041, Architecture: x64, Service Pack: build 1, level 0"


class Run:
    def __init__(self, code, notes, config, log):
        self.code = code
        self.notes = notes
        self.config = config
        self.log = log

    @property
    def finished(self):
        ends = [n for n in self.notes if n["kind"] == 2]
        return ends[-1] if ends else None

    def texts(self, kind=0, code=None):
        return [n["text"] for n in self.notes if n["kind"] == kind and (code is None or n["code"] == code)]

    @property
    def warnings(self):
        return self.texts(0, 1)

    def __repr__(self):
        return "Run(code=%r, finished=%r, log=%r)" % (self.code, self.finished, self.log)


class RequirementsHost:
    """One host with the maker's programs; every run starts without a log."""

    def __init__(self, name, windows="10", arch=None, winre="active", image=None, programs=()):
        # programs: options of install-programs; the defaults pass every minimum.
        self.host = Host(name, windows, arch)
        self.winre = winre
        self.image = image
        self.programs = list(programs)

    def create(self):
        h = self.host
        cmd = [QF, "host", "new", h.dir, "--windows", h.windows, "--arch", h.arch, "--winre", self.winre]
        if self.image:
            cmd += ["--winre-image", self.image]
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
        subprocess.run([QF, "host", "start", h.dir], check=True)
        h._started = True
        self.install(*self.programs)
        # The driver plays the program, so it has the host's program architecture.
        tree = "i686" if h.arch == "x86" else "x86_64"
        shutil.copy(os.path.join(BUILD, tree, "tests-bin", "builddriver.exe"), self.c("simhost"))
        return self

    def destroy(self):
        self.host.destroy()

    def c(self, *parts):
        return os.path.join(self.host.drive_c, *parts)

    def install(self, *args):
        subprocess.run([QF, "host", "install-programs", self.host.dir] + list(args), check=True,
                       stdout=subprocess.DEVNULL)

    def install_kit(self, *args):
        subprocess.run([QF, "host", "install-kit", self.host.dir] + list(args), check=True, stdout=subprocess.DEVNULL)

    def settings(self, text):
        """QFWinPE.ini with only these lines (the rest takes its defaults)."""
        self.host.write_bytes(text.replace("\n", "\r\n").encode("utf-8"), "QFWinPE.ini")

    def dism_faults(self, text):
        with open(self.c("simhost", "dism", "config.txt"), "w") as f:
            f.write(text)

    def attrib(self, *args):
        r = self.host.run(*args, exe="C:\\windows\\system32\\attrib.exe")
        return r.output

    def reset(self):
        for name in ("QFWinPE.log", "QFWinPE.ini", "DISM.log"):
            p = self.host.path(name)
            if os.path.exists(p):
                os.remove(p)
        for p in (self.host.path("WinRE_Backup"),):
            if os.path.isdir(p):
                shutil.rmtree(p)
            elif os.path.exists(p):
                os.remove(p)
        for p in (self.c("simhost", "dism", "config.txt"), self.c("simhost", "dism", "counts.txt")):
            if os.path.exists(p):
                os.remove(p)

    def run(self, project="qfwinre", build_type=2, arch="amd64", unattended=False, cancel_text=None,
            cancel_stage=None, keep_log=False):
        if not keep_log and os.path.exists(self.host.path("QFWinPE.log")):
            os.remove(self.host.path("QFWinPE.log"))
        out = self.c("simhost", "notes.json")
        if os.path.exists(out):
            os.remove(out)
        args = ["C:\\simhost\\notes.json", "--project", project, "--type", str(build_type), "--arch", arch]
        if unattended:
            args.append("--unattended")
        if cancel_text:
            args += ["--cancel-on-text", cancel_text]
        if cancel_stage is not None:
            args += ["--cancel-on-stage", str(cancel_stage)]
        r = self.host.run(*args, exe="C:\\simhost\\builddriver.exe")
        lines = []
        if os.path.exists(out):
            with open(out, encoding="utf-8") as f:
                lines = [json.loads(line) for line in f if line.strip()]
        config = lines.pop() if lines and lines[-1].get("config") else None
        return Run(r.code, lines, config, self.host.log_texts())


class CheckTestCase(unittest.TestCase):
    windows = "10"
    arch = None
    winre = "active"
    image = None
    programs = ()

    @classmethod
    def setUpClass(cls):
        cls.h = RequirementsHost(cls.__name__, cls.windows, cls.arch, cls.winre, cls.image, cls.programs).create()

    @classmethod
    def tearDownClass(cls):
        cls.h.destroy()

    def setUp(self):
        self.h.reset()

    def backup(self, name="winre.wim"):
        return self.h.host.path("WinRE_Backup", name)

    def put_backup(self, fixture):
        os.makedirs(self.h.host.path("WinRE_Backup"), exist_ok=True)
        shutil.copy(os.path.join(FIXTURES, fixture + ".wim"), self.backup())

    def assertDone(self, run, code):
        self.assertIsNotNone(run.finished, run)
        self.assertEqual((run.finished["text"], run.finished["code"]), ("Done", code), run)

    def assertError(self, run, text, exit_code, finish_code=2):
        self.assertIsNotNone(run.finished, run)
        self.assertEqual((run.finished["text"], run.finished["code"]), (text, finish_code), run)
        self.assertEqual(run.code, exit_code, run)
        self.assertIn(text, run.log)


class Windows10(CheckTestCase):

    def test_fresh_backup_of_a_read_only_hidden_winre_and_the_rerun(self):
        # One attrib call per attribute: Wine keeps only one of "+r +h".
        self.h.attrib("+r", WINRE)
        self.h.attrib("+h", WINRE)
        try:
            run = self.h.run()
        finally:
            self.h.attrib("-r", WINRE)
            self.h.attrib("-h", WINRE)
        self.assertDone(run, 0)
        self.assertEqual(run.code, 0)
        self.assertIn(VERSION_10, run.log)
        self.assertIn("Backing up WinRE image", run.log)
        self.assertIn("Backup created successfully", run.log)
        self.assertEqual(run.log[-1], "Verification complete")
        with open(self.c_winre(), "rb") as f:
            self.assertEqual(self.h.host.read_bytes("WinRE_Backup", "winre.wim"), f.read())
        listing = self.h.attrib("C:\\QFWinPE\\WinRE_Backup\\winre.wim")
        flags = listing.split("C:\\")[0]
        self.assertNotIn("R", flags, listing)
        self.assertNotIn("H", flags, listing)
        self.assertEqual(os.listdir(self.h.host.path("WinRE_Backup")), ["winre.wim"])
        # Overall progress 16, 32, 50, then 100 at the end; the copy in stage 3.
        overall = [n["overall"] for n in run.notes if n["kind"] == 1 and n["overall"] >= 0]
        self.assertEqual(overall, [16, 32, 50, 100])
        self.assertTrue(any(n["kind"] == 1 and n["code"] == 3 and n["position"] == 100 for n in run.notes))
        self.assertEqual(run.config["winreFolder"], "C:\\Recovery\\WindowsRE")
        self.assertEqual(run.config["winreLocationText"], "C:\\Recovery\\WindowsRE")
        self.assertEqual(run.config["buildSourceText"], "Windows 10 Pro WinRE")
        self.assertTrue(run.config["backupPresent"])
        self.assertTrue(run.config["corvaneVersionUsable"])
        self.assertTrue(run.config["qfLauncherUsable"])
        self.assertTrue(run.config["bootFileSupport"])

        stamp = os.stat(self.backup()).st_mtime_ns
        again = self.h.run()
        self.assertDone(again, 0)
        self.assertIn("Backup copy of winre.wim found", again.log)
        self.assertNotIn("Backing up WinRE image", again.log)
        self.assertIn("Version of backup WinRE: 10.0.19041, Architecture: x64, Service Pack: build 1, level 0",
                      again.log)
        self.assertEqual(os.stat(self.backup()).st_mtime_ns, stamp)

    def c_winre(self):
        return self.h.c("Recovery", "WindowsRE", "Winre.wim")

    def test_a_cancel_between_steps_ends_the_check_before_the_next(self):
        # Set on the first note (overall 16): seen once the programs are found, before the build source is checked.
        run = self.h.run(cancel_stage=0, unattended=True)
        self.assertDone(run, 1)
        self.assertEqual(run.code, 0)
        self.assertIn("Corvane 3.62 found: C:\\Program Files (x86)\\Quillfen\\Corvane\\Corvane 3", run.log)
        self.assertFalse(any(line.startswith("Build source:") for line in run.log), run.log)
        self.assertEqual(run.log[-1], "Verification aborted (user canceled)")
        self.assertNotIn("Locating DISM", run.texts())
        self.assertFalse(os.path.exists(self.h.host.path("WinRE_Backup")))

    def test_an_older_backup_is_kept_under_its_versioned_name_only_when_asked(self):
        kept = self.backup("winre_x64_6.3.9600-16384.0.wim")
        for keep in (1, 0):
            self.h.reset()
            self.put_backup("winre81-x64")
            self.h.settings("[General]\nKeepWinREBackups=%d\n" % keep)
            run = self.h.run()
            self.assertDone(run, 0)
            self.assertIn("Updating backup WinRE image", run.log)
            self.assertIn("Version of backup WinRE: 6.3.9600, Architecture: x64, Service Pack: build 16384, level 0",
                          run.log)
            self.assertIn("Backup created successfully", run.log)
            with open(self.c_winre(), "rb") as f:
                self.assertEqual(self.h.host.read_bytes("WinRE_Backup", "winre.wim"), f.read())
            self.assertEqual(os.path.exists(kept), keep == 1, keep)
            if keep:
                with open(os.path.join(FIXTURES, "winre81-x64.wim"), "rb") as f, open(kept, "rb") as k:
                    self.assertEqual(k.read(), f.read())
            self.assertFalse(os.path.exists(self.backup("__copy_winre.wim")))

    def test_an_x86_backup_of_the_same_version_gives_the_architecture_warning(self):
        self.put_backup("winre10-19041-x86")
        run = self.h.run()
        self.assertDone(run, 3)
        self.assertIn("Backup copy of winre.wim found", run.log)
        self.assertIn("Warning: The architecture of the WinRE being used for the build is different than Windows",
                      run.log)
        self.assertEqual(run.warnings,
                         ["The architecture of the WinRE being used for the build is different than\r\nWindows."])

    def test_the_installed_build_logs_its_status_line(self):
        shutil.copy(self.c_winre(), self.h.c("simhost", "Winre.orig"))
        shutil.copy(os.path.join(FIXTURES, "built-qfwinre-x64.wim"), self.c_winre())
        try:
            run = self.h.run()
        finally:
            shutil.copy(self.h.c("simhost", "Winre.orig"), self.c_winre())
        self.assertDone(run, 0)
        self.assertIn("[QFWinREx64] CVW=3.6.1.0;Ostrane-0.0.0.0;Brindle=1.8.0.0;Varnum=5.1.0.0;QFLauncher=1.9.3.0;",
                      run.log)

    def test_warnings(self):
        cases = [
            ("Ostrane missing", "[Paths]\nOstrane=C:\\NoOstrane\n", "",
             "Warning: Ostrane not found (Path: C:\\NoOstrane)", "Ostrane not installed or invalid path specified."),
            ("Varnum missing", "[Paths]\nVarnum=C:\\NoVarnum\n", "",
             "Warning: Varnum not found (Path: C:\\NoVarnum)", "Varnum not installed or invalid path specified."),
            ("MBR reset without mbr.exe", "[Options]\nMBRReset=1\n", "",
             "Warning: MBR reset option may not be applied (mbr.exe/mbr64.exe not found)",
             "MBR reset option enabled, but mbr.exe/mbr64.exe not found.\r\n  - Option may not be applied."),
            ("unreadable WinRE version", "", "fail get-wiminfo * garble\n",
             "Warning: Installed WinRE version not found.", "Installed WinRE version not found."),
        ]
        mbr = self.h.host.path("mbr.exe")
        for name, ini, faults, line, note in cases:
            with self.subTest(name):
                self.h.reset()
                self.h.settings(ini)
                if faults:
                    self.h.dism_faults(faults)
                if "MBR" in name:
                    os.rename(mbr, mbr + ".off")
                try:
                    run = self.h.run(unattended=True)
                finally:
                    if "MBR" in name:
                        os.rename(mbr + ".off", mbr)
                self.assertDone(run, 3)
                self.assertEqual(run.code, 0)
                self.assertIn(line, run.log)
                self.assertIn(note, run.warnings)
        # Without mbr.exe's absence, MBRReset alone warns of nothing.
        self.h.reset()
        self.h.settings("[Options]\nMBRReset=1\n")
        self.assertDone(self.h.run(), 0)

    def test_a_failed_image_listing_is_only_logged(self):
        self.h.dism_faults("fail list-image * exit=5\n")
        run = self.h.run()
        self.assertDone(run, 0)
        self.assertIn("Warning: Unable to check installed WinRE for Quillfen programs (9,0x5)", run.log)
        self.h.reset()
        self.h.settings("[General]\nSkipWinREStatusCheck=1\n")
        self.h.dism_faults("fail list-image * exit=5\n")
        run = self.h.run()
        self.assertIn("Skipping status check of installed WinRE", run.log)
        self.assertFalse(any("Quillfen programs" in line for line in run.log), run.log)

    def test_boot_file_support_needs_ignis_2_0_5(self):
        self.h.install("--ignis", "2.0.4")
        try:
            run = self.h.run(build_type=3)
        finally:
            self.h.install()
        self.assertDone(run, 3)
        self.assertEqual(run.config["buildType"], 2)
        self.assertFalse(run.config["bootFileSupport"])
        self.assertEqual(len(run.warnings), 1)
        self.assertTrue(run.warnings[0].startswith("Boot file support disabled"), run.warnings)
        self.assertTrue(any(line.startswith("Warning: Boot file support disabled") for line in run.log), run.log)

    def test_unattended_errors_and_the_wizard_keeps_exit_code_0(self):
        not_found = "Error: Unable to locate WinRE."
        cases = [
            ("Corvane not found", "", {"install": ("--corvane", "none")}, "Error: Corvane not found.", 100),
            ("selected WIM not given", "[Options]\nWinRESource=1\n", {}, "Error: No WinRE WIM file specified.", 104),
            ("selected WIM missing", "[Options]\nWinRESource=1\n[Paths]\nWinRESourceWIM=C:\\none.wim\n", {},
             "Error: Specified WinRE WIM file not found.", 104),
            ("Corvane too old for CVW", "", {"build_type": 4, "install": ("--corvane", "3.45")},
             "Error: Unsupported version of Corvane.", 108),
            ("QFLauncher too old for CVW", "", {"build_type": 5, "install": ("--qflauncher", "1.26")},
             "Error: QFLauncher not found or unsupported version.", 107),
        ]
        for name, ini, how, text, code in cases:
            with self.subTest(name):
                if "install" in how:
                    self.h.install("--remove")  # "none" installs nothing but leaves what is there
                    self.h.install(*how["install"])
                try:
                    for unattended in (True, False):
                        self.h.reset()
                        self.h.settings(ini)
                        run = self.h.run(build_type=how.get("build_type", 2), unattended=unattended)
                        if unattended or code not in (107, 108):
                            self.assertError(run, text, code if unattended else 0)
                        else:  # the wizard only learns the flags
                            self.assertDone(run, 0)
                            self.assertEqual(run.code, 0)
                            self.assertFalse(run.config["corvaneVersionUsable" if code == 108 else "qfLauncherUsable"])
                finally:
                    if "install" in how:
                        self.h.install()

        # A file in the way of WinRE_Backup: the copy finds no folder (3).
        self.h.reset()
        with open(self.h.host.path("WinRE_Backup"), "w") as f:
            f.write("in the way")
        run = self.h.run(unattended=True)
        self.assertError(run, "Error: Unable to create backup copy of winre.wim. (0x3)", 8)

        # No WinRE at all and no backup: the page gets the WinRE search link.
        self.h.reset()
        os.rename(self.c_winre(), self.c_winre() + ".off")
        try:
            run = self.h.run(unattended=True)
        finally:
            os.rename(self.c_winre() + ".off", self.c_winre())
        self.assertError(run, not_found, 104, 21)
        self.assertIn("Warning: Backup copy of winre.wim not found", run.log)
        self.assertIn("Backup copy of winre.wim not found.\r\nWinRE wasn't found. To search the system for WinRE "
                      "click the link below.", run.texts())

        # CVW WinRE without an active WinRE: no default search, 109.
        self.h.reset()
        store = self.h.c("simhost", "bcdstore.ini")
        seed = [sys.executable, os.path.join(ROOT, "simhost", "bcdedit", "bcdstore.py"), "seed", store, "10"]
        subprocess.run(seed + ["--winre", "disabled"], check=True)
        try:
            run = self.h.run(build_type=5, unattended=True)
        finally:
            subprocess.run(seed, check=True)
        self.assertError(run, "Error: Installed WinRE not found.", 109)
        self.assertNotIn("Unable to locate WinRE at default locations.", run.warnings)

    def test_dism_without_a_version(self):
        # The program's own DISM: System32 for the 64-bit program, SysWOW64 for the 32-bit one.
        folder = self.h.c("windows", "syswow64" if self.h.host.arch == "x86" else "system32")
        dism = os.path.join(folder, "dism.exe")
        shutil.copy(dism, dism + ".orig")
        os.remove(dism)
        shutil.copy(self.h.c("simhost", "dism", "x86" if self.h.host.arch == "x86" else "x64", "noversion",
                             "dism.exe"), dism)
        try:
            run = self.h.run(unattended=True)
        finally:
            os.remove(dism)
            os.rename(dism + ".orig", dism)
        self.assertError(run, "Error: Unable to determine DISM version.", 103)

    def test_qfwinpe_kits(self):
        run = self.h.run(project="qfwinpe", unattended=True)
        self.assertError(run, "Error: Source path for installed Windows AIK/ADK not specified and installation "
                              "not found using default paths.", 101)
        # An ADK without its Windows PE add-on: the DISM and add-on flags in the line.
        self.h.install_kit("adk10-19041", "--no-addon")
        try:
            self.h.reset()
            run = self.h.run(project="qfwinpe", unattended=True)
        finally:
            self.h.install_kit("--remove")
        self.assertEqual(run.code, 101, run)
        self.assertIn("Error: ADK installation incomplete (source path not specified) (1,0)", run.log)
        self.h.install_kit("adk10-19041", "--winpe", "amd64")
        try:
            self.h.reset()
            run = self.h.run(project="qfwinpe", arch="x86", unattended=True)
            self.assertEqual(run.code, 106, run)
            self.assertEqual(run.finished["code"], 2)
            self.h.reset()
            run = self.h.run(project="qfwinpe", arch="amd64", unattended=True)
            self.assertDone(run, 0)
            self.assertIn("Locating WinPE files", run.log)
            self.assertFalse(os.path.exists(self.backup()))  # a QFWinPE build leaves WinRE alone
        finally:
            self.h.install_kit("--remove")


class LargeWinRE(CheckTestCase):
    image = "large"

    def test_cancel_during_the_backup_copy_leaves_no_file(self):
        run = self.h.run(cancel_stage=3)
        self.assertDone(run, 1)
        self.assertIn("Deleting backup copy of winre.wim (copy canceled)", run.log)
        self.assertEqual(run.log[-1], "Verification aborted (user canceled)")
        self.assertEqual(os.listdir(self.h.host.path("WinRE_Backup")), [])
        self.assertEqual(run.code, 0)

    def test_a_cancelled_refresh_keeps_the_old_backup(self):
        # Without KeepWinREBackups the old backup stays the only one: the copy
        # must not have replaced it before it was complete and compared.
        self.h.settings("[General]\nKeepWinREBackups=0\n")
        self.put_backup("winre81-x64")
        with open(self.backup(), "rb") as f:
            old = f.read()
        run = self.h.run(cancel_stage=3, unattended=True)
        self.assertDone(run, 1)
        self.assertEqual(os.listdir(self.h.host.path("WinRE_Backup")), ["winre.wim"], run)
        self.assertEqual(self.h.host.read_bytes("WinRE_Backup", "winre.wim"), old)
        self.assertEqual(os.listdir(self.h.host.path("WinRE_Backup")), ["winre.wim"])
        self.assertEqual(run.code, 0)  # a cancel sets no exit code of its own here


class Windows81(CheckTestCase):
    windows = "8.1"

    def test_a_windows_10_backup_gives_the_version_warning(self):
        self.put_backup("winre10-19041-x64")
        run = self.h.run()
        self.assertDone(run, 3)
        self.assertIn("Warning: The version of WinRE being used for the build is for a different version of Windows",
                      run.log)
        self.assertIn("The version of WinRE being used for the build is for a different version of\r\nWindows.",
                      run.warnings)


class Windows7(CheckTestCase):
    windows = "7"

    def test_dism_6_1_cannot_list_the_image(self):
        run = self.h.run()
        self.assertDone(run, 0)
        self.assertIn("Checking WIM for Quillfen programs not supported", run.log)
        self.assertIn("Version of installed WinRE: 6.1.7601, Architecture: x64, Service Pack: build 17514, level 1",
                      run.log)
        self.assertIn("Backup created successfully", run.log)


class DisabledWinREFromTheX86Program(CheckTestCase):
    arch = "x86"
    winre = "disabled"

    def test_system32_recovery_is_read_copied_and_compared(self):
        run = self.h.run()
        self.assertDone(run, 0)
        self.assertIn("WinRE located (C:\\windows\\System32\\Recovery): winre.wim", run.log)
        self.assertIn(VERSION_10, run.log)
        self.assertIn("Backup created successfully", run.log)
        with open(self.h.c("windows", "system32", "Recovery", "Winre.wim"), "rb") as f:
            self.assertEqual(self.h.host.read_bytes("WinRE_Backup", "winre.wim"), f.read())
        self.assertEqual(run.config["winreFolder"], "")


if __name__ == "__main__":
    unittest.main()
