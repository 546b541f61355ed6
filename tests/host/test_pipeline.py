#!/usr/bin/env python3
"""The build worker in simulated hosts: builddriver.exe runs the requirements
check and then the build on the wizard worker, shows the build's prompts as
message boxes that the host's launcher answers, and records every note. The
tests look at the log, the notes, the boxes, the DISM calls, the mount table
and the files left in the program folder."""
import json
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simhost import QF  # noqa: E402
from test_requirements import FIXTURES, RequirementsHost  # noqa: E402

COMMAND_LINE = "[General]\nUseDismAPI=0\n"
API = "[General]\nUseDismAPI=1\n"
MOUNT = "C:\\QFWinPE\\mount"
MOUNT_ERROR = "Error: Unable to mount WinRE image. (9,0xC1420127)"
PAUSE_TEXT = ("The build has been paused to allow the mounted image to be checked or modified. Just click OK if "
              "unsure what to do.\n\nClick OK to continue with the build.")


class BuildRun:
    def __init__(self, code, notes, log, dialogs, calls, mounts):
        self.code = code
        self.log = log
        self.dialogs = dialogs
        self.calls = calls
        self.mounts = mounts
        # The build's notes: those after the check's finished note.
        ends = [i for i, n in enumerate(notes) if n["kind"] == 2]
        self.check_notes = notes[:ends[0] + 1] if ends else notes
        self.notes = notes[ends[0] + 1:] if ends else []
        start = next((i for i, t in enumerate(log) if t.startswith("Creating Q")), len(log))
        self.build_log = log[start:]

    @property
    def finished(self):
        ends = [n for n in self.notes if n["kind"] == 2]
        return (ends[-1]["text"], ends[-1]["code"]) if ends else None

    def texts(self, code=0):
        return [n["text"] for n in self.notes if n["kind"] == 0 and n["code"] == code]

    def overall(self):
        return [n["overall"] for n in self.notes if n["kind"] == 1 and n["overall"] >= 0]

    def dism_calls(self, word):
        return [c for c in self.calls if word.lower() in c.lower()]

    def __repr__(self):
        return "BuildRun(code=%r, finished=%r, log=%r, dialogs=%r)" % (self.code, self.finished, self.build_log,
                                                                      self.dialogs)


class PipelineHost(RequirementsHost):
    def reset(self):
        super().reset()
        for name in ("build", "ISO", "mount"):
            p = self.host.path(name)
            if os.path.isdir(p):
                shutil.rmtree(p)
        for p in (self.c("simhost", "dism", "mounts.txt"), self.c("simhost", "calls.log")):
            if os.path.exists(p):
                os.remove(p)

    def mounts(self):
        p = self.c("simhost", "dism", "mounts.txt")
        if not os.path.exists(p):
            return []
        with open(p, encoding="utf-8") as f:
            return [line.strip() for line in f if line.strip()]

    def build(self, settings=COMMAND_LINE, faults=None, project="qfwinre", build_type=2, arch="amd64",
              unattended=False, answers=None, cancel_text=None, pause_write=None):
        self.settings(settings)
        if faults is not None:
            self.dism_faults(faults)
        for name in ("QFWinPE.log",):
            if os.path.exists(self.host.path(name)):
                os.remove(self.host.path(name))
        calls = self.c("simhost", "calls.log")
        if os.path.exists(calls):
            os.remove(calls)
        out = self.c("simhost", "notes.json")
        if os.path.exists(out):
            os.remove(out)
        args = ["C:\\simhost\\notes.json", "--project", project, "--type", str(build_type), "--arch", arch,
                "--build"]
        if unattended:
            args.append("--unattended")
        if cancel_text:
            args += ["--cancel-on-text", cancel_text]
        if pause_write:
            args += ["--on-pause-write", pause_write]
        r = self.host.run(*args, exe="C:\\simhost\\builddriver.exe", answers=answers)
        notes = []
        if os.path.exists(out):
            with open(out, encoding="utf-8") as f:
                notes = [json.loads(line) for line in f if line.strip()]
        if notes and notes[-1].get("config"):
            notes.pop()
        called = []
        if os.path.exists(calls):
            with open(calls, encoding="utf-8", errors="replace") as f:
                called = [line.rstrip("\r\n") for line in f]
        return BuildRun(r.code, notes, self.host.log_texts(), r.dialogs, called, self.mounts())

    def file(self, *parts):
        """The Linux path of a path below the program folder, its names matched ignoring case as
        Windows does; None when there is no such file or folder."""
        path = self.host.path()
        for part in parts:
            names = os.listdir(path) if os.path.isdir(path) else []
            match = [n for n in names if n.lower() == part.lower()]
            if not match:
                return None
            path = os.path.join(path, match[0])
        return path

    def wim_files(self, *parts):
        """The file names (paths in the image) of image 1 of a WIM of the host."""
        out = subprocess.run(["wimlib-imagex", "dir", self.file(*parts), "1"], check=True,
                             stdout=subprocess.PIPE).stdout.decode("utf-8", "replace")
        return [line.strip() for line in out.splitlines() if line.strip()]


def in_order(lines, expected):
    """The index of each expected text in lines, each after the one before; None when one is missing."""
    found, start = [], 0
    for text in expected:
        try:
            start = lines.index(text, start)
        except ValueError:
            return None
        found.append(start)
        start += 1
    return found


class PipelineTestCase(unittest.TestCase):
    windows = "10"

    @classmethod
    def setUpClass(cls):
        cls.h = PipelineHost(cls.__name__, cls.windows).create()

    @classmethod
    def tearDownClass(cls):
        cls.h.destroy()

    def setUp(self):
        self.h.reset()

    def assertInOrder(self, lines, expected, run):
        self.assertIsNotNone(in_order(lines, expected), "%r not in order in %r" % (expected, run))

    def assertEndsEarly(self, run, text, code):
        self.assertEqual(run.finished, (text, 2), run)
        self.assertEqual(run.code, code, run)
        self.assertFalse([t for t in run.build_log if t.startswith("Build process")], run)


class Windows10(PipelineTestCase):

    def test_success_in_both_dism_modes_with_a_pause(self):
        for mode, settings in (("command line", COMMAND_LINE), ("API", API)):
            with self.subTest(mode):
                self.h.reset()
                run = self.h.build(settings + "[Options]\nPauseBuild=1\n", pause_write="Windows\\paused.txt")
                self.assertEqual(run.finished, ("Done", 0), run)
                self.assertInOrder(run.build_log, [
                    "Creating QFWinRE build", "Build path: C:\\QFWinPE", "Copying WinRE image",
                    "Mounting WinRE image", "WinRE image file architecture: x64 [10.0.19041.1]",
                    "Configuring QFWinRE", "Finalizing build", "Build paused", "User prompt: Continue",
                    "Build resumed", "Saving WinRE image", "Unmounting WinRE image",
                    "Build process completed successfully"], run)
                self.assertEqual(run.build_log[-1], "Build process completed successfully", run)
                self.assertInOrder(run.texts(), [
                    "Copying WinRE image", "Mounting WinRE image", "Configuring QFWinRE", "Finalizing build",
                    "Build paused", "Saving WinRE image", "Preparing to unmount image", "Unmounting WinRE image"], run)
                self.assertEqual(run.texts(3), ["Build Paused|" + PAUSE_TEXT], run)
                # The frame's own overall values; the stages post theirs between them.
                self.assertInOrder(run.overall(), [5, 5, 43, 49, 50, 55, 98, 100], run)
                self.assertEqual(run.overall()[-2:], [98, 100], run)
                # Twenty-one steps while preparing to unmount, then the copy into the ISO tree (stage 4).
                preparing = run.notes.index(next(n for n in run.notes if n["text"] == "Preparing to unmount image"))
                steps = [n["position"] for n in run.notes[preparing + 1:preparing + 22]]
                self.assertEqual(steps, list(range(0, 101, 5)), run)
                self.assertTrue(any(n["kind"] == 1 and n["code"] == 4 and n["position"] == 100 for n in run.notes))
                self.assertEqual([(d["title"], d["text"], d["buttons"], d["answer"]) for d in run.dialogs],
                                 [("Build Paused", PAUSE_TEXT, [1], 1)], run)
                self.assertIn("/Windows/paused.txt", self.h.wim_files("ISO", "sources", "boot.wim"))
                self.assertFalse(os.path.exists(self.h.host.path("build")))
                self.assertEqual(run.mounts, [])

    def test_qfwinpe_from_the_kit(self):
        self.h.install_kit("adk10-19041")
        try:
            run = self.h.build(project="qfwinpe", arch="x86")
        finally:
            self.h.install_kit("--remove")
        self.assertEqual(run.finished, ("Done", 0), run)
        self.assertEqual(run.build_log[0], "Creating QFWinPE build (Architecture: x86)")
        self.assertIn("Copying WinPE files", run.build_log)
        self.assertTrue(any(t.startswith("WinPE image file architecture: x86 [") for t in run.build_log), run)
        self.assertIn("Unmounting WinPE image", run.build_log)
        self.assertTrue(os.path.isfile(self.h.file("ISO", "sources", "boot.wim")))

    def test_mount_failure_retried_cancelled_and_unattended(self):
        run = self.h.build(faults="fail mount-wim 1 exit=0xC1420127\n")
        self.assertEqual(run.finished, ("Done", 0), run)
        self.assertInOrder(run.build_log, [MOUNT_ERROR, "User prompt: Retry or Cancel operation",
                                           "User selected to retry the operation", "Mounting WinRE image",
                                           "Build process completed successfully"], run)
        self.assertEqual(len(run.dialogs), 1, run)
        box = run.dialogs[0]
        self.assertEqual((box["title"], box["buttons"], box["answer"]), ("Mount Error", [4, 2], 4))
        self.assertEqual(box["text"], "The WinRE image couldn't be mounted successfully.\n\nPlease make sure no "
                         "programs (e.g. Explorer) are currently accessing the mount folder and that the mount "
                         "folder is empty.\n\nMount folder:\nC:\\QFWinPE\\mount\n\nClick Retry to attempt another "
                         "mount or Cancel to abort.")

        self.h.reset()
        run = self.h.build(faults="fail mount-wim * exit=0xC1420127\n",
                           answers=[("Mount Error", "*", "*", "cancel")])
        self.assertEndsEarly(run, MOUNT_ERROR, 0)
        self.assertEqual(run.build_log[-1], "User selected to cancel the operation", run)
        self.assertEqual([d["answer"] for d in run.dialogs], [2])

        self.h.reset()
        run = self.h.build(faults="fail mount-wim * exit=0xC1420127\n", unattended=True)
        self.assertEndsEarly(run, MOUNT_ERROR, 200)
        self.assertEqual(run.build_log[-1], "Operation canceled", run)
        self.assertNotIn("User prompt: Retry or Cancel operation", run.build_log)
        self.assertEqual(run.dialogs, [])
        self.assertEqual(run.texts(2), [])

    def test_unmount_retried_twice_cleans_up(self):
        run = self.h.build(faults="fail unmount-wim 1 exit=5\nfail unmount-wim 2 exit=5\n")
        self.assertEqual(run.finished, ("Done", 0), run)
        error = "Error: Unable to successfully unmount WinRE image. (9,0x5)"
        retry = "User selected to retry the operation"
        self.assertInOrder(run.build_log, [error, retry, "Unmounting WinRE image", error, retry,
                                           "Performing cleanup", "Build process completed successfully"], run)
        self.assertEqual(run.build_log.count("Performing cleanup"), 1, run)
        self.assertEqual(len(run.dism_calls("/Unmount-Wim")), 2, run.calls)
        self.assertEqual([d["title"] for d in run.dialogs], ["Unmount Error"] * 2)
        self.assertEqual(run.mounts, [])

    def test_unattended_unmount_failure_and_the_next_run(self):
        run = self.h.build(faults="fail unmount-wim 1 exit=5\n", unattended=True)
        self.assertEndsEarly(run, "Error: Unable to successfully unmount WinRE image. (9,0x5)", 203)
        self.assertEqual(len(run.mounts), 1, run.mounts)
        self.assertTrue(run.mounts[0].startswith(MOUNT + "|C:\\QFWinPE\\build\\winre.wim|"), run.mounts)
        self.assertNotEqual(run.mounts[0].rsplit("|", 1)[1], "0", "no holder: %r" % run.mounts)
        # The mount holds build\winre.wim as DISM does; the next run cleans up before its copy.
        with open(self.h.c("simhost", "dism", "config.txt"), "w"):
            pass
        run = self.h.build(unattended=True)
        self.assertEqual((run.finished, run.code), (("Done", 0), 0), run)
        self.assertInOrder(run.build_log, ["Mount point in use: " + MOUNT, "Performing cleanup",
                                           "Copying WinRE image", "Build process completed successfully"], run)
        unmount = run.calls.index(run.dism_calls("/Unmount-Wim")[0])
        cleanup = run.calls.index(run.dism_calls("/Cleanup-Wim")[0])
        mount = run.calls.index(run.dism_calls("/Mount-Wim")[0])
        self.assertLess(unmount, cleanup)
        self.assertLess(cleanup, mount)
        self.assertEqual(run.mounts, [])

    def test_stale_table_row_only(self):
        os.makedirs(self.h.host.path("mount", "Windows"))
        with open(self.h.c("simhost", "dism", "mounts.txt"), "w") as f:
            f.write(MOUNT + "|C:\\QFWinPE\\build\\winre.wim|1|rw|10.0.19041.1\n")
        run = self.h.build()
        self.assertEqual(run.finished, ("Done", 0), run)
        self.assertInOrder(run.build_log, ["Mount point in use: " + MOUNT, "Performing cleanup",
                                           "Copying WinRE image", "Mounting WinRE image"], run)
        self.assertEqual(run.mounts, [])

    def test_failed_save_still_unmounts_and_skips_optimizing(self):
        run = self.h.build(COMMAND_LINE + "[Options]\nOptimizeWIM=1\n", faults="fail commit-wim 1 exit=5\n",
                           unattended=True)
        self.assertEqual(run.finished, ("Error: Unable to save WinRE image.", 2), run)
        self.assertEqual(run.code, 202)
        self.assertInOrder(run.build_log, ["Error: Unable to successfully save WinRE image (9,0x5)",
                                           "Unmounting WinRE image", "Build process failed"], run)
        self.assertNotIn("Optimizing WIM", run.build_log)
        self.assertIn("Preparing to unmount image", run.texts())
        self.assertEqual(run.build_log[-1], "Build process failed")
        self.assertIsNone(self.h.file("ISO", "Sources", "boot.wim"))
        self.assertEqual(run.mounts, [])

    def test_session_failure_discards(self):
        run = self.h.build(API, faults="fail open-session 1 exit=5\n", unattended=True)
        self.assertEqual(run.finished, ("Error: Unable to open DISM session. (9,0x80070005)", 2), run)
        self.assertEqual(run.code, 31)
        self.assertInOrder(run.build_log, ["Error: Unable to open DISM session. (9,0x80070005)",
                                           "WinRE image not saved", "Unmounting WinRE image",
                                           "Build process failed"], run)
        self.assertEqual(run.dism_calls("DismCommitImage"), [])
        self.assertEqual(run.mounts, [])

    def test_cancel_while_mounting(self):
        run = self.h.build(faults="set progress-ms 1500\n", cancel_text="Mounting")
        self.assertEqual(run.finished, ("Done", 1), run)
        self.assertInOrder(run.build_log, ["Mounting WinRE image", "WinRE image not saved",
                                           "Unmounting WinRE image", "Build process canceled"], run)
        self.assertNotIn("Saving WinRE image", run.build_log)
        self.assertIsNone(self.h.file("ISO", "Sources", "boot.wim"))
        self.assertFalse(os.path.exists(self.h.host.path("build")))

    def test_optimize(self):
        run = self.h.build(COMMAND_LINE + "[Options]\nOptimizeWIM=1\n")
        self.assertEqual(run.finished, ("Done", 0), run)
        self.assertInOrder(run.build_log, ["Unmounting WinRE image", "Optimizing WIM",
                                           "Build process completed successfully"], run)
        self.assertEqual(len(run.dism_calls("/Export-Image")), 1, run.calls)

        self.h.reset()
        shutil.copy(os.path.join(FIXTURES, "two-images.wim"), self.h.c("two-images.wim"))
        run = self.h.build(COMMAND_LINE + "[Options]\nOptimizeWIM=1\nWinRESource=1\n"
                           "[Paths]\nWinRESourceWIM=C:\\two-images.wim\n")
        self.assertEqual(run.finished, ("Done", 0), run)
        self.assertInOrder(run.build_log, ["Optimizing WIM", "  | Warning: Unable to successfully optimize WIM (12,0x0)",
                                           "  | WIM contains multiple indexes",
                                           "Build process completed with warnings"], run)

    def test_early_ends(self):
        run = self.h.build(API, faults="fail initialize 1 exit=740\n", unattended=True)
        self.assertEndsEarly(run, "Error: DISM initialization failed.", 30)

        self.h.reset()
        os.makedirs(self.h.host.path("build", "winre.wim", "inside"))
        run = self.h.build(unattended=True)
        self.assertEndsEarly(run, "Error: Copy of winre.wim to build folder failed.", 8)
        self.assertIn("Error: Copy of winre.wim to build folder failed. (0x5)", run.build_log)
        self.assertTrue(os.path.isdir(self.h.host.path("build", "winre.wim")))

        self.h.reset()
        os.makedirs(self.h.host.path("ISO", "Sources", "boot.wim"))
        run = self.h.build(unattended=True)
        self.assertEqual(run.finished, ("Error: Copy of winre.wim to \"ISO\\Sources\" folder failed.", 2), run)
        self.assertEqual(run.code, 8)
        self.assertEqual(run.build_log[-1], "Build process failed")
        self.assertFalse(os.path.exists(self.h.host.path("build")))


class Windows7(PipelineTestCase):
    windows = "7"

    def test_dism_6_1_cannot_optimize(self):
        run = self.h.build("[Options]\nOptimizeWIM=1\n")
        self.assertEqual(run.finished, ("Done", 0), run)
        self.assertInOrder(run.build_log, ["Optimizing WIM", "  | Warning: Unable to successfully optimize WIM (11,0x0)",
                                           "  | Not supported by version of DISM being used",
                                           "Build process completed with warnings"], run)


if __name__ == "__main__":
    unittest.main()
