#!/usr/bin/env python3
"""Installs the maker's programs into a simulated host as their installers
would: the files below the 32-bit Program Files folder and an uninstall
record with "Inno Setup: App Path" in the 32-bit registry view.

  install.py HOST [options]          (also: ./qf host install-programs HOST [options])

  --suite                 install as the maker's suite package (one suite folder)
  --varnum-package pro    Varnum as its second package ("Varnum Pro" folder and key)
  --corvane REL|none      release of each program (none: not installed);
  --ostrane REL|none        the defaults pass every minimum version
  --brindle REL|none        (Brindle and Coppice live in the Ostrane folder,
  --coppice REL|none         Ignis in the Varnum folder's win\\)
  --varnum REL|none
  --ignis REL|none
  --qflauncher REL|none   QFLauncher.exe and QFLauncher64.exe in the program folder C:\\QFWinPE
  --mbr REL|none            (the host's own are 1.9.3.0, below the builder's minimum), and
                            the MBR reset tool mbr.exe and mbr64.exe there
  --omit NAME             leave out a file, e.g. corvanew64.exe or coppice\\setupx64.exe (repeatable)
  --folder PROG=WINPATH   install PROG (corvane, ostrane, varnum) into another folder
  --record PROG=WINPATH   write PROG's uninstall record pointing at WINPATH (a stale record)
  --no-record PROG        install PROG's files without an uninstall record
  --list                  print the releases that the build made
  --remove                remove every installation of the maker's programs (default folders
                          and uninstall records) instead of installing

Prints one line per installed program: name, release, folder.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hostinstall as hi  # noqa: E402

PROGRAM_FILES = "C:\\Program Files (x86)"   # simulated hosts are 64-bit Windows
UNINSTALL = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"

# The installers' folders and keys (the program's InstallRecord table).
MAKER, SUITE = "Quillfen", "Quillfen Suite"
ROWS = {
    1: (MAKER + "\\Corvane\\Corvane 3", "Corvane 3_is1"),
    2: (SUITE, "{BBD673C2-68E0-4A9E-AC8D-60A42AEF7E1B}_is1"),
    3: (MAKER + "\\Ostrane", "Ostrane_is1"),
    4: (SUITE + "\\Ostrane", "{0F92CF05-C603-4714-A72C-8B37DE7EE204}_is1"),
    5: (MAKER + "\\Varnum", "{169DA4BF-06B0-48E9-A303-315CB4D7E4B0}_is1"),
    6: (MAKER + "\\Varnum Pro", "{F5A1946B-F9DD-4D24-A3D3-AF935B553114}_is1"),
    7: (SUITE + "\\Varnum", "{5444B9BA-DDF7-4B1F-871B-C4B159BD1665}_is1"),
}

DEFAULTS = {"corvane": "3.62", "ostrane": "2.51", "brindle": "1.80", "coppice": "1.20", "varnum": "1.52",
            "ignis": "2.0.7", "qflauncher": "1.31", "mbr": "1.10"}
PROGRAM_FOLDER = "C:\\QFWinPE"  # the builder's own folder

# component -> [(folder-relative path, build tree, built file name)]
BUILT = {
    "corvane": [("corvanew.exe", "x86", "corvanew.exe"), ("corvanew64.exe", "x64", "corvanew64.exe"),
                ("cvwlang.dll", "x86", "cvwlang.dll"), ("cvwlang64.dll", "x64", "cvwlang64.dll"),
                ("slabinfo.exe", "x86", "slabinfo.exe"), ("slabinfo64.exe", "x64", "slabinfo64.exe")],
    "ostrane": [("ostrane.exe", "x86", "ostrane.exe"), ("ostrane64.exe", "x64", "ostrane64.exe"),
                ("ostrane_lang.dll", "x86", "ostrane_lang.dll"), ("ostrane64_lang.dll", "x64", "ostrane64_lang.dll")],
    "brindle": [("brindle.exe", "x86", "brindle.exe"), ("brindle64.exe", "x64", "brindle64.exe"),
                ("brindle_lang.dll", "x86", "brindle_lang.dll"), ("brindle64_lang.dll", "x64", "brindle64_lang.dll")],
    "coppice": [("coppice\\coppice.exe", "x86", "coppice.exe"), ("coppice\\coppice64.exe", "x64", "coppice64.exe"),
                ("coppice\\coppice_lang.dll", "x86", "coppice_lang.dll"),
                ("coppice\\coppice64_lang.dll", "x64", "coppice64_lang.dll"),
                ("coppice\\setup.exe", "x86", "setup.exe"), ("coppice\\setupx64.exe", "x64", "setupx64.exe")],
    "varnum": [("win\\varnumw.exe", "x86", "varnumw.exe"), ("win\\varnumw64.exe", "x64", "varnumw64.exe")],
    "ignis": [("win\\ignis.exe", "x86", "ignis.exe"), ("win\\ignis64.exe", "x64", "ignis64.exe")],
    "qflauncher": [("QFLauncher.exe", "x86", "QFLauncher.exe"), ("QFLauncher64.exe", "x64", "QFLauncher64.exe")],
    "mbr": [("mbr.exe", "x86", "mbr.exe"), ("mbr64.exe", "x64", "mbr64.exe")],
}


def inf(tag):
    return ("[Version]\r\nSignature=\"$WINDOWS NT$\"\r\nClass=SCSIAdapter\r\n"
            "ClassGuid={4d36e97b-e325-11ce-bfc1-08002be10318}\r\nProvider=Quillfen\r\n"
            "CatalogFile=coppice_%s.cat\r\nDriverVer=01/15/2024,1.2.0.0\r\n" % tag)


def placeholder(name):
    return "simulated host file: %s\r\n" % name


# component -> [(folder-relative path, content)]
DATA = {
    "corvane": [("cvw.ini", "[Options]\r\nLanguage=0\r\n"),
                ("qfoflhelper.sys", placeholder("qfoflhelper.sys")),
                ("qfoflhelper64.sys", placeholder("qfoflhelper64.sys")),
                ("discboot.f35", placeholder("discboot.f35")), ("discboot.cvd", placeholder("discboot.cvd")),
                ("discboot.cvl", placeholder("discboot.cvl")),
                ("discboot\\bootmgr.cvx", placeholder("bootmgr.cvx")),
                ("discboot\\efi\\boot\\bootx64.cvx", placeholder("bootx64.cvx"))],
    "brindle": [(n, placeholder(n)) for n in ("brindle.w10.sys", "brindle.w10.x64.sys", "brindle.x64.sys",
                                              "brindle.xp.sys")],
    "coppice": [("coppice\\coppice_w6.inf", inf("w6")), ("coppice\\coppice_w10.inf", inf("w10")),
                ("coppice\\coppice_w6.cat", placeholder("coppice_w6.cat")),
                ("coppice\\coppice_w10.cat", placeholder("coppice_w10.cat"))] +
               [("coppice\\%s\\coppice_%s.sys" % (a, t), placeholder("coppice_%s.sys" % t))
                for a in ("x86", "x64") for t in ("w6", "w10")],
    # QFLauncher's language libraries beside it in the builder's folder.
    "qflauncher": [("qflauncher_lang.dll", placeholder("qflauncher_lang.dll")),
                   ("qflauncher64_lang.dll", placeholder("qflauncher64_lang.dll"))],
    "varnum": [("scripts\\bootfile.vns", "; Varnum boot file script\r\n"),
               ("scripts\\public\\readme.txt", placeholder("readme.txt"))],
}

PROGRAM_OF = {"corvane": "corvane", "ostrane": "ostrane", "brindle": "ostrane", "coppice": "ostrane",
              "varnum": "varnum", "ignis": "varnum", "qflauncher": "builder", "mbr": "builder"}
NAMES = {"corvane": "Corvane", "ostrane": "Ostrane", "varnum": "Varnum Deployment Suite"}


def releases():
    out = {}
    base = os.path.join(hi.build_root(), "i686", "simhost-bin", "programs")
    for name in sorted(os.listdir(base)) if os.path.isdir(base) else []:
        component, release = name.split("-", 1)
        out.setdefault(component, []).append(release)
    return out


def pairs(values, what):
    out = {}
    for v in values:
        if "=" not in v:
            sys.exit("install: %s needs PROGRAM=WINPATH (%s)" % (what, v))
        k, path = v.split("=", 1)
        if k not in NAMES:
            sys.exit("install: %s: unknown program %s" % (what, k))
        out[k] = path
    return out


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("host", nargs="?")
    ap.add_argument("--suite", action="store_true")
    ap.add_argument("--varnum-package", choices=["standard", "pro"], default="standard")
    for c in DEFAULTS:
        ap.add_argument("--" + c)
    ap.add_argument("--omit", action="append", default=[])
    ap.add_argument("--folder", action="append", default=[])
    ap.add_argument("--record", action="append", default=[])
    ap.add_argument("--no-record", action="append", default=[], choices=list(NAMES))
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--remove", action="store_true")
    a = ap.parse_args(argv)
    known = releases()
    if a.list:
        for c in sorted(known):
            print(c, " ".join(known[c]))
        return 0
    if not a.host:
        ap.error("the host folder is missing")
    host = os.path.abspath(a.host)
    hi.check_host(host)
    if a.remove:
        for folder in (MAKER, SUITE):
            hi.remove(host, PROGRAM_FILES + "\\" + folder)
        for _, key in ROWS.values():
            hi.reg_delete(host, UNINSTALL + "\\" + key, "32")
        return 0
    chosen = {c: getattr(a, c) for c in DEFAULTS}
    # Brindle, Coppice and Ignis follow their program unless chosen.
    for c in DEFAULTS:
        if chosen[c] is None:
            follows = PROGRAM_OF[c] in chosen and chosen[PROGRAM_OF[c]] == "none"
            chosen[c] = "none" if follows else DEFAULTS[c]
    for c, rel in chosen.items():
        if rel != "none" and rel not in known.get(c, []):
            sys.exit("install: no %s release %s (made: %s)" % (c, rel, ", ".join(known.get(c, [])) or "none"))
    # A program's folder exists when the program itself is installed.
    for part, program in PROGRAM_OF.items():
        if part != program and program in chosen and chosen[part] != "none" and chosen[program] == "none":
            sys.exit("install: %s needs %s" % (part, program))

    rows = {"corvane": 2 if a.suite else 1, "ostrane": 4 if a.suite else 3,
            "varnum": 7 if a.suite else (6 if a.varnum_package == "pro" else 5)}
    folders = {p: PROGRAM_FILES + "\\" + ROWS[rows[p]][0] for p in NAMES}
    folders.update(pairs(a.folder, "--folder"))
    folders["builder"] = PROGRAM_FOLDER
    records = pairs(a.record, "--record")
    omit = {o.lower() for o in a.omit}

    for component, release in chosen.items():
        if release == "none":
            continue
        folder = folders[PROGRAM_OF[component]]
        for rel, arch, built in BUILT[component]:
            if rel.lower() in omit:
                continue
            hi.put(host, folder + "\\" + rel, source=hi.tree_file(arch, "programs", "%s-%s" % (component, release), built))
        for rel, content in DATA.get(component, []):
            if rel.lower() not in omit:
                hi.put(host, folder + "\\" + rel, content)

    keys = {}
    for program, row in rows.items():
        if chosen[program] == "none" and program not in records or program in a.no_record:
            continue
        app_path = records.get(program, folders[program])
        keys[UNINSTALL + "\\" + ROWS[row][1]] = {
            "Inno Setup: App Path": app_path, "InstallLocation": app_path + "\\",
            "DisplayName": "%s %s" % (NAMES[program], chosen[program]), "DisplayVersion": chosen[program],
            "Publisher": MAKER, "UninstallString": '"%s\\unins000.exe"' % app_path}
    if keys:
        hi.reg_import(host, "programs", keys, "32")
    for program in NAMES:
        if chosen[program] != "none":
            print("%s %s %s" % (program, chosen[program], folders[program]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
