#!/usr/bin/python3
"""Runs a Windows test program under Wine with the services it talks to.

A program under Wine cannot start and stop Linux programs, so the services
run here, on Linux, for the program's whole run, each with a folder of its
own in a temporary folder:

  ORVANE_TEST_SCRIPTED  tests/support/scripted_service.py
  ORVANE_TEST_RECEPTOR  the Linux build's orvane-receptor (HTTP, demo user)
  ORVANE_TEST_PROXY     tinyproxy asking for basic authentication
                        (user "puser", password "ppass")
  ORVANE_TEST_TLS       two orvane-receptor serving HTTPS with certificates of
                        a private authority (tests/support/tls_material.py):
                        one for localhost, one for another name

Each variable holds the service's port(s), then its folder as a Windows path
(Wine's drive Z:), as tests/support/services_windows.cpp reads them. The
services' logs are shown when the program fails.

usage: with_services.py LINUX_BUILD -- COMMAND...
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tests", "support"))
import tls_material  # noqa: E402

DEMO_USER = "20999999991:DEMOUSR1:demo-clave-1\n"
PROXY_USER, PROXY_PASSWORD = "puser", "ppass"


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def accepts(port):
    with socket.socket() as probe:
        return probe.connect_ex(("127.0.0.1", port)) == 0


class Services:
    def __init__(self, work, linux_build):
        self.work = work
        self.linux_build = linux_build
        self.children = []
        self.logs = []

    def start(self, folder, args):
        """Starts a service that prints its port first; returns the port."""
        os.makedirs(folder, exist_ok=True)
        log = os.path.join(folder, "service.log")
        self.logs.append(log)
        with open(log, "wb") as errors:
            child = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=errors,
                                     stdin=subprocess.DEVNULL)
        self.children.append(child)
        line = child.stdout.readline()
        if not line.strip().isdigit():
            raise RuntimeError("%s printed no port" % args[0])
        return int(line)

    def receptor(self, name, *extra, port=0):
        """An orvane-receptor on `port` (0: a free one) with the demo user."""
        folder = os.path.join(self.work, name)
        os.makedirs(folder, exist_ok=True)
        users = os.path.join(folder, "users.txt")
        with open(users, "w") as out:
            out.write(DEMO_USER)
        port = self.start(folder, [os.path.join(self.linux_build, "bin", "orvane-receptor"),
                                   "--port", str(port), "--users", users,
                                   "--data", os.path.join(folder, "data")] + list(extra))
        return port, folder

    def scripted(self):
        folder = os.path.join(self.work, "scripted")
        os.makedirs(folder)
        port = self.start(os.path.join(self.work, "scripted-log"),
                          ["/usr/bin/python3",
                           os.path.join(SOURCE, "tests", "support", "scripted_service.py"),
                           folder])
        return port, folder

    def proxy(self, port=0):
        """tinyproxy on `port` (0: a free one), asking for basic authentication."""
        folder = os.path.join(self.work, "proxy")
        os.makedirs(folder)
        port = port or free_port()
        config = os.path.join(folder, "tinyproxy.conf")
        with open(config, "w") as out:
            out.write("Port %d\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\n"
                      "BasicAuth %s %s\nLogLevel Connect\nLogFile \"%s\"\nMaxClients 8\n"
                      % (port, PROXY_USER, PROXY_PASSWORD, os.path.join(folder, "tinyproxy.log")))
        self.logs.append(os.path.join(folder, "tinyproxy.log"))
        self.children.append(subprocess.Popen(["/usr/bin/tinyproxy", "-d", "-c", config],
                                              stdin=subprocess.DEVNULL))
        for _ in range(100):
            if accepts(port):
                break
            time.sleep(0.05)
        return port

    def tls(self):
        folder = os.path.join(self.work, "tls")
        tls_material.make(folder)
        ports = []
        for name in ("localhost", "wrongname"):
            port, _ = self.receptor(os.path.join("tls", name),
                                    "--cert", os.path.join(folder, name + ".pem"),
                                    "--key", os.path.join(folder, name + ".key"))
            ports.append(port)
        return ports, folder

    def stop(self):
        for child in self.children:
            child.terminate()
        for child in self.children:
            try:
                child.wait(timeout=10)
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()
            if child.stdout:
                child.stdout.close()

    def show_logs(self):
        for log in self.logs:
            if os.path.exists(log):
                with open(log, "rb") as text:
                    tail = text.read()[-4000:].decode("utf-8", "replace")
                print("--- %s\n%s" % (os.path.relpath(log, self.work), tail))


def main():
    separator = sys.argv.index("--")
    linux_build = sys.argv[1]
    command = sys.argv[separator + 1:]
    work = tempfile.mkdtemp(prefix="orvane-wine-services-")
    services = Services(work, linux_build)
    try:
        scripted_port, scripted_folder = services.scripted()
        receptor_port, receptor_folder = services.receptor("receptor")
        proxy_port = services.proxy()
        (tls_port, wrong_name_port), tls_folder = services.tls()
        env = dict(os.environ)
        env["ORVANE_TEST_SCRIPTED"] = "%d %s" % (scripted_port, windows_path(scripted_folder))
        env["ORVANE_TEST_RECEPTOR"] = "%d %s" % (receptor_port, windows_path(receptor_folder))
        env["ORVANE_TEST_PROXY"] = "%d %s %s" % (proxy_port, PROXY_USER, PROXY_PASSWORD)
        env["ORVANE_TEST_TLS"] = "%d %d %s" % (tls_port, wrong_name_port,
                                               windows_path(tls_folder))
        status = subprocess.call(command, env=env, stdin=subprocess.DEVNULL)
        if status != 0:
            services.show_logs()
        return status
    finally:
        services.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
