"""The WinRE search in a simulated host: roots, depth rules and details over
real drives (a fixed E:, network drives N: and Z:), the copy of a found WIM
with its details file, cancels and failures, and the suitability check in
both forms, the dialog with its row menu, and the wizard's way to it when
WinRE is missing, through to the check of the adopted copy. One Windows 10
host; a small probe (tests/winre/SearchProbe.cpp) runs the workers as the
dialog does. A Windows 11 host for the older-build note."""
import contextlib
import json
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simhost import QF, Host, HostTestCase, ROOT  # noqa: E402
import probe  # noqa: E402

sys.path.insert(0, os.path.join(ROOT, "simhost", "fixtures"))
import wimfixtures  # noqa: E402
sys.path.insert(0, os.path.join(ROOT, "simhost", "bcdedit"))
import bcdstore  # noqa: E402

SEARCHPROBE = os.path.join(probe.TEST_BIN, "searchprobe.exe")

# Windows path -> (fixture image or None for junk, where it lies below a drive's folder).
PLACED = {
    "C:\\windows\\winsxs\\winre.wim": "winre10-19041-x64",
    "C:\\windows\\winsxs\\amd64_x\\winre.wim": "winre10-19041-x64",
    "C:\\QFWinPE\\WinRE_Backup\\winre.wim": "winre10-19041-x64",
    "E:\\Images\\Win81\\winre.wim": "winre81-x64",
    "E:\\a\\b\\c\\d\\winre.wim": "winre10-19041-x86",
    "E:\\a\\b\\c\\d\\e\\winre.wim": "winre10-19041-x64",
    "E:\\Broken\\winre.wim": None,
    "E:\\PE\\boot.wim": "winpe10-x64",
    "E:\\PE\\WinRE_old.WIM": "built-qfwinre-x64",
    "N:\\winre.wim": "winre10-19041-x64",
    "N:\\x\\winre.wim": "winre10-19041-x64",
}
HOST_WINRE = "C:\\windows\\system32\\Recovery\\Winre.wim"
UNKNOWN = "(unknown)"


class SearchHost(Host):
    """A Windows 10 host whose WinRE is disabled (in System32\\Recovery), with
    drives E: (fixed), N: (network) and Z: as a network drive, so that the
    machine's own file system is searched only with the network option."""

    def create(self):
        subprocess.run([QF, "host", "new", self.dir, "--windows", self.windows, "--arch", self.arch,
                        "--winre", "disabled"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run([QF, "host", "drive", self.dir, "Z:=network", "E:=fixed", "N:=network"], check=True)
        subprocess.run([QF, "host", "start", self.dir], check=True)
        self._started = True
        return self

    def linux(self, windows_path):
        drive, rest = windows_path[0].lower(), windows_path[3:].replace("\\", "/")
        base = self.drive_c if drive == "c" else os.path.join(self.dir, "drives", drive)
        return os.path.join(base, rest)


class SelectedWimCheck:
    """The requirements check of a host with builddriver in C:\\simhost."""

    def requirements(self, wim, *extra):
        """The requirements check of a QFWinRE build from the selected wim: (notes, exit code)."""
        with open(self.host.path("QFWinPE.ini"), "w", encoding="utf-8", newline="\r\n") as f:
            f.write("[Options]\nWinRESource=1\n[Paths]\nWinRESourceWIM=%s\n" % wim)
        out = os.path.join(self.host.drive_c, "simhost", "notes.json")
        if os.path.exists(out):
            os.remove(out)
        r = self.host.run("C:\\simhost\\notes.json", "--project", "qfwinre", "--type", "2", "--arch", "amd64",
                          *extra, exe="C:\\simhost\\builddriver.exe")
        with open(out, encoding="utf-8") as f:
            lines = [json.loads(line) for line in f if line.strip()]
        return [n for n in lines if "kind" in n], r.code

    def warnings(self, notes):
        return [n["text"] for n in notes if n["kind"] == 0 and n["code"] == 1]

    def done(self, notes):
        return [n["code"] for n in notes if n["kind"] == 2 and n["text"] == "Done"]


class WinRESearch(SelectedWimCheck, HostTestCase):
    @classmethod
    def setUpClass(cls):
        cls.host = SearchHost(cls.__name__, "10")
        cls.host.create()
        images = wimfixtures.ensure(probe.BUILD)
        for path, image in PLACED.items():
            target = cls.host.linux(path)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if image:
                shutil.copy(os.path.join(images, image + ".wim"), target)
            else:
                with open(target, "wb") as f:
                    f.write(bytes(range(256)) * 4)  # 1 KB that no tool reads as a WIM
        os.symlink(cls.host.linux("E:\\"), cls.host.linux("E:\\loop"))
        # Large enough that a cancel reaches the copy and the compare in time.
        with open(os.path.join(cls.host.drive_c, "simhost", "big.wim"), "wb") as f:
            f.write(b"\x5a" * (48 << 20))
        shutil.copy(SEARCHPROBE, os.path.join(cls.host.drive_c, "simhost", "searchprobe.exe"))
        shutil.copy(os.path.join(probe.TEST_BIN, "builddriver.exe"), os.path.join(cls.host.drive_c, "simhost"))
        subprocess.run([QF, "host", "install-programs", cls.host.dir, "--suite"], check=True,
                       stdout=subprocess.DEVNULL)

    def probe(self, *args, **run):
        out = os.path.join(self.host.drive_c, "simhost", "probe.txt")
        for p in (out, os.path.join(self.host.drive_c, "simhost", "probe.log")):
            if os.path.exists(p):
                os.remove(p)
        result = self.host.run("C:\\simhost\\probe.txt", *args, exe="C:\\simhost\\searchprobe.exe", **run)
        self.assertEqual(result.code, 0, result)
        values = {}
        with open(out, encoding="utf-8") as f:
            for line in f.read().splitlines():
                name, _, value = line.partition("=")
                values[name] = value
        return values, result

    def search(self, *options):
        v, _ = self.probe("winresearch", *options)
        rows = []
        for i in range(int(v["rows"])):
            path, kind, version, arch, folder = v["row.%d" % i].split("|")
            rows.append((path, kind, version, arch, folder))
        return rows, v

    def by_root(self, rows, letters="CEN"):
        """The rows of each drive, keyed by lower-case path; drives in the order met."""
        order, found = [], {}
        for row in rows:
            letter = row[0][0].upper()
            if letter not in letters:
                continue
            if not order or order[-1] != letter:
                self.assertNotIn(letter, order, "the rows of %s: are not together: %r" % (letter, rows))
                order.append(letter)
            found.setdefault(letter, {})[row[0].lower()] = row
        return order, found

    def keys(self, found, letter):
        return sorted(found.get(letter, {}).keys())

    def test_search_rows_per_option_set(self):
        c_default = sorted(p.lower() for p in (HOST_WINRE, "C:\\windows\\winsxs\\winre.wim",
                                                 "C:\\QFWinPE\\WinRE_Backup\\winre.wim"))
        e_default = sorted(p.lower() for p in ("E:\\Images\\Win81\\winre.wim", "E:\\a\\b\\c\\d\\winre.wim"))

        rows, v = self.search()
        order, found = self.by_root(rows)
        self.assertEqual(order, ["C", "E"], rows)
        self.assertEqual(self.keys(found, "C"), c_default)
        self.assertEqual(self.keys(found, "E"), e_default)
        win81 = found["E"]["e:\\images\\win81\\winre.wim"]
        self.assertEqual(win81[1:], ("WinRE", "6.3.9600", "x64", "E:\\Images\\Win81"))
        self.assertEqual(found["E"]["e:\\a\\b\\c\\d\\winre.wim"][1:4], ("WinRE", "10.0.19041", "x86"))
        self.assertEqual(found["C"][HOST_WINRE.lower()][1], "WinRE")
        self.assertGreaterEqual(int(v["volumes"]), 2)
        self.assertGreater(int(v["folders"]), 10)
        self.assertGreaterEqual(int(v["notes"]), int(v["volumes"]))  # one at each root at least

        # Details off: every winre.wim, the junk one too, with no texts.
        rows, _ = self.search("--details", "0")
        order, found = self.by_root(rows)
        self.assertEqual(self.keys(found, "E"), sorted(e_default + ["e:\\broken\\winre.wim"]))
        self.assertEqual(found["E"]["e:\\broken\\winre.wim"][1:], (UNKNOWN, UNKNOWN, "", "E:\\Broken"))

        rows, _ = self.search("--limit", "off")
        order, found = self.by_root(rows)
        self.assertEqual(self.keys(found, "E"), sorted(e_default + ["e:\\a\\b\\c\\d\\e\\winre.wim"]))
        self.assertEqual(self.keys(found, "C"), c_default)  # the Windows folder's own limits hold

        rows, _ = self.search("--alternates", "1")
        order, found = self.by_root(rows)
        self.assertEqual(self.keys(found, "E"), sorted(e_default + ["e:\\pe\\winre_old.wim"]))
        self.assertEqual(found["E"]["e:\\pe\\winre_old.wim"][1], "QFWinRE x64")

        rows, _ = self.search("--net", "1", "--limit", "1")
        order, found = self.by_root(rows)
        self.assertEqual(self.keys(found, "N"), ["n:\\winre.wim", "n:\\x\\winre.wim"])
        self.assertEqual(self.keys(found, "C"), sorted(p.lower() for p in (HOST_WINRE, "C:\\windows\\winsxs\\winre.wim")))
        self.assertEqual(self.keys(found, "E"), [])

    def backup(self, *parts):
        return self.host.path("WinRE_Backup", *parts)

    def clear_copies(self):
        for name in os.listdir(self.backup()):
            if name.startswith("WinRE_Source_"):
                os.remove(self.backup(name))

    def details_text(self, number, source, kind, version, sp, arch, programs):
        lines = ["WinRE WIM Details:", "",
                 "           File: C:\\QFWinPE\\WinRE_Backup\\WinRE_Source_%03d.wim" % number,
                 "Source Location: " + source,
                 "           Type: " + kind,
                 "        Version: " + version,
                 "   Service Pack: " + sp,
                 "   Architecture: " + arch,
                 "", "Quillfen Program Versions:", ""] + programs
        return ("\r\n".join(lines) + "\r\n").encode("utf-8")

    def test_copy_numbers_details_cancels_and_failures(self):
        self.clear_copies()
        for n in (1, 2, 3):
            with open(self.backup("WinRE_Source_%03d.wim" % n), "wb") as f:
                f.write(b"old")
        source = "E:\\Images\\Win81\\winre.wim"
        v, _ = self.probe("wimcopy", source)
        self.assertEqual((v["code"], v["text"]), ("1", "Copy completed"), v)
        self.assertEqual(v["detail"], "C:\\QFWinPE\\WinRE_Backup\\WinRE_Source_004.wim")
        with open(self.host.linux(source), "rb") as f:
            self.assertEqual(self.host.read_bytes("WinRE_Backup", "WinRE_Source_004.wim"), f.read())
        not_found = ["Corvane: Not found", "          Ostrane: Not found", "         Brindle: Not found",
                     "            Coppice: Not found", "           Varnum: Not found", "       QFLauncher: Not found"]
        self.assertEqual(self.host.read_bytes("WinRE_Backup", "WinRE_Source_004.txt"),
                         self.details_text(4, source, "WinRE", "6.3.9600", "build 16384, level 0", "x64", not_found))

        subprocess.run([QF, "host", "dism", self.host.dir, "6.1"], check=True, stdout=subprocess.DEVNULL)
        try:
            v, _ = self.probe("wimcopy", source)
        finally:
            subprocess.run([QF, "host", "dism", self.host.dir, "10.0"], check=True, stdout=subprocess.DEVNULL)
        self.assertEqual(v["code"], "1", v)
        self.assertEqual(self.host.read_bytes("WinRE_Backup", "WinRE_Source_005.txt"),
                         self.details_text(5, source, "WinRE [WIM]", "6.3.9600", "build 16384, level 0", "x64",
                                           ["(unknown, not supported)"]))

        for code in ("1", "2"):
            with self.subTest(cancel_on_code=code):
                v, _ = self.probe("wimcopy", "C:\\simhost\\big.wim", "--cancel-on-code", code)
                self.assertEqual(v["canceled"], "1", v)
                self.assertEqual((v["code"], v["text"]), ("2", "Copy completed"), v)
                self.assertEqual(v["detail"], "C:\\QFWinPE\\WinRE_Backup\\WinRE_Source_006.wim")
                self.assertFalse(os.path.exists(self.backup("WinRE_Source_006.wim")))
                self.assertFalse(os.path.exists(self.backup("WinRE_Source_006.txt")))
                self.assertIn("Deleting copied WinRE WIM file (copy canceled)", self.probe_log())

        # The backup folder is a file: the copy fails with the path's error.
        kept = self.host.path("WinRE_Backup.kept")
        os.rename(self.backup(), kept)
        try:
            with open(self.backup(), "wb") as f:
                f.write(b"a file")
            v, _ = self.probe("wimcopy", source)
            self.assertEqual((v["code"], v["text"]), ("2", "Error: Unable to copy WinRE WIM file."), v)
            self.assertIn("Error: Unable to copy WinRE WIM file. (%s, 0x3)" % source, self.probe_log())
        finally:
            os.remove(self.backup())
            os.rename(kept, self.backup())
        self.clear_copies()

    def probe_log(self):
        path = os.path.join(self.host.drive_c, "simhost", "probe.log")
        with open(path, "rb") as f:
            data = f.read()
        if data.startswith(b"\xef\xbb\xbf"):
            data = data[3:]
        texts = []
        for line in data.decode("utf-8").split("\r\n"):
            if " - " in line:
                text = line.split(" - ", 1)[1]
                texts.append(text.split("] - ", 1)[1] if text.startswith("[") and "] - " in text else text)
        return texts

    def test_suitability_in_both_forms(self):
        v, _ = self.probe("suitable", "E:\\Images\\Win81\\winre.wim", "--report")
        self.assertEqual((v["accepted"], v["reply"], v["notes"]), ("1", "4", "1"), v)
        self.assertEqual(v["note.0"],
                         "1|Selected WinRE WIM file is for a different version of Windows.\\r\\nUsing this WIM file is "
                         "not recommended.\\r\\n  - WIM version: 6.3.9600 (Windows 8.1)\\r\\n  - Windows version: "
                         "10.0.19045 (Windows 10)")
        self.assertIn("Warning: Selected WIM file is for a different version of Windows (6.3.9600)", self.probe_log())

        v, _ = self.probe("suitable", "E:\\a\\b\\c\\d\\winre.wim", "--report")
        self.assertEqual((v["accepted"], v["reply"], v["notes"]), ("1", "4", "1"), v)
        self.assertTrue(v["note.0"].endswith("\\r\\n  - WIM architecture: x86 | Windows architecture: x64"), v)

        v, _ = self.probe("suitable", "E:\\PE\\boot.wim", "--report")
        self.assertEqual((v["accepted"], v["reply"], v["notes"]), ("0", "0", "1"), v)
        self.assertEqual(v["note.0"], "1|Error: Selected WIM file is not a WinRE WIM.")

        # Interactive: the question's default is No, which declines.
        v, r = self.probe("suitable", "E:\\Images\\Win81\\winre.wim")
        self.assertEqual(v["accepted"], "0", v)
        self.assertEqual(len(r.dialogs), 1, r)
        box = r.dialogs[0]
        self.assertEqual((box["title"], box["buttons"], box["answer"]), ("Warning", [6, 7], 7), box)
        self.assertTrue(box["text"].startswith("Selected WIM file is for a different version of Windows.\n"), box)
        self.assertTrue(box["text"].endswith("\n\nAre you sure you want to use this WIM file?"), box)
        v, r = self.probe("suitable", "E:\\Images\\Win81\\winre.wim",
                          answers=[("Warning", "*", "*", "yes")])
        self.assertEqual(v["accepted"], "1", v)

        v, r = self.probe("suitable", "E:\\PE\\boot.wim")
        self.assertEqual(v["accepted"], "0", v)
        self.assertEqual([(b["title"], b["text"]) for b in r.dialogs],
                         [("QFWinPE/RE Builder", "Error: Selected WIM file is not a WinRE WIM.")])


    def ini_values(self, section):
        lines = self.host.read_bytes("QFWinPE.ini").decode("utf-8-sig").split("\r\n")
        values, current = {}, None
        for line in lines:
            if line.startswith("["):
                current = line.strip("[]")
            elif current == section and "=" in line:
                key, _, value = line.partition("=")
                values[key] = value
        return values

    def test_dialog_from_the_menu(self):
        """Menu, Search with the alternates, the probe's row count, the first
        row used (copied, or adopted at once from WinRE_Backup), Close keeps
        the four options."""
        rows, _ = self.search("--alternates", "1")
        first = rows[0][0]
        in_backup = first.lower().startswith("c:\\qfwinpe\\winre_backup\\")
        if in_backup:
            adopted = first
            box = 'answer "WinRE Search" OK "WinRE WIM file configured as the source for QFWinRE builds."'
        else:
            adopted = "C:\\QFWinPE\\WinRE_Backup\\WinRE_Source_001.wim"
            box = 'answer "WIM Copy" OK "WinRE WIM file copied and configured as the source for QFWinRE builds."'
        self.clear_copies()
        title = "Search for WinRE WIM"
        r = self.host.drive("\n".join([
            'window "QFWinPE/RE Builder"', 'command 32786', 'window "%s"' % title,
            'text 254 "Select desired options and then click Search to begin. Select WIM in search results and '
            'click Use WIM to use as QFWinRE source. Right-click WIM item for more options."',
            'state 1107 checked', 'state 1049 checked', 'state 1102 unchecked', 'state 1169 unchecked',
            'state 1 disabled', 'state 1163 hidden', 'state 1010 hidden',
            'tick 1102', 'press 1154', 'timeout 120', 'text 1160 "%d"' % len(rows), 'text 1154 "Search"',
            'text 1158 "%s"' % self.search("--alternates", "1")[1]["volumes"],
            'select 1155 0', 'state 1 enabled',
            'press 1', box, 'state 1163 hidden', 'text 2 "Close"',
            'timeout 10', 'press 2', 'gone "%s"' % title, 'window "QFWinPE/RE Builder"', 'press cancel', 'exit 0']))
        self.assertEqual(r.code, 0, r)
        general = self.ini_values("General")
        self.assertEqual([general.get(k) for k in ("WinRESearchLimit", "WinRESearchDetails", "WinRESearchAlternates",
                                                    "WinRESearchNetDrvs")], ["1", "1", "1", "0"], general)
        self.assertEqual(self.ini_values("Options").get("WinRESource"), "1")
        self.assertEqual(self.ini_values("Paths").get("WinRESourceWIM"), adopted)
        if not in_backup:
            self.assertTrue(os.path.exists(self.backup("WinRE_Source_001.txt")))
        texts = self.host.log_texts()
        self.assertIn("Searching for WinRE files", texts)
        self.assertIn("WinRE search finished", texts)
        self.clear_copies()

    def test_row_menu(self):
        """The list's rows and columns as the user sees them, and the row menu
        from the keyboard: the WinRE_Backup row offers no copy and is adopted
        at once; another row is copied without being adopted; a row's details."""
        self.clear_copies()
        probe_rows, _ = self.search()
        expected = [[p.rsplit("\\", 1)[1], kind or UNKNOWN, version or UNKNOWN, folder]
                    for p, kind, version, _, folder in probe_rows]
        paths = [p.lower() for p, *_ in probe_rows]
        backup = paths.index("c:\\qfwinpe\\winre_backup\\winre.wim")
        win81 = paths.index("e:\\images\\win81\\winre.wim")
        title = "Search for WinRE WIM"
        details = "WIM Details - WinRE Search"
        r = self.host.drive("\n".join([
            'window "QFWinPE/RE Builder"', 'command 32786', 'window "%s"' % title,
            'columns 1155 "WIM File" Type Version Location',
            'press 1154', 'timeout 120', 'rows 1155 %d' % len(expected), 'text 1154 "Search"', 'timeout 10',
            'rows 1155',
            # Copy is greyed for a WIM already in WinRE_Backup: its key ends the menu with no command.
            'select 1155 %d' % backup, 'context 1155', 'keys c', 'popup gone',
            'context 1155', 'keys u',
            'answer "WinRE Search" OK "WinRE WIM file configured as the source for QFWinRE builds."',
            'select 1155 %d' % win81, 'context 1155', 'keys c',
            'answer "WIM Copy" OK "WinRE WIM file copy complete."', 'state 1163 hidden', 'text 2 "Close"',
            'context 1155', 'keys s', 'window "%s"' % details, 'rows 1161', 'close "%s"' % details,
            'gone "%s"' % details, 'window "%s"' % title,
            'press 2', 'gone "%s"' % title, 'window "QFWinPE/RE Builder"', 'press cancel', 'exit 0']))
        self.assertEqual(r.code, 0, r)
        columns = r.step('columns 1155 "WIM File" Type Version Location')
        room = columns["width"] - columns["scrollBar"] - 10
        self.assertEqual([c["width"] for c in columns["columns"]], [int(room * f) for f in (0.22, 0.18, 0.16, 0.44)],
                         columns)
        listed = r.step("rows 1155")
        self.assertEqual(listed["rows"], expected, r)
        self.assertEqual(listed["selected"], -1, r)
        values = [value for _, value in r.step("rows 1161")["rows"]]
        self.assertEqual(values[:4], ["winre.wim", "E:\\Images\\Win81", "WinRE", "6.3.9600"], values)
        # Adopted: the backup's WIM; the plain copy of the 8.1 WIM is the only copy and changes no option.
        self.assertEqual(self.ini_values("Options").get("WinRESource"), "1")
        self.assertEqual(self.ini_values("Paths").get("WinRESourceWIM"), "C:\\QFWinPE\\WinRE_Backup\\winre.wim")
        copies = sorted(n for n in os.listdir(self.backup()) if n.startswith("WinRE_Source_"))
        self.assertEqual(copies, ["WinRE_Source_001.txt", "WinRE_Source_001.wim"])
        with open(self.host.linux("E:\\Images\\Win81\\winre.wim"), "rb") as f:
            self.assertEqual(self.host.read_bytes("WinRE_Backup", "WinRE_Source_001.wim"), f.read())
        self.clear_copies()

    def test_requirements_check_reports_the_selected_wim(self):
        notes, _ = self.requirements("C:\\QFWinPE\\WinRE_Backup\\winre.wim")
        self.assertEqual(self.warnings(notes), [])
        self.assertEqual(self.done(notes), [0], notes)  # nothing else warns in this host

        # The x86 program sees System32\\Recovery only with redirection off: the check switches it off.
        notes, _ = self.requirements("C:\\Windows\\System32\\Recovery\\Winre.wim")
        self.assertEqual(self.done(notes), [0], notes)

        notes, _ = self.requirements("E:\\Images\\Win81\\winre.wim")
        self.assertEqual(self.warnings(notes), [
            "Selected WinRE WIM file is for a different version of Windows.\r\nUsing this WIM file is not "
            "recommended.\r\n  - WIM version: 6.3.9600 (Windows 8.1)\r\n  - Windows version: 10.0.19045 "
            "(Windows 10)"])
        self.assertEqual(self.done(notes), [3])
        self.assertIn("Build source: User selected WinRE WIM (E:\\Images\\Win81\\winre.wim)", self.host.log_texts())

        notes, _ = self.requirements("E:\\a\\b\\c\\d\\winre.wim")
        self.assertEqual(len(self.warnings(notes)), 1)
        self.assertTrue(self.warnings(notes)[0].endswith("  - WIM architecture: x86 | Windows architecture: x64"))
        self.assertEqual(self.done(notes), [3])

        notes, code = self.requirements("E:\\PE\\boot.wim", "--unattended")
        texts = [n["text"] for n in notes]
        self.assertIn("Error: Selected WIM file is not a WinRE WIM.", texts)
        self.assertIn("Error: Unable to use selected WIM file.", texts)
        self.assertEqual(self.done(notes), [])
        self.assertEqual(code, 105)

    @contextlib.contextmanager
    def winre_missing(self):
        """The host as made with --winre missing, for one case: the recovery
        entry names a file that is not there, ReAgent.xml says enabled, and
        no WinRE is left in System32\\Recovery or WinRE_Backup."""
        c = self.host.drive_c
        store = os.path.join(c, "simhost", "bcdstore.ini")
        reagent = os.path.join(c, "windows", "system32", "Recovery", "ReAgent.xml")
        kept = {}
        for path in (store, reagent):
            with open(path, "rb") as f:
                kept[path] = f.read()
        wims = [self.host.linux(HOST_WINRE), self.backup("winre.wim")]
        away = [os.path.join(self.host.dir, "away-%d.wim" % i) for i in range(len(wims))]
        enabled = kept[reagent].replace(b'<InstallState state="0"/>', b'<InstallState state="1"/>')
        self.assertNotEqual(enabled, kept[reagent])
        try:
            for wim, aside in zip(wims, away):
                shutil.move(wim, aside)
            bcdstore.seed(self.host.windows, "missing", "").save(store)
            with open(reagent, "wb") as f:
                f.write(enabled)
            yield
        finally:
            for wim, aside in zip(wims, away):
                if os.path.exists(aside):
                    shutil.move(aside, wim)
            for path, data in kept.items():
                with open(path, "wb") as f:
                    f.write(data)

    def test_wizard_link_through_to_the_build_source(self):
        """With WinRE missing the requirements page offers the search; it
        finds the three WinREs of C: and E:, the x86 one is copied and
        adopted, and after the project page the check takes the copy as the
        build source, its architecture a warning beside the missing WinRE's."""
        self.clear_copies()
        x86 = "E:\\a\\b\\c\\d\\winre.wim"
        adopted = "C:\\QFWinPE\\WinRE_Backup\\WinRE_Source_001.wim"
        expected = sorted(p.lower() for p in ("C:\\windows\\winsxs\\winre.wim", "E:\\Images\\Win81\\winre.wim", x86))
        title = "Search for WinRE WIM"
        located = "Unable to locate WinRE at installed location.\\r\\nUnable to locate WinRE at default locations.\\r\\n"
        with self.winre_missing():
            probe_rows, _ = self.search()
            paths = [p.lower() for p, *_ in probe_rows]
            self.assertEqual(sorted(paths), expected, probe_rows)
            r = self.host.drive("\n".join([
                'timeout 120', 'window "QFWinPE/RE Builder"', 'page 132', 'press next', 'page 107', 'press next',
                'page 108', 'text 1012 "Error: Unable to locate WinRE."', 'text 1057 "%s"' % located,
                'buttons back=on next=off',
                'state 1055 shown', 'click 1055', 'window "%s"' % title,
                'press 1154', 'text 1160 "3"', 'text 1154 "Search"', 'rows 1155',
                'select 1155 %d' % paths.index(x86.lower()), 'state 1 enabled', 'press 1',
                'answer Warning yes "Selected WIM file is a different architecture than Windows.\\nUsing this WIM '
                'file is not recommended.\\n\\nWIM architecture: x86\\nWindows architecture: x64\\n\\nAre you sure '
                'you want to use this WIM file?"',
                'answer "WIM Copy" OK "WinRE WIM file copied and configured as the source for QFWinRE builds."',
                'state 1163 hidden', 'text 2 "Close"', 'press 2', 'gone "%s"' % title,
                'window "QFWinPE/RE Builder"', 'page 107', 'press next', 'page 108',
                'text 1012 "Warnings exist. Please review them before continuing."',
                'text 1057 "%sSelected WinRE WIM file is a different architecture than Windows.\\r\\nUsing this WIM '
                'file is not recommended.\\r\\n  - WIM architecture: x86 | Windows architecture: x64\\r\\n"' % located,
                'buttons back=on next=on', 'state 1055 hidden',
                # The adopted WIM is Windows 10: no USB 3 driver page (144) before the build type.
                'press next', 'page 109', 'press cancel', 'exit 0']))
        self.assertEqual(r.code, 0, r)
        listed = sorted(("%s\\%s" % (row[3], row[0])).lower() for row in r.step("rows 1155")["rows"])
        self.assertEqual(listed, expected, r)
        self.assertEqual(self.ini_values("Options").get("WinRESource"), "1")
        self.assertEqual(self.ini_values("Paths").get("WinRESourceWIM"), adopted)
        with open(self.host.linux(x86), "rb") as f:
            self.assertEqual(self.host.read_bytes("WinRE_Backup", "WinRE_Source_001.wim"), f.read())
        texts = self.host.log_texts()
        line = "Build source: User selected WinRE WIM (%s)" % adopted
        self.assertIn(line, texts)
        source = texts.index(line)
        self.assertIn("Error: Unable to locate WinRE.", texts[:source])
        self.assertIn("Warning: Selected WIM file is a different architecture than Windows (x86)", texts[source:])
        self.assertEqual(texts[source:].count("Verification complete"), 1, texts)
        self.clear_copies()


class Windows11(SelectedWimCheck, HostTestCase):
    """A Windows 10 WinRE (build 19041) on Windows 11 (build 22631): the same
    version, so only the older build is reported."""
    windows = "11"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        images = wimfixtures.ensure(probe.BUILD)
        os.makedirs(os.path.join(cls.host.drive_c, "Images"))
        shutil.copy(os.path.join(images, "winre10-19041-x64.wim"), os.path.join(cls.host.drive_c, "Images", "winre.wim"))
        shutil.copy(os.path.join(probe.TEST_BIN, "builddriver.exe"), os.path.join(cls.host.drive_c, "simhost"))
        subprocess.run([QF, "host", "install-programs", cls.host.dir, "--suite"], check=True,
                       stdout=subprocess.DEVNULL)

    def test_requirements_check_gives_the_build_note_alone(self):
        notes, _ = self.requirements("C:\\Images\\winre.wim")
        self.assertEqual(self.warnings(notes), [
            "Selected WinRE WIM file is for an older build of Windows. If possible, it's\r\nrecommended to use a "
            "WIM file for the current build of Windows.\r\n  - WIM version: 10.0.19041 | Windows version: "
            "10.0.22631"], notes)
        self.assertEqual(self.done(notes), [3], notes)
        texts = self.host.log_texts()
        self.assertIn("Warning: Selected WIM file is for an older build of Windows (10.0.19041)", texts)
        self.assertFalse([t for t in texts if "different version" in t or "different architecture" in t], texts)


if __name__ == "__main__":
    unittest.main()
