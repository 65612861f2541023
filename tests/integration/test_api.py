"""The api example answering JSON under lighttpd, nginx + fcgiwrap and
Apache: content type, status codes, the visit cookie, redirect after POST
and the 413 answer to an oversized body."""

import json
import unittest
import urllib.parse

from servers import WebServer, example_program, per_server

FORM = {"Content-Type": "application/x-www-form-urlencoded"}


class Api:
    KIND = None

    @classmethod
    def setUpClass(cls):
        cls.web = WebServer(cls.KIND, {"api": example_program("api")})
        cls.web.__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.web.__exit__(None, None, None)

    def call(self, method="GET", path_info="", query="", body=None, headers=None):
        """(status, headers, parsed JSON) of one request."""
        status, msg, data = self.web.request(method, "api", path_info, query, body, headers)
        self.assertEqual(msg.get("Content-Type"), "application/json", (status, data, self.web.error_log()))
        return status, msg, json.loads(data.decode("utf-8"))

    def test_service_counts_visits_in_a_cookie(self):
        status, msg, doc = self.call()
        self.assertEqual((status, doc), (200, {"service": "calvane api", "visits": 1}))
        self.assertEqual(msg.get("Set-Cookie"), "visits=1; Path=/; Max-Age=2592000; HttpOnly; SameSite=Lax")
        status, msg, doc = self.call(headers={"Cookie": "other=x; visits=41"})
        self.assertEqual(doc["visits"], 42)
        self.assertTrue(msg.get("Set-Cookie").startswith("visits=42;"))

    def test_greeting_escapes_the_name(self):
        status, _, doc = self.call(path_info="/greeting", query=urllib.parse.urlencode({"name": 'Zo\u00eb "Z" \\'}))
        self.assertEqual((status, doc), (200, {"greeting": 'Hello, Zo\u00eb "Z" \\!'}))

    def test_redirect_after_post(self):
        status, msg, data = self.web.request("POST", "api", "/greeting", body=b"name=Ann+Lee", headers=FORM)
        self.assertEqual(status, 303, self.web.error_log())
        location = msg.get("Location")
        self.assertEqual(location, self.web.script_name("api") + "/greeting?name=Ann+Lee")
        path, _, query = location.partition("?")
        self.assertEqual(path, self.web.script_name("api") + "/greeting")
        status, _, doc = self.call(path_info="/greeting", query=query)
        self.assertEqual((status, doc), (200, {"greeting": "Hello, Ann Lee!"}))

    def test_error_statuses(self):
        cases = [
            ("GET", "/nothing", None, 404, {"error": "no such resource: /nothing"}),
            ("DELETE", "/greeting", None, 405, {"error": "GET or POST only"}),
            ("POST", "/greeting", b"x=1", 400, {"error": "name is missing"}),
            ("POST", "/greeting", b"name=" + b"n" * 20000, 413, {"error": "request body too large"}),
        ]
        for method, path, body, code, expected in cases:
            with self.subTest(method=method, path=path, code=code):
                status, msg, doc = self.call(method, path, body=body, headers=FORM if body else None)
                self.assertEqual((status, doc), (code, expected))
                if code == 405:
                    self.assertEqual(msg.get("Allow"), "GET, POST")


per_server(Api, globals())


if __name__ == "__main__":
    unittest.main()
