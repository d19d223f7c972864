#!/usr/bin/python3
"""The component's speed and memory against plain references, in one run.

Usage: perf.py BUILD_DIR [--untracked LIB_DIR] [--quick]

With --untracked, LIB_DIR holds a controller built without its heap memory
tracker (CMake option ORVANE_HEAP_TRACKER=OFF), and SendFile is also timed
with that controller against BUILD_DIR's.

Makes its files in a temporary folder (ORVANE_BENCH_DIR when set), starts
the local receptor service of BUILD_DIR on a free port, and times each
figure's two sides in turn (A B A B ...) so that both see the same machine,
the same receptor and warm caches. Requests are byte-identical on both
sides: the component's request is captured once and replayed by the
reference. Prints one line per figure:

    figure: ours, reference, ratio (goal)

and a last line summing up. CPU and peak memory come from the operating
system's accounting of each finished process (wait4).
"""
import http.server
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import zipfile

RUC, USUARIO, CLAVE, CODIGO = "20999999991", "DEMOUSR1", "demo-clave-1", "000000000001"
ENDPOINT = "/ol-ad-tobrisa-ws/ReceptorService.htm"


class Run:
    """Wall seconds, CPU seconds and peak memory (bytes) of finished processes."""

    def __init__(self, wall=0.0, cpu=0.0, rss=0):
        self.wall, self.cpu, self.rss = wall, cpu, rss

    def __add__(self, other):
        return Run(self.wall + other.wall, self.cpu + other.cpu, max(self.rss, other.rss))


def run(command, check=True):
    """Runs a helper step; returns its standard output."""
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if check and done.returncode != 0:
        sys.exit("perf: %s failed (%d): %s" % (command[0], done.returncode,
                                              done.stderr.decode(errors="replace")[-2000:]))
    return done.stdout.decode()


def measured(command, env=None):
    """A process's own accounting: wall, CPU and peak memory."""
    start = time.monotonic()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    stderr = child.stderr.read()
    child.stderr.close()
    if status != 0:
        sys.exit("perf: %s failed (%d): %s" % (command[0], status,
                                              stderr.decode(errors="replace")[-2000:]))
    return Run(wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024)


def zip_checks(perf, lib, zip_path, count):
    """The checks alone, without the process that runs them."""
    wall, cpu = (float(x) for x in run([perf, "zipcheck", lib, zip_path, str(count)]).split())
    return Run(wall, cpu, 0)


def interleave(ours, reference, rounds):
    a, b = [], []
    ours()
    reference()  # warm-up, not counted
    for _ in range(rounds):
        a.append(ours())
        b.append(reference())
    return a, b


class Figures:
    def __init__(self):
        self.met = 0
        self.total = 0

    def ratio(self, name, ours, reference, goal, unit="s"):
        ratio = ours / reference if reference > 0 else float("inf")
        self.total += 1
        self.met += ratio <= goal
        print("%s: %.4g %s, %.4g %s, %.2fx (goal <= %.2gx)" % (name, ours, unit, reference, unit,
                                                            ratio, goal), flush=True)

    def value(self, name, ours, goal, unit=""):
        self.total += 1
        self.met += ours <= goal
        print("%s: %.3g%s, -, - (goal <= %.2g%s)" % (name, ours, unit, goal, unit), flush=True)


def median(runs, field):
    return statistics.median(getattr(r, field) for r in runs)


def make_zip(path, size):
    """One XML entry of about `size` bytes, stored, so the ZIP is that size."""
    body = ("<linea>%s</linea>\n" % ("x" * 100)).encode()
    count = max(1, size // len(body))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as archive:
        with archive.open("factura.xml", "w") as entry:
            entry.write(b'<?xml version="1.0" encoding="UTF-8"?>\n<factura>\n')
            block = body * 1000
            for _ in range(count // 1000):
                entry.write(block)
            entry.write(body * (count % 1000))
            entry.write(b"</factura>\n")


def make_install(folder, build, url):
    """An installation folder as users make one: orvane init (the modules stay
    beside the controller in BUILD_DIR/lib)."""
    run([os.path.join(build, "bin", "orvane"), "init", folder, "--url", url])


class Capture(http.server.BaseHTTPRequestHandler):
    """Keeps the body and headers of the one request it gets."""
    protocol_version = "HTTP/1.1"
    seen = {}

    def log_message(self, *args):
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        Capture.seen["body"] = self.rfile.read(length)
        Capture.seen["headers"] = [(k, v) for k, v in self.headers.items()]
        self.send_response(500)
        self.send_header("Content-Length", "0")
        self.end_headers()


def capture_request(work, build, perf, zip_path):
    server = http.server.HTTPServer(("127.0.0.1", 0), Capture)
    threading.Thread(target=server.handle_request, daemon=True).start()
    install = os.path.join(work, "capture-" + os.path.basename(zip_path))
    make_install(install, build, "http://127.0.0.1:%d%s" % (server.server_port, ENDPOINT))
    run([perf, "send", install, zip_path, "1"], check=False)
    server.server_close()
    body = os.path.join(work, os.path.basename(zip_path) + ".request")
    headers = body + ".headers"
    with open(body, "wb") as f:
        f.write(Capture.seen["body"])
    skip = {"host", "content-length", "connection"}
    with open(headers, "w") as f:
        for name, value in Capture.seen["headers"]:
            if name.lower() not in skip:
                f.write("%s: %s\n" % (name, value))
        f.write("Expect:\n")  # as the component: no 100-continue round trip
    return body, headers


def start_receptor(work, build):
    users = os.path.join(work, "users.txt")
    with open(users, "w") as f:
        f.write("%s:%s:%s\n" % (RUC, USUARIO, CLAVE))
    receptor = subprocess.Popen(
        [os.path.join(build, "bin", "orvane-receptor"), "--port", "0", "--data",
         os.path.join(work, "receptor-data"), "--users", users,
         # room for the largest send measured (30 MB as base64)
         "--max-request", str(64 << 20), "--max-document", str(64 << 20)],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    port = int(receptor.stdout.readline())
    return receptor, "http://127.0.0.1:%d%s" % (port, ENDPOINT)


def curl_command(url, body, headers):
    command = ["curl", "-s", "-o", "/dev/null", "--noproxy", "*", "--fail"]
    with open(headers) as f:
        for line in f:
            command += ["-H", line.rstrip("\n")]
    return command + ["--data-binary", "@" + body, url]


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    quick = "--quick" in sys.argv
    untracked = None
    if "--untracked" in sys.argv:
        untracked = os.path.abspath(sys.argv[sys.argv.index("--untracked") + 1])
    perf = os.path.join(build, "bin", "orvane_perf")
    cli = os.path.join(build, "bin", "orvane")
    lib = os.path.join(build, "lib")
    work = tempfile.mkdtemp(prefix="orvane-perf-", dir=os.environ.get("ORVANE_BENCH_DIR"))
    receptor = None
    figures = Figures()
    try:
        receptor, url = start_receptor(work, build)
        install = os.path.join(work, "install")
        make_install(install, build, url)
        zips = {}
        for label, size in (("100k", 100 * 1024), ("1m", 1 << 20), ("10m", 10 << 20),
                            ("30m", 30 << 20)):
            zips[label] = os.path.join(work, "F-%s.zip" % label)
            make_zip(zips[label], size)
        captured = {label: capture_request(work, build, perf, zips[label])
                    for label in ("100k", "10m")}

        # 1. SendFile of a 100 KB ZIP, 200 calls in one process.
        calls = 50 if quick else 200
        body, headers = captured["100k"]
        a, b = interleave(
            lambda: measured([perf, "send", install, zips["100k"], str(calls)]),
            lambda: measured([perf, "curl", url, body, headers, str(calls)]) +
                    zip_checks(perf, lib, zips["100k"], calls),
            2 if quick else 3)
        figures.ratio("SendFile 100 KB x%d in one process vs libcurl loop + ZIP check (wall)" % calls,
                      median(a, "wall"), median(b, "wall"), 1.2)

        # 1b. The same sends with the controller's heap memory tracker and
        # with a controller built without it (the same modules for both).
        if untracked is not None:
            plain = dict(os.environ, LD_LIBRARY_PATH=untracked + ":" + lib)
            a, b = interleave(
                lambda: measured([perf, "send", install, zips["100k"], str(calls)]),
                lambda: measured([perf, "send", install, zips["100k"], str(calls)], env=plain),
                2 if quick else 5)
            for field in ("wall", "cpu"):
                figures.ratio("SendFile 100 KB x%d in one process, heap tracker vs none (%s)"
                              % (calls, "wall" if field == "wall" else "CPU"),
                              median(a, field), median(b, field), 1.1)

        # 2. and 3. The command-line host, one process per request.
        env = dict(os.environ, ORVANE_INSTALL=install, ORVANE_RUC=RUC, ORVANE_USUARIO=USUARIO,
                   ORVANE_PASSWORD=CLAVE, ORVANE_CODIGO=CODIGO)

        def cli_send(label):
            return lambda: measured([cli, "send", "T-BENCH", zips[label]], env=env)

        def curl_send(label):
            body, headers = captured[label]
            return lambda: (measured(curl_command(url, body, headers)) +
                            zip_checks(perf, lib, zips[label], 1))

        a, b = interleave(cli_send("100k"), curl_send("100k"), 5 if quick else 20)
        figures.ratio("orvane send 100 KB, a process per request, vs curl + ZIP check (wall)",
                      median(a, "wall"), median(b, "wall"), 1.2)
        figures.ratio("orvane send 100 KB, a process per request, vs curl + ZIP check (CPU)",
                      median(a, "cpu"), median(b, "cpu"), 1.2)
        a, b = interleave(cli_send("10m"), curl_send("10m"), 3 if quick else 7)
        figures.ratio("orvane send 10 MB vs curl + ZIP check (CPU)",
                      median(a, "cpu"), median(b, "cpu"), 1.3)

        # 4. Peak memory of a send: base + k x ZIP size.
        small = [cli_send("1m")() for _ in range(3)]
        large = [cli_send("30m")() for _ in range(3)]
        k = (median(large, "rss") - median(small, "rss")) / float(29 << 20)
        figures.value("peak memory of a send, k in base + k x ZIP size (base %.1f MB)"
                      % (median(small, "rss") / 1e6), k, 0.25)

        # 5. FinalizeClass sealing a 100 MB running log.
        size = (20 << 20) if quick else (100 << 20)
        log = os.path.join(work, "running.log")
        line = b"2026-12-12 10:00:00 INFO  [wssend.cpp:42] valores de la solicitud x\r\n"
        with open(log, "wb") as f:
            f.write(line * (size // len(line)))
        running = os.path.join(install, "orvane_sucesos.log")
        visor = os.path.join(install, "visor_sucesos.log")
        copy = os.path.join(work, "copy.log")
        sealed = os.path.join(work, "sealed.log")

        def ours():
            shutil.copy(log, running)
            if os.path.exists(visor):
                os.remove(visor)
            return measured([perf, "seal", install])

        def reference():
            shutil.copy(log, copy)
            if os.path.exists(sealed):
                os.remove(sealed)
            return measured(["sh", "-c", 'sha1sum "$1" >/dev/null && cat "$1" >> "$2" && sync "$2"',
                             "sh", copy, sealed])

        a, b = interleave(ours, reference, 2 if quick else 5)
        figures.ratio("FinalizeClass sealing %d MB vs sha1sum + cat >> + sync (wall)" % (size >> 20),
                      median(a, "wall"), median(b, "wall"), 1.0)

        # 6. Checking the sealed log just made, against sha1sum of it.
        a, b = interleave(lambda: measured([perf, "verify", visor]),
                          lambda: measured(["sha1sum", visor]), 2 if quick else 5)
        figures.ratio("checking a sealed log of %d MB vs sha1sum (wall)" % (size >> 20),
                      median(a, "wall"), median(b, "wall"), 1.0)
    finally:
        if receptor is not None:
            receptor.terminate()
            receptor.wait()
        shutil.rmtree(work, ignore_errors=True)
    print("summary: %d of %d figures within their goals" % (figures.met, figures.total))


if __name__ == "__main__":
    main()
