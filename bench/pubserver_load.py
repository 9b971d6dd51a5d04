#!/usr/bin/env python3
"""Publishing load on qorvpubd: does the cost of a publish grow with the documents it holds?

Prepares a data folder holding PRELOAD documents (default 20,000), starts qorvpubd on it and
publishes COUNT documents of 10 KB (default 5,000) from 20 connections at once. Prints the
publishes per second over the first and the last 500 and their ratio (aim: end / start at
least 0.8), the server's peak memory, and the time to serve the index page (first and last
page) with all the documents.

Usage: bench/pubserver_load.py [BUILD_DIR] [PRELOAD] [COUNT]   (BUILD_DIR defaults to build)
"""
import base64
import hashlib
import http.client
import os
import socket
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build"))
preload = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
count = int(sys.argv[3]) if len(sys.argv) > 3 else 5000
server = os.path.join(build, "bin", "qorvpubd")
if not os.path.exists(server):
    sys.exit(f"missing {server}: build first (scripts/setup.sh qorvpubd)")

GUID = "A1B2C3D4E5F60718293A4B5C6D7E8F90"
USER, PASSWORD = "ann", "bench password"
WORKERS, WINDOW = 20, 500
BODY = ("<html><body><h1>Weekly figures</h1><pre>" + "total 4711 " * 1000 + "</pre></body></html>"
        ).encode()[:10240]


def credential_text(text):
    key = b"Qorv-darerur-credential"
    data = text.encode()
    return bytes(b ^ key[i % len(key)] for i, b in enumerate(data)).hex().upper()


AUTH = hashlib.pbkdf2_hmac("sha256", PASSWORD.encode(), GUID.encode(), 100000, 32).hex().upper()
LOGIN = "Basic " + base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start(data, users):
    port = free_port()
    proc = subprocess.Popen([server, "--port", str(port), "--data", data, "--users", users],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    line = proc.stdout.readline()
    if "listening" not in line:
        sys.exit("qorvpubd did not start: " + line + proc.stderr.read())
    # Drain the log so the server never blocks on a full pipe.
    threading.Thread(target=lambda: [None for _ in proc.stdout], daemon=True).start()
    return proc, port


def stop(proc):
    proc.terminate()
    proc.wait(30)


def peak_memory_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


work = tempfile.mkdtemp(prefix="qorvpubd-bench-")
data = os.path.join(work, "data")
users = os.path.join(work, "users")
with open(users, "w") as f:
    f.write(f"{USER}:{PASSWORD}\n")
os.chmod(users, 0o600)

# The schema comes from the server itself; the preloaded documents go straight into its files.
proc, _ = start(data, users)
stop(proc)
db = sqlite3.connect(os.path.join(data, "state.sqlite"))
now = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())
db.execute("INSERT INTO configurations(guid, user, job, confirmed, revoked, created) "
           "VALUES(?, ?, 'Bench job', 1, 0, ?)", (GUID, USER, now))
db.executemany("INSERT INTO documents(id, guid, job, user, title, published) "
               "VALUES(?, ?, 'Bench job', ?, ?, ?)",
               ((i, GUID, USER, f"Preloaded {i}", now) for i in range(1, preload + 1)))
db.commit()
db.close()
for i in range(1, preload + 1):
    path = os.path.join(data, "documents", f"{i}.htm")
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    os.write(fd, BODY)
    os.close(fd)

proc, port = start(data, users)
target = (f"/autoclient?type=publish&configid={GUID}&username={credential_text(USER)}"
          f"&auth={AUTH}&title=Bench")
finished = []
failures = []
lock = threading.Lock()
next_index = [0]


def worker():
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    while True:
        with lock:
            if next_index[0] >= count:
                break
            next_index[0] += 1
        conn.request("POST", target, body=BODY, headers={"Content-Type": "text/html"})
        answer = conn.getresponse().read()
        with lock:
            if b"successful publish" in answer:
                finished.append(time.perf_counter())
            else:
                failures.append(answer[:200])
    conn.close()


begin = time.perf_counter()
threads = [threading.Thread(target=worker) for _ in range(WORKERS)]
for t in threads:
    t.start()
for t in threads:
    t.join()
elapsed = time.perf_counter() - begin
if failures:
    sys.exit(f"{len(failures)} publishes failed, first: {failures[0]!r}")

finished.sort()
window = min(WINDOW, len(finished) // 2)
start_rate = window / (finished[window - 1] - begin)
end_rate = window / (finished[-1] - finished[-window - 1])


def page_time(query):
    times = []
    for _ in range(10):
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
        t0 = time.perf_counter()
        conn.request("GET", "/" + query, headers={"Authorization": LOGIN})
        response = conn.getresponse()
        response.read()
        times.append(time.perf_counter() - t0)
        conn.close()
        if response.status != 200:
            sys.exit(f"index page answered {response.status}")
    return statistics.median(times) * 1000


total = preload + count
first_page = page_time("")
last_page = page_time(f"?page={(total + 99) // 100}")
memory = peak_memory_kb(proc.pid)
stop(proc)

print(f"documents held before: {preload}, published: {count} of {len(BODY)} bytes, "
      f"{WORKERS} at a time, in {elapsed:.1f} s ({count / elapsed:.0f} per second overall)")
print(f"publishes per second, first {window}: {start_rate:.0f}")
print(f"publishes per second, last {window}: {end_rate:.0f}")
print(f"end / start: {end_rate / start_rate:.2f} (aim: at least 0.8)")
print(f"server peak memory: {memory / 1024:.1f} MB")
print(f"index page with {total} documents: first page {first_page:.1f} ms, "
      f"last page {last_page:.1f} ms (median of 10)")
subprocess.run(["rm", "-rf", work])
