"""Windows CGI requests in the resident modes: a stub hands its profile's
path to the resident server that also serves the standard CGI requests of
the same program, and ends once the server has written the output file."""

import concurrent.futures
import os
import shutil
import tempfile
import unittest

from resident import Site, win_cgi_request
from test_resident import load


class WinCgiResident(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="calvane-wincgi-")
        self.addCleanup(shutil.rmtree, self.work, True)

    def test_stubs_hand_over_and_end_without_output(self):
        for mode in ("NormalMode", "ServerMode", "ServerThreadMode"):
            with self.subTest(mode=mode), Site("lighttpd", mode) as site:
                answers = [win_cgi_request(site, self.work, "%s-%d" % (mode, i)) for i in range(3)]
                for i, (code, out, fields) in enumerate(answers):
                    self.assertEqual((code, out), (0, b""), site.web.cgi_log())
                    self.assertEqual(fields["echo"], "%s-%d" % (mode, i))
                counts = [f["count"] for _, _, f in answers]
                if mode == "NormalMode":
                    self.assertEqual(counts, ["1", "1", "1"])
                    continue
                self.assertEqual(counts, ["1", "2", "3"])
                self.assertEqual(len({f["pid"] for _, _, f in answers}), 1)
                self.assertEqual(answers[0][2]["thread"], "1" if mode == "ServerThreadMode" else "0")
                # The standard CGI requests go to the same server.
                status, fields = site.ask("std")
                self.assertEqual((status, fields["pid"], fields["count"]), (200, answers[0][2]["pid"], "4"))
                self.assertTrue(os.path.exists(os.path.join(self.work, "%s-0.ini" % mode)), "profile kept")

    def test_mixed_load_across_server_lifetimes(self):
        for mode in ("ServerMode", "ServerThreadMode"):
            with self.subTest(mode=mode), Site("lighttpd", mode, lifetime=0.5) as site:
                with concurrent.futures.ThreadPoolExecutor(1) as background:
                    std = background.submit(load, site, 400, 8)
                    with concurrent.futures.ThreadPoolExecutor(16) as pool:
                        win = list(pool.map(lambda i: (i, win_cgi_request(site, self.work, "%s-w%d" % (mode, i),
                                                                          lifetime=0.5)), range(1000)))
                    std = std.result()
                bad_win = [(i, r) for i, r in win if r[0] != 0 or r[1] != b"" or
                           r[2].get("echo") != "%s-w%d" % (mode, i)]
                bad_std = [r for r in std if r[1] != 200 or r[2].get("echo") != r[0]]
                self.assertEqual((bad_win[:3], bad_std[:3]), ([], []), site.web.cgi_log())
                served = [(r[2]["pid"], r[2]["count"]) for _, r in win] + [(f["pid"], f["count"]) for _, _, f in std]
                self.assertEqual(len(set(served)), len(served), "an answer was served twice")
                self.assertGreaterEqual(len({pid for pid, _ in served}), 2)

    def test_server_killed_in_the_middle_of_a_request(self):
        import signal
        import threading
        with Site("lighttpd", "ServerMode") as site:
            self.assertEqual(win_cgi_request(site, self.work, "warm")[0], 0)
            [server] = site.server_pids()
            result = {}
            t = threading.Thread(target=lambda: result.update(r=win_cgi_request(site, self.work, "slow", sleep=2000)))
            t.start()
            self.assertTrue(site.wait_until(lambda: site.record_states() == [1]))
            os.kill(server, signal.SIGKILL)
            t.join(30)
            self.assertEqual(result["r"][1], b"")
            code, out, fields = win_cgi_request(site, self.work, "after")
            self.assertEqual((code, fields["echo"]), (0, "after"))
            self.assertNotEqual(int(fields["pid"]), server)

    def test_stub_told_to_quit_withdraws_its_request(self):
        import signal
        import threading
        with Site("lighttpd", "ServerMode") as site:
            self.assertEqual(win_cgi_request(site, self.work, "warm")[0], 0)
            busy = threading.Thread(target=lambda: win_cgi_request(site, self.work, "busy", sleep=1500))
            busy.start()
            self.assertTrue(site.wait_until(lambda: site.record_states() == [1]))
            result = {}
            waiting = threading.Thread(target=lambda: result.update(r=win_cgi_request(site, self.work, "waiting")))
            waiting.start()
            self.assertTrue(site.wait_until(lambda: site.record_states() == [1, 0]))
            os.kill(max(site.stub_pids()), signal.SIGTERM)
            waiting.join(30)
            busy.join(30)
            self.assertEqual(result["r"][1], b"")
            self.assertNotIn("echo", result["r"][2], "the withdrawn request never ran")
            self.assertEqual(win_cgi_request(site, self.work, "after")[2]["count"], "3")

    def test_handoff_directory_that_cannot_be_used(self):
        with Site("lighttpd", "ServerMode") as site:
            with open(site.handoff_dir, "w") as f:
                f.write("not a directory")
            answers = [win_cgi_request(site, self.work, "x%d" % i) for i in range(2)]
            self.assertEqual([(c, f["count"]) for c, _, f in answers], [(0, "1"), (0, "1")])
            self.assertEqual(site.server_pids(), [])
            self.assertIn("Request served without the resident server", site.web.cgi_log())


if __name__ == "__main__":
    unittest.main()
