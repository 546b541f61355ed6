"""The host's stand-ins for bcdedit and DISM keep the real tools' forms, so
that a program which only copes with a tidier form fails here too: bcdedit's
validation, exit codes, store objects and their order, element order and
normal forms; DISM's listing, image information, bar geometry and the way
a fault rule fails (after the banner, the title and some of the bar)."""
import os
import re
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simhost import HostTestCase, ROOT  # noqa: E402

sys.path.insert(0, os.path.join(ROOT, "simhost", "bcdedit"))
import bcdstore  # noqa: E402

BCDEDIT = "C:\\windows\\sysnative\\bcdedit.exe"  # 64-bit only; the launcher is 32-bit
DISM = "C:\\windows\\system32\\dism.exe"
WINRE = "C:\\Recovery\\WindowsRE\\Winre.wim"
BAR = re.compile(r"\[([^\]]{58})\]")


class StandIns(HostTestCase):
    """Both stand-ins in one Windows 10 host."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        c = cls.host.drive_c
        cls.store_path = os.path.join(c, "simhost", "bcdstore.ini")
        cls.config = os.path.join(c, "simhost", "bcdedit", "config.txt")
        cls.dism_config = os.path.join(c, "simhost", "dism", "config.txt")
        cls.mount = os.path.join(c, "mnt")

    def setUp(self):
        super().setUp()
        for folder in ("bcdedit", "dism"):
            for name in ("config.txt", "counts.txt"):
                p = os.path.join(self.host.drive_c, "simhost", folder, name)
                if os.path.exists(p):
                    os.remove(p)
        bcdstore.seed("10").save(self.store_path)

    def bcdedit(self, *args):
        r = self.host.run(*args, exe=BCDEDIT)
        # Wine once refused to start the 64-bit tool from the 32-bit launcher
        # in a fresh host (error 1359); the stand-in's behaviour is what is
        # tested here, so a refused start is tried once more.
        if r.code == 126 and "(error 1359)" in r.output:
            r = self.host.run(*args, exe=BCDEDIT)
        return r

    @staticmethod
    def titles(output):
        """The entry titles of a listing, in order (the lines above the dashes)."""
        lines = output.splitlines()
        return [lines[i - 1] for i in range(1, len(lines)) if re.fullmatch(r"-{3,}", lines[i])]

    @staticmethod
    def names(output, title):
        """The element names of the first entry with that title ("" for a continued value)."""
        lines = output.splitlines()
        start = lines.index(title) + 2
        out = []
        for line in lines[start:]:
            if not line.strip():
                break
            out.append(line[:24].strip())
        return out

    def test_objects_and_their_order_uefi_and_bios(self):
        r = self.bcdedit("/enum", "all")
        self.assertEqual(r.code, 0, r)
        self.assertEqual(self.titles(r.output), [
            "Firmware Boot Manager", "Windows Boot Manager", "Firmware Application (101fffff)",
            "Firmware Application (101fffff)", "Windows Boot Loader", "Windows Boot Loader",
            "Resume from Hibernate", "Windows Memory Tester", "EMS Settings", "Debugger Settings", "RAM Defects",
            "Global Settings", "Boot Loader Settings", "Hypervisor Settings", "Resume Loader Settings",
            "Device options"])
        self.assertIn("path                    \\EFI\\Microsoft\\Boot\\bootmgfw.efi", r.output)
        self.assertIn("path                    \\Windows\\system32\\winload.efi", r.output)
        # Lists go on over lines whose name column is empty; settings have no description.
        self.assertEqual(self.names(r.output, "Global Settings"), ["identifier", "inherit", "", ""])
        self.assertIn("identifier              {globalsettings}\r\ninherit                 {dbgsettings}\r\n"
                      "                        {emssettings}\r\n                        {badmemory}\r\n",
                      r.output.replace("\r\r\n", "\r\n"))
        self.assertEqual(self.names(r.output, "RAM Defects"), ["identifier"])
        r = self.bcdedit("/enum", "{fwbootmgr}")
        self.assertEqual(self.titles(r.output), ["Firmware Boot Manager"])
        self.assertEqual(self.names(r.output, "Firmware Boot Manager"), ["identifier", "displayorder", "", "", "timeout"])

        bcdstore.seed("7").save(self.store_path)
        r = self.bcdedit("/enum", "all")
        self.assertNotIn("Firmware", r.output)
        self.assertNotIn(".efi", r.output)
        self.assertIn("path                    \\Windows\\system32\\winload.exe", r.output)
        self.assertEqual(self.titles(r.output)[0], "Windows Boot Manager")
        self.assertEqual(self.titles(r.output)[-1], "Device options")
        self.assertIn("There are no matching objects", self.bcdedit("/enum", "{fwbootmgr}").output)

    def test_set_validates_and_stores_the_normal_form(self):
        store = bcdstore.Store.load(self.store_path)
        options = bcdstore.WINRE_OPTIONS
        refused = [
            ("device", "ramdisk=[X:]\\garbled"),           # no options entry
            ("device", "ramdisk=[C:\\sources\\boot.wim,%s" % options),  # no "]"
            ("device", "ramdisk=[C:]sources\\boot.wim,%s" % options),   # path without "\"
            ("osdevice", "partition=CC:"),
            ("osdevice", "C:"),
            ("ramdisksdidevice", "ramdisk=[C:]\\x.wim,%s" % options),
            ("winpe", "maybe"),
            ("recoverysequence", "{not-a-guid}"),
            ("nx", "sometimes"),
            ("timeout", "soon"),
            ("systemroot", "Windows"),
        ]
        for name, value in refused:
            with self.subTest(name=name, value=value):
                r = self.bcdedit("/set", "{current}", name, value)
                self.assertEqual(r.code, 1, r)
                self.assertIn("The set command specified is not valid.\r\n"
                              "Run \"bcdedit /?\" for command line assistance.\r\n"
                              "The parameter is incorrect.\r\n", r.output)
        r = self.bcdedit("/set", "{current}", "nosuchelement", "1")
        self.assertEqual(r.code, 1, r)
        self.assertIn("Element not found.", r.output)
        r = self.bcdedit("/set", "{5e1f0000-0000-0000-0000-000000000000}", "winpe", "yes")
        self.assertEqual(r.code, 1, r)
        self.assertEqual(bcdstore.Store.load(self.store_path).text(), store.text())  # nothing changed

        accepted = [
            ("device", "ramdisk=[c:]\\Boot\\boot.wim,%s" % options.upper(),
             "ramdisk=[C:]\\Boot\\boot.wim,%s" % options),
            ("osdevice", "ramdisk=[\\Device\\HarddiskVolume2]\\x.wim,%s" % options,
             "ramdisk=[\\Device\\HarddiskVolume2]\\x.wim,%s" % options),
            ("winpe", "on", "Yes"), ("detecthal", "1", "Yes"), ("recoveryenabled", "false", "No"),
            ("nx", "optout", "OptOut"), ("bootmenupolicy", "legacy", "Legacy"), ("timeout", "5", "5"),
            ("recoverysequence", "{DEFAULT}", bcdstore.CURRENT),
        ]
        for name, value, normal in accepted:
            with self.subTest(name=name, value=value):
                r = self.bcdedit("/set", "{current}", name, value)
                self.assertEqual(r.code, 0, r)
                self.assertEqual(bcdstore.Store.load(self.store_path).value(bcdstore.CURRENT, name), normal)
        r = self.bcdedit("/set", options, "ramdisksdidevice", "partition=d:")
        self.assertEqual(r.code, 0, r)
        self.assertEqual(bcdstore.Store.load(self.store_path).value(options, "ramdisksdidevice"), "partition=D:")
        r = self.bcdedit("/set", "{bootmgr}", "displayorder", "{current};{memdiag}")
        self.assertEqual(r.code, 0, r)
        self.assertEqual(bcdstore.Store.load(self.store_path).value(bcdstore.BOOTMGR, "displayorder"),
                         bcdstore.CURRENT + ";" + bcdstore.MEMDIAG)

    def test_elements_keep_the_tools_order_and_copy(self):
        # A new loader set up as the program does, in its own order.
        r = self.bcdedit("/create", "/application", "osloader")
        self.assertEqual(r.code, 0, r)
        new = re.search(r"\{[0-9a-f-]{36}\}", r.output).group(0)
        r = self.bcdedit("/create", "/d", "Options", "/device")
        options = re.search(r"\{[0-9a-f-]{36}\}", r.output).group(0)
        for args in (("winpe", "Yes"), ("systemroot", "\\Windows"), ("description", "Ram boot"),
                     ("detecthal", "Yes"), ("osdevice", "ramdisk=[C:]\\x.wim,%s" % options),
                     ("device", "ramdisk=[C:]\\x.wim,%s" % options), ("bootmenupolicy", "Standard")):
            r = self.bcdedit("/set", new, *args)
            self.assertEqual(r.code, 0, r)
        r = self.bcdedit("/enum", new)
        self.assertEqual(self.names(r.output, "Windows Boot Loader"), [
            "identifier", "device", "description", "osdevice", "systemroot", "bootmenupolicy", "detecthal", "winpe"])
        self.assertIn("device                  ramdisk=[C:]\\x.wim,%s" % options, r.output)

        r = self.bcdedit("/copy", "{current}", "/d", "Copied Windows")
        self.assertEqual(r.code, 0, r)
        m = re.search(r"The entry was successfully copied to (\{[0-9a-f-]{36}\})\.", r.output)
        self.assertTrue(m, r)
        s = bcdstore.Store.load(self.store_path)
        self.assertEqual(s.value(m.group(1), "description"), "Copied Windows")
        self.assertEqual(s.value(m.group(1), "osdevice"), "partition=C:")
        self.assertEqual(self.bcdedit("/copy", "{current}").code, 1)
        self.assertEqual(self.bcdedit("/copy", "{5e1f0000-0000-0000-0000-000000000000}", "/d", "x").code, 1)

    def test_every_error_exits_with_1(self):
        cases = [("fail set * exit=5", ("/set", "{current}", "winpe", "Yes"), "Access is denied."),
                 ("fail enum 1 exit=2", ("/enum", "all"), "The system cannot find the file specified."),
                 ("", ("/frobnicate",), "The parameter is incorrect."),
                 ("", ("/delete", "{5e1f0000-0000-0000-0000-000000000000}"), "reference the specified entry")]
        for rule, args, text in cases:
            with self.subTest(args=args):
                os.makedirs(os.path.dirname(self.config), exist_ok=True)
                with open(self.config, "w") as f:
                    f.write(rule + "\n")
                r = self.bcdedit(*args)
                self.assertEqual(r.code, 1, r)
                self.assertIn(text, r.output)

    # DISM ---------------------------------------------------------------
    def rule(self, text):
        os.makedirs(os.path.dirname(self.dism_config), exist_ok=True)
        with open(self.dism_config, "w") as f:
            f.write(text + "\n")

    def dism(self, *args):
        return self.host.run(*args, exe=DISM)

    @staticmethod
    def bars(output):
        return BAR.findall(output)

    def test_listing_has_the_root_and_folders_with_a_backslash(self):
        r = self.dism("/List-Image", "/ImageFile:" + WINRE, "/Index:1")
        self.assertEqual(r.code, 0, r)
        lines = r.output.replace("\r", "").split("\n")
        start = next(i for i, line in enumerate(lines) if line.startswith("Version: "))
        self.assertEqual(lines[start + 1:start + 3], ["", "\\"])  # the root comes first
        self.assertIn("\\Windows\\", lines)
        self.assertIn("\\Windows\\System32\\", lines)
        self.assertNotIn("\\Windows", lines)  # a folder never looks like a file
        files = [line for line in lines if line.startswith("\\") and not line.endswith("\\")]
        self.assertTrue(files)

    def test_image_information_layout(self):
        r = self.dism("/English", "/Get-WimInfo", "/WimFile:" + WINRE, "/Index:1")
        self.assertEqual(r.code, 0, r)
        lines = r.output.replace("\r", "").split("\n")
        labels = [line.split(" :")[0] for line in lines if " :" in line]
        self.assertEqual(labels, ["Details for image", "Index", "Name", "Description", "Size", "WIM Bootable",
                                  "Architecture", "Hal", "Version", "ServicePack Build", "ServicePack Level",
                                  "Edition", "Installation", "ProductType", "ProductSuite", "System Root",
                                  "Directories", "Files", "Created", "Modified", "Languages"])
        self.assertIn("ProductSuite : ", lines)
        self.assertEqual(lines[lines.index("Details for image : " + WINRE) + 1], "")
        languages = lines.index("Languages :")
        self.assertRegex(lines[languages + 1], r"^\t[a-z]{2}-[A-Z]{2} \(Default\)$")
        self.assertEqual(lines[languages + 2], "")
        self.assertEqual(lines[languages + 3], "The operation completed successfully.")
        for label in ("Created", "Modified"):
            line = next(x for x in lines if x.startswith(label + " : "))
            self.assertRegex(line, r" : \d{1,2}/\d{1,2}/\d{4} - \d{1,2}:\d{2}:\d{2}( [AP]M)?$")

    def test_mount_fault_after_some_progress_and_unmount_with_commit(self):
        shutil.rmtree(self.mount, ignore_errors=True)
        os.makedirs(self.mount)
        wim = os.path.join(self.host.drive_c, "work.wim")
        shutil.copy(os.path.join(self.host.drive_c, "Recovery", "WindowsRE", "Winre.wim"), wim)
        self.rule("fail mount-wim 1 exit=5 after=45")
        r = self.dism("/Mount-Wim", "/WimFile:C:\\work.wim", "/Index:1", "/MountDir:C:\\mnt")
        self.assertEqual(r.code, 5, r)
        out = r.output.replace("\r\n", "\n")
        self.assertIn("Deployment Image Servicing and Management tool", out)
        self.assertLess(out.index("Mounting image"), out.index("Error: 5"))
        bars = self.bars(out)
        self.assertTrue(bars, r)
        self.assertIn("45.0%", bars[-1])
        self.assertLess(out.rindex("45.0%"), out.index("Error: 5"))

        self.rule("fail mount-wim 2 exit=5")  # the second call, at the start: no bar
        r = self.dism("/Mount-Wim", "/WimFile:C:\\work.wim", "/Index:1", "/MountDir:C:\\mnt")
        self.assertEqual(r.code, 5, r)
        self.assertIn("Mounting image", r.output)
        self.assertEqual(self.bars(r.output), [])

        r = self.dism("/Mount-Wim", "/WimFile:C:\\work.wim", "/Index:1", "/MountDir:C:\\mnt")
        self.assertEqual(r.code, 0, r)
        # The bar's geometry: 58 columns, floor(p*58/100) "=", the number ending in column 32.
        for bar in self.bars(r.output):
            m = re.search(r"(\d+\.\d)%", bar)
            p = float(m.group(1))
            self.assertEqual(m.end(), 32, bar)
            filled = int(p * 58 // 100)
            self.assertEqual(bar[:min(filled, m.start())], "=" * min(filled, m.start()), bar)
            if filled < m.start():
                self.assertEqual(bar[filled:m.start()].strip(), "", bar)

        inf = os.path.join(self.host.drive_c, "drv", "one.inf")
        os.makedirs(os.path.dirname(inf), exist_ok=True)
        with open(inf, "w") as f:
            f.write("[Version]\r\nSignature=\"$WINDOWS NT$\"\r\nCatalogFile=one.cat\r\n")
        with open(inf[:-3] + "cat", "w") as f:
            f.write("signed\r\n")
        r = self.dism("/Image:C:\\mnt", "/Add-Driver", "/Driver:C:\\drv\\one.inf")
        self.assertNotIn("Searching", r.output)
        self.assertEqual(self.bars(r.output), [])
        self.assertIn("Installing 1 of 1 - C:\\drv\\one.inf: ", r.output)

        r = self.dism("/Unmount-Image", "/MountDir:C:\\mnt", "/Commit")
        self.assertEqual(r.code, 0, r)
        self.assertNotIn("Image File", r.output)
        self.assertNotIn("Image Index", r.output)
        out = r.output.replace("\r\n", "\n")
        saving, unmounting = out.index("Saving image"), out.index("Unmounting image")
        self.assertLess(saving, unmounting)
        self.assertTrue(self.bars(out[saving:unmounting]))
        self.assertTrue(self.bars(out[unmounting:]))


if __name__ == "__main__":
    unittest.main()
