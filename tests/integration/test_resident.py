"""The resident server under real web servers: requests handed over by stubs
keep one process (and its memory) alive, under load and across server
lifetimes, through faults and redeploys."""

import concurrent.futures
import os
import signal
import subprocess
import threading
import time
import unittest
import uuid

import resident
from resident import Site


def load(site, total, concurrency, sleep=None):
    """total POST requests, concurrency at a time; returns [(echo, status, fields)]."""
    def one(i):
        echo = "%d-%s" % (i, uuid.uuid4().hex)
        try:
            status, fields = site.ask(echo, sleep=sleep)
        except OSError as e:
            return echo, None, {"error": str(e)}
        return echo, status, fields
    with concurrent.futures.ThreadPoolExecutor(concurrency) as pool:
        return list(pool.map(one, range(total)))


class Modes(unittest.TestCase):
    def test_server_modes_keep_one_process_and_plain_cgi_does_not(self):
        for kind in ("lighttpd", "nginx", "apache"):
            for mode in ("NormalMode", "ServerMode", "ServerThreadMode"):
                with self.subTest(kind=kind, mode=mode), Site(kind, mode) as site:
                    answers = [site.ask("r%d" % i, post=(i % 2 == 0)) for i in range(4)]
                    for i, (status, fields) in enumerate(answers):
                        self.assertEqual(status, 200, site.web.error_log())
                        self.assertEqual(fields["echo"], "r%d" % i)
                    pids = {f["pid"] for _, f in answers}
                    counts = [int(f["count"]) for _, f in answers]
                    if mode == "NormalMode":
                        self.assertEqual(counts, [1, 1, 1, 1])
                        self.assertEqual(len(pids), 4)
                        self.assertFalse(os.path.exists(site.handoff_dir + "/probe_M"))
                    else:
                        self.assertEqual(counts, [1, 2, 3, 4])
                        self.assertEqual(len(pids), 1)
                        self.assertEqual(answers[0][1]["thread"], "1" if mode == "ServerThreadMode" else "0")
                        self.assertEqual(site.server_pids(), [int(pids.pop())])
                        self.assertEqual(site.client_files(), [])

    def test_an_operator_starts_and_ends_a_server_by_hand(self):
        with Site("lighttpd", "ServerThreadMode") as site:
            server = subprocess.Popen([site.installed, "START_SERVER"], env={"PATH": "/usr/bin:/bin"},
                                      stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
            try:
                marker = os.path.join(site.handoff_dir, "probe_M")
                self.assertTrue(site.wait_until(lambda: os.path.exists(marker)))
                for i in range(2):
                    status, fields = site.ask("h%d" % i)
                    self.assertEqual((status, int(fields["pid"])), (200, server.pid))
                # Without its status file no stub can reach it: it ends.
                os.unlink(os.path.join(site.handoff_dir, "probe_S"))
                self.assertEqual(server.wait(10), 0)
            finally:
                if server.poll() is None:
                    server.kill()

    def test_a_query_string_never_makes_a_web_request_the_server(self):
        # Apache passes "?START_SERVER" to the program as its argument.
        with Site("apache", "NormalMode") as site:
            for _ in range(2):
                status, fields = site.get(query="START_SERVER")
                self.assertEqual(status, 200, site.web.error_log())
                self.assertEqual(fields["count"], "1")
            self.assertEqual(site.server_pids(), [])
            self.assertFalse(os.path.exists(os.path.join(site.handoff_dir, site.web.installed_name("probe") + "_M")))


class Load(unittest.TestCase):
    def test_every_answer_arrives_once_across_server_lifetimes(self):
        for mode in ("ServerMode", "ServerThreadMode"):
            with self.subTest(mode=mode), Site("lighttpd", mode, lifetime=0.5) as site:
                results = load(site, 2000, 32)
                failures = [(e, s, f) for e, s, f in results if s != 200 or f.get("echo") != e]
                self.assertEqual(failures[:5], [], "%d of 2000 failed\n%s" % (len(failures), site.web.cgi_log()))
                served = [(f["pid"], f["count"]) for _, _, f in results]
                self.assertEqual(len(set(served)), len(served), "an answer was served twice")
                self.assertGreaterEqual(len({pid for pid, _ in served}), 3, "fewer than three server lifetimes")
                self.assertTrue(site.wait_until(lambda: site.client_files() == []), site.client_files())


class Faults(unittest.TestCase):
    def in_background(self, fn):
        result = {}
        thread = threading.Thread(target=lambda: result.update(answer=fn()))
        thread.start()
        return thread, result

    def test_server_killed_in_the_middle_of_a_request(self):
        with Site("lighttpd", "ServerMode") as site:
            self.assertEqual(site.ask("warm")[0], 200)
            [server] = site.server_pids()
            started = time.monotonic()
            thread, result = self.in_background(lambda: site.ask("slow", sleep=3000))
            self.assertTrue(site.wait_until(lambda: site.record_states() == [1]))
            os.kill(server, signal.SIGKILL)
            thread.join(30)
            self.assertLess(time.monotonic() - started, 20)
            self.assertNotEqual(result["answer"][0], 200)
            # The next request gets a new server.
            status, fields = site.ask("after")
            self.assertEqual(status, 200)
            self.assertNotEqual(int(fields["pid"]), server)
            self.assertTrue(site.wait_until(lambda: site.client_files() == []), site.client_files())

    def test_stub_killed_while_it_waits(self):
        with Site("lighttpd", "ServerMode") as site:
            self.assertEqual(site.ask("warm")[0], 200)
            thread, result = self.in_background(lambda: site.ask("slow", sleep=1500))
            self.assertTrue(site.wait_until(lambda: site.record_states() == [1]))
            for pid in site.stub_pids():
                os.kill(pid, signal.SIGKILL)
            thread.join(30)
            # The server finishes the request, finds its stub gone and
            # cleans up after it.
            self.assertTrue(site.wait_until(lambda: site.client_files() == []), site.client_files())
            self.assertEqual(site.ask("after")[0], 200)

    def test_stub_told_to_quit_withdraws_its_request(self):
        with Site("lighttpd", "ServerMode") as site:
            self.assertEqual(site.ask("warm")[0], 200)
            busy, _ = self.in_background(lambda: site.ask("busy", sleep=1500))
            self.assertTrue(site.wait_until(lambda: len(site.stub_pids()) == 1))
            self.assertTrue(site.wait_until(lambda: site.record_states() == [1]))
            waiting, result = self.in_background(lambda: site.ask("waiting"))
            self.assertTrue(site.wait_until(lambda: site.record_states() == [1, 0]))
            newest = max(site.stub_pids())
            os.kill(newest, signal.SIGTERM)
            waiting.join(30)
            busy.join(30)
            self.assertNotEqual(result["answer"][0], 200)
            self.assertTrue(site.wait_until(lambda: site.client_files() == []), site.client_files())
            status, fields = site.ask("after")
            self.assertEqual((status, fields["count"]), (200, "3"), "the withdrawn request never ran")

    def test_stale_and_cut_status_files(self):
        waiting = b"\0\0\0\0" + b"\0" * 8 + b"/nowhere/probe_C_1_REQ".ljust(256, b"\0")
        cases = {
            "stale, with a record nobody serves": (waiting, 60),
            "cut in the middle of a record": (waiting[:100], 0),
            "fresh, with a record of a vanished stub": (waiting + waiting[:50], 0),
        }
        for what, (content, age) in cases.items():
            with self.subTest(what), Site("lighttpd", "ServerMode") as site:
                os.mkdir(site.handoff_dir, 0o700)
                status = os.path.join(site.handoff_dir, "probe_S")
                with open(status, "wb") as f:
                    f.write(content)
                os.utime(status, (time.time() - age, time.time() - age))
                started = time.monotonic()
                answers = [site.ask("x%d" % i) for i in range(3)]
                self.assertLess(time.monotonic() - started, 10)
                self.assertEqual([s for s, _ in answers], [200] * 3, site.web.cgi_log())
                self.assertEqual([f["echo"] for _, f in answers], ["x0", "x1", "x2"])
                self.assertEqual(len({f["pid"] for _, f in answers}), 1)
                self.assertEqual(site.client_files(), [])

    def test_a_server_that_never_comes_up(self):
        with Site("lighttpd", "ServerMode", env={"CALVANE_PROBE_NO_SERVER": "1"}) as site:
            started = time.monotonic()
            status, fields = site.ask("alone")
            self.assertEqual((status, fields["echo"], fields["count"]), (200, "alone", "1"))
            self.assertLess(time.monotonic() - started, 25)
            self.assertIn("Request served without the resident server", site.web.cgi_log())
            self.assertEqual(site.client_files(), [])

    def test_handoff_directory_that_cannot_be_used(self):
        # A file where the directory belongs, or a link to a directory
        # elsewhere: the requests are served in their own processes.
        for what in ("file", "link"):
            with self.subTest(what), Site("lighttpd", "ServerMode") as site:
                if what == "file":
                    with open(site.handoff_dir, "w") as f:
                        f.write("not a directory")
                else:
                    elsewhere = os.path.join(site.web.root, "elsewhere")
                    os.mkdir(elsewhere, 0o700)
                    os.symlink(elsewhere, site.handoff_dir)
                answers = [site.ask("x%d" % i) for i in range(2)]
                self.assertEqual([(s, f["count"]) for s, f in answers], [(200, "1"), (200, "1")])
                self.assertEqual(site.server_pids(), [])
                self.assertIn("Request served without the resident server", site.web.cgi_log())
                if what == "link":
                    self.assertEqual(os.listdir(elsewhere), [])


class Redeploy(unittest.TestCase):
    def test_no_answer_from_the_old_build_after_the_switch(self):
        with Site("lighttpd", "ServerThreadMode", lifetime=60) as site:
            results = []
            stop = threading.Event()
            switched = {}

            def client(n):
                i = 0
                while not stop.is_set():
                    echo = "%d-%d" % (n, i)
                    sent = time.monotonic()
                    try:
                        status, fields = site.ask(echo)
                    except OSError as e:
                        status, fields = None, {"error": str(e)}
                    results.append((sent, echo, status, fields))
                    i += 1

            threads = [threading.Thread(target=client, args=(n,)) for n in range(8)]
            for t in threads:
                t.start()
            try:
                self.assertTrue(site.wait_until(lambda: len(results) >= 200, 60))
                site.install(resident.program_path("probe_v2"))
                switched["at"] = time.monotonic()
                self.assertTrue(site.wait_until(lambda: len(results) >= 600, 60))
            finally:
                stop.set()
                for t in threads:
                    t.join(60)
            failures = [r for r in results if r[2] != 200 or r[3].get("echo") != r[1]]
            self.assertEqual(failures[:5], [], "%d of %d lost" % (len(failures), len(results)))
            after = [r for r in results if r[0] > switched["at"]]
            self.assertGreater(len(after), 100)
            self.assertEqual({r[3]["build"] for r in after}, {"2"})
            self.assertEqual({r[3]["build"] for r in results[:100]}, {"1"})


if __name__ == "__main__":
    unittest.main()
