#!/usr/bin/python3
"""The automation server orvane_export.dll under Wine, as its clients use it.

Every mode makes an installation folder as on a Windows machine (the two
settings files, orvane_export.dll, the controller and the three modules),
registers the server from there with the script host's own regsvr32, runs
its clients and unregisters it again:

  registration  regsvr32 writes exactly the entries of the registration
                table (twice in a row: one set, nothing of the earlier one
                left); /u removes them and leaves "CLSID" and "AppID"
  vbscript      client.vbs in cscript: the client's usual sequence, each
                result checked in the script (PASS line)
  jscript       client.js in cscript through the version-independent ProgID,
                without an installation path: the files it leaves
  client        the C++ client (early bound and through IDispatch)

The SOAP module is the real one with the local receptor service (--receptor)
or the controller tests' stand-in, which answers as ORVANE_FAKE_SOAP says.

usage: automation_test.py MODE --bin WINDOWS_BIN --source SOURCE
           (--receptor LINUX_RECEPTOR --soap MODULE_DLL | --soap STAND_IN_DLL)
           [--client CLIENT_EXE]
Needs WINEPREFIX and ORVANE_WINE_LOADER in the environment; ORVANE_KEEP=1
keeps the working folder (installation, logs) for a look afterwards.
"""
import argparse
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

CLASS_ID = "{822F9952-0BA6-46F1-A955-2DC41D55433C}"
LIBRARY_ID = "{8578E714-15C7-4DC1-8554-93C430DE889F}"
INTERFACE_ID = "{D374E052-255E-4859-8865-C35DEE9F560A}"
APPLICATION_ID = "{F604B17C-6C34-4B61-8099-81D95FAAF8D7}"
PROG_ID = "orvane_export.atlTransaction.1"
INDEPENDENT_PROG_ID = "orvane_export.atlTransaction"
FRIENDLY = "CatlTransaction Object"

RUC, USUARIO, PASSWORD, CODIGO = "20999999991", "DEMOUSR1", "demo-clave-1", "000000000001"
HERE = os.path.dirname(os.path.abspath(__file__))
# A host that does not end within this has been kept alive by something.
EXIT_LIMIT = 120


def native(path):
    """A Linux path as Windows programs under Wine see it (drive Z:)."""
    return "Z:" + path.replace("/", "\\")


def wine(args, env=None, timeout=EXIT_LIMIT):
    environment = dict(os.environ, **(env or {}))
    environment.pop("DISPLAY", None)
    # Files, not pipes: the Wine server that a program starts inherits its
    # output and would hold a pipe open until it ends, seconds later.
    with tempfile.TemporaryFile() as stdout, tempfile.TemporaryFile() as stderr:
        try:
            result = subprocess.run([os.environ["ORVANE_WINE_LOADER"]] + args, env=environment,
                                    stdout=stdout, stderr=stderr, stdin=subprocess.DEVNULL,
                                    timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("%s did not end within %d s" % (args[0], timeout))
        stdout.seek(0)
        stderr.seek(0)
        out = stdout.read().decode("latin-1").replace("\r\n", "\n")
        err = stderr.read().decode("latin-1")
    # A crash shows as Wine's report on standard error.
    if "Unhandled exception" in err or "Unhandled page fault" in err:
        raise AssertionError("%s crashed:\n%s" % (args[0], err))
    return result.returncode, out


class Installation:
    """An installation folder with the server, registered while in use."""

    def __init__(self, work, bin_dir, source, soap):
        self.root = os.path.join(work, "install")
        os.makedirs(self.root)
        for name in ("log4cplus.properties", "application.properties"):
            shutil.copy(os.path.join(source, "config", name), self.root)
        for name in ("orvane_export.dll", "orvane_controller.dll", "qemo_common.dll",
                     "qemo_winipcfg.dll"):
            shutil.copy(os.path.join(bin_dir, name), self.root)
        shutil.copy(soap, os.path.join(self.root, "orvane_ws_receptor.dll"))
        self.server = native(os.path.join(self.root, "orvane_export.dll"))

    def file(self, name):
        return os.path.join(self.root, name)

    def set_url(self, url):
        settings = self.file("application.properties")
        with open(settings, "rb") as handle:
            data = handle.read()
        data = re.sub(rb"webservices\.send=[^\r\n]*", b"webservices.send=" + url.encode(), data)
        with open(settings, "wb") as handle:
            handle.write(data)

    def regsvr32(self, *switches):
        code, out = wine(["regsvr32", "/s"] + list(switches) + [self.server])
        if code != 0:
            raise AssertionError("regsvr32 %s ended with %d: %s" % (" ".join(switches), code, out))


class Service:
    """What answers the SOAP module: the local receptor or the stand-in's plan."""

    def __init__(self, work, installation, receptor):
        self.process = None
        self.env = {}
        self.response = None
        if receptor:
            users = os.path.join(work, "users.txt")
            with open(users, "w") as handle:
                handle.write("%s:%s:%s\n" % (RUC, USUARIO, PASSWORD))
            self.process = subprocess.Popen(
                [receptor, "--port", "0", "--users", users, "--data",
                 os.path.join(work, "receptor-data")],
                stdout=subprocess.PIPE, stderr=open(os.path.join(work, "receptor.log"), "wb"))
            port = self.process.stdout.readline().decode().strip()
            if not port.isdigit():
                raise AssertionError("the receptor did not start")
            installation.set_url(
                "http://127.0.0.1:%s/ol-ad-tobrisa-ws/ReceptorService.htm" % port)
            # The receptor's acknowledgement of an accepted send.
            self.send_mark = "<estado>ACEPTADO</estado>"
        else:
            # The stand-in answers a send with the plan's text and a query
            # with the response file that the plan names.
            self.response = os.path.join(work, "respuesta.xml")
            self.send_mark = native(self.response)
            self.env["ORVANE_FAKE_SOAP"] = "0|0|00|ID-0001|" + native(self.response)

    def prepare_response(self):
        """The file the stand-in announces; each query moves it away."""
        if self.response:
            with open(self.response, "wb") as handle:
                handle.write(b"<respuesta>\r\n<estado>0</estado>\r\n</respuesta>\r\n")

    def stop(self):
        if self.process:
            self.process.terminate()
            self.process.wait()


def make_zip(work):
    path = os.path.join(work, "F001-0001.zip")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("20999999991-01-F001-0001.xml",
                         '<?xml version="1.0" encoding="UTF-8"?>\n<factura>118.00</factura>\n')
    return path


def expect_pass(out, what):
    print(out.rstrip())
    if not re.search(r"^PASS$", out, re.M):
        raise AssertionError("%s did not print its PASS line" % what)


# --- registration -----------------------------------------------------------

def registry(key):
    """Every value below a key of the classes root as (key, name, data); an
    empty set when the key is not there."""
    code, out = wine(["reg", "query", "HKCR\\" + key, "/s"])
    if code != 0:
        return set()
    entries = set()
    current = None
    for line in out.split("\n"):
        if line.startswith("HKEY_CLASSES_ROOT\\"):
            current = line[len("HKEY_CLASSES_ROOT\\"):]
            entries.add((current, None, None))
        elif line.startswith("    ") and current is not None:
            parts = line[4:].split("    ", 2)
            name = "" if parts[0] == "(Default)" else parts[0]
            entries.add((current, name, parts[2] if len(parts) > 2 else ""))
    return entries


def expected_entries(server):
    clsid = "CLSID\\" + CLASS_ID
    rows = [
        (PROG_ID, "", FRIENDLY),
        (PROG_ID + "\\CLSID", "", CLASS_ID),
        (INDEPENDENT_PROG_ID, "", FRIENDLY),
        (INDEPENDENT_PROG_ID + "\\CLSID", "", CLASS_ID),
        (INDEPENDENT_PROG_ID + "\\CurVer", "", PROG_ID),
        (clsid, "", FRIENDLY),
        (clsid + "\\ProgID", "", PROG_ID),
        (clsid + "\\VersionIndependentProgID", "", INDEPENDENT_PROG_ID),
        (clsid + "\\InprocServer32", "", server),
        (clsid + "\\InprocServer32", "ThreadingModel", "apartment"),
        (clsid, "AppID", APPLICATION_ID),
        (clsid + "\\TypeLib", "", LIBRARY_ID),
        ("AppID\\" + APPLICATION_ID, "", "orvane_export"),
        ("AppID\\orvane_export.DLL", "AppID", APPLICATION_ID),
    ]
    entries = set(rows) | {(key, None, None) for key, _, _ in rows}
    entries.add((clsid + "\\Programmable", None, None))
    return entries


SERVER_KEYS = (PROG_ID, INDEPENDENT_PROG_ID, "CLSID\\" + CLASS_ID, "AppID\\" + APPLICATION_ID,
               "AppID\\orvane_export.DLL")


def registered():
    entries = set()
    for key in SERVER_KEYS:
        entries |= registry(key)
    return entries


def check_entries(installation, when):
    expected = expected_entries(installation.server)
    found = registered()
    if found != expected:
        raise AssertionError("%s: entries differ\n  missing: %s\n  extra:   %s" %
                             (when, sorted(expected - found, key=str),
                              sorted(found - expected, key=str)))
    # The type library, registered by the system's service with the
    # server's path (win32 or win64 by the server's architecture).
    library = registry("TypeLib\\" + LIBRARY_ID)
    paths = [data for key, name, data in library
             if name == "" and re.search(r"\\409\\win(32|64)$", key)]
    if paths != [installation.server]:
        raise AssertionError("%s: type library registered as %s" % (when, paths))
    if not registry("Interface\\" + INTERFACE_ID):
        raise AssertionError("%s: interface not registered" % when)
    print("ok   %s: %d entries, as the table says; type library at %s" %
          (when, len(found), paths[0]))


def run_registration(installation, service, args, work):
    installation.regsvr32()
    check_entries(installation, "first registration")
    # What an earlier registration may have left below the class key goes
    # when the key is written anew.
    for extra in (["CLSID\\%s\\Stale" % CLASS_ID, "/ve", "/d", "old"],
                  ["CLSID\\%s\\InprocServer32" % CLASS_ID, "/v", "Stale", "/d", "old"]):
        code, out = wine(["reg", "add", "HKCR\\" + extra[0]] + extra[1:] + ["/f"])
        if code != 0:
            raise AssertionError("reg add failed: " + out)
    installation.regsvr32()
    check_entries(installation, "second registration")
    for switches in (["/u"], ["/u"]):
        installation.regsvr32(*switches)
        left = registered() | registry("TypeLib\\" + LIBRARY_ID) | \
            registry("Interface\\" + INTERFACE_ID)
        if left:
            raise AssertionError("after /u: %s" % sorted(left, key=str))
        for kept in ("CLSID", "AppID"):
            code, _ = wine(["reg", "query", "HKCR\\" + kept])
            if code != 0:
                raise AssertionError("after /u the key %s is gone" % kept)
    print("ok   /u (twice): every entry removed, CLSID and AppID kept")
    # A server that is not there: regsvr32's own exit status.
    code, _ = wine(["regsvr32", "/s", native(os.path.join(work, "missing.dll"))])
    if code == 0:
        raise AssertionError("regsvr32 of a missing server succeeded")


# --- clients ----------------------------------------------------------------

def run_vbscript(installation, service, args, work):
    service.prepare_response()
    script = native(os.path.join(HERE, "..", "automation", "client.vbs"))
    code, out = wine(["cscript", "//nologo", script, native(installation.root),
                      native(make_zip(work)), service.send_mark], env=service.env)
    expect_pass(out, "client.vbs")
    if code != 0:
        raise AssertionError("cscript ended with %d" % code)


def verify_seals(path):
    """Every "------=DIGEST--" line seals the text since the previous one."""
    with open(path, "rb") as log:
        data = log.read()
    start = count = 0
    for seal in re.finditer(rb"\r\n------=([0-9A-F]{8}(?: [0-9A-F]{8}){4})--\r\n", data):
        digest = hashlib.sha1(data[start:seal.start()]).hexdigest().upper()
        if seal.group(1) != " ".join(digest[i:i + 8] for i in range(0, 40, 8)).encode():
            raise AssertionError("seal %d of %s does not verify" % (count + 1, path))
        start = seal.end()
        count += 1
    return count


def run_jscript(installation, service, args, work):
    service.prepare_response()
    script = native(os.path.join(HERE, "..", "automation", "client.js"))
    zip_path = make_zip(work)
    code, out = wine(["cscript", "//nologo", script, native(zip_path)], env=service.env)
    expect_pass(out, "client.js")
    if code != 0:
        raise AssertionError("cscript ended with %d" % code)
    # Init_t found the installation through the registration: the
    # controller worked there and Final_t sealed its log.
    names = sorted(os.listdir(installation.root))
    for name in ("AttachIn", "AttachOut", "SourceIn", "SourceOut", "SENT.log", "RECV.log",
                 "visor_sucesos.log"):
        if name not in names:
            raise AssertionError("%s is missing from the installation: %s" % (name, names))
    for name in ("ERROR_orvane_inicializar.txt", "orvane_sucesos.log"):
        if name in names:
            raise AssertionError("%s is in the installation" % name)
    seals = verify_seals(installation.file("visor_sucesos.log"))
    with open(installation.file("SENT.log"), "rb") as handle:
        sent = handle.read()
    with open(installation.file("RECV.log"), "rb") as handle:
        received = handle.read()
    if b"fileName    => " + native(zip_path).encode() not in sent:
        raise AssertionError("SENT.log does not show the send")
    if b"Consulta    => T-0002" not in received:
        raise AssertionError("RECV.log does not show the query")
    responses = [name for name in os.listdir(installation.file("SourceIn"))
                 if name.startswith("orvane_response_") and name.endswith(".xml")]
    if len(responses) != 1:
        raise AssertionError("SourceIn holds %s" % os.listdir(installation.file("SourceIn")))
    print("ok   files: SENT.log and RECV.log show the requests, %s in SourceIn, "
          "%d seal line(s) verified" % (responses[0], seals))


def run_client(installation, service, args, work):
    service.prepare_response()
    env = dict(service.env, ORVANE_AUTOMATION_INSTALL=native(installation.root),
               ORVANE_AUTOMATION_ZIP=native(make_zip(work)),
               ORVANE_AUTOMATION_SEND_MARK=service.send_mark)
    code, out = wine([args.client], env=env, timeout=300)
    print(out.rstrip())
    if code != 0:
        raise AssertionError("the C++ client ended with %d" % code)


MODES = {"registration": run_registration, "vbscript": run_vbscript, "jscript": run_jscript,
         "client": run_client}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=sorted(MODES))
    parser.add_argument("--bin", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--soap", required=True)
    parser.add_argument("--receptor")
    parser.add_argument("--client")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="orvane-automation-")
    installation = Installation(work, args.bin, args.source, args.soap)
    service = None
    status = 0
    try:
        if args.mode != "registration":
            service = Service(work, installation, args.receptor)
            installation.regsvr32()
        MODES[args.mode](installation, service, args, work)
    except AssertionError as failure:
        print("FAIL %s" % failure)
        status = 1
    finally:
        try:
            installation.regsvr32("/u")
        except AssertionError as failure:
            print("FAIL %s" % failure)
            status = 1
        if service:
            service.stop()
        if not os.environ.get("ORVANE_KEEP"):
            shutil.rmtree(work, ignore_errors=True)
    print("automation %s: %s" % (args.mode, "PASS" if status == 0 else "FAILED"))
    return status


if __name__ == "__main__":
    sys.exit(main())
