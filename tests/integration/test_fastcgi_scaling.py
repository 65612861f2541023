"""Scaling out: two instances of a FastCGI program on two loopback ports
behind one nginx upstream, sharing one PostgreSQL database. One instance is
killed with SIGKILL in the middle of a load: the clients see only the
requests that were in flight on it fail; every other request is answered,
by either instance, and recorded once in the shared database.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest

from fcgi_servers import FastCgiServer, form_file, require_spawn_fcgi, wait_for_socket
from load import fields, run
from pgcluster import PgCluster
from servers import free_port
from test_fastcgi_engine import probe_program, wait_until

REQUESTS = 3000
CONCURRENCY = 16


class Instance:
    """The probe started with spawn-fcgi on a TCP port of its own."""

    def __init__(self, program_dir, env):
        self.marks = tempfile.mkdtemp(prefix="calvane-marks-", dir=program_dir)
        env = dict(env, PROBE_MARK_DIR=self.marks)
        for _ in range(5):
            self.port = free_port()
            self.proc = subprocess.Popen(
                [require_spawn_fcgi(), "-n", "-a", "127.0.0.1", "-p", str(self.port), "--",
                 os.path.join(program_dir, "fcgiprobe")],
                env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                start_new_session=True)
            if wait_for_socket(("127.0.0.1", self.port), [self.proc]):
                return
            self.stop()
        raise RuntimeError("the probe did not start on a free port")

    @property
    def address(self):
        return "127.0.0.1:%d" % self.port

    def started(self):
        return len(os.listdir(self.marks))

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class ScalingOut(unittest.TestCase):
    def test_killing_one_instance_fails_only_the_requests_in_flight_on_it(self):
        with PgCluster() as pg, tempfile.TemporaryDirectory() as program_dir:
            pg.sql("CREATE TABLE hits (echo text PRIMARY KEY, pid integer NOT NULL)")
            shutil.copy(probe_program(), os.path.join(program_dir, "fcgiprobe"))
            with open(os.path.join(program_dir, "fcgiprobe.json"), "w") as f:
                f.write(form_file("ServerThreadMode"))
            env = {k: v for k, v in os.environ.items() if k not in ("SERVER_SOFTWARE", "GATEWAY_INTERFACE")}
            env.update(PROBE_PG=pg.conninfo, FASTCGI_THREADS="4", CGI_LOG_DIR=program_dir)
            instances = [Instance(program_dir, env), Instance(program_dir, env)]
            try:
                backends = {"fcgiprobe": [("127.0.0.1", i.port) for i in instances]}
                with FastCgiServer("nginx", {"fcgiprobe": probe_program()}, backends=backends) as web:
                    self.run_and_kill(web, pg, instances)
            finally:
                for i in instances:
                    i.stop()

    def run_and_kill(self, web, pg, instances):
        victim, survivor = instances
        script = web.script_name("fcgiprobe")
        # POST: nginx passes a request that reached an instance to no other
        # one, so a request in flight on the killed instance fails instead
        # of running twice.
        requests = [("POST", script + "?id=s%d" % i, b"echo=s%d&sleep=3&db=1" % i) for i in range(REQUESTS)]
        results = []
        loader = threading.Thread(target=lambda: results.extend(run(web.port, requests, CONCURRENCY)))
        loader.start()
        wait_until(lambda: victim.started() >= 300 and survivor.started() >= 300, "both instances to serve")
        victim.proc.send_signal(signal.SIGKILL)
        victim.proc.wait()
        loader.join()

        pids = {str(victim.proc.pid): victim, str(survivor.proc.pid): survivor}
        rows = dict(pg.sql("SELECT echo, pid FROM hits"))
        failed = []
        for i, (status, body) in enumerate(results):
            echo = "s%d" % i
            if status != 200:
                failed.append(echo)
                continue
            f = fields(body)
            self.assertEqual(f["echo"], echo)
            self.assertIn(f["pid"], pids)
            self.assertEqual(rows.get(echo), f["pid"], "each answered request is recorded once")

        # Which instance each request went to last, as nginx logged it.
        with open(web.upstream_log) as f:
            last_upstream = {line.split()[0]: line.split()[-1] for line in f if line.strip()}
        for echo in failed:
            self.assertEqual(last_upstream.get(echo), victim.address, "failed but not in flight on the killed one")
            self.assertIn(rows.get(echo), (None, str(victim.proc.pid)))
        # At most the requests the killed instance held: its 4 running ones
        # and the connections waiting in its listen queue.
        self.assertLess(len(failed), CONCURRENCY, failed)
        answered_after = [r for r in results[-500:] if r[0] == 200]
        self.assertEqual(len(answered_after), 500, "the survivor serves everything after the kill")
        survivor_rows = sum(1 for pid in rows.values() if pid == str(survivor.proc.pid))
        self.assertGreater(survivor_rows, 300)
        print("\n%d requests, %d failed with the killed instance (%s)" % (REQUESTS, len(failed), " ".join(failed)))


if __name__ == "__main__":
    unittest.main()
