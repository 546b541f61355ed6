"""WIM details through the host's own dism.exe (System32) on the fixture
images: the record's results and display texts in both reading ways, the
log lines, DISM failures and an old DISM, and the "WIM Details" dialog
(dialog 155) with the program's own procedure."""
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

WIMS = "C:\\simhost\\wims\\"

# fixture -> (full type, full version, type with information only, architecture, service pack)
EXPECTED = {
    "winre7sp1-x64": ("WinRE", "6.1.7601", "WinRE [WIM]", "x64", "build 17514, level 1"),
    "winre8-x64": ("WinRE", "6.2.9200", "WinRE [WIM]", "x64", "build 16384, level 0"),
    "winre81-x64": ("WinRE", "6.3.9600", "WinRE [WIM]", "x64", "build 16384, level 0"),
    "winre10-19041-x64": ("WinRE", "10.0.19041", "WinRE [WIM]", "x64", "build 1, level 0"),
    "winre10-badsoftware-x64": ("WinRE", "10.0.19041", "WinRE [WIM]", "x64", "build 1, level 0"),
    "winre11-22621-x64": ("WinRE", "10.0.22621", "WinRE [WIM]", "x64", "build 1, level 0"),
    "winre10-19041-x86": ("WinRE", "10.0.19041", "WinRE [WIM]", "x86", "build 1, level 0"),
    "winre10-noefi-x64": ("WinRE", "10.0.19041", "WinRE [WIM]", "x64", "build 1, level 0"),
    "winre10-setup-x64": ("WinRE", "10.0.19041", "WinRE [WIM]", "x64", "build 1, level 0"),
    "winpe10-x64": ("WinPE", "10.0.19041", "WinPE [WIM]", "x64", "build 1, level 0"),
    "two-images": ("WinRE", "10.0.19041", "WinRE [WIM]", "x64", "build 1, level 0"),
    "built-qfwinre-x64": ("QFWinRE x64", "10.0.19041.1", "WinRE [WIM]", "x64", "build 1, level 0"),
    "built-qfwinre-serviced-x64": ("QFWinRE x64", "10.0.19041.1 (10.0.22621)", "WinRE [WIM]", "x64",
                                   "build 1, level 0"),
    "built-qfwinpe-x86": ("QFWinPE", "10.0.19041.1", "WinPE [WIM]", "x86", "build 1, level 0"),
}


class WimDetailsTest(HostTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        probe.install(cls.host)
        images = wimfixtures.ensure(probe.BUILD)
        wims = os.path.join(cls.host.drive_c, "simhost", "wims")
        os.makedirs(wims, exist_ok=True)
        for name in os.listdir(images):
            if name.endswith(".wim"):
                shutil.copy(os.path.join(images, name), wims)

    def setUp(self):
        super().setUp()
        config = os.path.join(self.host.drive_c, "simhost", "dism", "config.txt")
        if os.path.exists(config):
            os.remove(config)

    def fault(self, rule):
        with open(os.path.join(self.host.drive_c, "simhost", "dism", "config.txt"), "w") as f:
            f.write(rule + "\n")

    def dism(self, version):
        subprocess.run([QF, "host", "dism", self.host.dir, version], check=True)

    def details(self, mode, name, *extra):
        return probe.run(self.host, "wimdetails", str(mode), WIMS + name, *extra)

    def test_every_fixture_both_ways(self):
        self.assertEqual(set(EXPECTED), set(wimfixtures.VARIANTS))
        for name, (full_type, full_version, info_type, arch, sp) in EXPECTED.items():
            image_version = wimfixtures.VARIANTS[name][0].version
            with self.subTest(image=name):
                v, _ = self.details(3, name + ".wim")
                self.assertEqual((v["dism"], v["info"], v["list"], v["infoloaded"], v["listloaded"]),
                                 ("0", "0", "0", "1", "1"), v)
                self.assertEqual((v["type"], v["version"], v["arch"], v["sp"]), (full_type, full_version, arch, sp))
                self.assertEqual((v["folder"], v["file"], v["notyetread"]), ("C:\\simhost\\wims", name + ".wim", "0"))
                v, _ = self.details(3, name + ".wim", "--info-only")
                self.assertEqual((v["info"], v["infoloaded"], v["list"], v["listloaded"]), ("0", "1", "8", "0"))
                self.assertEqual((v["type"], v["version"], v["arch"], v["sp"]), (info_type, image_version, arch, sp))
        # Not a Windows image: no version, but the listing still names the type.
        v, _ = self.details(3, "data.wim")
        self.assertEqual((v["info"], v["infoloaded"], v["list"], v["type"], v["version"], v["sp"]),
                         ("10", "0", "0", "WinPE", "0.0.0", ""))

    def test_log_lines_of_modes_0_and_3(self):
        _, lines = self.details(0, "built-qfwinre-x64.wim")
        self.assertEqual(lines[0], "WIM details: " + WIMS + "built-qfwinre-x64.wim")
        self.assertIn("  | QFWinRE x64, Architecture: x64, Version: 10.0.19041.1, Service Pack: build 1, level 0", lines)
        self.assertIn("  | Quillfen Program Versions: CVW=3.6.1.0;Ostrane-0.0.0.0;Brindle=1.8.0.0;Coppice=1.2.0.0;"
                      "Varnum=5.1.0.0;QFLauncher=1.9.3.0;", lines)
        _, lines = self.details(3, "winre10-19041-x64.wim")
        self.assertEqual(lines, ["WIM details (WinRE Source): " + WIMS + "winre10-19041-x64.wim",
                                 "  | WinRE, Architecture: x64, Version: 10.0.19041, Service Pack: build 1, level 0"])
        _, lines = self.details(7, "winre10-19041-x64.wim", "--info-only")
        self.assertEqual(lines, ["WIM details: " + WIMS + "winre10-19041-x64.wim",
                                 "  | WinRE [WIM], Architecture: x64, Version: 10.0.19041, Service Pack: build 1, level 0"])

    def test_dism_failures(self):
        self.fault("fail get-wiminfo * exit=87")
        v, lines = self.details(1, "built-qfwinre-x64.wim")
        self.assertEqual((v["info"], v["infoloaded"], v["list"], v["listloaded"]), ("9", "0", "0", "1"))
        self.assertEqual((v["type"], v["version"], v["sp"], v["arch"]), ("QFWinRE x64", "10.0.19041.1 (0.0.0)", "", ""))
        self.assertIn("Warning: An error occurred obtaining the WIM version", lines)
        v, _ = self.details(1, "winre10-19041-x64.wim")
        self.assertEqual((v["type"], v["version"]), ("WinRE", "0.0.0"))

        self.fault("fail list-image * exit=2")
        v, lines = self.details(1, "built-qfwinre-x64.wim")
        self.assertEqual((v["info"], v["list"], v["listloaded"], v["type"]), ("0", "9", "0", "WinRE [WIM]"))
        self.assertIn("Warning: Unable to check WIM for Quillfen programs (9,0x2)", lines)
        self.assertIn("  | WIM 10.0.19041, build 1, level 0, x64", lines)
        self.assertFalse(any("Program Versions" in line for line in lines))

        v, lines = self.details(1, "missing.wim")
        self.assertEqual((v["info"], v["list"], v["type"]), ("9", "9", ""))

    def test_without_dism_and_with_dism_61(self):
        system = os.path.join(self.host.drive_c, "windows")
        try:
            for folder in ("system32", "syswow64"):
                os.remove(os.path.join(system, folder, "dism.exe"))
            v, lines = self.details(4, "winre10-19041-x64.wim")
            self.assertEqual((v["dism"], v["info"], v["list"], v["infoloaded"], v["listloaded"], v["type"]),
                             ("8", "8", "8", "0", "0", ""))
            self.assertEqual(lines[1:], ["Warning: An error occurred initializing DISM to check WIM details"])
            d, _ = probe.run(self.host, "wimdialog", "4", "--path", WIMS + "winre10-19041-x64.wim")
            self.assertEqual((d["title"], d["programs.rows"], d["programs.0"]),
                             ("WIM Details - Installed WinRE", "1", "Error|"))
            self.assertEqual(d["details.2"], "Type|")

            self.dism("6.1")
            v, lines = self.details(1, "built-qfwinre-x64.wim")
            self.assertEqual((v["info"], v["list"], v["listloaded"], v["type"], v["version"]),
                             ("0", "11", "0", "WinRE [WIM]", "10.0.19041"))
            self.assertEqual(lines[1:], ["  | Checking WIM for Quillfen programs not supported",
                                         "  | WIM 10.0.19041, build 1, level 0, x64"])
            d, _ = probe.run(self.host, "wimdialog", "1", "--path", WIMS + "built-qfwinre-x64.wim")
            self.assertEqual((d["programs.rows"], d["programs.0"]), ("1", "(unknown)|(not supported)"))
            self.assertEqual(d["details.2"], "Type|WinRE [WIM]")  # no listing: no CVW BootWIM flag either
        finally:
            self.dism("10.0")

    def test_dialog(self):
        d, _ = probe.run(self.host, "wimdialog", "1", "--path", WIMS + "built-qfwinre-x64.wim")
        self.assertEqual(d["title"], "WIM Details - BootWIM")
        rows = [d["details.%d" % i] for i in range(int(d["details.rows"]))]
        self.assertEqual(rows, ["File|built-qfwinre-x64.wim", "Path|C:\\simhost\\wims",
                                "Type|QFWinRE x64 (CVW BootWIM)", "Version|10.0.19041.1",
                                "Service Pack|build 1, level 0", "Architecture|x64"])
        programs = [d["programs.%d" % i] for i in range(int(d["programs.rows"]))]
        self.assertEqual(programs, ["Corvane|3.6.1.0", "Ostrane|Not found", "Brindle|1.8.0.0", "Coppice|1.2.0.0",
                                    "Quillfen OS Deployment Tool (Varnum)|5.1.0.0", "QFLauncher|1.9.3.0"])
        w = int(d["details.window"]) - int(d["scrollbar"]) - 10
        self.assertEqual([int(d[k]) for k in ("details.width0", "details.width1", "programs.width0",
                                              "programs.width1")],
                         [int(w * 0.25), int(w * 0.75), int(w * 0.4), int(w * 0.6)])

        d, _ = probe.run(self.host, "wimdialog", "3", "--path", WIMS + "built-qfwinre-serviced-x64.wim")
        self.assertEqual(d["title"], "WIM Details - WinRE Source")
        self.assertEqual((d["details.2"], d["details.3"]), ("Type|QFWinRE x64", "Version|10.0.19041.1 (10.0.22621)"))
        self.assertEqual((d["programs.0"], d["programs.1"], d["programs.5"]),
                         ("Corvane|Found, unknown version", "Ostrane|2.51", "QFLauncher|1.27"))

        d, _ = probe.run(self.host, "wimdialog", "4", "--path", "C:\\Recovery\\WindowsRE\\Winre.wim")
        self.assertEqual((d["title"], d["details.0"], d["details.1"], d["details.2"]),
                         ("WIM Details - Installed WinRE", "File|Winre.wim", "Path|C:\\Recovery\\WindowsRE",
                          "Type|WinRE"))

        # Mode 2 on the search's empty list: a negative index and one outside the list alike.
        for index in ("-1", "0"):
            with self.subTest(index=index):
                d, lines = probe.run(self.host, "wimdialog", "2", index)
                self.assertEqual((d["title"], d["details.rows"], d["details.0"], d["programs.rows"]),
                                 ("WIM Details", "1", "Error|Unknown mode", "0"))
                self.assertEqual(lines, ["Warning: WIM Details unknown mode"])


if __name__ == "__main__":
    unittest.main()
