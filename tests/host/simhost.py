"""Driving simulated Windows hosts from integration tests.

A Host is a Wine prefix made by `./qf host new`, with the program folder
C:\\QFWinPE at host.program_folder. Tests run the real QFWinPE.exe (or a host
tool) with host.run(), then look at what a user would: the exit code, the
log, the message boxes the program showed (answered with their default
button and recorded by the host's launcher), and the files it wrote.
"""
import json
import os
import shutil
import subprocess
import tempfile
import unittest

ROOT = os.environ.get("QF_ROOT") or os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
QF = os.path.join(ROOT, "qf")
ARCH = os.environ.get("QF_HOST_ARCH", "x86")
WORK = os.environ.get("QF_HOST_WORK") or os.path.join(
    os.environ.get("QF_BUILD_DIR", os.path.join(ROOT, "build")), "hosts", "adhoc")


class Result:
    def __init__(self, code, output, dialogs):
        self.code = code
        self.output = output
        self.dialogs = dialogs

    def __repr__(self):
        return "Result(code=%r, dialogs=%r, output=%r)" % (self.code, self.dialogs, self.output[-2000:])


class DriveResult:
    def __init__(self, code, output, steps, calls):
        self.code = code
        self.output = output
        self.steps = steps
        self.calls = calls

    def step(self, command):
        """The recorded step of the first script line that reads command."""
        return next(s for s in self.steps if s["command"] == command)

    def failure(self):
        return next((s for s in self.steps if not s["ok"]), None)

    def __repr__(self):
        failed = self.failure()
        return "DriveResult(code=%r, failed=%r, calls=%r, output=%r)" % (
            self.code, failed, self.calls, self.output[-2000:])


class Host:
    def __init__(self, name, windows="10", arch=None):
        self.windows = windows
        self.arch = arch or ARCH
        self.dir = os.path.join(WORK, name)
        self.drive_c = os.path.join(self.dir, "drive_c")
        self.program_folder = os.path.join(self.drive_c, "QFWinPE")
        self._started = False

    def create(self):
        subprocess.run([QF, "host", "new", self.dir, "--windows", self.windows, "--arch", self.arch],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run([QF, "host", "start", self.dir], check=True)
        self._started = True
        return self

    def destroy(self):
        if self._started:
            subprocess.run([QF, "host", "stop", self.dir], check=False)
            self._started = False
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self.create()

    def __exit__(self, *exc):
        self.destroy()

    # Running programs ---------------------------------------------------
    def run(self, *args, exe=None, env=None, locale="en_US.UTF-8", timeout=300, close_dialogs=False, cwd=None,
            answers=None, press=None):
        """Runs the program (or exe, a Windows path) with args; returns Result.
        cwd, a Linux folder (one below drive_c is that folder of C:), is the
        program's current folder.
        locale is the user's locale (Wine takes it from LC_ALL, which wins
        over LANG when the environment already holds it). close_dialogs
        records the program's dialogs as {"title", "dialog": True, "controls":
        {id: text}} and closes them with Cancel. answers: rules for the
        message boxes, (title, text, n or "*", button) each (hostrun.cpp).
        press: wizard buttons pressed in turn instead of cancelling the
        wizard ("next,next,cancel"), each recorded with its page; or a list
        of such values and "TITLE=ID[@enabled]" dialog presses."""
        dialogs = os.path.join(self.drive_c, "simhost", "dialogs.log")
        if os.path.exists(dialogs):
            os.remove(dialogs)
        cmd = [QF, "run", "--host", self.dir]
        if exe:
            cmd += ["--exe", exe]
        if close_dialogs:
            cmd += ["--close-dialogs"]
        if answers:
            rules = os.path.join(self.dir, "answers.txt")
            with open(rules, "w", encoding="utf-8") as f:
                for rule in answers:
                    f.write("\t".join(str(part) for part in rule) + "\n")
            cmd += ["--answers", rules]
        for value in ([press] if isinstance(press, str) else press or []):
            cmd += ["--press", value]
        cmd += ["--"] + list(args)
        full_env = dict(os.environ)
        full_env["LC_ALL"] = full_env["LANG"] = locale
        full_env.update(env or {})
        # Output into a file, not a pipe: a process that outlives the run (the
        # DISM stand-in's mount holder) keeps Wine's stderr open.
        with tempfile.TemporaryFile() as output:
            p = subprocess.run(cmd, stdout=output, stderr=subprocess.STDOUT, env=full_env, timeout=timeout, cwd=cwd)
            output.seek(0)
            text = output.read().decode("utf-8", "replace")
        shown = []
        if os.path.exists(dialogs):
            with open(dialogs, encoding="utf-8") as f:
                shown = [json.loads(line) for line in f if line.strip()]
        return Result(p.returncode, text, shown)

    def set_dpi(self, dpi):
        """The screen's DPI (HKCU\\Control Panel\\Desktop LogPixels) for the next program starts."""
        subprocess.run(["bash", "-c", 'source "$0/simhost/host.sh"; source "$0/simhost/ui.sh"; qf_host_dpi "$1" "$2"',
                        ROOT, self.dir, str(dpi)], check=True)

    def drive(self, script, *args, exe=None, dpi=None, shots=None, notepad=None, locale="en_US.UTF-8",
              timeout=300):
        """Runs the program (or exe) under the host's UI driver (hostrun
        --script; the commands are listed in simhost/hostrun/UiDriver.cpp),
        with script as its text. dpi changes the host's screen DPI from then
        on; notepad is the host Notepad's settings ({"Edit": "old|new",
        "Mode": "exit"}); C:\\simhost\\calls.log starts empty. Returns
        DriveResult: the exit code (122: a step failed), the steps as
        recorded and the calls of the host's stand-ins."""
        simhost_dir = os.path.join(self.drive_c, "simhost")
        for name in ("calls.log", "uidrive.log", "notepad.cfg"):
            if os.path.exists(os.path.join(simhost_dir, name)):
                os.remove(os.path.join(simhost_dir, name))
        if notepad:
            with open(os.path.join(simhost_dir, "notepad.cfg"), "w", encoding="utf-8", newline="\r\n") as f:
                for key, value in notepad.items():
                    f.write("%s=%s\n" % (key, value))
        script_path = os.path.join(self.dir, "ui-script.txt")
        with open(script_path, "w", encoding="utf-8") as f:
            f.write(script)
        cmd = [QF, "ui", "--host", self.dir]
        if exe:
            cmd += ["--exe", exe]
        if dpi:
            cmd += ["--dpi", str(dpi)]
        if shots:
            cmd += ["--shots", shots]
        cmd += [script_path, "--"] + list(args)
        full_env = dict(os.environ)
        full_env["LC_ALL"] = full_env["LANG"] = locale
        p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=full_env, timeout=timeout)
        steps, calls = [], []
        log = os.path.join(simhost_dir, "uidrive.log")
        if os.path.exists(log):
            with open(log, encoding="utf-8") as f:
                steps = [json.loads(line) for line in f if line.strip()]
        if os.path.exists(os.path.join(simhost_dir, "calls.log")):
            with open(os.path.join(simhost_dir, "calls.log"), encoding="utf-8") as f:
                calls = [line.rstrip("\r\n") for line in f if line.strip()]
        return DriveResult(p.returncode, p.stdout.decode("utf-8", "replace"), steps, calls)

    # Files of the program folder ----------------------------------------
    def path(self, *parts):
        return os.path.join(self.program_folder, *parts)

    def read_bytes(self, *parts):
        with open(self.path(*parts), "rb") as f:
            return f.read()

    def write_bytes(self, data, *parts):
        target = self.path(*parts)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(data)

    def remove(self, *parts):
        os.remove(self.path(*parts))

    def log_bytes(self):
        p = self.path("QFWinPE.log")
        return self.read_bytes("QFWinPE.log") if os.path.exists(p) else None

    def log_lines(self):
        """The log's lines without signature and line ends; [] when absent."""
        data = self.log_bytes()
        if data is None:
            return []
        if data.startswith(b"\xef\xbb\xbf"):
            data = data[3:]
        return data.decode("utf-8").split("\r\n")[:-1] if data else []

    def log_texts(self):
        """The text of each log line, after the time (and level) part."""
        out = []
        for line in self.log_lines():
            out.append(line.split(" - ", 1)[1] if " - " in line else line)
        return [t.split("] - ", 1)[1] if t.startswith("[") and "] - " in t else t for t in out]


class HostTestCase(unittest.TestCase):
    """A test class with one host for all its tests (made once: ~3 s)."""
    windows = "10"
    arch = None

    @classmethod
    def setUpClass(cls):
        cls.host = Host(cls.__name__, cls.windows, cls.arch).create()

    @classmethod
    def tearDownClass(cls):
        cls.host.destroy()

    def setUp(self):
        # Each test starts without a log of earlier tests.
        for name in ("QFWinPE.log", "QFWinPE.ini", "DISM.log"):
            p = self.host.path(name)
            if os.path.exists(p):
                os.remove(p)
