#!/usr/bin/python3
"""The Windows installer (MSI, built with wixl) and the plain ZIP of the same
files, for one architecture.

usage: make_msi.py --bin WINDOWS_BIN --source SOURCE --arch x64|x86
                   --version X.Y.Z.W --out FOLDER [--msi-version A.B.C]

The installer puts the DLL set, the command-line host, the reference
settings files and the service contract into one installation folder,
C:\\orvane (64-bit) or C:\\orvane32 (32-bit): the folder that holds
orvane_export.dll is the component's installation folder, where it writes
its settings, logs and working folders, so it lies outside Program Files,
in a folder of the system volume's root, which gives the machine's
authenticated users the right to modify what lies in its subfolders
(Windows' own permissions of the volume's root, inherited). It writes the automation
server's registry entries itself (no regsvr32 step): the class, its ProgIDs
and AppID, and the type library and interface as the system's own type
library registration writes them; uninstalling removes all of them and the
files it installed, but never the changed or unchanged application.properties,
the logs and the working folders, which the component made. A newer MSI
(by its first three version fields) replaces an older one: one
installation.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile
from xml.sax.saxutils import quoteattr

CLASS_ID = "{822F9952-0BA6-46F1-A955-2DC41D55433C}"
LIBRARY_ID = "{8578E714-15C7-4DC1-8554-93C430DE889F}"
INTERFACE_ID = "{D374E052-255E-4859-8865-C35DEE9F560A}"
APPLICATION_ID = "{F604B17C-6C34-4B61-8099-81D95FAAF8D7}"
PROG_ID = "orvane_export.atlTransaction.1"
INDEPENDENT_PROG_ID = "orvane_export.atlTransaction"
FRIENDLY = "CatlTransaction Object"
LIBRARY_HELP = "orvane_export 1.0 Type Library"
# The automation marshaler of oleaut32, for a dual interface.
DISPATCH_PROXY = "{00020424-0000-0000-C000-000000000046}"
# The type library's locale, as the system's registration writes it.
LIBRARY_LOCALE = "409"

# Fixed per architecture: a newer MSI finds the older by its upgrade code,
# and the components keep their identity from one version to the next.
ARCH = {
    "x64": {"folder": "orvane", "win64": "yes", "platform": "win64",
            "upgrade": "{3E1E5C3A-6F14-4D2B-9C5E-2A7B1D0C8F41}",
            "guids": ["{0F7E2B5C-1A39-4C8D-B2E4-5D6A7C8B9E01}", "{0F7E2B5C-1A39-4C8D-B2E4-5D6A7C8B9E02}",
                      "{0F7E2B5C-1A39-4C8D-B2E4-5D6A7C8B9E03}", "{0F7E2B5C-1A39-4C8D-B2E4-5D6A7C8B9E04}"]},
    "x86": {"folder": "orvane32", "win64": "no", "platform": "win32",
            "upgrade": "{3E1E5C3A-6F14-4D2B-9C5E-2A7B1D0C8F42}",
            "guids": ["{0F7E2B5C-1A39-4C8D-B2E4-5D6A7C8B9E11}", "{0F7E2B5C-1A39-4C8D-B2E4-5D6A7C8B9E12}",
                      "{0F7E2B5C-1A39-4C8D-B2E4-5D6A7C8B9E13}", "{0F7E2B5C-1A39-4C8D-B2E4-5D6A7C8B9E14}"]},
}

BINARIES = ["orvane_controller.dll", "qemo_winipcfg.dll", "qemo_common.dll",
            "orvane_ws_receptor.dll", "orvane_export.dll", "orvane.exe"]
REFERENCE = ["log4cplus.properties", "ReceptorService.wsdl", "ReceptorService.md"]
# Copies in share\orvane, for orvane.exe init and check: the installation's
# own application.properties is the users' to change.
SETTINGS_REFERENCE = ["log4cplus.properties", "application.properties"]


def file_id(name):
    return "f_" + name.replace(".", "_").replace("-", "_")


def value(key, name, data, kind="string"):
    name_attr = "" if name is None else " Name=%s" % quoteattr(name)
    return ('        <RegistryValue Root="HKCR" Key=%s%s Type="%s" Value=%s/>\n' %
            (quoteattr(key), name_attr, kind, quoteattr(data)))


def registry_rows(arch):
    server = "[#f_orvane_export_dll]"
    clsid = "CLSID\\" + CLASS_ID
    library = "TypeLib\\" + LIBRARY_ID + "\\1.0"
    interface = "Interface\\" + INTERFACE_ID
    rows = [
        (PROG_ID, None, FRIENDLY), (PROG_ID + "\\CLSID", None, CLASS_ID),
        (INDEPENDENT_PROG_ID, None, FRIENDLY), (INDEPENDENT_PROG_ID + "\\CLSID", None, CLASS_ID),
        (INDEPENDENT_PROG_ID + "\\CurVer", None, PROG_ID),
        (clsid, None, FRIENDLY), (clsid, "AppID", APPLICATION_ID),
        (clsid + "\\ProgID", None, PROG_ID),
        (clsid + "\\VersionIndependentProgID", None, INDEPENDENT_PROG_ID),
        (clsid + "\\InprocServer32", None, server),
        (clsid + "\\InprocServer32", "ThreadingModel", "apartment"),
        (clsid + "\\TypeLib", None, LIBRARY_ID),
        ("AppID\\" + APPLICATION_ID, None, "orvane_export"),
        ("AppID\\orvane_export.DLL", "AppID", APPLICATION_ID),
        (library, None, LIBRARY_HELP), (library + "\\FLAGS", None, "0"),
        (library + "\\HELPDIR", None, "[INSTALLDIR]"),
        (library + "\\" + LIBRARY_LOCALE + "\\" + ARCH[arch]["platform"], None, server),
        (interface, None, "IatlTransaction"),
        (interface + "\\ProxyStubClsid", None, DISPATCH_PROXY),
        (interface + "\\ProxyStubClsid32", None, DISPATCH_PROXY),
        (interface + "\\TypeLib", None, LIBRARY_ID),
        (interface + "\\TypeLib", "Version", "1.0"),
    ]
    text = "".join(value(k, n, d) for k, n, d in rows)
    # A key without values ("Programmable" marks the class for scripts): the
    # name "*" with no value creates it on install and removes it on
    # uninstall.
    text += value(clsid + "\\Programmable", "*", "")
    return text


# Component attributes of the settings file: NeverOverwrite (an existing
# application.properties is never installed over, by an upgrade either) and
# Permanent (never removed), on top of 64-bit for the x64 set.
NEVER_OVERWRITE = 0x80
PERMANENT = 0x10
COMPONENT_64BIT = 0x100


def settings_attributes(msi, arch):
    bits = NEVER_OVERWRITE | PERMANENT | (COMPONENT_64BIT if arch == "x64" else 0)
    subprocess.run(["msibuild", msi, "-q",
                    "UPDATE `Component` SET `Attributes` = %d WHERE `Component` = 'Settings'" % bits],
                   check=True)


def wxs(arch, msi_version):
    a = ARCH[arch]
    guid = iter(a["guids"])
    files = "".join('        <File Id=%s Source=%s Name=%s/>\n' %
                    (quoteattr(file_id(n)), quoteattr(n), quoteattr(n))
                    for n in BINARIES + REFERENCE)
    win64 = a["win64"]
    return """<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="*" Name="orvane" Language="1033" Version="{version}" Manufacturer="orvane"
           UpgradeCode="{upgrade}">
    <Package InstallerVersion="200" Compressed="yes" InstallScope="perMachine"
             Description="orvane: client component for the receptor SOAP service"/>
    <MajorUpgrade DowngradeErrorMessage="A newer version of orvane is already installed."/>
    <Media Id="1" Cabinet="orvane.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="WindowsVolume">
        <Directory Id="INSTALLDIR" Name="{folder}">
          <Component Id="Program" Guid="{g1}" Win64="{win64}">
{files}          </Component>
          <Component Id="Registration" Guid="{g2}" Win64="{win64}">
{registry}          </Component>
          <!-- Made from the template once; the users' changes are theirs:
               never overwritten, never uninstalled (attributes set after
               wixl, which does not know them: settings_attributes). -->
          <Component Id="Settings" Guid="{g3}" Win64="{win64}">
            <File Id="f_application_properties" Source="application.properties"
                  Name="application.properties"/>
          </Component>
          <!-- The reference files, where orvane.exe init and check find
               them. -->
          <Directory Id="SHAREDIR" Name="share">
            <Directory Id="REFERENCEDIR" Name="orvane">
              <Component Id="Reference" Guid="{g4}" Win64="{win64}">
                <File Id="r_log4cplus_properties" Source="reference/log4cplus.properties"
                      Name="log4cplus.properties"/>
                <File Id="r_application_properties" Source="reference/application.properties"
                      Name="application.properties"/>
              </Component>
            </Directory>
          </Directory>
        </Directory>
      </Directory>
    </Directory>
    <Feature Id="Complete" Level="1">
      <ComponentRef Id="Program"/>
      <ComponentRef Id="Registration"/>
      <ComponentRef Id="Settings"/>
      <ComponentRef Id="Reference"/>
    </Feature>
  </Product>
</Wix>
""".format(version=msi_version, upgrade=a["upgrade"], folder=a["folder"], g1=next(guid),
           g2=next(guid), g3=next(guid), g4=next(guid), win64=win64, files=files, registry=registry_rows(arch))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--arch", choices=sorted(ARCH), required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--msi-version")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    parts = [int(p) for p in args.version.split(".")]
    # Windows Installer compares the first three fields only: the fourth is
    # folded into the third, so that every release is a newer MSI.
    msi_version = args.msi_version or "%d.%d.%d" % (parts[0], parts[1], parts[2] * 100 + parts[3])
    os.makedirs(args.out, exist_ok=True)
    stage = tempfile.mkdtemp(prefix="orvane-msi-")
    try:
        for name in BINARIES:
            shutil.copy(os.path.join(args.bin, name), stage)
        for name in REFERENCE + ["application.properties"]:
            shutil.copy(os.path.join(args.source, "config", name), stage)
        os.mkdir(os.path.join(stage, "reference"))
        for name in SETTINGS_REFERENCE:
            shutil.copy(os.path.join(args.source, "config", name), os.path.join(stage, "reference"))
        base = "orvane-%s-%s" % (args.version, args.arch)
        source = os.path.join(stage, "orvane.wxs")
        with open(source, "w", encoding="utf-8") as out:
            out.write(wxs(args.arch, msi_version))
        # Both made in the staging folder and moved out only when whole: an
        # MSI without the settings file's attributes would replace and
        # remove the users' settings.
        staged_msi = os.path.join(stage, base + ".msi")
        subprocess.run(["wixl", "-a", args.arch, "-o", staged_msi, "orvane.wxs"],
                       cwd=stage, check=True)
        settings_attributes(staged_msi, arch=args.arch)
        # The same files for those who install by hand (and register the
        # server with regsvr32).
        staged_zip = os.path.join(stage, base + ".zip")
        with zipfile.ZipFile(staged_zip, "w", zipfile.ZIP_DEFLATED) as archive:
            for name in BINARIES + REFERENCE + ["application.properties"]:
                archive.write(os.path.join(stage, name), base + "/" + name)
            for name in SETTINGS_REFERENCE:
                archive.write(os.path.join(stage, "reference", name),
                              base + "/share/orvane/" + name)
        msi = os.path.join(args.out, base + ".msi")
        shutil.move(staged_zip, os.path.join(args.out, base + ".zip"))
        shutil.move(staged_msi, msi)
        print(msi)
    finally:
        shutil.rmtree(stage, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
