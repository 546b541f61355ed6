"""Discovery of the maker's programs and of the deployment kit in simulated
hosts: programs and kits installed as their installers do (files below
Program Files, uninstall records and Installed Roots in the 32-bit view),
found by the discovery code running inside the host (discovery_probe.exe,
built with the program's own code)."""
import os
import shutil
import subprocess
import unittest

from simhost import ARCH, QF, Host

BUILD = os.environ.get("QF_BUILD_DIR") or os.path.join(os.path.dirname(QF), "build")
PROBE = os.path.join(BUILD, "x86_64" if ARCH == "x64" else "i686", "tests-bin", "discovery_probe.exe")
PF86 = "C:\\Program Files (x86)"
KITS10 = PF86 + "\\Windows Kits\\10"
ADK_DISM = "\\Assessment and Deployment Kit\\Deployment Tools\\%s\\DISM"


class Probe:
    def __init__(self, text):
        self.values, self.log = {}, []
        for line in text.splitlines():
            key, value = line.split("=", 1)
            if key == "log":
                self.log.append(value)
            else:
                self.values[key] = value

    def __getitem__(self, key):
        return self.values[key]

    def __repr__(self):
        return "Probe(%r, log=%r)" % (self.values, self.log)


class Discovery(unittest.TestCase):
    """One host for all tests, with the probe in C:\\simhost; each test
    starts without any of the maker's programs or kits."""

    @classmethod
    def setUpClass(cls):
        cls.host = Host(cls.__name__, "10").create()
        shutil.copy(PROBE, os.path.join(cls.host.drive_c, "simhost", "discovery_probe.exe"))

    @classmethod
    def tearDownClass(cls):
        cls.host.destroy()

    def setUp(self):
        for tool in ("install-programs", "install-kit"):
            subprocess.run([QF, "host", tool, self.host.dir, "--remove"], check=True)
        for folder in ("C:\\Tools", "C:\\Kits"):
            self.remove(folder)

    def install_programs(self, *args):
        subprocess.run([QF, "host", "install-programs", self.host.dir] + list(args), check=True,
                       stdout=subprocess.DEVNULL)

    def install_kit(self, kit, *args):
        subprocess.run([QF, "host", "install-kit", self.host.dir, kit] + list(args), check=True,
                       stdout=subprocess.DEVNULL)

    def probe(self, *args):
        out = os.path.join(self.host.drive_c, "simhost", "probe.txt")
        if os.path.exists(out):
            os.remove(out)
        r = self.host.run("C:\\simhost\\probe.txt", *args, exe="C:\\simhost\\discovery_probe.exe")
        self.assertEqual(r.code, 0, r)
        with open(out, encoding="utf-8") as f:
            return Probe(f.read())

    def remove(self, winpath):
        target = os.path.join(self.host.drive_c, *winpath[3:].split("\\"))
        if os.path.isdir(target):
            shutil.rmtree(target)
        elif os.path.exists(target):
            os.remove(target)

    # The maker's programs

    def test_suite_installation_folders_and_versions(self):
        self.install_programs("--suite")
        p = self.probe("programs")
        suite = PF86 + "\\Quillfen Suite"
        self.assertEqual((p["corvane"], p["ostrane"], p["varnum"]), (suite, suite + "\\Ostrane", suite + "\\Varnum"), p)
        self.assertEqual((p["corvane.valid"], p["ostrane.valid"], p["varnum.valid"]), ("1", "1", "1"))
        self.assertEqual(p["corvanew.exe"], "3|3.0.62.3|3.62")
        self.assertEqual(p["corvanew64.exe"], "3|3.0.62.3|3.62")
        self.assertEqual(p["win\\ignis64.exe"], "3|2.0.7.1|2.0.7")
        # Brindle's first translation has no ProductVersion; the second's is used.
        self.assertEqual(p["brindle.exe"], "3|1.8.0.3|1.80")
        self.assertEqual(p["coppice\\coppice.exe"], "3|1.2.0.0|1.20")

    def test_each_program_installed_alone_with_older_releases(self):
        self.install_programs("--varnum-package", "pro", "--corvane", "3.45", "--varnum", "1.46",
                              "--ignis", "2.0.4")
        p = self.probe("programs")
        self.assertEqual(p["corvane"], PF86 + "\\Quillfen\\Corvane\\Corvane 3", p)
        self.assertEqual(p["ostrane"], PF86 + "\\Quillfen\\Ostrane")
        self.assertEqual(p["varnum"], PF86 + "\\Quillfen\\Varnum Pro")
        self.assertEqual(p["corvanew.exe"], "3|3.0.45.0|3.45")
        self.assertEqual(p["win\\varnumw.exe"], "3|1.46.0.0|1.46")
        self.assertEqual(p["win\\ignis.exe"], "3|2.0.4.0|2.0.4")

    def test_corvane_without_its_64_bit_exe_gets_the_unchecked_default(self):
        self.install_programs("--omit", "corvanew64.exe", "--ostrane", "none", "--varnum", "none")
        p = self.probe("programs")
        self.assertEqual(p["corvane"], PF86 + "\\Quillfen\\Corvane\\Corvane 3", p)
        self.assertEqual(p["corvane.valid"], "0")
        self.assertEqual(p["corvanew.exe"], "3|3.0.62.3|3.62")
        self.assertEqual(p["corvanew64.exe"], "1|0.0.0.0|0.0.0.0")
        # Nothing installed: the final defaults, unchecked.
        self.assertEqual(p["ostrane"], PF86 + "\\Quillfen\\Ostrane")
        self.assertEqual(p["varnum"], PF86 + "\\Quillfen\\Varnum")
        self.assertEqual((p["ostrane.valid"], p["varnum.valid"]), ("0", "0"))

    def test_a_stale_uninstall_record_tries_the_next_candidate(self):
        # The suite was installed to another folder, which no longer holds Corvane.
        self.install_programs("--suite", "--folder", "corvane=C:\\Tools\\Suite", "--ostrane", "none",
                              "--varnum", "none")
        self.remove("C:\\Tools\\Suite")
        self.install_programs("--folder", "corvane=C:\\Tools\\Corvane", "--ostrane", "none", "--varnum", "none")
        p = self.probe("programs")
        self.assertEqual(p["corvane"], "C:\\Tools\\Corvane", p)
        self.assertEqual(p["corvane.valid"], "1")

    def test_a_record_ending_in_a_backslash_gives_the_folder_without_it(self):
        self.install_programs("--folder", "corvane=C:\\Tools\\Corvane", "--record", "corvane=C:\\Tools\\Corvane\\",
                              "--ostrane", "none", "--varnum", "none")
        p = self.probe("programs")
        self.assertEqual((p["corvane"], p["corvane.valid"]), ("C:\\Tools\\Corvane", "1"), p)

    # Deployment kits

    def test_adk_beside_an_older_adk_found_through_kits_root_10(self):
        self.install_kit("adk81")
        self.install_kit("adk10-19041")
        p = self.probe("kit")
        self.assertEqual(p["found"], "1", p)
        self.assertEqual(p["kind"], "2")
        self.assertEqual(p["kitFolder"], KITS10 + "\\")
        self.assertEqual(p["name"], "Windows 10 ADK (10.0.19041)")
        self.assertEqual(p["version"], "10.0.19041.1")
        self.assertEqual(p["dismFolder"], KITS10 + ADK_DISM % "x86")
        self.assertEqual(p.log, ["Build source: Windows 10 ADK (10.0.19041)"])
        # The kit's DISM is the simulated host's, with the kit's version.
        dism = os.path.join(self.host.drive_c, *(p["dismFolder"][3:].split("\\")))
        self.assertTrue(os.path.isfile(os.path.join(dism, "dismapi.dll")), dism)
        # UseDismx64 on 64-bit Windows: the amd64 DISM folder.
        self.assertEqual(self.probe("kit", "--dismx64")["dismFolder"], KITS10 + ADK_DISM % "AMD64")
        # A folder with a trailing backslash, no search.
        p = self.probe("kit", KITS10 + "\\", "--no-search")
        self.assertEqual((p["found"], p["dismFolder"]), ("1", KITS10 + ADK_DISM % "x86"), p)
        p = self.probe("kit", PF86 + "\\Windows Kits\\8.1", "--no-search")
        self.assertEqual(p["name"], "Windows 8.1 ADK", p)

    def test_new_adk_without_its_add_on_stops_the_search_at_kits_root_10(self):
        self.install_kit("adk81")
        self.install_kit("adk10-17763", "--no-addon")
        p = self.probe("kit")
        self.assertEqual((p["found"], p["addOnRequired"], p["kitFolder"]), ("0", "1", ""), p)
        self.assertEqual(p.log, ["Error: ADK installation incomplete (source path not specified) (1,0)",
                                 "The Windows ADK requires installation of both the ADK and the Windows PE add-on files"])
        self.assertEqual(p["error"], "Error: ADK installation incomplete. Make sure both the ADK and the Windows PE "
                                     "add-on are installed.")
        self.assertEqual(p["exit"], "101")
        p = self.probe("kit", KITS10)
        self.assertEqual(p.log[0], "Error: ADK installation incomplete (1,0)", p)

    def test_older_adk_without_windows_pe_is_plainly_not_valid(self):
        self.install_kit("adk10-16299", "--no-addon")
        p = self.probe("kit", KITS10)
        self.assertEqual((p["found"], p["addOnRequired"]), ("0", "0"), p)
        self.assertEqual(p.log, ["Error: Source path specified for installed Windows AIK/ADK is not valid "
                                 "(Path: %s)" % KITS10])
        self.assertEqual(p["error"], "Error: Source path specified for installed Windows AIK/ADK is not valid.")
        p = self.probe("kit")
        self.assertEqual(p.log, ["Error: Source path for installed Windows AIK/ADK not specified and installation "
                                 "not found using default paths."], p)
        self.assertEqual(p["exit"], "101")

    def test_windows_11_adk_with_only_amd64_windows_pe(self):
        self.install_kit("adk11-22000", "--winpe", "amd64")
        p = self.probe("kit", "--unattended", "x86")
        self.assertEqual((p["found"], p["kind"], p["x86"], p["amd64"]), ("1", "2", "0", "1"), p)
        self.assertEqual(p["name"], "Windows 11 ADK (10.0.22000)")
        self.assertEqual((p["winpe.error"], p["winpe.exit"]), ("Error: File not found (32-bit winpe.wim)", "106"))
        p = self.probe("kit", "--unattended", "amd64")
        self.assertEqual((p["winpe.error"], p["winpe.exit"]), ("", "0"), p)

    def test_aik_found_by_its_record_and_the_adk_wins_in_one_folder(self):
        self.install_kit("aik7")
        p = self.probe("kit")
        self.assertEqual((p["found"], p["kind"], p["name"]), ("1", "1", "Windows 7 AIK"), p)
        self.assertEqual(p["kitFolder"], "C:\\Program Files\\Windows AIK")
        self.assertEqual(p["dismFolder"], "C:\\Program Files\\Windows AIK\\Tools\\Servicing")
        self.assertEqual(p["version"], "6.1.7600.16385")
        self.install_kit("adk10-19041", "--folder", "C:\\Program Files\\Windows AIK", "--no-record")
        p = self.probe("kit", "C:\\Program Files\\Windows AIK")
        self.assertEqual((p["found"], p["kind"], p["name"]), ("1", "2", "Windows 10 ADK (10.0.19041)"), p)

    def test_aik_without_its_record_in_its_default_folder(self):
        # Below the 64-bit Program Files, which the 32-bit program's
        # %ProgramFiles% does not name.
        self.install_kit("aik7", "--no-record")
        p = self.probe("kit")
        self.assertEqual((p["found"], p["kind"], p["kitFolder"]), ("1", "1", "C:\\Program Files\\Windows AIK"), p)



if __name__ == "__main__":
    unittest.main(verbosity=2)
