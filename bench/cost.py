#!/usr/bin/env python3
"""Per-request cost of Calvane CGI programs: instructions (valgrind's
callgrind) and peak resident memory of one request each.

    bench/cost.py [BUILD_DIR]

BUILD_DIR (default build-bench) is configured with the benchmarks on and
the programs are built there first. Cases: a GET and a 1 MB POST of the
hello example, a 1 MB POST that the program reads (bench/cost/post.cpp), a
GET of the form example, the form example read from its form file at run
time and built in from it, and a minimal static C program as the floor.
Then the instructions of reading every field of a body of 1,000, 10,000
and 100,000 fields once (bench/cost/read_fields.cpp), and of cgicc's eager
parse of the 10,000-field body when the program was built with cgicc.
Last, the instructions of finding the form example's classes by name, the
first time (building their property tables) and again
(bench/cost/class_tables.cpp).
Instruction counts are repeatable; peak memory is the smallest of a few runs.
"""
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-bench"))
TARGETS = ["hello", "form", "cost_post", "cost_form_file", "cost_form_built", "cost_read_fields",
           "cost_class_tables"]


def build():
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                    "-DCALVANE_BUILD_BENCH=ON", "-DCALVANE_BUILD_TESTS=OFF"],
                   check=True, stdout=subprocess.DEVNULL)
    for t in TARGETS:
        # Targets that this tree does not have yet are left out.
        subprocess.run(["cmake", "--build", BUILD, "--target", t, "-j2"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Two small C programs: the floor to compare with, and the launcher
    # that measures peak memory.
    cc = shutil.which("cc") or shutil.which("gcc")
    for name, source in (("cost_minimal_c", "minimal.c"), ("cost_peak", "peak.c")):
        subprocess.run([cc, "-O2", "-static", "-o", os.path.join(BUILD, "bench", name),
                        os.path.join(ROOT, "bench", "cost", source)], check=True)


def form_body(fields, size):
    """URL-encoded form data of about size bytes in the given number of fields."""
    rng = random.Random(1)
    per = size // fields
    parts = []
    for i in range(fields):
        name = "f%d=" % i
        value = []
        n = len(name)
        while n < per:
            c = rng.randrange(12)
            piece = "+" if c == 0 else "%E9" if c == 1 else "%2C" if c == 2 else chr(97 + rng.randrange(26))
            value.append(piece)
            n += len(piece)
        parts.append(name + "".join(value))
    return "&".join(parts).encode()


def environment(method, script, body=b""):
    env = {"SERVER_SOFTWARE": "bench/1.0", "GATEWAY_INTERFACE": "CGI/1.1", "SERVER_NAME": "localhost",
           "SERVER_PORT": "80", "SERVER_PROTOCOL": "HTTP/1.1", "REQUEST_METHOD": method,
           "SCRIPT_NAME": "/cgi-bin/" + script, "QUERY_STRING": "", "REMOTE_ADDR": "127.0.0.1",
           "PATH": "/usr/bin:/bin"}
    if body:
        env["CONTENT_LENGTH"] = str(len(body))
        env["CONTENT_TYPE"] = "application/x-www-form-urlencoded"
    return env


def peak_kb(program, env, body, cwd):
    """The smallest peak resident size of a few runs, in KB."""
    best = None
    with tempfile.TemporaryFile() as stdin:
        stdin.write(body)
        for _ in range(5):
            stdin.seek(0)
            out = subprocess.run([os.path.join(BUILD, "bench", "cost_peak"), program], env=env, cwd=cwd,
                                 stdin=stdin, stdout=subprocess.PIPE, check=True).stdout
            best = min(best or int(out), int(out))
    return best


def instructions(program, env, body, cwd):
    proc = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", program],
                          env=env, cwd=cwd, input=body, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if not proc.stdout.startswith(b"HTTP/1.0 200 OK") and b"HTTP/1.0 200 OK" not in proc.stdout[:200]:
        raise SystemExit("%s gave no page:\n%s" % (program, proc.stdout[:300] + proc.stderr[-2000:]))
    m = re.search(rb"Collected : (\d+)", proc.stderr)
    return int(m.group(1))


def main():
    build()
    if not shutil.which("valgrind"):
        raise SystemExit("valgrind is needed (apt-get install valgrind)")
    examples = os.path.join(BUILD, "examples")
    benchdir = os.path.join(BUILD, "bench")
    mb = form_body(10000, 1 << 20)
    cases = [
        ("minimal static C, GET", os.path.join(benchdir, "cost_minimal_c"), "GET", b""),
        ("hello GET", os.path.join(examples, "hello"), "GET", b""),
        ("hello 1 MB POST (over its read limit)", os.path.join(examples, "hello"), "POST", mb),
        ("1 MB POST read (bench/cost/post.cpp)", os.path.join(benchdir, "cost_post"), "POST", mb),
        ("form example GET", os.path.join(examples, "form"), "GET", b""),
        ("form example from its form file, GET", os.path.join(benchdir, "cost_form_file"), "GET", b""),
        ("form example built in from its form file, GET", os.path.join(benchdir, "cost_form_built"), "GET", b""),
    ]
    print("%-48s %14s %10s %10s" % ("case", "instructions", "peak KB", "code KB"))
    for label, program, method, body in cases:
        if not os.path.exists(program):
            print("%-48s %14s" % (label, "(not built)"))
            continue
        env = environment(method, os.path.basename(program), body)
        cwd = os.path.dirname(program)
        n = instructions(program, env, body, cwd)
        kb = peak_kb(program, env, body, cwd)
        size = subprocess.run(["size", program], stdout=subprocess.PIPE, text=True).stdout.splitlines()[1].split()
        print("%-48s %14s %10d %10d" % (label, format(n, ","), kb, int(size[0]) // 1024))
    print()
    read_fields()
    print()
    class_tables()


def read_fields():
    """Instructions of one pass over every field (ReadOnce only)."""
    program = os.path.join(BUILD, "bench", "cost_read_fields")
    if not os.path.exists(program):
        print("%-48s %14s" % ("reading every field", "(not built)"))
        return
    runs = [("%d fields" % n, [str(n)]) for n in (1000, 10000, 100000)] + [("cgicc, 10000 fields", ["10000", "cgicc"])]
    print("%-48s %14s %14s" % ("reading every field (about 100 bytes each)", "instructions", "per field"))
    for label, args in runs:
        proc = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                               "--toggle-collect=*ReadOnce*", program] + args,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if proc.returncode == 3:
            print("%-48s %14s" % (label, "(no cgicc)"))
            continue
        n = int(re.search(rb"Collected : (\d+)", proc.stderr).group(1))
        print("%-48s %14s %14s" % (label, format(n, ","), format(n // int(args[0]), ",")))


def class_tables():
    """Instructions of finding the form example's classes by name, first with
    their tables built on first use, then again (bench/cost/class_tables.cpp)."""
    program = os.path.join(BUILD, "bench", "cost_class_tables")
    if not os.path.exists(program):
        print("%-48s %14s" % ("the form example's classes", "(not built)"))
        return
    print("%-48s %14s" % ("the form example's 9 components' classes", "instructions"))
    for label, function in (("found, tables built on first use", "FindFirst"), ("found again", "FindAgain")):
        proc = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
                               "--toggle-collect=*%s*" % function, program],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
        n = int(re.search(rb"Collected : (\d+)", proc.stderr).group(1))
        print("%-48s %14s" % (label, format(n, ",")))


if __name__ == "__main__":
    main()
