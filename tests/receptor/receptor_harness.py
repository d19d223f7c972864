"""Starts orvane-receptor on a free loopback port for a test and stops it
again, and builds the requests the tests send. Only 127.0.0.1 is contacted."""

import base64
import ctypes
import http.client
import io
import os
import select
import signal
import subprocess
import tempfile
import unittest
import zipfile

RECEPTOR = os.environ["ORVANE_RECEPTOR"]
SOURCE_DIR = os.environ["ORVANE_SOURCE_DIR"]
USERS_FILE = os.path.join(SOURCE_DIR, "receptor", "users.example.txt")
ENDPOINT = "/ol-ad-tobrisa-ws/ReceptorService.htm"

RUC, USUARIO, PASSWORD = "20999999991", "DEMOUSR1", "demo-clave-1"
USERNAME = RUC + USUARIO

SOAP11 = "http://schemas.xmlsoap.org/soap/envelope/"
SOAP12 = "http://www.w3.org/2003/05/soap-envelope"
TNS = "urn:orvane:receptor:v1"
WSSE = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd"
TOKEN_PROFILE = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0"
PASSWORD_TEXT = TOKEN_PROFILE + "#PasswordText"
PASSWORD_DIGEST = TOKEN_PROFILE + "#PasswordDigest"

DOCUMENT = b'<?xml version="1.0" encoding="UTF-8"?><factura><numero>F001-1</numero></factura>'

# Guard against a service that never comes up; not a measure of speed.
START_GUARD_SECONDS = 60


def _die_with_parent():
    # Linux: the service goes when the test process goes, even if killed.
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


class Service:
    """One running orvane-receptor. Use start(); stop() ends it and returns
    (exit status, standard error)."""

    def __init__(self, *extra_args, data_dir=None):
        self.temp = tempfile.TemporaryDirectory(prefix="orvane-receptor-test-")
        self.data_dir = data_dir or os.path.join(self.temp.name, "data")
        self.stderr_path = os.path.join(self.temp.name, "stderr.txt")
        self.args = [RECEPTOR, "--port", "0", "--users", USERS_FILE, "--data", self.data_dir]
        self.args += list(extra_args)
        self.process = None
        self.port = None

    def start(self):
        self._stderr = open(self.stderr_path, "wb")
        self.process = subprocess.Popen(self.args, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=self._stderr,
                                        preexec_fn=_die_with_parent)
        ready, _, _ = select.select([self.process.stdout], [], [], START_GUARD_SECONDS)
        line = self.process.stdout.readline().decode() if ready else ""
        if not line.strip().isdigit():
            self.stop()
            raise RuntimeError("orvane-receptor did not print its port: %r\n%s"
                               % (line, self.stderr_text()))
        self.port = int(line)
        return self

    def stop(self, sig=signal.SIGTERM):
        status = None
        if self.process is not None:
            if self.process.poll() is None:
                self.process.send_signal(sig)
                try:
                    status = self.process.wait(timeout=START_GUARD_SECONDS)
                except subprocess.TimeoutExpired:
                    self.process.kill()
                    self.process.wait()
            status = self.process.returncode if status is None else status
            self.process.stdout.close()
            self._stderr.close()
            self.process = None
        text = self.stderr_text()
        self.temp.cleanup()
        return status, text

    def stderr_text(self):
        try:
            with open(self.stderr_path, "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    def stored_sends(self):
        if not os.path.isdir(self.data_dir):
            return []
        return sorted(n for n in os.listdir(self.data_dir) if not n.startswith("."))

    def connection(self, timeout=60):
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)

    def post(self, body, content_type="text/xml; charset=utf-8", headers=None):
        """POSTs to the endpoint; returns (status, headers dict, body bytes)."""
        connection = self.connection()
        try:
            all_headers = {"Content-Type": content_type}
            all_headers.update(headers or {})
            connection.request("POST", ENDPOINT, body=body, headers=all_headers)
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            connection.close()

    def get(self, target):
        connection = self.connection()
        try:
            connection.request("GET", target)
            response = connection.getresponse()
            return response.status, response.read()
        finally:
            connection.close()


class ServiceTestCase(unittest.TestCase):
    """Runs one service for the whole class and checks that it stops cleanly."""

    service_args = ()

    @classmethod
    def setUpClass(cls):
        cls.service = Service(*cls.service_args).start()
        cls.addClassCleanup(cls._stop_service)

    @classmethod
    def _stop_service(cls):
        status, text = cls.service.stop()
        if status != 0 or "stopped" not in text:
            raise AssertionError("orvane-receptor did not stop cleanly (%r):\n%s" % (status, text))


def make_zip(entries):
    """entries: list of (name, bytes). Returns the ZIP file's bytes."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in entries:
            archive.writestr(name, data)
    return buffer.getvalue()


def security_header(username=USERNAME, password=PASSWORD, password_type=PASSWORD_TEXT):
    type_attribute = ' Type="%s"' % password_type if password_type else ""
    return ('<soap:Header><wsse:Security xmlns:wsse="%s"><wsse:UsernameToken>'
            "<wsse:Username>%s</wsse:Username><wsse:Password%s>%s</wsse:Password>"
            "</wsse:UsernameToken></wsse:Security></soap:Header>"
            % (WSSE, username, type_attribute, password))


def envelope(body, header=None, namespace=SOAP11):
    header = security_header() if header is None else header
    return ('<?xml version="1.0" encoding="UTF-8"?><soap:Envelope xmlns:soap="%s">%s'
            "<soap:Body>%s</soap:Body></soap:Envelope>" % (namespace, header, body)
            ).encode("utf-8", "surrogateescape")


def enviar(content=None, content_xml=None, **fields):
    """The body element of a send; fields override the defaults, None leaves
    a field out, content_xml replaces the contenidoArchivo element's text."""
    values = {"nombreArchivo": "envio.zip", "numeroTransaccion": "T-0001", "guid": "guid-1",
              "ip": "127.0.0.1", "mac": "00:11:22:33:44:55"}
    values.update(fields)
    if content_xml is None:
        zip_bytes = make_zip([("doc.xml", DOCUMENT)]) if content is None else content
        content_xml = base64.b64encode(zip_bytes).decode()
    children = []
    for name in ("nombreArchivo", "contenidoArchivo", "numeroTransaccion", "guid", "ip", "mac"):
        if name == "contenidoArchivo":
            children.append("<tns:contenidoArchivo>%s</tns:contenidoArchivo>" % content_xml)
        elif values[name] is not None:
            children.append("<tns:%s>%s</tns:%s>" % (name, values[name], name))
    return '<tns:enviar xmlns:tns="%s">%s</tns:enviar>' % (TNS, "".join(children))


def consultar(text):
    return ('<tns:consultar xmlns:tns="%s"><tns:consulta>%s</tns:consulta></tns:consultar>'
            % (TNS, text))


def fault_of(body):
    """(faultcode, codigo, mensaje) of a SOAP fault answer."""
    import xml.etree.ElementTree as ET
    root = ET.fromstring(body)
    fault = root.find("{%s}Body/{%s}Fault" % (SOAP11, SOAP11))
    if fault is None:
        raise AssertionError("not a fault: %r" % body[:300])
    detail = fault.find("detail/{%s}errorReceptor" % TNS)
    return (fault.findtext("faultcode"), detail.findtext("{%s}codigo" % TNS),
            detail.findtext("{%s}mensaje" % TNS))


def answer_of(body, operation):
    """The children of an enviarResponse or consultarResponse as a dict."""
    import xml.etree.ElementTree as ET
    root = ET.fromstring(body)
    response = root.find("{%s}Body/{%s}%sResponse" % (SOAP11, TNS, operation))
    if response is None:
        raise AssertionError("not a %s answer: %r" % (operation, body[:300]))
    return {child.tag.split("}")[1]: child.text or "" for child in response}
