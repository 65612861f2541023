"""Serves the built example programs under lighttpd on 127.0.0.1 until
Ctrl-C (or SIGTERM), printing an address to open for each. Run by
scripts/serve.sh after the build."""

import argparse
import os
import signal
import sys
import time

import servers
from fcgi_servers import FastCgiServer

# The example also served through FastCGI (a second server of the same
# kind: one long-running process answers every request).
FASTCGI_EXAMPLE = "echo"

# A first address worth opening for the examples that take input; any other
# example is shown at its plain address.
SAMPLE_ADDRESSES = {
    "echo": ("/some/path", "name=World&x=1&x=2"),
    "shop": ("", "category=Tea"),
    "api": ("/greeting", "name=World"),
}

# Settings of the examples that pass from serve's environment to the
# programs: where the shop keeps its catalogue (SHOP_DB: an SQLite file,
# SHOP_PG: a PostgreSQL connection string).
PASSED_ENVIRONMENT = ("SHOP_DB", "SHOP_PG")


def example_programs(build_dir):
    """({name: program path}, {name: data file path}) of the examples built
    in build_dir. Data files (templates) are the non-source files of an
    example's directory; the programs read them from their own directory."""
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "examples")
    programs, files = {}, {}
    for name in sorted(os.listdir(source)):
        example_dir = os.path.join(source, name)
        path = os.path.join(build_dir, "examples", name)
        if not (os.path.isdir(example_dir) and os.path.isfile(path) and os.access(path, os.X_OK)):
            continue
        programs[name] = path
        for data in os.listdir(example_dir):
            if not data.endswith((".cpp", ".h")) and data != "CMakeLists.txt":
                files[data] = os.path.join(example_dir, data)
    return programs, files


def fastcgi_server(kind, programs):
    """A server of the kind answering FASTCGI_EXAMPLE through FastCGI, its
    requests on a pool of threads; its request log is the other server's."""
    return FastCgiServer(kind, {FASTCGI_EXAMPLE: programs[FASTCGI_EXAMPLE]}, mode="ServerThreadMode")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build-dir", default=servers.build_dir())
    parser.add_argument("--port", type=int, default=None)
    parser.add_argument("--server", choices=servers.KINDS, default="lighttpd")
    args = parser.parse_args()

    programs, files = example_programs(os.path.abspath(args.build_dir))
    if not programs:
        sys.exit("no example programs found in %s/examples; build first" % args.build_dir)

    def stop(signum, frame):
        raise KeyboardInterrupt
    # SIGINT too: a shell that starts us in the background ignores it by default.
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, stop)

    try:
        env = {name: os.environ[name] for name in PASSED_ENVIRONMENT if os.environ.get(name)}
        with servers.WebServer(args.server, programs, env=env, port=args.port, files=files) as web, \
                fastcgi_server(args.server, programs) as fast:
            print("Serving %d example programs with %s at %s" % (len(programs), args.server, web.base_url))
            for name in programs:
                path_info, query = SAMPLE_ADDRESSES.get(name, ("", ""))
                print("  %-8s %s" % (name, web.url(name, path_info, query)))
            path_info, query = SAMPLE_ADDRESSES[FASTCGI_EXAMPLE]
            print("Through FastCGI at %s:\n  %-8s %s" % (fast.base_url, FASTCGI_EXAMPLE,
                                                      fast.url(FASTCGI_EXAMPLE, path_info, query)))
            print("Request logs: %s" % web.cgi_log_dir)
            print("Press Ctrl-C to stop.", flush=True)
            while web.alive() and fast.alive():
                time.sleep(0.5)
            print("the server stopped by itself:\n" + web.error_log() + fast.error_log(), file=sys.stderr)
            return 1
    except KeyboardInterrupt:
        print("\nstopped.", flush=True)
        return 0


if __name__ == "__main__":
    sys.exit(main())
