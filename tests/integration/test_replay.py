"""calvane-replay over the examples: one request through standard CGI and
Windows CGI, each plain and through the resident server in both modes."""

import os
import subprocess
import sys
import tempfile
import unittest

import servers

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir)
TOOL = os.path.join(ROOT, "tools", "calvane-replay")
RANDOM = 'NAME="RANDOM_HIDDEN_INPUT" VALUE="\\d+"'


class Replay(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def tool(self, *args):
        return subprocess.run([sys.executable, TOOL] + list(args), capture_output=True, text=True, timeout=600)

    def request(self, name, *args):
        path = os.path.join(self.dir.name, name)
        self.assertEqual(self.tool("make", path, "--env", "HTTP_COOKIE=k=v", *args).returncode, 0)
        return path

    def test_the_form_example_gives_one_page_through_every_path(self):
        form = servers.example_program("form")
        for req in (self.request("get.req", "--get", "Customer=Ann"),
                    self.request("post.req", "--post", "Customer=Ann+%3Cx%3E&Colour=blue&Sizes=S&Sizes=XL"
                                                       "&Notes=line+1%0D%0Aline+2&Send=Send")):
            result = self.tool("run", form, req, "--mask", RANDOM)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertEqual(result.stdout.count(" same "), 6, result.stdout)

    def test_the_echo_example_differs_only_where_the_interfaces_do(self):
        echo = servers.example_program("echo")
        req = self.request("post.req", "--post", "name=Ann&name=Bo&x=%3Cb%3E", "--env", "HTTP_USER_AGENT=Probe/1")
        for paths in ("std,std-server,std-thread", "win,win-server,win-thread"):
            result = self.tool("run", echo, req, "--paths", paths)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        # Across the interfaces the page names the interface, and Windows CGI
        # servers hand over field names upper-cased: reported, and nothing else.
        result = self.tool("run", echo, req, "--paths", "std,win")
        self.assertEqual(result.returncode, 1)
        self.assertIn("HttpInterface=WinCgi", result.stdout)
        masked = self.tool("run", echo, req, "--mask", "HttpInterface=\\w+", "--mask", "(?m)^(Form|Lines):\\w+")
        self.assertEqual(masked.returncode, 0, masked.stdout + masked.stderr)


if __name__ == "__main__":
    unittest.main()
