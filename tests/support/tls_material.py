#!/usr/bin/python3
"""Certificates for the HTTPS tests, made with the openssl tool.

Usage: tls_material.py FOLDER

Writes into FOLDER a private certificate authority (ca.pem, ca.key), a
server certificate it issued for "localhost" and 127.0.0.1 (localhost.pem,
localhost.key), one it issued for a name that is not this host's
(wrongname.pem, wrongname.key), and an unrelated authority (other-ca.pem).
The server certificates name no revocation list, as is usual for a private
authority. Valid for two days.
"""
import os
import subprocess
import sys


def openssl(*args):
    subprocess.run(["openssl"] + list(args), check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)


def authority(folder, name):
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
            "-keyout", os.path.join(folder, name + ".key"),
            "-out", os.path.join(folder, name + ".pem"),
            "-subj", "/CN=orvane test authority " + name,
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")


def server(folder, name, alt_names):
    key = os.path.join(folder, name + ".key")
    request = os.path.join(folder, name + ".csr")
    extensions = os.path.join(folder, name + ".ext")
    with open(extensions, "w") as out:
        out.write("subjectAltName=%s\nextendedKeyUsage=serverAuth\n" % alt_names)
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", request,
            "-subj", "/CN=" + name)
    openssl("x509", "-req", "-in", request, "-days", "2", "-CA", os.path.join(folder, "ca.pem"),
            "-CAkey", os.path.join(folder, "ca.key"), "-CAcreateserial",
            "-extfile", extensions, "-out", os.path.join(folder, name + ".pem"))
    os.remove(request)
    os.remove(extensions)


def make(folder):
    os.makedirs(folder, exist_ok=True)
    authority(folder, "ca")
    authority(folder, "other-ca")
    server(folder, "localhost", "DNS:localhost,IP:127.0.0.1")
    server(folder, "wrongname", "DNS:wrong-name.invalid")


if __name__ == "__main__":
    make(sys.argv[1])
