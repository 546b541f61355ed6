#!/usr/bin/env python3
"""The wizard's pages 2-9 in simulated hosts, walked by the UI driver as a
user would: the requirements check with its warnings and errors, the build
type pages, the summary, the build with its prompts and its cancel, and the
closing page that starts Pressel."""
import os
import re
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simhost import ARCH  # noqa: E402
from test_pipeline import PipelineHost  # noqa: E402

TITLE = "QFWinPE/RE Builder"
ZERO_ID = "{00000000-0000-0000-0000-000000000000}"
MOUNT_ERROR = "Error: Unable to mount WinRE image. (9,0xC1420127)"
MOUNT_PROMPT = ("The WinRE image couldn't be mounted successfully.\\n\\nPlease make sure no programs (e.g. Explorer) "
                "are currently accessing the mount folder and that the mount folder is empty.\\n\\nMount folder:\\n"
                "C:\\\\QFWinPE\\\\mount\\n\\nClick Retry to attempt another mount or Cancel to abort.")
# The walk from the welcome page to the end of a passed check (the page
# moves on by itself).
TO_BUILD_TYPE = ['timeout 120', 'window "%s"' % TITLE, 'page 132', 'press next', 'page 107', 'press next',
                 'page 109', 'text 108:1012 "Build requirements passed"', 'progress 108:1010 100']
TO_BUILDING = TO_BUILD_TYPE + ['press next', 'page 133', 'text next "&Start"', 'press next', 'page 134']


class WizardPagesHost(PipelineHost):
    def drive(self, lines, *args, **kw):
        return self.host.drive("\n".join(lines) + "\n", *args, **kw)

    def build_ids(self):
        return [t[len("Build ID: "):] for t in self.host.log_texts() if t.startswith("Build ID: ")]


class WizardCase(unittest.TestCase):
    windows = "10"

    @classmethod
    def setUpClass(cls):
        cls.h = WizardPagesHost("wizard-pages-%s-%s" % (cls.windows, ARCH), cls.windows, programs=["--suite"]).create()

    @classmethod
    def tearDownClass(cls):
        cls.h.destroy()

    def setUp(self):
        self.h.reset()

    def drive(self, lines, *args, **kw):
        r = self.h.drive(lines, *args, **kw)
        self.assertEqual(r.code, 0, r)
        return r


class WinRE(WizardCase):
    """Windows 10, the x86 program, the maker's suite: the check passes without warnings."""

    def test_boot_media_end_to_end(self):
        r = self.drive(TO_BUILD_TYPE + [
            'state 1014 checked', 'text 1111 "Contains WinRE (QFWinRE not found)"',
            # The installed WinRE was found and backed up; the suite's Corvane and QFLauncher suit the CVW modes.
            'state 1013 enabled', 'state 1015 enabled', 'state 1174 enabled',
            'text 1174 "Create QFWinRE WIM for use with Corvane Reb&oot (CVW WinRE)"',
            'press next', 'page 133',
            'text 1032 "Project Type: QFWinRE\\r\\n\\r\\nBuild Type: Create boot media (CD/UFD/ISO)\\r\\n\\r\\n'
            'Build Source: Windows 10 Pro WinRE\\r\\n\\r\\n"',
            'text next "&Start"', 'press next', 'page 134', 'buttons back=off next=off',
            'page 135', 'progress 134:1010 100 0-100', 'progress 134:1007 100', 'text 134:1009 "Finished"',
            'text 1030 "Build finished successfully."',
            'text 1031 "Click Finish to run Pressel and create the boot media."',
            'text finish "Finish"', 'buttons finish=on back=off', 'press finish', 'exit 0'])
        self.assertTrue(any(c.startswith("pressel") for c in r.calls), r.calls)
        texts = self.h.host.log_texts()
        self.assertIn("Build process completed successfully", texts)
        ids = self.h.build_ids()
        self.assertEqual(len(ids), 1, texts)
        self.assertRegex(ids[0], r"^\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\}$")
        self.assertNotEqual(ids[0], ZERO_ID)

    def test_launcher_presses_the_wizard_buttons_in_turn(self):
        r = self.h.host.run(press="next,back,cancel")
        self.assertEqual(r.code, 0, r)
        self.assertEqual([(d["page"], d["press"]) for d in r.dialogs if d.get("wizard")],
                         [(132, "next"), (107, "back"), (132, "cancel")])

    def test_restore_of_the_installed_winre(self):
        self.drive(TO_BUILD_TYPE + [
            'click 1015', 'state 1015 checked', 'state 1014 unchecked', 'press next', 'page 133',
            'text 1032 "Project Type: QFWinRE\\r\\n\\r\\nBuild Type: Restore WinRE\\r\\n\\r\\n'
            'Build Source: Windows 10 Pro WinRE\\r\\n\\r\\n"',
            'press next', 'page 134', 'page 135', 'text 1030 "Restore operation complete."', 'state 1031 hidden', 'text finish "E&xit"',
            'press finish', 'exit 0'])

    def test_prompts_retry_then_cancel(self):
        """A mount that fails once is retried; one that always fails is cancelled and the page offers Exit."""
        self.h.dism_faults("fail mount-wim 1 exit=0xC1420127\n")
        self.drive(TO_BUILDING + [
            'answer "Mount Error" retry "%s"' % MOUNT_PROMPT, 'page 135', 'press cancel', 'exit 0'])
        first = self.h.build_ids()
        self.h.reset()
        self.h.dism_faults("fail mount-wim * exit=0xC1420127\n")
        self.drive(TO_BUILDING + [
            'answer "Mount Error" cancel', 'text 1009 "%s"' % MOUNT_ERROR, 'text finish "E&xit"',
            'buttons finish=on back=off next=off', 'press finish', 'exit 0'])
        second = self.h.build_ids()
        self.assertEqual(len(first), 1)
        self.assertEqual(len(second), 1)
        self.assertNotEqual(first, second)  # a new ID for every check
        self.assertIn("User selected to cancel the operation", self.h.host.log_texts())

    def test_cancel_during_a_slow_mount(self):
        self.h.dism_faults("set progress-ms 1500\n")
        r = self.drive(TO_BUILDING + [
            'text 1009 "Mounting WinRE image"', 'press cancel',
            'answer "Confirm" yes "Are you sure you wish to cancel the build?"',
            'text 1009 "Canceling build. Please wait...\\nMounting WinRE image"',
            # A second Cancel while the build winds down only beeps: no box.
            'press cancel', 'sleep 300', 'page 134',
            'text 1009 "Canceled"', 'text finish "E&xit"', 'buttons finish=on', 'press finish', 'exit 0'])
        self.assertIn("Build process canceled", self.h.host.log_texts())
        self.assertFalse(any(c.startswith("pressel") for c in r.calls), r.calls)

    def test_warning_then_ignored_on_the_next_run(self):
        self.h.settings("[Paths]\nOstrane=C:\\NoOstrane\n")
        self.drive(['timeout 120', 'window "%s"' % TITLE, 'press next', 'page 107', 'press next', 'page 108',
                    'text 1012 "A warning exists. Please review it before continuing."',
                    'text 1057 "Ostrane not installed or invalid path specified.\\r\\n"',
                    'state 1056 shown', 'state 1076 shown unchecked', 'buttons back=on next=on',
                    'tick 1076', 'press next', 'page 109', 'press cancel', 'exit 0'])
        ini = self.h.host.read_bytes("QFWinPE.ini").decode("utf-8-sig")
        self.assertRegex(ini, r"\[General\][^\[]*IgnoreWarnings=1")
        self.assertIn("Warning: Ostrane not found (Path: C:\\NoOstrane)", self.h.host.log_texts())
        # The next run lists nothing and moves on by itself.
        self.h.host.remove("QFWinPE.log")
        self.drive(TO_BUILD_TYPE + ['state 108:1057 hidden', 'state 108:1076 hidden', 'press cancel', 'exit 0'])

    def test_errors_leave_only_back(self):
        self.h.settings("[Paths]\nCVW=C:\\NoCorvane\n")
        self.drive(['timeout 120', 'window "%s"' % TITLE, 'press next', 'page 107', 'press next', 'page 108',
                    'text 1012 "Error: Corvane not found."', 'buttons back=on next=off', 'state 1055 hidden',
                    'press back', 'page 107', 'press cancel', 'exit 0'])
        # No WinRE and no backup of it: the link opens the search, then the project page shows.
        self.h.reset()
        winre = next(os.path.join(folder, name) for folder, _, names in os.walk(self.h.c("Recovery"))
                     for name in names if name.lower() == "winre.wim")
        shutil.move(winre, winre + ".away")
        try:
            self.drive(['timeout 120', 'window "%s"' % TITLE, 'press next', 'page 107', 'press next', 'page 108',
                        'text 1012 "Error: Unable to locate WinRE."', 'buttons back=on next=off',
                        'state 1055 shown', 'click 1055', 'window "Search for WinRE WIM"',
                        'close "Search for WinRE WIM"', 'gone "Search for WinRE WIM"', 'window "%s"' % TITLE,
                        'page 107', 'press cancel', 'exit 0'])
        finally:
            shutil.move(winre + ".away", winre)

    def test_menus_and_qfwinpe_from_an_amd64_kit(self):
        """Settings stays greyed after the check (its mnemonic does nothing); an AMD64-only kit forces AMD64."""
        self.h.install_kit("adk10-19041", "--winpe", "amd64")
        try:
            self.h.settings("[Paths]\nVarnum=C:\\NoVarnum\n")
            self.drive(['timeout 120', 'window "%s"' % TITLE, 'press next', 'page 107', 'click 1001',
                        'state 1001 checked', 'state 1000 unchecked', 'press next', 'page 108',
                        'text 1012 "Warnings exist. Please review them before continuing."', 'press next',
                        'page 148', 'state 1017 disabled', 'state 1018 enabled checked', 'state 1019 disabled',
                        'menu f s', 'sleep 700', 'page 148', 'press next', 'page 133',
                        'text 1032 "Project Type: QFWinPE\\r\\n\\r\\nBuild Architecture: AMD64 (64-bit)\\r\\n\\r\\n'
                        'Build Type: Create boot media (CD/UFD/ISO)\\r\\n\\r\\nBuild Source: '
                        'Windows 10 ADK (10.0.19041)\\r\\n\\r\\n"',
                        'press cancel', 'exit 0'])
        finally:
            self.h.install_kit("--remove")


class Windows7(WizardCase):
    """Windows 7 with the USB 3 drivers option: the USB 3 page comes between the check and the build type."""
    windows = "7"

    def test_usb3_page_between_check_and_build_type(self):
        self.h.settings("[General]\nWin7PEUSB3=1\n")
        self.drive(TO_BUILD_TYPE[:6] + [
            'page 144', 'text 108:1012 "Build requirements passed"', 'state 1079 enabled',
            'state 1080 hidden', 'buttons back=on next=on', 'press next', 'page 109',
            'text 1111 "WinRE (QFWinRE status not supported in Windows 7)"',
            'press back', 'page 144', 'press back', 'page 107', 'press cancel', 'exit 0'])
        self.h.reset()
        self.h.settings("[General]\nWin7PEUSB3=0\n")
        self.drive(TO_BUILD_TYPE + ['press cancel', 'exit 0'])


if __name__ == "__main__":
    unittest.main()
