#!/usr/bin/env python3
"""Writes the hand-made seeds of the fuzz targets into this folder (the
captured tool output in tests/fixtures seeds the tool targets as it is).
Run again after changing it; the files are kept in the source tree.
The standin-* files are the output of the host's bcdedit and DISM stand-ins,
captured once with ./qf run in a host of ./qf host new (bcdedit from
C:\windows\sysnative, its store reseeded with simhost/bcdedit/bcdstore.py for
each identity; DISM from C:\simhost\dism\x64)."""
import os
import importlib.util
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def put(target, name, data):
    os.makedirs(os.path.join(HERE, target), exist_ok=True)
    with open(os.path.join(HERE, target, name), "wb") as f:
        f.write(data.encode("utf-8") if isinstance(data, str) else data)


def ini_input(file_bytes, flags, section="", key="", value="", entry=0):
    """The ini target's input: file, trailer, trailer length (see targets/ini.cpp)."""
    trailer = bytes([flags, entry]) + "\x01".join([section, key, value]).encode("utf-8", "surrogatepass")
    return file_bytes + trailer + struct.pack("<H", len(trailer))


SETTINGS = ("[General]\r\nLog=1\r\nLogLevel=2\r\nUseDismAPI=0\r\n\r\n"
            "[Paths]\r\nPathCVW=C:\\Program Files (x86)\\Quillfen\\Corvane\r\n\r\n"
            "[Options]\r\nScreenResolution=1024x768\r\nPauseBuild=0\r\nTimeZone=35\r\n"
            "; the user's own note\r\nLanguagePack=de-DE\r\n")


def ini_seeds():
    utf8 = SETTINGS.encode()
    put("ini", "utf8-replace", ini_input(utf8, 0, "Options", "PauseBuild", "1"))
    put("ini", "utf8-new-key", ini_input(utf8, 0, "General", "DismControl", " 3 "))
    put("ini", "utf8-new-section", ini_input(utf8, 0, "CVWWinRE", "CvwBackup", "1"))
    put("ini", "bom-to-utf16", ini_input(b"\xEF\xBB\xBF" + utf8, 3, "Paths", "PathSource", "D:\\x"))
    put("ini", "utf16", ini_input(b"\xFF\xFE" + SETTINGS.encode("utf-16-le"), 0, "Options", "TimeZone", "\u00dc"))
    put("ini", "lf-only", ini_input(SETTINGS.replace("\r\n", "\n").encode(), 8, value="x", entry=3))
    put("ini", "empty-file", ini_input(b"", 4, "Options", "BuildID", "A"))
    # A blank first line before bytes that read as a signature.
    put("ini", "blank-then-signature", ini_input(b"\r\n+/v8 [Options]\r\nA=1\r\n", 0, "Options", "A", "2"))
    put("ini", "long-value", ini_input(utf8, 0, "Options", "RunScript", "v" * 2100 + "[General]"))
    put("ini", "long-line", ini_input(b"[Options]\r\nK=" + b"w" * 3000 + b"\r\nL=1\r\n", 8, value="2", entry=1))
    put("ini", "lone-surrogates", ini_input(utf8, 0, "Options", "InitScript", "a\ud800b\udc80c"))
    put("ini", "not-utf8", ini_input(b"[Options]\r\nPath=C:\\\xDCber\r\n", 8, value="C:\\\u00dc", entry=0))


def cmdline_seeds():
    lines = {
        "build": ["/build", "/qfwinre", "/md"],
        "create-64": ["-create", "/64", "/um", "2"],
        "build-cvw": ["/build", "/cvw:1", "/rebuild"],
        "build-usage": ["/lang:de", "/build", "/?"],
        "bootwim": ["/bootwim", "C:\\x\\boot.wim", "/force:30", "/run", "C:\\x\\go.cmd"],
        "bootwim-reset": ["/bootwim", "/reset", "/quiet"],
        "bootwim-bad-force": ["/bootwim", "/force:4", "/cvw:2"],
        "usage": ["/?"],
        "two-commands": ["/build", "/bootwim"],
        "unknown": ["/lang", "de", "/nonsense"],
        "wizard": [],
    }
    for name, args in lines.items():
        put("cmdline", name, "\n".join(args))


def imports_seeds():
    put("imports", "legacy-script",
        "@echo off\r\nset cvwpath=C:\\Program Files\\Quillfen\\Corvane\r\nset pausebuild=1\r\n"
        "set timezone=35\r\nset screendpi=120\r\nset screenresolution=1024x768\r\n"
        "set qfpath=%~dp0\r\nset inputlocale=ignored\r\n")
    put("imports", "legacy-long", "set sourcepath=" + "x" * 2100 + "\r\n:: --------\r\n")
    put("imports", "saved-settings",
        "[Options]\r\nUseSavedSettings=1\r\n[startnet.cmd_Begin]\r\n;wpeinit\r\n;echo ready\r\n"
        "not a line\r\n[startnet.cmd_End]\r\n;after\r\n")


def log_seeds():
    """The log target's input: eight 32-bit fields, a detail flag byte, the text."""
    def put_log(name, fields, detail, text):
        put("log", name, struct.pack("<8i", *fields) + bytes([detail]) + text.encode())
    put_log("plain", [2026, 12, 22, 8, 5, 9, 42, 1], 0, "Program exiting with code 0")
    put_log("detail-level", [2026, 1, 2, 3, 4, 5, 7, 3], 1, "dism.exe output\nsecond\r\nthird")
    put_log("extremes", [-2147483648, 2147483647, -1, 100, -99, 0, 1000, 2], 0, "x")


def listing_seed():
    """A short listing in the bench's form: its banner, every program file and
    marker it places, and some of its other files (within the fuzzers' 8 KB)."""
    script = os.path.join(HERE, "..", "..", "bench", "make_listing.py")
    found = importlib.util.spec_from_file_location("make_listing", script)
    bench = importlib.util.module_from_spec(found)
    found.loader.exec_module(bench)
    lines = bench.listing(400)
    keep = [line for i, line in enumerate(lines) if i < 4 or "Quillfen" in line or "QUILLFEN" in line or
            "QF" in line or "RecEnv" in line or i % 25 == 0]
    put("wiminfo", "listing", "\r\n".join(keep) + "\r\n")


def wlanprofile_seeds():
    """Wi-Fi profile files: entities in the name, CR LF and a signature, the
    marker on line 5 and on line 6, a line longer than the reader's buffer."""
    put("wlanprofile", "entities.xml",
        '<?xml version="1.0"?>\r\n<WLANProfile xmlns="http://www.microsoft.com/networking/WLAN/profile/v1">\r\n'
        "\t<name>Tom &amp; Jerry &#233;&#x263A; &bogus;</name>\r\n"
        "\t<SSIDConfig><SSID><hex>546F6D</hex></SSID></SSIDConfig>\r\n"
        "\t<connectionMode>auto</connectionMode>\r\n</WLANProfile>\r\n")
    lead = "".join("<!-- %d -->\n" % n for n in range(1, 6))
    put("wlanprofile", "line5.xml", b"\xef\xbb\xbf" + (lead[:-11] + "<WLANProfile>\n<name>Fifth</name>\n"
                                                     "<connectionMode>manual</connectionMode>\n").encode())
    put("wlanprofile", "line6.xml", lead + "<WLANProfile>\n<name>Sixth</name>\n")
    put("wlanprofile", "long.xml", "<WLANProfile>\n<!-- " + "x" * 3000 + " -->\n<name>Long</name>\n"
                                   "<connectionMode>AUTO</connectionMode>\n")


def bootwim_seeds():
    """Boot WIM inputs: a 56-byte header that plays the volume's disk (see
    targets/bootwim.cpp), then paths, run files and bcdedit /create's answer."""
    def header(flags, extents, style, major, disk=0, offset=0x100000, length=0x3B9ACA00, signature=0, gpt=b"",
               sector=512, bus=1, number=0):
        return (struct.pack("<BBbBIqqI", flags, extents, style, major, disk, offset, length, signature)
                + gpt.ljust(16, b"\0") + struct.pack("<IIi", sector, bus, number))

    volume = "\\\\?\\Volume{3f2a9c4e-1b7d-4e0a-9c55-0123456789ab}\\"
    created = "The entry {0c1d2e3f-4a5b-6c7d-8e9f-a0b1c2d3e4f5} was successfully created."
    lines = "\n".join(["C:\\images\\pe.wim", volume, "[wim]\\scripts\\go.CMD", "E:\\backup.bat",
                       "myscripts\\go.cmd", "C:\\jobs\\nightly.cvw", created]) + "\n"
    put("bootwim", "mbr-drive", header(0x1F, 1, 1, 10, signature=0x12345678, number=7) + lines.encode())
    gpt = bytes(range(0x10, 0x20))
    put("bootwim", "gpt-volume-path", header(0x7F, 1, 2, 6, disk=1, gpt=gpt, sector=4096, bus=17, number=10)
        + ("\n".join([volume + "pe.wim", "", "D:\\pe.wim", "\\\\?\\Volume{x}", created]) + "\n").encode())
    put("bootwim", "two-extents", header(0x1F, 2, 1, 10, bus=7) + b"D:\n" + volume.encode() + b"\n")
    put("bootwim", "raw-disk", header(0x0F, 1, 3, 10, bus=11, number=-5) + b"C:\\\n" + volume.encode() + b"\n")
    put("bootwim", "layout-fails", header(0x13, 1, 1, 10, number=30) + b"C:\n" + volume.encode() + b"\n")
    put("bootwim", "header-only", header(0x1F, 1, 1, 10)[:20])


if __name__ == "__main__":
    ini_seeds()
    cmdline_seeds()
    imports_seeds()
    log_seeds()
    listing_seed()
    wlanprofile_seeds()
    bootwim_seeds()
