#!/usr/bin/env python3
"""Writes a dism /List-Image style listing of a built recovery image:
  make_listing.py OUTFILE [LINES]   (default 100000 lines, CR LF)
Paths of a large WinRE with the maker's programs and version markers spread
through it, the last of them near the end."""
import sys


def listing(count):
    lines = ["", "Deployment Image Servicing and Management tool", "Version: 10.0.19041.844", ""]
    placed = {
        100: "\\Program Files\\Quillfen Corvane\\corvanew.exe",
        200: "\\sources\\recovery\\RecEnv.exe",
        300: "\\Windows\\System32\\QFWinRE.txt",
        count // 2: "\\Windows\\System32\\QUILLFENBUILDVERS\\CORVANEW_3.6.1.0[3.6.1.0]",
        count // 2 + 1: "\\Windows\\System32\\QUILLFENBUILDVERS\\WINREx64_10.0.19041.1",
        count - 20: "\\Windows\\System32\\QUILLFENBUILDVERS\\BUILDER_1.32.0.0[1.32]",
        count - 19: "\\Windows\\System32\\QFLauncher.exe",
    }
    folders = ["\\Windows\\WinSxS\\amd64_microsoft-windows-servicingstack_31bf3856ad364e35_10.0.19041.%d_none\\",
               "\\Windows\\System32\\DriverStore\\FileRepository\\netrndis.inf_amd64_%d\\",
               "\\Windows\\System32\\en-US\\", "\\Program Files\\WindowsPowerShell\\Modules\\Module%d\\"]
    i = 0
    while len(lines) < count - 1:
        if i in placed:
            lines.append(placed[i])
        else:
            folder = folders[i % 4]
            lines.append((folder % i if "%d" in folder else folder) + "file%06d.dll" % i)
        i += 1
    lines.append("The operation completed successfully.")
    return lines


def main(argv):
    count = int(argv[1]) if len(argv) > 1 else 100000
    with open(argv[0], "w", newline="") as f:
        f.write("\r\n".join(listing(count)) + "\r\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
