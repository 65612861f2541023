"""A load of HTTP requests from many client threads at once, each keeping
its connection open between requests (as browsers do). Every answer is
returned for the caller to check; a request that fails is not retried.

    results = run(port, [("GET", "/cgi-bin/echo?a=1", None), ...], concurrency=64)
    # results[i] is (status, body bytes) or (None, "error text")
"""

import http.client
import threading


def run(port, requests, concurrency, timeout=60):
    results = [None] * len(requests)
    next_index = [0]
    lock = threading.Lock()

    def take():
        with lock:
            i = next_index[0]
            next_index[0] += 1
        return i if i < len(requests) else None

    def client():
        conn = None
        while True:
            i = take()
            if i is None:
                break
            method, target, body = requests[i]
            headers = {"Content-Type": "application/x-www-form-urlencoded"} if body is not None else {}
            try:
                if conn is None:
                    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
                conn.request(method, target, body=body, headers=headers)
                resp = conn.getresponse()
                results[i] = (resp.status, resp.read())
                if resp.will_close:
                    conn.close()
                    conn = None
            except (OSError, http.client.HTTPException) as e:
                results[i] = (None, "%s: %s" % (type(e).__name__, e))
                if conn is not None:
                    conn.close()
                conn = None
        if conn is not None:
            conn.close()

    threads = [threading.Thread(target=client) for _ in range(concurrency)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return results


def fields(body):
    """The NAME=value lines of a probe's answer as a dict."""
    text = body.decode("latin-1") if isinstance(body, bytes) else body
    return dict(line.split("=", 1) for line in text.splitlines() if "=" in line)
