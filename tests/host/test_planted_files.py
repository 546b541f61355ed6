"""Files planted where a program finds a system tool or library by its bare
name: a bcdedit.exe beside the program or in its current folder never runs
(the system's own does), and libraries beside the program are never loaded
into it. Each planted file records running or loading in planted.log beside
itself (tests/tools/planted)."""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simhost import HostTestCase  # noqa: E402
import probe  # noqa: E402

PLANTED_TOOL = os.path.join(probe.TEST_BIN, "planted_tool.exe")
PLANTED_LIBRARY = os.path.join(probe.TEST_BIN, "planted_library.dll")


class PlantedFiles(HostTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        probe.install(cls.host)
        # A folder that users can write, holding a copy of the probe as the
        # program that runs bcdedit.
        cls.folder = os.path.join(cls.host.drive_c, "Planted")
        os.makedirs(cls.folder)
        shutil.copy(probe.PROBE, os.path.join(cls.folder, "hostprobe.exe"))

    def setUp(self):
        super().setUp()
        self.calls = os.path.join(self.host.drive_c, "simhost", "calls.log")
        if os.path.exists(self.calls):
            os.remove(self.calls)

    def plant(self, folder, name, source):
        """Copies source to folder\\name until the test ends; returns the path
        of the record it writes when it runs or is loaded."""
        target = os.path.join(folder, name)
        record = os.path.join(folder, "planted.log")
        if os.path.exists(record):
            os.remove(record)
        shutil.copy(source, target)
        for path in (target, record):
            self.addCleanup(lambda p=path: os.path.exists(p) and os.remove(p))
        return record

    def assertNotUsed(self, record):
        if os.path.exists(record):
            with open(record, encoding="utf-8") as f:
                self.fail(f.read())

    def locate(self, exe, cwd=None):
        out = os.path.join(self.host.drive_c, "simhost", "probe.txt")
        if os.path.exists(out):
            os.remove(out)
        r = self.host.run("C:\\simhost\\probe.txt", "locate", exe=exe, cwd=cwd)
        self.assertEqual(r.code, 0, r)
        with open(out, encoding="utf-8") as f:
            return dict(line.partition("=")[::2] for line in f.read().splitlines())

    def test_planted_bcdedit_never_runs_and_the_systems_own_does(self):
        for where, exe, cwd in (("beside the program", "C:\\Planted\\hostprobe.exe", None),
                                ("in the current folder", "C:\\simhost\\hostprobe.exe", self.folder)):
            with self.subTest(where=where):
                record = self.plant(self.folder, "bcdedit.exe", PLANTED_TOOL)
                if os.path.exists(self.calls):
                    os.remove(self.calls)
                v = self.locate(exe, cwd)
                self.assertNotUsed(record)
                # The system's bcdedit answered: the WinRE its boot entry names is active.
                self.assertEqual(v["active"], "C:\\Recovery\\WindowsRE")
                with open(self.calls, encoding="utf-8") as f:
                    self.assertIn("/enum all", f.read())
                self.doCleanups()

    def test_planted_libraries_beside_the_program_are_never_loaded(self):
        for name in ("wlanapi.dll", "virtdisk.dll", "riched20.dll"):
            record = self.plant(self.host.program_folder, name, PLANTED_LIBRARY)
        # Start-up binds the libraries before anything else runs; a missing
        # required file then ends the run at once (exit code 2).
        jpg = self.host.path("winpe.jpg")
        os.rename(jpg, jpg + ".away")
        self.addCleanup(os.rename, jpg + ".away", jpg)
        r = self.host.run()
        self.assertEqual(r.code, 2, r)
        self.assertEqual(self.host.log_texts()[-1], "Program exiting with code 2")
        self.assertNotUsed(record)


if __name__ == "__main__":
    unittest.main()
