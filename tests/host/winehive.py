#!/usr/bin/env python3
"""Reads Wine's text hive files ("WINE REGISTRY Version 2"), the format that
hives saved in the simulated hosts have, also straight from an image of a
WIM file (extracted with wimlib).

    hive = read_wim_hive(wim, "/Windows/System32/config/SOFTWARE")
    hive.value("Quillfen Labs\\\\QFLauncher", "CVWPath")  -> ("sz", "C:\\\\...")
Key paths are relative to the hive root and compared without case."""
import os
import re
import subprocess
import tempfile

_KEY = re.compile(r'^\[(.*)\](?:\s+\d+)?\s*$')


def _unescape(text, i=0, end_quote=True):
    """Decodes a quoted string starting after its opening quote; returns (text, index after it)."""
    out = []
    while i < len(text):
        c = text[i]
        if c == '"' and end_quote:
            return "".join(out), i + 1
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            simple = {"\\": "\\", '"': '"', "n": "\n", "r": "\r", "t": "\t", "0": "\0", "a": "\a", "b": "\b",
                      "v": "\v", "f": "\f", "e": "\x1b"}
            if n == "x":
                m = re.match(r"[0-9a-fA-F]{1,4}", text[i + 2:])
                out.append(chr(int(m.group(0), 16)))
                i += 2 + len(m.group(0))
                continue
            out.append(simple.get(n, n))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out), i


def _key_name(raw):
    name, _ = _unescape(raw, 0, end_quote=False)
    return name


def _hex_bytes(text):
    text = text.replace("\\", "").replace(" ", "").replace("\t", "")
    return bytes(int(b, 16) for b in text.split(",") if b)


def _decode(data):
    """(type, value) of a value's data text."""
    if data.startswith('"'):
        return "sz", _unescape(data, 1)[0]
    m = re.match(r'^str\((\d+)\):"', data)
    if m:
        kind = {"2": "expand_sz", "7": "multi_sz"}.get(m.group(1), "str(%s)" % m.group(1))
        text = _unescape(data, len(m.group(0)))[0]
        return kind, text.split("\0") if kind == "multi_sz" else text
    if data.startswith("dword:"):
        return "dword", int(data[6:], 16)
    m = re.match(r"^hex(?:\((\w+)\))?:(.*)$", data)
    if m:
        raw = _hex_bytes(m.group(2))
        kind = m.group(1)
        if kind is None:
            return "binary", raw
        if kind in ("2", "7", "1"):
            text = raw.decode("utf-16-le")
            if kind == "7":
                return "multi_sz", [s for s in text.rstrip("\0").split("\0")]
            return ("expand_sz" if kind == "2" else "sz"), text.rstrip("\0")
        if kind == "b":
            return "qword", int.from_bytes(raw, "little")
        return "hex(%s)" % kind, raw
    raise ValueError("unknown value data: %r" % data[:40])


class Hive:
    def __init__(self, text):
        lines = text.splitlines()
        if not lines or not lines[0].startswith("WINE REGISTRY Version 2"):
            raise ValueError("not a Wine text hive")
        self.keys = {}  # lower-case path -> (path, {lower-case name: (name, type, value)})
        current = None
        i = 1
        while i < len(lines):
            line = lines[i]
            # Continued hex lines end with a backslash.
            while line.endswith("\\") and not line.rstrip().endswith('"') and i + 1 < len(lines) and \
                    re.search(r"hex(\(\w+\))?:", line):
                i += 1
                line = line[:-1] + lines[i].strip()
            i += 1
            if not line or line.startswith(";") or line.startswith("#"):
                continue
            m = _KEY.match(line)
            if m:
                path = _key_name(m.group(1))
                current = self.keys.setdefault(path.lower(), (path, {}))[1]
                continue
            if current is None:
                continue
            if line.startswith("@="):
                name, rest = "", line[2:]
            elif line.startswith('"'):
                name, end = _unescape(line, 1)
                rest = line[end + 1:]  # past "="
            else:
                continue
            kind, value = _decode(rest)
            current[name.lower()] = (name, kind, value)

    def has_key(self, path):
        return path.lower() in self.keys

    def values(self, path):
        entry = self.keys.get(path.lower())
        return {} if entry is None else {n: (k, v) for n, k, v in entry[1].values()}

    def value(self, path, name):
        """(type, value), or None when the key or value is missing; name "" is the default value."""
        entry = self.keys.get(path.lower())
        if entry is None:
            return None
        found = entry[1].get(name.lower())
        return None if found is None else (found[1], found[2])

    def subkeys(self, path):
        prefix = path.lower() + "\\" if path else ""
        return sorted({k[len(prefix):].split("\\")[0] for k in self.keys if k.startswith(prefix) and k != prefix})


def read_hive(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return Hive(f.read())


def extract_wim_files(wim, paths, image=1):
    """{path: bytes} of files of a WIM image (paths as in the image, "/" separated)."""
    with tempfile.TemporaryDirectory() as work:
        subprocess.run(["wimlib-imagex", "extract", wim, str(image)] + list(paths) +
                       ["--dest-dir=" + work, "--no-acls", "--nullglob"], check=True, stdout=subprocess.DEVNULL)
        found = {}
        for p in paths:
            local = os.path.join(work, os.path.basename(p))
            if os.path.exists(local):
                with open(local, "rb") as f:
                    found[p] = f.read()
        return found


def read_wim_hive(wim, path, image=1):
    data = extract_wim_files(wim, [path], image).get(path)
    if data is None:
        raise FileNotFoundError(path)
    return Hive(data.decode("utf-8", "replace"))
