"""WIM information through the host's dism.exe on the fixture images: the
version, architecture, languages and recovery test of /Get-WimInfo, and
the maker's programs read from /List-Image."""
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simhost import ARCH, HostTestCase, ROOT  # noqa: E402
import probe  # noqa: E402

sys.path.insert(0, os.path.join(ROOT, "simhost", "fixtures"))
import wimfixtures  # noqa: E402

DISM_61 = "C:\\simhost\\dism\\%s\\v6.1" % ("x86" if ARCH == "x86" else "x64")
DISM_62 = "C:\\simhost\\dism\\%s\\v6.2" % ("x86" if ARCH == "x86" else "x64")


class WimInformation(HostTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        probe.install(cls.host)
        images = wimfixtures.ensure(probe.BUILD)
        cls.wims = os.path.join(cls.host.drive_c, "simhost", "wims")
        os.makedirs(cls.wims, exist_ok=True)
        for name in os.listdir(images):
            if name.endswith(".wim"):
                shutil.copy(os.path.join(images, name), cls.wims)

    def setUp(self):
        super().setUp()
        config = os.path.join(self.host.drive_c, "simhost", "dism", "config.txt")
        if os.path.exists(config):
            os.remove(config)

    def fault(self, rule):
        with open(os.path.join(self.host.drive_c, "simhost", "dism", "config.txt"), "w") as f:
            f.write(rule + "\n")

    def info(self, name, *dism):
        v, _ = probe.run(self.host, "wiminfo", "C:\\simhost\\wims\\" + name, *dism)
        self.assertEqual(v["init"], "0")
        return v

    def test_each_fixture_image(self):
        for name, images in wimfixtures.VARIANTS.items():
            img = images[0]  # /Index:1
            with self.subTest(image=name):
                v = self.info(name + ".wim")
                self.assertEqual(v["result"], "0", v)
                self.assertEqual(v["version"], img.version)
                self.assertEqual((v["spbuild"], v["splevel"]), (str(img.sp_build), str(img.sp_level)))
                self.assertEqual(v["arch"], "2" if img.arch == "x64" else "1")
                self.assertEqual(v["recovery"], "1" if "Recovery Environment" in img.name else "0")
                self.assertEqual(v["languages"], ",".join(img.languages))
                self.assertEqual(v["default"], img.default)

    def test_key_words_inside_a_name_are_no_keys(self):
        name = "keys.wim"
        path = os.path.join(self.wims, name)
        tree = path + ".tree"
        os.makedirs(os.path.join(tree, "Windows"), exist_ok=True)
        with open(os.path.join(tree, "Windows", "a.txt"), "w") as f:
            f.write("a")
        wimlib = lambda *args: subprocess.run(["wimlib-imagex"] + list(args), check=True,
                                              stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        wimlib("capture", tree, path, "2004 Rescue Version: 1", "Rescue for Architecture: x86, ServicePack Build: 7")
        wimlib("info", path, "1", "--image-property", "WINDOWS/VERSION/MAJOR=10",
               "--image-property", "WINDOWS/VERSION/MINOR=0", "--image-property", "WINDOWS/VERSION/BUILD=19041",
               "--image-property", "WINDOWS/VERSION/SPBUILD=1", "--image-property", "WINDOWS/ARCH=9",
               "--image-property", "WINDOWS/LANGUAGES/LANGUAGE=de-DE",
               "--image-property", "WINDOWS/LANGUAGES/DEFAULT=de-DE")
        shutil.rmtree(tree)
        v = self.info(name)
        self.assertEqual((v["result"], v["version"], v["arch"], v["spbuild"]), ("0", "10.0.19041", "2", "1"), v)
        self.assertEqual((v["languages"], v["default"]), ("de-DE", "de-DE"))

    def test_not_a_windows_image_and_failures(self):
        v = self.info("data.wim")
        self.assertEqual((v["result"], v["version"]), ("10", "0.0.0"))  # no version line, info cleared
        v = self.info("nothing-here.wim")
        self.assertEqual(v["result"], "9")
        self.assertNotEqual(v["exitcode"], "0")
        self.fault("fail get-wiminfo * exit=87")
        v = self.info("winre10-19041-x64.wim")
        self.assertEqual((v["result"], v["exitcode"], v["version"]), ("9", "87", "0.0.0"))
        self.fault("fail get-wiminfo * garble")
        self.assertEqual(self.info("winre10-19041-x64.wim")["result"], "10")

    def test_dism_61_still_reads_wim_information(self):
        v = self.info("winre7sp1-x64.wim", DISM_61)
        self.assertEqual((v["result"], v["version"]), ("0", "6.1.7601"))

    def programs(self, name, *dism):
        v, _ = probe.run(self.host, "programs", "C:\\simhost\\wims\\" + name, *dism)
        self.assertEqual(v["init"], "0")
        return v

    def test_programs_of_a_built_image(self):
        v = self.programs("built-qfwinre-x64.wim")
        self.assertEqual(v["result"], "0", v)
        expected = {
            "corvane": ("1", "3.6.1.0"), "ostrane": ("0", "0.0.0.0"), "brindle": ("1", "1.8.0.0"),
            "coppice": ("1", "1.2.0.0"), "varnum": ("1", "5.1.0.0"), "qflauncher": ("1", "1.9.3.0"),
            "qfwinre": ("1", "10.0.19041.1"), "qfwinpe": ("0", ""), "builder": ("0", "1.32"),
        }
        for program, (present, version) in expected.items():
            with self.subTest(program=program):
                self.assertEqual((v[program + ".present"], v[program + ".version"]), (present, version))
        self.assertEqual(v["qfwinre.x64"], "1")
        self.assertEqual((v["recovery"], v["cvwbootwim"], v["dismtooold"]), ("1", "1", "0"))

    def test_programs_of_plain_images_and_old_dism(self):
        v = self.programs("winre11-22621-x64.wim")
        self.assertEqual((v["result"], v["recovery"], v["cvwbootwim"]), ("0", "1", "0"))
        self.assertTrue(all(v[k] in ("0", "") for k in v if k.endswith((".present", ".version", ".p1"))))
        v = self.programs("winpe10-x64.wim", DISM_62)
        self.assertEqual((v["result"], v["recovery"]), ("0", "0"))
        # DISM 6.1 (Windows 7's own): no listing at all.
        v = self.programs("built-qfwinre-x64.wim", DISM_61)
        self.assertEqual((v["result"], v["dismtooold"], v["corvane.present"]), ("11", "1", "0"))
        self.fault("fail list-image * exit=2")
        v = self.programs("built-qfwinre-x64.wim")
        self.assertEqual((v["result"], v["exitcode"]), ("9", "2"))


if __name__ == "__main__":
    unittest.main()
