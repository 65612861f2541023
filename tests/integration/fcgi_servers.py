"""Real web servers that reach the programs through FastCGI.

FastCgiServer serves each program as /cgi-bin/<name> through a long-running
FastCGI process instead of one process per request:
- lighttpd: mod_fastcgi starts the program itself (bin-path);
- nginx: fastcgi_pass to the program, started with spawn-fcgi on a socket;
- apache: mod_proxy_fcgi to the program, started with spawn-fcgi.
The programs' environment holds the env variables (CGI_LOG_DIR...), and
mode, when given, is the CGIMode written to each program's form file.

    with FastCgiServer("nginx", {"echo": path}, mode="ServerThreadMode") as web:
        web.request("GET", "echo", query="a=1")
"""

import os
import socket
import time
import unittest

from servers import WebServer, find_binary, in_ci, nginx_cgi_params, APACHE_MODULES, _quote, _READY_TIMEOUT


def require_spawn_fcgi():
    path = find_binary("spawn-fcgi")
    if path is None:
        if in_ci():
            raise RuntimeError("spawn-fcgi not installed; CI requires it")
        raise unittest.SkipTest("spawn-fcgi not installed")
    return path


def form_file(mode):
    """A form file that sets the general engine's CGIMode."""
    return ('{"class": "TForm", "name": "Form", "components": [{"class": "TGeneralHttpEngine", '
            '"name": "Engine", "properties": {"CGIMode": "%s"}}]}' % mode)


def wait_for_socket(address, procs, timeout=_READY_TIMEOUT):
    """Waits until address (a path, or a (host, port) pair) accepts a
    connection; False when one of procs ended first or time ran out."""
    family = socket.AF_UNIX if isinstance(address, str) else socket.AF_INET
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if any(p.poll() is not None for p in procs):
            return False
        with socket.socket(family, socket.SOCK_STREAM) as s:
            try:
                s.connect(address)
                return True
            except OSError:
                pass
        time.sleep(0.02)
    return False


class FastCgiServer(WebServer):
    """A WebServer whose programs answer through FastCGI."""

    def __init__(self, kind, programs, env=None, port=None, files=None, mode=None, backends=None):
        super().__init__(kind, programs, env=env, port=port, files=files)
        if kind != "lighttpd":
            self.spawn_fcgi = require_spawn_fcgi()
        if kind == "apache":
            for module in ("mod_proxy.so", "mod_proxy_fcgi.so"):
                if not os.path.exists(os.path.join(APACHE_MODULES, module)):
                    message = "%s not found in %s" % (module, APACHE_MODULES)
                    if in_ci():
                        raise RuntimeError(message)
                    raise unittest.SkipTest(message)
        self.mode = mode
        # nginx only: {program: [(host, port), ...]} of instances started
        # elsewhere, balanced by one upstream, instead of one spawned here.
        self.backends = dict(backends or {})
        self.program_procs = {}

    def installed_name(self, program):
        if program not in self.programs:
            raise KeyError("program %r is not served" % program)
        return program

    def _make_tree(self):
        super()._make_tree()
        if self.mode:
            for program in self.programs:
                with open(self._path("cgi-bin", program + ".json"), "w") as f:
                    f.write(form_file(self.mode))
        if self.kind == "apache" and os.geteuid() == 0:
            os.chmod(self._path("cgi-bin"), 0o755)

    def _socket(self, program):
        return self._path("run", program + ".sock")

    def program_env(self):
        env = {k: v for k, v in os.environ.items() if k not in ("SERVER_SOFTWARE", "GATEWAY_INTERFACE")}
        env.update(self._env)
        return env

    def _spawn_programs(self):
        """Starts each program with spawn-fcgi on a UNIX socket (nginx, Apache)."""
        for program in self.programs:
            if program in self.backends:
                continue
            sock = self._socket(program)
            if os.path.exists(sock):
                os.unlink(sock)
            argv = [self.spawn_fcgi, "-n", "-s", sock, "-M", "0666", "--",
                    self._path("cgi-bin", program)]
            self.program_procs[program] = self._spawn(program, argv, env=self.program_env())
            if not wait_for_socket(sock, self._procs):
                return False
        return True

    def _start_lighttpd(self):
        env_lines = ", ".join("%s => %s" % (_quote(k), _quote(v)) for k, v in self._env.items())
        blocks = ",\n".join("""\
  "/cgi-bin/{name}" => ((
    "socket" => {sock},
    "bin-path" => {bin},
    "bin-environment" => ({env}),
    "check-local" => "disable",
    "max-procs" => 1
  ))""".format(name=name, sock=_quote(self._socket(name)), bin=_quote(self._path("cgi-bin", name)),
               env=env_lines) for name in self.programs)
        conf = """\
server.modules = ("mod_fastcgi")
server.document-root = {htdocs}
server.bind = "127.0.0.1"
server.port = {port}
server.errorlog = {errorlog}
server.max-request-size = 1024
fastcgi.server = (
{blocks}
)
""".format(htdocs=_quote(self._path("htdocs")), port=self.port,
           errorlog=_quote(self._path("logs", "error.log")), blocks=blocks)
        conf_path = self._write("lighttpd.conf", conf)
        self._spawn("lighttpd", [self.binaries["lighttpd"], "-D", "-f", conf_path])
        return True

    def _start_nginx(self):
        if not self._spawn_programs():
            return False
        upstreams = []
        locations = []
        for name in self.programs:
            servers = (["server %s:%d max_fails=0;" % b for b in self.backends[name]]
                       if name in self.backends else ["server unix:%s;" % self._socket(name)])
            upstreams.append("  upstream fcgi_%s {\n    %s\n  }" % (name, "\n    ".join(servers)))
            locations.append("""\
    location ~ ^/cgi-bin/{name}(/|$) {{
      fastcgi_split_path_info ^(/cgi-bin/{name})(/.*)?$;
      include {params};
      fastcgi_param SCRIPT_NAME $fastcgi_script_name;
      fastcgi_param PATH_INFO $fastcgi_path_info;
      fastcgi_next_upstream error;
      fastcgi_pass fcgi_{name};
    }}""".format(name=name, params=self._write("fastcgi_params", nginx_cgi_params() + "\n")))
        conf = self._nginx_conf("""\
{upstreams}
  server {{
    listen 127.0.0.1:{port} backlog=1024;
    server_name 127.0.0.1;
    root {htdocs};
{locations}
  }}
""".format(port=self.port, htdocs=self._path("htdocs"), upstreams="\n".join(upstreams),
           locations="\n".join(locations)), access=self._access_log(), connections=1024)
        conf_path = self._write("nginx.conf", conf)
        self._spawn("nginx", [self.binaries["nginx"], "-e", self._path("logs", "error.log"),
                              "-p", self.root, "-c", conf_path])
        return True

    @property
    def upstream_log(self):
        """nginx with backends: one line per request, "<id> <status>
        <upstream addresses tried>", id being the request's query field."""
        return self._path("run", "upstream.log")

    def _access_log(self):
        if not self.backends:
            return "access_log off;"
        return ("log_format upstream '$arg_id $status $upstream_addr';\n"
                "  access_log %s upstream;" % self.upstream_log)

    def _start_apache(self):
        if not self._spawn_programs():
            return False
        handlers = "\n".join("""\
  <Files {name}>
    SetHandler "proxy:unix:{sock}|fcgi://localhost/"
  </Files>""".format(name=_quote(name), sock=self._socket(name)) for name in self.programs)
        conf = self._apache_conf(["mpm_event", "authz_core", "alias", "proxy", "proxy_fcgi"], """\
ProxyFCGIBackendType GENERIC
Alias /cgi-bin/ "{cgibin}/"
<Directory "{cgibin}">
  Require all granted
  AcceptPathInfo On
{handlers}
</Directory>
""".format(cgibin=self._path("cgi-bin"), handlers=handlers))
        conf_path = self._write("apache.conf", conf)
        self._spawn("apache", [self.binaries["apache2"], "-f", conf_path, "-DFOREGROUND"])
        return True
