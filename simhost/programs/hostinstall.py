"""Helpers of the simulated host's installer scripts: host paths, the
build trees' files and registry imports into a chosen registry view."""
import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def build_root():
    return os.environ.get("QF_BUILD_ROOT") or os.environ.get("QF_BUILD_DIR") or os.path.join(ROOT, "build")


def tree_file(arch, *parts):
    """A file of the i686 (arch "x86") or x86_64 ("x64") build tree's simhost-bin."""
    tree = "x86_64" if arch == "x64" else "i686"
    path = os.path.join(build_root(), tree, "simhost-bin", *parts)
    if not os.path.isfile(path):
        sys.exit("install: %s is missing; run ./qf build first" % path)
    return path


def check_host(host):
    if not os.path.isfile(os.path.join(host, ".qfhost")):
        sys.exit("install: %s is not a simulated host (./qf host new %s)" % (host, host))


def unix_path(host, winpath):
    """The host file of a C: path."""
    if not winpath[:3].upper() == "C:\\":
        sys.exit("install: only folders on drive C: can be installed to (%s)" % winpath)
    return os.path.join(host, "drive_c", *[p for p in winpath[3:].split("\\") if p])


def put(host, winpath, data=None, source=None):
    target = unix_path(host, winpath)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    if source:
        with open(source, "rb") as f:
            data = f.read()
    with open(target, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def remove(host, winpath):
    """Removes a file or a folder tree of the host, if there."""
    target = unix_path(host, winpath)
    if os.path.isdir(target) and not os.path.islink(target):
        shutil.rmtree(target)
    elif os.path.lexists(target):
        os.remove(target)


def reg_text(value):
    return '"%s"' % value.replace("\\", "\\\\").replace('"', '\\"')


def wine_env(host):
    env = dict(os.environ)
    env.update(WINEPREFIX=host, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", WINEARCH="win64")
    env.pop("DISPLAY", None)
    return env


def reg_import(host, name, keys, view):
    """Imports {key path: {value name: text}} into HKLM in the 32- or 64-bit
    view ("32"/"64") with the 64-bit reg.exe (a plain `wine reg` is the
    32-bit one, which writes the 32-bit view only), then reads one value
    back to make sure it arrived."""
    lines = ["Windows Registry Editor Version 5.00", ""]
    for key, values in keys.items():
        lines.append("[HKEY_LOCAL_MACHINE\\%s]" % key)
        for value_name, text in values.items():
            lines.append("%s=%s" % ("@" if value_name == "" else reg_text(value_name), reg_text(text)))
        lines.append("")
    put(host, "C:\\simhost\\%s.reg" % name, "\r\n".join(lines) + "\r\n")
    env = wine_env(host)
    key, values = next(iter(keys.items()))
    value_name = next(iter(values))
    query = ["/usr/lib/wine/wine64", "reg", "query", "HKLM\\" + key, "/reg:" + view]
    query += ["/ve"] if value_name == "" else ["/v", value_name]
    # A loaded machine sometimes loses an import (reg.exe starting while the
    # server is still busy): import again before giving up.
    for _ in range(3):
        subprocess.run(["/usr/lib/wine/wine64", "reg", "import", "C:\\simhost\\%s.reg" % name, "/reg:" + view],
                       env=env, check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        p = subprocess.run(query, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        if p.returncode == 0:
            return
    sys.exit("install: HKLM\\%s could not be written into %s (%s-bit view)" % (key, host, view))


def reg_delete(host, key, view):
    subprocess.run(["/usr/lib/wine/wine64", "reg", "delete", "HKLM\\" + key, "/f", "/reg:" + view],
                   env=wine_env(host), check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
