"""The command line of the real program in a simulated host: which command
lines are refused (exit code 9 and the logged error), which show usage, and
what the usage window holds (title line and the plain text of its rich text,
read by the host's launcher before it closes the window)."""
import os
import unittest

from simhost import HostTestCase

INVALID_OPTIONS = "Error: Invalid or unsupported command line option(s) specified"
INVALID_PARAMETERS = "Error: Unknown or invalid parameter(s) specified"
TITLE_LINE = "QFWinPE/RE Builder, Version 1.32"


def usage_lines(dialog):
    return dialog["controls"]["1085"].split("\r\n")


class CommandLineRuns(HostTestCase):
    def run_program(self, *args, locale="en_US.UTF-8"):
        r = self.host.run(*args, close_dialogs=True, locale=locale)
        return r, self.host.log_texts()

    def assert_ends(self, texts, code, *before):
        self.assertEqual(texts[-1 - len(before):], list(before) + ["Program exiting with code %d" % code])

    def only_usage(self, r):
        self.assertEqual(len(r.dialogs), 1, r)
        d = r.dialogs[0]
        self.assertTrue(d.get("dialog"), r)
        self.assertEqual(d["title"], "QFWinPE/RE Builder")
        self.assertEqual(d["controls"]["1104"], TITLE_LINE)
        return usage_lines(d)

    def test_unknown_options_are_refused_with_the_general_usage(self):
        for args in (["/nonsense"], ["/builds"], ["stray"], ["/lang:zz", "/lang:zz"], ["/bootwim", "/build", "/x"]):
            with self.subTest(args=args):
                r, texts = self.run_program(*args)
                self.assertEqual(r.code, 9, r)
                self.assertIn("Processing command line: C:\\QFWinPE\\QFWinPE.exe " + " ".join(args), texts)
                self.assert_ends(texts, 9, INVALID_OPTIONS)
                lines = self.only_usage(r)
                self.assertEqual(lines[:3], ["QFWinPE/RE Builder Command Line Usage", "=" * 37, ""])
                self.assertEqual(lines[-3:], [INVALID_OPTIONS, "", "For program usage, run: qfwinpe.exe /?"])

    def test_general_usage(self):
        r, texts = self.run_program("/?")
        self.assertEqual(r.code, 0, r)
        self.assertEqual(texts[-3:], ["Initialization complete", "Processing command line: C:\\QFWinPE\\QFWinPE.exe /?",
                                      "Program exiting with code 0"])
        self.assertEqual(self.only_usage(r), [
            "QFWinPE/RE Builder Command Line Usage", "=" * 37, "",
            "/bootwim\tBoots a WIM file (requires Windows 7 or later)",
            "/build\tCreates unattended QFWinPE/RE build", "",
            "For detailed help on an option specify /? along with the option.",
            "For example: qfwinpe.exe /bootwim /?"])

    def test_lang_selects_the_language_of_the_usage(self):
        r, texts = self.run_program("/lang:de", "/?")
        self.assertEqual(r.code, 0, r)
        self.assertIn("/lang:de (1)", texts)
        self.assertEqual(texts[-1], "Programm wird mit Code 0 beendet")
        self.assertEqual(r.dialogs[0]["controls"]["1"], "Schließen")
        lines = self.only_usage(r)
        self.assertEqual(lines[0], "Befehlszeile von QFWinPE/RE Builder")
        # Characters beyond ASCII reach the control intact.
        self.assertIn("Ausführliche Hilfe zu einer Option erhalten Sie mit /? zusammen mit der Option.", lines)

    def test_an_unknown_language_is_logged_and_changes_nothing(self):
        r, texts = self.run_program("-LANG", "zz", "/?")
        self.assertEqual(r.code, 0, r)
        self.assertIn("/lang:zz (0)", texts)
        self.assertEqual(self.only_usage(r)[0], "QFWinPE/RE Builder Command Line Usage")

    def only_wizard(self, r, next_text):
        """The wizard and nothing else; its Next button tells the language."""
        self.assertEqual([(d["title"], d["controls"].get(str(0x3024))) for d in r.dialogs],
                         [("QFWinPE/RE Builder", next_text)], r)

    def test_lang_alone_goes_to_the_wizard_path(self):
        r, texts = self.run_program("/lang:de")
        self.assertEqual(r.code, 0, r)
        self.only_wizard(r, "&Weiter >")
        self.assertIn("/lang:de (1)", texts)
        self.assertIn("Erforderliche Build-Dateien werden geprüft", texts)

    def test_two_commands_go_to_the_wizard_path(self):
        r, texts = self.run_program("/bootwim", "/build")
        self.assertEqual(r.code, 0, r)
        self.only_wizard(r, "&Next >")
        self.assertIn("Checking for required build files", texts)
        self.assertNotIn(INVALID_OPTIONS, texts)

    def test_boot_wim_command_line_errors(self):
        for args in (["/bootwim", "/force:200", "x.wim"], ["/bootwim", "/reset", "/run", "a.cmd"],
                     ["/bootwim", "x.wim", "/quiet", "/quiet"]):
            with self.subTest(args=args):
                r, texts = self.run_program(*args)
                self.assertEqual(r.code, 9, r)
                self.assert_ends(texts, 9, INVALID_PARAMETERS)
                lines = self.only_usage(r)
                self.assertEqual(lines[:4], [INVALID_PARAMETERS, "", "BOOTWIM Command Usage", "=" * 27])
                self.assertEqual(lines[-2:], ["For more details please refer to the QFWinPE/QFWinRE tutorials.", ""])

    def test_cvw_errors_show_no_window(self):
        for args in (["/bootwim", "/cvw:2"], ["/bootwim", "/reset", "/cvw:1"], ["/build", "/cvw:2"]):
            with self.subTest(args=args):
                r, texts = self.run_program(*args)
                self.assertEqual(r.code, 9, r)
                self.assertEqual(r.dialogs, [])
                self.assert_ends(texts, 9, INVALID_PARAMETERS)

    def test_command_usages(self):
        cases = [(["/bootwim", "/?"], "BOOTWIM Command Usage"),
                 (["/bootwim", "/cvw", "/?"], "BOOTWIM Command Usage for CVW Modes"),
                 (["-Build", "/?"], "BUILD Command Usage"),
                 (["/create", "/cvw:1", "/?"], "BUILD Command Usage for CVW Modes")]
        for args, heading in cases:
            with self.subTest(args=args):
                r, texts = self.run_program(*args)
                self.assertEqual(r.code, 0, r)
                self.assertNotIn(INVALID_PARAMETERS, texts)
                self.assertEqual(self.only_usage(r)[0], heading)

    def test_build_command_line_error(self):
        r, texts = self.run_program("/build", "x")
        self.assertEqual(r.code, 9, r)
        self.assert_ends(texts, 9, INVALID_PARAMETERS)
        self.assertIn("Checking for required build files", texts)  # the build checks its files first
        self.assertEqual(self.only_usage(r)[:3], [INVALID_PARAMETERS, "", "BUILD Command Usage"])

    def test_valid_commands_pass_their_checks(self):
        # The Boot WIM operation is reached without a window: "extra" is the
        # value of noboot, so the missing x.wim is what ends the first run (51).
        for args, code, line in ((["/bootwim", "x.wim", "/noboot", "extra", "/quiet"], 51, "Error: File not found ("),
                                 (["/bootwim", "/reset", "/quiet"], 0, "BOOTWIM BCD entry not found.")):
            with self.subTest(args=args):
                r, texts = self.run_program(*args)
                self.assertEqual(r.code, code, r)
                self.assertEqual(r.dialogs, [])
                self.assertTrue(any(t.startswith(line) for t in texts), texts)
                self.assertNotIn(INVALID_PARAMETERS, texts)
                self.assertNotIn(INVALID_OPTIONS, texts)
        # A build starts its sheet, whose requirements check then ends the run:
        # this host has none of the maker's programs (100: Corvane not found).
        for args in (["/BUILD"], ["/build", "/qfwinpe", "/32"], ["/build", "/cvw:1", "/rebuild"]):
            with self.subTest(args=args):
                r = self.host.run(*args)
                texts = self.host.log_texts()
                self.assertEqual(r.code, 100, r)
                self.assertEqual(r.dialogs, [])
                self.assertIn("Command line build operation started", texts)
                self.assertNotIn(INVALID_PARAMETERS, texts)
                self.assertNotIn(INVALID_OPTIONS, texts)

    def test_build_without_required_files_ends_with_exit_code_2(self):
        os.rename(self.host.path("winpe.bmp"), self.host.path("winpe.bmp.away"))
        self.addCleanup(os.rename, self.host.path("winpe.bmp.away"), self.host.path("winpe.bmp"))
        r, texts = self.run_program("/build", "x")  # the files are checked before the options
        self.assertEqual(r.code, 2, r)
        self.assertEqual(r.dialogs, [])
        self.assert_ends(texts, 2, "  | Missing file: winpe.bmp", "Error: Required files were not found.")
        self.assertFalse(os.path.exists(self.host.path("QFWinPE.ini")))


if __name__ == "__main__":
    unittest.main()
