#!/usr/bin/env python3
"""The USB 3 driver archive the loopback server offers, and its test variants.

make_archive.py OUT.zip [--variant NAME]   (variants: --list)
The bytes depend on nothing but this script: fixed times, seeded contents.
"""
import argparse
import random
import struct
import sys
import zipfile
import zlib

TIME = (2016, 3, 14, 12, 0, 0)

EULA = ("USB 3.0 eXtensible Host Controller Driver - Licence Agreement\r\n"
        "Copyright \u00a9 2016. All rights reserved.\r\n\r\n" +
        "".join(f"{n}. The software is provided as is, without warranty of any kind. "
                "You may install it into Windows preinstallation images.\r\n" for n in range(1, 41)))

INF = """[Version]
Signature="$WINDOWS NT$"
Class=USB
ClassGuid={{36FC9E60-C465-11CF-8056-444553540000}}
Provider=%Vendor%
CatalogFile={name}.cat
DriverVer=03/14/2016,1.0.{build}.0

[Manufacturer]
%Vendor%=Models,{decoration}

[Models.{decoration}]
%{name}.Desc%={name}_Install,PCI\\CC_0C0330

[{name}_Install]
CopyFiles={name}_Files

[{name}_Files]
{name}.sys

[Strings]
Vendor="USB 3 Controller Vendor"
{name}.Desc="USB 3.0 {what}"
"""


def entries(variant):
    rng = random.Random(7 if variant != "other" else 8)
    items = []  # (name, bytes or None for a folder, method)
    eula = EULA.encode("cp1252")
    if variant == "eula25":
        eula = b"x" * 23 + b"\r\n"       # 25 bytes, 24 after CR LF
    elif variant == "eula26":
        eula = b"y" * 25 + b"\r\n"       # 27 bytes, 26 after CR LF
    elif variant == "eula70000":
        line = b"Licence text line of the long agreement.\r\n"
        eula = (line * (70000 // len(line) + 1))[:70000]
    if variant != "noeula":
        items.append(("eula.txt", eula, zipfile.ZIP_DEFLATED))
    for arch, decoration, build in (("x86", "NTx86", 1), ("x64", "NTamd64", 2)):
        items.append((f"{arch}/", None, zipfile.ZIP_STORED))
        for name, what in (("usb3xhci", "eXtensible Host Controller"), ("usb3hub", "Root Hub")):
            inf = INF.format(name=name, what=what, decoration=decoration, build=build)
            items.append((f"{arch}/{name}.inf", inf.replace("\n", "\r\n").encode("ascii"), zipfile.ZIP_DEFLATED))
            items.append((f"{arch}/{name}.sys", rng.randbytes(96 * 1024 + rng.randrange(4096)), zipfile.ZIP_STORED))
            items.append((f"{arch}/{name}.cat", rng.randbytes(2048), zipfile.ZIP_DEFLATED))
    if variant == "dotdot":
        items.append(("../x", b"outside\r\n", zipfile.ZIP_STORED))
    return items


def write(path, variant):
    with zipfile.ZipFile(path, "w") as z:
        for name, data, method in entries(variant):
            info = zipfile.ZipInfo(name, TIME)
            info.compress_type = method
            info.external_attr = (0o40755 << 16) | 0x10 if data is None else 0o644 << 16
            info.create_system = 0
            z.writestr(info, b"" if data is None else data)
    if variant in ("method12", "badcrc", "zip64"):
        patch(path, variant)


def patch(path, variant):
    data = bytearray(open(path, "rb").read())
    end = data.rfind(b"PK\x05\x06")
    cd = struct.unpack_from("<I", data, end + 16)[0]
    # the fourth entry: x86/usb3xhci.sys (stored)
    pos = cd
    for _ in range(2):
        n, e, c = struct.unpack_from("<HHH", data, pos + 28)
        pos += 46 + n + e + c
    n, e, c = struct.unpack_from("<HHH", data, pos + 28)
    pos += 46 + n + e + c
    if variant == "method12":
        struct.pack_into("<H", data, pos + 10, 12)
        local = struct.unpack_from("<I", data, pos + 42)[0]
        struct.pack_into("<H", data, local + 8, 12)
    elif variant == "badcrc":
        crc = struct.unpack_from("<I", data, pos + 16)[0]
        struct.pack_into("<I", data, pos + 16, crc ^ 1)
    elif variant == "zip64":
        struct.pack_into("<H", data, end + 10, 0xFFFF)
        struct.pack_into("<H", data, end + 8, 0xFFFF)
    open(path, "wb").write(bytes(data))


VARIANTS = ["ok", "other", "eula25", "eula26", "eula70000", "noeula", "dotdot", "method12", "badcrc", "zip64"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out", nargs="?")
    ap.add_argument("--variant", default="ok", choices=VARIANTS)
    ap.add_argument("--list", action="store_true")
    a = ap.parse_args()
    if a.list:
        print("\n".join(VARIANTS))
        return 0
    write(a.out, a.variant)
    return 0


if __name__ == "__main__":
    sys.exit(main())
