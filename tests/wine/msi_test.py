#!/usr/bin/python3
"""The Windows installer under Wine, as an administrator uses it.

Builds the MSI of this set (packaging/windows/make_msi.py) and a newer one,
then: msiexec /i installs silently; the registry holds exactly the server's
entries, the type library and the interface, with no regsvr32 step; the
automation clients (client.vbs with the installation's path, client.js
finding it through the registration) run against the local receptor; the
newer MSI over the older leaves one installation and keeps the changed
application.properties, the logs and the working folders; msiexec /x
removes the installed files and the registry entries, leaves "CLSID" and
"AppID", and keeps what the users and the component wrote.

usage: msi_test.py --bin WINDOWS_BIN --source SOURCE --arch x64|x86
                   --version X.Y.Z.W --receptor LINUX_RECEPTOR
Needs WINEPREFIX and ORVANE_WINE_LOADER in the environment.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

import automation_test as at

HERE = os.path.dirname(os.path.abspath(__file__))


class Installed:
    """The installation the MSI made, seen from Linux and from Windows."""

    def __init__(self, folder_name):
        self.root = os.path.join(os.environ["WINEPREFIX"], "drive_c", folder_name)
        self.server = "C:\\%s\\orvane_export.dll" % folder_name

    def file(self, name):
        return os.path.join(self.root, name)

    def file_native(self, name):
        return self.server.rsplit("\\", 1)[0] + "\\" + name

    set_url = at.Installation.set_url


def msiexec(*args):
    code, out = at.wine(["msiexec"] + list(args) + ["/qn"], timeout=300)
    if code != 0:
        raise AssertionError("msiexec %s ended with %d: %s" % (" ".join(args), code, out))


def installed_products():
    """The product codes of the uninstall entries named orvane, in the view
    of this architecture."""
    code, out = at.wine(["reg", "query",
                         "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", "/s"])
    products = []
    for entry in re.split(r"\r?\n(?=HKEY_)", out):
        if re.search(r"DisplayName\s+REG_SZ\s+orvane\s*$", entry, re.M):
            products.append(re.search(r"\\(\{[0-9A-Fa-f-]+\})", entry).group(1))
    return products


def installations():
    return len(installed_products())


def remove_leftovers(installed):
    """A run that stopped half-way leaves its installation in the prefix,
    which a new run would find as a newer product."""
    for product in installed_products():
        at.wine(["msiexec", "/x", product, "/qn"], timeout=300)
    shutil.rmtree(installed.root, ignore_errors=True)


def build(args, work, msi_version=None):
    out = os.path.join(work, "msi-" + (msi_version or "release"))
    command = [sys.executable, os.path.join(args.source, "packaging", "windows", "make_msi.py"),
               "--bin", args.bin, "--source", args.source, "--arch", args.arch,
               "--version", args.version, "--out", out]
    if msi_version:
        command += ["--msi-version", msi_version]
    made = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if made.returncode != 0:
        raise AssertionError("make_msi.py: %s" % made.stdout.decode(errors="replace"))
    return made.stdout.decode().strip().splitlines()[-1]


def check(condition, what):
    if not condition:
        raise AssertionError(what)
    print("ok   " + what)


def run(args, work):
    older = build(args, work)
    newer = build(args, work, "99.0.0")
    check(os.path.exists(older[:-4] + ".zip"), "the plain ZIP of the same files is made")
    installed = Installed("orvane" if args.arch == "x64" else "orvane32")
    remove_leftovers(installed)

    msiexec("/i", at.native(older))
    for name in ("orvane_export.dll", "orvane_controller.dll", "orvane_ws_receptor.dll",
                 "qemo_common.dll", "qemo_winipcfg.dll", "orvane.exe", "log4cplus.properties",
                 "application.properties"):
        check(os.path.exists(installed.file(name)), "installed " + name)
    at.check_entries(installed, "after msiexec /i")
    made_by_init = os.path.join(work, "made-by-init")
    code, out = at.wine([installed.file_native("orvane.exe"), "init", at.native(made_by_init)])
    check(code == 0, "the installed orvane.exe init makes an installation (%d: %s)" % (code, out))
    with open(os.path.join(made_by_init, "log4cplus.properties"), "rb") as made_file, \
            open(os.path.join(args.source, "config", "log4cplus.properties"), "rb") as reference:
        check(made_file.read() == reference.read(),
              "init copied the reference log4cplus.properties from share\\orvane")

    service = at.Service(work, installed, args.receptor)
    try:
        code, out = at.wine(["cscript", "//nologo",
                             at.native(os.path.join(HERE, "..", "automation", "client.vbs")),
                             installed.server.rsplit("\\", 1)[0], at.native(at.make_zip(work)),
                             service.send_mark])
        at.expect_pass(out, "client.vbs against the installed server")
        code, out = at.wine(["cscript", "//nologo",
                             at.native(os.path.join(HERE, "..", "automation", "client.js")),
                             at.native(at.make_zip(work))])
        at.expect_pass(out, "client.js, the installation found through the registration")
    finally:
        service.stop()
    with open(installed.file("application.properties"), "rb") as handle:
        settings = handle.read()
    made = sorted(os.listdir(installed.root))

    msiexec("/i", at.native(newer))
    check(installations() == 1, "the newer MSI replaced the older: one installation")
    with open(installed.file("application.properties"), "rb") as handle:
        check(handle.read() == settings, "the upgrade kept the changed application.properties")
    for name in ("visor_sucesos.log", "SourceIn", "AttachIn"):
        check(name in made and os.path.exists(installed.file(name)),
              "the upgrade kept " + name)
    at.check_entries(installed, "after the upgrade")

    msiexec("/x", at.native(newer))
    check(installations() == 0, "msiexec /x removed the installation")
    for name in ("orvane_export.dll", "orvane_controller.dll", "orvane.exe",
                 "log4cplus.properties", os.path.join("share", "orvane")):
        check(not os.path.exists(installed.file(name)), "removed " + name)
    for name in ("application.properties", "visor_sucesos.log", "SourceIn"):
        check(os.path.exists(installed.file(name)), "kept " + name)
    check(at.registered() == set(), "the server's registry entries are gone")
    check(not at.registry("TypeLib\\" + at.LIBRARY_ID), "the type library is unregistered")
    check(at.wine(["reg", "query", "HKCR\\CLSID"])[0] == 0, "CLSID is still there")
    check(at.wine(["reg", "query", "HKCR\\AppID"])[0] == 0, "AppID is still there")
    shutil.rmtree(installed.root, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--arch", choices=("x64", "x86"), required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--receptor", required=True)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="orvane-msi-")
    status = 0
    try:
        run(args, work)
    except AssertionError as failure:
        print("FAIL %s" % failure)
        status = 1
    finally:
        if not os.environ.get("ORVANE_KEEP"):
            shutil.rmtree(work, ignore_errors=True)
    print("msi: %s" % ("PASS" if status == 0 else "FAILED"))
    return status


if __name__ == "__main__":
    sys.exit(main())
