"""Real web servers on loopback ports for the integration tests.

WebServer starts lighttpd (mod_cgi), nginx with fcgiwrap, or Apache
(mod_cgid) in a private temporary directory, serves the given CGI programs
under /cgi-bin/ and stops everything on exit. Standard library only, so the
tests need nothing beyond python3 and the servers themselves.

    with WebServer("lighttpd", {"echo": "/path/to/build/examples/echo"}) as web:
        urllib.request.urlopen(web.url("echo", query="a=1"))

A missing server binary skips the test, except with CI=true, where it fails:
CI must never pass by running nothing.
"""

import os
import pwd
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest
import uuid
import http.client

KINDS = ("lighttpd", "nginx", "apache")

# The binaries each kind needs, looked up on PATH and in the sbin dirs
# (a non-root PATH often lacks them).
_BINARIES = {
    "lighttpd": ("lighttpd",),
    "nginx": ("nginx", "fcgiwrap"),
    "apache": ("apache2",),
}
_SBIN = ("/usr/sbin", "/sbin", "/usr/local/sbin")
APACHE_MODULES = "/usr/lib/apache2/modules"
_READY_TIMEOUT = 20.0
_STOP_TIMEOUT = 10.0
_START_ATTEMPTS = 5


# The request's variables as nginx passes them to a CGI program over
# FastCGI (the set of Debian's fastcgi_params), one directive per line.
NGINX_CGI_PARAMS = (
    ("QUERY_STRING", "$query_string"), ("REQUEST_METHOD", "$request_method"),
    ("CONTENT_TYPE", "$content_type"), ("CONTENT_LENGTH", "$content_length"),
    ("REQUEST_URI", "$request_uri"), ("DOCUMENT_ROOT", "$document_root"),
    ("SERVER_PROTOCOL", "$server_protocol"), ("GATEWAY_INTERFACE", "CGI/1.1"),
    ("SERVER_SOFTWARE", "nginx/$nginx_version"), ("REMOTE_ADDR", "$remote_addr"),
    ("REMOTE_PORT", "$remote_port"), ("REMOTE_USER", "$remote_user"),
    ("SERVER_ADDR", "$server_addr"), ("SERVER_PORT", "$server_port"), ("SERVER_NAME", "$server_name"),
)


def nginx_cgi_params(indent=""):
    return "\n".join("%sfastcgi_param %s %s;" % (indent, k, v) for k, v in NGINX_CGI_PARAMS)


class ServerFailed(RuntimeError):
    """A server did not come up; the message holds its logs."""


def in_ci():
    return os.environ.get("CI", "").lower() in ("1", "true", "yes")


def per_server(base, scope, kinds=KINDS):
    """Defines in scope (a test module's globals()) one TestCase per server
    kind that runs base's tests with KIND set: <Kind><base name>."""
    for kind in kinds:
        name = kind.capitalize() + base.__name__
        scope[name] = type(name, (base, unittest.TestCase), {"KIND": kind, "__module__": scope["__name__"]})


def find_binary(name):
    path = shutil.which(name)
    if path:
        return path
    for d in _SBIN:
        candidate = os.path.join(d, name)
        if os.access(candidate, os.X_OK):
            return candidate
    return None


def require_binaries(kind):
    """Returns {name: path} for the kind's binaries, or skips (fails in CI)."""
    found = {}
    for name in _BINARIES[kind]:
        path = find_binary(name)
        if path is None:
            message = "%s not installed (needed for %s)" % (name, kind)
            if in_ci():
                raise RuntimeError(message + "; CI requires every server")
            raise unittest.SkipTest(message)
        found[name] = path
    if kind == "apache" and not os.path.exists(os.path.join(APACHE_MODULES, "mod_cgid.so")):
        message = "mod_cgid not found in " + APACHE_MODULES
        if in_ci():
            raise RuntimeError(message)
        raise unittest.SkipTest(message)
    return found


def build_dir():
    """The build tree under test: $BUILD_DIR, else build/ in the source tree."""
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, os.pardir, os.pardir, "build")
    return os.path.abspath(os.environ.get("BUILD_DIR") or default)


def example_program(name):
    """Path of a built example program; skips (fails in CI) when missing."""
    path = os.path.join(build_dir(), "examples", name)
    if not os.access(path, os.X_OK):
        message = "example program %s not built (BUILD_DIR=%s)" % (name, build_dir())
        if in_ci():
            raise RuntimeError(message)
        raise unittest.SkipTest(message)
    return path


def free_port():
    """A port that was free a moment ago. Another process may still take it
    before the server binds; start() then retries with a new one."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _quote(value):
    """A double-quoted config string; the servers all read \\" and \\\\."""
    return '"%s"' % str(value).replace("\\", "\\\\").replace('"', '\\"')


class WebServer:
    """One running web server serving CGI programs; a context manager.

    programs: {name: path of the built program}, served as /cgi-bin/<name>.
    nph: names of programs installed as non-parsed-header programs, as
    /cgi-bin/nph-<name> (url() and script_name() map the name).
    env: variables passed to the programs through the server configuration;
    CGI_LOG_DIR defaults to a directory in the server's temporary tree.
    files: {name: path} of further files copied beside the programs (form
    files, templates). port: a fixed port instead of a free one.
    """

    def __init__(self, kind, programs, env=None, port=None, files=None, nph=()):
        if kind not in KINDS:
            raise ValueError("unknown server kind %r" % kind)
        self.kind = kind
        self.programs = dict(programs)
        self.nph = set(nph)
        self.files = dict(files or {})
        self.binaries = require_binaries(kind)
        self.root = None
        self.port = None
        self._fixed_port = port
        self._procs = []
        self._env = dict(env or {})
        self._token = uuid.uuid4().hex

    # ---- public API ----

    @property
    def base_url(self):
        return "http://127.0.0.1:%d" % self.port

    def script_name(self, program):
        """The program's path on the server."""
        return "/cgi-bin/" + self.installed_name(program)

    def installed_name(self, program):
        if program not in self.programs:
            raise KeyError("program %r is not served" % program)
        return "nph-" + program if program in self.nph else program

    def url(self, program, path_info="", query=""):
        u = self.base_url + self.script_name(program) + path_info
        return u + "?" + query if query else u

    @property
    def cgi_log_dir(self):
        return self._env["CGI_LOG_DIR"]

    def cgi_log(self):
        """Text of every request log the programs wrote (CGI_LOG_DIR)."""
        parts = []
        for name in sorted(os.listdir(self.cgi_log_dir)):
            with open(os.path.join(self.cgi_log_dir, name), "rb") as f:
                parts.append(f.read().decode("latin-1"))
        return "".join(parts)

    def error_log(self):
        """The server's own logs, for failure messages."""
        text = []
        logs = os.path.join(self.root, "logs")
        for name in sorted(os.listdir(logs)):
            with open(os.path.join(logs, name), "rb") as f:
                data = f.read().decode("latin-1")
            if data:
                text.append("==> %s <==\n%s" % (name, data))
        return "\n".join(text)

    def request(self, method, program, path_info="", query="", body=None, headers=None):
        """One request; returns (status, headers message, body bytes)."""
        target = self.script_name(program) + path_info + ("?" + query if query else "")
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        try:
            conn.request(method, target, body=body, headers=headers or {})
            resp = conn.getresponse()
            return resp.status, resp.msg, resp.read()
        finally:
            conn.close()

    def alive(self):
        return bool(self._procs) and all(p.poll() is None for p in self._procs)

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    # ---- lifecycle ----

    def start(self):
        self._make_tree()
        last = ""
        for _ in range(1 if self._fixed_port else _START_ATTEMPTS):
            self.port = self._fixed_port or free_port()
            if self._launch():
                return
            last = self.error_log()
            self._stop_processes()
            self._clear_logs()
        raise ServerFailed("%s did not start on 127.0.0.1:%s:\n%s" % (self.kind, self.port, last))

    def stop(self):
        self._stop_processes()
        if self.root and not os.environ.get("CALVANE_KEEP_SERVER_DIR"):
            shutil.rmtree(self.root, ignore_errors=True)
            self.root = None

    def _make_tree(self):
        self.root = tempfile.mkdtemp(prefix="calvane-%s-" % self.kind)
        for sub in ("cgi-bin", "htdocs", "logs", "run", "cgi-log"):
            os.mkdir(os.path.join(self.root, sub))
        self._env.setdefault("CGI_LOG_DIR", os.path.join(self.root, "cgi-log"))
        for program, path in self.programs.items():
            target = os.path.join(self.root, "cgi-bin", self.installed_name(program))
            shutil.copy(path, target)
            os.chmod(target, 0o755)
        for name, path in self.files.items():
            target = os.path.join(self.root, "cgi-bin", name)
            shutil.copy(path, target)
            os.chmod(target, 0o644)
        with open(os.path.join(self.root, "htdocs", "ready.txt"), "w") as f:
            f.write(self._token)
        if self.kind == "apache" and os.geteuid() == 0:
            self._open_for_apache_user()

    def _open_for_apache_user(self):
        # Apache will not run requests as root, so its CGI user must be able
        # to reach the programs and write the request logs.
        os.chmod(self.root, 0o755)
        for sub in ("cgi-bin", "htdocs", "run"):
            os.chmod(os.path.join(self.root, sub), 0o755)
        os.chmod(os.path.join(self.root, "htdocs", "ready.txt"), 0o644)
        os.chmod(os.path.join(self.root, "cgi-log"), 0o1777)
        log_dir = self._env["CGI_LOG_DIR"]
        if os.path.isdir(log_dir) and log_dir.startswith(self.root):
            os.chmod(log_dir, 0o1777)

    def _clear_logs(self):
        logs = os.path.join(self.root, "logs")
        for name in os.listdir(logs):
            os.unlink(os.path.join(logs, name))

    def _launch(self):
        """Starts the processes; True when the server answers its token."""
        starter = {"lighttpd": self._start_lighttpd, "nginx": self._start_nginx,
                   "apache": self._start_apache}[self.kind]
        if not starter():
            return False
        return self._wait_ready()

    def _spawn(self, name, argv, env=None):
        out = open(os.path.join(self.root, "logs", name + ".out"), "ab")
        try:
            proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.STDOUT, start_new_session=True,
                                    env=env, cwd=self.root)
        finally:
            out.close()
        self._procs.append(proc)
        return proc

    def _wait_ready(self):
        deadline = time.monotonic() + _READY_TIMEOUT
        while time.monotonic() < deadline:
            if any(p.poll() is not None for p in self._procs):
                return False
            if self._answers_token():
                return True
            time.sleep(0.05)
        return False

    def _answers_token(self):
        # The token proves that our server holds the port, not another one.
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=2)
        try:
            conn.request("GET", "/ready.txt")
            resp = conn.getresponse()
            return resp.status == 200 and resp.read().decode("latin-1") == self._token
        except (OSError, http.client.HTTPException):
            return False
        finally:
            conn.close()

    def _stop_processes(self):
        # Last started first: nginx before the fcgiwrap it talks to.
        for proc in reversed(self._procs):
            _signal_group(proc, signal.SIGTERM)
            if not _wait_unreaped(proc, _STOP_TIMEOUT):
                _signal_group(proc, signal.SIGKILL)
            # The leader is dead but not yet reaped, so its group id cannot
            # have been reused: what is left in it (a CGI program still
            # running) is ours.
            _wait_unreaped(proc, None)
            _signal_group(proc, signal.SIGKILL)
            proc.wait()
        self._procs = []

    # ---- per server configuration ----

    def _path(self, *parts):
        return os.path.join(self.root, *parts)

    def _start_lighttpd(self):
        env_lines = ",\n".join("  %s => %s" % (_quote(k), _quote(v)) for k, v in self._env.items())
        conf = """\
server.modules = ("mod_alias", "mod_setenv", "mod_cgi")
server.document-root = {htdocs}
server.bind = "127.0.0.1"
server.port = {port}
server.errorlog = {errorlog}
server.max-request-size = 1024
alias.url = ("/cgi-bin/" => {cgibin})
$HTTP["url"] =~ "^/cgi-bin/" {{
  cgi.assign = ("" => "")
}}
setenv.add-environment = (
{env}
)
""".format(htdocs=_quote(self._path("htdocs")), port=self.port,
           errorlog=_quote(self._path("logs", "error.log")),
           cgibin=_quote(self._path("cgi-bin") + "/"), env=env_lines)
        conf_path = self._write("lighttpd.conf", conf)
        self._spawn("lighttpd", [self.binaries["lighttpd"], "-D", "-f", conf_path])
        return True

    def _start_nginx(self):
        sock = self._path("run", "fcgiwrap.sock")
        self._spawn("fcgiwrap", [self.binaries["fcgiwrap"], "-c", "1", "-s", "unix:" + sock])
        if not self._wait_unix_socket(sock):
            return False
        params = "\n".join("      fastcgi_param %s %s;" % (k, _quote(v)) for k, v in self._env.items())
        conf = self._nginx_conf("""\
  server {{
    listen 127.0.0.1:{port};
    server_name 127.0.0.1;
    root {htdocs};
    location /cgi-bin/ {{
      root {root};
      fastcgi_split_path_info ^(/cgi-bin/[^/]+)(/.*)$;
      fastcgi_param SCRIPT_FILENAME $document_root$fastcgi_script_name;
      fastcgi_param SCRIPT_NAME $fastcgi_script_name;
      fastcgi_param PATH_INFO $fastcgi_path_info;
{cgi_params}
{params}
      fastcgi_pass unix:{sock};
    }}
  }}
""".format(port=self.port, htdocs=self._path("htdocs"), root=self.root, params=params, sock=sock,
                   cgi_params=nginx_cgi_params("      ")))
        conf_path = self._write("nginx.conf", conf)
        self._spawn("nginx", [self.binaries["nginx"], "-e", self._path("logs", "error.log"),
                              "-p", self.root, "-c", conf_path])
        return True

    def _nginx_conf(self, http_body, access="access_log off;", connections=64):
        """nginx.conf: one worker in the foreground, everything it writes
        inside the server's tree; http_body goes into the http block."""
        return """\
{user}
worker_processes 1;
daemon off;
pid {run}/nginx.pid;
error_log {logs}/error.log warn;
events {{ worker_connections {connections}; }}
http {{
  {access}
  client_body_temp_path {run}/client_body;
  fastcgi_temp_path {run}/fastcgi;
  proxy_temp_path {run}/proxy;
  uwsgi_temp_path {run}/uwsgi;
  scgi_temp_path {run}/scgi;
  client_max_body_size 1m;
  client_body_buffer_size 1m;
{body}}}
""".format(user="user root;" if os.geteuid() == 0 else "", run=self._path("run"), logs=self._path("logs"),
           connections=connections, access=access, body=http_body)

    def _wait_unix_socket(self, path):
        deadline = time.monotonic() + _READY_TIMEOUT
        while time.monotonic() < deadline:
            if any(p.poll() is not None for p in self._procs):
                return False
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
                try:
                    s.connect(path)
                    return True
                except OSError:
                    pass
            time.sleep(0.05)
        return False

    def _start_apache(self):
        modules = ["mpm_event", "authz_core", "alias", "env", "cgid"]
        env_lines = "\n".join("SetEnv %s %s" % (k, _quote(v)) for k, v in self._env.items())
        conf = self._apache_conf(modules, """\
ScriptSock "{run}/cgid.sock"
ScriptAlias /cgi-bin/ "{cgibin}/"
<Directory "{cgibin}">
  Require all granted
</Directory>
{env}
""".format(run=self._path("run"), cgibin=self._path("cgi-bin"), env=env_lines))
        conf_path = self._write("apache.conf", conf)
        self._spawn("apache", [self.binaries["apache2"], "-f", conf_path, "-DFOREGROUND"])
        return True

    def _apache_conf(self, modules, body):
        """apache.conf: the modules, one process of 16 threads (as its own
        user when run as root), the document root; body follows."""
        loads = "\n".join("LoadModule %s_module %s" % (m, _quote(os.path.join(APACHE_MODULES, "mod_%s.so" % m)))
                          for m in modules)
        user = ""
        if os.geteuid() == 0:
            name = _apache_user()
            user = "User %s\nGroup #%d" % (name, pwd.getpwnam(name).pw_gid)
        return """\
ServerRoot {root}
{loads}
{user}
ServerName 127.0.0.1
Listen 127.0.0.1:{port}
PidFile "{run}/apache.pid"
DefaultRuntimeDir "{run}"
ErrorLog "{logs}/error.log"
LogLevel warn
StartServers 1
ServerLimit 1
ThreadsPerChild 16
MaxRequestWorkers 16
DocumentRoot "{htdocs}"
<Directory />
  Require all denied
</Directory>
<Directory "{htdocs}">
  Require all granted
</Directory>
{body}""".format(root=_quote(self.root), loads=loads, user=user, port=self.port, run=self._path("run"),
                 logs=self._path("logs"), htdocs=self._path("htdocs"), body=body)

    def _write(self, name, text):
        path = self._path(name)
        with open(path, "w") as f:
            f.write(text)
        return path


def _apache_user():
    for name in ("www-data", "daemon", "nobody"):
        try:
            pwd.getpwnam(name)
            return name
        except KeyError:
            continue
    raise RuntimeError("no unprivileged user for Apache's requests")


def _wait_unreaped(proc, timeout):
    """Waits until proc has exited without reaping it; False on time-out."""
    if proc.returncode is not None:
        return True
    deadline = None if timeout is None else time.monotonic() + timeout
    while True:
        flags = os.WEXITED | os.WNOWAIT | (0 if deadline is None else os.WNOHANG)
        try:
            if os.waitid(os.P_PID, proc.pid, flags) is not None:
                return True
        except ChildProcessError:
            return True
        if time.monotonic() >= deadline:
            return False
        time.sleep(0.02)


def _signal_group(proc, sig):
    try:
        os.killpg(proc.pid, sig)
    except (ProcessLookupError, PermissionError):
        pass
