#!/usr/bin/env python3
"""The simulated host's boot configuration data: the store file that the
bcdedit stand-in reads and writes (C:\\simhost\\bcdstore.ini), seeded per
Windows identity, and read or changed by tests.

  bcdstore.py seed STOREFILE WINDOWS [--winre MODE] [--language CODE]

MODE is where Windows keeps its WinRE, as the recovery loader entry says:
  active    ramdisk=[C:]\\Recovery\\WindowsRE\\Winre.wim (the default)
  ntdevice  ramdisk=[\\Device\\HarddiskVolume1]\\Recovery\\WindowsRE\\Winre.wim
  disabled  no recovery sequence (WinRE disabled)
  missing   as active (the host script leaves the file out)

CODE is the host's display language (de-DE, fr-FR, ja-JP; en-US by default): the
stand-in prints the entry titles and the name of the identifier element in
it, and a Windows installed in that language has it as every entry's locale.
"""
import sys

BOOTMGR = "{9dea862c-5cdd-4e70-acc1-f32b344d4795}"
FWBOOTMGR = "{a5a30fa2-3d06-4e9f-b5f4-a01df9d1fcba}"
GLOBALSETTINGS = "{7ea2e1ac-2e61-4728-aaa3-896d9d0a9f0e}"
BOOTLOADERSETTINGS = "{6efb52bf-1766-41db-a6b3-0ee5eff72bd5}"
RESUMELOADERSETTINGS = "{1afa9c49-16ab-4a5c-901b-212802da9460}"
HYPERVISORSETTINGS = "{7ff607e0-4395-11db-b0de-0800200c9a66}"
DBGSETTINGS = "{4636856e-540f-4170-a130-a84776f4c654}"
EMSSETTINGS = "{0ce4991b-e6b3-4b16-b23c-5e0d9250e5d9}"
BADMEMORY = "{5189b25c-5558-4bf2-bca4-289b11bd29e2}"
MEMDIAG = "{b2721d73-1db4-4c62-bf78-c548a880142d}"
CURRENT = "{1d8c2f41-7a5e-11ee-b962-0242ac120002}"
WINRE = "{1d8c2f42-7a5e-11ee-b962-0242ac120002}"
WINRE_OPTIONS = "{1d8c2f43-7a5e-11ee-b962-0242ac120002}"
RESUME = "{1d8c2f44-7a5e-11ee-b962-0242ac120002}"
FWAPPS = (("{1d8c2f45-7a5e-11ee-b962-0242ac120002}", "EFI SCSI Device"),
          ("{1d8c2f46-7a5e-11ee-b962-0242ac120002}", "EFI Network"))
UEFI = ("10", "11")  # identities that boot through the firmware's boot manager

DESCRIPTIONS = {"vista": "Microsoft Windows Vista", "7": "Windows 7", "8.1": "Windows 8.1", "10": "Windows 10", "11": "Windows 11"}
WINRE_FOLDER = "\\Recovery\\WindowsRE"
WINRE_FILE = "Winre.wim"


class Store:
    """The store as an ordered list of entries: [id, type, [(name, value)...]]."""

    def __init__(self, current="", next_id=1, entries=None, language=""):
        self.language = language
        self.current = current
        self.next_id = next_id
        self.entries = entries or []

    def entry(self, ident):
        for e in self.entries:
            if e[0] == ident.lower():
                return e
        return None

    def value(self, ident, name):
        e = self.entry(ident)
        for n, v in (e[2] if e else []):
            if n == name:
                return v
        return None

    def set(self, ident, name, value):
        e = self.entry(ident)
        for i, (n, _) in enumerate(e[2]):
            if n == name:
                if value is None:
                    del e[2][i]
                else:
                    e[2][i] = (name, value)
                return
        if value is not None:
            e[2].append((name, value))

    def remove(self, ident):
        self.entries = [e for e in self.entries if e[0] != ident.lower()]

    def text(self):
        out = ["; Boot configuration data of the simulated host (bcdedit stand-in)"]
        if self.language:
            out.append("language=" + self.language)
        out += ["current=" + self.current, "nextid=%d" % self.next_id]
        for ident, kind, elements in self.entries:
            out += ["", "[%s]" % ident, "type=" + kind]
            out += ["%s=%s" % (n, v) for n, v in elements]
        return "\r\n".join(out) + "\r\n"

    def save(self, path):
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(self.text())

    @staticmethod
    def load(path):
        store, entry = Store(), None
        with open(path, encoding="utf-8") as f:
            for line in f.read().splitlines():
                if not line or line[0] in ";#":
                    continue
                if line.startswith("["):
                    entry = [line[1:line.index("]")].lower(), "", []]
                    store.entries.append(entry)
                    continue
                name, _, value = line.partition("=")
                if entry is None:
                    if name == "language":
                        store.language = value
                    elif name == "current":
                        store.current = value.lower()
                    elif name == "nextid":
                        store.next_id = int(value)
                elif name == "type":
                    entry[1] = value
                else:
                    entry[2].append((name, value))
        return store


def seed(windows, winre="active", language=""):
    """The store of a freshly installed Windows of that identity (UEFI boot
    on Windows 10 and 11, BIOS before; one partition C:, WinRE in
    C:\\Recovery\\WindowsRE), displayed in the language given (English when
    empty), with every object a real store holds. The stand-in lists them by
    kind in the real tool's order, whatever their order here."""
    description = DESCRIPTIONS[windows]
    locale = language or "en-US"
    modern = windows not in ("vista", "7")
    uefi = windows in UEFI
    efi = ".efi" if uefi else ".exe"
    device = "\\Device\\HarddiskVolume1" if winre == "ntdevice" else "C:"
    ramdisk = "ramdisk=[%s]%s\\%s,%s" % (device, WINRE_FOLDER, WINRE_FILE, WINRE_OPTIONS)
    s = Store(current=CURRENT, language=language)
    if uefi:
        s.entries.append([FWBOOTMGR, "fwbootmgr", [
            ("displayorder", ";".join([BOOTMGR] + [a for a, _ in FWAPPS])), ("timeout", "2")]])
        for ident, text in FWAPPS:
            s.entries.append([ident, "fwapp", [("description", text)]])
    s.entries.append([BOOTMGR, "bootmgr", [
        ("device", "partition=C:")] + ([("path", "\\EFI\\Microsoft\\Boot\\bootmgfw.efi")] if uefi else []) + [
        ("description", "Windows Boot Manager"), ("locale", locale),
        ("inherit", GLOBALSETTINGS), ("default", CURRENT), ("resumeobject", RESUME),
        ("displayorder", CURRENT), ("toolsdisplayorder", MEMDIAG), ("timeout", "30")]])
    loader = [("device", "partition=C:"), ("path", "\\Windows\\system32\\winload" + efi),
              ("description", description), ("locale", locale), ("inherit", BOOTLOADERSETTINGS)]
    if winre != "disabled":
        loader.append(("recoverysequence", WINRE))
    loader += [("displaymessageoverride", "Recovery"), ("recoveryenabled", "No" if winre == "disabled" else "Yes")]
    if uefi:
        loader.append(("isolatedcontext", "Yes"))
    if modern:
        loader.append(("allowedinmemorysettings", "0x15000075"))
    loader += [("osdevice", "partition=C:"), ("systemroot", "\\Windows"), ("resumeobject", RESUME), ("nx", "OptIn")]
    if modern:
        loader.append(("bootmenupolicy", "Standard"))
    s.entries.append([CURRENT, "osloader", loader])
    if winre != "disabled":
        s.entries.append([WINRE, "osloader", [
            ("device", ramdisk), ("path", "\\windows\\system32\\winload" + efi),
            ("description", "Windows Recovery Environment"), ("locale", locale),
            ("inherit", BOOTLOADERSETTINGS), ("displaymessage", "Recovery"), ("osdevice", ramdisk),
            ("systemroot", "\\windows"), ("nx", "OptIn")] + ([("bootmenupolicy", "Standard")] if modern else []) +
            [("winpe", "Yes")]])
        s.entries.append([WINRE_OPTIONS, "device", [
            ("description", "Windows Recovery"), ("ramdisksdidevice", "partition=" + device),
            ("ramdisksdipath", WINRE_FOLDER + "\\boot.sdi")]])
    s.entries.append([RESUME, "resume", [
        ("device", "partition=C:"), ("path", "\\Windows\\system32\\winresume" + efi),
        ("description", "Windows Resume Application"), ("locale", locale), ("inherit", RESUMELOADERSETTINGS),
        ("filedevice", "partition=C:"), ("filepath", "\\hiberfil.sys")]])
    s.entries.append([MEMDIAG, "memdiag", [
        ("device", "partition=C:"),
        ("path", "\\EFI\\Microsoft\\Boot\\memtest.efi" if uefi else "\\boot\\memtest.exe"),
        ("description", "Windows Memory Diagnostic"), ("locale", locale), ("inherit", GLOBALSETTINGS)] +
        ([("badmemoryaccess", "Yes")] if uefi else [])])
    s.entries += [
        [EMSSETTINGS, "emssettings", [("bootems", "No")]],
        [DBGSETTINGS, "dbgsettings", [("debugtype", "Local")]],
        [BADMEMORY, "badmemory", []],
        [GLOBALSETTINGS, "globalsettings", [("inherit", ";".join((DBGSETTINGS, EMSSETTINGS, BADMEMORY)))]],
        [BOOTLOADERSETTINGS, "bootloadersettings", [("inherit", GLOBALSETTINGS + ";" + HYPERVISORSETTINGS)]],
        [HYPERVISORSETTINGS, "hypervisorsettings", [
            ("hypervisordebugtype", "Serial"), ("hypervisordebugport", "1"), ("hypervisorbaudrate", "115200")]],
        [RESUMELOADERSETTINGS, "resumeloadersettings", [("inherit", GLOBALSETTINGS)]],
    ]
    # Device options come last in the store as in a real one.
    s.entries.sort(key=lambda e: e[1] == "device")
    return s


def main(argv):
    if len(argv) >= 3 and argv[0] == "seed":
        winre, language = "active", ""
        if "--winre" in argv:
            winre = argv[argv.index("--winre") + 1]
        if "--language" in argv:
            language = argv[argv.index("--language") + 1]
        if argv[2] not in DESCRIPTIONS or winre not in ("active", "ntdevice", "disabled", "missing"):
            print(__doc__, file=sys.stderr)
            return 2
        seed(argv[2], winre, language).save(argv[1])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
