"""The CVW modes' data store and rebuild tests in a Windows 7 host (the only
Windows whose builds write a data store), through the host probe: the
store's round trip and refusals, and the rebuild tests of CVW BootWIM and
CVW WinRE on a built fixture image with a store written beside it."""
import json
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simhost import HostTestCase, QF, ROOT  # noqa: E402
import probe  # noqa: E402

sys.path.insert(0, os.path.join(ROOT, "simhost", "fixtures"))
import wimfixtures  # noqa: E402

BOOT_WIM = "C:\\QFWinPE\\CVW_BootWIM\\boot.wim"
BOOT_STORE = "C:\\QFWinPE\\CVW_BootWIM\\CVW_BootWIM_Data"
WINRE_WIM = "C:\\Recovery\\WindowsRE\\Winre.wim"
WINRE_STORE = "C:\\Recovery\\WindowsRE\\CVW_WinRE_Data"
BACKUP = "C:\\CVWBackup"


class CvwTest(HostTestCase):
    windows = "7"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        probe.install(cls.host)
        subprocess.run([QF, "host", "install-programs", cls.host.dir], check=True, stdout=subprocess.DEVNULL)
        cls.built = os.path.join(wimfixtures.ensure(probe.BUILD), "built-qfwinre-x64.wim")
        shutil.copy(os.path.join(probe.TEST_BIN, "builddriver.exe"), os.path.join(cls.host.drive_c, "simhost"))

    def linux(self, windows_path):
        return os.path.join(self.host.drive_c, *windows_path[3:].split("\\"))

    def put_wim(self, windows_path):
        target = self.linux(windows_path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy(self.built, target)

    def store(self, *args):
        v, _ = probe.run(self.host, "datastore", *args)
        return v

    def write_store(self, path, wim, corvane="3.0.62.3", builder="1.32", cvw_bootwim=1):
        for name in os.listdir(os.path.dirname(self.linux(path))):
            if name.startswith(os.path.basename(self.linux(path))):
                os.remove(os.path.join(os.path.dirname(self.linux(path)), name))
        v = self.store("write", path, "BuilderVer=sz:" + builder, "CVWBootWIM=dword:%d" % cvw_bootwim,
                       "Version_CVW=sz:" + corvane, "Version_Varnum=sz:1.52.0.2", "Version_QFLauncher=sz:1.31.0.0",
                       "WIMSize=size:" + wim, "WIMDateModified=time:" + wim)
        self.assertEqual((v["opened"], v["closed"]), ("1", "1"), v)

    def settings(self, **cvw):
        lines = ["[CVWWinRE]"] + ["%s=%s" % kv for kv in cvw.items()]
        self.host.write_bytes(("\r\n".join(lines) + "\r\n").encode(), "QFWinPE.ini")

    def rebuild(self, mode, which="current"):
        v, _ = probe.run(self.host, "needsrebuild", mode, which)
        return v["rebuild"], v["step"]

    def test_store_round_trip_and_refusals(self):
        path = "C:\\simhost\\store\\CVW_Test_Data"
        os.makedirs(self.linux("C:\\simhost\\store"), exist_ok=True)
        v = self.store("write", path, "Text=sz:Windows 7 Professional (x64)", "Number=dword:4294967295",
                       "Big=qword:18446744073709551615", "Small=qword:1")
        self.assertEqual((v["opened"], v["closed"], v["exists"], v["leftkeys"]), ("1", "1", "1", "0"), v)
        v = self.store("read", path, "Text:sz", "Number:dword", "Big:qword", "Small:qword", "Missing:sz")
        self.assertEqual((v["opened"], v["Text"], v["Number"], v["Big"], v["Small"], v["Missing"]),
                         ("1", "Windows 7 Professional (x64)", "4294967295", "18446744073709551615", "1", ""))
        self.assertEqual(v["leftkeys"], "0")
        # A value of another type reads as nothing.
        v = self.store("read", path, "Text:dword", "Number:qword", "Big:sz")
        self.assertEqual((v["Text"], v["Number"], v["Big"]), ("0", "0", ""))
        # Writing an existing store keeps the values it does not write.
        self.store("write", path, "Number=dword:7")
        v = self.store("read", path, "Text:sz", "Number:dword")
        self.assertEqual((v["Text"], v["Number"]), ("Windows 7 Professional (x64)", "7"))
        self.assertFalse(os.path.exists(self.linux(path + ".tmp")))

        v = self.store("read", "C:\\simhost\\store\\Missing_Data", "Text:sz")
        self.assertEqual((v["opened"], v["exists"], v["leftkeys"]), ("0", "0", "0"))
        garbage = self.linux("C:\\simhost\\store\\Garbage_Data")
        with open(garbage, "wb") as f:
            f.write(b"not a registry hive\r\n")
        v = self.store("read", "C:\\simhost\\store\\Garbage_Data", "Text:sz")
        self.assertEqual((v["opened"], v["leftkeys"]), ("0", "0"))
        with open(garbage, "rb") as f:
            self.assertEqual(f.read(), b"not a registry hive\r\n")

    def test_boot_wim_rebuild(self):
        self.put_wim(BOOT_WIM)
        self.write_store(BOOT_STORE, BOOT_WIM)
        self.assertEqual(self.rebuild("bootwim"), ("0", "none"))  # DISM 6.1: no listing, no reason to rebuild

        # Touching the WIM.
        st = os.stat(self.linux(BOOT_WIM))
        os.utime(self.linux(BOOT_WIM), ns=(st.st_atime_ns, st.st_mtime_ns + 10_000_000_000))
        self.assertEqual(self.rebuild("bootwim"), ("1", "size-or-time"))
        self.write_store(BOOT_STORE, BOOT_WIM)
        self.assertEqual(self.rebuild("bootwim"), ("0", "none"))

        self.write_store(BOOT_STORE, BOOT_WIM, builder="1.25")
        self.assertEqual(self.rebuild("bootwim"), ("1", "minimum-versions"))
        self.write_store(BOOT_STORE, BOOT_WIM, cvw_bootwim=0)
        self.assertEqual(self.rebuild("bootwim"), ("1", "not-cvw-bootwim"))

        # Corvane 3.50 in the image, 3.62 installed.
        self.write_store(BOOT_STORE, BOOT_WIM, corvane="3.0.50.0")
        self.assertEqual(self.rebuild("bootwim"), ("1", "newer-programs"))
        self.settings(RebuildNewerQFVers=0)
        self.assertEqual(self.rebuild("bootwim"), ("0", "none"))

        # The same with the system's DISM 10.0, which lists the programs.
        subprocess.run([QF, "host", "dism", self.host.dir, "10.0"], check=True)
        try:
            self.assertEqual(self.rebuild("bootwim"), ("0", "none"))
        finally:
            subprocess.run([QF, "host", "dism", self.host.dir, "6.1"], check=True)

        os.remove(self.linux(BOOT_STORE))
        self.assertEqual(self.rebuild("bootwim"), ("1", "data-store"))
        self.assertFalse(os.path.exists(self.linux(BOOT_STORE)))  # looked for, never created
        os.remove(self.linux(BOOT_WIM))
        self.assertEqual(self.rebuild("bootwim"), ("1", "wim-missing"))

    def test_backups_and_the_installed_winre(self):
        self.settings(BackupFolder=BACKUP)
        self.assertEqual(self.rebuild("bootwim", "backup"), ("1", "wim-missing"))
        wim = BACKUP + "\\CVW_BootWIM_Backup\\boot.wim"
        self.put_wim(wim)
        self.write_store(BACKUP + "\\CVW_BootWIM_Backup\\CVW_BootWIM_Data", wim)
        self.assertEqual(self.rebuild("bootwim", "backup"), ("0", "none"))

        original = self.linux(WINRE_WIM) + ".orig"
        shutil.copy(self.linux(WINRE_WIM), original)
        try:
            self.assertEqual(self.rebuild("winre"), ("1", "data-store"))
            self.put_wim(WINRE_WIM)
            self.write_store(WINRE_STORE, WINRE_WIM, cvw_bootwim=0)  # not asked in this mode
            self.assertEqual(self.rebuild("winre"), ("0", "none"))
            self.write_store(WINRE_STORE, WINRE_WIM, corvane="3.0.50.0")
            self.assertEqual(self.rebuild("winre"), ("1", "newer-programs"))
        finally:
            shutil.move(original, self.linux(WINRE_WIM))
            if os.path.exists(self.linux(WINRE_STORE)):
                os.remove(self.linux(WINRE_STORE))

        # The backup is always winre.wim, whatever the installed file is called.
        wim = BACKUP + "\\CVW_WinRE_Backup\\winre.wim"
        self.put_wim(wim)
        self.write_store(BACKUP + "\\CVW_WinRE_Backup\\CVW_WinRE_Data", wim)
        self.assertEqual(self.rebuild("winre", "backup"), ("0", "none"))
        self.settings()  # no backup folder held any more in a fresh process
        self.assertEqual(self.rebuild("winre", "backup"), ("1", "wim-missing"))

    def check(self, build_type):
        """The requirements check in the wizard: (its notes, the build configuration it left)."""
        out = os.path.join(self.host.drive_c, "simhost", "notes.json")
        if os.path.exists(out):
            os.remove(out)
        self.host.run("C:\\simhost\\notes.json", "--project", "qfwinre", "--type", str(build_type), "--arch", "amd64",
                      exe="C:\\simhost\\builddriver.exe")
        with open(out, encoding="utf-8") as f:
            lines = [json.loads(line) for line in f if line.strip()]
        return lines[:-1], lines[-1]

    def test_requirements_check_asks_the_rebuild_test_and_reads_the_selected_wim(self):
        up_to_date = "CVW BootWIM is up to date. A rebuild is not required."
        self.put_wim(BOOT_WIM)
        self.write_store(BOOT_STORE, BOOT_WIM)
        notes, _ = self.check(4)
        texts = [n["text"] for n in notes if n["kind"] == 0]
        self.assertIn("Checking if rebuild is required", texts)
        self.assertIn(up_to_date, [n["text"] for n in notes if n["kind"] == 0 and n["code"] == 1])
        self.assertEqual(notes[-1]["code"], 3, notes[-1])  # done, with warnings
        notes, _ = self.check(2)  # not a CVW mode: no test
        self.assertNotIn("Checking if rebuild is required", [n["text"] for n in notes])
        os.remove(self.linux(BOOT_STORE))
        notes, _ = self.check(4)
        self.assertNotIn(up_to_date, [n["text"] for n in notes])

        self.host.write_bytes(("[Options]\r\nWinRESource=1\r\n[Paths]\r\nWinRESourceWIM=%s\r\n" % BOOT_WIM).encode(),
                              "QFWinPE.ini")
        notes, config = self.check(2)
        self.assertIn(notes[-1]["code"], (0, 3), notes)
        # DISM 6.1 lists nothing: the type keeps "[WIM]".
        self.assertEqual(config["buildSourceText"], "WinRE [WIM] (10.0.19041, x64)")
        self.assertIn("WIM details (WinRE Source): " + BOOT_WIM, self.host.log_texts())


if __name__ == "__main__":
    unittest.main()
