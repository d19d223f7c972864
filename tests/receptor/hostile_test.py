"""Hostile and malformed requests: each gets a SOAP fault with its code or an
HTTP error, nothing is stored for a rejected send, and the service keeps
answering and stops cleanly afterwards."""

import base64
import socket
import struct
import unittest
import zlib

from receptor_harness import (DOCUMENT, ENDPOINT, PASSWORD_DIGEST, SOAP12, TNS, ServiceTestCase,
                              answer_of, consultar, enviar, envelope, fault_of, make_zip,
                              security_header)

MAX_REQUEST = 262144
MAX_DOCUMENT = 65536


def zip_with_directory_entry():
    import io
    import zipfile
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        archive.writestr(zipfile.ZipInfo("carpeta.xml/"), b"")
    return buffer.getvalue()


def zip_shorter_than_declared(extra):
    """A ZIP file whose directory declares its entry `extra` bytes longer
    than it unpacks to, with the CRC-32 of the entry padded with zeros."""
    data = bytearray(make_zip([("d.xml", DOCUMENT)]))
    crc = zlib.crc32(DOCUMENT + b"\0" * extra)
    central = data.find(b"PK\x01\x02")
    for crc_at, size_at in ((14, 22), (central + 16, central + 24)):
        struct.pack_into("<I", data, crc_at, crc)
        struct.pack_into("<I", data, size_at, len(DOCUMENT) + extra)
    return bytes(data)


def deeply_nested(depth):
    return "<x>" * depth + "</x>" * depth


def mtom(root_xml, attachments, boundary="MIME_boundary_1", start="<root@orvane>",
         closing=True, encoding="binary", root_id=None):
    """An MTOM package: the envelope as the root part (Content-ID root_id,
    start by default), then the attachments ((content id, bytes) pairs)."""
    crlf = b"\r\n"
    parts = [b"--" + boundary.encode() + crlf +
             b'Content-Type: application/xop+xml; charset=UTF-8; type="text/xml"' + crlf +
             b"Content-ID: " + (root_id or start).encode() + crlf + crlf + root_xml]
    for content_id, data in attachments:
        parts.append(b"--" + boundary.encode() + crlf +
                     b"Content-Type: application/zip" + crlf +
                     b"Content-Transfer-Encoding: " + encoding.encode() + crlf +
                     b"Content-ID: <" + content_id.encode() + b">" + crlf + crlf + data)
    body = crlf.join(parts) + crlf
    if closing:
        body += b"--" + boundary.encode() + b"--" + crlf
    content_type = ('multipart/related; type="application/xop+xml"; boundary="%s"; '
                    'start="%s"; start-info="text/xml"' % (boundary, start))
    return body, content_type


XOP_INCLUDE = '<xop:Include xmlns:xop="http://www.w3.org/2004/08/xop/include" href="cid:%s"/>'
ZIP = make_zip([("doc.xml", DOCUMENT)])


class HostileRequestTest(ServiceTestCase):

    service_args = ("--max-request", str(MAX_REQUEST), "--max-document", str(MAX_DOCUMENT))

    def test_bad_envelopes_and_fields_get_faults_with_their_codes(self):
        big_document = b"<a>" + b" " * (MAX_DOCUMENT + 1) + b"</a>"
        cases = [
            # name, request body, expected faultcode, expected code
            ("empty body", b"", "soap:Client", "0201"),
            ("not XML", b"hello", "soap:Client", "0201"),
            ("XML but no envelope", b"<a/>", "soap:Client", "0201"),
            ("SOAP 1.2 envelope", envelope(consultar("x"), namespace=SOAP12),
             "soap:VersionMismatch", "0201"),
            ("envelope with a DTD",
             b'<!DOCTYPE x [<!ENTITY e "boom">]>' + envelope(consultar("&e;"))[38:],
             "soap:Client", "0201"),
            ("envelope without body", envelope("")[:-len(b"<soap:Body></soap:Body></soap:Envelope>")]
             + b"</soap:Envelope>", "soap:Client", "0201"),
            ("no security header", envelope(consultar("x"), header=""), "soap:Client", "0101"),
            ("wrong password", envelope(consultar("x"), header=security_header(password="nope")),
             "soap:Client", "0102"),
            ("username of 18 characters",
             envelope(consultar("x"), header=security_header(username="20999999991DEMOUSR")),
             "soap:Client", "0102"),
            ("password digest", envelope(consultar("x"), header=security_header(
                password_type=PASSWORD_DIGEST)), "soap:Client", "0103"),
            ("empty body element", envelope(""), "soap:Client", "0202"),
            ("unknown operation", envelope('<tns:borrar xmlns:tns="%s"/>' % TNS),
             "soap:Client", "0202"),
            ("operation outside the namespace", envelope("<consultar><consulta>x</consulta>"
                                                         "</consultar>"), "soap:Client", "0202"),
            ("deep nesting", envelope(deeply_nested(30000)), "soap:Client", "0202"),
            ("missing transaction number", envelope(enviar(numeroTransaccion=None)),
             "soap:Client", "0203"),
            ("empty transaction number", envelope(enviar(numeroTransaccion="")),
             "soap:Client", "0203"),
            ("transaction number of 50 characters", envelope(enviar(numeroTransaccion="9" * 50)),
             "soap:Client", "0203"),
            ("control character in guid", envelope(enviar(guid="a&#1;b")), "soap:Client", "0203"),
            ("invalid UTF-8 in mac", envelope(enviar(mac="\udcff")), "soap:Client", "0203"),
            ("overlong UTF-8 in mac", envelope(enviar(mac="\udce0\udc80\udc80")),
             "soap:Client", "0203"),
            ("UTF-8 surrogate in mac", envelope(enviar(mac="\udced\udca0\udc80")),
             "soap:Client", "0203"),
            ("UTF-8 past U+10FFFF in mac", envelope(enviar(mac="\udcf4\udc90\udc80\udc80")),
             "soap:Client", "0203"),
            ("MAC of 20 characters", envelope(enviar(mac="M" * 20)), "soap:Client", "0203"),
            ("query of 4096 characters", envelope(consultar("q" * 4096)), "soap:Client", "0203"),
            ("base64 with foreign characters", envelope(enviar(content_xml="@@@@")),
             "soap:Client", "0204"),
            ("base64 with padding inside", envelope(enviar(content_xml="QQ==QUFB")),
             "soap:Client", "0204"),
            ("base64 of odd length", envelope(enviar(content_xml="QUFBQ")), "soap:Client", "0204"),
            ("XOP reference without MTOM", envelope(enviar(content_xml=XOP_INCLUDE % "zip@x")),
             "soap:Client", "0205"),
            ("file name with a folder", envelope(enviar(nombreArchivo="../envio.zip")),
             "soap:Client", "0301"),
            ("file name without .zip", envelope(enviar(nombreArchivo="envio.xml")),
             "soap:Client", "0301"),
            # Cut at the NUL it would be "envio.zip".
            ("file name holding a NUL reference",
             envelope(enviar(nombreArchivo="envio.zip&#0;.pdf")), "soap:Client", "0301"),
            ("file name holding a hexadecimal NUL reference",
             envelope(enviar(nombreArchivo="envio.zip&#x000;.pdf")), "soap:Client", "0301"),
            ("file name holding a control character",
             envelope(enviar(nombreArchivo="envio&#7;.zip")), "soap:Client", "0301"),
            ("reference to no character", envelope(enviar(nombreArchivo="a&#xD800;.zip")),
             "soap:Client", "0203"),
            ("unknown entity", envelope(enviar(guid="a&nbsp;b")), "soap:Client", "0203"),
            ("content not a ZIP file", envelope(enviar(content=b"not a zip at all")),
             "soap:Client", "0302"),
            ("empty content", envelope(enviar(content=b"")), "soap:Client", "0302"),
            ("ZIP with garbage before it", envelope(enviar(content=b"junk" + ZIP)),
             "soap:Client", "0302"),
            ("entry shorter than its directory says",
             envelope(enviar(content=zip_shorter_than_declared(1000))), "soap:Client", "0302"),
            ("ZIP without entries", envelope(enviar(content=make_zip([]))), "soap:Client", "0303"),
            ("ZIP with two entries", envelope(enviar(content=make_zip(
                [("a.xml", b"<a/>"), ("b.xml", b"<b/>")]))), "soap:Client", "0303"),
            ("entry not XML by name", envelope(enviar(content=make_zip([("doc.txt", DOCUMENT)]))),
             "soap:Client", "0304"),
            ("entry is a folder", envelope(enviar(content=zip_with_directory_entry())),
             "soap:Client", "0304"),
            ("entry not well-formed", envelope(enviar(content=make_zip([("d.xml", b"<a><b></a>")]))),
             "soap:Client", "0305"),
            ("entry without root element", envelope(enviar(content=make_zip(
                [("d.xml", b"<?xml version='1.0'?>")]))), "soap:Client", "0305"),
            ("entry larger than allowed once unpacked", envelope(enviar(content=make_zip(
                [("d.xml", big_document)]))), "soap:Client", "0306"),
            ("empty query", envelope(consultar("")), "soap:Client", "0401"),
            ("query naming a path", envelope(consultar("../../etc/passwd")), "soap:Client", "0402"),
        ]
        before = self.service.stored_sends()
        for name, body, faultcode, code in cases:
            with self.subTest(name):
                if isinstance(body, str):
                    body = body.encode()
                status, _, answer = self.service.post(body)
                self.assertEqual(status, 500)
                actual_faultcode, actual_code, message = fault_of(answer)
                self.assertEqual((actual_faultcode, actual_code), (faultcode, code))
                self.assertTrue(message)
        self.assertEqual(self.service.stored_sends(), before)

    def test_references_in_fields_are_resolved(self):
        status, _, body = self.service.post(envelope(enviar(
            nombreArchivo="a&amp;b&#x20;&#233;.zip", numeroTransaccion="T-&lt;REF&gt;")))
        self.assertEqual(status, 200)
        import xml.etree.ElementTree as ET
        acuse = ET.fromstring(answer_of(body, "enviar")["acuse"].encode())
        namespace = "{urn:orvane:receptor:acuse:v1}"
        self.assertEqual(acuse.findtext(namespace + "nombreArchivo"), "a&b \u00e9.zip")
        self.assertEqual(acuse.findtext(namespace + "numeroTransaccion"), "T-<REF>")

    def test_http_level_errors(self):
        soap = envelope(consultar("x"))
        cases = [
            # name, method, target, body, headers, expected HTTP status
            ("body over the request limit", "POST", ENDPOINT, b"<" * (MAX_REQUEST + 1),
             {"Content-Type": "text/xml"}, 413),
            ("unsupported content type", "POST", ENDPOINT, soap,
             {"Content-Type": "application/json"}, 415),
            ("no content type", "POST", ENDPOINT, soap, {}, 415),
            ("fault header without --allow-fault-header", "POST", ENDPOINT, soap,
             {"Content-Type": "text/xml", "X-Orvane-Fault": "status=200"}, 403),
            ("GET without ?wsdl", "GET", ENDPOINT, None, {}, 400),
            ("unknown path", "POST", "/ol-ad-tobrisa-ws/Other.htm", soap,
             {"Content-Type": "text/xml"}, 404),
        ]
        for name, method, target, body, headers, expected in cases:
            with self.subTest(name):
                connection = self.service.connection()
                connection.putrequest(method, target, skip_accept_encoding=True)
                for key, value in headers.items():
                    connection.putheader(key, value)
                if body is not None:
                    connection.putheader("Content-Length", str(len(body)))
                connection.endheaders(body)
                status = connection.getresponse().status
                connection.close()
                self.assertEqual(status, expected)

    def test_broken_http_is_refused_and_the_service_goes_on(self):
        cases = [
            b"\x00\xff\x16\x03garbage\r\n\r\n",
            b"POST " + ENDPOINT.encode() + b" HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
            b"POST " + ENDPOINT.encode() + b" HTTP/1.1\r\nContent-Length: 999999999999999999999"
            b"\r\n\r\n",
            b"GET /" + b"a" * 20000 + b" HTTP/1.1\r\n\r\n",
        ]
        for raw in cases:
            with self.subTest(raw[:40]):
                with socket.create_connection(("127.0.0.1", self.service.port), timeout=60) as s:
                    s.sendall(raw)
                    s.shutdown(socket.SHUT_WR)
                    answer = b""
                    while True:
                        chunk = s.recv(4096)
                        if not chunk:
                            break
                        answer += chunk
                # Either an HTTP error or a closed connection; never a 2xx.
                self.assertFalse(answer.startswith(b"HTTP/1.1 2"), answer[:80])
                status, body = self.service.get(ENDPOINT + "?wsdl")
                self.assertEqual(status, 200)

    def test_mtom_packages(self):
        def send_body(content_xml):
            return envelope(enviar(content_xml=content_xml, numeroTransaccion="T-MTOM"))

        good_root = send_body(XOP_INCLUDE % "zip%40orvane")
        cases = [
            # name, (body, content type), expected code
            ("attachment referenced by encoded cid", mtom(good_root, [("zip@orvane", ZIP)]), "00"),
            ("missing attachment", mtom(good_root, [("other@orvane", ZIP)]), "0205"),
            ("no closing delimiter", mtom(good_root, [("zip@orvane", ZIP)], closing=False), "0205"),
            ("base64 transfer encoding", mtom(good_root, [("zip@orvane", base64.b64encode(ZIP))],
                                              encoding="base64"), "0205"),
            ("start naming no part", mtom(good_root, [("zip@orvane", ZIP)], start="<nada>",
                                          root_id="<root@orvane>"), "0205"),
            ("attachment not a ZIP file", mtom(good_root, [("zip@orvane", b"\r\nPK\r\n")]), "0302"),
            ("inline base64 inside MTOM", mtom(send_body(base64.b64encode(ZIP).decode()), []),
             "00"),
        ]
        for name, package, code in cases:
            with self.subTest(name):
                body, content_type = package
                status, _, answer = self.service.post(body, content_type)
                if code == "00":
                    self.assertEqual(status, 200)
                    self.assertEqual(answer_of(answer, "enviar")["codigo"], "00")
                else:
                    self.assertEqual(status, 500)
                    self.assertEqual(fault_of(answer)[1], code)


if __name__ == "__main__":
    unittest.main()
