#!/usr/bin/env python3
"""The boot media tree, the boot file and Pressel in one Windows 10 host:
builddriver.exe runs the requirements check and the build (and, with
--start-media-writer, starts Pressel over a window of its own). The tests
look at the ISO tree file by file (each file names its origin: the image,
the host or the kit), the CD and EFI boot images, pressel.cfg, what the
host's Pressel recorded and the ISO file it wrote with xorriso, the boot
file made by the host's varnumw.exe and the command file that boots it."""
import json
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_pipeline import COMMAND_LINE, BuildRun, PipelineHost, PipelineTestCase  # noqa: E402
from test_requirements import FIXTURES  # noqa: E402

IMAGE = "image WinRE 10.0.19041 x64"
HOST = "host Windows 10"
PROG = "C:\\QFWinPE"
ADK = "C:\\Program Files (x86)\\Windows Kits\\10\\Assessment and Deployment Kit"


def text_of(data):
    """A tagged file's line (the padding of boot images dropped)."""
    return data.rstrip(b"\0").decode("utf-8", "replace").strip()


def tag(owner, rel):
    return "%s %s" % (owner, rel)


def utf16_values(data, section):
    """The key=value pairs of one section of a UTF-16LE INI file."""
    assert data[:2] == b"\xff\xfe", data[:16]
    values, inside = {}, False
    for line in data[2:].decode("utf-16-le").splitlines():
        if line.startswith("["):
            inside = line.strip().lower() == "[%s]" % section.lower()
        elif inside and "=" in line:
            key, _, value = line.partition("=")
            values[key] = value
    return values


class MediaHost(PipelineHost):
    def reset(self):
        super().reset()
        for rel in ("pressel\\record.txt", "pressel\\config.txt", "varnum\\config.txt", "bcdedit\\config.txt"):
            p = self.c("simhost", *rel.split("\\"))
            if os.path.exists(p):
                os.remove(p)
        for name in ("QFWinRE.bin", "QFWinPE.bin", "QFWINRE.iso", "Boot QFWinRE Boot File.cmd", "etfsboot.com",
                     "efisys.bin"):
            if os.path.exists(self.host.path(name)):
                os.remove(self.host.path(name))

    def media_build(self, settings, build_type=2, project="qfwinre", arch="amd64", extra=()):
        """A build as PipelineHost.build, with more driver options; also the driver's window rectangle."""
        self.settings(settings)
        for p in (self.host.path("QFWinPE.log"), self.c("simhost", "calls.log"), self.c("simhost", "notes.json")):
            if os.path.exists(p):
                os.remove(p)
        r = self.host.run("C:\\simhost\\notes.json", "--project", project, "--type", str(build_type), "--arch", arch,
                          "--build", *extra, exe="C:\\simhost\\builddriver.exe")
        notes, window = [], None
        with open(self.c("simhost", "notes.json"), encoding="utf-8") as f:
            for line in f:
                if line.strip():
                    notes.append(json.loads(line))
        for n in list(notes):
            if "mainWindow" in n:
                window = n["mainWindow"]
                notes.remove(n)
        if notes and notes[-1].get("config"):
            notes.pop()
        calls = []
        if os.path.exists(self.c("simhost", "calls.log")):
            with open(self.c("simhost", "calls.log"), encoding="utf-8", errors="replace") as f:
                calls = [line.rstrip("\r\n") for line in f]
        return BuildRun(r.code, notes, self.host.log_texts(), r.dialogs, calls, self.mounts()), window

    def tree(self, *parts):
        """{path below the folder (backslashes, as found): text of the file} of a folder of the program folder."""
        top = self.file(*parts)
        out = {}
        for root, _, files in os.walk(top):
            for name in files:
                path = os.path.join(root, name)
                rel = os.path.relpath(path, top).replace("/", "\\")
                with open(path, "rb") as f:
                    out[rel] = text_of(f.read(200))
        return out

    def record(self):
        p = self.c("simhost", "pressel", "record.txt")
        if not os.path.exists(p):
            return []
        with open(p, encoding="utf-8") as f:
            return f.read().splitlines()

    def pressel_settings(self, text):
        os.makedirs(self.c("simhost", "pressel"), exist_ok=True)
        with open(self.c("simhost", "pressel", "config.txt"), "w") as f:
            f.write(text)


# The QFWinRE media tree of a Windows 10 build: each file and the booting
# file it comes from (mode 3, the image's, the architectures match).
QFWINRE_TREE = {
    "bootmgr": "Boot\\PCAT\\bootmgr",
    "bootmgr.efi": "Boot\\EFI\\bootmgr.efi",
    "Boot\\BCD": "Boot\\DVD\\PCAT\\BCD",
    "Boot\\BOOT.SDI": "Boot\\DVD\\PCAT\\BOOT.SDI",
    "Boot\\Resources\\bootres.dll": "Boot\\Resources\\bootres.dll",
    "Boot\\FONTS\\wgl4_boot.ttf": "Boot\\Fonts\\wgl4_boot.ttf",
    "Boot\\FONTS\\segmono_boot.ttf": "Boot\\Fonts\\segmono_boot.ttf",
    "efi\\boot\\bootx64.efi": "Boot\\EFI\\bootmgfw.efi",
    "efi\\microsoft\\boot\\BCD": "Boot\\DVD\\EFI\\BCD",
    "efi\\microsoft\\boot\\fonts\\wgl4_boot.ttf": "Boot\\Fonts\\wgl4_boot.ttf",
    "efi\\microsoft\\boot\\fonts\\segmono_boot.ttf": "Boot\\Fonts\\segmono_boot.ttf",
    "efi\\microsoft\\boot\\resources\\bootres.dll": "Boot\\Resources\\bootres.dll",
}


class Windows10(PipelineTestCase):
    windows = "10"

    @classmethod
    def setUpClass(cls):
        cls.h = MediaHost(cls.__name__, cls.windows).create()

    def test_qfwinre_media_and_pressel(self):
        h = self.h
        h.host.write_bytes(b"echo user\r\n", "ISO", "QFData", "autorun.cmd")
        h.host.write_bytes(b"mine\r\n", "ISO", "my-tools", "tool.txt")
        h.pressel_settings("set window apart\nset makeiso 1\n")
        run, window = h.media_build(COMMAND_LINE + "NoUSBLimit=1\n", extra=["--start-media-writer"])
        self.assertEqual(run.finished, ("Done", 0), run)
        self.assertIn("Copying booting files (0,3)", run.build_log, run)
        self.assertIn("Creating CD/UFD/ISO file layout", run.build_log, run)
        self.assertEqual(run.build_log[-1], "Build process completed successfully", run)

        tree = h.tree("ISO")
        wim = tree.pop("sources\\boot.wim")
        expected = {rel: tag(IMAGE, src) for rel, src in QFWINRE_TREE.items()}
        expected["QFData\\autorun.cmd"] = "echo user"
        expected["my-tools\\tool.txt"] = "mine"
        for rel in [r for r in tree if r.lower().startswith("qfdata\\qfwin")]:
            expected[rel] = tree[rel]  # the build text file, written by the build
        self.assertEqual(tree, expected)
        self.assertTrue(wim)
        self.assertIn("/Windows/System32/winpeshl.exe", h.wim_files("ISO", "sources", "boot.wim"))
        with open(h.host.path("etfsboot.com"), "rb") as f:
            self.assertEqual(text_of(f.read()), tag(IMAGE, "Boot\\DVD\\PCAT\\etfsboot.com"))
        with open(h.host.path("efisys.bin"), "rb") as f:
            self.assertEqual(text_of(f.read()), tag(IMAGE, "Boot\\DVD\\EFI\\en-US\\efisys_noprompt.bin"))
        self.assertIsNone(h.file("build"))

        cfg = utf16_values(h.host.read_bytes("pressel.cfg"), "CONFIG")
        self.assertEqual(cfg["BaseNEB"], "etfsboot.com,O")
        self.assertEqual(cfg["cdlabel"], "QFWINRE")
        self.assertEqual(cfg["prod"], "QFWinRE with Corvane V3")
        self.assertEqual(cfg["multipart"], "750")
        self.assertTrue(cfg["welcome"].startswith("Welcome to QFWinRE bootable media setup.\\n\\nThis wizard"), cfg)

        record = h.record()
        self.assertEqual(record[0], "start", record)
        self.assertTrue(record[1].startswith("command=") and record[1].endswith(" /nousblimit"), record)
        self.assertIn("pressel.exe", record[1].lower())
        self.assertEqual(record[2], "folder=" + PROG)
        for key in ("BaseNEB", "cdlabel", "prod", "multipart", "welcome"):
            self.assertIn("%s=%s" % (key, cfg[key]), record)
        # Moved apart from the builder's window onto its centre, its size kept.
        rect = [int(v) for v in next(r for r in record if r.startswith("rect="))[5:].split(",")]
        self.assertIsNotNone(window, run)
        self.assertEqual(rect[2] - rect[0], 480)
        self.assertEqual(rect[3] - rect[1], 360)
        self.assertEqual(rect[0], window[0] + (window[2] - window[0]) // 2 - 240)
        self.assertEqual(rect[1], window[1] + (window[3] - window[1]) // 2 - 180)
        self.assertIn("iso=0", record)
        self.assertEqual(record[-1], "end")

        iso = h.file("QFWINRE.iso")
        report = subprocess.run(["xorriso", "-indev", iso, "-report_el_torito", "plain", "-pvd_info",
                                 "-find", "/", "-type", "f"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                check=True).stdout.decode("utf-8", "replace")
        self.assertRegex(report, r"El Torito boot img :\s+1\s+BIOS\s+y\s+none")
        self.assertRegex(report, r"El Torito boot img :\s+2\s+UEFI\s+y\s+none")
        self.assertRegex(report, r"El Torito img path :\s+1\s+/etfsboot.com")
        self.assertRegex(report, r"El Torito img path :\s+2\s+/efisys.bin")
        self.assertRegex(report, r"Volume Id\s+:\s+QFWINRE")
        listed = {line.strip().strip("'").lstrip("/").replace("/", "\\").lower()
                  for line in report.splitlines() if line.strip().startswith("'/")}
        self.assertEqual(listed, {r.lower() for r in list(tree) + ["sources\\boot.wim", "etfsboot.com",
                                                                      "efisys.bin"]})

    def test_selected_images_and_a_folder_in_the_way(self):
        h = self.h
        selected = COMMAND_LINE + "[Options]\nWinRESource=1\n%s[Paths]\nWinRESourceWIM=C:\\selected.wim\n"
        # A 32-bit image on the 64-bit host, prefer host: only the image's files, the 32-bit loader.
        shutil.copy(os.path.join(FIXTURES, "winre10-19041-x86.wim"), h.c("selected.wim"))
        run, _ = h.media_build(selected % "WinREBootFiles=2\n")
        self.assertEqual(run.finished, ("Done", 0), run)
        self.assertIn("Copying booting files (2,2)", run.build_log, run)
        tree = {rel: text for rel, text in h.tree("ISO").items() if rel.lower().startswith(("boot", "efi"))}
        expected = {rel.replace("bootx64", "bootia32"): tag("image WinRE 10.0.19041 x86", src)
                    for rel, src in QFWINRE_TREE.items()}
        self.assertEqual(tree, expected)
        self.assertNotIn("Warning: One or more of the boot files are missing (media may not boot correctly)",
                         run.build_log)

        # No EFI boot manager in the image nor on the host: no efi folder, no warning.
        h.reset()
        shutil.copy(os.path.join(FIXTURES, "winre10-noefi-x64.wim"), h.c("selected.wim"))
        host_efi = h.c("windows", "Boot", "EFI", "bootmgr.efi")
        saved = h.c("simhost", "bootmgr.efi.saved")
        os.rename(host_efi, saved)
        try:
            run, _ = h.media_build(selected % "")
        finally:
            os.rename(saved, host_efi)
        self.assertEqual(run.finished, ("Done", 0), run)
        self.assertIsNone(h.file("ISO", "efi"))
        self.assertIsNone(h.file("ISO", "bootmgr.efi"))
        self.assertEqual(h.tree("ISO").get("Boot\\BCD"), tag("image WinRE 10.0.19041 x64 noefi", "Boot\\DVD\\PCAT\\BCD"))
        self.assertFalse([t for t in run.build_log if t.startswith("Warning:")], run)
        self.assertEqual(run.build_log[-1], "Build process completed successfully", run)

        # A folder where the WIM goes: the copy fails the unattended build with 8.
        h.reset()
        os.makedirs(os.path.join(h.host.path("ISO"), "sources", "boot.wim"))
        run, _ = h.media_build(COMMAND_LINE, extra=["--unattended"])
        failure = 'Error: Copy of winre.wim to "ISO\\Sources" folder failed.'
        self.assertEqual(run.finished, (failure, 2), run)
        self.assertEqual(run.code, 8, run)
        self.assertTrue([t for t in run.build_log if t.startswith(failure + " (0x")], run)
        self.assertEqual(run.build_log[-1], "Build process failed", run)

    def test_missing_ram_disk_image(self):
        h = self.h
        # Gone from the host and, by the build script, from the mounted image.
        host_sdi = h.c("windows", "Boot", "DVD", "PCAT", "BOOT.SDI")
        saved = h.c("simhost", "BOOT.SDI.saved")
        os.rename(host_sdi, saved)
        h.host.write_bytes(b'@echo off\r\ndel "%QFWinPE_MountPath%\\Windows\\Boot\\DVD\\PCAT\\BOOT.SDI"\r\n',
                           "config", "BuildScript.cmd")
        try:
            run, _ = h.media_build(COMMAND_LINE + "[Options]\nBuildScript=1\n")
        finally:
            os.rename(saved, host_sdi)
            os.remove(h.host.path("config", "BuildScript.cmd"))
        self.assertEqual(run.finished, ("Done", 0), run)
        self.assertInOrder(run.build_log, [
            "Creating CD/UFD/ISO file layout",
            "Warning: One or more of the boot files are missing (media may not boot correctly)",
            "  | C:\\QFWinPE\\ISO\\Boot\\boot.sdi", "Build process completed with warnings"], run)
        self.assertIsNone(h.file("ISO", "Boot", "BOOT.SDI"))
        self.assertIsNotNone(h.file("ISO", "sources", "boot.wim"))

    def test_boot_file(self):
        h = self.h
        run, _ = h.media_build(COMMAND_LINE, build_type=3)
        self.assertEqual(run.finished, ("Done", 0), run)
        self.assertIn("Creating boot file QFWinRE.bin", run.build_log, run)
        self.assertIn("Boot file created", run.build_log, run)
        tree = h.tree("ISO")
        size = sum(os.path.getsize(os.path.join(r, n)) for r, _, fs in os.walk(h.file("ISO")) for n in fs)
        megabytes = -(-(-(-size // 1024)) // 1024) + 30
        binary = h.host.path("QFWinRE.bin")
        self.assertEqual(os.path.getsize(binary), megabytes * 1024 * 1024)
        with open(binary, "rb") as f, open(h.file("VOLBOOT.F32"), "rb") as v:
            self.assertEqual(f.read(512), v.read(512))
        with open(h.c("simhost", "varnum", "QFWinRE.files"), encoding="utf-8") as f:
            self.assertEqual({l.lower() for l in f.read().splitlines()}, {r.lower() for r in tree})
        self.assertIsNone(h.file("tmpscript.run"))
        commands = [c.split("\t", 1)[1] for c in run.calls if c.startswith("varnumw\t")]
        self.assertEqual(commands[1:], [
            'add virtdrv "%s\\QFWinRE.bin" %d QFWinRE /b /fat32 /bs="%s\\volboot.f32"' % (PROG, megabytes, PROG),
            'open fs 0: "%s\\QFWinRE.bin"' % PROG, 'copy file "%s\\iso\\*.*" 0: /s /y' % PROG, "close 0:"], run)
        self.assertIn('\\win\\varnumw.exe" "C:\\QFWinPE\\tmpscript.run"', commands[0])

        # The command file boots it with the 64-bit Ignis of a 64-bit host.
        command = h.host.read_bytes("Boot QFWinRE Boot File.cmd").decode("utf-8")
        self.assertTrue(command.startswith("@echo off\r\n\r\n:: This script will boot the QFWinRE.bin boot file."),
                        command)
        os.remove(h.c("simhost", "calls.log"))
        h.host.run("/c", "C:\\QFWinPE\\Boot QFWinRE Boot File.cmd", exe="C:\\windows\\system32\\cmd.exe")
        with open(h.c("simhost", "calls.log"), encoding="utf-8", errors="replace") as f:
            started = [line.rstrip("\r\n") for line in f]
        self.assertTrue([c for c in started if c.startswith("ignis64\t") and c.endswith('"C:\\QFWinPE\\QFWinRE.bin"')],
                        started)

        # varnumw.exe failing: no boot file, the error, no command file.
        h.reset()
        os.makedirs(h.c("simhost", "varnum"), exist_ok=True)
        with open(h.c("simhost", "varnum", "config.txt"), "w") as f:
            f.write("set fail 1\n")
        run, _ = h.media_build(COMMAND_LINE, build_type=3)
        self.assertEqual(run.finished, ("Error: Boot file not created", 2), run)
        self.assertEqual(run.build_log[-2:], ["Error: Boot file not created", "Build process failed"], run)
        self.assertIsNone(h.file("QFWinRE.bin"))
        self.assertIsNone(h.file("Boot QFWinRE Boot File.cmd"))

    def test_qfwinpe_media_from_the_adk(self):
        h = self.h
        h.install_kit("adk10-19041")
        try:
            run, _ = h.media_build(COMMAND_LINE + "[Options]\nLanguagePack=de-de\n", project="qfwinpe")
            self.assertEqual(run.finished[1], 0, run)
            # Folder names as the build made them (ISO\\boot), compared without case.
            tree = {rel.lower(): text for rel, text in h.tree("ISO").items()}
            kit = "adk10-19041 amd64" + "\\Assessment and Deployment Kit\\Windows Preinstallation Environment\\amd64\\Media"
            for rel in ("bootmgr", "bootmgr.efi", "Boot\\boot.sdi", "EFI\\Boot\\bootx64.efi", "de-de\\bootmgr.exe.mui"):
                self.assertEqual(tree.get(rel.lower()), tag(kit, rel), tree)
            self.assertNotIn("boot\\bootfix.bin", tree)
            self.assertNotIn("fr-fr\\bootmgr.efi.mui", tree)
            for store in ("Boot\\BCD", "EFI\\Microsoft\\Boot\\BCD"):
                with open(h.file("ISO", *store.split("\\")), encoding="utf-8") as f:
                    self.assertIn("locale=de-de", f.read().splitlines(), store)
            bcd = [c for c in run.calls if c.startswith("bcdedit\t")]
            self.assertEqual(len(bcd), 2, run.calls)
            self.assertIn('/store "C:\\QFWinPE\\ISO\\boot\\BCD" /set {bootmgr} locale de-de', bcd[0])
            self.assertIn('/store "C:\\QFWinPE\\ISO\\EFI\\Microsoft\\Boot\\BCD" /set {bootmgr} locale de-de', bcd[1])
            oscdimg = "adk10-19041 amd64\\Assessment and Deployment Kit\\Deployment Tools\\amd64\\Oscdimg"
            with open(h.host.path("efisys.bin"), "rb") as f:
                self.assertEqual(text_of(f.read()), tag(oscdimg, "efisys_noprompt.bin"))
            self.assertIsNone(h.file("efisys_noprompt.bin"))
            cfg = utf16_values(h.host.read_bytes("pressel.cfg"), "CONFIG")
            self.assertEqual((cfg["BaseNEB"], cfg["cdlabel"]), ("etfsboot.com", "QFWINPE"))

            # The next build with the boot prompt: the language folder goes, bootfix.bin stays.
            run, _ = h.media_build(COMMAND_LINE + "[Options]\nBootPrompt=1\n", project="qfwinpe")
            self.assertEqual(run.finished[1], 0, run)
            self.assertIsNone(h.file("ISO", "de-de"))
            self.assertIsNotNone(h.file("ISO", "Boot", "bootfix.bin"))
            with open(h.host.path("efisys.bin"), "rb") as f:
                self.assertEqual(text_of(f.read()), tag(oscdimg, "efisys.bin"))
        finally:
            h.install_kit("--remove")


class Windows81(PipelineTestCase):
    """A Windows 8.1 host with its own 8.1 WinRE, and a 7 AIK."""
    windows = "8.1"

    @classmethod
    def setUpClass(cls):
        cls.h = MediaHost(cls.__name__, cls.windows).create()

    def test_own_winre_takes_the_hosts_files(self):
        h = self.h
        run, _ = h.media_build(COMMAND_LINE)
        self.assertEqual(run.finished, ("Done", 0), run)
        self.assertIn("Copying booting files (0,2)", run.build_log, run)
        tree = {rel: text for rel, text in h.tree("ISO").items() if rel.lower().startswith(("boot", "efi"))}
        self.assertEqual(tree, {rel: tag("host Windows 8.1", src) for rel, src in QFWINRE_TREE.items()})
        with open(h.host.path("efisys.bin"), "rb") as f:
            self.assertEqual(text_of(f.read()), tag("host Windows 8.1", "Boot\\DVD\\EFI\\en-US\\efisys_noprompt.bin"))

    def test_aik_media_for_x86(self):
        h = self.h
        h.install_kit("aik7")
        try:
            run, _ = h.media_build(COMMAND_LINE, project="qfwinpe", arch="x86")
        finally:
            h.install_kit("--remove")
        self.assertEqual(run.finished[1], 0, run)
        kit = "aik7 x86 Tools\\PETools\\x86"
        tree = {rel.lower(): text for rel, text in h.tree("ISO").items()}
        self.assertEqual(tree.get("bootmgr"), tag(kit, "bootmgr"))
        self.assertEqual(tree.get("boot\\boot.sdi"), tag(kit, "boot\\boot.sdi"))
        self.assertNotIn("boot\\bootfix.bin", tree)
        self.assertFalse([rel for rel in tree if rel.startswith("efi\\") or rel == "bootmgr.efi"], tree)
        with open(h.host.path("efisys.bin"), "rb") as f:
            self.assertEqual(text_of(f.read()), tag(kit, "boot\\efisys_noprompt.bin"))
        self.assertIsNone(h.file("efisys_noprompt.bin"))


if __name__ == "__main__":
    unittest.main()
