"""The echo and silent examples through FastCGI: lighttpd starting the
program itself (mod_fastcgi), nginx (fastcgi_pass) and Apache
(mod_proxy_fcgi) talking to a program started with spawn-fcgi. Each runs
the whole plain-CGI echo suite: the answers must be the same, except that
HttpInterface names FastCGI. Each server kind runs the program in another
CGIMode, so that all three serving modes answer the suite.
"""

import os
import re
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


class FastCgiUpload(unittest.TestCase):
    def test_an_upload_arrives_as_under_standard_cgi_and_is_gone_after_the_request(self):
        # echo in ServerThreadMode: the temporary file belongs to its
        # request, not to the long-running process.
        with FastCgiServer("nginx", {"echo": example_program("echo")}, mode="ServerThreadMode") as web:
            boundary = "b0undary"
            body = ("--%s\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhi\r\n"
                    "--%s\r\nContent-Disposition: form-data; name=\"doc\"; filename=\"a.txt\"\r\n"
                    "Content-Type: text/plain\r\n\r\nhello\r\n--%s--\r\n" % (boundary, boundary, boundary))
            status, _, data = web.request("POST", "echo", body=body.encode(), headers={
                "Content-Type": "multipart/form-data; boundary=" + boundary})
            self.assertEqual(status, 200, web.error_log())
            lines = data.decode("latin-1").split("\r\n")
            self.assertIn("Form:note=hi", lines)
            doc = [line for line in lines if line.startswith("Form:doc=")]
            self.assertEqual(len(doc), 1, lines)
            match = re.fullmatch(r"Form:doc=\[(/\S+)\] 5 text/plain binary \[a\.txt\]", doc[0])
            self.assertIsNotNone(match, doc[0])
            self.assertFalse(os.path.exists(match.group(1)))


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
