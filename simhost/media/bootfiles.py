#!/usr/bin/env python3
"""The booting files of the simulated host's Windows installations, WinRE
images and deployment kits. Every file holds a line that names where it
comes from (its owner and its path), so that a test can tell the origin of
each file a build puts into its media tree; the CD boot sector and the EFI
boot images are padded to 4 KiB, as El Torito boot images of 8 sectors.
BCD files of a kit are stores of the bcdedit stand-in whose {bootmgr} has
the locale en-us, since a build sets that locale with bcdedit /store.

  bootfiles.py windows WINDOWS_DIR OWNER [--no-efi]   put Boot\\ below a Windows folder
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "bcdedit"))
import bcdstore  # noqa: E402

BOOT_IMAGE_BYTES = 4096
PADDED = ("etfsboot.com", "efisys.bin", "efisys_noprompt.bin")
FONTS = ("wgl4_boot.ttf", "segmono_boot.ttf")


def tagged(owner, rel):
    """The bytes of the file rel (backslashes) of owner."""
    data = ("%s %s\r\n" % (owner, rel)).encode("utf-8")
    if rel.lower().rsplit("\\", 1)[-1] in PADDED:
        data = data.ljust(BOOT_IMAGE_BYTES, b"\0")
    return data


def bcd_store(owner, rel):
    """A bcdedit stand-in store with a boot manager entry in en-us."""
    store = bcdstore.Store(current="", entries=[
        [bcdstore.BOOTMGR, "bootmgr", [("description", "Windows Boot Manager (%s %s)" % (owner, rel)),
                                       ("locale", "en-us")]],
        [bcdstore.GLOBALSETTINGS, "settings", [("description", "Global Settings")]],
    ])
    return store.text().encode("utf-8")


def windows_boot(owner, efi=True):
    """{path below the Windows folder: bytes} of Windows\\Boot as WinRE and Windows carry it."""
    rels = ["Boot\\DVD\\PCAT\\etfsboot.com", "Boot\\DVD\\PCAT\\BCD", "Boot\\DVD\\PCAT\\BOOT.SDI",
            "Boot\\PCAT\\bootmgr", "Boot\\Resources\\bootres.dll"]
    rels += ["Boot\\Fonts\\" + f for f in FONTS]
    if efi:
        rels += ["Boot\\DVD\\EFI\\en-US\\efisys.bin", "Boot\\DVD\\EFI\\en-US\\efisys_noprompt.bin",
                 "Boot\\EFI\\bootmgr.efi", "Boot\\EFI\\bootmgfw.efi", "Boot\\DVD\\EFI\\BCD"]
    return {rel: tagged(owner, rel) for rel in rels}


def aik_media(owner, arch):
    """{path below Tools\\PETools\\<arch>: bytes}: the AIK's media files (EFI on amd64 only)."""
    rels = ["bootmgr", "boot\\boot.sdi", "boot\\bootfix.bin", "boot\\etfsboot.com", "boot\\efisys.bin",
            "boot\\efisys_noprompt.bin"] + ["boot\\fonts\\" + f for f in FONTS]
    files = {rel: tagged(owner, rel) for rel in rels}
    files["boot\\BCD"] = bcd_store(owner, "boot\\BCD")
    if arch == "amd64":
        files["bootmgr.efi"] = tagged(owner, "bootmgr.efi")
        for rel in ["EFI\\boot\\bootx64.efi"] + ["EFI\\microsoft\\boot\\fonts\\" + f for f in FONTS]:
            files[rel] = tagged(owner, rel)
        files["EFI\\microsoft\\boot\\BCD"] = bcd_store(owner, "EFI\\microsoft\\boot\\BCD")
    return files


def adk_media(owner, arch):
    """{path below ...\\Windows Preinstallation Environment\\<arch>\\Media: bytes}."""
    loader = "bootx64.efi" if arch == "amd64" else "bootia32.efi"
    rels = ["bootmgr", "bootmgr.efi", "Boot\\boot.sdi", "Boot\\bootfix.bin", "Boot\\Resources\\bootres.dll",
            "EFI\\Boot\\" + loader, "de-de\\bootmgr.efi.mui", "de-de\\bootmgr.exe.mui", "fr-fr\\bootmgr.efi.mui"]
    rels += ["Boot\\Fonts\\" + f for f in FONTS] + ["EFI\\Microsoft\\Boot\\Fonts\\" + f for f in FONTS]
    files = {rel: tagged(owner, rel) for rel in rels}
    for rel in ("Boot\\BCD", "EFI\\Microsoft\\Boot\\BCD"):
        files[rel] = bcd_store(owner, rel)
    return files


def adk_oscdimg(owner):
    """{path below Deployment Tools\\<arch>\\Oscdimg: bytes}."""
    return {rel: tagged(owner, rel) for rel in ("etfsboot.com", "efisys.bin", "efisys_noprompt.bin")}


def write_tree(root, files):
    for rel, data in files.items():
        path = os.path.join(root, *rel.split("\\"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if os.path.lexists(path):
            os.remove(path)
        with open(path, "wb") as f:
            f.write(data)


def main(argv):
    if len(argv) >= 3 and argv[0] == "windows":
        write_tree(argv[1], windows_boot(argv[2], efi="--no-efi" not in argv[3:]))
        return 0
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
