#!/usr/bin/env python3
"""The image's registry, the maker's programs and the version markers in a
built image: builddriver.exe builds a boot media tree in a Windows 10 host,
and the test reads the committed ISO\\sources\\boot.wim back (its hives as
Wine text hives, its marker files) with wimlib."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simhost import ARCH, QF  # noqa: E402
from test_pipeline import API, COMMAND_LINE, PipelineHost  # noqa: E402
from test_requirements import FIXTURES  # noqa: E402
import winehive  # noqa: E402

CONFIG = "/Windows/System32/config/"
MARKERS = "/Windows/System32/QUILLFENBUILDVERS"
MOUSE = "MouseSpeed=7\nMousePrecision=0\nMouseSwap=1\n"
DESKTOP = "Control Panel\\Desktop"
CMD_CONSOLE = "Console\\%SystemRoot%_System32_cmd.exe"
VARNUM_CONSOLE = "Console\\X:_Program Files_%s_Varnum Tool Suite Pro_win_%s"
VARNUM_CONSOLE_KEYS = [VARNUM_CONSOLE % (sub, exe) for sub in ("Quillfen Labs", "Quillfen Imaging Suite")
                       for exe in ("varnumw64.exe", "varnumw.exe")]
# What the fixture images hold before a build (simhost/fixtures/wimfixtures.py, user_settings).
FIXTURE_CONSOLE = {"FaceName": ("sz", "Consolas"), "FontSize": ("dword", 0x100000)}
FIXTURE_VARNUM_CONSOLE = VARNUM_CONSOLE_KEYS[0]
METRICS_FONTS = ("CaptionFont", "IconFont", "MenuFont", "MessageFont", "SmCaptionFont", "StatusFont")


# Corvane 3.x: the programs go into the bundle folder.
BUNDLE = "Quillfen Imaging Suite"


def registrations(software, system):
    """{key: (found, expected)} of the maker's programs' registrations with Corvane 3.x."""
    corvane = "X:\\Program Files\\%s\\corvanew.exe" % BUNDLE
    ostrane = "X:\\Program Files\\%s\\Ostrane\\ostrane.exe" % BUNDLE
    brindle = "X:\\Program Files\\%s\\Ostrane\\brindle.exe" % BUNDLE
    clsid = "Classes\\CLSID\\{AE054212-3535-4430-83ED-D501AA6680E6}"
    mount = "Classes\\OstraneFile\\shell\\Mount as Drive Letter"
    unmount = "Classes\\Drive\\shell\\Brindle - Unmount Drive Letter"
    expected = {
        clsid: {"": ("sz", "Shell Name Space ListView")},
        clsid + "\\InProcserver32": {"": ("expand_sz", "%SystemRoot%\\System32\\explorerframe.dll"),
                                     "ThreadingModel": ("sz", "Apartment")},
        "Classes\\QFIFile": {"": ("sz", "Quillfen Image File")},
        "Classes\\QFIFile\\DefaultIcon": {"": ("sz", corvane + ",0")},
        "Classes\\.qfi": {"": ("sz", "OstraneFile")},
        "Classes\\OstraneFile": {"": ("sz", "Quillfen Image File")},
        "Classes\\OstraneFile\\DefaultIcon": {"": ("sz", ostrane + ",0")},
        "Classes\\OstraneFile\\shell\\open": {"Icon": ("sz", ostrane + ",0")},
        "Classes\\OstraneFile\\shell\\open\\command": {"": ("sz", '"%s" "%%1"' % ostrane)},
        mount: {"Icon": ("sz", brindle + ",0")},
        mount + "\\command": {"": ("sz", '"%s" mount * "%%1"' % brindle)},
        unmount: {"Icon": ("sz", brindle + ",0")},
        unmount + "\\command": {"": ("sz", '"%s" unmount %%1' % brindle)},
    }
    found = {key: (software.values(key), want) for key, want in expected.items()}
    found["SYSTEM\\ControlSet001\\Services\\Brindle"] = (
        system.values("ControlSet001\\Services\\Brindle"),
        {"Type": ("dword", 1), "Start": ("dword", 3), "ErrorControl": ("dword", 1), "DisplayName": ("sz", "Brindle"),
         "ImagePath": ("sz", "system32\\drivers\\brindle.sys")})
    return found


def host_tree(folder, prefix=""):
    """{relative path ("/" separated, after prefix + "/" when given): bytes} of the files below a folder."""
    tree = {}
    for base, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(base, name)
            with open(path, "rb") as f:
                tree[(prefix + "/" if prefix else "") + os.path.relpath(path, folder).replace(os.sep, "/")] = f.read()
    return tree


def console_font(height):
    return {"FaceName": ("sz", "Lucida Console"), "FontFamily": ("dword", 54), "FontSize": ("dword", height << 16),
            "FontWeight": ("dword", 400)}


def logfont(height):
    """The fixture's window-metrics LOGFONTW with its height replaced."""
    face = "Segoe UI".encode("utf-16-le").ljust(64, b"\0")
    return height.to_bytes(4, "little", signed=True) + bytes(12) + (400).to_bytes(4, "little") + \
        bytes([0, 0, 0, 1, 0, 0, 0, 0]) + face


class RegistryTestCase(unittest.TestCase):
    """One host per class; each case reads back what its builds committed."""

    @classmethod
    def tearDownClass(cls):
        cls.h.destroy()

    def setUp(self):
        self.h.reset()
        # Until the ISO reset exists, the build text file's folder is made here.
        os.makedirs(self.h.host.path("ISO", "QFData"), exist_ok=True)

    def only_x86(self):
        # Cases that do not depend on the program's architecture run once, with the shipped one.
        if ARCH != "x86":
            self.skipTest("runs with the x86 program")

    def wim(self):
        iso = self.h.host.path("ISO")
        sources = next((n for n in os.listdir(iso) if n.lower() == "sources"), "sources")
        return os.path.join(iso, sources, "boot.wim")

    def hive(self, name):
        return winehive.read_wim_hive(self.wim(), CONFIG + name)

    def markers(self):
        out = subprocess.run(["wimlib-imagex", "dir", self.wim(), "1", "--path=" + MARKERS], check=True,
                             stdout=subprocess.PIPE).stdout.decode("utf-8", "replace")
        return sorted(line.strip().rsplit("/", 1)[1] for line in out.splitlines()
                      if line.strip().startswith(MARKERS + "/"))

    def image_tree(self, folder):
        """{relative path: bytes} of the files below a folder of the committed image."""
        with tempfile.TemporaryDirectory() as work:
            subprocess.run(["wimlib-imagex", "extract", self.wim(), "1", folder, "--dest-dir=" + work, "--no-acls"],
                           check=True, stdout=subprocess.DEVNULL)
            return host_tree(os.path.join(work, folder.rsplit("/", 1)[1]))

    def host_machine_keys(self):
        """Top-level keys of the host's HKLM that a build may leave behind. The server writes its
        registry file now and then, also while a build has hives loaded: it is stopped first, so
        that the file holds what is there now."""
        subprocess.run([QF, "host", "stop", self.h.host.dir], check=True)
        subprocess.run([QF, "host", "start", self.h.host.dir], check=True)
        with open(os.path.join(self.h.host.dir, "system.reg"), encoding="utf-8", errors="replace") as f:
            return [line for line in f if line.startswith("[") and
                    ("QFWINPE_" in line.upper() or "{BF1A281B" in line.upper())]


class Windows10(RegistryTestCase):
    @classmethod
    def setUpClass(cls):
        cls.h = PipelineHost(cls.__name__, "10").create()

    def test_boot_media_build_in_both_dism_modes(self):
        # The interface's session keeps SYSTEM and SOFTWARE loaded, so the build loads DEFAULT itself;
        # with `set session-hives 0` it finds none of the three and loads each. Each mode with another
        # screen DPI: unset deletes the DPI values and the console keys, 96 writes the DPI and deletes
        # the console keys, above 96 a Windows 10 image keeps its console keys.
        for mode, settings, faults, manual, dpi in (
                ("command line", COMMAND_LINE, None, [], None),
                ("API", API, None, ["DEFAULT"], 144),
                ("API without session hives", API, "set session-hives 0\n", ["DEFAULT", "SOFTWARE", "SYSTEM"], 96)):
            with self.subTest(mode):
                self.h.reset()
                os.makedirs(self.h.host.path("ISO", "QFData"), exist_ok=True)
                options = "[Options]\n" + ("ScreenDPI=%d\n" % dpi if dpi else "") + MOUSE
                run = self.h.build(settings + options, faults=faults)
                self.assertEqual(run.finished, ("Done", 0), run)
                self.assertNotIn("Warning: Error configuring WinRE", run.build_log, run)
                self.assertEqual([t for t in run.build_log if t.startswith("Info:") and " hive loaded manually" in t],
                                 ["Info: %s hive loaded manually (0x2) (0x0)" % hive for hive in manual], run)

                software, system, default = self.hive("SOFTWARE"), self.hive("SYSTEM"), self.hive("DEFAULT")
                launcher = software.values("Quillfen Labs\\QFLauncher")
                self.assertEqual(launcher["BootFile"], ("dword", 0))
                self.assertEqual(launcher["WinRE"], ("dword", 0))
                self.assertEqual(launcher["CVWBootWIM"], ("dword", 0))
                self.assertEqual(launcher["BuildID"][0], "sz")
                self.assertTrue(launcher["BuildID"][1].startswith("{"), launcher)
                self.assertEqual(launcher["CVWPath"][0], "sz")
                self.assertEqual(system.value("ControlSet001\\Control\\Session Manager\\Environment", "QFWinPE"),
                                 ("sz", "1"))
                clsid = "Classes\\CLSID\\{AE054212-3535-4430-83ED-D501AA6680E6}"
                self.assertEqual(software.value(clsid + "\\InProcserver32", ""),
                                 ("expand_sz", "%SystemRoot%\\System32\\explorerframe.dll"))
                desktop = default.values(DESKTOP)
                self.assertEqual(desktop.get("LogPixels"), ("dword", dpi) if dpi else None, desktop)
                self.assertEqual(desktop.get("Win8DpiScaling"), ("dword", 1) if dpi else None, desktop)
                self.assertEqual(desktop["WallpaperStyle"], ("sz", "2"))
                for key in (CMD_CONSOLE, FIXTURE_VARNUM_CONSOLE):
                    if dpi and dpi > 96:
                        self.assertEqual(default.values(key), FIXTURE_CONSOLE, key)
                    else:
                        self.assertFalse(default.has_key(key), key)
                for key in VARNUM_CONSOLE_KEYS[1:]:
                    self.assertFalse(default.has_key(key), key)
                self.assertEqual(system.value("ControlSet001\\Control\\FileSystem", "LongPathsEnabled"),
                                 ("dword", 1))
                mouse = default.values("Control Panel\\Mouse")
                self.assertEqual({k: v[1] for k, v in mouse.items()},
                                 {"MouseSensitivity": "7", "MouseSpeed": "0", "MouseThreshold1": "0",
                                  "MouseThreshold2": "0", "SwapMouseButtons": "1", "DoubleClickSpeed": "500"})
                self.assertEqual(software.value("Classes\\.qfi", ""), ("sz", "OstraneFile"))
                self.assertEqual(system.value("ControlSet001\\Services\\Brindle", "Start"), ("dword", 3))
                for key, values in registrations(software, system).items():
                    self.assertEqual(values[0], values[1], key)
                self.assertFalse(software.has_key("Classes\\OstraneFile\\shell\\Brindle - Unmount Drive Letter"))
                # The launcher's folders are the ones the requirements check found.
                found = {m.group(1): m.group(2) for m in map(re.compile(
                    r"^(Corvane|Ostrane|Varnum) \S+ (?:found|found \(Professional version\)): (.*)$").match,
                    run.log) if m}
                self.assertEqual({n: launcher[k][1] for n, k in (("Corvane", "CVWPath"), ("Ostrane", "OstranePath"),
                                                                ("Varnum", "VarnumPath"))}, found, run.log)
                # Varnum's win and scripts trees are copied whole.
                varnum = os.path.join(self.h.host.drive_c, *launcher["VarnumPath"][1].split("\\")[1:])
                image = self.image_tree("/Program Files/%s/Varnum Tool Suite Pro" % BUNDLE)
                self.assertIn("win/varnumw.exe", image)
                self.assertEqual(image, dict(host_tree(os.path.join(varnum, "win"), "win"),
                                             **host_tree(os.path.join(varnum, "scripts"), "scripts")))

                markers = self.markers()
                self.assertIn("WINREx64_10.0.19041.1", markers)
                for prefix in ("QFLAUNCHER_", "CORVANEW_", "OSTRANE_", "BRINDLE_", "COPPICE_", "VARNUM_",
                               "BUILD-ID_", "BUILDER_"):
                    self.assertEqual(len([m for m in markers if m.startswith(prefix)]), 1, (prefix, markers))
                self.assertEqual(len(markers), 9, markers)
                # Each program's marker carries the version text its stage logged.
                adding = dict(m.groups() for m in map(re.compile(r"^Adding (.+) \[(.*)\]$").match, run.build_log) if m)
                for prefix, program, tail in (("QFLAUNCHER_", "QFLauncher", ""), ("CORVANEW_", "Corvane", ""),
                                              ("OSTRANE_", "Ostrane", ""), ("BRINDLE_", "Brindle", ""),
                                              ("COPPICE_", "Coppice", ""),
                                              ("VARNUM_", "Varnum Tool Suite (Pro)", "_PRO")):
                    marker = next(m for m in markers if m.startswith(prefix))
                    self.assertTrue(marker.endswith("[%s]%s" % (adding[program], tail)), (marker, adding))
                self.assertIn("BUILD-ID_" + launcher["BuildID"][1], markers)
                self.assertIn("BUILDER_1.32.0.0[1.32]", markers)
                lang = winehive.extract_wim_files(self.wim(), ["/Windows/System32/QFLauncher_lang.dll"])
                self.assertEqual(lang["/Windows/System32/QFLauncher_lang.dll"],
                                 b"simulated host file: qflauncher64_lang.dll\r\n")
                text = winehive.extract_wim_files(self.wim(), ["/Windows/System32/QFWinRE.txt"])
                self.assertTrue(text["/Windows/System32/QFWinRE.txt"].startswith(
                    b"Created using QFWinPE/RE Builder version 1.32.\r\nBuild source: "), text)
                # The host as the requirements check named it (its version text may add the display
                # version), the image's version (not the host's), the build ID and the programs' texts.
                host = next(m for m in map(re.compile(r"^Build source: (.*) \[(.*)\] WinRE$").match, run.log) if m)
                programs = "".join("\n%s %s%s" % (name, adding[stage], tail) for name, stage, tail in (
                    ("Corvane", "Corvane", ""), ("Ostrane", "Ostrane", ""), ("Brindle", "Brindle", ""),
                    ("Coppice", "Coppice", ""), ("Varnum", "Varnum Tool Suite (Pro)", " (Professional version)"),
                    ("QFLauncher", "QFLauncher", "")))
                expected = [re.escape(t.replace("\n", "\r\n")) for t in (
                    "Created using QFWinPE/RE Builder version 1.32.\nBuild source: %s [%s" % host.groups(),
                    ",x64] WinRE [10.0.19041,AMD64]\nBuild ID: %s\n%s" % (launcher["BuildID"][1], programs))]
                self.assertRegex(text["/Windows/System32/QFWinRE.txt"].decode("utf-8"),
                                 "^" + "( [^,\\]\r\n]+)?".join(expected) + r"\Z")
                with open(self.h.host.path("ISO", "QFData", "QFWinRE.txt"), "rb") as f:
                    self.assertEqual(f.read(), text["/Windows/System32/QFWinRE.txt"])
                self.assertEqual(self.host_machine_keys(), [])

    def test_custom_build_id_and_no_ostrane(self):
        self.only_x86()
        self.h.install("--remove")
        self.h.install("--ostrane", "none")
        self.addCleanup(self.h.install)
        self.addCleanup(self.h.install, "--remove")
        run = self.h.build(COMMAND_LINE + "[Options]\nBuildID=Lab-7\n")
        self.assertEqual(run.finished, ("Done", 0), run)
        markers = self.markers()
        self.assertIn("BUILD-ID_CUSTOM", markers)
        self.assertIn("OSTRANE_0.0.0.0[0.0.0.0]", markers)
        self.assertFalse([m for m in markers if m.startswith("BUILD-ID_") and m != "BUILD-ID_CUSTOM"], markers)
        software = self.hive("SOFTWARE")
        self.assertEqual(software.value("Quillfen Labs\\QFLauncher", "BuildID"), ("sz", "Lab-7"))
        for key in ("Classes\\.qfi", "Classes\\OstraneFile"):
            self.assertFalse(software.has_key(key), key)
        self.assertEqual(self.host_machine_keys(), [])

    def test_held_system_hive_is_reported_and_the_build_goes_on(self):
        self.only_x86()
        # Another process keeps the build's SYSTEM hive open from its load on, so it cannot be unloaded.
        state = self.h.c("simhost", "hivetool-hold.txt")
        if os.path.exists(state):
            os.remove(state)
        holder = subprocess.Popen([QF, "run", "--host", self.h.host.dir, "--exe", "C:\\simhost\\hivetool.exe", "--",
                                   "hold", "QFWINPE_SYSTEM", "300", "--wait"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            # The build starts once the holder is waiting for the hive.
            deadline = time.monotonic() + 120
            while not os.path.exists(state) and holder.poll() is None and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertTrue(os.path.exists(state), "the holder never started")
            run = self.h.build(COMMAND_LINE)
        finally:
            # Stopping the server ends the holder; the hive stays loaded, as after a crash.
            subprocess.run([QF, "host", "stop", self.h.host.dir], check=True)
            holder.wait(timeout=60)
            subprocess.run([QF, "host", "start", self.h.host.dir], check=True)
        with open(state) as f:
            self.assertEqual(f.read(), "held", run)
        self.assertEqual(run.finished, ("Done", 0), run)
        self.assertIn("Error: Unable to unload SYSTEM hive", run.build_log, run)
        for hive in ("SOFTWARE", "DEFAULT"):
            self.assertNotIn("Error: Unable to unload %s hive" % hive, run.build_log, run)
        self.assertEqual(run.build_log[-1], "Build process completed successfully", run)
        left = self.host_machine_keys()
        self.assertTrue(left)
        self.assertEqual([k for k in left if not k.upper().startswith("[QFWINPE_SYSTEM")], [], left[:5])
        r = self.h.host.run("unload", "QFWINPE_SYSTEM", exe="C:\\simhost\\hivetool.exe")
        self.assertEqual(r.code, 0, r)

    def test_stale_hives_of_a_killed_run_are_unloaded_with_or_without_its_mount(self):
        self.only_x86()
        # What a killed build leaves: its hives loaded under the build's names, and the image listed as
        # mounted unless something cleaned the mount table since. Either way the build loads its own.
        winre = os.path.join(self.h.host.drive_c, "Recovery", "WindowsRE", "Winre.wim")
        files = winehive.extract_wim_files(winre, [CONFIG + n for n in ("SYSTEM", "SOFTWARE", "DEFAULT")])
        for mounted, folder in ((True, "mount\\Windows\\System32\\config"), (False, "stale")):
            with self.subTest(mounted=mounted):
                self.h.reset()
                os.makedirs(self.h.host.path("ISO", "QFData"), exist_ok=True)
                config = self.h.host.path(*folder.split("\\"))
                os.makedirs(config, exist_ok=True)
                self.addCleanup(shutil.rmtree, config, True)
                for name in ("SYSTEM", "SOFTWARE", "DEFAULT"):
                    with open(os.path.join(config, name), "wb") as f:
                        f.write(files[CONFIG + name])
                    r = self.h.host.run("load", "QFWINPE_" + name, "C:\\QFWinPE\\%s\\%s" % (folder, name),
                                        exe="C:\\simhost\\hivetool.exe")
                    self.assertEqual(r.code, 0, r)
                if mounted:
                    with open(self.h.c("simhost", "dism", "mounts.txt"), "w") as f:
                        f.write("C:\\QFWinPE\\mount|C:\\QFWinPE\\build\\winre.wim|1|rw|10.0.19041.1\n")
                run = self.h.build(COMMAND_LINE)
                self.assertEqual(run.finished, ("Done", 0), run)
                log = run.build_log
                if mounted:
                    cleanup = log.index("Mount point in use: C:\\QFWinPE\\mount")
                    self.assertEqual(log[cleanup + 1:cleanup + 3], ["Performing cleanup", "Copying WinRE image"], run)
                else:
                    self.assertFalse([t for t in log if t.startswith(("Mount point in use", "Performing cleanup"))],
                                     run)
                self.assertFalse([t for t in log if t.startswith(("Error:", "Warning:"))], run)
                for name in ("SYSTEM", "SOFTWARE", "DEFAULT"):
                    # Gone: no key of that name (2).
                    r = self.h.host.run("query", "QFWINPE_" + name, "x", exe="C:\\simhost\\hivetool.exe")
                    self.assertEqual(r.code, 2, (name, r))
                self.assertEqual(self.hive("SYSTEM").value("ControlSet001\\Control\\Session Manager\\Environment",
                                                           "QFWinPE"), ("sz", "1"))

    def test_corvane_2_over_an_earlier_build_uses_the_standard_folders(self):
        self.only_x86()
        # An earlier build (Corvane 3.x: the bundle folders) becomes the source of a build with Corvane 2.x.
        run = self.h.build(COMMAND_LINE)
        self.assertEqual(run.finished, ("Done", 0), run)
        earlier = self.h.c("earlier.wim")
        with open(self.wim(), "rb") as src, open(earlier, "wb") as dst:
            dst.write(src.read())
        self.addCleanup(os.remove, earlier)
        bundle = [f for f in self.h.wim_files("ISO", "sources", "boot.wim") if "/Quillfen Imaging Suite/" in f]
        self.assertTrue(bundle)
        self.h.install("--remove")
        self.h.install("--corvane", "2.90")
        self.addCleanup(self.h.install)
        self.addCleanup(self.h.install, "--remove")
        self.h.reset()
        os.makedirs(self.h.host.path("ISO", "QFData"), exist_ok=True)
        run = self.h.build(COMMAND_LINE + "[Options]\nWinRESource=1\n[Paths]\nWinRESourceWIM=C:\\earlier.wim\n")
        self.assertEqual(run.finished, ("Done", 0), run)
        self.assertIn("Adding Corvane [2.90]", run.build_log, run)
        files = self.h.wim_files("ISO", "sources", "boot.wim")
        self.assertEqual([f for f in files if "/Quillfen Imaging Suite" in f], [])
        self.assertIn("/Program Files/Quillfen Labs/Corvane/V2/corvanew64.exe", files)
        self.assertIn("/Program Files/Quillfen Labs/Ostrane/ostrane64.exe", files)
        self.assertEqual(len([m for m in self.markers() if m.startswith("CORVANEW_2.0.90.1")]), 1, self.markers())


class Windows81(RegistryTestCase):
    """Images older than Windows 10 in one Windows 8.1 host: its own 8.1 WinRE and a selected Windows 7
    SP1 WinRE, both at 144 DPI. The program's architecture changes nothing here, so only the shipped
    one runs these."""

    @classmethod
    def setUpClass(cls):
        if ARCH != "x86":
            raise unittest.SkipTest("runs with the x86 program")
        cls.h = PipelineHost(cls.__name__, "8.1").create()

    def test_windows_8_1_and_7_images_at_144_dpi(self):
        shutil.copy(os.path.join(FIXTURES, "winre7sp1-x64.wim"), self.h.c("winre7.wim"))
        self.addCleanup(os.remove, self.h.c("winre7.wim"))
        selected = "[Options]\nWinRESource=1\n[Paths]\nWinRESourceWIM=C:\\winre7.wim\n"
        for label, settings, marker, source in (
                ("own 8.1 WinRE", COMMAND_LINE, "WINREx64_6.3.9600.16384", b"] WinRE [AMD64]\r\n"),
                ("selected 7 SP1 WinRE", API + selected, "WINREx64_6.1.7601.17514",
                 b"] User Selected WinRE WIM [6.1.7601,AMD64]\r\n")):
            with self.subTest(label):
                self.h.reset()
                os.makedirs(self.h.host.path("ISO", "QFData"), exist_ok=True)
                run = self.h.build(settings + "[Options]\nScreenDPI=144\n")
                self.assertEqual(run.finished, ("Done", 0), run)
                self.assertFalse([t for t in run.build_log if t.startswith("Error:")], run)
                self.assertIn(marker, self.markers())
                with open(self.h.host.path("ISO", "QFData", "QFWinRE.txt"), "rb") as f:
                    self.assertIn(source, f.read())

                # Drivers for Windows before 10, even though the Windows 10 ones are installed.
                files = self.h.wim_files("ISO", "sources", "boot.wim")
                coppice = sorted(m.group(1) for m in map(re.compile(r".*/coppice/((?:x64/|x86/)?coppice_w.*)").match,
                                                          files) if m)
                self.assertEqual(coppice, ["coppice_w6.cat", "coppice_w6.inf", "x64/coppice_w6.sys"], files)
                brindle = winehive.extract_wim_files(self.wim(), ["/Windows/System32/drivers/brindle.sys"])
                self.assertEqual(list(brindle.values()), [b"simulated host file: brindle.x64.sys\r\n"], brindle)

                default, system = self.hive("DEFAULT"), self.hive("SYSTEM")
                desktop = default.values(DESKTOP)
                self.assertEqual(desktop["LogPixels"], ("dword", 144))
                self.assertEqual(desktop["Win8DpiScaling"], ("dword", 1))
                # Console fonts of height 18 in the cmd key and all four Varnum keys, the fixture's replaced.
                for key in [CMD_CONSOLE] + VARNUM_CONSOLE_KEYS:
                    self.assertEqual(default.values(key), console_font(18), key)
                self.assertIsNone(system.value("ControlSet001\\Control\\FileSystem", "LongPathsEnabled"))
                metrics = default.values(DESKTOP + "\\WindowMetrics")
                if marker.startswith("WINREx64_6.1."):
                    # Heights -18, every other byte and the 92-byte size kept.
                    self.assertEqual(metrics, dict({f: ("binary", logfont(-18)) for f in METRICS_FONTS},
                                                   BorderWidth=("sz", "-15")))
                else:
                    self.assertEqual(metrics, {})


class BadSoftwareHive(unittest.TestCase):
    """The installed WinRE's SOFTWARE hive holds only "regf": no hive can be
    reached, nothing is written, the image is discarded."""

    @classmethod
    def setUpClass(cls):
        cls.h = PipelineHost(cls.__name__, "10", image="winre10-badsoftware-x64").create()

    @classmethod
    def tearDownClass(cls):
        cls.h.destroy()

    def test_both_dism_modes_fail_and_discard(self):
        cases = (
            ("command line", COMMAND_LINE, ["Error: Unable to load SOFTWARE hive (0x3F9)"],
             "Error: Unable to load registry hives."),
            # The session could not load SOFTWARE either; its SYSTEM is opened.
            ("API", API, ["Info: DEFAULT hive loaded manually (0x2) (0x0)",
                          "Error: Unable to access SOFTWARE hive (0x2) (0x3F9)"],
             "Error: Unable to access registry hives."),
        )
        for mode, settings, lines, failure in cases:
            with self.subTest(mode):
                self.h.reset()
                run = self.h.build(settings, unattended=True)
                self.assertEqual(run.code, 201, run)
                self.assertEqual(run.finished, (failure, 2), run)
                hive_lines = [t for t in run.build_log if " hive" in t and t.startswith(("Info:", "Error:"))]
                self.assertEqual(hive_lines, lines, run)
                self.assertIn("WinRE image not saved", run.build_log, run)
                self.assertEqual(run.build_log[-1], "Build process failed", run)
                self.assertFalse([c for c in run.calls if "commit" in c.lower()], run)
                self.assertEqual(run.mounts, [], run)
                # The registry file as it is now (see Windows10.host_machine_keys).
                subprocess.run([QF, "host", "stop", self.h.host.dir], check=True)
                subprocess.run([QF, "host", "start", self.h.host.dir], check=True)
                with open(os.path.join(self.h.host.dir, "system.reg"), encoding="utf-8", errors="replace") as f:
                    left = [line for line in f if line.startswith("[") and ("QFWINPE_" in line.upper() or
                                                                            "{BF1A281B" in line.upper())]
                self.assertEqual(left, [], run)


if __name__ == "__main__":
    unittest.main()
