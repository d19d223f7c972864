#!/usr/bin/python3
"""One scenario on Linux and on Windows (under Wine); the files it leaves in
the installation folder must be the same bytes once what differs by nature is
replaced by placeholders.

The scenario drives each platform's command-line host (orvane, orvane.exe)
through its controller library and the real modules qemo_common,
qemo_winipcfg and orvane_ws_receptor, against orvane-receptor and tinyproxy
running on Linux over loopback. Each platform gets services of its own, with
fresh data but on the same ports, so that the two talk to services that are
alike in every byte they answer. The steps:

  1. a start with an altered log4cplus.properties is refused (the error file);
  2. proxy settings through orvane's proxy command (the password encrypted);
  3. a send over HTTP through the proxy (a CONNECT tunnel), and its query
     (a response file moved into SourceIn);
  4. a send of a missing ZIP file (refused before anything is sent);
  5. a send over HTTPS through the proxy, the service's certificate issued by
     a private authority whose certificate, orvane-ca.pem, lies beside the
     SOAP module, and its query;
  6. orvane check, whose probe of the service takes the same way;
  7. a send with a wrong proxy password (the proxy refuses it).

Every run finalises, which seals the running log. Every seal line is verified
on both platforms, with both platforms' controllers (orvane_sealcheck_host)
and by recomputing its digest here.

Placeholders: the scenario's folder (which holds the installation folder and
the ZIP file) and the path separators after it, the adapter's name, IP and
MAC, time stamps, time-stamped names (numbered in their order), the
identities the service gives
(UUIDs), the proxy password's cipher text (a fresh nonce each time) and the
seal digests (they cover time stamps).

usage: compare_platforms.py LINUX_BUILD WINDOWS_BUILD
Needs WINEPREFIX and ORVANE_WINE_LOADER in the environment.
"""
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from with_services import (PROXY_PASSWORD, PROXY_USER, Services, free_port,  # noqa: E402
                           tls_material, windows_path)

CONFIG_FILES = ("log4cplus.properties", "application.properties")
CREDENTIALS = ["--ruc", "20999999991", "--usuario", "DEMOUSR1", "--codigo", "000000000001"]
PASSWORD = "demo-clave-1"
ENDPOINT = "/ol-ad-tobrisa-ws/ReceptorService.htm"
BINARIES = re.compile(r"\.(dll|exe|so|pem)$")
SETTINGS = "application.properties"


class Platform:
    def __init__(self, name, work, source, authority):
        self.name = name
        self.root = os.path.join(work, name)
        self.install = os.path.join(self.root, "install")
        os.makedirs(self.install)
        for name in CONFIG_FILES:
            shutil.copy(os.path.join(source, "config", name), self.install)
        # Acknowledgements are stored in SourceIn too.
        self.set_setting("configuration.generateResponse", "true")
        self.authority = authority

    def set_setting(self, key, value):
        path = os.path.join(self.install, SETTINGS)
        with open(path, "rb") as handle:
            data = handle.read()
        data = re.sub(re.escape(key.encode()) + rb"=[^\r\n]*", lambda _: (key + "=" + value).encode(),
                      data)
        with open(path, "wb") as handle:
            handle.write(data)

    def run(self, args, **variables):
        env = dict(os.environ, ORVANE_PASSWORD=PASSWORD, **variables)
        env.pop("DISPLAY", None)
        result = subprocess.run(self.command(args), env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
        answer = result.stdout.decode("utf-8", "replace").replace("\r\n", "\n").strip()
        return "exit %d: %s" % (result.returncode, answer)


class Linux(Platform):
    def __init__(self, work, source, build, authority):
        super().__init__("linux", work, source, authority)
        self.orvane = os.path.join(build, "bin", "orvane")
        self.checker = [os.path.join(build, "bin", "orvane_sealcheck_host")]
        self.modules = os.path.join(self.root, "modules")
        os.makedirs(self.modules)
        for name in ("libqemo_common.so", "libqemo_winipcfg.so", "liborvane_ws_receptor.so"):
            shutil.copy(os.path.join(build, "lib", name), self.modules)
        shutil.copy(authority, os.path.join(self.modules, "orvane-ca.pem"))

    def native(self, path):
        return path

    def command(self, args):
        return [self.orvane, "--install", self.install, "--modules", self.modules] + args


class Windows(Platform):
    """An installation folder as on a Windows machine: the host, the
    controller, the modules and the authority's certificate beside the
    settings."""

    def __init__(self, work, source, build, authority):
        super().__init__("windows", work, source, authority)
        for name in ("orvane.exe", "orvane_controller.dll", "qemo_common.dll",
                     "qemo_winipcfg.dll", "orvane_ws_receptor.dll"):
            shutil.copy(os.path.join(build, "bin", name), self.install)
        shutil.copy(authority, os.path.join(self.install, "orvane-ca.pem"))
        # orvane.exe compares with the reference settings files in
        # ..\share\orvane, as in a build folder.
        reference = os.path.join(self.root, "share", "orvane")
        os.makedirs(reference)
        for name in CONFIG_FILES:
            shutil.copy(os.path.join(source, "config", name), reference)
        self.checker = [os.environ["ORVANE_WINE_LOADER"],
                        os.path.join(build, "bin", "orvane_sealcheck_host.exe")]

    def native(self, path):
        return windows_path(path)

    def command(self, args):
        return [os.environ["ORVANE_WINE_LOADER"], os.path.join(self.install, "orvane.exe"),
                "--install", self.native(self.install)] + args


def scenario(platform, services, ports):
    zip_path = os.path.join(platform.root, "F001-0001.zip")
    with zipfile.ZipFile(zip_path, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("20999999991-01-F001-0001.xml",
                         '<?xml version="1.0" encoding="UTF-8"?>\n<factura>118.00</factura>\n')
    zip_file = platform.native(zip_path)
    settings = platform.native(os.path.join(platform.install, SETTINGS))
    http = "http://127.0.0.1:%d%s" % (ports["http"], ENDPOINT)
    https = "https://localhost:%d%s" % (ports["https"], ENDPOINT)
    proxy = ["proxy", settings, "true", "127.0.0.1", str(ports["proxy"]), PROXY_USER]
    platform.set_setting("webservices.send", http)

    answers = []
    logging = os.path.join(platform.install, "log4cplus.properties")
    shutil.copy(logging, logging + ".kept")
    with open(logging, "ab") as altered:
        altered.write(b"# altered\r\n")
    answers.append(platform.run(CREDENTIALS + ["query", "T-0000"]))
    os.replace(logging + ".kept", logging)

    answers.append(platform.run(proxy, ORVANE_PROXY_PASSWORD=PROXY_PASSWORD))
    answers.append(platform.run(CREDENTIALS + ["send", "T-0001", zip_file]))
    answers.append(platform.run(CREDENTIALS + ["query", "T-0001"]))
    answers.append(platform.run(CREDENTIALS + ["send", "T-0002", zip_file + ".missing"]))

    platform.set_setting("webservices.send", https)
    answers.append(platform.run(CREDENTIALS + ["send", "T-0003", zip_file]))
    # Response files are named by the second: the second one in a second of
    # its own, whatever the platform's speed.
    time.sleep(1.1)
    answers.append(platform.run(CREDENTIALS + ["query", "T-0003"]))

    # check's probe of the service goes the module's way: through the proxy,
    # trusting the authority beside the module. Its other lines name each
    # platform's module files.
    checked = platform.run(["check"])
    answers.append(checked.split(":")[0] + ": " +
                   "".join(line for line in checked.split("\n") if "service at" in line))

    answers.append(platform.run(proxy, ORVANE_PROXY_PASSWORD="not-" + PROXY_PASSWORD))
    answers.append(platform.run(CREDENTIALS + ["send", "T-0004", zip_file]))
    # The tunnels the proxy opened: every call went through it, and the one
    # with the wrong password no further.
    with open(os.path.join(services.work, "proxy", "tinyproxy.log"), "rb") as log:
        tunnels = len(re.findall(rb"Established connection to host", log.read()))
    return answers, tunnels


def verify_seals(path):
    """Every "------=DIGEST--" line seals the text since the previous one."""
    with open(path, "rb") as log:
        data = log.read()
    start = 0
    count = 0
    for seal in re.finditer(rb"\r\n------=([0-9A-F]{8}(?: [0-9A-F]{8}){4})--\r\n", data):
        block = data[start:seal.start()]
        digest = hashlib.sha1(block).hexdigest().upper()
        expected = b" ".join(digest[i:i + 8].encode() for i in range(0, 40, 8))
        if seal.group(1) != expected:
            raise AssertionError("%s: seal %d does not verify" % (path, count + 1))
        start = seal.end()
        count += 1
    return count


def platform_values(platform, answers):
    """The adapter's name (from the settings), IP and MAC (as the service
    repeated them in the acknowledgement of the first send), and the stamps
    of the time-stamped file names in their order."""
    with open(os.path.join(platform.install, SETTINGS), "rb") as settings:
        found = re.search(rb"configuration\.deviceName=(.*?)\r\n", settings.read())
    name = found.group(1).decode("latin-1") if found else ""
    acknowledgement = next(a for a in answers if "<acuseRecibo" in a)
    ip = re.search(r"<ip>(.*?)</ip>", acknowledgement).group(1)
    mac = re.search(r"<mac>(.*?)</mac>", acknowledgement).group(1)
    names = " ".join(name for _, _, files in os.walk(platform.install) for name in files)
    stamps = sorted(set(re.findall(r"\d{19}", names)))
    return name, ip, mac, {stamp.encode(): index + 1 for index, stamp in enumerate(stamps)}


def placeholders(data, platform, values):
    """`data` (bytes) with what differs by nature replaced."""
    root = platform.native(platform.root).encode()
    data = re.sub(re.escape(root) + rb"([\\/][\w.\\/-]*)?",
                  lambda m: b"<ROOT>" + (m.group(1) or b"").replace(b"\\", b"/"), data)
    name, ip, mac, stamps = values
    data = re.sub(rb"\d{19}", lambda m: b"<STAMP-%d>" % stamps[m.group(0)]
                  if m.group(0) in stamps else m.group(0), data)
    for value, placeholder in ((ip, b"<IP>"), (mac, b"<MAC>")):
        if value:
            data = data.replace(value.encode(), placeholder)
    if name:
        data = re.sub(rb"(?<![\w-])" + re.escape(name.encode("latin-1")) + rb"(?![\w-])",
                      b"<ADAPTER>", data)
    data = re.sub(rb"\d{4}-\d\d-\d\d[ T]\d\d:\d\d:\d\dZ?", b"<TIME>", data)
    data = re.sub(rb"[A-Z][a-z]{2} [A-Z][a-z]{2} [ \d]\d \d\d:\d\d:\d\d \d{4}", b"<CTIME>", data)
    data = re.sub(rb"\d{19}", b"<STAMP>", data)
    data = re.sub(rb"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}", b"<UUID>", data)
    data = re.sub(rb"(proxy\.password=)[A-Za-z0-9_-]{24,}", rb"\1<CIPHER>", data)
    data = re.sub(rb"------=[0-9A-F ]{44}--", b"------=<DIGEST>--", data)
    return data


def normalised(platform, values):
    """Every file of the installation (but the binaries and the authority's
    certificate) with placeholders, by its name with placeholders."""
    files = {}
    for folder, _, names in os.walk(platform.install):
        for name in names:
            if BINARIES.search(name):
                continue
            path = os.path.join(folder, name)
            with open(path, "rb") as handle:
                data = placeholders(handle.read(), platform, values)
            relative = os.path.relpath(path, platform.install).replace(os.sep, "/")
            files[placeholders(relative.encode(), platform, values).decode()] = data
    return files


def compare_files(left, right):
    failures = 0
    for name in sorted(set(left) | set(right)):
        if name not in left or name not in right:
            print("FAIL %s only on %s" % (name, "linux" if name in left else "windows"))
            failures += 1
        elif left[name] != right[name]:
            print("FAIL %s differs" % name)
            for a, b in zip(left[name].split(b"\n"), right[name].split(b"\n")):
                if a != b:
                    print("  linux:   %r\n  windows: %r" % (a, b))
            failures += 1
        else:
            print("ok   %s (%d bytes)" % (name, len(left[name])))
    return failures


def check_seals(platforms):
    """Each platform's sealed log, by the digest recomputed here and by both
    platforms' controllers."""
    failures = 0
    for platform in platforms:
        log = os.path.join(platform.install, "visor_sucesos.log")
        print("%s: %d seal lines verified here" % (platform.name, verify_seals(log)))
        for checker in platforms:
            result = subprocess.run(checker.checker + [checker.native(log)], stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                    env=dict(os.environ, DISPLAY=""))
            text = result.stdout.decode("utf-8", "replace").strip()
            verdict = "ok  " if result.returncode == 0 else "FAIL"
            failures += result.returncode != 0
            print("%s %s log checked by the %s controller: %s" % (verdict, platform.name,
                                                                checker.name, text))
    return failures


def main():
    linux_build, windows_build = sys.argv[1:3]
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    work = tempfile.mkdtemp(prefix="orvane-platforms-")
    failures = 0
    try:
        material = os.path.join(work, "tls")
        tls_material.make(material)
        authority = os.path.join(material, "ca.pem")
        ports = {"http": free_port(), "https": free_port(), "proxy": free_port()}
        platforms = [Linux(work, source, linux_build, authority),
                     Windows(work, source, windows_build, authority)]
        answers, values = {}, {}
        for platform in platforms:
            services = Services(os.path.join(work, platform.name + "-services"), linux_build)
            try:
                services.receptor("http", port=ports["http"])
                services.receptor("https", "--cert", os.path.join(material, "localhost.pem"),
                                  "--key", os.path.join(material, "localhost.key"),
                                  port=ports["https"])
                services.proxy(port=ports["proxy"])
                answers[platform.name], tunnels = scenario(platform, services, ports)
            finally:
                services.stop()
            # Five calls went through the proxy: two sends, two queries, the check.
            status = "ok  " if tunnels == 5 else "FAIL"
            failures += tunnels != 5
            print("%s %s: %d tunnels through the proxy" % (status, platform.name, tunnels))
            values[platform.name] = platform_values(platform, answers[platform.name])
            print("%s: adapter %r, IP %r, MAC %r" % ((platform.name,) + values[platform.name][:3]))
        failures += check_seals(platforms)
        linux, windows = platforms
        failures += compare_files(normalised(linux, values["linux"]),
                                  normalised(windows, values["windows"]))
        for index, (a, b) in enumerate(zip(answers["linux"], answers["windows"])):
            a = placeholders(a.encode(), linux, values["linux"]).decode()
            b = placeholders(b.encode(), windows, values["windows"]).decode()
            status = "ok  " if a == b else "FAIL"
            failures += a != b
            print("%s run %d, %s%s" % (status, index + 1, a, "" if a == b else " / windows: " + b))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("platform comparison: %s" % ("PASS" if failures == 0 else "%d FAILURES" % failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
