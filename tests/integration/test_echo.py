"""The echo and silent examples answering real HTTP requests through
lighttpd (mod_cgi), nginx + fcgiwrap and Apache (mod_cgid).

echo writes one NAME=value line per request getter and form variable, so
each test compares the lines that a request must produce exactly. Values
the servers choose themselves (software name, port) are checked by rule.
"""

import http.client
import re
import socket
import unittest

from servers import WebServer, example_program

# The getter lines, in the order echo writes them.
GETTERS = [
    "AuthType", "GatewayInterface", "ServerName", "ServerPort", "ServerPortSecure",
    "ServerSoftware", "ServerProtocol", "RequestMethod", "PathInfo", "PathTranslated",
    "ScriptName", "QueryString", "RemoteHost", "RemoteAddr", "RemoteAddress",
    "RemoteIdent", "ContentType", "ContentLength", "URL", "UserAgent", "HttpCookie",
    "ExecutablePath", "RemoteUser", "HttpInterface",
]
SOFTWARE = {"lighttpd": "lighttpd/", "nginx": "nginx/", "apache": "Apache/"}
# Sent with every request; its markup must come back as character references.
USER_AGENT = 'calvane-test <1> & "q"'
USER_AGENT_ENCODED = "calvane-test &#60;1&#62; &#38; &#34;q&#34;"
LIMIT = 10000  # the general engine's default AutoReadLimit
LIMIT_LOG = re.compile(r",  \d{1,3} : Content length exceeds AutoReadLimit\r\n")
FORM = "application/x-www-form-urlencoded"
# echo writes its page with PutLine, one line per item.
PAGE_START = "<HTML><BODY><PRE>\r\n"
PAGE_END = "</PRE></BODY></HTML>\r\n"


def parse_echo(testcase, body):
    """echo's page as (getter values by name, form lines in order)."""
    text = body.decode("latin-1")
    testcase.assertTrue(text.startswith(PAGE_START), text[:200])
    testcase.assertTrue(text.endswith(PAGE_END), text[-200:])
    lines = text[len(PAGE_START):-len(PAGE_END)].split("\r\n")
    testcase.assertEqual(lines.pop(), "", "every item ends in CR LF")
    names = [line.split("=", 1)[0] for line in lines[:len(GETTERS)]]
    testcase.assertEqual(names, GETTERS, text)
    getters = dict(line.split("=", 1) for line in lines[:len(GETTERS)])
    return getters, lines[len(GETTERS):]


class EchoUnderServer:
    """The tests; one subclass per server kind sets KIND."""
    KIND = None
    NPH = ()  # programs installed as nph-<name>

    @classmethod
    def setUpClass(cls):
        programs = {"echo": example_program("echo"), "silent": example_program("silent")}
        cls.web = WebServer(cls.KIND, programs, nph=cls.NPH)
        cls.web.__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.web.__exit__(None, None, None)

    def echo(self, method="GET", path_info="", query="", body=None, headers=None):
        """Runs echo; returns (getters, form lines) after checking the response."""
        all_headers = {"User-Agent": USER_AGENT}
        all_headers.update(headers or {})
        if body is not None:
            all_headers.setdefault("Content-Type", FORM)
        try:
            status, msg, data = self.web.request(method, "echo", path_info, query, body, all_headers)
        except (OSError, http.client.HTTPException) as e:
            self.fail("no answer (%r):\n%s" % (e, self.web.error_log()))
        self.assertEqual(status, 200, self.web.error_log())
        self.assertEqual(msg.get("Content-Type"), "text/html")
        getters, form = parse_echo(self, data)
        self.check_common(getters)
        return getters, form

    def check_common(self, g):
        """What every request shows, whatever its method and data."""
        script = self.web.script_name("echo")
        self.assertEqual(g["GatewayInterface"], "CGI/1.1")
        self.assertEqual(g["ServerName"], "127.0.0.1")
        self.assertEqual(g["ServerPort"], str(self.web.port))
        self.assertEqual(g["ServerPortSecure"], "0")
        self.assertTrue(g["ServerSoftware"].startswith(SOFTWARE[self.KIND]), g["ServerSoftware"])
        self.assertEqual(g["ServerProtocol"], "HTTP/1.1")
        self.assertEqual(g["ScriptName"], script)
        self.assertEqual(g["ExecutablePath"], script)
        self.assertEqual(g["URL"], script, "no URL variable: falls back to the script")
        self.assertEqual(g["RemoteAddr"], "127.0.0.1")
        self.assertEqual(g["RemoteAddress"], "127.0.0.1")
        self.assertEqual(g["UserAgent"], USER_AGENT_ENCODED)
        self.assertEqual(g["AuthType"], "")
        self.assertEqual(g["RemoteUser"], "")
        self.assertEqual(g["RemoteIdent"], "")
        self.assertEqual(g["HttpInterface"], "StdCgi")

    def limit_log_lines(self):
        return len(LIMIT_LOG.findall(self.web.cgi_log()))

    def test_get_query_string_and_repeated_fields(self):
        cases = [
            # query, its QueryString line, the form lines
            ("a=1&b=x+y%21&a=2", "a=1&#38;b=x+y%21&#38;a=2",
             ["Form:a=1", "Lines:a=1|2", "Form:b=x y!", "Lines:b=x y!",
              "Form:a=1", "Lines:a=1|2"]),
            ("c=1&c=2&c=3", "c=1&#38;c=2&#38;c=3", ["Form:c=1", "Lines:c=1|2|3"]),
            ("t=%3Cb%3E%26%22&e=", "t=%3Cb%3E%26%22&#38;e=",
             ["Form:t=&#60;b&#62;&#38;&#34;", "Lines:t=&#60;b&#62;&#38;&#34;", "Form:e=", "Lines:e="]),
            ("", "", []),
        ]
        for query, query_line, expected in cases:
            with self.subTest(query=query):
                g, form = self.echo(query=query)
                self.assertEqual(g["RequestMethod"], "GET")
                self.assertEqual(g["QueryString"], query_line)
                self.assertEqual(g["ContentLength"], "0")
                self.assertEqual(g["ContentType"], "")
                self.assertEqual(g["PathInfo"], "")
                self.assertEqual(form, expected)

    def test_post_within_limit_reads_the_body_not_the_query(self):
        body = b"city=Rome&x=1&city=+Paris+"
        g, form = self.echo("POST", query="q=9", body=body)
        self.assertEqual(g["RequestMethod"], "POST")
        self.assertEqual(g["ContentType"], FORM)
        self.assertEqual(g["ContentLength"], str(len(body)))
        self.assertEqual(g["QueryString"], "q=9")
        self.assertEqual(form, ["Form:city=Rome", "Lines:city=Rome|Paris", "Form:x=1",
                                "Lines:x=1", "Form:city=Rome", "Lines:city=Rome|Paris"])

    def test_body_up_to_the_limit_is_read_beyond_it_logged_and_ignored(self):
        # A body far over the limit is more than the pipe to the program
        # holds: the server is still writing it when the program ends, and
        # the answer must arrive all the same.
        for length, read in ((LIMIT, True), (LIMIT + 1, False), (300000, False)):
            with self.subTest(length=length):
                value = "v" * (length - 2)
                logged = self.limit_log_lines()
                g, form = self.echo("POST", body=("a=" + value).encode())
                self.assertEqual(g["ContentLength"], str(length))
                if read:
                    self.assertEqual(form, ["Form:a=" + value, "Lines:a=" + value])
                    self.assertEqual(self.limit_log_lines(), logged)
                else:
                    self.assertEqual(form, [])
                    self.assertEqual(self.limit_log_lines(), logged + 1, self.web.cgi_log())

    def test_cookies(self):
        g, _ = self.echo(headers={"Cookie": "sid=a1b2; theme=<dark>"})
        self.assertEqual(g["HttpCookie"], "sid=a1b2; theme=&#60;dark&#62;")
        g, _ = self.echo()
        self.assertEqual(g["HttpCookie"], "")

    def test_path_info(self):
        g, form = self.echo(path_info="/shop/item%207", query="n=1")
        self.assertEqual(g["PathInfo"], "/shop/item 7")
        self.assertEqual(g["ScriptName"], self.web.script_name("echo"))
        self.assertEqual(form, ["Form:n=1", "Lines:n=1"])

    def test_program_that_writes_nothing_gets_a_complete_empty_page(self):
        status, msg, data = self.web.request("GET", "silent", headers={"User-Agent": USER_AGENT})
        self.assertEqual(status, 200, self.web.error_log())
        self.assertEqual(msg.get("Content-Type"), "text/html")
        self.assertEqual(data, b"")


class LighttpdEcho(EchoUnderServer, unittest.TestCase):
    KIND = "lighttpd"


class NginxEcho(EchoUnderServer, unittest.TestCase):
    KIND = "nginx"


class ApacheEcho(EchoUnderServer, unittest.TestCase):
    # echo runs as a parsed-header program, silent as a non-parsed-header one.
    KIND = "apache"
    NPH = ("silent",)

    def test_non_parsed_header_output_reaches_the_client_unchanged(self):
        # Apache passes an nph- program's bytes through, so this is exactly
        # what the engine wrote for a request whose handler wrote nothing.
        with socket.create_connection(("127.0.0.1", self.web.port), timeout=30) as s:
            s.sendall(("GET %s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"
                       % self.web.script_name("silent")).encode())
            data = b""
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
        self.assertEqual(data, b"HTTP/1.0 200 OK\r\ncontent-type:text/html\r\n\r\n")


if __name__ == "__main__":
    unittest.main()
