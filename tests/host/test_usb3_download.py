#!/usr/bin/env python3
"""The USB 3 driver download in one Windows 7 host: builddriver.exe --usb3
runs the download worker on the wizard slot against the loopback server
(tests/host/usb3server.py) and answers the licence question, or opens the
licence dialog for a UI-driver script; the real wizard is walked from the
requirements check through the download and its dialog to a finished build.
The tests look at the notes, the log lines, the requests the server saw, the
dialog's controls and the files left in the program folder."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simhost import QF, HostTestCase, ROOT  # noqa: E402
import probe  # noqa: E402
from usb3server import Usb3Server  # noqa: E402

MAKE = os.path.join(ROOT, "simhost", "usb3", "make_archive.py")
with open(os.path.join(ROOT, "simhost", "usb3", "Win7PEUSB3.zip"), "rb") as f:
    ARCHIVE = f.read()
PATH = "/downloads/thirdparty/Win7PEUSB3.zip"
COMPLETE = "Extraction of USB 3 drivers complete."
FAILED = "Error: USB 3 drivers download and extraction unsuccessful."
DECLINED = "USB 3 drivers not extracted (user declined)."
TITLE = "QFWinPE/RE Builder"
LICENCE = "License Agreements"
# Controls of the licence dialog.
TEXT, ACCEPT, DECLINE = 1231, 1232, 1233
# The wizard from its start to the USB 3 page, which follows a passed check by itself.
TO_USB3 = ['timeout 120', 'window "%s"' % TITLE, 'page 132', 'press next', 'page 107', 'press next', 'page 144',
           'text 108:1012 "Build requirements passed"']


def variant(name):
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "v.zip")
        subprocess.run([sys.executable, MAKE, out, "--variant", name], check=True)
        with open(out, "rb") as f:
            return f.read()


def tree(folder):
    """Relative path (with "/") to bytes of every file below folder."""
    out = {}
    for base, _, files in os.walk(folder):
        for name in files:
            p = os.path.join(base, name)
            with open(p, "rb") as f:
                out[os.path.relpath(p, folder).replace(os.sep, "/")] = f.read()
    return out


def quoted(text):
    """text as one token of a UI-driver script."""
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"').replace("\r", "\\r").replace("\n", "\\n")


def eula_of(data):
    import io
    import zipfile
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        return z.read("eula.txt")


def archive_tree(data):
    import io
    import zipfile
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        return {i.filename: z.read(i) for i in z.infolist() if not i.is_dir()}


class Usb3DownloadTest(HostTestCase):
    windows = "7"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        shutil.copy(os.path.join(probe.TEST_BIN, "builddriver.exe"), os.path.join(cls.host.drive_c, "simhost"))
        # The maker's programs, so that the wizard's requirements check passes.
        subprocess.run([QF, "host", "install-programs", cls.host.dir, "--suite"], check=True,
                       stdout=subprocess.DEVNULL)

    def setUp(self):
        super().setUp()
        for name in ("Win7PEUSB3.zip", "Win7PEUSB3.zip.partial"):
            p = self.host.path(name)
            if os.path.isdir(p):
                shutil.rmtree(p)
            elif os.path.exists(p):
                os.remove(p)
        for name in ("Drivers_Win7PEUSB3", "Drivers_Win7PEUSB3.partial"):
            shutil.rmtree(self.host.path(name), ignore_errors=True)

    def settings(self, server, digest=None, *more):
        lines = ["[General]", "WebSite=http://127.0.0.1:%d/" % server.port] + list(more)
        if digest is not None:
            lines.append("Win7PEUSB3SHA256=" + digest)
        self.host.write_bytes(("\r\n".join(lines) + "\r\n").encode(), "QFWinPE.ini")

    def notes(self):
        with open(os.path.join(self.host.drive_c, "simhost", "notes.json"), encoding="utf-8") as f:
            notes = [json.loads(line) for line in f if line.strip()]
        self.assertTrue(notes[-1].get("config"), notes[-1])
        return notes[:-1]

    def download(self, server, *extra, digest=None, script=None):
        """builddriver --usb3 with extra; with script (UI-driver lines) it runs under the UI driver."""
        self.settings(server, digest)
        notes_path = os.path.join(self.host.drive_c, "simhost", "notes.json")
        if os.path.exists(notes_path):
            os.remove(notes_path)
        args = ("C:\\simhost\\notes.json", "--usb3") + extra
        if script is None:
            r = self.host.run(*args, exe="C:\\simhost\\builddriver.exe")
        else:
            r = self.host.drive("\n".join(script) + "\n", *args, exe="C:\\simhost\\builddriver.exe")
            self.assertEqual(0, r.code, r)
        return r, self.notes()

    def wizard(self, lines):
        if os.path.exists(self.host.path("QFWinPE.log")):
            os.remove(self.host.path("QFWinPE.log"))
        r = self.host.drive("\n".join(lines) + "\n", timeout=600)
        self.assertEqual(0, r.code, r)
        return r

    def finished(self, notes):
        ends = [n for n in notes if n["kind"] == 2]
        self.assertEqual(1, len(ends), notes)
        self.assertIs(ends[0], notes[-1])
        return ends[0]["code"], ends[0]["text"]

    def assert_nothing_left(self):
        for name in ("Win7PEUSB3.zip", "Win7PEUSB3.zip.partial", "Drivers_Win7PEUSB3", "Drivers_Win7PEUSB3.partial"):
            self.assertFalse(os.path.exists(self.host.path(name)), name)

    def test_accepted_download_then_reuse(self):
        with Usb3Server("ok", ARCHIVE) as server:
            _, notes = self.download(server, "--licence", "accept")
            self.assertEqual([{"path": PATH, "agent": "QFWinPE Builder Agent", "accept": "*/*"}], server.requests)
        self.assertEqual((0, COMPLETE), self.finished(notes))
        statuses = [n["text"] for n in notes if n["kind"] == 0]
        self.assertEqual(["Preparing to download", "Downloading", "Download complete", "Extracting license",
                          "Waiting for user to accept or decline licenses...", "Extracting drivers"], statuses)
        self.assertEqual(4, [n for n in notes if n["kind"] == 0][4]["code"])
        positions = [n["position"] for n in notes if n["kind"] == 1 and n["code"] == 0]
        self.assertEqual(sorted(positions), positions)
        self.assertEqual(100, positions[-1])
        self.assertEqual([10, 11], [n["code"] for n in notes if n["kind"] == 1 and n["code"] != 0])
        texts = self.host.log_texts()
        expected = ["Preparing to download USB 3 drivers", "Download file name: Win7PEUSB3.zip",
                    "Download file size: %d" % len(ARCHIVE), "Download complete",
                    "User prompt: Accept or decline licenses", "User accepted", COMPLETE]
        self.assertEqual(expected, [t for t in texts if t in expected])
        self.assertEqual(ARCHIVE, self.host.read_bytes("Win7PEUSB3.zip"))
        self.assertEqual(archive_tree(ARCHIVE), tree(self.host.path("Drivers_Win7PEUSB3")))
        self.assertFalse(os.path.exists(self.host.path("Win7PEUSB3.zip.partial")))
        self.assertFalse(os.path.exists(self.host.path("Drivers_Win7PEUSB3.partial")))

        # The folder deleted: the kept archive is checked and used, with no request.
        shutil.rmtree(self.host.path("Drivers_Win7PEUSB3"))
        with Usb3Server("ok", ARCHIVE) as server:
            _, notes = self.download(server, "--licence", "accept")
            self.assertEqual([], server.requests)
        self.assertEqual((0, COMPLETE), self.finished(notes))
        self.assertEqual(100, [n for n in notes if n["kind"] == 1][0]["position"])
        self.assertEqual(archive_tree(ARCHIVE), tree(self.host.path("Drivers_Win7PEUSB3")))

    def test_server_modes(self):
        cases = [
            ("404", FAILED, "Error: Download file verification failed (SHA-256)"),
            ("other", FAILED, "Error: Download file verification failed (SHA-256)"),
            ("truncated", FAILED, "Error: Download file verification failed (SHA-256)"),
            ("reset", FAILED, "Error: An error occurred during download"),
            ("refused", "Error: Unable to open download URL.", "Error: Unable to open download URL."),
        ]
        for mode, final, line in cases:
            with self.subTest(mode=mode):
                self.setUp()
                with Usb3Server(mode, ARCHIVE) as server:
                    _, notes = self.download(server, "--licence", "accept")
                self.assertEqual((2, final), self.finished(notes))
                texts = self.host.log_texts()
                self.assertIn(line, texts)
                self.assertEqual(final, texts[-1] if mode != "refused" else texts[-3])
                if mode == "refused":
                    self.assertEqual(["  | http://127.0.0.1:%d%s" % (server.port, PATH),
                                      "  | ftp://127.0.0.1/thirdparty/Win7PEUSB3.zip"], texts[-2:])
                self.assert_nothing_left()

    def test_no_length_planted_archive_and_partial_folder(self):
        with Usb3Server("nolength", ARCHIVE) as server:
            _, notes = self.download(server, "--licence", "accept")
        self.assertEqual((0, COMPLETE), self.finished(notes))
        self.assertIn("Warning: Error obtaining download file size", self.host.log_texts())

        self.setUp()
        self.host.write_bytes(variant("other"), "Win7PEUSB3.zip")
        with Usb3Server("ok", ARCHIVE) as server:
            _, notes = self.download(server, "--licence", "accept")
            self.assertEqual([], server.requests)
        self.assertEqual((2, FAILED), self.finished(notes))
        self.assert_nothing_left()
        with Usb3Server("ok", ARCHIVE) as server:
            _, notes = self.download(server, "--licence", "accept")
            self.assertEqual(1, len(server.requests))
        self.assertEqual((0, COMPLETE), self.finished(notes))

        self.setUp()
        os.makedirs(self.host.path("Win7PEUSB3.zip.partial"))
        with Usb3Server("ok", ARCHIVE) as server:
            _, notes = self.download(server, "--licence", "accept")
        self.assertEqual((2, "Error: Unable to open destination file."), self.finished(notes))

    def test_decline_and_cancel(self):
        for extra, code, final in ((("--licence", "decline"), 0, "USB 3 drivers not extracted (user declined)."),
                                   (("--licence", "cancel"), 1, "USB 3 drivers aborted (user canceled)."),
                                   (("--licence", "accept", "--cancel-before-answer"), 1,
                                    "USB 3 drivers aborted (user canceled).")):
            with self.subTest(extra=extra):
                self.setUp()
                with Usb3Server("ok", ARCHIVE) as server:
                    _, notes = self.download(server, *extra)
                self.assertEqual((code, final), self.finished(notes))
                self.assert_nothing_left()
        self.setUp()
        with Usb3Server("slow", ARCHIVE) as server:
            _, notes = self.download(server, "--licence", "accept", "--cancel-on-text", "Downloading")
        self.assertEqual((1, "USB 3 drivers aborted (user canceled)."), self.finished(notes))
        self.assert_nothing_left()

    def test_program_imports_neither_internet_nor_new_hashing_library(self):
        # Both are bound at run time: the hashing library would stop XP starts,
        # and a static import of the internet library loads from the program folder.
        for arch in ("i686", "x86_64"):
            exe = os.path.join(probe.BUILD, arch, "bin", "QFWinPE.exe")
            if not os.path.exists(exe):
                continue
            out = subprocess.run(["%s-w64-mingw32-objdump" % arch, "-p", exe], capture_output=True, text=True,
                                 check=True).stdout
            names = [line.split(":", 1)[1].strip().upper() for line in out.splitlines() if "DLL Name:" in line]
            self.assertIn("ADVAPI32.DLL", names)
            self.assertNotIn("WININET.DLL", names)
            self.assertNotIn("BCRYPT.DLL", names)
            self.assertFalse([n for n in names if n.startswith("ZLIB")], names)

    def test_archive_variants(self):
        import hashlib
        for name, line in (("noeula", "Error: Unable to extract license file"),
                           ("zip64", "Error: Unable to get NameSpace for Zip file"),
                           ("dotdot", "Error: Unable to complete file extraction (123)"),
                           ("badcrc", "Error: Unable to complete file extraction (23)"),
                           ("method12", "Error: Unable to complete file extraction (50)")):
            with self.subTest(variant=name):
                self.setUp()
                data = variant(name)
                with Usb3Server("ok", data) as server:
                    _, notes = self.download(server, "--licence", "accept", digest=hashlib.sha256(data).hexdigest())
                self.assertEqual((2, FAILED), self.finished(notes))
                self.assertIn(line, self.host.log_texts())
                self.assert_nothing_left()
                self.assertFalse(os.path.exists(os.path.join(self.host.drive_c, "x")))
                if name == "zip64":
                    self.assertIn("Error: Unable to extract license file", self.host.log_texts())

    def test_served_archive_is_what_its_script_makes(self):
        # The program's default digest is the committed archive's; the script
        # that the variants come from must still make it byte for byte.
        self.assertEqual(ARCHIVE, variant("ok"))

    def test_licence_dialog_with_short_and_long_agreements(self):
        """The dialog opened by builddriver over a window of its own: too short a text
        leaves only DECLINE; the floor and a text beyond the limit can be accepted."""
        import hashlib
        cases = [
            ("eula25", False, ['state %d disabled unchecked' % ACCEPT, 'text %d ""' % TEXT, 'press cancel'],
             (0, DECLINED)),
            ("eula26", True, ['state %d enabled' % ACCEPT, 'click %d' % ACCEPT, 'press ok'], (0, COMPLETE)),
            ("eula70000", True, ['state %d enabled' % ACCEPT, 'click %d' % ACCEPT, 'press ok'], (0, COMPLETE)),
        ]
        for name, loaded, steps, end in cases:
            with self.subTest(variant=name):
                self.setUp()
                data = variant(name)
                # The checked choice has the focus, not the text (it would show selected, scrolled to its end).
                script = ['timeout 60', 'window "%s"' % LICENCE, 'state %d checked focused' % DECLINE,
                          'state %d unfocused' % TEXT, 'buttons ok=off']
                if loaded:
                    # Read in text mode (CR LF as LF), at most 64,000 bytes.
                    text = eula_of(data).replace(b"\r\n", b"\n")[:64000].decode("cp1252")
                    script.append("text %d %s" % (TEXT, quoted(self.shown(text))))
                script += steps + ['gone "%s"' % LICENCE, 'exit 0']
                with Usb3Server("ok", data) as server:
                    _, notes = self.download(server, "--licence", "dialog", script=script,
                                             digest=hashlib.sha256(data).hexdigest())
                self.assertEqual(end, self.finished(notes))
                if end[1] == COMPLETE:
                    self.assertEqual(archive_tree(data), tree(self.host.path("Drivers_Win7PEUSB3")))
                else:
                    self.assert_nothing_left()

    def shown(self, text):
        """A licence text as the rich edit gives it back."""
        return text.replace("\n", "\r\n")

    def test_wizard_accepts_in_the_dialog_then_builds(self):
        eula = eula_of(ARCHIVE).replace(b"\r\n", b"\n").decode("cp1252")
        with Usb3Server("ok", ARCHIVE) as server:
            self.settings(server, None, "UseDismAPI=0")
            r = self.wizard(TO_USB3 + [
                'press 1079', 'window "%s"' % LICENCE, 'text %d %s' % (TEXT, quoted(self.shown(eula))),
                'state %d checked focused' % DECLINE, 'state %d enabled unchecked' % ACCEPT, 'buttons ok=off',
                'click %d' % ACCEPT, 'state %d checked' % ACCEPT, 'buttons ok=on', 'press ok',
                'gone "%s"' % LICENCE, 'window "%s"' % TITLE, 'page 109', 'press next', 'page 133',
                'press next', 'page 134', 'timeout 300', 'page 135', 'text 1030 "Build finished successfully."',
                'press finish', 'exit 0'])
            self.assertEqual(1, len(server.requests), r)
        texts = self.host.log_texts()
        self.assertIn(COMPLETE, texts)
        self.assertIn("Build process completed successfully", texts)
        self.assertEqual(ARCHIVE, self.host.read_bytes("Win7PEUSB3.zip"))
        self.assertEqual(archive_tree(ARCHIVE), tree(self.host.path("Drivers_Win7PEUSB3")))
        self.assertEqual(["c:\\qfwinpe\\drivers_win7peusb3\\x64\\usb3hub.inf",
                          "c:\\qfwinpe\\drivers_win7peusb3\\x64\\usb3xhci.inf"], self.image_drivers())
        # Drivers in place: the next run goes from the check to the build type page.
        with Usb3Server("ok", ARCHIVE) as server:
            self.settings(server, None, "UseDismAPI=0")
            self.wizard(TO_USB3[:6] + ['page 109', 'text 108:1012 "Build requirements passed"', 'press cancel',
                                       'exit 0'])
            self.assertEqual([], server.requests)

    def test_wizard_close_box_declines(self):
        with Usb3Server("ok", ARCHIVE) as server:
            self.settings(server, None, "UseDismAPI=0")
            self.wizard(TO_USB3 + ['press 1079', 'window "%s"' % LICENCE, 'close "%s"' % LICENCE,
                                   'gone "%s"' % LICENCE, 'window "%s"' % TITLE, 'page 109', 'press cancel',
                                   'exit 0'])
        texts = self.host.log_texts()
        self.assertIn("User declined", texts)
        self.assertIn(DECLINED, texts)
        self.assert_nothing_left()

    def image_drivers(self):
        """The sources of the drivers in the built image, as the host's DISM recorded them."""
        iso = self.host.path("ISO")
        wim = next(os.path.join(base, n) for base, _, names in os.walk(iso) for n in names
                   if n.lower() == "boot.wim")
        out = subprocess.run(["wimlib-imagex", "extract", wim, "1", "/Windows/INF/simhost-drivers.txt",
                              "--to-stdout"], check=True, stdout=subprocess.PIPE).stdout.decode("utf-8")
        return sorted(line.split("\t", 1)[1].lower() for line in out.splitlines() if "\t" in line)


if __name__ == "__main__":
    unittest.main()
