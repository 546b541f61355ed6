"""The installed WinRE, found through the bcdedit stand-in's boot
configuration and the default search, in a simulated Windows 10 host; and
once more in a German one, whose bcdedit names the identifier element
"Bezeichner"."""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simhost import HostTestCase, ROOT  # noqa: E402
import probe  # noqa: E402

sys.path.insert(0, os.path.join(ROOT, "simhost", "bcdedit"))
import bcdstore  # noqa: E402

VOLUME_C = "\\\\?\\Volume{00000000-0000-0000-0000-000000000043}"
NOTE_INSTALLED_MISSING = "603"
NOTE_DEFAULTS_MISSING = "606"


class InstalledWinRE(HostTestCase):
    windows = "10"
    language = ""  # the host's display language; English

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        probe.install(cls.host)
        c = cls.host.drive_c
        cls.store_path = os.path.join(c, "simhost", "bcdstore.ini")
        cls.wim = os.path.join(c, "simhost", "winre.wim.keep")
        shutil.copy(os.path.join(c, "Recovery", "WindowsRE", "Winre.wim"), cls.wim)

    def setUp(self):
        super().setUp()
        c = self.host.drive_c
        self.place(None)
        for p in (os.path.join(c, "simhost", "bcdedit", "config.txt"), os.path.join(c, "simhost", "calls.log")):
            if os.path.exists(p):
                os.remove(p)

    # The host's WinRE file: at folder (relative to C:) or nowhere.
    def place(self, folder, name="Winre.wim"):
        c = self.host.drive_c
        for old in ("Recovery", os.path.join("windows", "system32", "Recovery")):
            shutil.rmtree(os.path.join(c, old), ignore_errors=True)
        if folder:
            target = os.path.join(c, *folder.split("\\"))
            os.makedirs(target, exist_ok=True)
            shutil.copy(self.wim, os.path.join(target, name))

    def store(self, winre="active"):
        s = bcdstore.seed("10", winre, self.language)
        s.save(self.store_path)
        return s

    def fault(self, rule):
        folder = os.path.join(self.host.drive_c, "simhost", "bcdedit")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "config.txt"), "w") as f:
            f.write(rule + "\n")

    def locate(self, *args):
        return probe.run(self.host, "locate", *args)

    def test_recovery_entry_on_a_drive_letter_is_the_active_winre(self):
        self.store()
        self.place("Recovery\\WindowsRE")
        v, log = self.locate()
        self.assertEqual(v["active"], "C:\\Recovery\\WindowsRE")
        self.assertEqual(v["located"], "C:\\Recovery\\WindowsRE")
        self.assertEqual(v["file"], "Winre.wim")  # as the entry spells it, after the ",{id}" is cut
        self.assertNotEqual(int(v["attributes"]), 0)
        self.assertNotIn(int(v["attributes"]) & 0x10, (0x10,))  # a file, not a folder
        self.assertGreater(int(v["freemib"]), 0)
        self.assertEqual(v["searched"], "0")
        self.assertEqual(v["note"], "")
        self.assertIn("WinRE located (C:\\Recovery\\WindowsRE, active): Winre.wim", log)
        with open(os.path.join(self.host.drive_c, "simhost", "calls.log"), encoding="utf-8") as f:
            self.assertIn("/enum all", f.read())

    def test_nt_device_resolves_to_a_volume_path_that_this_platform_cannot_open(self):
        self.store("ntdevice")
        self.place("Recovery\\WindowsRE")
        v, log = self.locate()
        path = VOLUME_C + "\\Recovery\\WindowsRE\\Winre.wim"
        self.assertEqual(v["bcdpath"], path)
        self.assertEqual(v["active"], "")
        # The default search then finds it below %SystemDrive%\Recovery.
        self.assertEqual(v["located"], "C:\\Recovery\\WindowsRE")
        self.assertEqual(v["file"], "winre.wim")
        self.assertEqual(v["attributes"], "0")
        self.assertEqual(v["note"], NOTE_INSTALLED_MISSING)
        self.assertEqual(log, ["Warning: Unable to locate WinRE at installed location (Path: %s)" % path,
                               "WinRE located (C:\\Recovery\\WindowsRE): winre.wim"])

    def test_winre_disabled_is_found_in_system32_recovery(self):
        # No recovery sequence; only the real (64-bit) System32 holds the file,
        # so a 32-bit program finds it only with the redirection off.
        self.store("disabled")
        self.place("windows\\system32\\Recovery")
        v, log = self.locate()
        self.assertEqual(v["bcdpath"], "")
        self.assertEqual(v["active"], "")
        self.assertEqual(v["located"].lower(), "c:\\windows\\system32\\recovery")
        self.assertEqual(v["file"], "winre.wim")
        self.assertEqual(v["note"], "")

    def test_missing_everywhere(self):
        self.store("missing")
        v, log = self.locate()
        self.assertEqual((v["active"], v["located"], v["file"]), ("", "", ""))
        # The entry's file is missing and so is every other: both warnings, both notes.
        self.assertEqual(v["note"], NOTE_INSTALLED_MISSING + "," + NOTE_DEFAULTS_MISSING)
        self.assertEqual(log, ["Warning: Unable to locate WinRE at installed location (Path: "
                               "C:\\Recovery\\WindowsRE\\Winre.wim)",
                               "Warning: Unable to locate WinRE at default locations."])
        v, log = self.locate("--no-search")
        self.assertEqual((v["searched"], v["located"], v["file"]), ("0", "", ""))
        self.assertEqual(v["note"], NOTE_INSTALLED_MISSING)

    def test_winre_dat_after_winre_wim(self):
        self.store("disabled")
        self.place("Recovery\\Custom", name="winre.dat")
        v, _ = self.locate()
        self.assertEqual((v["located"], v["file"]), ("C:\\Recovery\\Custom", "winre.dat"))

    def test_failing_or_garbled_bcdedit_leaves_the_search(self):
        self.store()
        self.place("Recovery\\WindowsRE")
        for rule in ("fail enum * exit=5", "fail enum * garble"):
            with self.subTest(rule=rule):
                self.fault(rule)
                v, _ = self.locate()
                self.assertEqual(v["bcdqueried"], "1")
                self.assertEqual((v["active"], v["bcdpath"]), ("", ""))
                self.assertEqual((v["located"], v["file"]), ("C:\\Recovery\\WindowsRE", "winre.wim"))

    def test_boot_manager_device_and_identifier_by_description(self):
        s = self.store()
        v, _ = probe.run(self.host, "bootmgr")
        self.assertEqual((v["found"], v["device"]), ("1", "C:"))
        s.set(bcdstore.BOOTMGR, "device", "partition=\\Device\\HarddiskVolume1")
        s.save(self.store_path)
        v, _ = probe.run(self.host, "bootmgr")
        self.assertEqual((v["found"], v["device"]), ("1", VOLUME_C))
        s.set(bcdstore.BOOTMGR, "device", None)
        s.save(self.store_path)
        v, _ = probe.run(self.host, "bootmgr")
        self.assertEqual(v["found"], "0")

        for text, ident in (("Windows Recovery Environment", bcdstore.WINRE), ("Windows Boot Manager", "{bootmgr}"),
                            ("Windows 10", "{current}"), ("QFWINPE_BOOTWIM_BOOT_ENTRY", "")):
            with self.subTest(text=text):
                v, _ = probe.run(self.host, "bcdid", text)
                self.assertEqual(v["identifier"], ident)

    def test_nt_device_names(self):
        for device, found, volume in (("\\Device\\HarddiskVolume1", "1", VOLUME_C + "\\"),
                                      ("\\device\\harddiskvolume2", "1",
                                       "\\\\?\\Volume{00000000-0000-0000-0000-00000000005a}\\"),
                                      ("\\Device\\HarddiskVolume9", "0", "")):
            with self.subTest(device=device):
                v, log = probe.run(self.host, "ntdevice", device)
                self.assertEqual((v["found"], v["volume"]), (found, volume))
                self.assertEqual(log, [])  # the end of the volume list is no failure


class InstalledWinREGerman(InstalledWinRE):
    """The same in a host that displays German: bcdedit translates the entry
    titles and the identifier element's name, and nothing the readers use."""
    language = "de-DE"

    def test_the_listing_is_german(self):
        s = self.store()
        s.set(bcdstore.WINRE, "description", "Wiederherstellung f\u00fcr J\u00fcrgen")
        s.save(self.store_path)
        r = self.host.run("/enum", "all", exe="C:\\windows\\sysnative\\bcdedit.exe")  # the launcher is 32-bit
        self.assertIn("Windows-Startladeprogramm", r.output)
        self.assertIn("Bezeichner              {current}", r.output)
        self.assertNotIn("identifier", r.output)
        # A description beyond ASCII comes back in the OEM code page. (The
        # argument needs a locale that Linux has, or Wine garbles it.)
        out = os.path.join(self.host.drive_c, "simhost", "probe.txt")
        r = self.host.run("C:\\simhost\\probe.txt", "bcdid", "f\u00fcr J\u00fcrgen", exe="C:\\simhost\\hostprobe.exe",
                          locale="C.UTF-8")
        self.assertEqual(r.code, 0, r)
        with open(out, encoding="utf-8") as f:
            self.assertIn("identifier=" + bcdstore.WINRE + "\n", f.read())

    def test_a_japanese_listing_in_its_code_page(self):
        # East Asian names: the identifier's name is padded by its bytes in
        # code page 932, so its value starts before column 24.
        bcdstore.seed("10", "active", "ja-JP").save(self.store_path)
        self.place("Recovery\\WindowsRE")
        out = os.path.join(self.host.drive_c, "simhost", "probe.txt")
        for args, expected in ((("locate",), "active=C:\\Recovery\\WindowsRE\n"),
                               (("bcdid", "Windows Recovery Environment"), "identifier=%s\n" % bcdstore.WINRE),
                               (("bcdid", "Windows Boot Manager"), "identifier={bootmgr}\n")):
            with self.subTest(args=args):
                r = self.host.run("C:\\simhost\\probe.txt", *args, exe="C:\\simhost\\hostprobe.exe",
                                  locale="ja_JP.UTF-8")
                self.assertEqual(r.code, 0, r)
                with open(out, encoding="utf-8") as f:
                    self.assertIn(expected, f.read())
        # Its three letters are six bytes, then 18 blanks (the last byte, 0x71, reads as "q").
        r = self.host.run("/enum", "{current}", exe="C:\\windows\\sysnative\\bcdedit.exe", locale="ja_JP.UTF-8")
        self.assertRegex(r.output, r"q {18}\{current\}")


if __name__ == "__main__":
    unittest.main()
