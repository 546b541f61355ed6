#!/usr/bin/env python3
"""Installs device drivers into a simulated host as Windows keeps them: one
record per device instance below the device class registry
(HKLM\\SYSTEM\\CurrentControlSet\\Control\\Class\\{guid}\\NNNN, 64-bit view),
the installed INF in C:\\Windows\\INF and the driver packages in the driver
store (C:\\Windows\\System32\\DriverStore\\FileRepository). A fresh Wine
prefix has none of these.

  install.py HOST [--set default|win7|usb3] [--store-size N]
  (also: ./qf host install-drivers HOST ...)

  --set default   network, disk-controller, storage-adapter and USB instances
                  with vendor packages, inbox drivers and the cases the
                  collection must pass over (store folders "_amd64_")
  --set win7      the same with the store folder names of Windows 7 ("_neutral_")
  --set usb3      also a USB 3 driver pack in C:\\QFWinPE\\Drivers_Win7PEUSB3\\x86 and \\x64
  --store-size N  N more store folders of unrelated packages (for timing)

Prints the store folders that the default class rules collect, one a line.
"""
import argparse
import hashlib
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "programs"))
import hostinstall as hi  # noqa: E402

CLASS_ROOT = "SYSTEM\\CurrentControlSet\\Control\\Class"
STORE = "C:\\windows\\system32\\DriverStore\\FileRepository"
INF = "C:\\windows\\inf"
NET = "{4d36e972-e325-11ce-bfc1-08002be10318}"
HDC = "{4d36e96a-e325-11ce-bfc1-08002be10318}"
SCSI = "{4d36e97b-e325-11ce-bfc1-08002be10318}"
USB = "{36fc9e60-c465-11cf-8056-444553540000}"
CLASS_NAMES = {NET: "Net", HDC: "HDC", SCSI: "SCSIAdapter", USB: "USB"}


def inf_text(guid, version, models, lead_lines=0):
    lines = ["; made by the simulated host"] * lead_lines
    lines += ["[Version]", 'Signature="$Windows NT$"', "Class=%s" % CLASS_NAMES[guid],
              "ClassGuid=%s" % guid.upper(), "Provider=%Vendor%", "DriverVer=%s" % version, "",
              "[Models.NTamd64]"] + models + [""]
    return "\r\n".join(lines) + "\r\n"


def ansi(text):
    return text.encode("cp1252")


def utf16(text):
    return b"\xff\xfe" + text.encode("utf-16-le")


class Store:
    def __init__(self, host, arch_tag):
        self.host = host
        self.arch_tag = arch_tag
        self.collected = []

    def folder(self, inf_name, data, sys_file=True, collected=False, seed=""):
        digest = hashlib.sha1((inf_name + seed).encode() + data).hexdigest()[:16]
        name = "%s_%s_%s" % (inf_name, self.arch_tag, digest)
        path = STORE + "\\" + name
        hi.put(self.host, path + "\\" + inf_name, data)
        hi.put(self.host, path + "\\" + inf_name[:-4] + ".cat", b"0\x82catalog " + digest.encode())
        if sys_file:
            hi.put(self.host, path + "\\" + inf_name[:-4] + ".sys", b"MZ driver " + digest.encode())
        if collected and path not in self.collected:
            self.collected.append(path)
        return path

    def installed(self, oem_name, data):
        hi.put(self.host, INF + "\\" + oem_name, data)


def instance(records, guid, number, inf_path, device_id, description):
    key = "%s\\%s\\%04d" % (CLASS_ROOT, guid, number)
    values = {}
    if inf_path:
        values["InfPath"] = inf_path
    if device_id:
        values["MatchingDeviceId"] = device_id
    if description:
        values["DriverDesc"] = description
    values["ProviderName"] = "Simulated host"
    records[key] = values
    records[key + "\\Properties"] = {"Installed": "1"}


def default_set(host, arch_tag, records):
    s = Store(host, arch_tag)
    # Net 0000: a vendor adapter from oem3.inf, found by content; two other
    # versions of the device and one package of another class under its name.
    bw = inf_text(NET, "06/01/2023,12.19.1.32", ["%BW%=BW.Install,PCI\\VEN_8086&DEV_15B8"]) + \
        '[Strings]\r\nBW="Brightwave Gigabit Network Connection"\r\n'
    s.installed("oem3.inf", ansi(bw))
    s.folder("brightwave.inf", ansi(bw), collected=True)
    s.folder("brightwave.inf", ansi(bw.replace("12.19.1.32", "12.18.9.7")), collected=True)
    s.folder("brightwave.inf", utf16(bw.replace("12.19.1.32", "12.17.0.1")), collected=True)
    s.folder("brightwave.inf", ansi(inf_text(HDC, "1/1/2022,1.0", ["Brightwave Gigabit Network Connection"])))
    instance(records, NET, 0, "oem3.inf", "PCI\\VEN_8086&DEV_15B8", "Brightwave Gigabit Network Connection")
    # Net 0001: an inbox adapter, its store folder found by the INF's name
    # (UTF-16 as Windows ships them).
    kst = inf_text(NET, "21/06/2006,10.0.19041.1", ["%KST%=KST.ndi,PCI\\VEN_1AF4&DEV_1041"]) + \
        '[Strings]\r\nKST="Kestrel Virtual Ethernet Adapter"\r\n'
    s.installed("netkst.inf", utf16(kst))
    s.folder("netkst.inf", utf16(kst), collected=True)
    instance(records, NET, 1, "netkst.inf", "PCI\\VEN_1AF4&DEV_1041", "Kestrel Virtual Ethernet Adapter")
    # Built-in exclusions by device ID, an instance without InfPath, a gap.
    kd = inf_text(NET, "21/06/2006,10.0.19041.1", ["%KD%=KD.ndi,root\\kdnic"])
    s.installed("kdnic.inf", ansi(kd))
    s.folder("kdnic.inf", ansi(kd))
    instance(records, NET, 2, "kdnic.inf", "root\\kdnic", "Microsoft Kernel Debug Network Adapter")
    instance(records, NET, 3, "netsstpa.inf", "ms_sstpminiport", "WAN Miniport (SSTP)")
    instance(records, NET, 4, None, "ms_ndiswanbh", "WAN Miniport (Network Monitor)")
    instance(records, NET, 6, "oem3.inf", "PCI\\VEN_8086&DEV_15B8", "Behind the gap")

    # HDC: the inbox AHCI controller (excluded) and a vendor SATA controller.
    s.installed("mshdc.inf", ansi(inf_text(HDC, "21/06/2006,10.0.19041.1", ["%A%=A,PCI\\CC_010601"])))
    instance(records, HDC, 0, "mshdc.inf", "PCI\\CC_010601", "Standard SATA AHCI Controller")
    sata = inf_text(HDC, "03/03/2021,3.1.0.2", ['"Marlin SATA Controller"=M.Install,PCI\\VEN_1B4B&DEV_9215'])
    s.installed("oem7.inf", ansi(sata))
    s.folder("marlinsata.inf", ansi(sata), collected=True)
    instance(records, HDC, 1, "oem7.inf", "PCI\\VEN_1B4B&DEV_9215", "Marlin SATA Controller")

    # SCSIAdapter: NVMe and Coppice excluded, a vendor RAID whose folder two
    # controllers share, an older RAID package without a driver file and one
    # whose class line comes too late.
    s.installed("stornvme.inf", ansi(inf_text(SCSI, "21/06/2006,10.0.19041.1", ["%N%=N,PCI\\CC_010802"])))
    instance(records, SCSI, 0, "stornvme.inf", "PCI\\CC_010802", "Standard NVM Express Controller")
    instance(records, SCSI, 1, "coppice_w10.inf", "root\\coppice", "Coppice Virtual Disk")
    raid = inf_text(SCSI, "11/11/2022,7.5.0.11", ['"Ravel RAID Controller"=R.Install,PCI\\VEN_1000&DEV_005F'])
    s.installed("oem9.inf", ansi(raid))
    s.folder("ravelraid.inf", ansi(raid), collected=True)
    s.folder("ravelraid.inf", ansi(raid.replace("7.5.0.11", "7.4.0.2")), sys_file=False, collected=True)
    s.folder("ravelraid.inf", ansi(inf_text(SCSI, "1/1/2020,7.0", ["Ravel RAID Controller"], lead_lines=30)))
    instance(records, SCSI, 2, "oem9.inf", "PCI\\VEN_1000&DEV_005F", "Ravel RAID Controller")
    instance(records, SCSI, 3, "oem9.inf", "PCI\\VEN_1000&DEV_005F", "Ravel RAID Controller")

    # USB (not collected by default): the inbox xHCI controller.
    xhci = inf_text(USB, "21/06/2006,10.0.19041.1", ["%X%=X,PCI\\CC_0C0330"])
    s.installed("usbxhci.inf", ansi(xhci))
    s.folder("usbxhci.inf", ansi(xhci))
    instance(records, USB, 0, "usbxhci.inf", "PCI\\CC_0C0330", "USB xHCI Compliant Host Controller")
    return s


def usb3_pack(host):
    for arch in ("x86", "x64"):
        folder = "C:\\QFWinPE\\Drivers_Win7PEUSB3\\" + arch
        hi.put(host, folder + "\\heronxhc.inf",
               ansi(inf_text(USB, "5/5/2016,1.0.%s" % ("64" if arch == "x64" else "32"),
                             ['"Heron USB 3.0 Host Controller"=H,PCI\\VEN_1912&DEV_0014'])))
        hi.put(host, folder + "\\heronxhc.sys", b"MZ heron " + arch.encode())


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("host")
    ap.add_argument("--set", choices=("default", "win7", "usb3"), default="default")
    ap.add_argument("--store-size", type=int, default=0)
    a = ap.parse_args(argv)
    host = os.path.abspath(a.host)
    hi.check_host(host)
    records = {}
    store = default_set(host, "neutral" if a.set == "win7" else "amd64", records)
    if a.set == "usb3":
        usb3_pack(host)
    for i in range(a.store_size):
        store.folder("filler%04d.inf" % i, ansi(inf_text(NET, "1/1/2020,1.%d" % i, ["Filler %d" % i])))
    hi.reg_import(host, "drivers", records, "64")
    for path in store.collected:
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
