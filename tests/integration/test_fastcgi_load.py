"""Load through FastCGI: 20,000 requests from 64 clients at once through
nginx to echo in ServerThreadMode, every answer checked against its own
request (no answer may be lost, mixed up with another's or cut short).
"""

import time
import unittest
import uuid

from fcgi_servers import FastCgiServer
from load import run
from servers import example_program

REQUESTS = 20000
CONCURRENCY = 64


class FastCgiLoad(unittest.TestCase):
    def test_every_answer_of_a_concurrent_load_belongs_to_its_request(self):
        with FastCgiServer("nginx", {"echo": example_program("echo")}, mode="ServerThreadMode") as web:
            script = web.script_name("echo")
            tokens = [uuid.uuid4().hex[:12] for _ in range(REQUESTS)]
            # Every fourth request is a POST, so bodies cross the socket too.
            requests = [("POST", script + "?q=%d" % i, ("n=%d&t=%s" % (i, tokens[i])).encode()) if i % 4 == 0
                        else ("GET", script + "?n=%d&t=%s" % (i, tokens[i]), None) for i in range(REQUESTS)]
            started = time.monotonic()
            results = run(web.port, requests, CONCURRENCY)
            seconds = time.monotonic() - started
            failures = []
            for i, (status, body) in enumerate(results):
                expected = [b"Form:n=%d\r\n" % i, b"Form:t=%s\r\n" % tokens[i].encode(),
                            b"HttpInterface=FastCgi\r\n"]
                if status != 200 or not body.startswith(b"<HTML><BODY><PRE>\r\n") or \
                        not body.endswith(b"</PRE></BODY></HTML>\r\n") or not all(e in body for e in expected):
                    failures.append((i, status, body[:300]))
            self.assertEqual(failures[:5], [], "%d of %d answers wrong\n%s" % (len(failures), REQUESTS,
                                                                              web.error_log()))
            print("\n%d requests at %d concurrent in %.1f s (%.0f req/s)" % (REQUESTS, CONCURRENCY, seconds,
                                                                          REQUESTS / seconds))


if __name__ == "__main__":
    unittest.main()
