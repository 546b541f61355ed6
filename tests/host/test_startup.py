"""Start-up of the real program in a simulated host: the required-files
check, exit codes, the log lines, the message boxes and the language."""
import os
import shutil
import subprocess
import time
import unittest

from simhost import QF, HostTestCase

REQUIRED = ["Dispo.exe", "Dispo64.exe", "pressel.cfg", "pressel.exe", "startnet.cmd", "QFLauncher.exe",
            "QFLauncher64.exe", "QFLauncher.ini", "flashboot", "VOLBOOT.F32", "Win8_ReCustomization.xml",
            "winpe.bmp", "winpe.jpg"]


class RequiredFiles(HostTestCase):
    def hide(self, *names):
        for n in names:
            os.rename(self.host.path(n), self.host.path(n + ".away"))
        self.addCleanup(lambda: [os.rename(self.host.path(n + ".away"), self.host.path(n)) for n in names])

    def test_all_present_reaches_the_wizard_path(self):
        r = self.host.run()
        self.assertEqual(r.code, 0, r)
        # The wizard opens (the launcher cancels it); no message box comes first.
        self.assertEqual([(d["title"], d.get("wizard")) for d in r.dialogs], [("QFWinPE/RE Builder", True)])
        texts = self.host.log_texts()
        self.assertEqual(texts[0], "-" * 75)
        self.assertEqual(texts[1:3], ["QFWinPE/RE Builder v1.32", "Initializing"])
        self.assertIn("Checking for required build files", texts)
        self.assertNotIn("Error: Required file(s) missing", texts)
        self.assertEqual(texts[-2:], ["Initialization complete", "Program exiting with code 0"])

    def test_missing_winpe_jpg_ends_with_exit_code_2_after_all_files(self):
        self.hide("winpe.jpg")
        r = self.host.run()
        self.assertEqual(r.code, 2, r)
        self.assertEqual(r.dialogs, [{"title": "QFWinPE/RE Builder",
                                      "text": "Error: Required files were not found. Program will exit.",
                                      "buttons": [1], "answer": 1}])
        lines = self.host.log_lines()
        texts = self.host.log_texts()
        check = texts.index("Checking for required build files")
        self.assertEqual(texts[check + 1:], [
            "Error: Required file(s) missing",
            "  | Missing file: winpe.jpg",
            "Initialization complete",
            "Error: Required files were not found.",
            "Program exiting with code 2"])
        self.assertRegex(lines[check + 2], r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d -   \| Missing file: winpe.jpg$")
        # The wizard path stops before the settings file is made.
        self.assertFalse(os.path.exists(self.host.path("QFWinPE.ini")))

    def test_every_missing_file_is_logged_once_in_order(self):
        self.hide("Dispo.exe", "QFLauncher.ini", "winpe.jpg")
        r = self.host.run()
        self.assertEqual(r.code, 2, r)
        texts = self.host.log_texts()
        missing = [t for t in texts if "Missing file:" in t]
        self.assertEqual(missing, ["  | Missing file: Dispo.exe", "  | Missing file: QFLauncher.ini",
                                   "  | Missing file: winpe.jpg"])
        self.assertEqual(texts.count("Error: Required file(s) missing"), 1)

    def test_an_unknown_option_is_an_invalid_command_line(self):
        r = self.host.run("/nonsense", close_dialogs=True)
        self.assertEqual(r.code, 9, r)
        texts = self.host.log_texts()
        self.assertIn("Processing command line: ", "\n".join(texts))
        self.assertIn("Error: Invalid or unsupported command line option(s) specified", texts)
        self.assertEqual(texts[-1], "Program exiting with code 9")


class LanguageSelection(HostTestCase):
    def test_german_locale_uses_the_german_library(self):
        os.rename(self.host.path("winpe.jpg"), self.host.path("winpe.jpg.away"))
        self.addCleanup(os.rename, self.host.path("winpe.jpg.away"), self.host.path("winpe.jpg"))
        r = self.host.run(locale="de_DE.UTF-8")
        self.assertEqual(r.code, 2, r)
        self.assertEqual([d["text"] for d in r.dialogs],
                         ["Fehler: Erforderliche Dateien wurden nicht gefunden. Das Programm wird beendet."])
        texts = self.host.log_texts()
        self.assertIn("Initialisierung", texts)
        self.assertIn("  | Fehlende Datei: winpe.jpg", texts)
        # Texts the library does not translate come from the program.
        self.assertIn("QFWinPE/RE Builder v1.32", texts)

    def test_lang_library_next_to_the_program_wins_over_the_locale(self):
        shutil.copy(self.host.path("Language", "qfwinpe_de.dll"), self.host.path("QFWinPE_lang.dll"))
        self.addCleanup(os.remove, self.host.path("QFWinPE_lang.dll"))
        r = self.host.run(locale="fr_FR.UTF-8")
        self.assertEqual(r.code, 0, r)
        self.assertIn("Initialisierung", self.host.log_texts())

    def test_a_locale_without_a_library_keeps_the_program_texts(self):
        r = self.host.run(locale="ja_JP.UTF-8")
        self.assertEqual(r.code, 0, r)
        self.assertIn("Initializing", self.host.log_texts())


class LogFiles(HostTestCase):
    def test_existing_utf16_log_is_converted_before_new_lines(self):
        old = "\ufeffold line\r\n".encode("utf-16-le")
        self.host.write_bytes(old, "QFWinPE.log")
        r = self.host.run()
        self.assertEqual(r.code, 0, r)
        data = self.host.log_bytes()
        self.assertTrue(data.startswith(b"\xef\xbb\xbfold line\r\n"), data[:40])
        self.assertEqual(data.count(b"\xef\xbb\xbf"), 1)

    def without_winpe_jpg(self):
        """Start-up with a missing file logs about ten lines and ends by itself (exit code 2)."""
        os.rename(self.host.path("winpe.jpg"), self.host.path("winpe.jpg.away"))
        self.addCleanup(os.rename, self.host.path("winpe.jpg.away"), self.host.path("winpe.jpg"))

    def runs_in_log(self):
        return self.host.log_texts().count("Initializing")

    def test_a_log_in_an_encoding_that_cannot_be_converted_is_kept_aside(self):
        self.without_winpe_jpg()
        old_path = self.host.path("QFWinPE.log.old")
        self.addCleanup(lambda: os.path.exists(old_path) and os.remove(old_path))
        for old in ("\ufeffold line\r\n".encode("utf-16-be"), "\ufeffold line\r\n".encode("utf-32-le")):
            self.host.write_bytes(b"an older one", "QFWinPE.log.old")
            self.host.write_bytes(old, "QFWinPE.log")
            r = self.host.run()
            self.assertEqual(r.code, 2, r)
            self.assertEqual(self.host.read_bytes("QFWinPE.log.old"), old)
            data = self.host.log_bytes()
            self.assertTrue(data.startswith(b"\xef\xbb\xbf"), data[:40])
            self.assertEqual(data.count(b"\xef\xbb\xbf"), 1)
            self.assertEqual(self.host.log_texts()[:3], ["-" * 75, "QFWinPE/RE Builder v1.32", "Initializing"])

    def test_a_log_held_by_another_program_does_not_stall_start_up(self):
        self.without_winpe_jpg()

        def timed_run():
            started = time.monotonic()
            r = self.host.run()
            self.assertEqual(r.code, 2, r)
            return time.monotonic() - started

        free = timed_run()
        self.assertGreaterEqual(len(self.host.log_lines()), 8)
        self.assertEqual(self.runs_in_log(), 1)
        # cmd keeps its output redirection (opened for writing) while ping runs:
        # the log is held without write sharing for about five seconds.
        holder = subprocess.Popen(
            [QF, "run", "--host", self.host.dir, "--exe", "C:\\windows\\system32\\cmd.exe", "--", "/c",
             "C:\\windows\\system32\\ping.exe", "-n", "6", "127.0.0.1", ">>", "C:\\QFWinPE\\QFWinPE.log"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(holder.wait, 60)
        deadline = time.monotonic() + 20
        while "ping.exe" not in subprocess.run(["ps", "-eo", "args"], stdout=subprocess.PIPE, text=True).stdout:
            self.assertLess(time.monotonic(), deadline, "the holder did not start")
            time.sleep(0.05)
        held = timed_run()
        self.assertEqual(self.runs_in_log(), 1, "nothing is written while the log is held")
        # Each line used to wait half a second for the file; now only the first waits, briefly.
        self.assertLess(held, 2 * free + 1.0, (held, free))
        holder.wait(60)
        timed_run()
        self.assertEqual(self.runs_in_log(), 2, "the log is written again once it is free")

    def test_dism_log_is_deleted_at_start_by_default(self):
        self.host.write_bytes(b"old dism log", "DISM.log")
        self.assertEqual(self.host.run().code, 0)
        self.assertFalse(os.path.exists(self.host.path("DISM.log")))

    def test_log_reset_keeps_only_the_current_run(self):
        self.host.write_bytes(b"[General]\r\nLogReset=1\r\n", "QFWinPE.ini")
        self.host.run()
        self.host.run()
        self.assertEqual(self.host.log_texts().count("Initializing"), 1)


if __name__ == "__main__":
    unittest.main(verbosity=2)
