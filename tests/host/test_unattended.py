#!/usr/bin/env python3
"""The unattended build from the command line in simulated hosts: the real
program with /build, its two-page sheet closing by itself, the exit codes of
the check and the build, and the CVW modes built only when needed. Nothing
may ever show a message box."""
import os
import re
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_pipeline import PipelineHost  # noqa: E402

BUILD_ID = re.compile(r"^Build ID: (\{[0-9A-Fa-f-]{36}\})$")
ZERO_ID = "{00000000-0000-0000-0000-000000000000}"


class Run:
    def __init__(self, result, log, calls):
        self.code = result.code
        self.output = result.output
        self.dialogs = result.dialogs
        self.log = log
        self.calls = calls

    def build_id(self):
        ids = [m.group(1) for m in (BUILD_ID.match(t) for t in self.log) if m]
        return ids[-1] if ids else None

    def has(self, text):
        return text in self.log

    def starts(self, prefix):
        return [t for t in self.log if t.startswith(prefix)]

    def __repr__(self):
        return "Run(code=%r, dialogs=%r, log=%r)" % (self.code, self.dialogs, self.log)


class UnattendedHost(PipelineHost):
    def unattended(self, *args, settings="[General]\nUseDismAPI=0\nIgnoreWarnings=0\n", press=(), faults=""):
        self.settings(settings)
        self.dism_faults(faults)
        for p in (self.host.path("QFWinPE.log"), self.c("simhost", "calls.log")):
            if os.path.exists(p):
                os.remove(p)
        r = self.host.run(*args, press=list(press))
        calls = []
        if os.path.exists(self.c("simhost", "calls.log")):
            with open(self.c("simhost", "calls.log"), encoding="utf-8", errors="replace") as f:
                calls = [line.rstrip("\r\n") for line in f]
        return Run(r, self.host.log_texts(), calls)

    def ini(self):
        with open(self.host.path("QFWinPE.ini"), "rb") as f:
            return f.read().decode("utf-8", "replace")


class UnattendedCase(unittest.TestCase):
    windows = "10"
    programs = ("--ostrane", "none")

    @classmethod
    def setUpClass(cls):
        cls.h = UnattendedHost(cls.__name__, cls.windows, programs=cls.programs).create()

    @classmethod
    def tearDownClass(cls):
        cls.h.destroy()

    def setUp(self):
        self.h.reset()

    def assertBuilt(self, run, creating="Creating QFWinRE build"):
        self.assertEqual(run.code, 0, run)
        self.assertTrue(run.has("Command line build operation started"), run)
        self.assertTrue(run.starts(creating), run)
        self.assertTrue(run.has("Build process completed successfully"), run)
        self.assertEqual(run.log[-1], "Program exiting with code 0", run)
        self.assertEqual(run.dialogs, [], run)


class Windows10(UnattendedCase):

    def test_boot_media_with_pressel_and_a_fresh_build_id_each_run(self):
        run = self.h.unattended("/build", "/md")
        self.assertBuilt(run)
        first = run.build_id()
        self.assertIsNotNone(first, run)
        self.assertNotEqual(first, ZERO_ID)
        # The image carries the build's identifier among its markers.
        markers = [n.upper() for n in self.h.wim_files("ISO", "sources", "boot.wim")
                   if "/QUILLFENBUILDVERS/BUILD-ID_" in n.upper()]
        self.assertEqual(len(markers), 1, markers)
        self.assertIn(first.strip("{}").upper(), markers[0])
        self.assertTrue([c for c in run.calls if c.lower().startswith("pressel")], run.calls)
        # The run ignored warnings (Ostrane is missing) without writing that into the file.
        self.assertIn("IgnoreWarnings=0", self.h.ini())
        second = self.h.unattended("/build")
        self.assertBuilt(second)
        self.assertNotEqual(second.build_id(), first)
        self.assertFalse([c for c in second.calls if c.lower().startswith("pressel")], second.calls)

    def test_exit_codes_of_the_check_and_the_build(self):
        cases = [
            ("mount fails", ("/build",), "fail mount-wim * exit=5\n", (), 200, "Operation canceled"),
            ("commit fails", ("/build",), "fail commit-wim * exit=5\n", (), 202, "Build process failed"),
            ("user cancels", ("/build",), "", ("QFWinPE/RE Builder=2",), 1, "Verification aborted (user canceled)"),
        ]
        for name, args, faults, press, code, text in cases:
            with self.subTest(name):
                self.h.reset()
                run = self.h.unattended(*args, faults=faults, press=press)
                self.assertEqual(run.code, code, run)
                self.assertTrue(run.has(text) or run.starts(text), run)
                # Only the sheet the launcher was told to cancel; no message box.
                self.assertEqual([d for d in run.dialogs if "command" not in d], [], run)
        with self.subTest("invalid cvw value"):
            run = self.h.unattended("/build", "/cvw:2")
            self.assertEqual(run.code, 9, run)
            self.assertFalse(run.has("Command line build operation started"), run)

    def test_qfwinpe_architectures(self):
        self.h.install_kit("adk10-19041")
        run = self.h.unattended("/build", "/qfwinpe", "/32")
        self.assertBuilt(run, "Creating QFWinPE build (Architecture: x86)")
        run = self.h.unattended("/build", "/32")
        self.assertBuilt(run, "Creating QFWinRE build")

    def test_cvw_bootwim_is_built_every_time_without_a_data_store(self):
        # Windows 10 keeps no data store for CVW BootWIM: the rebuild test asks for a build each run.
        # Its backup holds none either, so a run never restores it instead of building.
        backup = self.h.c("CvwBackup")
        os.makedirs(backup, exist_ok=True)
        self.addCleanup(shutil.rmtree, backup, True)
        self.addCleanup(shutil.rmtree, self.h.host.path("CVW_BootWIM"), True)
        settings = "[General]\nUseDismAPI=0\nIgnoreWarnings=0\n[CVWWinRE]\nBackup=1\nBackupFolder=C:\\CvwBackup\n"
        run = self.h.unattended("/build", "/cvw:1", settings=settings)
        self.assertBuilt(run)
        self.assertTrue(run.has("Backing up CVW BootWIM WIM"), run)
        self.assertTrue(run.has("Backup of WIM completed"), run)
        self.assertEqual(sorted(os.listdir(self.h.host.path("CVW_BootWIM"))), ["QFWinRE.txt", "boot.wim"])
        self.assertEqual(sorted(os.listdir(os.path.join(backup, "CVW_BootWIM_Backup"))), ["QFWinRE.txt", "boot.wim"])

        # Once with the build still there, once with only its backup left.
        for attempt in ("build kept", "build deleted"):
            with self.subTest(attempt):
                if attempt == "build deleted":
                    shutil.rmtree(self.h.host.path("CVW_BootWIM"))
                run = self.h.unattended("/build", "/cvw:1", settings=settings)
                self.assertBuilt(run)
                self.assertFalse(run.has("Rebuild of CVW BootWIM not required"), run)
                self.assertTrue(run.has("Checking backup WIM"), run)
                for text in ("Restoring CVW BootWIM WIM", "Restore of WIM completed", "Build not required."):
                    self.assertFalse(run.has(text), (text, run))
                self.assertTrue(run.has("Backup of WIM completed"), run)

    def test_missing_corvane_and_an_old_launcher(self):
        self.h.install("--remove")  # "none" installs nothing but leaves what is there
        self.h.install("--corvane", "none")
        try:
            run = self.h.unattended("/build")
            self.assertEqual(run.code, 100, run)
            self.assertFalse(run.starts("Creating"), run)
        finally:
            self.h.install("--remove")
            self.h.install(*self.programs)
        self.h.install("--qflauncher", "1.26")
        try:
            run = self.h.unattended("/build", "/cvw:1")
            self.assertEqual(run.code, 107, run)
        finally:
            self.h.install("--qflauncher", "1.31")


class Vista(UnattendedCase):
    windows = "vista"

    def test_qfwinre_needs_windows_7_and_qfwinpe_runs(self):
        run = self.h.unattended("/build")
        self.assertEqual(run.code, 3, run)
        self.assertTrue(run.has("Error: Requires Windows 7 or later."), run)
        self.assertFalse(run.has("Command line build operation started"), run)
        self.h.install_kit("aik7")
        run = self.h.unattended("/build", "/qfwinpe")
        self.assertTrue(run.has("Command line build operation started"), run)
        self.assertFalse(run.has("Error: Requires Windows 7 or later."), run)


class Windows7(UnattendedCase):
    windows = "7"
    programs = ()

    def bootwim(self):
        return self.h.host.path("CVW_BootWIM", "boot.wim")

    def test_cvw_bootwim_built_only_when_needed(self):
        run = self.h.unattended("/build", "/cvw:1")
        self.assertBuilt(run)
        self.assertTrue(os.path.exists(self.h.host.path("CVW_BootWIM", "CVW_BootWIM_Data")), run)
        again = self.h.unattended("/build", "/cvw:1")
        self.assertEqual(again.code, 0, again)
        self.assertTrue(again.has("Rebuild of CVW BootWIM not required"), again)
        self.assertFalse(again.has("Command line build operation started"), again)
        self.assertEqual(again.dialogs, [], again)
        forced = self.h.unattended("/build", "/cvw:1", "/rebuild")
        self.assertBuilt(forced)
        # A WIM changed after its build no longer matches its data store.
        later = time.time() + 120
        os.utime(self.bootwim(), (later, later))
        changed = self.h.unattended("/build", "/cvw:1")
        self.assertBuilt(changed)

    def test_cvw_winre_and_the_switch_to_bootwim(self):
        # Without a current CVW BootWIM, so that the switched run builds one.
        shutil.rmtree(self.h.host.path("CVW_BootWIM"), ignore_errors=True)
        run = self.h.unattended("/build", "/cvw", settings="[General]\nUseDismAPI=0\n[CVWWinRE]\nUseCVWBootWIM=1\n")
        self.assertTrue(run.has("Switching to CVW BootWIM (CVW WinRE specified)"), run)
        self.assertTrue(run.starts("Creating QFWinRE build"), run)
        self.assertTrue(os.path.exists(self.h.host.path("CVW_BootWIM", "boot.wim")), run)
        before = os.path.getmtime(self.h.c("Recovery", "WindowsRE", "Winre.wim"))
        run = self.h.unattended("/build", "/cvw")
        self.assertBuilt(run)
        self.assertGreater(os.path.getmtime(self.h.c("Recovery", "WindowsRE", "Winre.wim")), before)
        self.assertTrue(os.path.exists(self.h.c("Recovery", "WindowsRE", "CVW_WinRE_Data")), run)
        again = self.h.unattended("/build", "/cvw")
        self.assertEqual(again.code, 0, again)
        self.assertTrue(again.has("Rebuild of CVW WinRE not required"), again)
        # With /um the user sees the window; Close ends the run, Rebuild builds.
        title = "QFWinPE/RE Builder - CVW WinRE"
        closed = self.h.unattended("/build", "/cvw", "/um", press=(title + "=2",))
        self.assertEqual(closed.code, 0, closed)
        self.assertFalse(closed.has("Command line build operation started"), closed)
        shown = [d for d in closed.dialogs if d.get("title") == title]
        self.assertTrue(shown, closed)
        self.assertEqual(shown[0]["controls"].get("1108"), "CVW WinRE is up to date. A rebuild is not required.")
        self.assertEqual(shown[0]["controls"].get("1"), "Rebuild")
        self.assertEqual(shown[0]["controls"].get("2"), "Close")
        rebuilt = self.h.unattended("/build", "/cvw", "/um", press=(title + "=1",))
        self.assertEqual(rebuilt.code, 0, rebuilt)
        self.assertTrue(rebuilt.has("Command line build operation started"), rebuilt)
        self.assertTrue(rebuilt.has("Build process completed successfully"), rebuilt)


if __name__ == "__main__":
    unittest.main()
