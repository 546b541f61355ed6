#!/usr/bin/env python3
"""The CVW build backups in a Windows 7 host: unattended CVW runs of the
requirements check and the build (builddriver.exe) with [CVWWinRE] Backup on
copy each verified CVW build into the backup folder, and a later run whose
backup is still good restores it instead of building. The same through the
program's own /build command line, with the runs that must build all the
same: /rebuild, and the up-to-date window answered Rebuild. Windows 10, whose
builds keep no data store (so their backup is never restored), is checked in
test_unattended.py's Windows 10 class, which already builds CVW BootWIM there."""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_pipeline import PipelineHost  # noqa: E402
from test_unattended import Run  # noqa: E402

SETTINGS = "[General]\nUseDismAPI=0\nIgnoreWarnings=0\n[CVWWinRE]\nBackup=1\nBackupFolder=%s\n"


class BackupHost(PipelineHost):
    def unattended(self, build_type, folder="C:\\CvwBackup"):
        return self.build(settings=SETTINGS % folder, build_type=build_type, unattended=True)

    def command(self, *args, press=()):
        """QFWinPE.exe with args (a /build command line), the backup on, each run with a log of its own."""
        self.settings(SETTINGS % "C:\\CvwBackup")
        self.dism_faults("")
        for p in (self.host.path("QFWinPE.log"), self.c("simhost", "calls.log")):
            if os.path.exists(p):
                os.remove(p)
        return Run(self.host.run(*args, press=list(press)), self.host.log_texts(), [])


class Windows7(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.h = BackupHost(cls.__name__, "7").create()
        cls.backup = cls.h.c("CvwBackup")
        os.makedirs(cls.backup)
        cls.winre = cls.h.c("Recovery", "WindowsRE", "Winre.wim")
        with open(cls.winre, "rb") as f:
            cls.original = f.read()

    @classmethod
    def tearDownClass(cls):
        cls.h.destroy()

    def setUp(self):
        # Each case starts without a CVW BootWIM build and without its backup.
        shutil.rmtree(self.h.host.path("CVW_BootWIM"), ignore_errors=True)
        shutil.rmtree(os.path.join(self.backup, "CVW_BootWIM_Backup"), ignore_errors=True)

    def assertRun(self, run):
        self.assertEqual(run.code, 0, run)
        self.assertEqual(run.dialogs, [], run)
        return run.log

    def test_cvw_bootwim_backed_up_and_restored_instead_of_built(self):
        log = self.assertRun(self.h.unattended(4))
        self.assertIn("Backing up CVW BootWIM WIM", log)
        self.assertIn("Backup of WIM completed", log)
        sub = os.path.join(self.backup, "CVW_BootWIM_Backup")
        self.assertEqual(sorted(os.listdir(sub)), ["CVW_BootWIM_Data", "QFWinRE.txt", "boot.wim"])
        built = self.h.host.path("CVW_BootWIM", "boot.wim")
        with open(built, "rb") as f:
            wim = f.read()
        stamp = os.stat(built).st_mtime_ns

        shutil.rmtree(self.h.host.path("CVW_BootWIM"))
        run = self.h.unattended(4)
        log = self.assertRun(run)
        end = run.check_notes[-1]
        self.assertEqual((end["kind"], end["text"], end["code"]), (2, "Build not required.", 30), run)
        self.assertIn("Checking backup WIM", log)
        self.assertIn("Restore of WIM completed", log)
        self.assertIn("Build not required.", log)
        self.assertFalse([t for t in log if t.startswith("Creating QFWinRE build")], log)
        with open(built, "rb") as f:
            self.assertEqual(f.read(), wim)
        self.assertEqual(os.stat(built).st_mtime_ns, stamp)
        self.assertTrue(os.path.exists(self.h.host.path("CVW_BootWIM", "CVW_BootWIM_Data")))

        # Without a folder the backup is an error line; the build succeeds.
        shutil.rmtree(self.h.host.path("CVW_BootWIM"))
        log = self.assertRun(self.h.unattended(4, folder=""))
        self.assertIn("Backing up CVW BootWIM WIM", log)
        self.assertIn("Error: Backup WIM folder not specified", log)
        self.assertIn("Build process completed successfully", log)

    def assertBuilt(self, run):
        self.assertEqual(run.code, 0, run)
        self.assertTrue(run.starts("Creating QFWinRE build"), run)
        self.assertTrue(run.has("Build process completed successfully"), run)
        self.assertTrue(run.has("Backup of WIM completed"), run)
        self.assertEqual(run.log[-1], "Program exiting with code 0", run)

    def test_command_line_restores_unless_a_rebuild_is_asked_for(self):
        folder = self.h.host.path("CVW_BootWIM")
        # Nothing to restore yet: the check looks and the build runs.
        first = self.h.command("/build", "/cvw:1")
        self.assertBuilt(first)
        self.assertTrue(first.has("Checking backup WIM"), first)
        self.assertFalse(first.has("Restore of WIM completed"), first)
        self.assertEqual(first.dialogs, [], first)

        shutil.rmtree(folder)
        restored = self.h.command("/build", "/cvw:1")
        self.assertEqual(restored.code, 0, restored)
        for text in ("Command line build operation started", "Checking backup WIM", "Restore of WIM completed",
                     "Build not required."):
            self.assertTrue(restored.has(text), (text, restored))
        self.assertFalse(restored.starts("Creating QFWinRE build"), restored)
        self.assertEqual(restored.log[-1], "Program exiting with code 0", restored)
        self.assertEqual(restored.dialogs, [], restored)

        # The restored build passes the current build's test: no sheet at all.
        third = self.h.command("/build", "/cvw:1")
        self.assertEqual(third.code, 0, third)
        self.assertTrue(third.has("Rebuild of CVW BootWIM not required"), third)
        self.assertFalse(third.has("Command line build operation started"), third)
        self.assertEqual(third.dialogs, [], third)

        # Asked for by hand, a rebuild builds although the backup is good.
        title = "QFWinPE/RE Builder - CVW BootWIM"
        rebuilt = self.h.command("/build", "/cvw:1", "/um", press=(title + "=1",))
        self.assertBuilt(rebuilt)
        self.assertTrue(rebuilt.has("Rebuild of CVW BootWIM not required"), rebuilt)
        self.assertEqual([d.get("title") for d in rebuilt.dialogs], [title], rebuilt)
        self.assertEqual(rebuilt.dialogs[0]["controls"].get("1108"),
                         "CVW BootWIM is up to date. A rebuild is not required.")
        self.assertFalse(rebuilt.has("Checking backup WIM"), rebuilt)

        # So does /rebuild, with the build gone and the backup there to restore.
        shutil.rmtree(folder)
        forced = self.h.command("/build", "/cvw:1", "/rebuild")
        self.assertBuilt(forced)
        self.assertFalse(forced.has("Checking backup WIM"), forced)

    def test_cvw_winre_backed_up_and_restored_under_its_attributes(self):
        log = self.assertRun(self.h.unattended(5))
        self.assertIn("Backing up CVW WinRE WIM", log)
        sub = os.path.join(self.backup, "CVW_WinRE_Backup")
        self.assertEqual(sorted(os.listdir(sub)), ["CVW_WinRE_Data", "winre.wim"])
        with open(os.path.join(sub, "winre.wim"), "rb") as f:
            backed_up = f.read()
        self.assertNotEqual(backed_up, self.original)

        # The machine's own WinRE is back, without the data store: the backup is restored.
        os.remove(self.winre)
        with open(self.winre, "wb") as f:
            f.write(self.original)
        os.setxattr(self.winre, "user.DOSATTRIB", b"0x6")
        os.remove(self.h.c("Recovery", "WindowsRE", "CVW_WinRE_Data"))
        log = self.assertRun(self.h.unattended(5))
        self.assertIn("Restore of WIM completed", log)
        self.assertIn("Build not required.", log)
        with open(self.winre, "rb") as f:
            self.assertEqual(f.read(), backed_up)
        value = os.getxattr(self.winre, "user.DOSATTRIB").split(b"\0")[0]
        self.assertEqual(int(value, 16) & 0x6, 0x6)
        self.assertTrue(os.path.exists(self.h.c("Recovery", "WindowsRE", "CVW_WinRE_Data")))
        self.assertFalse(os.path.exists(os.path.join(sub, "backup_winre.wim")))


if __name__ == "__main__":
    unittest.main()
