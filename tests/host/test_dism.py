"""The DISM session and the process runner inside simulated hosts, against
the host's DISM stand-in working on real WIM files made here with
wimlib-imagex: mount, commit and unmount, progress read from a live console
and from the programming interface, failures with their result and exit
codes, drivers, export and optimisation, and the DISM selection of a build
in its log lines."""
import json
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simhost import ARCH, ROOT, HostTestCase  # noqa: E402

BUILD = os.environ.get("QF_BUILD_DIR", os.path.join(ROOT, "build"))
TEST_BIN = os.path.join(BUILD, "i686" if ARCH == "x86" else "x86_64", "tests-bin")
CMD, API = 1, 0  # the "force command line" flag of init
PHASE_MOUNT, PHASE_COMMIT, PHASE_UNMOUNT, PHASE_DRIVERS = 10, 11, 12, 14
NOT_MOUNTED = 0xC1420126


def wimlib(*args):
    return subprocess.run(["wimlib-imagex"] + list(args), check=True, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT).stdout.decode()


def make_wim(path, files, name="Test Image", description="Test description", append=False):
    """A WIM of a tiny tree, with Windows properties in its XML."""
    tree = path + ".tree"
    shutil.rmtree(tree, ignore_errors=True)
    for rel, data in files.items():
        full = os.path.join(tree, *rel.split("\\"))
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
    wimlib("append" if append else "capture", tree, path, name, description)
    index = sum(1 for line in wimlib("info", path).splitlines() if line.startswith("Index:"))
    wimlib("info", path, str(index), "--image-property", "WINDOWS/VERSION/MAJOR=10",
           "--image-property", "WINDOWS/VERSION/MINOR=0", "--image-property", "WINDOWS/VERSION/BUILD=19041",
           "--image-property", "WINDOWS/ARCH=9", "--image-property", "WINDOWS/LANGUAGES/LANGUAGE=en-US",
           "--image-property", "WINDOWS/LANGUAGES/DEFAULT=en-US")
    shutil.rmtree(tree)


def wim_files(path, index=1):
    return wimlib("dir", path, str(index)).split()


class DismTestCase(HostTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        c = cls.host.drive_c
        for exe in ("dismprobe.exe", "testchild.exe"):
            shutil.copy(os.path.join(TEST_BIN, exe), os.path.join(c, "simhost", exe))
        cls.wims = os.path.join(c, "wims")
        os.makedirs(cls.wims, exist_ok=True)
        cls.small = os.path.join(cls.wims, "small.wim.keep")
        make_wim(cls.small, {"Windows\\System32\\a.txt": b"a", "b.txt": b"b"},
                 name="Microsoft Windows Recovery Environment (x64)", description="Recovery test image")
        cls.two = os.path.join(cls.wims, "two.wim")
        make_wim(cls.two, {"one.txt": b"1"}, name="First")
        make_wim(cls.two, {"two.txt": b"2"}, name="Second", append=True)

    def setUp(self):
        super().setUp()
        c = self.host.drive_c
        state = os.path.join(c, "simhost", "dism")
        for name in ("config.txt", "counts.txt", "mounts.txt"):
            p = os.path.join(state, name)
            if os.path.exists(p):
                os.remove(p)
        for p in (os.path.join(c, "simhost", "calls.log"), os.path.join(c, "simhost", "dismprobe.log")):
            if os.path.exists(p):
                os.remove(p)
        shutil.rmtree(os.path.join(c, "mnt"), ignore_errors=True)
        os.makedirs(os.path.join(c, "mnt", "a"))
        shutil.copy(self.small, os.path.join(self.wims, "small.wim"))

    # Paths ---------------------------------------------------------------
    def c(self, *parts):
        return os.path.join(self.host.drive_c, *parts)

    def config(self, text):
        with open(self.c("simhost", "dism", "config.txt"), "w") as f:
            f.write(text)

    def calls(self):
        p = self.c("simhost", "calls.log")
        return open(p, encoding="utf-8").read().splitlines() if os.path.exists(p) else []

    def log(self):
        p = self.c("simhost", "dismprobe.log")
        if not os.path.exists(p):
            return []
        data = open(p, "rb").read().decode("utf-8-sig")
        return [line.split(" - ", 1)[1] for line in data.split("\r\n") if " - " in line]

    # The probe -----------------------------------------------------------
    def probe(self, *steps, locale="en_US.UTF-8"):
        script = self.c("simhost", "dismprobe.txt")
        out = self.c("simhost", "dismprobe.out")
        with open(script, "w", encoding="utf-8") as f:
            for step in steps:
                f.write("\t".join(str(x) for x in step) + "\n")
        if os.path.exists(out):
            os.remove(out)
        self.shown = self.host.run("C:\\simhost\\dismprobe.txt", "C:\\simhost\\dismprobe.out",
                                   exe="C:\\simhost\\dismprobe.exe", locale=locale)
        self.assertEqual(self.shown.code, 0, self.shown)
        with open(out, encoding="utf-8") as f:
            results = [json.loads(line) for line in f if line.strip()]
        self.assertEqual(len(results), len(steps), results)
        return results

    @staticmethod
    def init(force, folder="-", control=0, log="-", level=2):
        return ("init", folder, control, force, log, level)


class MountCycle(DismTestCase):
    windows = "10"

    def test_unmount_discards_what_was_not_committed(self):
        for force, mode in ((CMD, 2), (API, 1)):
            with self.subTest(mode=mode):
                self.setUp()
                add = ("runprocess", "C:\\windows\\system32\\cmd.exe /c echo x> C:\\mnt\\a\\added.txt", 0, 0)
                r = self.probe(self.init(force), ("mount", "C:\\wims\\small.wim", "C:\\mnt\\a", 0),
                               ("ismounted", "C:\\mnt\\a"), add, ("unmount",), ("ismounted", "C:\\mnt\\a"))
                self.assertEqual(r[0]["mode"], mode)
                self.assertEqual([r[i]["result"] for i in (0, 1, 2, 4, 5)], [0, 0, 0, 0, 0], r)
                self.assertEqual(r[1]["mountfolder"], "C:\\mnt\\a")
                self.assertTrue(r[2]["found"])
                self.assertFalse(r[5]["found"])
                self.assertEqual(os.listdir(self.c("mnt", "a")), [])
                self.assertNotIn("/added.txt", wim_files(self.c("wims", "small.wim")))

    def test_a_mount_folder_beyond_ascii_is_found_mounted(self):
        # dism.exe writes the mount table into the pipe in the OEM code page.
        # Wine writes Linux file names in the C library's character set: a
        # locale that is sure to exist, with UTF-8 (Ü is still the OEM byte 0x9A).
        folder = "C:\\mnt\\\u00dcber J\u00fcrgen"
        os.makedirs(self.c("mnt", "\u00dcber J\u00fcrgen"))
        r = self.probe(self.init(CMD), ("mount", "C:\\wims\\small.wim", folder, 0), ("ismounted", folder),
                       ("ismounted", "C:\\mnt\\Uber"), ("unmount",), ("ismounted", folder), locale="C.UTF-8")
        self.assertEqual([x["result"] for x in r], [0, 0, 0, 0, 0, 0], r)
        self.assertIn("Mount Dir : " + folder, r[2]["lines"])
        self.assertEqual([r[i]["found"] for i in (2, 3, 5)], [True, False, False])
        self.assertEqual(os.listdir(self.c("mnt", "\u00dcber J\u00fcrgen")), [])

    def test_a_mount_that_fails_at_once_keeps_its_error_text(self):
        # The stand-in ends as soon as it has printed the error, as dism.exe
        # does: the screen must be read every time all the same.
        runs = 20
        r = self.probe(self.init(CMD), *[("mount", "C:\\wims\\missing.wim", "C:\\mnt\\a", 0)] * runs)
        for i in range(1, runs + 1):
            with self.subTest(run=i):
                self.assertEqual((r[i]["result"], r[i]["exit"]), (9, 2))
                self.assertIn("Error: 2", r[i]["lines"])
                self.assertIn("The system cannot find the file specified.", r[i]["lines"])
        self.assertEqual(len([c for c in self.calls() if "/Mount-Wim" in c]), runs)

    def test_a_second_session_unmounts_a_folder_it_is_given(self):
        self.probe(self.init(CMD), ("mount", "C:\\wims\\small.wim", "C:\\mnt\\a", 0))
        self.assertEqual(sorted(os.listdir(self.c("mnt", "a"))), ["Windows", "b.txt"])
        r = self.probe(self.init(CMD), ("mount", "C:\\wims\\small.wim", "C:\\mnt\\a", 0),
                       ("unmount", "C:\\mnt\\a"))
        self.assertEqual((r[1]["result"], r[1]["exit"]), (9, 0xC1420127))  # already mounted
        self.assertEqual(r[2]["result"], 0)
        self.assertTrue(all(n[4] == 13 for n in r[2]["notes"]), r[2]["notes"])  # a folder given: phase 13
        self.assertEqual(os.listdir(self.c("mnt", "a")), [])

    def test_mount_commit_unmount_in_one_session(self):
        for force in (CMD, API):
            with self.subTest(force=force):
                self.setUp()
                # A file that appears in the folder while the session runs:
                # the test child run between the steps writes it.
                add = ("runprocess", 'C:\\windows\\system32\\cmd.exe /c echo x> C:\\mnt\\a\\added.txt', 0, 0)
                r = self.probe(self.init(force), ("mount", "C:\\wims\\small.wim", "C:\\mnt\\a", 0), add,
                               ("commit", 1), ("unmount",), ("ismounted", "C:\\mnt\\a"))
                self.assertEqual([r[i]["result"] for i in (0, 1, 3, 4, 5)], [0, 0, 0, 0, 0], r)
                self.assertFalse(r[5]["found"])
                self.assertEqual(os.listdir(self.c("mnt", "a")), [])
                files = wim_files(self.c("wims", "small.wim"))
                self.assertIn("/added.txt", files)
                self.assertIn("/Windows/System32/a.txt", files)
                info = wimlib("info", self.c("wims", "small.wim"), "1")
                self.assertIn("Microsoft Windows Recovery Environment (x64)", info)  # name kept
                self.assertIn("Build:                  19041", info)                  # properties kept

    def test_commit_off_runs_nothing_and_committing_never_unmounts(self):
        r = self.probe(self.init(CMD), ("mount", "C:\\wims\\small.wim", "C:\\mnt\\a", 0), ("commit", 0),
                       ("commit", 1), ("ismounted", "C:\\mnt\\a"), ("unmount",))
        self.assertEqual([x["result"] for x in r], [0, 0, 0, 0, 0, 0], r)
        self.assertTrue(r[4]["found"])
        dism_calls = [c for c in self.calls() if c.startswith("dism\t")]
        self.assertEqual(len([c for c in dism_calls if "/Commit-Wim" in c]), 1)

    def test_console_progress_is_read_while_dism_runs(self):
        self.config("set progress-ms 3000\n")
        r = self.probe(self.init(CMD), ("mount", "C:\\wims\\small.wim", "C:\\mnt\\a", 0), ("unmount",))
        notes = r[1]["notes"]
        self.assertTrue(all(n[0] == 1 and n[2] == 100 and n[3] == -1 and n[4] == PHASE_MOUNT for n in notes), notes)
        positions = [n[1] for n in notes]
        self.assertEqual(positions[0], 0)
        self.assertEqual(positions, sorted(positions))
        self.assertGreaterEqual(len({p for p in positions if 0 < p < 100}), 3, positions)
        self.assertEqual(positions[-1], 100)
        self.assertIn("Mounting image", r[1]["lines"])
        self.assertIn("The operation completed successfully.", r[1]["lines"])
        self.assertTrue(all(n[4] == PHASE_UNMOUNT for n in r[2]["notes"]))

    def test_programming_interface_progress(self):
        self.config("set progress-ms 1000\n")
        r = self.probe(self.init(API), ("mount", "C:\\wims\\small.wim", "C:\\mnt\\a", 0), ("commit", 1),
                       ("unmount",))
        self.assertEqual([x["result"] for x in r], [0, 0, 0, 0], r)
        for step, phase in ((1, PHASE_MOUNT), (2, PHASE_COMMIT), (3, PHASE_UNMOUNT)):
            notes = r[step]["notes"]
            self.assertEqual(notes[0][:5], [1, 0, 100, -1, phase])
            positions = [n[1] for n in notes]
            self.assertEqual(positions, sorted(positions))
            self.assertGreaterEqual(len(positions), 5, notes)
            self.assertTrue(all(n[4] == phase for n in notes), notes)
        self.assertTrue(any(c.startswith("dismapi\tDismMountImage\tC:\\wims\\small.wim\tC:\\mnt\\a\t1\t(null)\t0\t0")
                            for c in self.calls()), self.calls())

    def test_failing_operations_give_their_result_and_exit_codes(self):
        self.config("fail mount-wim 1 exit=0xc1420127\n")
        r = self.probe(self.init(CMD), ("mount", "C:\\wims\\small.wim", "C:\\mnt\\a", 0), ("commit", 1),
                       ("mount", "C:\\wims\\small.wim", "C:\\mnt\\a", 0), ("addpackage", "C:\\no\\such.cab"),
                       ("timezone", "W. Europe Standard Time"))
        self.assertEqual((r[1]["result"], r[1]["exit"]), (9, 0xC1420127))
        self.assertIn("Error: 0xc1420127", r[1]["lines"])   # read from the console screen
        self.assertEqual(r[2]["result"], 4)                  # no image after a failed mount
        self.assertEqual(r[3]["result"], 0)                  # the second call is not failed
        self.assertEqual((r[4]["result"], r[4]["exit"]), (9, 2))
        self.assertIn("Error: 2", r[4]["lines"])            # captured output
        self.assertEqual(r[5]["result"], 0)
        ini = open(self.c("mnt", "a", "Windows", "simhost-dism.ini")).read()
        self.assertIn("TimeZone=W. Europe Standard Time", ini)
        self.assertEqual(self.probe(self.init(CMD), ("unmount", "C:\\mnt\\a"))[1]["result"], 0)

    def test_failing_calls_of_the_programming_interface(self):
        self.config("fail mount-wim 1 exit=0xc1420127\nfail commit-wim * exit=0x80070005\n")
        r = self.probe(self.init(API), ("mount", "C:\\wims\\small.wim", "C:\\mnt\\a", 0),
                       ("mount", "C:\\wims\\small.wim", "C:\\mnt\\a", 0), ("addpackage", "C:\\no\\such.cab"),
                       ("commit", 1), ("unmount",))
        self.assertEqual((r[1]["result"], r[1]["exit"]), (9, 0xC1420127))
        self.assertEqual(r[2]["result"], 0)
        self.assertEqual((r[3]["result"], r[3]["exit"]), (8, 0x80070002))
        self.assertEqual((r[4]["result"], r[4]["exit"]), (8, 0x80070005))
        self.assertEqual(r[5]["result"], 0)

    def test_language_pack_sets_the_locale_only_after_the_package(self):
        pack = self.c("packs", "lp.cab")
        os.makedirs(os.path.dirname(pack), exist_ok=True)
        with open(pack, "wb") as f:
            f.write(b"cab")
        self.config("fail add-package 1 exit=0x800f081e\n")
        r = self.probe(self.init(CMD), ("mount", "C:\\wims\\small.wim", "C:\\mnt\\a", 0),
                       ("langpack", "C:\\packs\\lp.cab", "de-DE"), ("langpack", "C:\\packs\\lp.cab", "de-DE"),
                       ("inputlocale", "0407:00000407"), ("langpack", "C:\\packs\\lp.cab", "de DE"))
        self.assertEqual((r[2]["result"], r[2]["exit"]), (9, 0x800F081E))
        self.assertEqual(r[3]["result"], 0)
        self.assertEqual(r[4]["result"], 0)
        self.assertEqual(r[5]["result"], 8)  # refused: nothing run
        intl = [c for c in self.calls() if "/set-allintl" in c]
        self.assertEqual(len(intl), 1, self.calls())
        self.assertEqual(len([c for c in self.calls() if "/add-package" in c]), 2)
        self.assertTrue(os.path.exists(self.c("mnt", "a", "Windows", "servicing", "Packages", "lp.mum")))
        ini = open(self.c("mnt", "a", "Windows", "simhost-dism.ini")).read().split()
        self.assertEqual(ini, ["AllIntl=de-DE", "InputLocale=0407:00000407"])
        self.probe(self.init(CMD), ("unmount", "C:\\mnt\\a"))

    def test_refused_values_run_nothing(self):
        r = self.probe(self.init(CMD), ("mount", "C:\\wims\\small.wim", "C:\\mnt\\a", 0),
                       ("timezone", 'UTC" /Apply-Unattend:"x'), ("inputlocale", "0407 0409"),
                       ("addpackage", 'C:\\p".cab'), ("langpack", "C:\\p.cab", 'de"DE'),
                       ("export", 'C:\\wims\\small".wim', 1, "C:\\wims\\e.wim"), ("unmount", 'C:\\mnt\\"a'),
                       ("unmount",))
        self.assertEqual([x["result"] for x in r], [0, 0, 8, 8, 8, 8, 8, 8, 0], r)
        dism = [c for c in self.calls() if c.startswith("dism\t")]
        self.assertEqual(len(dism), 2, dism)  # the mount and the last unmount only

    def test_cleanup_drops_a_mount_whose_wim_is_gone(self):
        for force in (CMD, API):
            with self.subTest(force=force):
                self.setUp()
                self.probe(self.init(force), ("mount", "C:\\wims\\small.wim", "C:\\mnt\\a", 0))
                os.remove(self.c("wims", "small.wim"))
                r = self.probe(self.init(force), ("ismounted", "C:\\mnt\\a"), ("cleanup",),
                               ("ismounted", "C:\\mnt\\a"))
                self.assertTrue(r[1]["found"])
                self.assertEqual(r[2]["result"], 0)
                self.assertFalse(r[3]["found"])
                self.assertEqual(os.listdir(self.c("mnt", "a")), [])


class Drivers(DismTestCase):
    windows = "10"

    def drivers(self):
        base = self.c("drv")
        shutil.rmtree(base, ignore_errors=True)
        for rel in ("one\\net\\e1g6032e.inf", "one\\Stor.INF", "one\\readme.txt", "two\\usb3.inf"):
            full = os.path.join(base, *rel.split("\\"))
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write("[Version]\n")

    def test_counting_and_notes_in_both_modes(self):
        self.drivers()
        for force in (CMD, API):
            with self.subTest(force=force):
                self.setUp()
                r = self.probe(self.init(force), ("mount", "C:\\wims\\small.wim", "C:\\mnt\\a", 0),
                               ("adddrivers", "C:\\drv\\one", "C:\\drv\\two", 0))
                self.assertEqual(r[2]["result"], 0, r)
                notes = r[2]["notes"]
                self.assertEqual([(n[1], n[2], n[4]) for n in notes], [(1, 3, 14), (2, 3, 14), (3, 3, 14)], notes)
                self.assertEqual(sorted(n[5] for n in notes),
                                 ["Adding driver: e1g6032e.inf", "Adding driver: stor.inf", "Adding driver: usb3.inf"]
                                 if force == CMD else
                                 ["Adding driver: Stor.INF", "Adding driver: e1g6032e.inf", "Adding driver: usb3.inf"])
                self.assertEqual(notes[2][5].lower(), "adding driver: usb3.inf")  # the second folder comes last
                inf_folder = self.c("mnt", "a", "Windows", "INF")
                self.assertEqual(sorted(os.listdir(inf_folder)),
                                 ["oem0.inf", "oem1.inf", "oem2.inf", "simhost-drivers.txt"])
                # The stand-in's record of each added driver's source.
                with open(os.path.join(inf_folder, "simhost-drivers.txt"), encoding="utf-8") as f:
                    rows = [line.rstrip("\r\n").split("\t") for line in f if line.strip()]
                self.assertEqual([row[0] for row in rows], ["oem0.inf", "oem1.inf", "oem2.inf"])
                self.assertEqual(sorted(row[1].rsplit("\\", 1)[1].lower() for row in rows),
                                 ["e1g6032e.inf", "stor.inf", "usb3.inf"])
                if force == API:
                    self.assertEqual(sorted(r[2]["lines"]), ["Success: C:\\drv\\one\\Stor.INF",
                                                             "Success: C:\\drv\\one\\net\\e1g6032e.inf",
                                                             "Success: C:\\drv\\two\\usb3.inf"])
                else:
                    installed = [l for l in r[2]["lines"] if l.startswith("Installing")]
                    self.assertEqual(len(installed), 3)
                self.probe(self.init(force), ("unmount", "C:\\mnt\\a"))

    def test_an_unsigned_driver_fails_the_run_but_not_the_interface(self):
        self.drivers()
        with open(self.c("drv", "two", "usb3.inf"), "w") as f:
            f.write("[Version]\n; simhost-unsigned\n")
        r = self.probe(self.init(CMD), ("mount", "C:\\wims\\small.wim", "C:\\mnt\\a", 0),
                       ("adddrivers", "C:\\drv\\two", "C:\\drv\\one", 0),
                       ("adddrivers", "C:\\drv\\two", "-", 1), ("unmount",))
        self.assertEqual((r[2]["result"], r[2]["exit"]), (9, 50))
        self.assertEqual(len([c for c in self.calls() if "/Add-Driver" in c]), 2)  # folder 2 not run after the failure
        self.assertEqual(r[3]["result"], 0)
        r = self.probe(self.init(API), ("mount", "C:\\wims\\small.wim", "C:\\mnt\\a", 0),
                       ("adddrivers", "C:\\drv\\two", "C:\\drv\\one", 0), ("unmount",))
        self.assertEqual(r[2]["result"], 0)
        self.assertIn("Failed: C:\\drv\\two\\usb3.inf", r[2]["lines"])
        self.assertEqual(len(r[2]["notes"]), 3)


class ExportAndOptimize(DismTestCase):
    windows = "10"

    def test_optimize_a_wim_with_two_images_is_12_and_leaves_it(self):
        before = open(self.two, "rb").read()
        r = self.probe(self.init(CMD), ("optimize", "C:\\wims\\two.wim"))
        self.assertEqual(r[1]["result"], 12)
        self.assertEqual(open(self.two, "rb").read(), before)
        self.assertFalse(os.path.exists(self.c("wims", "two__tempopt.wim")))

    def test_optimize_rebuilds_the_wim(self):
        r = self.probe(self.init(CMD), ("optimize", "C:\\wims\\small.wim"))
        self.assertEqual(r[1]["result"], 0, r)
        self.assertFalse(os.path.exists(self.c("wims", "small__tempopt.wim")))
        self.assertIn("/Windows/System32/a.txt", wim_files(self.c("wims", "small.wim")))
        export = [c.lower() for c in self.calls() if "/Export-Image" in c]
        self.assertEqual(export, ['dism\t"c:\\windows\\system32\\dism.exe" /export-image '
                                  '/sourceimagefile:"c:\\wims\\small__tempopt.wim" /sourceindex:1 '
                                  '/destinationimagefile:"c:\\wims\\small.wim"'])

    def test_optimize_a_read_only_wim_and_again(self):
        wim = self.c("wims", "small.wim")
        os.chmod(wim, 0o444)  # Wine's read-only attribute
        try:
            for attempt in (1, 2):
                with self.subTest(attempt=attempt):
                    r = self.probe(self.init(CMD), ("optimize", "C:\\wims\\small.wim"))
                    self.assertEqual(r[1]["result"], 0, r)
                    self.assertFalse(os.path.exists(self.c("wims", "small__tempopt.wim")))
                    self.assertEqual(os.stat(wim).st_mode & 0o222, 0)  # read-only again
                    self.assertIn("/Windows/System32/a.txt", wim_files(wim))
        finally:
            os.chmod(wim, 0o644)

    def test_a_failed_optimize_puts_the_wim_back(self):
        before = open(self.c("wims", "small.wim"), "rb").read()
        # The export leaves a half-written WIM behind before it fails.
        self.config("fail export-image 1 partial=0xc1420117\n")
        r = self.probe(self.init(CMD), ("optimize", "C:\\wims\\small.wim"))
        self.assertEqual((r[1]["result"], r[1]["exit"]), (9, 0xC1420117))
        self.assertEqual(open(self.c("wims", "small.wim"), "rb").read(), before)
        self.assertFalse(os.path.exists(self.c("wims", "small__tempopt.wim")))

    def test_export_needs_dism_10_and_never_leaves_a_partial_destination(self):
        arch = "x86" if ARCH == "x86" else "x64"
        r = self.probe(self.init(CMD, folder="C:\\simhost\\dism\\%s\\noversion" % arch),
                       ("export", "C:\\wims\\small.wim", 1, "C:\\wims\\out.wim"))
        self.assertEqual(r[0]["version"], [0, 0, 0, 0])
        self.assertEqual(r[1]["result"], 11)
        self.assertFalse(os.path.exists(self.c("wims", "out.wim")))
        self.config("fail export-image 1 partial=0xc1420117\n")
        r = self.probe(self.init(CMD), ("export", "C:\\wims\\two.wim", 2, "C:\\wims\\out.wim"))
        self.assertEqual((r[1]["result"], r[1]["exit"]), (9, 0xC1420117))
        self.assertFalse(os.path.exists(self.c("wims", "out.wim")))  # the half-written file is gone
        r = self.probe(self.init(CMD), ("export", "C:\\wims\\two.wim", 2, "C:\\wims\\out.wim"))
        self.assertEqual(r[1]["result"], 0, r)
        self.assertEqual(r[1]["notes"][0][:5], [1, 0, 100, -1, 15])
        self.assertEqual(wim_files(self.c("wims", "out.wim")), ["/", "/two.txt"])
        self.assertIn("Compression:    LZX", wimlib("info", self.c("wims", "out.wim")))

    def test_a_failed_export_into_an_existing_wim_keeps_that_wim(self):
        shutil.copy(self.c("wims", "small.wim"), self.c("wims", "target.wim"))
        self.config("fail export-image 1 exit=0xc1420117\n")
        r = self.probe(self.init(CMD), ("export", "C:\\wims\\two.wim", 2, "C:\\wims\\target.wim"))
        self.assertEqual(r[1]["result"], 9)
        self.assertEqual(open(self.c("wims", "target.wim"), "rb").read(), open(self.c("wims", "small.wim"), "rb").read())


class Selection(DismTestCase):
    windows = "10"

    def test_x64_dism_for_a_winre_build(self):
        r = self.probe(("select", "api=1", "x64=1", "winpe=0"), ("shutdown",))
        self.assertEqual(r[0]["result"], 0)
        self.assertEqual(r[0]["mode"], 2)
        expected = "C:\\windows\\sysnative" if ARCH == "x86" else "C:\\windows\\System32"
        self.assertEqual(r[0]["folder"].lower(), expected.lower())
        self.assertEqual(self.log(), ["Initializing DISM (1,0)", "Using x64 DISM (disabling use of DISM API)",
                                      "DISM initialized (E)"])
        self.assertEqual(r[0]["notes"], [[0, 0, 0, -1, 0, "Initializing DISM (1,0)"]])

    def test_installed_dism_for_a_winpe_build_with_the_interface(self):
        r = self.probe(("select", "api=1", "installed=1", "winpe=1", "kit=C:\\nokit", "control=0", "savelog=1"))
        self.assertEqual((r[0]["result"], r[0]["mode"]), (0, 1))
        self.assertEqual(self.log(), ["Initializing DISM (1,0)", "Using installed DISM", "DISM initialized (A)"])
        self.assertTrue(any(c == "dismapi\tDismInitialize\t2\tC:\\QFWinPE\\DISM.log\t(null)" for c in self.calls()),
                        self.calls())

    def test_fall_back_warnings_are_logged_below_the_start(self):
        arch = "x86" if ARCH == "x86" else "x64"
        r = self.probe(("select", "api=1", "winpe=1", "kit=C:\\simhost\\dism\\%s\\partial" % arch, "control=16"))
        self.assertEqual((r[0]["result"], r[0]["mode"]), (0, 2))
        self.assertEqual(self.log(), ["Initializing DISM (1,16)", "  | Warning: Unable to link to DISM API",
                                      "DISM initialized (E)"])
        self.setUp()
        self.config("fail initialize 1 exit=0x80004005\n")
        r = self.probe(("select", "api=1", "winpe=0"))
        self.assertEqual(self.log(), ["Initializing DISM (1,0)", "  | Warning: Unable to initialize DISM API",
                                      "DISM initialized (E)"])

    def test_initialisation_failures(self):
        r = self.probe(("select", "api=0", "winpe=1", "kit=C:\\nokit"), ("mount", "C:\\wims\\small.wim", "C:\\mnt\\a", 0))
        self.assertEqual(r[0]["result"], 8)
        self.assertEqual(r[1]["result"], 2)
        self.assertEqual(self.log(), ["Initializing DISM (0,0)", "Error: DISM initialization failed. (8)"])
        self.setUp()
        self.config("fail initialize 1 exit=0x800702e4\n")
        r = self.probe(("select", "api=1", "winpe=0"))
        self.assertEqual(r[0]["result"], 1)
        self.assertEqual(self.log(), ["Initializing DISM (1,0)", "Error: DISM initialization failed. (1)"])


class SelectionOnWindows7(DismTestCase):
    windows = "7"

    def test_windows_10_kit_on_windows_7_uses_dism_exe(self):
        arch = "x86" if ARCH == "x86" else "x64"
        kit = "kit=C:\\simhost\\dism\\%s" % arch
        r = self.probe(("select", "api=1", "winpe=1", kit, "kitmajor=10"))
        self.assertEqual(r[0]["mode"], 2)
        self.assertEqual(self.log(), ["Initializing DISM (1,0)",
                                      "Info: DISM API use disabled for Windows 10 ADK builds in Windows 7",
                                      "DISM initialized (E)"])
        self.setUp()
        r = self.probe(("select", "api=1", "winpe=1", kit, "kitmajor=10", "control=8"))
        self.assertEqual(r[0]["mode"], 1)
        self.assertEqual(self.log(), ["Initializing DISM (1,8)", "DISM initialized (A)"])


class ProcessRunner(DismTestCase):
    windows = "10"

    def test_time_limit_terminates_a_child_that_never_ends(self):
        r = self.probe(("runprocess", "C:\\simhost\\testchild.exe forever", 0, 2000))
        self.assertEqual(r[0]["lines"], ["started"])
        self.assertEqual(r[0]["exit"], 0)
        self.assertEqual(self.log(), ["Error: Terminating process"])

    def test_start_failure_is_shown_and_logged(self):
        r = self.probe(("runprocess", "C:\\simhost\\testchild.exe fail 5", 0, 0),
                       ("runprocess", "C:\\windows\\no-such-tool.exe", 0, 0))
        self.assertEqual(r[0]["exit"], 5)
        self.assertEqual(r[1]["exit"], 5)  # the earlier exit code stays
        self.assertEqual(self.log(), ["Error: Process failed to start (Code 2)."])
        self.assertEqual(self.shown.dialogs, [{"title": "QFWinPE/RE Builder",
                                               "text": "Error: Process failed to start (Code 2).",
                                               "buttons": [1], "answer": 1}])


if __name__ == "__main__":
    unittest.main()
