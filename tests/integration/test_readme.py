"""The README's promises that code can check: its first lines name the two
commands, none of its commands uses sudo, and the first program it shows is
examples/hello as it stands."""

import os
import re
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir)


def read(*parts):
    with open(os.path.join(ROOT, *parts)) as f:
        return f.read()


class Readme(unittest.TestCase):
    def setUp(self):
        self.readme = read("README.md")

    def test_first_lines_give_the_two_commands(self):
        head = "\n".join(self.readme.splitlines()[:4])
        self.assertIn("`bash scripts/serve.sh`", head)
        self.assertIn("`bash scripts/test.sh`", head)

    def test_commands_need_no_sudo(self):
        # They run as root on a fresh machine, where sudo may not exist.
        self.assertNotIn("sudo", self.readme)

    def test_first_program_is_the_hello_example(self):
        blocks = re.findall(r"```cpp\n(.*?)```", self.readme, re.S)
        self.assertTrue(blocks, "README shows no C++ program")
        self.assertEqual(blocks[0], read("examples", "hello", "hello.cpp"))


if __name__ == "__main__":
    unittest.main()
