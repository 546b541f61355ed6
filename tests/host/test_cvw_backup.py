#!/usr/bin/env python3
"""The CVW build backups in a Windows 7 host: unattended CVW runs of the
requirements check and the build (builddriver.exe) with [CVWWinRE] Backup on
copy each verified CVW build into the backup folder, and a later run whose
backup is still good restores it instead of building."""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_pipeline import PipelineHost  # noqa: E402

SETTINGS = "[General]\nUseDismAPI=0\nIgnoreWarnings=0\n[CVWWinRE]\nBackup=1\nBackupFolder=%s\n"


class BackupHost(PipelineHost):
    def unattended(self, build_type, folder="C:\\CvwBackup"):
        return self.build(settings=SETTINGS % folder, build_type=build_type, unattended=True)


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
