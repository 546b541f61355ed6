#!/usr/bin/env python3
"""Drivers in the build in a simulated Windows 10 host (x86 program): the
host's installed drivers (simhost/drivers/install.py) collected from the
class registry and the driver store, copied below Drivers\\__InstalledDrivers__,
added with the user's drivers and removed again; a selected WinRE of another
Windows version skips them."""
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simhost import QF  # noqa: E402
from test_pipeline import PipelineTestCase  # noqa: E402
from test_requirements import FIXTURES  # noqa: E402

STORE = "C:\\windows\\system32\\DriverStore\\FileRepository\\"
INSTALLED = "C:\\QFWinPE\\Drivers\\__InstalledDrivers__\\"
DRIVERS = "[Options]\nAddDrivers=1\nAddInstalledDrivers=1\n[General]\nUseDismAPI=0\nLogLevel=4\n"


class InstalledDrivers(PipelineTestCase):
    windows = "10"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        out = subprocess.run([QF, "host", "install-drivers", cls.h.host.dir, "--set", "usb3"], check=True,
                             stdout=subprocess.PIPE).stdout.decode()
        cls.collected = sorted(line.strip().lower() for line in out.splitlines() if line.strip())
        # The user's own driver beside the collected ones.
        cls.h.host.write_bytes(b"[Version]\r\nClass=Net\r\n", "Drivers", "mine", "mine.inf")

    def image_drivers(self):
        """The sources of the drivers in the built image, as the host's DISM recorded them."""
        out = subprocess.run(["wimlib-imagex", "extract", self.h.file("ISO", "sources", "boot.wim"), "1",
                              "/Windows/INF/simhost-drivers.txt", "--to-stdout"], check=True,
                             stdout=subprocess.PIPE).stdout.decode("utf-8")
        return sorted(line.split("\t", 1)[1].lower() for line in out.splitlines() if "\t" in line)

    def test_qfwinre_with_both_driver_options(self):
        run = self.h.build(settings=DRIVERS)
        self.assertEqual(run.finished[1], 0, run)
        log = run.build_log
        self.assertEqual([t for t in log if t[:4] in ("[+] ", "[-] ")], [
            "[+] Net 0000: oem3.inf, pci\\ven_8086&dev_15b8, brightwave gigabit network connection",
            "[+] Net 0001: netkst.inf, pci\\ven_1af4&dev_1041, kestrel virtual ethernet adapter",
            "[-] Net 0002: kdnic.inf, root\\kdnic, microsoft kernel debug network adapter",
            "[-] Net 0003: netsstpa.inf, ms_sstpminiport, wan miniport (sstp)",
            "[-] HDC 0000: mshdc.inf, pci\\cc_010601, standard sata ahci controller",
            "[+] HDC 0001: oem7.inf, pci\\ven_1b4b&dev_9215, marlin sata controller",
            "[-] SCSIAdapter 0000: stornvme.inf, pci\\cc_010802, standard nvm express controller",
            "[-] SCSIAdapter 0001: coppice_w10.inf, root\\coppice, coppice virtual disk",
            "[+] SCSIAdapter 0002: oem9.inf, pci\\ven_1000&dev_005f, ravel raid controller",
            "[+] SCSIAdapter 0003: oem9.inf, pci\\ven_1000&dev_005f, ravel raid controller",
        ], run)
        folder_lines = [t.strip() for t in log if t.startswith("    ")]
        added = sorted(t[4:].split(" (")[0].lower() for t in folder_lines if t[:3] in ("[+]", "(+)"))
        self.assertEqual(added, self.collected, run)
        # The second RAID controller finds the first one's folder again.
        self.assertTrue(any(t.lower().startswith("[-] " + STORE.lower() + "ravelraid.inf_amd64_")
                            for t in folder_lines), run)
        self.assertInOrder(log, ["Preparing installed drivers", "Adding drivers", "Cleaning up installed drivers"],
                           run)
        self.assertEqual(len(run.dism_calls("add-driver")), 1, run)
        # Each collected folder's INF came from its copy below the Drivers folder, with the user's own.
        expected = sorted([INSTALLED.lower() + p.rsplit("\\", 1)[1] + "\\" + p.rsplit("\\", 1)[1].split("_")[0]
                           for p in self.collected] + ["c:\\qfwinpe\\drivers\\mine\\mine.inf"])
        self.assertEqual(self.image_drivers(), expected, run)
        self.assertIsNone(self.h.file("Drivers", "__InstalledDrivers__"))

    def selected(self, fixture, options):
        shutil.copy(os.path.join(FIXTURES, fixture + ".wim"), self.h.c("selected.wim"))
        return self.h.build(settings="[Options]\n%sWinRESource=1\n[Paths]\nWinRESourceWIM=C:\\selected.wim\n"
                                     "[General]\nUseDismAPI=0\nLogLevel=4\n" % options)

    def test_selected_winre_of_another_version_skips_installed_drivers(self):
        run = self.selected("winre81-x64", "AddDrivers=1\nAddInstalledDrivers=1\n")
        self.assertEqual(run.finished[1], 0, run)
        log = run.build_log
        self.assertInOrder(log, ["Adding installed drivers skipped (Windows and build versions different)",
                                 "Adding drivers"], run)
        for absent in ("Preparing installed drivers", "Cleaning up installed drivers"):
            self.assertNotIn(absent, log, run)
        self.assertFalse([t for t in log if t[:4] in ("[+] ", "[-] ")], run)
        self.assertEqual(self.image_drivers(), ["c:\\qfwinpe\\drivers\\mine\\mine.inf"], run)

    def test_windows_7_image_takes_the_usb3_drivers_alone(self):
        run = self.selected("winre7sp1-x64", "AddDrivers=0\nAddInstalledDrivers=0\n")
        self.assertEqual(run.finished[1], 0, run)
        self.assertIn("Adding drivers", run.build_log, run)
        self.assertEqual(self.image_drivers(), ["c:\\qfwinpe\\drivers_win7peusb3\\x64\\heronxhc.inf"], run)


class WinPEPackages(PipelineTestCase):
    """A QFWinPE build from the 10 ADK with a language, locale, time zone and packages."""
    windows = "10"
    SETTINGS = ("[Options]\nLanguagePack=de-de\nAddFontSupport=1\nInputLocale=de-DE\nTimeZone=30\n"
                "AddBitlocker=1\n[General]\nUseDismAPI=0\n")

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.h.install_kit("adk10-19041")
        # Saved with a signature, as Notepad saves UTF-8.
        cls.h.host.write_bytes(b"\xef\xbb\xbfWinPE-Scripting.CAB\r\n;WinPE-Commented\r\n123456\r\n"
                               b"winpe-wmi.cab\r\nWinPE-Missing\r\n", "WinPEPackages.txt")

    def image_file(self, path):
        return subprocess.run(["wimlib-imagex", "extract", self.h.file("ISO", "sources", "boot.wim"), "1", path,
                               "--to-stdout"], check=True, stdout=subprocess.PIPE).stdout.decode("utf-8")

    def test_language_locale_time_zone_and_packages(self):
        run = self.h.build(settings=self.SETTINGS, project="qfwinpe", arch="x86")
        self.assertEqual(run.finished[1], 0, run)
        log = run.build_log
        self.assertInOrder(log, ["Adding language pack de-de", "Setting input locale de-DE",
                                 "Setting time zone [Code: 30, (UTC-02:00) Coordinated Universal Time-02]",
                                 "Installing WinPE packages:"], run)
        self.assertIn("Setting time zone", run.texts(), run)
        # Bitlocker's three, then the package file's lines; each with its German file; WinPE-WMI once.
        names = ["WinPE-WMI", "WinPE-SecureStartup", "WinPE-EnhancedStorage", "WinPE-Scripting"]
        installed = [c.split('/packagepath:"')[1].split('"')[0].rsplit("\\", 1)[1]
                     for c in run.dism_calls("/add-package")]
        self.assertEqual(installed, ["lp.cab"] + [f for n in names for f in (n + ".cab", n + "_de-de.cab")], run)
        self.assertTrue([t for t in log if t.startswith("  | Error: File not found (") and
                         t.endswith("\\WinPE_OCs\\WinPE-Missing.cab)")], run)
        self.assertIn("Build process completed successfully", log, run)
        self.assertInOrder([c.split(" /")[1].split(":")[0].lower() for c in run.dism_calls(" /")],
                           ["add-package", "set-allintl", "set-inputlocale", "set-timezone", "add-package"], run)
        files = self.h.wim_files("ISO", "sources", "boot.wim")
        for name in ["lp"] + [f for n in names for f in (n, n + "_de-de")]:
            self.assertIn("/Windows/servicing/Packages/%s.mum" % name, files)
        ini = self.image_file("/Windows/simhost-dism.ini")
        for line in ("AllIntl=de-de", "InputLocale=de-DE", "TimeZone=UTC-02"):
            self.assertIn(line, ini.splitlines())

    def installed(self, run):
        """The file names of the packages the build added, in order."""
        return [c.split('/packagepath:"')[1].split('"')[0].rsplit("\\", 1)[1] for c in run.dism_calls("/add-package")]

    def test_font_support_installs_first(self):
        # ja-jp has a font support package beside the components.
        run = self.h.build(settings=self.SETTINGS.replace("=de-de", "=ja-jp"), project="qfwinpe", arch="x86")
        self.assertEqual(run.finished[1], 0, run)
        self.assertEqual(self.installed(run)[:3], ["lp.cab", "WinPE-FontSupport-ja-jp.cab", "WinPE-WMI.cab"], run)
        # It joins the others once the language pack and its settings are in.
        self.assertInOrder([c.split(" /")[1].split(":")[0].lower() for c in run.dism_calls(" /")],
                           ["add-package", "set-allintl", "set-inputlocale", "set-timezone", "add-package"], run)
        self.assertIn("/Windows/servicing/Packages/WinPE-FontSupport-ja-jp.mum",
                      self.h.wim_files("ISO", "sources", "boot.wim"))

    def test_language_pack_and_package_failures(self):
        # The language pack fails: its font support package is left out.
        run = self.h.build(settings=self.SETTINGS.replace("=de-de", "=ja-jp"), project="qfwinpe", arch="x86",
                           faults="fail set-allintl 1 exit=0x800f0922\nfail add-package 2 exit=0x800f081e\n")
        self.assertEqual(run.finished[1], 0, run)
        log = run.build_log
        self.assertInOrder(log, ["Adding language pack ja-jp", "Warning: Error adding language pack",
                                 "  | Error: 0x800f0922", "Setting input locale de-DE"], run)
        self.assertIn("  | Error: Unable to install package (9,0x800F081E)", log, run)
        self.assertIn("Build process completed with warnings", log, run)
        self.assertFalse([f for f in self.installed(run) if "FontSupport" in f], run)

    def test_image_language_of_the_kit_image(self):
        """No LanguagePack: the kit image's default language names the
        language files when the kit has its folder, else en-us."""
        settings = "[Options]\nAddBitlocker=1\n[General]\nUseDismAPI=0\n"
        names = ["WinPE-WMI", "WinPE-SecureStartup", "WinPE-EnhancedStorage", "WinPE-Scripting"]
        try:
            for image_language, files in (("de-DE", "de-DE"), ("es-ES", "en-us")):
                with self.subTest(image_language):
                    self.h.install_kit("adk10-19041", "--winpe-language", image_language)
                    run = self.h.build(settings=settings, project="qfwinpe", arch="x86")
                    self.assertEqual(run.finished[1], 0, run)
                    self.assertEqual(self.installed(run),
                                     [f for n in names for f in (n + ".cab", "%s_%s.cab" % (n, files))], run)
                    self.assertFalse([t for t in run.build_log if t.startswith("Adding language pack")], run)
        finally:
            self.h.install_kit("adk10-19041")

if __name__ == "__main__":
    unittest.main()
