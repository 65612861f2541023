"""The FastCGI engine's worth, measured through lighttpd in one run: the
echo example answering the same GET as a plain CGI program (mod_cgi, one
process per request), as a resident program (mod_cgi, a stub per request
handing over to the resident server in ServerThreadMode) and through
FastCGI (mod_fastcgi, one long-running process in ServerThreadMode).
Requests per second and latency percentiles at 8 concurrent connections,
measured with ab (apache2-utils). Run after a build:

    BUILD_DIR=build python3 bench/fastcgi.py [--seconds 10] [--concurrency 8] [--threads N]

--threads sets FASTCGI_THREADS, the FastCGI process's pool of request
threads (default: the number of processor cores).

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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "tests", "integration"))

from fcgi_servers import FastCgiServer, form_file  # noqa: E402
from servers import WebServer, example_program  # noqa: E402

QUERY = "a=1&b=two"


def measure(web, seconds, concurrency):
    """(requests/s, {percentile: ms}) of ab against echo on web."""
    url = web.url("echo", query=QUERY)
    # Warm-up: starts the resident server or the FastCGI process.
    subprocess.run(["ab", "-q", "-n", "200", "-c", str(concurrency), url], check=True, capture_output=True)
    csv_path = os.path.join(web.root, "percentiles.csv")
    out = subprocess.run(["ab", "-q", "-t", str(seconds), "-n", "10000000", "-c", str(concurrency), "-e", csv_path,
                          url], check=True, capture_output=True, text=True).stdout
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


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seconds", type=int, default=10)
    parser.add_argument("--concurrency", type=int, default=8)
    parser.add_argument("--threads", type=int, default=None)
    args = parser.parse_args()
    if not shutil.which("ab"):
        sys.exit("ab not found: apt-get install apache2-utils")
    echo = example_program("echo")
    results = {}

    with WebServer("lighttpd", {"echo": echo}) as web:
        results["plain CGI"] = measure(web, args.seconds, args.concurrency)

    web = WebServer("lighttpd", {"echo": echo}, env={"CALVANE_SERVER_LIFETIME": "600"})
    with web:
        root = web.root
        try:
            with open(os.path.join(root, "cgi-bin", "echo.json"), "w") as f:
                f.write(form_file("ServerThreadMode"))
            results["resident"] = measure(web, args.seconds, args.concurrency)
        finally:
            kill_resident_servers(root)

    env = {"FASTCGI_THREADS": str(args.threads)} if args.threads else {}
    with FastCgiServer("lighttpd", {"echo": echo}, env=env, mode="ServerThreadMode") as web:
        results["FastCGI"] = measure(web, args.seconds, args.concurrency)

    print("echo through lighttpd, %d concurrent, %d s each, FastCGI threads: %s" %
          (args.concurrency, args.seconds, args.threads or "one per core"))
    print("| | requests/s | p50 ms | p90 ms | p99 ms |")
    print("|---|---|---|---|---|")
    for name, (rate, p) in results.items():
        print("| %s | %.0f | %.2f | %.2f | %.2f |" % (name, rate, p[50], p[90], p[99]))
    plain = results["plain CGI"][0]
    fast, fast_p = results["FastCGI"]
    print("FastCGI / plain CGI: %.1f times the requests per second; FastCGI p99 %.2f ms" % (fast / plain, fast_p[99]))


if __name__ == "__main__":
    main()
