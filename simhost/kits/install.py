#!/usr/bin/env python3
"""Installs a Microsoft deployment kit into a simulated host: the kit's
folders with the simulated host's DISM (dism.exe, and dismapi.dll from 6.2
on) carrying the kit's version for each DISM architecture, copype.cmd, the Windows PE images (real WIM files with the hives and XML
properties of a Windows PE of that version), the optional component
packages (WinPE_OCs, the AIK's WinPE_FPs) and bootres.dll, the boot media
files (boot managers, boot folders with BCD stores, EFI folders, the ADK's
language folders and Oscdimg's CD and EFI boot images; simhost/media), and
the registry record through which the kit is found.

  install.py HOST KIT [options]      (also: ./qf host install-kit HOST KIT [options])

  KIT: aik7 adk80 adk81 adk10-10586 adk10-16299 adk10-17763 adk10-19041 adk11-22000 adk11-22621
  --folder WINPATH      the kit's root folder (default: where the kit's installer puts it)
  --no-addon            an ADK without its Windows PE files (copype.cmd, winpe.wim, bootres.dll)
  --winpe LIST          Windows PE architectures: x86,amd64 (default), amd64, x86 or none
  --dism LIST           DISM architectures of an ADK: x86,amd64 (default), x86, amd64 or none
  --no-record           no Installed Roots value (ADK) or MSCIL record (AIK)
  --record-value TEXT   the record's text instead of the kit folder (e.g. with a trailing "\\")
  --winpe-language TAG  the Windows PE images' language and default language (default en-US)

  install.py HOST --remove           removes every kit from its default folder and every record

Prints the kit's root folder.
"""
import argparse
import fcntl
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "programs"))
sys.path.insert(0, os.path.join(HERE, "..", "fixtures"))
sys.path.insert(0, os.path.join(HERE, "..", "media"))
import bootfiles  # noqa: E402
import hostinstall as hi  # noqa: E402

# kit -> (kind, Windows PE version, default folder, Installed Roots value)
KITS = {
    "aik7": ("aik", "6.1.7600", "C:\\Program Files\\Windows AIK", None),
    "adk80": ("adk", "6.2.9200", "C:\\Program Files (x86)\\Windows Kits\\8.0", "KitsRoot"),
    "adk81": ("adk", "6.3.9600", "C:\\Program Files (x86)\\Windows Kits\\8.1", "KitsRoot81"),
    "adk10-10586": ("adk", "10.0.10586", "C:\\Program Files (x86)\\Windows Kits\\10", "KitsRoot10"),
    "adk10-16299": ("adk", "10.0.16299", "C:\\Program Files (x86)\\Windows Kits\\10", "KitsRoot10"),
    "adk10-17763": ("adk", "10.0.17763", "C:\\Program Files (x86)\\Windows Kits\\10", "KitsRoot10"),
    "adk10-19041": ("adk", "10.0.19041", "C:\\Program Files (x86)\\Windows Kits\\10", "KitsRoot10"),
    "adk11-22000": ("adk", "10.0.22000", "C:\\Program Files (x86)\\Windows Kits\\10", "KitsRoot10"),
    "adk11-22621": ("adk", "10.0.22621", "C:\\Program Files (x86)\\Windows Kits\\10", "KitsRoot10"),
}
ADK = "\\Assessment and Deployment Kit"
WINPE = ADK + "\\Windows Preinstallation Environment"
INSTALLED_ROOTS = "SOFTWARE\\Microsoft\\Windows Kits\\Installed Roots"
MSCIL = "SOFTWARE\\Classes\\MSCIL"
# The AIK's class record names a file 28 characters below the kit folder.
MSCIL_TAIL = "\\Tools\\Servicing\\mscil.dll,-1"

COPYPE = ("@echo off\r\nrem Creates a working folder of Windows PE files (simulated host).\r\n"
          "if \"%~2\"==\"\" goto usage\r\nmkdir \"%~2\\media\" \"%~2\\mount\"\r\ngoto :eof\r\n"
          ":usage\r\necho copype { x86 ^| amd64 } ^<workingDirectory^>\r\n")


def winpe_images():
    """The folder of the cached Windows PE images, one per version and architecture."""
    import wimfixtures as wf
    build_root = os.path.abspath(hi.build_root())
    out_dir = os.path.join(build_root, "kits-cache", "winpe")
    versions = sorted({v for _, v, _, _ in KITS.values()})

    def file_version(version):
        major, minor, build = (int(x) for x in version.split("."))
        if (major, minor) == (6, 1):
            return "6.1.7601.17514"
        if major == 6:
            return "6.3.9600.16384"
        return "10.0.22621.1" if build >= 22000 else "10.0.19041.1"

    def sp_build(version):  # the release's revision, as WIM images carry it
        return {"6.1.7600": 16385, "6.2.9200": 16384, "6.3.9600": 16384}.get(version, 1)

    images = {}
    for v in versions:
        for arch, label in (("x86", "x86"), ("x64", "amd64")):
            images[(v, label)] = wf.Image("Microsoft Windows PE (%s)" % label, "Microsoft Windows PE (%s)" % label,
                                          arch, v, sp_build(v), 0, ["en-US"], "en-US", False,
                                          file_version(v))
    h = hashlib.sha256()
    inputs = [os.path.abspath(__file__), os.path.abspath(wf.__file__),
              os.path.join(build_root, "x86_64", "simhost-bin", "mkhive.exe")]
    inputs += sorted({wf.image_file(build_root, img.arch, "winpeshl.exe", img.file_version) for img in images.values()})
    for f in inputs:
        with open(f, "rb") as fh:
            h.update(fh.read())
    want = h.hexdigest()
    os.makedirs(os.path.dirname(out_dir), exist_ok=True)
    with open(out_dir + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        stamp = os.path.join(out_dir, ".stamp")
        if os.path.exists(stamp) and open(stamp).read() == want:
            return out_dir
        work = tempfile.mkdtemp(prefix="winpe-", dir=os.path.dirname(out_dir))
        try:
            hive_lines, trees = [], {}
            for key, img in images.items():
                tree = os.path.join(work, "trees", "%s-%s" % key)
                wf.make_tree(build_root, img, tree)
                config = os.path.join(tree, "Windows", "System32", "config")
                if img.version.startswith("6.2."):
                    # Windows 8: the hives of 8.1 with its own version.
                    img.version = "6.3." + img.version.split(".", 2)[2]
                    lines = wf.hive_spec(img, config)
                    img.version = "6.2." + img.version.split(".", 2)[2]
                    lines = [l.replace("CurrentVersion=6.3", "CurrentVersion=6.2").replace("Windows 8.1", "Windows 8")
                             for l in lines]
                else:
                    lines = wf.hive_spec(img, config)
                hive_lines += lines
                trees[key] = tree
            spec_path = os.path.join(work, "hives.txt")
            with open(spec_path, "w", encoding="utf-8", newline="\r\n") as f:
                f.write("\n".join(hive_lines) + "\n")
            wf.run_mkhive(build_root, spec_path, work)
            staging = os.path.join(work, "wim")
            os.makedirs(staging)
            for key, img in images.items():
                wf.capture(trees[key], os.path.join(staging, "%s-%s.wim" % key), img, append=False)
            if os.path.exists(out_dir):
                shutil.rmtree(out_dir)
            os.rename(staging, out_dir)
            with open(stamp, "w") as f:
                f.write(want)
        finally:
            shutil.rmtree(work, ignore_errors=True)
    return out_dir


# Optional components of Windows PE: a folder per kit architecture with the
# packages and one subfolder per language. fr-fr has language files but no
# language pack; ja-jp has a language pack whose fonts come in a font
# support package beside the components. Each file is a tiny cabinet header
# and its name.
ADK_PACKAGES = ["WinPE-WMI", "WinPE-SecureStartup", "WinPE-EnhancedStorage", "WinPE-Scripting"]
ADK_FONTS = ["WinPE-FontSupport-JA-JP"]
PACKAGE_LANGUAGES = ["en-us", "de-de", "fr-fr", "ja-jp"]


def cab(name):
    return b"MSCF\0\0\0\0" + name.encode("ascii") + b"\r\n"


def put_packages(host, folder, kind):
    if kind == "aik":
        # The AIK keeps its names in lower case.
        for name in ["winpe-wmi", "winpe-scripting", "winpe-fontsupport-ja-jp"]:
            hi.put(host, folder + "\\%s.cab" % name, cab(name))
        for lang in PACKAGE_LANGUAGES:
            if lang != "fr-fr":
                hi.put(host, folder + "\\%s\\lp_%s.cab" % (lang, lang), cab("lp_" + lang))
            for name in ["winpe-wmi", "winpe-scripting"]:
                hi.put(host, folder + "\\%s\\%s_%s.cab" % (lang, name, lang), cab(name + "_" + lang))
        return
    for name in ADK_PACKAGES + ADK_FONTS:
        hi.put(host, folder + "\\%s.cab" % name, cab(name))
    for lang in PACKAGE_LANGUAGES:
        if lang != "fr-fr":
            hi.put(host, folder + "\\%s\\lp.cab" % lang, cab("lp_" + lang))
        for name in ADK_PACKAGES:
            hi.put(host, folder + "\\%s\\%s_%s.cab" % (lang, name, lang), cab(name + "_" + lang))


def put_winpe_image(host, winpath, source, language):
    """The Windows PE image at winpath, its language properties set to
    language when that is not the cached images' en-US."""
    hi.put(host, winpath, source=source)
    if language.lower() == "en-us":
        return
    subprocess.run(["wimlib-imagex", "info", hi.unix_path(host, winpath), "1",
                    "--image-property", "WINDOWS/LANGUAGES/LANGUAGE=" + language,
                    "--image-property", "WINDOWS/LANGUAGES/DEFAULT=" + language],
                   check=True, stdout=subprocess.DEVNULL)


def put_files(host, folder, files):
    """The kit's boot media files (simhost/media/bootfiles.py) below folder."""
    for rel, data in sorted(files.items()):
        hi.put(host, folder + "\\" + rel, data)


def arch_list(text, allowed):
    if text == "none":
        return []
    items = [t for t in text.split(",") if t]
    for t in items:
        if t not in allowed:
            sys.exit("install: unknown architecture %s (%s)" % (t, ", ".join(allowed)))
    return items


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("host")
    ap.add_argument("kit", nargs="?", choices=sorted(KITS))
    ap.add_argument("--remove", action="store_true")
    ap.add_argument("--folder")
    ap.add_argument("--no-addon", action="store_true")
    ap.add_argument("--winpe", default="x86,amd64")
    ap.add_argument("--dism", default="x86,amd64")
    ap.add_argument("--no-record", action="store_true")
    ap.add_argument("--record-value")
    ap.add_argument("--winpe-language", default="en-US")
    a = ap.parse_args(argv)
    host = os.path.abspath(a.host)
    hi.check_host(host)
    if a.remove:
        for _, _, folder, _ in KITS.values():
            hi.remove(host, folder)
        hi.reg_delete(host, INSTALLED_ROOTS, "32")
        hi.reg_delete(host, MSCIL, "64")
        return 0
    if not a.kit:
        ap.error("the kit is missing")
    kind, version, default_folder, root_value = KITS[a.kit]
    root = (a.folder or default_folder).rstrip("\\")
    winpe = arch_list(a.winpe, ("x86", "amd64"))
    dism = arch_list(a.dism, ("x86", "amd64"))
    kit_bin = lambda arch, name: hi.tree_file(arch, "kits", a.kit, name)  # noqa: E731
    images = winpe_images() if winpe and not a.no_addon else None

    if kind == "aik":
        hi.put(host, root + "\\Tools\\PETools\\copype.cmd", COPYPE)
        hi.put(host, root + "\\Tools\\Servicing\\dism.exe", source=kit_bin("x86", "dism.exe"))
        for arch in winpe:
            put_winpe_image(host, root + "\\Tools\\PETools\\%s\\winpe.wim" % arch,
                            os.path.join(images, "%s-%s.wim" % (version, arch)), a.winpe_language)
            put_packages(host, root + "\\Tools\\PETools\\%s\\WinPE_FPs" % arch, kind)
            put_files(host, root + "\\Tools\\PETools\\" + arch,
                      bootfiles.aik_media("%s %s Tools\\PETools\\%s" % (a.kit, arch, arch), arch))
        if not a.no_record:
            record = "@" + (a.record_value or root) + MSCIL_TAIL
            hi.reg_import(host, "kit-record", {MSCIL: {"FriendlyTypeName": record}}, "64")
    else:
        for arch in dism:
            tree = "x64" if arch == "amd64" else "x86"
            folder = root + ADK + "\\Deployment Tools\\%s\\DISM" % arch
            hi.put(host, folder + "\\dism.exe", source=kit_bin(tree, "dism.exe"))
            hi.put(host, folder + "\\dismapi.dll", source=kit_bin(tree, "dismapi.dll"))
            oscdimg = ADK + "\\Deployment Tools\\%s\\Oscdimg" % arch
            put_files(host, root + oscdimg, bootfiles.adk_oscdimg("%s %s%s" % (a.kit, arch, oscdimg)))
        if not a.no_addon:
            hi.put(host, root + WINPE + "\\copype.cmd", COPYPE)
            for arch in winpe:
                put_winpe_image(host, root + WINPE + "\\%s\\en-us\\winpe.wim" % arch,
                                os.path.join(images, "%s-%s.wim" % (version, arch)), a.winpe_language)
                put_packages(host, root + WINPE + "\\%s\\WinPE_OCs" % arch, kind)
                media = WINPE + "\\%s\\Media" % arch
                put_files(host, root + media, bootfiles.adk_media("%s %s%s" % (a.kit, arch, media), arch))
            for arch in ("x86", "amd64"):
                hi.put(host, root + WINPE + "\\%s\\Media\\EFI\\Microsoft\\Boot\\Resources\\bootres.dll" % arch,
                       source=kit_bin("x86", "bootres.dll"))
        if not a.no_record:
            hi.reg_import(host, "kit-record", {INSTALLED_ROOTS: {root_value: a.record_value or root + "\\"}}, "32")
    print(root)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
