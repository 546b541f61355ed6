#!/usr/bin/env python3
"""Wi-Fi profiles in a QFWinRE build from the Windows 10 host's WinRE: the
host's saved networks (./qf host wifi: seven over two interfaces, HomeNet
connected) and a profile file in the program folder, read back from the
built ISO\\sources\\boot.wim. Afterwards no key may be anywhere but there:
not in the logs, the host's registry files, its temporary folder or the
program folder."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simhost import ARCH, QF  # noqa: E402
from test_pipeline import PipelineTestCase  # noqa: E402
from test_requirements import FIXTURES  # noqa: E402
import winehive  # noqa: E402

HIVE = "/Windows/System32/Wi-Fi-Profiles"
BLOB = "01000000D08C9DDF0115D1118C7A00C04FC297EB"
SYSTEM_KEYS = ["qfkey-%d-7731" % n for n in range(1, 6)]
NAMES = ["HomeNet", "Office (5 GHz)", "Library-Guest", "Corp-8021X", "Caf\u00e9 \u00dc-Netz \u2615", "Hidden",
         "Tom & Jerry"]
INTERFACES = ["Interface [0]: Brightwave Wireless-AC 9560 160MHz (connected)",
              "Interface [1]: Kestrel USB Wi-Fi Adapter (not connected)"]
EXPORT = "[Options]\nWiFiExportProfiles=1\nWiFiExportType=%d\nWiFiExportClearText=%d\nWiFiAutoConnect=%d\n" \
         "[General]\nUseDismAPI=0\n"


class WiFiExport(PipelineTestCase):
    windows = "10"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.wifi()

    @classmethod
    def wifi(cls, *args):
        subprocess.run([QF, "host", "wifi", cls.h.host.dir, "--file", "Office-Lab"] + list(args), check=True,
                       stdout=subprocess.DEVNULL)

    def setUp(self):
        super().setUp()
        config = self.h.c("simhost", "wlan", "config.txt")
        if os.path.exists(config):
            os.remove(config)

    def only_x86(self):
        if ARCH != "x86":
            self.skipTest("the export's other cases run with the x86 program")

    def hive(self):
        return winehive.read_wim_hive(self.h.file("ISO", "sources", "boot.wim"), HIVE)

    def has_hive(self):
        return HIVE in self.h.wim_files("ISO", "sources", "boot.wim")

    def store_xml(self):
        """The XML of each stored network, as the host's WLAN API returns it."""
        xml = {}
        with open(self.h.c("simhost", "wlan", "store.txt"), encoding="utf-8") as f:
            for line in f:
                fields = line.rstrip("\r\n").split("\t")
                if fields[0] == "profile":
                    path = self.h.c(*fields[3].split("\\")[1:])
                    with open(path, encoding="utf-8", newline="") as p:
                        xml[fields[1]] = p.read()
        return xml

    def wlan_calls(self, run):
        return [c.split("\t") for c in run.calls if c.startswith("wlanapi\t")]

    def stopped(self):
        """The host's Wine server ended (its registry written to its files) and started again."""
        subprocess.run([QF, "host", "stop", self.h.host.dir], check=True)
        subprocess.run([QF, "host", "start", self.h.host.dir], check=True)

    def files_with_keys(self, top, keys, skip=lambda rel: False):
        needles = [k.encode("utf-8") for k in keys] + [k.encode("utf-16-le") for k in keys]
        found = []
        for folder, _, names in os.walk(top):
            for name in names:
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, top)
                if skip(rel) or os.path.islink(path) or not os.path.isfile(path):
                    continue
                with open(path, "rb") as f:
                    data = f.read()
                if any(n in data for n in needles):
                    found.append(rel)
        return found

    def host_files_with_keys(self):
        def skip(rel):
            low = rel.lower().replace(os.sep, "/")
            # The store itself, the images and the user's own profile file.
            return (low.startswith("drive_c/simhost/wlan/") or low.endswith(".wim") or
                    low.startswith("drive_c/qfwinpe/wi-fi-") or low.startswith("drive_c/windows/"))
        found = self.files_with_keys(self.h.host.dir, SYSTEM_KEYS, skip)
        # The Windows folder: only the registry's own files and %TEMP%-like folders can hold a copy.
        windows = os.path.join(self.h.host.drive_c, "windows")
        found += ["drive_c/windows/" + r for r in self.files_with_keys(
            windows, SYSTEM_KEYS, lambda rel: rel.lower().endswith((".dll", ".exe")))]
        return found

    def image_files_with_keys(self, keys):
        work = tempfile.mkdtemp()
        try:
            subprocess.run(["wimlib-imagex", "extract", self.h.file("ISO", "sources", "boot.wim"), "1",
                            "--dest-dir=" + work, "--no-acls"], check=True, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            return sorted(r.replace(os.sep, "/") for r in self.files_with_keys(work, keys))
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def test_clear_text_keys_of_every_network_and_a_file(self):
        # A copy of the host's WLAN API beside the program, which must never be loaded.
        shutil.copy(self.h.c("windows", "syswow64" if ARCH == "x86" else "system32", "wlanapi.dll"),
                    self.h.host.path("wlanapi.dll"))
        self.addCleanup(os.remove, self.h.host.path("wlanapi.dll"))
        run = self.h.build(settings=EXPORT % (0, 1, 1))
        self.assertEqual(run.finished[1], 0, run)
        hive = self.hive()
        self.assertEqual(hive.value("", "AutoConnect"), ("dword", 1))
        self.assertEqual(hive.value("", "ProfileCount"), ("dword", 8))
        self.assertEqual(hive.subkeys(""), ["profile%03d" % n for n in range(1, 9)])
        xml = self.store_xml()
        for number, name in enumerate(NAMES, 1):
            key = "Profile%03d" % number
            self.assertEqual(hive.value(key, "Name"), ("sz", name))
            self.assertEqual(hive.value(key, "SystemProfile"), ("dword", 1))
            self.assertEqual(hive.value(key, "Connect"), ("dword", 1 if name == "HomeNet" else 0), name)
            self.assertEqual(hive.value(key, "Profile"), ("sz", xml[name]), name)
        with open(self.h.host.path("Wi-Fi-Office-Lab.xml"), encoding="utf-8-sig") as f:
            file_xml = f.read()  # universal newlines: CR LF read as LF, as the export reads it
        self.assertEqual(hive.values("Profile008"), {"Connect": ("dword", 0), "SystemProfile": ("dword", 0),
                                                     "Name": ("sz", "Office-Lab"), "Profile": ("sz", file_xml)})
        self.assertInOrder(run.build_log, ["Exporting Wi-Fi profiles", INTERFACES[0],
                                           "Profile: HomeNet (exported) (connected)",
                                           "Profile: Office (5 GHz) (exported)", "Profile: Library-Guest (exported)",
                                           "Profile: Corp-8021X (exported)", INTERFACES[1],
                                           "Profile: Caf\u00e9 \u00dc-Netz \u2615 (exported)",
                                           "Profile: Hidden (exported)", "Profile: Tom & Jerry (exported)",
                                           "Exporting Wi-Fi profile files", "Exporting: Wi-Fi-Office-Lab.xml",
                                           "Profile: Office-Lab (exported)", "Build process completed successfully"],
                           run)
        self.assertIn("Exporting Wi-Fi profiles", run.texts(), run)
        self.assertFalse([f for f in self.h.wim_files("ISO", "sources", "boot.wim")
                          if f.lower().startswith(HIVE.lower() + ".")], run)
        calls = self.wlan_calls(run)
        self.assertEqual([c[1] for c in calls if c[1] in ("WlanOpenHandle", "WlanCloseHandle")],
                         ["WlanOpenHandle", "WlanCloseHandle"], calls)
        self.assertEqual(calls[-1][5], "0 outstanding=0", calls)
        gets = [c for c in calls if c[1] == "WlanGetProfile"]
        self.assertEqual([c[3] for c in gets], NAMES, calls)
        self.assertEqual({c[4] for c in gets}, {"flags=4"}, calls)
        self.assertFalse([c for c in calls if "bad-free" in c or c[1] == "planted"], calls)

        # Nothing else holds a key, even after the server wrote its registry files.
        self.stopped()
        self.assertEqual(self.host_files_with_keys(), [])
        self.assertEqual(self.image_files_with_keys(SYSTEM_KEYS), [HIVE[1:]])

    def test_protected_keys_without_clear_text(self):
        self.only_x86()
        run = self.h.build(settings=EXPORT % (1, 0, 0))
        self.assertEqual(run.finished[1], 0, run)
        hive = self.hive()
        self.assertEqual(hive.value("", "AutoConnect"), ("dword", 0))
        self.assertEqual(hive.value("", "ProfileCount"), ("dword", 7))
        keyed = 0
        for number, name in enumerate(NAMES, 1):
            profile = hive.value("Profile%03d" % number, "Profile")[1]
            self.assertNotIn("qfkey-", profile, name)
            if "<keyMaterial>" in profile:
                keyed += 1
                self.assertIn("<protected>true</protected>", profile, name)
                self.assertIn("<keyMaterial>" + BLOB, profile, name)
        self.assertEqual(keyed, 5)
        self.assertNotIn("Exporting Wi-Fi profile files", run.build_log, run)
        self.assertEqual({c[4] for c in self.wlan_calls(run) if c[1] == "WlanGetProfile"}, {"flags=0"})
        self.stopped()
        self.assertEqual(self.host_files_with_keys(), [])
        self.assertEqual(self.image_files_with_keys(SYSTEM_KEYS), [])

    def test_failed_open_leaves_an_empty_hive_and_the_build_succeeds(self):
        self.only_x86()
        with open(self.h.c("simhost", "wlan", "config.txt"), "w") as f:
            f.write("fail open 1 exit=1062\n")
        run = self.h.build(settings=EXPORT % (0, 1, 0))
        self.assertEqual(run.finished[1], 0, run)
        self.assertInOrder(run.build_log, ["Exporting Wi-Fi profiles", "Error: Unable to open handle (1062)",
                                           "Build process completed successfully"], run)
        # The files are not exported either.
        self.assertNotIn("Exporting Wi-Fi profile files", run.build_log, run)
        hive = self.hive()
        self.assertEqual(hive.value("", "ProfileCount"), ("dword", 0))
        self.assertEqual(hive.subkeys(""), [])
        self.assertEqual([c[1] for c in self.wlan_calls(run)], ["WlanOpenHandle"])

    def test_no_export_without_the_api_the_option_or_a_windows_10_qfwinre_image(self):
        self.only_x86()
        self.wifi("--none")
        try:
            run = self.h.build(settings=EXPORT % (0, 1, 0))
        finally:
            self.wifi()
        self.assertEqual(run.finished[1], 0, run)
        self.assertInOrder(run.build_log, [
            "Info: Exporting Wi-Fi profiles not supported (Wi-Fi functions not available)",
            "Build process completed successfully"], run)
        self.assertFalse(self.has_hive())
        self.assertEqual(self.wlan_calls(run), [])

        shutil.copy(os.path.join(FIXTURES, "winre81-x64.wim"), self.h.c("selected.wim"))
        self.addCleanup(os.remove, self.h.c("selected.wim"))
        self.h.install_kit("adk10-19041")
        self.addCleanup(self.h.install_kit, "--remove")
        for what, settings, project in (
                ("option off", EXPORT.replace("WiFiExportProfiles=1", "WiFiExportProfiles=0") % (0, 1, 0), "qfwinre"),
                ("a selected WinRE 8.1", EXPORT.replace("[General]", "WinRESource=1\n[General]") % (0, 1, 0) +
                 "[Paths]\nWinRESourceWIM=C:\\selected.wim\n", "qfwinre"),
                ("QFWinPE from the Windows 10 kit", EXPORT % (0, 1, 0), "qfwinpe")):
            with self.subTest(what):
                self.h.reset()
                run = self.h.build(settings=settings, project=project, arch="x86" if project == "qfwinpe" else "amd64")
                self.assertEqual(run.finished[1], 0, run)
                self.assertFalse([t for t in run.build_log if "Wi-Fi" in t], run)
                self.assertFalse(self.has_hive())
                self.assertEqual(self.wlan_calls(run), [])


if __name__ == "__main__":
    unittest.main()
