"""Which Windows the real program finds in simulated hosts: the "Windows
version" line of its log for each Windows identity, the registry view it
reads, and its refusal of a Windows older than XP.

The simulated hosts are 64-bit Windows, so the 32-bit program (QF_HOST_ARCH
x86, running under WoW64) and the 64-bit one both log ", x64]"."""
import unittest

from simhost import HostTestCase

REG = r"C:\windows\system32\reg.exe"
KEY = r"HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion"


def reg(host, *args):
    r = host.run(*args, exe=REG)
    if r.code != 0:
        raise AssertionError("reg %s failed: %r" % (" ".join(args), r))


def set_value(host, view, name, value, kind="REG_SZ"):
    reg(host, "add", KEY, "/v", name, "/t", kind, "/d", str(value), "/f", "/reg:" + view)


def delete_value(host, view, name):
    reg(host, "delete", KEY, "/v", name, "/f", "/reg:" + view)


class VersionLine:
    """One host per identity; the program runs once and logs one line."""
    expected = None

    def version_lines(self):
        return [t for t in self.host.log_texts() if t.startswith("Windows version: ")]

    def test_the_log_names_the_windows_version(self):
        r = self.host.run()
        self.assertEqual(r.code, 0, r)
        self.assertEqual(self.version_lines(), [self.expected])
        texts = self.host.log_texts()
        # Logged during initialisation, before the optional functions are bound.
        self.assertLess(texts.index("Initializing"), texts.index(self.expected))
        self.assertLess(texts.index(self.expected), texts.index("Initialization complete"))


class Windows7(VersionLine, HostTestCase):
    # No CurrentMajorVersionNumber: the version comes from CurrentVersion "6.1".
    windows = "7"
    expected = "Windows version: Windows 7 Professional [6.1.7601, x64]"

    def test_windows_older_than_xp_is_refused_with_exit_code_3(self):
        originals = {"ProductName": "Windows 7 Professional", "CurrentVersion": "6.1", "CurrentBuildNumber": "7601"}
        for view in ("64", "32"):
            self.addCleanup(lambda v=view: [set_value(self.host, v, n, x) for n, x in originals.items()])
            set_value(self.host, view, "ProductName", "Windows 2000 Professional")
            set_value(self.host, view, "CurrentVersion", "5.0")
            set_value(self.host, view, "CurrentBuildNumber", "2195")
        r = self.host.run()
        self.assertEqual(r.code, 3, r)
        self.assertEqual(r.dialogs, [{"title": "QFWinPE/RE Builder",
                                      "text": "Error: QFWinPE/RE Builder requires Windows XP or later.",
                                      "buttons": [1], "answer": 1}])
        texts = self.host.log_texts()
        self.assertEqual(texts[-1], "Error: QFWinPE/RE Builder requires Windows XP or later.")
        self.assertEqual(self.version_lines(), [])
        self.assertNotIn("Initialization complete", texts)


class Windows81(VersionLine, HostTestCase):
    # Its registry holds a UBR, but without CurrentMajorVersionNumber above
    # 6.3 the update revision is not read.
    windows = "8.1"
    expected = "Windows version: Windows 8.1 Pro [6.3.9600, x64]"


class Windows10(VersionLine, HostTestCase):
    windows = "10"
    expected = "Windows version: Windows 10 Pro [10.0.19045.3803 22H2, x64]"

    def test_the_64_bit_view_is_read_even_by_the_32_bit_program(self):
        # A 32-bit view left behind with other values, as an upgraded
        # machine can have: the program must not see it.
        originals = {"ProductName": "Windows 10 Pro", "CurrentBuildNumber": "19045", "DisplayVersion": "22H2"}
        self.addCleanup(lambda: [set_value(self.host, "32", n, x) for n, x in originals.items()])
        set_value(self.host, "32", "ProductName", "Windows 10 Home")
        set_value(self.host, "32", "CurrentBuildNumber", "18363")
        set_value(self.host, "32", "DisplayVersion", "1909")
        r = self.host.run()
        self.assertEqual(r.code, 0, r)
        self.assertEqual(self.version_lines(), [self.expected])


class Windows10Version1809(VersionLine, HostTestCase):
    # No display version: the release ID follows the build with a "-";
    # an update revision of 0 is left out.
    windows = "10-1809"
    expected = "Windows version: Windows 10 Pro [10.0.17763-1809, x64]"


class Windows11(VersionLine, HostTestCase):
    # The registry still says "Windows 10 Pro"; build 22631 makes it 11.
    windows = "11"
    expected = "Windows version: Windows 11 Pro [10.0.22631.3007 23H2, x64]"


if __name__ == "__main__":
    unittest.main(verbosity=2)
