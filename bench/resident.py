"""The resident server's worth, measured through lighttpd in one run:

1. the round trip of a request handed over to a resident server against the
   same request served as a plain CGI program (median of sequential
   requests; the hand-over should add at most about 2 ms);
2. requests per second of an application whose start-up takes 100 ms (as
   one that opens databases and loads caches), plain against resident.

Uses the probe program of the integration tests. Run after a build:

    BUILD_DIR=build python3 bench/resident.py [--requests 300] [--seconds 10]
"""

import argparse
import concurrent.futures
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "tests", "integration"))

from resident import Site  # noqa: E402


def round_trips(site, count):
    times = []
    for i in range(count):
        started = time.perf_counter()
        status, _ = site.ask("rt%d" % i, post=False)
        times.append((time.perf_counter() - started) * 1000.0)
        assert status == 200, status
    return times


def throughput(site, seconds, concurrency):
    deadline = time.monotonic() + seconds

    def worker(n):
        done = 0
        while time.monotonic() < deadline:
            status, _ = site.ask("tp%d-%d" % (n, done), post=False)
            assert status == 200, status
            done += 1
        return done

    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(concurrency) as pool:
        total = sum(pool.map(worker, range(concurrency)))
    return total / (time.monotonic() - started)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--requests", type=int, default=300)
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--concurrency", type=int, default=8)
    args = parser.parse_args()

    medians = {}
    for mode in ("NormalMode", "ServerMode"):
        with Site("lighttpd", mode, lifetime=600) as site:
            round_trips(site, 20)  # warm up (and start the server)
            times = round_trips(site, args.requests)
            medians[mode] = statistics.median(times)
            print("%-11s round trip: median %.2f ms, p90 %.2f ms (%d requests)" %
                  (mode, medians[mode], statistics.quantiles(times, n=10)[8], len(times)))
    print("hand-over adds %.2f ms to the median round trip" % (medians["ServerMode"] - medians["NormalMode"]))

    rates = {}
    for mode in ("NormalMode", "ServerMode"):
        with Site("lighttpd", mode, lifetime=600, env={"PROBE_STARTUP_MS": "100"}) as site:
            site.ask("warm-up", post=False)
            rates[mode] = throughput(site, args.seconds, args.concurrency)
            print("%-11s with 100 ms start-up: %.1f requests/s (%d clients)" % (mode, rates[mode], args.concurrency))
    print("resident / plain: %.1f times the requests per second" % (rates["ServerMode"] / rates["NormalMode"]))


if __name__ == "__main__":
    main()
