"""The settings file and the log of the real program in a simulated host:
the first run's QFWinPE.ini and config folder, the imports of older files,
and what Log and LogLevel do to the log."""
import os
import re
import shutil
import unittest

from simhost import HostTestCase

FIRST_RUN_INI = "".join(line + "\r\n" for line in [
    "[Options]", "ScreenResolution=-m3", "PauseBuild=0", "UseStartnetCmd=0", "BootPrompt=0", "TimeZone=",
    "LanguagePack=", "InputLocale=", "ScreenDPI=0", "AddDrivers=1", "AddInstalledDrivers=0", "OptimizeWIM=0",
    "InitScript=0", "InitScriptHide=0", "RunScript=0", "RunScriptHide=0", "BuildScript=0", "BuildScriptHide=0",
    "BuildScriptLog=0", "WiFiExportProfiles=0", "WiFiExportType=0", "WiFiExportClearText=0", "WiFiAutoConnect=0",
    "MouseSpeed=10", "MousePrecision=1", "MouseSwap=0", "",
    "[Paths]", "CVW=", "Ostrane=", "Varnum=", "Source=", "",
    "[General]", "Log=1", "LogReset=0", "UseDismAPI=1", "UseInstalledDism=0", "UseDismx64=0", "DismForceUnsigned=1",
    "DismSaveLog=0", "DismLogReset=1", "IgnoreWarnings=0", "NoUSBLimit=0", "Win7PEUSB3=1",
    "SkipWinREStatusCheck=0", "BootWIMPromptRestart=1", "BootWIMForceRestart=0", "BootWIMIgnoreDrvType=0",
    "BootWIMMatchDrvLetters=0"]).encode("ascii")

# Files of older versions that a test may leave in the program folder.
OLDER_FILES = ["SavedSettings.ini", "QFWinRE.cmd", "QFWinPE.cmd", "InitScript.cmd", "RunScript.cmd",
               "BuildScript.cmd"]


def crlf(*lines):
    return "".join(line + "\r\n" for line in lines).encode("utf-8")


class SettingsFile(HostTestCase):
    def setUp(self):
        super().setUp()
        shutil.rmtree(self.host.path("config"), ignore_errors=True)
        for name in OLDER_FILES:
            if os.path.exists(self.host.path(name)):
                self.host.remove(name)

    def ini_value(self, section, key, *parts):
        """A value of an INI file of the program folder, as the program's reader sees it."""
        current = None
        text = self.host.read_bytes(*(parts or ("QFWinPE.ini",))).decode("utf-8")
        for line in text.split("\r\n"):
            if line.startswith("["):
                current = line[1:line.index("]")]
            elif "=" in line and current and current.lower() == section.lower():
                name, value = line.split("=", 1)
                if name.lower() == key.lower():
                    return value.strip(" ")
        return None

    def test_first_run_creates_the_file_and_the_config_folder(self):
        r = self.host.run()
        self.assertEqual(r.code, 0, r)
        self.assertEqual(self.host.read_bytes("QFWinPE.ini"), FIRST_RUN_INI)
        self.assertTrue(os.path.isdir(self.host.path("config")))
        for name in ("QFLauncher.ini", "startnet.cmd"):
            self.assertEqual(self.host.read_bytes("config", name), self.host.read_bytes(name), name)

        lines = self.host.log_lines()
        texts = self.host.log_texts()
        self.assertEqual(texts[:3], ["-" * 75, "QFWinPE/RE Builder v1.32", "Initializing"])
        self.assertRegex(texts[3], r"^Windows version: .+ \[.+, x(64|86)\]$")
        check = texts.index("Checking for required build files")
        self.assertEqual(texts[check:], [
            "Checking for required build files",
            "Creating QFWinPE.INI (using default values)",
            "File copied to config folder: QFLauncher.ini",
            "File copied to config folder: startnet.cmd",
            "Initialization complete",
            "Program exiting with code 0"])
        for line in lines:
            self.assertRegex(line, r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d - ")

        # The next run finds the file and leaves it and the config folder alone.
        self.host.write_bytes(b"[Options]\r\nMode=5\r\n", "config", "QFLauncher.ini")
        r = self.host.run()
        self.assertEqual(r.code, 0, r)
        self.assertEqual(self.host.read_bytes("QFWinPE.ini"), FIRST_RUN_INI)
        self.assertEqual(self.host.read_bytes("config", "QFLauncher.ini"), b"[Options]\r\nMode=5\r\n")
        self.assertEqual(self.host.log_texts().count("Creating QFWinPE.INI (using default values)"), 1)

    def test_saved_settings_are_imported_instead_of_a_legacy_script(self):
        self.host.write_bytes(crlf(
            "[Options]", "UseSavedSettings=1", "[Script_Options]", "ScreenResolution=-m5", "cvwpath=D:\\Corvane",
            "[QFLauncher_Options]", "Mode=2", "[startnet.cmd_Begin]", ";@echo off", ";wpeinit -unattend:x.xml",
            "[startnet.cmd_End]"), "SavedSettings.ini")
        self.host.write_bytes(crlf("set cvwpath=C:\\Legacy", "set qfpath=%~dp0"), "QFWinRE.cmd")
        self.host.write_bytes(crlf("echo init"), "InitScript.cmd")
        r = self.host.run()
        self.assertEqual(r.code, 0, r)
        self.assertEqual(self.ini_value("Options", "ScreenResolution"), "-m5")
        self.assertEqual(self.ini_value("Paths", "CVW"), "D:\\Corvane")
        self.assertEqual(self.ini_value("Options", "InitScript"), "1")
        self.assertEqual(self.ini_value("Options", "Mode", "config", "QFLauncher.ini"), "2")
        self.assertEqual(self.host.read_bytes("config", "startnet.cmd"), crlf("@echo off", "wpeinit -unattend:x.xml"))
        self.assertEqual(self.host.read_bytes("config", "InitScript.cmd"), crlf("echo init"))
        texts = self.host.log_texts()
        self.assertIn("Importing settings from SavedSettings.ini", texts)
        self.assertIn("File copied to config folder: InitScript.cmd", texts)
        self.assertNotIn("Importing settings from QFWinRE.cmd script file", texts)
        # The older files stay as they were.
        self.assertEqual(self.host.read_bytes("QFWinRE.cmd"), crlf("set cvwpath=C:\\Legacy", "set qfpath=%~dp0"))

    def test_a_legacy_script_is_imported_when_saved_settings_are_off(self):
        self.host.write_bytes(crlf("[Options]", "UseSavedSettings=0", "[Script_Options]", "ScreenResolution=-m5"),
                              "SavedSettings.ini")
        # An older script in the ANSI code page, as cmd scripts were usually saved.
        script = "\r\n".join(["@echo off", "set cvwpath=C:\\Legacy", "set ostranepath=C:\\\u00dcbung",
                               "set timezone=38", "set qfpath=%~dp0", "set varnumpath=C:\\Ignored", ""])
        self.host.write_bytes(script.encode("cp1252"), "QFWinRE.cmd")
        r = self.host.run()
        self.assertEqual(r.code, 0, r)
        self.assertEqual(self.ini_value("Paths", "CVW"), "C:\\Legacy")
        self.assertEqual(self.ini_value("Paths", "Ostrane"), "C:\\\u00dcbung")
        self.assertEqual(self.ini_value("Options", "TimeZone"), "38")
        self.assertEqual(self.ini_value("Paths", "Varnum"), "")
        self.assertEqual(self.ini_value("Options", "ScreenResolution"), "-m3")
        self.assertIn("Importing settings from QFWinRE.cmd script file", self.host.log_texts())

    def test_words_read_as_0_and_bad_values_do_not_stop_the_program(self):
        # "yes" holds no digits: it reads as 0, as the runtime converts it, so the log is off.
        self.host.write_bytes(crlf("[General]", "Log=yes", "LogLevel=x", "DismLogReset=", "DismLogLevel=5"),
                              "QFWinPE.ini")
        self.host.write_bytes(b"old dism log", "DISM.log")
        r = self.host.run()
        self.assertEqual(r.code, 0, r)
        self.assertIsNone(self.host.log_bytes())
        self.assertFalse(os.path.exists(self.host.path("DISM.log")))  # empty: the default, 1
        # A number followed by text reads as that number.
        self.host.write_bytes(crlf("[General]", "Log=1 (on)", "LogLevel=2nd"), "QFWinPE.ini")
        r = self.host.run()
        self.assertEqual(r.code, 0, r)
        self.assertEqual(self.host.log_texts()[-1], "Program exiting with code 0")


class LogSwitches(HostTestCase):
    def test_log_0_writes_nothing_and_creates_no_file(self):
        self.host.write_bytes(b"[General]\r\nLog=0\r\n", "QFWinPE.ini")
        r = self.host.run()
        self.assertEqual(r.code, 0, r)
        self.assertFalse(os.path.exists(self.host.path("QFWinPE.log")))
        # Not even a missing file or an old log in another encoding makes it write.
        os.rename(self.host.path("winpe.jpg"), self.host.path("winpe.jpg.away"))
        self.addCleanup(os.rename, self.host.path("winpe.jpg.away"), self.host.path("winpe.jpg"))
        old = "\ufeffold line\r\n".encode("utf-16-le")
        self.host.write_bytes(old, "QFWinPE.log")
        r = self.host.run()
        self.assertEqual(r.code, 2, r)
        self.assertEqual(self.host.log_bytes(), old)

    def test_log_level_0_writes_no_ordinary_line(self):
        self.host.write_bytes(b"[General]\r\nLogLevel=0\r\n", "QFWinPE.ini")
        r = self.host.run()
        self.assertEqual(r.code, 0, r)
        self.assertFalse(os.path.exists(self.host.path("QFWinPE.log")))

    def test_log_level_4_keeps_ordinary_lines_without_level_part(self):
        self.host.write_bytes(b"[General]\r\nLogLevel=4\r\n", "QFWinPE.ini")
        r = self.host.run()
        self.assertEqual(r.code, 0, r)
        lines = self.host.log_lines()
        self.assertTrue(lines)
        for line in lines:
            self.assertTrue(re.match(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d - (?!\[)", line), line)


if __name__ == "__main__":
    unittest.main(verbosity=2)
