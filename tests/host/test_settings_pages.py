"""The settings sheet in a simulated Windows 10 host, driven as a user would
drive it: what each page shows from QFWinPE.ini and QFLauncher.ini, what OK
writes (and only that), Cancel, the Notepad edits and script templates, the
CVW backup folder check, the program paths with their versions, and the
sheet opened again with Shift. One host for all cases."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from simhost import QF, ROOT, HostTestCase  # noqa: E402

TITLE = "QFWinPE/RE Builder"
NOTEPAD = '"C:\\windows\\System32\\notepad.exe"'
FIXTURES = os.path.join(ROOT, "tests", "fixtures", "settings")
OPEN = ['window "%s"' % TITLE, 'command 32774', 'window "Settings"']
CLOSE_WIZARD = ['gone "Settings"', 'window "%s"' % TITLE, 'press cancel', 'exit 0']


def ini_lines(data):
    return data.decode("utf-8-sig").split("\r\n")


def value(lines, key):
    return next((line.split("=", 1)[1] for line in lines if line.split("=", 1)[0] == key), None)


class SettingsPages(HostTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # The first run writes QFWinPE.ini and the configuration folder.
        cls.host.drive('window "%s"\npress cancel\nexit 0\n' % TITLE)
        cls.first_ini = cls.host.read_bytes("QFWinPE.ini")

    def setUp(self):
        # Every case starts from the first run's settings file (and keeps the log).
        self.host.write_bytes(self.first_ini, "QFWinPE.ini")

    def drive(self, lines, **kw):
        r = self.host.drive('\n'.join(lines) + '\n', **kw)
        self.assertEqual(r.code, 0, r)
        return r

    def test_general_ok_writes_only_its_changes_and_cancel_nothing(self):
        exits_before = self.host.log_texts().count("Program exiting with code 0")
        r = self.drive(OPEN + ['page 139', 'rects', 'state 1040 checked', 'untick 1040', 'tick 1077', 'press ok',
                               'gone "Settings"', 'window "%s"' % TITLE, 'command 32774', 'window "Settings"',
                               'state 1040 unchecked', 'state 1077 checked', 'tick 1054', 'untick 1077', 'tab 2', 'page 137',
                               'type 1029 "-m7"', 'press cancel'] + CLOSE_WIZARD)
        rects = r.step("rects")
        sheet = next(w for w in rects["windows"] if w["title"] == "Settings")["rect"]
        owner = next(w for w in rects["windows"] if w["title"] == TITLE)["rect"]
        self.assertEqual(sheet[0], owner[0] + (owner[2] - owner[0]) // 2 - (sheet[2] - sheet[0]) // 2, rects)
        self.assertEqual(sheet[1], owner[1] + (owner[3] - owner[1]) // 2 - (sheet[3] - sheet[1]) // 2, rects)
        before, after = ini_lines(self.first_ini), ini_lines(self.host.read_bytes("QFWinPE.ini"))
        changed = [(a, b) for a, b in zip(before, after) if a != b]
        self.assertEqual(len(before), len(after))
        self.assertEqual(changed, [("Log=1", "Log=0"), ("NoUSBLimit=0", "NoUSBLimit=1")])
        # Reloaded when the sheet closed: the log took no more lines, not even the exit.
        self.assertEqual(self.host.log_texts().count("Program exiting with code 0"), exits_before)

    def test_build_options(self):
        for name in ("mbr.exe", "mbr64.exe"):
            if os.path.exists(self.host.path(name)):
                self.host.remove(name)
        self.drive(OPEN + ['tab 2', 'page 137',
                           'type 1029 "/M10"', 'selected 1051 "1920x1080 16bpp*"',
                           'choose 1051 "Use maximum resolution"', 'text 1029 "-max"',
                           'type 1029 "-m12"', 'selected 1051 ""',
                           'choose 1045 "144 (150%)"', 'choose 1050 "Use default"',
                           'tick 1095', 'state 1172 enabled', 'untick 1095',
                           'state 1172 disabled', 'state 1102 disabled', 'state 1141 disabled',
                           'state 1091 hidden', 'press ok'] + CLOSE_WIZARD)
        ini = ini_lines(self.host.read_bytes("QFWinPE.ini"))
        self.assertEqual(value(ini, "ScreenResolution"), "-m12")
        self.assertEqual(value(ini, "ScreenDPI"), "144")
        self.assertEqual(value(ini, "TimeZone"), "")
        self.assertEqual(value(ini, "WiFiExportProfiles"), "0")

        self.host.write_bytes(b"MZ", "mbr.exe")
        try:
            r = self.drive(OPEN + ['tab 2', 'page 137', 'state 1091 shown', 'click 1103', 'window "Drivers"', 'close "Drivers"',
                                   'gone "Drivers"', 'window "Settings"', 'press cancel'] + CLOSE_WIZARD)
        finally:
            self.host.remove("mbr.exe")
        self.assertTrue(os.path.isdir(self.host.path("Drivers")), r)

    def test_scripts_templates_and_hidden_boxes(self):
        script = self.host.path("config", "BuildScript.cmd")
        if os.path.exists(script):
            os.remove(script)
        question = '"The BuildScript.cmd script does not exist. Would you like to create it?"'
        r = self.drive(OPEN + ['tab 4', 'page 141', 'click 1093',
                               'answer "Create BuildScript.cmd script" No %s' % question, 'sleep 300',
                               'gone "Program paused" 100', 'window "Settings"'] + ['press cancel'] + CLOSE_WIZARD)
        self.assertFalse(os.path.exists(script))
        self.assertEqual(r.calls, [])
        r = self.drive(OPEN + ['tab 4', 'page 141', 'click 1093',
                               'answer "Create BuildScript.cmd script" Yes %s' % question,
                               'window "Program paused"',
                               'text 1210 "The BuildScript.cmd file is open for editing.\\n\\nExit Notepad to continue."',
                               'close "BuildScript.cmd - Notepad"', 'gone "Program paused"', 'window "Settings"',
                               'tick 1059', 'tick 1102', 'state 1102 shown', 'untick 1059', 'state 1102 hidden',
                               'press ok'] + CLOSE_WIZARD)
        with open(os.path.join(FIXTURES, "BuildScript.cmd"), "rb") as f:
            self.assertEqual(self.host.read_bytes("config", "BuildScript.cmd"), f.read())
        self.assertIn('notepad\t%s "C:\\QFWinPE\\config\\BuildScript.cmd"' % NOTEPAD, r.calls)
        ini = ini_lines(self.host.read_bytes("QFWinPE.ini"))
        self.assertEqual((value(ini, "RunScript"), value(ini, "RunScriptHide")), ("0", "1"))

    def test_qflauncher_page_and_its_notepad_edit(self):
        path = self.host.path("config", "QFLauncher.ini")
        lines = [line for line in ini_lines(self.host.read_bytes("config", "QFLauncher.ini"))
                 if not line.startswith("DisplayCount=") and not line.startswith("MouseOver=")]
        menu = lines.index("[Menu]") if "[Menu]" in lines else None
        if menu is None:
            lines += ["[Menu]", "DisplayCount=30"]
        else:
            lines.insert(menu + 1, "DisplayCount=30")
        with open(path, "wb") as f:
            f.write("\r\n".join(lines).encode("utf-8"))
        r = self.drive(OPEN + ['tab 5', 'page 142', 'updown 1182 6', 'state 1113 enabled',
                               'tick 1145', 'state 1113 checked disabled', 'choose 1051 9',
                               'click 1055', 'window "Program paused"',
                               'text 1210 "The QFLauncher.ini file is open for editing.\\n\\nExit Notepad to '
                               'continue (settings will be refreshed)."',
                               'close "QFLauncher.ini - Notepad"', 'gone "Program paused"', 'window "Settings"',
                               'selected 1051 12',
                               'untick 1145', 'state 1113 enabled', 'press ok'] + CLOSE_WIZARD,
                       notepad={"Edit": "MaxSearchTime=9|MaxSearchTime=12"})
        self.assertIn('notepad\t%s "C:\\QFWinPE\\config\\QFLauncher.ini"' % NOTEPAD, r.calls)
        launcher = ini_lines(self.host.read_bytes("config", "QFLauncher.ini"))
        self.assertEqual(value(launcher, "DisplayCount"), "30")
        self.assertEqual(value(launcher, "MaxSearchTime"), "12")
        self.assertEqual(value(launcher, "MouseOver"), "0")

    def test_cvw_backup_folder_refuses_ok_before_any_page_writes(self):
        r = self.drive(OPEN + ['tick 1054', 'tab 6', 'page 156', 'tick 1145', 'type 1110 ""', 'press ok',
                               'answer "Error: Backup Folder" OK "CVW WinRE backup folder is missing or invalid. '
                               'Select a valid folder or disable the backup option."',
                               'window "Settings"', 'page 156', 'type 1110 "C:\\QFWinPE"', 'click 1175',
                               'folder ok', 'window "Settings"', 'text 1110 "C:\\QFWinPE"', 'untick 1145',
                               'type 1110 ""', 'press cancel'] + CLOSE_WIZARD)
        self.assertEqual(self.host.read_bytes("QFWinPE.ini"), self.first_ini, r)

    def test_program_paths(self):
        subprocess.run([QF, "host", "install-programs", self.host.dir], check=True, stdout=subprocess.DEVNULL)
        kit = subprocess.run([QF, "host", "install-kit", self.host.dir, "adk10-17763", "--folder", "C:\\Kits\\ADK",
                              "--no-record"], check=True, stdout=subprocess.PIPE).stdout.decode().strip()
        os.makedirs(self.host.path("WinRE_Backup"), exist_ok=True)
        with open(os.path.join(self.host.drive_c, "Recovery", "WindowsRE", "Winre.wim"), "rb") as f:
            self.host.write_bytes(f.read(), "WinRE_Backup", "winre.wim")
        try:
            r = self.drive(OPEN + [
                'tab 3', 'page 140', 'items 1051', 'type 1051 "de-de"',
                'tab 1', 'page 138', 'text 1096 "3.0.62.3"', 'text 1073 "Not found"',
                'text 1168 "(no file)"', 'state 1055 hidden', 'state 1110 disabled',
                'text 1129 "<a>View details: Installed WinRE WIM</a>"',
                'type 1038 "C:\\Kits\\ADK"', 'text 1073 "Unknown"', 'state 1055 shown', 'click 1055',
                'text 1073 "Windows 10 ADK (10.0.17763), version 10.0.17763.1"', 'state 1038 focused',
                # The language packs follow the typed kit folder and keep the combo's text.
                'tab 3', 'page 140', 'items 1051 de-de en-us fr-fr ja-jp', 'text 1051 "de-de"', 'tab 1', 'page 138',
                'click 1165', 'state 1110 enabled', 'state 1166 enabled',
                'text 1129 "<a>View details: Selected WinRE WIM</a>"',
                'click 1107', 'answer "Confirm" No', 'state 1107 unchecked',
                'click 1166 dropdown', 'keys down enter', 'open-file "winre.wim"', 'window "Settings"',
                'text 1110 "C:\\QFWinPE\\WinRE_Backup\\winre.wim"', 'click 1129',
                'window "WIM Details - WinRE Source"', 'close "WIM Details - WinRE Source"',
                'gone "WIM Details - WinRE Source"', 'window "Settings"', 'press ok'] + CLOSE_WIZARD)
        finally:
            subprocess.run([QF, "host", "install-kit", self.host.dir, "--remove"], check=True,
                           stdout=subprocess.DEVNULL)
        ini = ini_lines(self.host.read_bytes("QFWinPE.ini"))
        self.assertEqual(value(ini, "Source"), "C:\\Kits\\ADK", (kit, r))
        self.assertEqual(value(ini, "WinRESourceWIM"), "C:\\QFWinPE\\WinRE_Backup\\winre.wim")
        self.assertEqual(value(ini, "WinRESource"), "1")
        self.assertEqual(value(ini, "LanguagePack"), "de-de")
        self.assertNotEqual(value(ini, "AllowUserWIMReplaceWinRE"), "1")  # No unticked it again

    def test_settings_file_edit_reopens_with_shift_and_help(self):
        r = self.drive(OPEN + ['press help', 'sleep 300', 'hold shift', 'sleep 200', 'click 1105',
                               'answer "Confirm action..." Yes "Open program settings file for editing?"',
                               'window "%s"' % TITLE, 'release', 'gone "Settings"', 'window "Settings"',
                               'page 139',
                               'click 1105', 'answer "Confirm action..." Yes', 'gone "Settings"',
                               'window "%s"' % TITLE, 'state "%s" enabled' % TITLE, 'sleep 300',
                               'gone "Settings" 100',
                               'keys alt+n', 'page 107', 'click 1006', 'window "Settings"', 'press cancel']
                       + CLOSE_WIZARD, notepad={"Mode": "exit"})
        edits = [c for c in r.calls if c.startswith("notepad")]
        self.assertEqual(edits, ['notepad\t%s "C:\\QFWinPE\\QFWinPE.ini"' % NOTEPAD] * 2)
        self.assertTrue(any(c.startswith("browser\t") and c.endswith("howto/builder_settings.htm#General")
                            for c in r.calls), r.calls)


if __name__ == "__main__":
    unittest.main(verbosity=2)
