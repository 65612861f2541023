"""Status codes, redirects and failed requests under lighttpd, nginx +
fcgiwrap and Apache, for parsed-header and non-parsed-header (nph-)
programs, one process per request and through a resident server, and
under Windows CGI.

The probe (probe/probe.cpp) sets the status from "status", redirects to
"redirect", writes a bare Location line for "location" and fails before
writing anything for "fail"."""

import os
import shutil
import tempfile
import unittest
import urllib.parse

from resident import Site, win_cgi_request

ELSEWHERE = "http://example.invalid/next"


def query(**fields):
    return urllib.parse.urlencode(fields)


class StatusUnderServer:
    """The answers every server must give; subclasses set KIND and NPH."""
    KIND = None
    NPH = False
    MODE = "NormalMode"

    @classmethod
    def setUpClass(cls):
        cls.site = Site(cls.KIND, cls.MODE, nph=cls.NPH)
        cls.site.__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.site.__exit__(None, None, None)

    def request(self, **fields):
        status, msg, text = self.site.request(query(echo="x", **fields))
        return status, msg, text

    def test_plain_answer(self):
        # Apache accepts a parsed-header program's answer without nph-.
        status, msg, text = self.request()
        self.assertEqual(status, 200, self.site.web.error_log())
        self.assertEqual(msg.get("Content-Type"), "text/html")
        self.assertIn("echo=x", text)

    def test_chosen_status(self):
        for code in (201, 404, 410, 503):
            with self.subTest(code=code):
                status, _, text = self.request(status=code)
                self.assertEqual(status, code, self.site.web.error_log())
                self.assertIn("echo=x", text)

    def test_redirects(self):
        for target, code in ((ELSEWHERE, None), ("/cgi-bin/elsewhere?a=1", None), (ELSEWHERE, 301),
                             (ELSEWHERE, 307)):
            with self.subTest(target=target, code=code):
                fields = {"redirect": target}
                if code:
                    fields["status"] = code
                status, msg, _ = self.request(**fields)
                self.assertEqual(status, code or 303, self.site.web.error_log())
                self.assertEqual(msg.get("Location"), target)

    def test_bare_location_line_redirects(self):
        # Parsed headers: the web server makes the status; nph-: the program.
        status, msg, _ = self.request(location=ELSEWHERE)
        self.assertEqual(status, 302, self.site.web.error_log())
        self.assertEqual(msg.get("Location"), ELSEWHERE)

    def test_failed_request_answers_500_without_its_reason(self):
        status, msg, text = self.request(fail="secret-detail")
        self.assertEqual(status, 500, self.site.web.error_log())
        self.assertEqual(msg.get("Content-Type"), "text/html")
        self.assertIn("Internal Server Error", text)
        self.assertNotIn("secret-detail", text)
        self.assertIn("Unhandled exception : probe failure secret-detail", self.site.web.cgi_log())


# (server, installed as nph-, CGIMode) of each set-up the tests run under.
SETUPS = [
    ("lighttpd", False, "NormalMode"),
    ("lighttpd", True, "NormalMode"),
    ("nginx", False, "NormalMode"),
    ("apache", False, "NormalMode"),
    ("apache", True, "NormalMode"),
    ("lighttpd", False, "ServerMode"),
    ("apache", False, "ServerThreadMode"),
]
for _kind, _nph, _mode in SETUPS:
    _name = "%s%s%sStatus" % (_kind.capitalize(), "Nph" if _nph else "", "" if _mode == "NormalMode" else _mode)
    globals()[_name] = type(_name, (StatusUnderServer, unittest.TestCase),
                            {"KIND": _kind, "NPH": _nph, "MODE": _mode, "__module__": __name__})


class WinCgiStatus(unittest.TestCase):
    """Windows CGI has no status line: the status is a "Status:" line."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="calvane-wincgi-")
        self.addCleanup(shutil.rmtree, self.work, True)

    def test_status_and_redirect_in_the_output_file(self):
        cases = [
            ("&status=404", "Status:404 Not Found\r\ncontent-type:text/html\r\n\r\n<PRE>"),
            ("&redirect=" + urllib.parse.quote(ELSEWHERE),
             "Status:303 See Other\r\nLocation:%s\r\ncontent-type:text/html\r\n\r\n" % ELSEWHERE),
            ("", "content-type:text/html\r\n\r\n<PRE>"),
        ]
        for mode in ("NormalMode", "ServerMode"):
            with Site("lighttpd", mode) as site:
                for i, (extra, start) in enumerate(cases):
                    with self.subTest(mode=mode, extra=extra):
                        code, out, text = win_cgi_request(site, self.work, "%s-%d" % (mode, i), extra=extra or "&x=1")
                        self.assertEqual((code, out), (0, b""), site.web.cgi_log())
                        self.assertTrue(text.startswith(start), text)


if __name__ == "__main__":
    unittest.main()
