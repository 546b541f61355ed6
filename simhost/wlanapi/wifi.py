#!/usr/bin/env python3
"""The saved wireless networks of a simulated host, as its WLAN API
(simhost/wlanapi/wlanapi.cpp) reports them: C:\\simhost\\wlan\\store.txt and
one profile XML file per network in C:\\simhost\\wlan\\profiles, in the layout
that the system exports profiles in, keys in clear text.

  wifi.py HOST [--set default|empty] [--connected NAME|none] [--none] [--file NAME ...]
  (also: ./qf host wifi HOST ...)

  --set default   seven networks over two interfaces (below); "HomeNet" connected
  --set empty     no interfaces (as every new host)
  --connected     the network that its interface is connected to; none: no interface is
  --none          no WLAN API at all (a DLL override that makes loading it fail)
  --file NAME     also a profile file C:\\QFWinPE\\Wi-Fi-NAME.xml (manual connection, key
                  "qfkey-9-7731"), named as the system's export names them (interface
                  "Wi-Fi", then the profile name)

Prints each network: interface, name, key (or "-")."""
import argparse
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "programs"))
import hostinstall as hi  # noqa: E402

WLAN = "C:\\simhost\\wlan"
V1 = "http://www.microsoft.com/networking/WLAN/profile/v1"
V3 = "http://www.microsoft.com/networking/WLAN/profile/v3"
V4 = "http://www.microsoft.com/networking/WLAN/profile/v4"
INTERFACES = [("{7d4a1c20-3e5b-4f6a-9c1d-2b8e0f3a5c61}", "Brightwave Wireless-AC 9560 160MHz"),
              ("{c3e9b8a4-6d2f-47e1-8a05-9f1b7c4d2e38}", "Kestrel USB Wi-Fi Adapter")]


def xml_text(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def profile_xml(name, auth, encryption, key=None, mode="auto", hex_only=False, non_broadcast=False,
                one_x=False, transition=False):
    ssid = name.encode("utf-8").hex().upper()
    lines = ['<?xml version="1.0"?>', '<WLANProfile xmlns="%s">' % V1, "\t<name>%s</name>" % xml_text(name),
             "\t<SSIDConfig>", "\t\t<SSID>", "\t\t\t<hex>%s</hex>" % ssid]
    if not hex_only:
        lines.append("\t\t\t<name>%s</name>" % xml_text(name))
    lines.append("\t\t</SSID>")
    if non_broadcast:
        lines.append("\t\t<nonBroadcast>true</nonBroadcast>")
    lines += ["\t</SSIDConfig>", "\t<connectionType>ESS</connectionType>",
              "\t<connectionMode>%s</connectionMode>" % mode, "\t<MSM>", "\t\t<security>", "\t\t\t<authEncryption>",
              "\t\t\t\t<authentication>%s</authentication>" % auth, "\t\t\t\t<encryption>%s</encryption>" % encryption,
              "\t\t\t\t<useOneX>%s</useOneX>" % ("true" if one_x else "false")]
    if transition:
        lines.append('\t\t\t\t<transitionMode xmlns="%s">true</transitionMode>' % V4)
    lines.append("\t\t\t</authEncryption>")
    if key:
        lines += ["\t\t\t<sharedKey>", "\t\t\t\t<keyType>passPhrase</keyType>", "\t\t\t\t<protected>false</protected>",
                  "\t\t\t\t<keyMaterial>%s</keyMaterial>" % key, "\t\t\t</sharedKey>"]
    if one_x:
        lines += ['\t\t\t<OneX xmlns="http://www.microsoft.com/networking/OneX/v1">',
                  "\t\t\t\t<authMode>user</authMode>", "\t\t\t\t<EAPConfig><EapHostConfig "
                  'xmlns="http://www.microsoft.com/provisioning/EapHostConfig"><EapMethod><Type '
                  'xmlns="http://www.microsoft.com/provisioning/EapCommon">25</Type></EapMethod>'
                  "</EapHostConfig></EAPConfig>", "\t\t\t</OneX>"]
    lines += ["\t\t</security>", "\t</MSM>", '\t<MacRandomization xmlns="%s">' % V3,
              "\t\t<enableRandomization>false</enableRandomization>", "\t</MacRandomization>", "</WLANProfile>"]
    return "\r\n".join(lines) + "\r\n"


# (interface, name, all-user|user, xml arguments); keys "qfkey-<n>-7731".
NETWORKS = [
    (0, "HomeNet", "all-user", dict(auth="WPA2PSK", encryption="AES", key="qfkey-1-7731")),
    (0, "Office (5 GHz)", "all-user", dict(auth="WPA3SAE", encryption="AES", key="qfkey-2-7731", transition=True,
                                            mode="manual")),
    (0, "Library-Guest", "all-user", dict(auth="open", encryption="none", mode="manual")),
    (0, "Corp-8021X", "all-user", dict(auth="WPA2", encryption="AES", one_x=True)),
    (1, "Caf\u00e9 \u00dc-Netz \u2615", "user", dict(auth="WPA2PSK", encryption="AES", key="qfkey-3-7731")),
    (1, "Hidden", "all-user", dict(auth="WPA2PSK", encryption="AES", key="qfkey-4-7731", hex_only=True,
                                   non_broadcast=True, mode="manual")),
    (1, "Tom & Jerry", "user", dict(auth="WPA2PSK", encryption="AES", key="qfkey-5-7731")),
]


def file_name(name):
    return "Wi-Fi-%s.xml" % "".join("_" if c in '\\/:*?"<>|' else c for c in name)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("host")
    p.add_argument("--set", choices=("default", "empty"), default="default")
    p.add_argument("--connected", default="HomeNet")
    p.add_argument("--none", action="store_true")
    p.add_argument("--file", action="append", default=[])
    a = p.parse_args()
    host = os.path.realpath(a.host)
    hi.check_host(host)

    hi.remove(host, WLAN + "\\profiles")
    networks = NETWORKS if a.set == "default" else []
    lines = []
    for index, (guid, description) in enumerate(INTERFACES if networks else []):
        mine = [n for n in networks if n[0] == index]
        connected = next((n[1] for n in mine if n[1] == a.connected), None)
        lines.append("interface\t%s\t%s\t%s" % (guid, "connected" if connected else "disconnected", description))
        if connected:
            lines.append("connected\t%s" % connected)
        for number, (_, name, scope, args) in enumerate(mine):
            path = "%s\\profiles\\%d-%d.xml" % (WLAN, index, number)
            hi.put(host, path, profile_xml(name, **args))
            lines.append("profile\t%s\t%s\t%s" % (name, scope, path))
            print("%d\t%s\t%s" % (index, name, args.get("key", "-")))
    hi.put(host, WLAN + "\\store.txt", "".join(line + "\r\n" for line in lines))

    for name in a.file:
        hi.put(host, "C:\\QFWinPE\\" + file_name(name),
               b"\xef\xbb\xbf" + profile_xml(name, "WPA2PSK", "AES", key="qfkey-9-7731", mode="manual").encode("utf-8"))

    env = hi.wine_env(host)
    key = "HKCU\\Software\\Wine\\DllOverrides"
    if a.none:
        cmd = ["/usr/lib/wine/wine64", "reg", "add", key, "/v", "wlanapi", "/d", "", "/f"]
    else:
        cmd = ["/usr/lib/wine/wine64", "reg", "delete", key, "/v", "wlanapi", "/f"]
    subprocess.run(cmd, env=env, check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
