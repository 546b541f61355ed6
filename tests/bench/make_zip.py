#!/usr/bin/env python3
"""A mixed archive for tests/bench/zip.sh: driver-like text (deflated),
binaries with repeats (deflated) and noise (stored), an archive of about
SIZE_MB (default 30) in a few hundred files below nested folders. Seeded: the
same bytes each run.

make_zip.py OUT.zip [SIZE_MB]"""
import random
import sys
import zipfile

TIME = (2016, 3, 14, 12, 0, 0)


def text(rng, size):
    words = ["Signature", "Class", "USB", "DriverVer", "CopyFiles", "AddReg", "HKR", "Provider", "%Vendor%",
             "PCI\\VEN_8086&DEV_1E31", "ServiceBinary", "%12%\\usb3xhci.sys", "StartType", "ErrorControl"]
    out = []
    n = 0
    while n < size:
        line = " ".join(rng.choice(words) for _ in range(rng.randrange(2, 9))) + ",%d\r\n" % rng.randrange(10000)
        out.append(line)
        n += len(line)
    return "".join(out).encode("ascii")[:size]


def binary(rng, size):
    out = bytearray(rng.randbytes(512))
    while len(out) < size:
        if rng.random() < 0.5:
            start = rng.randrange(max(1, len(out) - 32768), len(out))
            out += out[start:start + rng.randrange(4, 258)]
        else:
            out += rng.randbytes(rng.randrange(1, 64))
    return bytes(out[:size])


def main():
    out = sys.argv[1]
    total = int(float(sys.argv[2]) * 1024 * 1024) if len(sys.argv) > 2 else 30 * 1024 * 1024
    rng = random.Random(30)
    written = 0
    n = 0
    with zipfile.ZipFile(out, "w") as z:
        while written < total:
            kind = n % 5
            folder = "drivers/%s/set%02d" % (("x86", "x64")[n % 2], n // 40)
            if kind in (0, 1):
                name, data, method = "%s/file%04d.inf" % (folder, n), text(rng, rng.randrange(2000, 120000)), 8
            elif kind in (2, 3):
                name, data, method = "%s/file%04d.sys" % (folder, n), binary(rng, rng.randrange(20000, 250000)), 8
            else:
                name, data, method = "%s/file%04d.cat" % (folder, n), rng.randbytes(rng.randrange(4000, 200000)), 0
            info = zipfile.ZipInfo(name, TIME)
            info.compress_type = method
            info.create_system = 0
            info.external_attr = 0o644 << 16
            z.writestr(info, data)
            written += z.infolist()[-1].compress_size
            n += 1
        z.writestr(zipfile.ZipInfo("empty.txt", TIME), b"")
    return 0


if __name__ == "__main__":
    sys.exit(main())
