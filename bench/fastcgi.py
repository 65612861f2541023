"""The FastCGI engine's worth, measured through lighttpd in one run: the
echo example answering the same GET as a plain CGI program (mod_cgi, one
process per request), as a resident program (mod_cgi, a stub per request
handing over to the resident server in ServerThreadMode) and through
FastCGI (mod_fastcgi, one long-running process in ServerThreadMode).
Requests per second and latency percentiles at 8 concurrent connections,
measured with ab (apache2-utils). Run after a build:

    BUILD_DIR=build python3 bench/fastcgi.py [--seconds 10] [--concurrency 8] [--threads N] [--keepalive]

--threads sets FASTCGI_THREADS, the FastCGI process's pool of request
threads (default: the number of processor cores). --keepalive lets ab keep
its connections open between requests (ab -k), as browsers do, for every
row alike.

A last row, "FastCGI floor", serves bench/fastcgi/floor.c the same way: a
libfcgi responder that does no work of its own and answers a page of the
echo answer's size. It shows what lighttpd and ab leave for any FastCGI
program on the machine (needs a C compiler and libfcgi-dev).

Target: FastCGI at least 10 times the requests per second of plain CGI,
with a p99 latency under 5 ms.
"""

import argparse
import csv
import io
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "tests", "integration"))

from fcgi_servers import FastCgiServer, form_file  # noqa: E402
from servers import WebServer, example_program  # noqa: E402

QUERY = "a=1&b=two"
HERE = os.path.dirname(os.path.abspath(__file__))


def measure(web, args):
    """(requests/s, {percentile: ms}) of ab against echo on web."""
    url = web.url("echo", query=QUERY)
    ab = ["ab", "-q", "-c", str(args.concurrency)] + (["-k"] if args.keepalive else [])
    # Warm-up: starts the resident server or the FastCGI process.
    subprocess.run(ab + ["-n", "200", url], check=True, capture_output=True)
    csv_path = os.path.join(web.root, "percentiles.csv")
    out = subprocess.run(ab + ["-t", str(args.seconds), "-n", "10000000", "-e", csv_path, url],
                         check=True, capture_output=True, text=True).stdout
    failed = int(re.search(r"Failed requests:\s+(\d+)", out).group(1))
    non2xx = re.search(r"Non-2xx responses:\s+(\d+)", out)
    if failed or non2xx:
        raise RuntimeError("ab saw failed answers:\n" + out)
    rate = float(re.search(r"Requests per second:\s+([\d.]+)", out).group(1))
    with open(csv_path) as f:
        rows = list(csv.reader(io.StringIO(f.read())))[1:]
    percentiles = {int(p): float(ms) for p, ms in rows}
    return rate, percentiles


def kill_resident_servers(root):
    """The resident servers the stubs started under root's cgi-bin."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.readlink("/proc/%s/exe" % entry).startswith(root):
                os.kill(int(entry), signal.SIGKILL)
        except OSError:
            continue


def build_floor(directory):
    """Path of the floor responder built into directory, or None without a
    C compiler or libfcgi."""
    cc = shutil.which("cc") or shutil.which("gcc")
    path = os.path.join(directory, "fastcgi_floor")
    if cc and subprocess.run([cc, "-O2", "-o", path, os.path.join(HERE, "fastcgi", "floor.c"), "-lfcgi",
                              "-lpthread"], capture_output=True).returncode == 0:
        return path
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seconds", type=int, default=10)
    parser.add_argument("--concurrency", type=int, default=8)
    parser.add_argument("--threads", type=int, default=None)
    parser.add_argument("--keepalive", action="store_true")
    args = parser.parse_args()
    if not shutil.which("ab"):
        sys.exit("ab not found: apt-get install apache2-utils")
    echo = example_program("echo")
    results = {}

    with WebServer("lighttpd", {"echo": echo}) as web:
        results["plain CGI"] = measure(web, args)

    web = WebServer("lighttpd", {"echo": echo}, env={"CALVANE_SERVER_LIFETIME": "600"})
    with web:
        root = web.root
        try:
            with open(os.path.join(root, "cgi-bin", "echo.json"), "w") as f:
                f.write(form_file("ServerThreadMode"))
            results["resident"] = measure(web, args)
        finally:
            kill_resident_servers(root)

    env = {"FASTCGI_THREADS": str(args.threads)} if args.threads else {}
    with FastCgiServer("lighttpd", {"echo": echo}, env=env, mode="ServerThreadMode") as web:
        results["FastCGI"] = measure(web, args)

    with tempfile.TemporaryDirectory() as scratch:
        floor = build_floor(scratch)
        if floor:
            with FastCgiServer("lighttpd", {"echo": floor}, env=env) as web:
                results["FastCGI floor"] = measure(web, args)

    print("echo through lighttpd, %d concurrent%s, %d s each, FastCGI threads: %s" %
          (args.concurrency, " keep-alive" if args.keepalive else "", args.seconds, args.threads or "one per core"))
    print("| | requests/s | p50 ms | p90 ms | p99 ms |")
    print("|---|---|---|---|---|")
    for name, (rate, p) in results.items():
        print("| %s | %.0f | %.2f | %.2f | %.2f |" % (name, rate, p[50], p[90], p[99]))
    plain = results["plain CGI"][0]
    fast, fast_p = results["FastCGI"]
    print("FastCGI / plain CGI: %.1f times the requests per second; FastCGI p99 %.2f ms" % (fast / plain, fast_p[99]))
    if "FastCGI floor" in results:
        print("FastCGI floor / plain CGI: %.1f times" % (results["FastCGI floor"][0] / plain))


if __name__ == "__main__":
    main()
