"""The FastCGI engine's behaviour as a web server sees it, with the probe
program behind nginx (started with spawn-fcgi): how many requests run at
once in each mode, failing requests, a program's own status line, the
graceful end on SIGTERM, and a program built without the engine.
"""

import os
import signal
import socket
import subprocess
import tempfile
import time
import unittest

from fcgi_servers import FastCgiServer, wait_for_socket
from load import fields, run
from servers import build_dir, example_program, in_ci

_WAIT = 20.0


def probe_program():
    path = os.path.join(build_dir(), "tests", "integration", "fcgiprobe")
    if not os.access(path, os.X_OK):
        message = "fcgiprobe not built (BUILD_DIR=%s)" % build_dir()
        if in_ci():
            raise RuntimeError(message)
        raise unittest.SkipTest(message)
    return path


def wait_until(condition, what):
    deadline = time.monotonic() + _WAIT
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.01)
    raise AssertionError("timed out waiting for " + what)


class ProbeSite:
    """nginx with the probe in one CGIMode; marks in a directory of its own."""

    def __init__(self, mode, threads=None):
        self.marks = tempfile.mkdtemp(prefix="calvane-marks-")
        env = {"PROBE_MARK_DIR": self.marks}
        if threads:
            env["FASTCGI_THREADS"] = str(threads)
        self.web = FastCgiServer("nginx", {"fcgiprobe": probe_program()}, env=env, mode=mode)

    def __enter__(self):
        self.web.__enter__()
        return self

    def __exit__(self, *exc):
        self.web.__exit__(*exc)
        for name in os.listdir(self.marks):
            os.unlink(os.path.join(self.marks, name))
        os.rmdir(self.marks)

    @property
    def program(self):
        return self.web.program_procs["fcgiprobe"]

    def target(self, query):
        return self.web.script_name("fcgiprobe") + "?" + query

    def get(self, query):
        status, _, body = self.web.request("GET", "fcgiprobe", query=query)
        return status, body

    def started(self, echo):
        return os.path.exists(os.path.join(self.marks, echo))


class ConcurrencyByMode(unittest.TestCase):
    def test_requests_at_once_follow_the_mode_and_the_pool_size(self):
        # 8 slow requests at once: ServerThreadMode runs as many as its
        # pool holds, the other modes one at a time; all are answered.
        for mode, threads, expected in (("ServerThreadMode", 3, 3), ("NormalMode", None, 1),
                                        ("ServerMode", None, 1)):
            with self.subTest(mode=mode), ProbeSite(mode, threads) as site:
                requests = [("GET", site.target("echo=c%d&sleep=150" % i), None) for i in range(8)]
                results = run(site.web.port, requests, concurrency=8)
                pids = set()
                for i, (status, body) in enumerate(results):
                    self.assertEqual(status, 200, body)
                    f = fields(body)
                    self.assertEqual(f["echo"], "c%d" % i)
                    pids.add(f["pid"])
                    self.assertLessEqual(int(f["active"]), expected)
                self.assertEqual(pids, {str(site.program.pid)})
                status, body = site.get("echo=last")
                self.assertEqual(int(fields(body)["max"]), expected, body)


class FailuresAndStatus(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.site = ProbeSite("ServerThreadMode", 2).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.site.__exit__(None, None, None)

    def test_a_request_that_throws_leaves_the_process_serving(self):
        for kind in ("std", "other"):
            with self.subTest(kind=kind):
                status, body = self.site.get("echo=t&throw=" + kind)
                # The program's own 500 page, which tells nothing of the failure.
                self.assertEqual(status, 500, body)
                self.assertIn(b"The request could not be answered.", body)
                status, body = self.site.get("echo=after-" + kind)
                self.assertEqual(status, 200, body)
                self.assertEqual(fields(body)["pid"], str(self.site.program.pid))
        self.assertIn("probe failure t", self.site.web.cgi_log())
        self.assertIn("Unhandled exception of an unknown type", self.site.web.cgi_log())

    def test_the_programs_own_status_line_reaches_the_client_as_its_status(self):
        status, msg, body = self.site.web.request("GET", "fcgiprobe", query="echo=s&status=404")
        self.assertEqual(status, 404, body)
        self.assertEqual(msg.get("Content-Type"), "text/plain")
        self.assertEqual(fields(body)["echo"], "s")


class ClientGoneAway(unittest.TestCase):
    def test_a_client_that_leaves_before_its_answer_leaves_the_process_serving(self):
        # NormalMode serves one request at a time, so the next request runs
        # only once the abandoned one has written into the closed connection.
        with ProbeSite("NormalMode") as site:
            with socket.create_connection(("127.0.0.1", site.web.port), timeout=_WAIT) as s:
                s.sendall(("GET %s HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n"
                           % site.target("echo=gone&sleep=300")).encode())
                wait_until(lambda: site.started("gone"), "the request to start")
            status, body = site.get("echo=next")
            self.assertEqual(status, 200, body)
            self.assertEqual(fields(body)["pid"], str(site.program.pid))


class GracefulEnd(unittest.TestCase):
    def test_sigterm_lets_running_requests_finish_then_the_process_ends(self):
        with ProbeSite("ServerThreadMode", 4) as site:
            requests = [("GET", site.target("echo=g%d&sleep=700" % i), None) for i in range(3)]
            results = []
            import threading
            loader = threading.Thread(target=lambda: results.extend(run(site.web.port, requests, 3)))
            loader.start()
            wait_until(lambda: all(site.started("g%d" % i) for i in range(3)), "the requests to start")
            site.program.send_signal(signal.SIGTERM)
            loader.join()
            for i, (status, body) in enumerate(results):
                self.assertEqual(status, 200, body)
                self.assertEqual(fields(body)["echo"], "g%d" % i)
            self.assertEqual(site.program.wait(timeout=_WAIT), 0)
            status, _ = site.get("echo=late")
            self.assertEqual(status, 502)


class WithoutTheEngine(unittest.TestCase):
    def test_a_program_without_the_engine_says_so_and_ends(self):
        # hello is a plain CGI program: started by a FastCGI server it must
        # neither hang nor turn into a resident server.
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as listener:
            listener.bind(("127.0.0.1", 0))
            listener.listen(8)
            with tempfile.TemporaryDirectory() as logs:
                env = {k: v for k, v in os.environ.items() if k not in ("SERVER_SOFTWARE", "GATEWAY_INTERFACE")}
                env["CGI_LOG_DIR"] = logs
                proc = subprocess.run([example_program("hello")], stdin=listener, capture_output=True,
                                      env=env, timeout=_WAIT)
        self.assertEqual(proc.returncode, 1)
        self.assertIn(b"built without the FastCGI engine", proc.stderr)


if __name__ == "__main__":
    unittest.main()
