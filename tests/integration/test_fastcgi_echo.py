"""The echo and silent examples through FastCGI: lighttpd starting the
program itself (mod_fastcgi), nginx (fastcgi_pass) and Apache
(mod_proxy_fcgi) talking to a program started with spawn-fcgi. Each runs
the whole plain-CGI echo suite: the answers must be the same, except that
HttpInterface names FastCGI. Each server kind runs the program in another
CGIMode, so that all three serving modes answer the suite.
"""

import unittest

from fcgi_servers import FastCgiServer
from servers import example_program
from test_echo import EchoUnderServer


class FastCgiEchoUnderServer(EchoUnderServer):
    MODE = None

    @classmethod
    def setUpClass(cls):
        programs = {"echo": example_program("echo"), "silent": example_program("silent")}
        cls.web = FastCgiServer(cls.KIND, programs, mode=cls.MODE)
        cls.web.__enter__()

    def check_common(self, g):
        self.assertEqual(g["HttpInterface"], "FastCgi")
        g = dict(g, HttpInterface="StdCgi")
        super().check_common(g)


class LighttpdFastCgiEcho(FastCgiEchoUnderServer, unittest.TestCase):
    KIND = "lighttpd"
    MODE = "NormalMode"


class NginxFastCgiEcho(FastCgiEchoUnderServer, unittest.TestCase):
    KIND = "nginx"
    MODE = "ServerThreadMode"


class ApacheFastCgiEcho(FastCgiEchoUnderServer, unittest.TestCase):
    KIND = "apache"
    MODE = "ServerMode"


if __name__ == "__main__":
    unittest.main()
