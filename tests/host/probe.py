"""The host probe: a small test program (tests/host/probe) that runs one WIM
information or WinRE location operation inside a simulated host and writes
what it found as NAME=VALUE lines."""
import os
import shutil

from simhost import ARCH, ROOT

BUILD = os.environ.get("QF_BUILD_DIR", os.path.join(ROOT, "build"))
TEST_BIN = os.path.join(BUILD, "i686" if ARCH == "x86" else "x86_64", "tests-bin")
PROBE = os.path.join(TEST_BIN, "hostprobe.exe")


def install(host):
    shutil.copy(PROBE, os.path.join(host.drive_c, "simhost", "hostprobe.exe"))


def run(host, *args):
    """Runs the probe; returns (values, log lines)."""
    out = os.path.join(host.drive_c, "simhost", "probe.txt")
    log = os.path.join(host.drive_c, "simhost", "probe.log")
    for p in (out, log):
        if os.path.exists(p):
            os.remove(p)
    result = host.run("C:\\simhost\\probe.txt", *args, exe="C:\\simhost\\hostprobe.exe")
    assert result.code == 0, result
    values = {}
    with open(out, encoding="utf-8") as f:
        for line in f.read().splitlines():
            name, _, value = line.partition("=")
            values[name] = value
    lines = []
    if os.path.exists(log):
        with open(log, "rb") as f:
            data = f.read()
        if data.startswith(b"\xef\xbb\xbf"):
            data = data[3:]
        for line in data.decode("utf-8").split("\r\n"):
            if " - " in line:
                text = line.split(" - ", 1)[1]
                lines.append(text.split("] - ", 1)[1] if text.startswith("[") and "] - " in text else text)
    return values, lines
