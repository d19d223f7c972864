#!/usr/bin/python3
"""One scenario on Linux and on Windows (under Wine); the files it leaves in
the installation folder must be the same bytes once what differs by nature is
replaced by placeholders.

The scenario drives each platform's command-line host (orvane, orvane.exe)
through its controller library, with the real qemo_common and qemo_winipcfg
modules and the controller tests' stand-in SOAP module: it writes proxy
settings, sends a ZIP file (the clear proxy password is encrypted in the
settings file on the way), queries (a response file is moved into SourceIn),
and fails one send on a missing ZIP file; every run finalises, which seals
the running log. Every seal line is verified on both platforms.

Placeholders: the scenario's folder (which holds the installation folder, the
ZIP file and the delivered response) and the path separators after it, the
adapter's name, IP and MAC, time stamps, time-stamped names, the proxy
password's cipher text (a fresh nonce each time) and the seal digests (they
cover time stamps).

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
import zipfile

CONFIG_FILES = ("log4cplus.properties", "application.properties")
CREDENTIALS = ["--ruc", "20100066603", "--usuario", "USUARIO1", "--password", "clave",
               "--codigo", "000000000001"]
BINARIES = re.compile(r"\.(dll|exe|so)$")


class Platform:
    def __init__(self, name, work, source):
        self.name = name
        self.root = os.path.join(work, name)
        self.install = os.path.join(self.root, "install")
        os.makedirs(self.install)
        for name in CONFIG_FILES:
            shutil.copy(os.path.join(source, "config", name), self.install)
        # Acknowledgements are stored in SourceIn too.
        settings = os.path.join(self.install, "application.properties")
        with open(settings, "rb") as handle:
            data = handle.read()
        with open(settings, "wb") as handle:
            handle.write(data.replace(b"configuration.generateResponse=false",
                                      b"configuration.generateResponse=true"))
        self.dump = os.path.join(self.root, "records.bin")

    def run(self, args, soap_plan):
        env = dict(os.environ, ORVANE_FAKE_SOAP=soap_plan, ORVANE_FAKE_DUMP=self.native(self.dump))
        env.pop("DISPLAY", None)
        result = subprocess.run(self.command(args), env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
        answer = result.stdout.decode("latin-1").replace("\r\n", "\n").strip()
        return "exit %d: %s" % (result.returncode, answer)

    def adapter(self):
        """The adapter's IP and MAC texts as the SOAP module received them."""
        with open(self.dump, "rb") as records:
            data = records.read()
        return [data[offset:offset + size].split(b"\0")[0].decode("latin-1")
                for offset, size in ((868, 40), (908, 20))]


class Linux(Platform):
    def __init__(self, work, source, build):
        super().__init__("linux", work, source)
        self.orvane = os.path.join(build, "bin", "orvane")
        self.modules = os.path.join(self.root, "modules")
        os.makedirs(self.modules)
        for name in ("libqemo_common.so", "libqemo_winipcfg.so"):
            shutil.copy(os.path.join(build, "lib", name), self.modules)
        shutil.copy(os.path.join(build, "tests", "fakemodules", "present",
                                 "liborvane_ws_receptor.so"), self.modules)

    def native(self, path):
        return path

    def command(self, args):
        return [self.orvane, "--install", self.install, "--modules", self.modules] + args


class Windows(Platform):
    """An installation folder as on a Windows machine: the host, the
    controller and the modules beside the settings."""

    def __init__(self, work, source, build):
        super().__init__("windows", work, source)
        for name in ("orvane.exe", "orvane_controller.dll", "qemo_common.dll",
                     "qemo_winipcfg.dll"):
            shutil.copy(os.path.join(build, "bin", name), self.install)
        shutil.copy(os.path.join(build, "tests", "fakemodules", "present",
                                 "orvane_ws_receptor.dll"), self.install)

    def native(self, path):
        # Wine shows the Linux file system as drive Z:.
        return "Z:" + path.replace("/", "\\")

    def command(self, args):
        return [os.environ["ORVANE_WINE_LOADER"], os.path.join(self.install, "orvane.exe"),
                "--install", self.native(self.install)] + args


def scenario(platform, work):
    zip_path = os.path.join(platform.root, "F001-0001.zip")
    with zipfile.ZipFile(zip_path, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("20100066603-01-F001-0001.xml",
                         '<?xml version="1.0" encoding="UTF-8"?>\n<factura>118.00</factura>\n')
    delivered = os.path.join(platform.root, "respuesta.xml")
    with open(delivered, "wb") as response:
        response.write(b"<respuesta>\r\n<estado>0</estado>\n</respuesta>\n")
    settings = platform.native(os.path.join(platform.install, "application.properties"))
    answers = [
        platform.run(["proxy", settings, "true", "proxy.local", "3128", "proxyuser", "clave-proxy"],
                     ""),
        platform.run(CREDENTIALS + ["send", "T-0001", platform.native(zip_path)],
                     "0|0||ID-0001|<acuse numero=\"T-0001\">aceptado</acuse>"),
        platform.run(CREDENTIALS + ["query", "T-0001"],
                     "0|0|00||" + platform.native(delivered)),
        platform.run(CREDENTIALS + ["send", "T-0002", platform.native(zip_path + ".missing")], ""),
    ]
    return answers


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


def normalised(platform, ip, mac, adapter):
    """Every file of the installation (but the binaries) with placeholders."""
    root = platform.native(platform.root).encode()
    files = {}
    for folder, _, names in os.walk(platform.install):
        for name in names:
            if BINARIES.search(name):
                continue
            path = os.path.join(folder, name)
            with open(path, "rb") as handle:
                data = handle.read()
            data = re.sub(re.escape(root) + rb"([\\/][\w.\\/-]*)?",
                          lambda m: b"<ROOT>" + (m.group(1) or b"").replace(b"\\", b"/"), data)
            for value, placeholder in ((ip, b"<IP>"), (mac, b"<MAC>")):
                if value:
                    data = data.replace(value.encode(), placeholder)
            if adapter:
                data = re.sub(rb"(?<![\w-])" + re.escape(adapter.encode()) + rb"(?![\w-])",
                              b"<ADAPTER>", data)
            data = re.sub(rb"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d", b"<TIME>", data)
            data = re.sub(rb"[A-Z][a-z]{2} [A-Z][a-z]{2} [ \d]\d \d\d:\d\d:\d\d \d{4}", b"<CTIME>",
                          data)
            data = re.sub(rb"\d{19}", b"<STAMP>", data)
            data = re.sub(rb"(proxy\.password=)[A-Za-z0-9_-]{24,}", rb"\1<CIPHER>", data)
            data = re.sub(rb"------=[0-9A-F ]{44}--", b"------=<DIGEST>--", data)
            relative = os.path.relpath(path, platform.install).replace(os.sep, "/")
            files[re.sub(r"\d{19}", "<STAMP>", relative)] = data
    return files


def main():
    linux_build, windows_build = sys.argv[1:3]
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    work = tempfile.mkdtemp(prefix="orvane-platforms-")
    failures = 0
    try:
        linux = Linux(work, source, linux_build)
        windows = Windows(work, source, windows_build)
        answers = {}
        for platform in (linux, windows):
            answers[platform.name] = scenario(platform, work)
        for platform in (linux, windows):
            seals = verify_seals(os.path.join(platform.install, "visor_sucesos.log"))
            print("%s: %d seal lines verified" % (platform.name, seals))
        ip, mac = linux.adapter()
        windows_ip, windows_mac = windows.adapter()
        adapter = {}
        for platform in (linux, windows):
            with open(os.path.join(platform.install, "application.properties"), "rb") as settings:
                found = re.search(rb"configuration\.deviceName=(.*?)\r\n", settings.read())
            adapter[platform.name] = found.group(1).decode("latin-1") if found else ""
        left = normalised(linux, ip, mac, adapter["linux"])
        right = normalised(windows, windows_ip, windows_mac, adapter["windows"])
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
        for index, (a, b) in enumerate(zip(answers["linux"], answers["windows"])):
            a = a.replace(linux.native(linux.root), "<ROOT>")
            b = b.replace(windows.native(windows.root), "<ROOT>").replace("\\", "/")
            a, b = (re.sub(r"\d{19}", "<STAMP>", text) for text in (a, b))
            status = "ok  " if a == b else "FAIL"
            failures += a != b
            print("%s run %d, %s%s" % (status, index + 1, a, "" if a == b else " / windows: " + b))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("platform comparison: %s" % ("PASS" if failures == 0 else "%d FAILURES" % failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
