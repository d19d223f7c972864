"""Drives orvane-receptor with zeep from the service's own WSDL: both
operations, the ZIP file inline as base64, acceptances, rejections, queries."""

import hashlib
import os
import re
import tempfile
import unittest
import xml.etree.ElementTree as ET

import zeep
from zeep.wsse.username import UsernameToken

from receptor_harness import (DOCUMENT, ENDPOINT, PASSWORD, USERNAME, Service,
                              ServiceTestCase, make_zip)

ACUSE = "{urn:orvane:receptor:acuse:v1}"
ESTADO = "{urn:orvane:receptor:estado:v1}"
UUID = re.compile(r"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")


def zeep_client(service, username=USERNAME, password=PASSWORD):
    wsdl = "http://127.0.0.1:%d%s?wsdl" % (service.port, ENDPOINT)
    return zeep.Client(wsdl, wsse=UsernameToken(username, password))


def send(client, zip_bytes, numero):
    return client.service.enviar(nombreArchivo="envio.zip", contenidoArchivo=zip_bytes,
                                 numeroTransaccion=numero, guid="guid-1", ip="127.0.0.1",
                                 mac="00:11:22:33:44:55")


class ZeepTest(ServiceTestCase):

    def client(self, username=USERNAME, password=PASSWORD):
        return zeep_client(self.service, username, password)

    def send(self, client, zip_bytes, numero):
        return send(client, zip_bytes, numero)

    def assert_fault(self, call, code, faultcode="soap:Client"):
        with self.assertRaises(zeep.exceptions.Fault) as raised:
            call()
        fault = raised.exception
        detail = {e.tag.split("}")[-1]: e.text for e in fault.detail.iter()}
        self.assertEqual(detail["codigo"], code)
        self.assertEqual(fault.code, faultcode)
        self.assertEqual(fault.message, detail["mensaje"])

    def test_accepted_send_is_acknowledged_stored_and_found_by_its_identity(self):
        client = self.client()
        zip_bytes = make_zip([("doc.xml", DOCUMENT)])
        answer = self.send(client, zip_bytes, "T-ACK-1")

        self.assertEqual(answer.codigo, "00")
        self.assertRegex(answer.idAcuse, UUID)
        acuse = ET.fromstring(answer.acuse)
        self.assertEqual(acuse.tag, ACUSE + "acuseRecibo")
        self.assertEqual(acuse.findtext(ACUSE + "idAcuse"), answer.idAcuse)
        self.assertEqual(acuse.findtext(ACUSE + "numeroTransaccion"), "T-ACK-1")
        self.assertEqual(acuse.findtext(ACUSE + "ruc"), USERNAME[:11])
        self.assertEqual(acuse.findtext(ACUSE + "usuario"), USERNAME[11:])
        self.assertEqual(acuse.findtext(ACUSE + "mac"), "00:11:22:33:44:55")
        self.assertEqual(acuse.findtext(ACUSE + "nombreDocumento"), "doc.xml")
        self.assertEqual(acuse.findtext(ACUSE + "digestDocumento"),
                         hashlib.sha256(DOCUMENT).hexdigest())
        self.assertRegex(acuse.findtext(ACUSE + "fechaRecepcion"),
                         r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")

        stored = os.path.join(self.service.data_dir, answer.idAcuse)
        with open(os.path.join(stored, "archivo.zip"), "rb") as f:
            self.assertEqual(f.read(), zip_bytes)

        found = client.service.consultar(consulta=answer.idAcuse)
        self.assertEqual(found.codigo, "00")
        self.assertEqual(found.nombreArchivo, "acuse-%s.xml" % answer.idAcuse)
        self.assertEqual(found.contenidoArchivo, answer.acuse.encode())

    def test_query_by_transaction_lists_every_send_of_that_number(self):
        client = self.client()
        first = self.send(client, make_zip([("a.xml", b"<a/>")]), "T-STATUS-1")
        second = self.send(client, make_zip([("b.XML", b"<b/>")]), "T-STATUS-1")
        self.send(client, make_zip([("c.xml", b"<c/>")]), "T-STATUS-2")

        found = client.service.consultar(consulta="T-STATUS-1")

        self.assertEqual(found.codigo, "00")
        self.assertEqual(found.nombreArchivo, "estado-T-STATUS-1.xml")
        status = ET.fromstring(found.contenidoArchivo)
        self.assertEqual(status.findtext(ESTADO + "numeroTransaccion"), "T-STATUS-1")
        listed = sorted(e.findtext(ESTADO + "idAcuse") for e in status.iter(ESTADO + "envio"))
        self.assertEqual(listed, sorted([first.idAcuse, second.idAcuse]))

    def test_status_file_name_has_one_underscore_per_character(self):
        client = self.client()
        self.send(client, make_zip([("a.xml", b"<a/>")]), "T-\u00f1\u20ac/1")
        found = client.service.consultar(consulta="T-\u00f1\u20ac/1")
        self.assertEqual(found.nombreArchivo, "estado-T-___1.xml")

    def test_large_file_is_unpacked_from_the_stored_copy(self):
        # Over 1 MiB the ZIP file is stored first and read back from disk.
        document = (b"<anexos>" + b"".join(b"<anexo>%s</anexo>" % os.urandom(600).hex().encode()
                                             for _ in range(2000)) + b"</anexos>")
        zip_bytes = make_zip([("grande.xml", document)])
        self.assertGreater(len(zip_bytes), 1 << 20)
        answer = self.send(self.client(), zip_bytes, "T-LARGE")
        acuse = ET.fromstring(answer.acuse)
        self.assertEqual(acuse.findtext(ACUSE + "digestDocumento"),
                         hashlib.sha256(document).hexdigest())
        self.assertEqual(acuse.findtext(ACUSE + "tamanoDocumento"), str(len(document)))
        with open(os.path.join(self.service.data_dir, answer.idAcuse, "archivo.zip"), "rb") as f:
            self.assertEqual(f.read(), zip_bytes)

    def test_rejections_are_faults_with_the_service_code(self):
        client = self.client()
        cases = [
            ("two entries", lambda: self.send(
                client, make_zip([("a.xml", b"<a/>"), ("b.xml", b"<b/>")]), "T-R1"), "0303"),
            ("not an XML entry", lambda: self.send(
                client, make_zip([("a.txt", b"text")]), "T-R2"), "0304"),
            ("broken XML", lambda: self.send(
                client, make_zip([("a.xml", b"<a><b></a>")]), "T-R3"), "0305"),
            ("not a ZIP file", lambda: self.send(client, b"PK but not really", "T-R4"), "0302"),
            ("wrong password", lambda: self.send(
                self.client(password="wrong"), make_zip([("a.xml", b"<a/>")]), "T-R5"), "0102"),
            ("unknown user", lambda: self.send(
                self.client(username="20999999991OTHERUSR"), make_zip([("a.xml", b"<a/>")]),
                "T-R6"), "0102"),
            ("unknown query", lambda: client.service.consultar(consulta="T-NEVER-SENT"), "0402"),
            ("empty query", lambda: client.service.consultar(consulta=""), "0401"),
        ]
        before = self.service.stored_sends()
        for name, call, code in cases:
            with self.subTest(name):
                self.assert_fault(call, code)
        self.assertEqual(self.service.stored_sends(), before)


class RestartTest(unittest.TestCase):

    def test_queries_by_number_find_the_sends_of_an_earlier_run(self):
        with tempfile.TemporaryDirectory() as folder:
            first = Service(data_dir=folder).start()
            try:
                sent = send(zeep_client(first), make_zip([("a.xml", b"<a/>")]), "T-AGAIN")
            finally:
                first.stop()
            second = Service(data_dir=folder).start()
            try:
                found = zeep_client(second).service.consultar(consulta="T-AGAIN")
            finally:
                second.stop()
        status = ET.fromstring(found.contenidoArchivo)
        self.assertEqual([e.findtext(ESTADO + "idAcuse") for e in status.iter(ESTADO + "envio")],
                         [sent.idAcuse])


if __name__ == "__main__":
    unittest.main()
