"""The release package: `./qf dist` for the architecture under test. The zip
holds exactly the program folder, and the program unpacked from it into a
fresh host passes its required-files check. One package, one host."""
import glob
import hashlib
import os
import re
import shutil
import struct
import subprocess
import unittest
import zipfile

from simhost import ARCH, QF, ROOT, WORK, Host

BUILD = os.environ.get("QF_BUILD_DIR", os.path.join(ROOT, "build"))
BIN = os.path.join(BUILD, "i686" if ARCH == "x86" else "x86_64", "bin")
MAKER_PROGRAMS = {"Dispo.exe", "Dispo64.exe", "pressel.exe", "QFLauncher.exe", "QFLauncher64.exe"}
PE_MACHINE = {"x86": 0x14C, "x64": 0x8664}


def version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(QFWinPE VERSION ([0-9.]+)", f.read()).group(1)


class ReleasePackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.out = os.path.join(WORK, "out")
        cls.host = Host("check")
        shutil.rmtree(WORK, ignore_errors=True)
        cls.run_result = subprocess.run([QF, "dist", "--no-build", "--arch", ARCH, "--out", cls.out,
                                         "--host", cls.host.dir], capture_output=True, text=True, timeout=600)
        cls.zip = os.path.join(cls.out, "QFWinPE-%s%s.zip" % (version(), "-x64" if ARCH == "x64" else ""))

    @classmethod
    def tearDownClass(cls):
        cls.host.destroy()
        shutil.rmtree(cls.out, ignore_errors=True)

    def setUp(self):
        self.assertEqual(self.run_result.returncode, 0, self.run_result.stdout + self.run_result.stderr)

    def names(self):
        with zipfile.ZipFile(self.zip) as z:
            return z.namelist()

    def test_zip_holds_exactly_the_program_folder(self):
        expected = {"QFWinPE.exe", "README.txt"}
        expected |= {os.path.basename(p) for p in glob.glob(os.path.join(ROOT, "dist", "*"))}
        expected |= {"Language/" + os.path.basename(p) for p in glob.glob(os.path.join(BIN, "Language", "*.dll"))}
        self.assertIn("Language/qfwinpe_de.dll", expected)
        names = self.names()
        self.assertEqual(len(names), len(set(names)))
        self.assertTrue(all(n.startswith("QFWinPE/") for n in names), names)
        self.assertEqual({n[len("QFWinPE/"):] for n in names}, expected)
        # The laid-out folder beside the zip is the same set of files.
        folder = os.path.join(self.out, "QFWinPE")
        laid = {os.path.relpath(os.path.join(r, f), folder).replace(os.sep, "/")
                for r, _, fs in os.walk(folder) for f in fs}
        self.assertEqual(laid, expected)

    def test_program_is_the_built_one_of_the_architecture(self):
        with zipfile.ZipFile(self.zip) as z:
            exe = z.read("QFWinPE/QFWinPE.exe")
            support = {n: z.read(n) for n in z.namelist() if n.count("/") == 1 and not n.endswith((".exe", ".txt"))}
        with open(os.path.join(BIN, "QFWinPE.exe"), "rb") as f:
            self.assertEqual(exe, f.read())
        pe = struct.unpack_from("<I", exe, 0x3C)[0]
        self.assertEqual(exe[pe:pe + 4], b"PE\0\0")
        self.assertEqual(struct.unpack_from("<H", exe, pe + 4)[0], PE_MACHINE[ARCH])
        for name, data in support.items():
            with open(os.path.join(ROOT, "dist", name.split("/", 1)[1]), "rb") as f:
                self.assertEqual(data, f.read(), name)

    def test_sum_file_matches_the_zip(self):
        with open(self.zip + ".sha256", encoding="ascii") as f:
            line = f.read()
        with open(self.zip, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        self.assertEqual(line, "%s  %s\n" % (digest, os.path.basename(self.zip)))

    def test_user_readme_lists_every_exit_code_with_windows_line_ends(self):
        with zipfile.ZipFile(self.zip) as z:
            text = z.read("QFWinPE/README.txt").decode("ascii")
        self.assertNotRegex(text, r"[^\r]\n")
        self.assertTrue(text.endswith("\r\n"))
        codes = set()
        for header in glob.glob(os.path.join(ROOT, "src", "*", "*.h")):
            with open(header, encoding="utf-8") as f:
                codes |= {int(c) for c in re.findall(r"\bkExit\w+ = (\d+)", f.read())}
        self.assertIn(2, codes)
        listed = {int(c) for c in re.findall(r"^ *(\d+)  \S", text, re.M)}
        self.assertEqual(listed, codes)
        for option in ("/build", "/qfwinpe", "/bootwim", "/cvw", "/reset", "/remove", "/?"):
            self.assertIn(option, text)

    def test_unpacked_program_passes_its_required_files_check(self):
        with zipfile.ZipFile(self.zip) as z:
            packaged = {n[len("QFWinPE/"):] for n in z.namelist()}
        folder = self.host.program_folder
        present = {os.path.relpath(os.path.join(r, f), folder).replace(os.sep, "/")
                   for r, _, fs in os.walk(folder) for f in fs}
        # The zip and the maker's programs, and what the run itself wrote (the
        # log, the settings file and the copies in config/).
        written = {p for p in present if p in ("QFWinPE.log", "QFWinPE.ini") or p.startswith("config/")}
        self.assertEqual(present - written, packaged | MAKER_PROGRAMS)
        texts = self.host.log_texts()
        self.assertIn("Checking for required build files", texts)
        self.assertNotIn("Error: Required file(s) missing", texts)
        self.assertEqual(texts[-2:], ["Initialization complete", "Program exiting with code 0"])


if __name__ == "__main__":
    unittest.main()
