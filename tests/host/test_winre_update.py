#!/usr/bin/env python3
"""The installed WinRE updated by a QFWinRE build (type 0), the CVW BootWIM
delivery (type 4) and the restore (type 1), through builddriver.exe in
simulated hosts with the host's reagentc; and the reagentc stand-in itself.
Each case starts from the host's own WinRE: hidden and system, ReAgent.xml
in its folder and in Windows\\System32\\Recovery, no customization."""
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winehive  # noqa: E402
from simhost import QF  # noqa: E402
from test_pipeline import COMMAND_LINE, PipelineHost, in_order  # noqa: E402

RECOVERY = ("Recovery", "WindowsRE")
SYSTEM_RECOVERY = ("windows", "system32", "Recovery")
CONFIG = '"C:\\QFWinPE\\Win8_ReCustomization.xml"'
OTHER = b"<BootShell><WinRETool locale=\"en-us\"><Name>Other Vendor Recovery</Name></WinRETool></BootShell>\r\n"


class WinREHost(PipelineHost):
    """A host whose installed WinRE and recovery files go back to their first
    state before each case."""

    def create(self):
        super().create()
        self.saved = {}
        for folder in (RECOVERY, SYSTEM_RECOVERY):
            for name in os.listdir(self.c(*folder)):
                with open(self.c(*folder, name), "rb") as f:
                    self.saved[folder + (name,)] = f.read()
        return self

    def reset(self):
        super().reset()
        for folder in (RECOVERY, SYSTEM_RECOVERY):
            for name in os.listdir(self.c(*folder)):
                if folder + (name,) not in self.saved:
                    os.remove(self.c(*folder, name))
        for parts, data in self.saved.items():
            with open(self.c(*parts), "wb") as f:
                f.write(data)
            if parts[-1].lower() == "winre.wim":
                os.setxattr(self.c(*parts), "user.DOSATTRIB", b"0x6")
        shutil.rmtree(self.c("simhost", "reagentc"), ignore_errors=True)
        shutil.rmtree(self.host.path("CVW_BootWIM"), ignore_errors=True)

    def winre_file(self):
        return self.c(*RECOVERY, "Winre.wim")

    def original_winre(self):
        return self.saved[RECOVERY + ("Winre.wim",)]

    def read(self, *parts):
        with open(self.c(*parts), "rb") as f:
            return f.read()

    def hidden_system(self, path):
        value = os.getxattr(path, "user.DOSATTRIB").split(b"\0")[0]
        return int(value, 16) & 0x6 == 0x6

    def oem_tool(self, *folder):
        text = self.read(*folder, "ReAgent.xml").decode("utf-8")
        return text.split('<OemTool state="', 1)[1][0]

    def reagentc_faults(self, text):
        os.makedirs(self.c("simhost", "reagentc"), exist_ok=True)
        with open(self.c("simhost", "reagentc", "config.txt"), "w") as f:
            f.write(text)

    def run_tool(self, *args):
        """A 64-bit system tool started as the user would from a 32-bit shell."""
        return self.host.run(*args[1:], exe="C:\\windows\\sysnative\\" + args[0])


def built_by_us(wim):
    """The WIM holds the build text file that only a QFWinRE build writes."""
    out = subprocess.run(["wimlib-imagex", "dir", wim, "1"], check=True, stdout=subprocess.PIPE).stdout
    return "/Windows/System32/QFWinRE.txt" in out.decode("utf-8", "replace").split()


class WinRETestCase(unittest.TestCase):
    windows = "10"

    @classmethod
    def setUpClass(cls):
        cls.h = WinREHost(cls.__name__, cls.windows).create()

    @classmethod
    def tearDownClass(cls):
        cls.h.destroy()

    def setUp(self):
        self.h.reset()

    def assertInOrder(self, lines, expected, run):
        self.assertIsNotNone(in_order(lines, expected), "%r not in order in %r" % (expected, run))

    def assertUpdated(self, run):
        self.assertEqual(run.finished, ("Done", 0), run)
        self.assertEqual(run.code, 0, run)
        self.assertInOrder(run.build_log, ["Updating WinRE image", "Copy operation successful",
                                           "Updated WinRE file verified", "Build process completed successfully"], run)
        self.assertNotEqual(self.h.read(*RECOVERY, "Winre.wim"), self.h.original_winre())
        self.assertTrue(built_by_us(self.h.winre_file()))
        self.assertTrue(self.h.hidden_system(self.h.winre_file()))
        # The copy kept during the update goes with the build folder.
        self.assertFalse(os.path.exists(self.h.host.path("build")))
        self.assertFalse([n for n in os.listdir(self.h.c(*RECOVERY)) if n.startswith("CVW_WinRE_Data")])

    def assertRestored(self, run):
        self.assertEqual(run.finished, ("Restore complete", 0), run)
        self.assertIn("Restore completed successfully", run.log, run)
        self.assertEqual(self.h.read(*RECOVERY, "Winre.wim"), self.h.original_winre())
        self.assertEqual(self.h.host.read_bytes("WinRE_Backup", "winre.wim"), self.h.original_winre())
        self.assertTrue(self.h.hidden_system(self.h.winre_file()))
        self.assertFalse(os.path.exists(self.h.host.path("WinRE_Backup", "__backup_winre.wim")))


class Windows10(WinRETestCase):

    def test_update_registers_the_customization_and_the_restore_removes_it(self):
        run = self.h.build(build_type=0, unattended=True)
        self.assertUpdated(run)
        self.assertInOrder(run.build_log, ["Updated WinRE file verified", "Applying Windows WinRE customization",
                                           "  | REAGENTC.EXE: Operation Successful.",
                                           "Build process completed successfully"], run)
        self.assertEqual([c for c in run.calls if c.startswith("reagentc")],
                         ["reagentc\t\"C:\\windows\\System32\\reagentc.exe\" /setbootshelllink /configfile " + CONFIG],
                         run)
        shipped = self.h.host.read_bytes("Win8_ReCustomization.xml")
        self.assertIn(b"Corvane", shipped)
        for folder in (RECOVERY, SYSTEM_RECOVERY):
            self.assertEqual(self.h.read(*folder, "ReCustomization.xml"), shipped)
            self.assertEqual(self.h.oem_tool(*folder), "1")

        restore = self.h.build(build_type=1)
        self.assertRestored(restore)
        self.assertInOrder(restore.log, ["Restoring WinRE backup (0,0)", "Backup winre.wim copy successful",
                                         "Restored winre.wim verified", "Removing Windows WinRE customization",
                                         "Customization removed", "Restore completed successfully"], restore)
        for folder in (RECOVERY, SYSTEM_RECOVERY):
            self.assertFalse(os.path.exists(self.h.c(*folder, "ReCustomization.xml")))
            self.assertEqual(self.h.oem_tool(*folder), "0")

    def test_another_vendors_customization_is_left_alone(self):
        with open(self.h.c(*RECOVERY, "ReCustomization.xml"), "wb") as f:
            f.write(OTHER)
        run = self.h.build(build_type=0, unattended=True)
        self.assertUpdated(run)
        self.assertNotIn("Applying Windows WinRE customization", run.build_log, run)
        self.assertFalse([c for c in run.calls if c.startswith("reagentc")], run)
        restore = self.h.build(build_type=1)
        self.assertRestored(restore)
        self.assertIn("Customization not found (removal skipped)", restore.log)
        self.assertEqual(self.h.read(*RECOVERY, "ReCustomization.xml"), OTHER)
        self.assertEqual(self.h.oem_tool(*RECOVERY), "0")

    def test_a_failing_reagentc_is_only_logged(self):
        for action, line in (("exit=2", "REAGENTC.EXE: Operation failed: 2"), ("garble", "#? REAGENTC.EXE: Op")):
            with self.subTest(action):
                self.h.reset()
                self.h.reagentc_faults("fail setbootshelllink * %s\n" % action)
                run = self.h.build(build_type=0, unattended=True)
                self.assertUpdated(run)
                self.assertTrue(any(line in t for t in run.build_log), run)
                self.assertFalse(os.path.exists(self.h.c(*RECOVERY, "ReCustomization.xml")))

    def test_a_held_installed_winre_is_never_lost(self):
        # The build script (shown, so that the build waits for cmd alone) leaves a
        # program holding the installed WinRE through the delivery.
        script = ("@echo off\r\nstart \"\" C:\\simhost\\hivetool.exe hold-file "
                  "C:\\Recovery\\WindowsRE\\Winre.wim 300 --share %s\r\n")
        state = self.h.c("simhost", "hivetool-hold.txt")
        for share, line in (("read", "Error: Copy of winre.wim to installed location failed. (0x20)"),
                            ("none", "Error: Copy of installed winre.wim to backup location failed. (0x20)")):
            with self.subTest(share):
                self.h.reset()
                self.h.host.write_bytes((script % share).encode("ascii"), "config", "BuildScript.cmd")
                if os.path.exists(state):
                    os.remove(state)
                try:
                    run = self.h.build(settings=COMMAND_LINE + "[Options]\nBuildScript=1\nBuildScriptHide=0\n",
                                       build_type=0, unattended=True)
                finally:
                    # Stopping the server ends the holder.
                    subprocess.run([QF, "host", "stop", self.h.host.dir], check=True)
                    subprocess.run([QF, "host", "start", self.h.host.dir], check=True)
                    self.h.host.remove("config", "BuildScript.cmd")
                with open(state) as f:
                    self.assertEqual(f.read(), "held", run)
                self.assertEqual(run.code, 8, run)
                self.assertEqual(run.finished[1], 2, run)
                self.assertIn(line, run.build_log, run)
                self.assertNotIn("Error: Unable to put back the installed WinRE", " ".join(run.build_log), run)
                self.assertEqual(self.h.read(*RECOVERY, "Winre.wim"), self.h.original_winre())
                self.assertTrue(self.h.hidden_system(self.h.winre_file()))
                self.assertFalse(os.path.exists(self.h.host.path("build")))

    def test_cvw_boot_wim(self):
        run = self.h.build(build_type=4, unattended=True)
        self.assertEqual(run.finished, ("Done", 0), run)
        self.assertInOrder(run.build_log, ["Creating CVW BootWIM", "Copy operation successful",
                                           "CVW BootWIM file verified", "Build process completed successfully"], run)
        self.assertTrue(built_by_us(self.h.host.path("CVW_BootWIM", "boot.wim")))
        # Windows 8 and later keep no data store; the installed WinRE is not touched.
        self.assertEqual(sorted(os.listdir(self.h.host.path("CVW_BootWIM"))), ["QFWinRE.txt", "boot.wim"])
        self.assertEqual(self.h.read(*RECOVERY, "Winre.wim"), self.h.original_winre())

    def test_reagentc_stand_in(self):
        self.assertFalse(os.path.exists(self.h.c("windows", "syswow64", "reagentc.exe")))
        info = self.h.run_tool("reagentc.exe", "/info")
        self.assertEqual(info.code, 0, info)
        self.assertIn("Windows RE status:         Enabled", info.output)
        self.assertIn("\\\\?\\GLOBALROOT\\device\\harddisk0\\partition1\\Recovery\\WindowsRE", info.output)
        self.assertIn("REAGENTC.EXE: Operation Successful.", info.output)

        self.assertEqual(self.h.run_tool("reagentc.exe", "/disable").code, 0)
        self.assertFalse(os.path.exists(self.h.winre_file()))
        self.assertEqual(self.h.read(*SYSTEM_RECOVERY, "Winre.wim"), self.h.original_winre())
        loader = self.h.run_tool("bcdedit.exe", "/enum", "{current}").output
        self.assertNotIn("recoverysequence", loader)
        self.assertIn("Windows RE status:         Disabled", self.h.run_tool("reagentc.exe", "/info").output)
        moved = self.h.run_tool("reagentc.exe", "/setreimage", "/path", "C:\\Nowhere")
        self.assertEqual(moved.code, 2, moved)
        self.assertIn("REAGENTC.EXE: Windows RE image not found.", moved.output)

        self.assertEqual(self.h.run_tool("reagentc.exe", "/enable").code, 0)
        self.assertEqual(self.h.read(*RECOVERY, "Winre.wim"), self.h.original_winre())
        self.assertIn("recoverysequence", self.h.run_tool("bcdedit.exe", "/enum", "{current}").output)
        bad = self.h.run_tool("reagentc.exe", "/setbootshelllink", "/configfile", "C:\\missing.xml")
        self.assertEqual(bad.code, 2, bad)
        self.assertIn("REAGENTC.EXE: The system cannot find the file specified.", bad.output)


class Windows7(WinRETestCase):
    windows = "7"

    def test_update_writes_the_data_store(self):
        run = self.h.build(build_type=0, unattended=True)
        self.assertEqual(run.finished, ("Done", 0), run)
        self.assertIn("Updated WinRE file verified", run.build_log, run)
        self.assertNotIn("Applying Windows WinRE customization", run.build_log, run)
        store = winehive.read_hive(self.h.c(*RECOVERY, "CVW_WinRE_Data"))
        self.assertEqual(store.value("", "UpdateWinRE"), ("dword", 1))
        self.assertEqual(store.value("", "CVWWinRE"), ("dword", 0))
        self.assertEqual(store.value("", "CVWBootWIM"), ("dword", 0))
        self.assertEqual(store.value("", "BuilderVer"), ("sz", "1.32"))
        kind, size = store.value("", "WIMSize")
        self.assertEqual(int.from_bytes(bytes(size), "little"), os.path.getsize(self.h.winre_file()))

        restore = self.h.build(build_type=1)
        self.assertRestored(restore)
        # The restore leaves the CVW WinRE mode to rebuild.
        self.assertFalse(os.path.exists(self.h.c(*RECOVERY, "CVW_WinRE_Data")))


if __name__ == "__main__":
    unittest.main()
