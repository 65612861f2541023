#!/usr/bin/env python3
"""Uploads into the form example: peak resident memory and throughput of one
multipart/form-data request as the file grows, against a plain field of the
same size (which the program must hold in memory).

    BUILD_DIR=build python3 bench/upload.py

The program runs as a plain CGI process with its body on standard input,
from a private directory with a form file that raises AutoReadLimit to
200 MB; uploads go to that directory. Peak memory is measured by the small
launcher bench/cost/peak.c (built here; needs a C compiler), time by a run
whose page is checked; each is the smallest of five runs. Exits non-zero when a 50 MB upload needs 1 MB more memory
than a 10 KB one: file contents must stream to disk.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(os.environ.get("BUILD_DIR") or os.path.join(ROOT, "build"))
BOUNDARY = b"----CalvaneBench"
FORM_FILE = ('{"class": "TForm", "name": "OrderForm", "components": [{"class": "TGeneralHttpEngine", '
             '"name": "Engine", "properties": {"AutoReadLimit": 200000000}}]}')
RUNS = 5


def body(size, as_file):
    head = b"--" + BOUNDARY + b'\r\nContent-Disposition: form-data; name="Customer"\r\n\r\nAnn\r\n'
    head += b"--" + BOUNDARY + b'\r\nContent-Disposition: form-data; name="' + (b"Attachment" if as_file else b"Notes")
    head += b'"; filename="x.bin"\r\nContent-Type: application/octet-stream' if as_file else b'"'
    data = b"x" * size if not as_file else os.urandom(size)
    return head + b"\r\n\r\n" + data + b"\r\n--" + BOUNDARY + b"--\r\n"


def environment(work, length):
    return {"SERVER_SOFTWARE": "bench", "REQUEST_METHOD": "POST", "CONTENT_LENGTH": str(length),
            "CONTENT_TYPE": "multipart/form-data; boundary=" + BOUNDARY.decode(),
            "CGI_LOG_DIR": work, "TMPDIR": work}


def timed_run(program, work, path, length):
    """Seconds for one request, and its page."""
    with open(path, "rb") as stdin:
        start = time.perf_counter()
        out = subprocess.run([program], stdin=stdin, stdout=subprocess.PIPE, env=environment(work, length),
                             cwd=work, check=True).stdout
        return time.perf_counter() - start, out


def peak_run(launcher, program, work, path, length):
    """Peak resident KB of one request."""
    with open(path, "rb") as stdin:
        return int(subprocess.run([launcher, program], stdin=stdin, stdout=subprocess.PIPE,
                                  env=environment(work, length), cwd=work, check=True).stdout)


def measure(launcher, program, work, size, as_file):
    path = os.path.join(work, "body")
    data = body(size, as_file)
    with open(path, "wb") as f:
        f.write(data)
    times, peaks = [], []
    for _ in range(RUNS):
        seconds, out = timed_run(program, work, path, len(data))
        if as_file and ('upload-size">%d<' % size).encode() not in out:
            sys.exit("the page does not show the upload's size %d" % size)
        times.append(seconds)
        peaks.append(peak_run(launcher, program, work, path, len(data)))
    os.unlink(path)
    leftover = [n for n in os.listdir(work) if n.startswith("calvane-upload-")]
    if leftover:
        sys.exit("uploads left behind: %s" % leftover)
    return min(peaks), min(times)


def main():
    subprocess.run(["cmake", "--build", BUILD, "--target", "form", "-j2"], check=True, stdout=subprocess.DEVNULL)
    work = tempfile.mkdtemp(prefix="calvane-upload-bench-")
    try:
        program = os.path.join(work, "form")
        shutil.copy(os.path.join(BUILD, "examples", "form"), program)
        shutil.copy(os.path.join(BUILD, "examples", "form.htm"), work)
        with open(program + ".json", "w") as f:
            f.write(FORM_FILE)
        launcher = os.path.join(work, "peak")
        cc = shutil.which("cc") or shutil.which("gcc")
        subprocess.run([cc, "-O2", "-static", "-o", launcher, os.path.join(ROOT, "bench", "cost", "peak.c")],
                       check=True)
        print("%-28s %10s %10s" % ("request", "peak KB", "MB/s"))
        peaks = {}
        for size, as_file in ((10000, True), (1000000, True), (50000000, True), (1000000, False),
                              (10000000, False)):
            peak, seconds = measure(launcher, program, work, size, as_file)
            peaks[(size, as_file)] = peak
            label = "%s of %d bytes" % ("file" if as_file else "plain field", size)
            print("%-28s %10d %10.0f" % (label, peak, size / seconds / 1e6))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    growth = peaks[(50000000, True)] - peaks[(10000, True)]
    if growth > 1024:
        sys.exit("a 50 MB upload needs %d KB more than a 10 KB one" % growth)


if __name__ == "__main__":
    main()
