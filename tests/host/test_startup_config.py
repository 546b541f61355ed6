#!/usr/bin/env python3
"""What a built image runs when it boots and the files that shape it, in one
Windows 10 host: builddriver.exe builds boot media (and a boot file) from the
installed WinRE or a selected fixture WIM, and the test reads the committed
ISO\\sources\\boot.wim back. launch_plan() resolves winpeshl.ini (or
startnet.cmd when it is absent) to the files of the image with their
arguments: that, not a boot, is what the image would run. The build script
runs on the host while the image is mounted: its dump of the variables, its
registry value and its file are looked for in the image."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_pipeline import API, COMMAND_LINE, PipelineHost  # noqa: E402
from test_requirements import FIXTURES  # noqa: E402
import winehive  # noqa: E402

SYS32 = "Windows/System32/"
CURSORS_XL = ["aero_arrow_xl.cur", "beam_l.cur", "aero_busy_xl.ani", "cross_l.cur", "aero_helpsel_xl.cur",
              "aero_move_xl.cur", "aero_unavail_xl.cur", "aero_nesw_xl.cur", "aero_nwse_xl.cur", "aero_ew_xl.cur",
              "aero_ns_xl.cur", "aero_up_xl.cur", "aero_working_xl.ani", "aero_link_xl.cur"]
# Dumps the variables into the image, adds a value to its SOFTWARE hive and says hello.
BUILD_SCRIPT = ("@echo off\r\n"
                "set QFWinPE_> \"%QFWinPE_MountPath%\\Windows\\System32\\script-env.txt\"\r\n"
                "reg add \"HKLM\\%QFWinPE_Reg_SOFTWARE%\\BuildScript\" /v Added /d yes /f\r\n"
                "echo script says hello\r\n"
                "exit /b 7\r\n")
SHUTDOWN = b"@echo off\r\nwpeutil shutdown\r\n"


class Image:
    """A committed WIM's image 1 on disk, its paths looked up ignoring case as Windows does."""

    def __init__(self, wim):
        self.dir = tempfile.mkdtemp(prefix="startup-image-")
        subprocess.run(["wimlib-imagex", "apply", wim, "1", self.dir, "--no-acls"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, rel):
        path = self.dir
        for part in rel.replace("\\", "/").strip("/").split("/"):
            names = os.listdir(path) if os.path.isdir(path) else []
            match = [n for n in names if n.lower() == part.lower()]
            if not match:
                return None
            path = os.path.join(path, match[0])
        return path

    def read(self, rel):
        p = self.path(rel)
        if p is None or not os.path.isfile(p):
            return None
        with open(p, "rb") as f:
            return f.read()

    def names(self, rel):
        p = self.path(rel)
        return sorted(os.listdir(p)) if p and os.path.isdir(p) else []


def launch_plan(image):
    """[(file name, arguments, bytes or None)] of what the image starts: winpeshl.ini's
    [LaunchApps] rows, or the commands of startnet.cmd when winpeshl.ini is absent."""
    plan = []
    ini = image.read(SYS32 + "winpeshl.ini")
    if ini is not None:
        for line in ini.decode("utf-8").split("\r\n"):
            line = line.strip()
            if not line or line.startswith("["):
                continue
            program, _, args = line.partition(",")
            program = program.strip().replace("%SystemDrive%", "").replace("%SYSTEMDRIVE%", "")
            args = args.strip()
            if args.startswith('"') and args.endswith('"'):
                args = args[1:-1]
            plan.append((program.rsplit("\\", 1)[-1].lower(), args, image.read(program)))
        return plan
    for line in (image.read(SYS32 + "startnet.cmd") or b"").decode("utf-8").split("\r\n"):
        command, _, args = line.strip().partition(" ")
        if not command or command.startswith("@") or command.lower() == "rem":
            continue
        name = command.lower() if "." in command else command.lower() + ".exe"
        plan.append((name, args.strip(), image.read(SYS32 + name)))
    return plan


class Windows10(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.h = PipelineHost(cls.__name__, "10").create()
        cls.pf = cls.h.host.path()

    @classmethod
    def tearDownClass(cls):
        cls.h.destroy()

    def setUp(self):
        self.h.reset()
        os.makedirs(self.h.host.path("ISO", "QFData"), exist_ok=True)
        self.images = []

    def tearDown(self):
        for image in self.images:
            image.close()

    def program_file(self, name):
        with open(self.h.file(name), "rb") as f:
            return f.read()

    def host_file(self, *parts):
        """A file of the host's drive C:, its names matched ignoring case (Wine's mmdevapi.dll is MMDevAPI.dll)."""
        path = self.h.c()
        for part in parts:
            path = os.path.join(path, next((n for n in os.listdir(path) if n.lower() == part.lower()), part))
        with open(path, "rb") as f:
            return f.read()

    def config(self, name, data):
        folder = self.h.host.path("config")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, name)
        if data is None:
            if os.path.exists(path):
                os.remove(path)
        else:
            with open(path, "wb") as f:
                f.write(data)

    def build(self, settings, selected=None, build_type=2):
        if selected:
            shutil.copy(os.path.join(FIXTURES, selected + ".wim"), self.h.c("selected.wim"))
            settings += "[Options]\nWinRESource=1\n[Paths]\nWinRESourceWIM=C:\\selected.wim\n"
        run = self.h.build(settings, build_type=build_type)
        iso = self.h.host.path("ISO")
        sources = next((n for n in os.listdir(iso) if n.lower() == "sources"), "sources")
        wim = os.path.join(iso, sources, "boot.wim")
        image = Image(wim) if os.path.exists(wim) else None
        if image:
            self.images.append(image)
        return run, image, wim

    def test_boot_media_with_scripts_cursors_fonts_and_mbr_reset(self):
        self.config("BuildScript.cmd", BUILD_SCRIPT.encode())
        self.config("InitScript.cmd", b"\xff\xfe" + "echo init\r\n".encode("utf-16-le"))
        options = ("[Options]\nBuildScript=1\nInitScript=1\nInitScriptHide=1\nMouseCursorType=2\n"
                   "MouseCursorOpts=16\nMouseCursorSize=3\nLanguageFontsOpts=3\nMBRReset=1\n")
        for mode, settings, hidden in (("command line", COMMAND_LINE, True), ("API", API, False)):
            with self.subTest(mode):
                self.h.reset()
                os.makedirs(self.h.host.path("ISO", "QFData"), exist_ok=True)
                script = "BuildScriptHide=1\nBuildScriptLog=1\n" if hidden else ""
                run, image, wim = self.build(settings + options + script)
                self.assertEqual(run.finished, ("Done", 0), run)
                self.assertNotIn("Build process completed with warnings", run.build_log, run)

                plan = launch_plan(image)
                self.assertEqual([(n, a) for n, a, _ in plan],
                                 [("mbr.exe", "0 /reset"), ("dispo.exe", "-m3"), ("qflauncher.exe", "")], run)
                self.assertEqual(plan[0][2], self.program_file("mbr64.exe"))
                self.assertEqual(plan[1][2], self.program_file("Dispo64.exe"))
                self.assertEqual(plan[2][2], self.program_file("QFLauncher64.exe"))
                self.assertIsNone(image.read(SYS32 + "setup.bmp"))

                launcher = image.read(SYS32 + "QFLauncher.ini").decode("utf-8").split("\r\n")
                for line in ("InitScriptHide=1", "RunScriptHide=0", "MouseCursorType=2", "MouseCursorSize=3",
                             "MouseCursorOpts=16", "Mode=WinPE"):
                    self.assertIn(line, launcher)
                # Corvane 3 on the host: the standard folders of the menu become the bundle's.
                self.assertIn("Path=%ProgramFiles%\\Quillfen Imaging Suite\\corvanew.exe", launcher)
                self.assertIn("Path=%ProgramFiles%\\Quillfen Imaging Suite\\Ostrane\\brindle.exe", launcher)
                self.assertIn("WorkingDir=%ProgramFiles%\\Quillfen Imaging Suite\\Varnum Tool Suite Pro\\scripts",
                              launcher)
                self.assertFalse([t for t in launcher if "Quillfen Labs" in t], launcher)

                self.assertEqual(image.names("Windows/Cursors"), sorted(CURSORS_XL))
                self.assertEqual(image.read("Windows/Cursors/beam_l.cur"), b"host beam_l.cur\r\n")
                self.assertEqual(image.read("Windows/Fonts/malgun.ttf"), b"image malgun.ttf\r\n")
                self.assertEqual(image.read("Windows/Fonts/msgothic.ttc"), b"host msgothic.ttc\r\n")
                self.assertIsNone(image.read("Windows/Fonts/simsun.ttc"))
                self.assertEqual(image.read(SYS32 + "InitScript.cmd"), b"echo init\r\n")
                self.assertIsNone(image.read(SYS32 + "RunScript.cmd"))

                # The image's wallpaper was taken over, opened up and replaced.
                self.assertEqual(image.read(SYS32 + "winre.jpg"), self.program_file("winpe.jpg"))
                self.assertEqual(image.read(SYS32 + "winpe.bmp"), self.program_file("winpe.bmp"))
                jpg = "C:\\QFWinPE\\mount\\Windows\\System32\\winre.jpg"
                tools = [c.split("\t", 1) for c in run.calls if c.startswith(("takeown\t", "icacls\t"))]
                self.assertEqual([t[0] for t in tools], ["takeown", "icacls"], run.calls)
                self.assertTrue(tools[0][1].endswith('/f "%s"' % jpg), tools)
                self.assertTrue(tools[1][1].endswith('"%s" /grant *S-1-5-32-544:F' % jpg), tools)

                for tool in ("choice.exe", "timeout.exe"):
                    self.assertEqual(image.read(SYS32 + tool), self.host_file("windows", "system32", tool))
                for name in ("osk.exe", "osksupport.dll", "MMDevAPI.dll", "CoreMessaging.dll"):
                    self.assertEqual(image.read(SYS32 + name), self.host_file("windows", "system32", name), name)
                self.assertEqual(image.read(SYS32 + "shutdown.cmd"), SHUTDOWN)

                # The build script: its variables, its registry value, its output only when logged.
                hives = ("QFWINPE_" if hidden else
                         "{bf1a281b-ad7b-4476-ac95-f47682990ce7}C:/QFWinPE/mount/Windows/system32/config/")
                env = image.read(SYS32 + "script-env.txt").decode("utf-8").split("\r\n")
                self.assertEqual(sorted(line for line in env if line), [
                    "QFWinPE_Arch=AMD64", "QFWinPE_BuildPath=C:\\QFWinPE", "QFWinPE_BuildType=2",
                    "QFWinPE_ConfigPath=C:\\QFWinPE\\config", "QFWinPE_Mode=QFWinRE",
                    "QFWinPE_MountPath=C:\\QFWinPE\\mount", "QFWinPE_Reg_DEFAULT=%sDEFAULT" % hives,
                    "QFWinPE_Reg_SOFTWARE=%sSOFTWARE" % hives, "QFWinPE_Reg_SYSTEM=%sSYSTEM" % hives,
                    "QFWinPE_x64=64"], env)
                software = winehive.read_wim_hive(wim, "/Windows/System32/config/SOFTWARE")
                self.assertEqual(software.value("BuildScript", "Added"), ("sz", "yes"))
                title = run.build_log.index("Running Build script (BuildScript.cmd)")
                said = [t for t in run.build_log if "script says hello" in t]
                if hidden:
                    self.assertEqual(len(said), 1, run)
                    self.assertTrue(said[0].startswith("  | "), said)
                    self.assertGreater(run.build_log.index(said[0]), title)
                else:
                    self.assertEqual(said, [], run)
                self.assertIn("Running Build script", run.texts(), run)

    def test_use_startnet_cmd_with_mbr_reset_on_setup_media(self):
        # The configuration's startnet.cmd with a long line and no final line end.
        startnet = b"wpeinit\r\nrem " + b"x" * 3000 + b"\r\nX:\\tools\\menu.exe"
        self.config("startnet.cmd", startnet)
        self.config("BuildScript.cmd", None)
        mbr64 = self.h.file("mbr64.exe")
        saved = self.program_file("mbr64.exe")
        try:
            for present in (True, False):
                with self.subTest(mbr64=present):
                    self.h.reset()
                    os.makedirs(self.h.host.path("ISO", "QFData"), exist_ok=True)
                    if not present:
                        os.remove(mbr64)
                    run, image, _ = self.build(COMMAND_LINE + "[Options]\nUseStartnetCmd=1\nMBRReset=1\nBuildScript=1\n",
                                               selected="winre10-setup-x64")
                    self.assertEqual(run.finished, ("Done", 0), run)
                    self.assertIn("Build process completed with warnings", run.build_log, run)
                    self.assertIn("Warning: Build script not found (C:\\QFWinPE\\config\\BuildScript.cmd)",
                                  run.build_log, run)
                    self.assertIsNone(image.read(SYS32 + "winpeshl.ini"))
                    self.assertEqual(image.read("setup_qf_.exe"), b"image setup.exe\r\n")
                    self.assertIsNone(image.read("setup.exe"))
                    prefix = b"mbr 0 /reset\r\n" if present else b""
                    self.assertEqual(image.read(SYS32 + "startnet.cmd"), prefix + startnet)
                    plan = [(n, a) for n, a, _ in launch_plan(image)]
                    rest = [("wpeinit.exe", ""), ("x:\\tools\\menu.exe", "")]
                    self.assertEqual(plan, ([("mbr.exe", "0 /reset")] if present else []) + rest)
                    self.assertEqual(image.read(SYS32 + "mbr.exe") is not None, present)
                    missing = "Warning: MBR reset option not applied (file not found: C:\\QFWinPE\\mbr64.exe)"
                    self.assertEqual(missing in run.build_log, not present, run)
        finally:
            with open(mbr64, "wb") as f:
                f.write(saved)
            self.config("startnet.cmd", self.program_file("startnet.cmd"))

    def test_older_and_32_bit_images_and_a_boot_file(self):
        # Windows 8 (6.2): the Dispo line quoted; another version than the host's: no keyboard files.
        run, image, _ = self.build(COMMAND_LINE, selected="winre8-x64")
        self.assertEqual(run.finished, ("Done", 0), run)
        self.assertEqual([(n, a) for n, a, _ in launch_plan(image)], [("dispo.exe", "-m3"), ("qflauncher.exe", "")])
        self.assertIn(b'dispo.exe, "-m3"', image.read(SYS32 + "winpeshl.ini"))
        self.assertIsNone(image.read(SYS32 + "osk.exe"))

        # A 32-bit image on the 64-bit host: the 32-bit Dispo and console tools, no keyboard files.
        self.h.reset()
        os.makedirs(self.h.host.path("ISO", "QFData"), exist_ok=True)
        run, image, _ = self.build(COMMAND_LINE, selected="winre10-19041-x86")
        self.assertEqual(run.finished, ("Done", 0), run)
        plan = launch_plan(image)
        self.assertEqual(plan[0][:2], ("dispo.exe", "-m3"))
        self.assertEqual(plan[0][2], self.program_file("Dispo.exe"))
        for tool in ("choice.exe", "timeout.exe"):
            self.assertEqual(image.read(SYS32 + tool), self.host_file("windows", "syswow64", tool))
        self.assertIsNone(image.read(SYS32 + "osk.exe"))

        # A boot file with MBR reset: the Ignis row first, the warning, mbr.exe placed all the same.
        self.h.reset()
        os.makedirs(self.h.host.path("ISO", "QFData"), exist_ok=True)
        run, image, _ = self.build(COMMAND_LINE + "[Options]\nMBRReset=1\n", build_type=3)
        self.assertIn("Warning: MBR reset option not supported when creating a boot file (option disabled)",
                      run.build_log, run)
        self.assertIn("Build process completed with warnings", run.build_log, run)
        plan = launch_plan(image)
        self.assertEqual([(n, a) for n, a, _ in plan],
                         [("ignis.exe", "/restore /noui /notifyos"), ("dispo.exe", "-m3"), ("qflauncher.exe", "")])
        self.assertIsNotNone(plan[0][2])
        self.assertEqual(image.read(SYS32 + "mbr.exe"), self.program_file("mbr64.exe"))
        self.assertTrue(image.read(SYS32 + "startnet.cmd").startswith(b"ignis /restore /noui /notifyos\r\n"))


if __name__ == "__main__":
    unittest.main()
