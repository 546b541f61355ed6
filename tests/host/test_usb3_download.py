#!/usr/bin/env python3
"""The USB 3 driver download in one Windows 7 host: builddriver.exe --usb3
runs the download worker on the wizard slot against the loopback server
(tests/host/usb3server.py) and answers the licence question. The tests look
at the notes, the log lines, the requests the server saw and the files left
in the program folder."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simhost import HostTestCase, ROOT  # noqa: E402
import probe  # noqa: E402
from usb3server import Usb3Server  # noqa: E402

MAKE = os.path.join(ROOT, "simhost", "usb3", "make_archive.py")
with open(os.path.join(ROOT, "simhost", "usb3", "Win7PEUSB3.zip"), "rb") as f:
    ARCHIVE = f.read()
PATH = "/downloads/thirdparty/Win7PEUSB3.zip"
COMPLETE = "Extraction of USB 3 drivers complete."
FAILED = "Error: USB 3 drivers download and extraction unsuccessful."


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

    def download(self, server, *extra, digest=None):
        lines = ["[General]", "WebSite=http://127.0.0.1:%d/" % server.port]
        if digest is not None:
            lines.append("Win7PEUSB3SHA256=" + digest)
        self.host.write_bytes(("\r\n".join(lines) + "\r\n").encode(), "QFWinPE.ini")
        notes_path = os.path.join(self.host.drive_c, "simhost", "notes.json")
        if os.path.exists(notes_path):
            os.remove(notes_path)
        r = self.host.run("C:\\simhost\\notes.json", "--usb3", *extra, exe="C:\\simhost\\builddriver.exe")
        with open(notes_path, encoding="utf-8") as f:
            notes = [json.loads(line) for line in f if line.strip()]
        self.assertTrue(notes[-1].get("config"), notes[-1])
        return r, notes[:-1]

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


if __name__ == "__main__":
    unittest.main()
