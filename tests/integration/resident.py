"""Helpers for the resident-server tests: a web server serving the probe
program in a chosen CGIMode, requests whose answers are parsed, the
resident server processes, and the hand-off directory.

The probe answers with lines "pid=", "count=", "build=", "echo=" and
"thread=" (see probe/probe.cpp)."""

import http.client
import os
import pwd
import shutil
import signal
import time
import urllib.parse

import servers


def program_path(name="probe"):
    path = os.path.join(servers.build_dir(), "tests", "integration", name)
    if not os.access(path, os.X_OK):
        message = "test program %s not built (BUILD_DIR=%s)" % (name, servers.build_dir())
        if servers.in_ci():
            raise RuntimeError(message)
        import unittest
        raise unittest.SkipTest(message)
    return path


class Site:
    """A web server of the given kind serving the probe as a resident
    program; a context manager that also ends the resident servers."""

    def __init__(self, kind, mode, lifetime=None, env=None, program="probe", nph=False):
        env = dict(env or {})
        if lifetime is not None:
            env["CALVANE_SERVER_LIFETIME"] = str(lifetime)
        self.program = program
        self.web = servers.WebServer(kind, {program: program_path()}, env=env, nph=[program] if nph else [])
        self.mode = mode

    def __enter__(self):
        self.web.__enter__()
        try:
            self.set_mode(self.mode)
            if self.web.kind == "apache" and os.geteuid() == 0:
                # Apache runs the program as its own user, who must own the
                # hand-off directory next to the program.
                user = pwd.getpwnam(servers._apache_user())
                os.mkdir(self.handoff_dir, 0o700)
                os.chown(self.handoff_dir, user.pw_uid, user.pw_gid)
        except BaseException:
            self.web.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        self.kill_servers()
        self.web.__exit__(*exc)
        return False

    @property
    def cgi_bin(self):
        return os.path.join(self.web.root, "cgi-bin")

    @property
    def installed(self):
        return os.path.join(self.cgi_bin, self.web.installed_name(self.program))

    @property
    def handoff_dir(self):
        return os.path.join(self.cgi_bin, "Temp")

    def set_mode(self, mode):
        with open(self.installed + ".json", "w") as f:
            f.write('{"class": "TForm", "name": "Probe", "components": [{"class": "TGeneralHttpEngine", '
                    '"name": "Engine", "properties": {"CGIMode": "%s"}}]}' % mode)

    def install(self, path):
        """Replaces the program file as a deployment does: the new build is
        copied beside it and moved over it in one step."""
        tmp = self.installed + ".new"
        shutil.copy(path, tmp)
        os.chmod(tmp, 0o755)
        os.rename(tmp, self.installed)

    def request(self, query="", method="GET", body=None, timeout=30):
        """One request; returns (status, headers message, body text)."""
        headers = {"Content-Type": "application/x-www-form-urlencoded"} if body is not None else {}
        conn = http.client.HTTPConnection("127.0.0.1", self.web.port, timeout=timeout)
        try:
            target = self.web.script_name(self.program) + ("?" + query if query else "")
            conn.request(method, target, body=body, headers=headers)
            resp = conn.getresponse()
            return resp.status, resp.msg, resp.read().decode("latin-1")
        finally:
            conn.close()

    def get(self, query="", method="GET", body=None, timeout=30):
        """One request; returns (status, {field: value}) of the probe's answer."""
        status, _, text = self.request(query, method, body, timeout)
        return status, fields_of(text)

    def ask(self, echo, sleep=None, post=True):
        q = {"echo": echo}
        if sleep is not None:
            q["sleep"] = str(sleep)
        data = urllib.parse.urlencode(q)
        return self.get(method="POST", body=data) if post else self.get(query=data)

    def _processes(self):
        """(pid, argv) of the running processes of this site's program."""
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                exe = os.readlink("/proc/%s/exe" % entry)
                with open("/proc/%s/cmdline" % entry, "rb") as f:
                    argv = f.read().split(b"\0")
            except OSError:
                continue
            if exe.startswith(self.cgi_bin):
                yield int(entry), argv

    def server_pids(self):
        """Process ids of the resident servers of this site's program."""
        return [pid for pid, argv in self._processes() if argv[1:2] == [b"START_SERVER"]]

    def stub_pids(self):
        """Process ids of the program's processes that are not servers."""
        return [pid for pid, argv in self._processes() if b"START_SERVER" not in argv]

    def kill_servers(self):
        for pid in self.server_pids():
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def client_files(self):
        """Request and answer files in the hand-off directory."""
        if not os.path.isdir(self.handoff_dir):
            return []
        return sorted(n for n in os.listdir(self.handoff_dir) if "_C_" in n)

    def record_states(self):
        """The states of the status file's records (0 waiting, 1 claimed)."""
        try:
            with open(os.path.join(self.handoff_dir, self.web.installed_name(self.program) + "_S"), "rb") as f:
                data = f.read()
        except OSError:
            return []
        return [data[i] for i in range(0, len(data) - len(data) % 268, 268)]

    def wait_until(self, predicate, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if predicate():
                return True
            time.sleep(0.05)
        return predicate()


def fields_of(text):
    """The probe's NAME=VALUE lines as a dict."""
    fields = {}
    for line in text.splitlines():
        if "=" in line:
            k, v = line.split("=", 1)
            fields[k] = v
    return fields


def win_cgi_request(site, work_dir, echo, sleep=None, lifetime=None, timeout=60, extra=""):
    """Runs the site's program as a Windows CGI server would: with a 1.3a
    profile as its argument. Returns (exit code, standard output, the
    fields of the output file); with extra (more of the query string), the
    output file's whole text in place of the fields."""
    profile = os.path.join(work_dir, echo + ".ini")
    output = os.path.join(work_dir, echo + ".out")
    query = "echo=" + urllib.parse.quote(echo) + ("&sleep=%d" % sleep if sleep else "") + extra
    with open(profile, "w", newline="") as f:
        f.write("[CGI]\r\nRequest Protocol=HTTP/1.0\r\nRequest Method=GET\r\nQuery String=%s\r\n"
                "CGI Version=CGI/1.3a (Win)\r\nExecutable Path=/cgi-win/probe.exe\r\n"
                "[System]\r\nOutput File=%s\r\n" % (query, output))
    env = {"PATH": "/usr/bin:/bin", "CGI_VERSION": "CGI/1.3a (Win)", "CGI_LOG_DIR": site.web.cgi_log_dir}
    if lifetime is not None:
        env["CALVANE_SERVER_LIFETIME"] = str(lifetime)
    import subprocess
    proc = subprocess.run([site.installed, profile], env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=timeout, cwd=site.cgi_bin)
    text = ""
    if os.path.exists(output):
        with open(output, "rb") as f:
            text = f.read().decode("latin-1")
    return proc.returncode, proc.stdout, (text if extra else fields_of(text))
