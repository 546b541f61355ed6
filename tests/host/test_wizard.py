"""The wizard frame and its small dialogs in a simulated host, driven as a
user would drive them (simhost/hostrun/UiDriver.cpp): the window and its
placement, keys, menus, Cancel, View Log and the settings-file edit in the
host's Notepad, the About box and its link, the German buttons, the same at
144 DPI, and the file-open and run-and-wait routines through uiprobe."""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from simhost import ARCH, ROOT, HostTestCase  # noqa: E402

BUILD = os.environ.get("QF_BUILD_DIR", os.path.join(ROOT, "build"))
TEST_BIN = os.path.join(BUILD, "i686" if ARCH == "x86" else "x86_64", "tests-bin")
TITLE = "QFWinPE/RE Builder"
WS_MINIMIZEBOX = 0x00020000
SHEET_BUTTONS = (0x3023, 0x3024, 2)  # Back, Next, Cancel
NOTEPAD = '"C:\\windows\\System32\\notepad.exe"'


def inside(inner, outer):
    return inner[0] >= outer[0] and inner[1] >= outer[1] and inner[2] <= outer[2] and inner[3] <= outer[3]


class WizardFrame(HostTestCase):
    def drive(self, script, *args, **kw):
        result = self.host.drive(script, *args, **kw)
        self.assertEqual(result.code, 0, result)
        return result

    def check_start(self, dpi):
        """Title, first page, Next only, centred with its menu, buttons inside."""
        r = self.drive('\n'.join([
            'window "%s"' % TITLE, 'page 132', 'buttons back=off next=on finish=off cancel=on',
            'text 1011 "Welcome to \\nQFWinPE/RE Builder"', 'rects', 'keys alt+n', 'page 107',
            'buttons back=on next=on', 'keys alt+b', 'page 132', 'state next focused', 'keys esc', 'exit 0']),
            dpi=dpi)
        rects = r.step("rects")
        sheet = next(w for w in rects["windows"] if w["title"] == TITLE)
        monitor = rects["monitor"]
        left, top, right, bottom = sheet["rect"]
        width, height = right - left, bottom - top
        self.assertEqual(left, monitor[0] + (monitor[2] - monitor[0] - width) // 2)
        self.assertEqual(top, monitor[1] + (monitor[3] - monitor[1] - height) // 2)
        self.assertTrue(sheet["menu"])
        self.assertTrue(sheet["style"] & WS_MINIMIZEBOX)
        for control in rects["controls"]:
            if control["id"] in SHEET_BUTTONS:
                self.assertTrue(inside(control["rect"], sheet["client"]), (control, sheet))
        return width, height

    def test_start_and_keys_at_96_and_144_dpi(self):
        try:
            small = self.check_start(96)
            large = self.check_start(144)
        finally:
            self.host.drive('', dpi=96)
        self.assertEqual(small, (503, 405))  # 386 and the menu bar
        self.assertGreater(large[0], small[0] * 1.4)

    def test_dialog_layout_at_144_dpi(self):
        """The in-process layout checks of ui_tests (controls inside, longest texts fit) at 144 DPI."""
        shutil.copy(os.path.join(TEST_BIN, "ui_tests.exe"), os.path.join(self.host.drive_c, "simhost"))
        self.host.set_dpi(144)
        try:
            r = self.host.run("--gtest_filter=DialogLayout.*", "--gtest_brief=1", exe="C:\\simhost\\ui_tests.exe")
        finally:
            self.host.set_dpi(96)
        self.assertEqual(r.code, 0, r.output)
        self.assertIn("4 tests", r.output)

    def test_requirements_page_ends_on_back_and_cancel_closes(self):
        # This host has none of the maker's programs: the check fails, leaving only Back.
        r = self.drive('\n'.join([
            'window "%s"' % TITLE, 'keys alt+n', 'page 107', 'keys alt+n', 'page 108',
            'text 1012 "Error: Corvane not found."', 'buttons back=on next=off cancel=on',
            'keys esc', 'exit 0']))
        self.assertEqual(r.calls, [])

    def test_tab_order_is_visual(self):
        order = ["1000", "1004", "1003", "1006", "back", "next", "cancel"]
        lines = ['window "%s"' % TITLE, 'keys alt+n', 'page 107', 'state 1000 checked focused']
        for control in order[1:]:
            lines += ['keys tab', 'state %s focused' % control]
        self.drive('\n'.join(lines + ['keys esc', 'exit 0']))

    def test_view_log_pauses_the_wizard_until_notepad_ends(self):
        self.host.write_bytes(b"planted", "notepad.exe")  # never started: Notepad runs by its full path
        try:
            r = self.drive('\n'.join([
                'window "%s"' % TITLE, 'menu h l', 'window "Program paused"',
                'text 1210 "The log file is open for viewing.\\n\\nExit Notepad to continue."',
                'state "%s" disabled' % TITLE, 'rects', 'keys esc', 'sleep 300', 'state "Program paused" shown',
                'close "QFWinPE.log - Notepad"', 'gone "Program paused"', 'window "%s"' % TITLE,
                'state "%s" enabled' % TITLE, 'keys esc', 'exit 0']))
        finally:
            self.host.remove("notepad.exe")
        self.assertIn('notepad\t%s "C:\\QFWinPE\\QFWinPE.log"' % NOTEPAD, r.calls)
        rects = r.step("rects")
        paused = next(w for w in rects["windows"] if w["title"] == "Program paused")["rect"]
        owner = next(w for w in rects["windows"] if w["title"] == TITLE)["rect"]
        pw, ph = paused[2] - paused[0], paused[3] - paused[1]
        self.assertEqual(paused[0], owner[0] + (owner[2] - owner[0]) // 2 - pw // 2)
        self.assertEqual(paused[1], owner[1] + (owner[3] - owner[1]) // 3 - ph // 2)

    def test_view_log_without_a_log_file(self):
        self.drive('window "%s"\nkeys esc\nexit 0\n' % TITLE)  # the first run writes the settings file
        ini = self.host.read_bytes("QFWinPE.ini").replace(b"Log=1", b"Log=0")
        self.host.write_bytes(ini, "QFWinPE.ini")
        self.host.remove("QFWinPE.log")
        r = self.drive('\n'.join([
            'window "%s"' % TITLE, 'menu h l',
            'answer "View Log" OK "The log file does not exist. Enable the \\"Create log file\\" option in Settings '
            'to use it."', 'window "%s"' % TITLE, 'keys esc', 'exit 0']))
        self.assertFalse(any(c.startswith("notepad") for c in r.calls), r.calls)

    def test_settings_file_edit_with_shift_and_ctrl(self):
        r = self.drive('\n'.join([
            'window "%s"' % TITLE,
            # Shift alone asks for the settings sheet, not for Notepad.
            'hold shift', 'sleep 200', 'command 32774', 'window "Settings"', 'release', 'press cancel',
            'gone "Settings"', 'window "%s"' % TITLE, 'page 132',
            'hold shift+ctrl', 'sleep 200', 'command 32774', 'release',
            'answer "Confirm action..." Yes "Open program settings file for editing?"',
            'gone "Program paused"', 'window "%s"' % TITLE, 'press cancel', 'exit 0']),
            notepad={"Edit": "|LogLevel=2", "Mode": "exit"})
        self.assertEqual(r.calls, ['notepad\t%s "C:\\QFWinPE\\QFWinPE.ini"' % NOTEPAD])
        ini = self.host.read_bytes("QFWinPE.ini").decode("utf-8-sig").split("\r\n")
        sections = [i for i, line in enumerate(ini) if line.startswith("[")]
        self.assertEqual(ini[sections[-1]], "[General]")
        self.assertIn("LogLevel=2", ini[sections[-1]:])
        # Reloaded at once: level 2 lines are written from then on, with their level.
        lines = self.host.log_lines()
        self.assertRegex(lines[-2], r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d - \[2,\d{3}\] - Program settings reloaded$")
        self.assertTrue(lines[-1].endswith(" - Program exiting with code 0"), lines[-1])

    def test_about_box_and_its_link(self):
        r = self.drive('\n'.join([
            'window "%s"' % TITLE, 'menu h a', 'window "About QFWinPE/RE Builder"',
            'text 1201 "QFWinPE/RE Builder, Version 1.32"', 'text 1202 "<a>https://www.quillfen.example/</a>"',
            'rects', 'click 1202', 'sleep 500', 'press ok', 'gone "About QFWinPE/RE Builder"',
            'window "%s"' % TITLE, 'menu f x', 'exit 0']))
        self.assertIn("browser\thttps://www.quillfen.example/", r.calls)
        rects = r.step("rects")
        about = next(w for w in rects["windows"] if w["title"] == "About QFWinPE/RE Builder")["rect"]
        owner = next(w for w in rects["windows"] if w["title"] == TITLE)["rect"]
        self.assertEqual(about[0], owner[0] + (owner[2] - owner[0]) // 2 - (about[2] - about[0]) // 2)
        self.assertEqual(about[1], owner[1] + (owner[3] - owner[1]) // 2 - (about[3] - about[1]) // 2)

    def test_german_buttons_from_the_library_and_pages_from_the_program(self):
        self.drive('\n'.join([
            'window "%s"' % TITLE, 'text next "&Weiter >"', 'text back "< &Zurück"', 'text cancel "Abbrechen"',
            'text 1011 "Welcome to \\nQFWinPE/RE Builder"', 'keys alt+w', 'page 107', 'keys esc', 'exit 0']),
            locale="de_DE.UTF-8")

    def test_probe_file_open_and_run_and_wait(self):
        probe = self.host.path("uiprobe.exe")
        shutil.copy(os.path.join(TEST_BIN, "uiprobe.exe"), probe)
        out = os.path.join(self.host.drive_c, "simhost", "uiprobe.txt")
        os.makedirs(self.host.path("WinRE_Backup"), exist_ok=True)
        self.host.write_bytes(b"wim", "WinRE_Backup", "winre.wim")
        self.host.write_bytes(b"wim", "typed.wim")
        exe = "C:\\QFWinPE\\uiprobe.exe"
        marker = self.host.path("started.txt")
        cases = [
            (["open", "3"], 'open-file "C:\\QFWinPE\\typed.wim"', "C:\\QFWinPE\\typed.wim"),
            (["open", "3"], 'open-file cancel', ""),
            (["open", "5"], 'open-file "winre.wim"', "C:\\QFWinPE\\WinRE_Backup\\winre.wim"),
            (["open", "9"], 'window "Open"\ntext 1136 "WIM file"\nopen-file cancel', ""),
            (["wait", "C:\\QFWinPE\\missing.exe"], '', "returned"),
            (["wait", 'cmd.exe /c type nul > "C:\\QFWinPE\\started.txt"' + " " * 560], '', "returned"),
        ]
        try:
            for args, script, expected in cases:
                if os.path.exists(out):
                    os.remove(out)
                r = self.host.drive(script + "\nexit 0\n", *args, exe=exe)
                self.assertEqual(r.code, 0, (args, r))
                with open(out, encoding="utf-8") as f:
                    self.assertEqual(f.read(), expected, args)
            self.assertFalse(os.path.exists(marker))  # the 600-character command never ran
        finally:
            os.remove(probe)


if __name__ == "__main__":
    unittest.main(verbosity=2)
