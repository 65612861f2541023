"""A PostgreSQL server of the test's own: a cluster made with initdb in a
temporary directory, listening on a free port of 127.0.0.1, stopped and
removed afterwards. Run as root, the server runs as "nobody" (PostgreSQL
refuses to run as root). A missing server skips the test, except with
CI=true, where it fails.

    with PgCluster() as pg:
        pg.sql("CREATE TABLE t (a int)")
        program_env["PGCONN"] = pg.conninfo
"""

import glob
import os
import pwd
import shutil
import subprocess
import tempfile
import unittest

from servers import free_port, in_ci


def _bin_dir():
    dirs = [os.path.dirname(p) for p in glob.glob("/usr/lib/postgresql/*/bin/initdb")]
    # The highest version: "15" after "9".
    dirs.sort(key=lambda d: int(d.split("/")[-2]) if d.split("/")[-2].isdigit() else 0)
    return dirs[-1] if dirs else None


class PgCluster:
    def __init__(self):
        self.bin = _bin_dir()
        if self.bin is None:
            message = "no PostgreSQL server binaries (/usr/lib/postgresql/*/bin)"
            if in_ci():
                raise RuntimeError(message + "; CI requires them")
            raise unittest.SkipTest(message)
        self.root = None
        self.port = None
        self._running = False

    @property
    def conninfo(self):
        return "host=127.0.0.1 port=%d dbname=postgres user=calvane" % self.port

    def sql(self, text):
        """Runs text with psql; returns its rows as lists of column strings."""
        out = subprocess.run([os.path.join(self.bin, "psql"), "-X", "-At", "-F", "\t", "-v", "ON_ERROR_STOP=1",
                              "-d", self.conninfo, "-c", text], capture_output=True, check=True, text=True)
        return [line.split("\t") for line in out.stdout.splitlines() if line]

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        if self._running:
            self._run(self._ctl() + ["-w", "-m", "immediate", "stop"])
            self._running = False
        if self.root:
            shutil.rmtree(self.root, ignore_errors=True)
            self.root = None
        return False

    def _as(self):
        return ["runuser", "-u", "nobody", "--"] if os.geteuid() == 0 else []

    def _ctl(self):
        return self._as() + [os.path.join(self.bin, "pg_ctl"), "-D", os.path.join(self.root, "data")]

    def _run(self, argv):
        return subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0

    def _start(self):
        self.root = tempfile.mkdtemp(prefix="calvane-pg-")
        if os.geteuid() == 0:
            nobody = pwd.getpwnam("nobody")
            os.chown(self.root, nobody.pw_uid, nobody.pw_gid)
        if not self._run(self._as() + [os.path.join(self.bin, "initdb"), "-D", os.path.join(self.root, "data"),
                                       "-A", "trust", "-U", "calvane", "-E", "UTF8", "--locale=C", "--no-sync"]):
            raise RuntimeError("initdb failed")
        log = os.path.join(self.root, "server.log")
        for _ in range(5):
            self.port = free_port()
            options = "-p %d -k %s -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" % (
                self.port, self.root)
            if self._run(self._ctl() + ["-w", "-t", "60", "-l", log, "-o", options, "start"]):
                self._running = True
                return
        with open(log) as f:
            raise RuntimeError("the PostgreSQL server did not start:\n" + f.read())
