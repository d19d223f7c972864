"""Fault injection (per request and per run), HTTPS, the command line and the
stop requests of orvane-receptor."""

import base64
import http.client
import os
import signal
import ssl
import subprocess
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

from receptor_harness import (ENDPOINT, RECEPTOR, USERS_FILE, Service, ServiceTestCase,
                              answer_of, consultar, enviar, envelope, fault_of)

LARGEST_PLAIN_ACK = 131071


class PerRequestFaultTest(ServiceTestCase):

    service_args = ("--allow-fault-header",)

    def post_with_fault(self, plan, body=None):
        body = body or envelope(enviar(numeroTransaccion="T-FAULT"))
        return self.service.post(body, headers={"X-Orvane-Fault": plan})

    def test_answers_that_replace_the_service(self):
        cases = [
            # plan, expected status, expected content type prefix
            ("status=503", 503, "text/plain"),
            ("status=200", 200, "text/plain"),
            ("delay=0,status=404", 404, "text/plain"),
            ("malformed", 200, "text/xml"),
        ]
        for plan, status, content_type in cases:
            with self.subTest(plan):
                before = self.service.stored_sends()
                actual, headers, body = self.post_with_fault(plan)
                self.assertEqual(actual, status)
                self.assertTrue(headers["Content-Type"].startswith(content_type))
                if plan == "malformed":
                    with self.assertRaises(ET.ParseError):
                        ET.fromstring(body)
                self.assertEqual(self.service.stored_sends(), before)

    def test_broken_connections(self):
        cases = [
            # plan, exception the client sees, whether the send was processed
            ("drop", http.client.RemoteDisconnected, False),
            ("truncated", http.client.IncompleteRead, True),
        ]
        for plan, exception, processed in cases:
            with self.subTest(plan):
                before = len(self.service.stored_sends())
                with self.assertRaises(exception):
                    self.post_with_fault(plan)
                self.assertEqual(len(self.service.stored_sends()), before + int(processed))

    def test_truncated_fault_answer_declares_the_whole_length(self):
        connection = self.service.connection()
        connection.request("POST", ENDPOINT, body=envelope(consultar("T-NONE")),
                           headers={"Content-Type": "text/xml", "X-Orvane-Fault": "truncated"})
        response = connection.getresponse()
        declared = int(response.getheader("Content-Length"))
        with self.assertRaises(http.client.IncompleteRead) as raised:
            response.read()
        connection.close()
        self.assertEqual(response.status, 500)
        self.assertEqual(len(raised.exception.partial), declared // 2)

    def test_big_acknowledgement_is_answered_stored_and_queried_whole(self):
        status, _, body = self.post_with_fault("big-ack")
        self.assertEqual(status, 200)
        answer = answer_of(body, "enviar")
        self.assertGreater(len(answer["acuse"]), LARGEST_PLAIN_ACK)
        ET.fromstring(answer["acuse"].encode())

        status, _, body = self.service.post(envelope(consultar(answer["idAcuse"])))
        found = base64.b64decode(answer_of(body, "consultar")["contenidoArchivo"])
        self.assertEqual(found, answer["acuse"].encode())

    def test_delay_comes_before_a_normal_answer(self):
        started = time.monotonic()
        status, _, body = self.post_with_fault("delay=300")
        self.assertGreaterEqual(time.monotonic() - started, 0.3)
        self.assertEqual(status, 200)
        self.assertEqual(answer_of(body, "enviar")["codigo"], "00")

    def test_bad_plans_are_refused_with_400(self):
        for plan in ["explode", "status=99", "status=600", "delay=-1", "delay=600001",
                     "drop,malformed", "status=500,truncated", "none,,drop"]:
            with self.subTest(plan):
                before = self.service.stored_sends()
                status, _, body = self.post_with_fault(plan)
                self.assertEqual(status, 400)
                self.assertIn(b"X-Orvane-Fault", body)
                self.assertEqual(self.service.stored_sends(), before)


class RunFaultTest(ServiceTestCase):

    service_args = ("--fault", "status=502", "--allow-fault-header")

    def test_run_plan_applies_to_every_soap_request_unless_switched_off(self):
        status, _, _ = self.service.post(envelope(consultar("x")))
        self.assertEqual(status, 502)

        status, _, body = self.service.post(envelope(consultar("x")),
                                            headers={"X-Orvane-Fault": "none"})
        self.assertEqual((status, fault_of(body)[1]), (500, "0402"))

        status, wsdl = self.service.get(ENDPOINT + "?wsdl")
        self.assertEqual(status, 200)
        self.assertIn(b"ReceptorService", wsdl)


class HttpsTest(unittest.TestCase):

    def test_https_serves_the_wsdl_with_its_https_address_and_answers_soap(self):
        with tempfile.TemporaryDirectory() as folder:
            cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
            subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                            "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
                            "-addext", "subjectAltName=IP:127.0.0.1"],
                           check=True, capture_output=True)
            service = Service("--cert", cert, "--key", key).start()
            try:
                context = ssl.create_default_context(cafile=cert)
                connection = http.client.HTTPSConnection("127.0.0.1", service.port,
                                                         context=context, timeout=60)
                connection.request("GET", ENDPOINT + "?wsdl")
                wsdl = connection.getresponse().read().decode()
                self.assertIn('location="https://127.0.0.1:%d%s"' % (service.port, ENDPOINT),
                              wsdl)
                connection.request("POST", ENDPOINT, body=envelope(consultar("x")),
                                   headers={"Content-Type": "text/xml"})
                response = connection.getresponse()
                self.assertEqual((response.status, fault_of(response.read())[1]), (500, "0402"))
                connection.close()
            finally:
                status, text = service.stop()
            self.assertEqual(status, 0, text)


class CommandLineTest(unittest.TestCase):

    def run_receptor(self, *args):
        result = subprocess.run([RECEPTOR, *args], capture_output=True, timeout=60,
                                stdin=subprocess.DEVNULL)
        return result.returncode, result.stdout.decode(), result.stderr.decode()

    def test_refused_command_lines(self):
        with tempfile.TemporaryDirectory() as folder:
            bad_users = os.path.join(folder, "users.txt")
            with open(bad_users, "w") as f:
                f.write("# comment\n2099999999:DEMOUSR1:clave\n")
            cases = [
                # arguments, exit status, text on standard error
                ((), 2, "--users"),
                (("--users", USERS_FILE, "--port", "65536"), 2, "--port"),
                (("--users", USERS_FILE, "--port", "-1"), 2, "--port"),
                (("--users", USERS_FILE, "--fault", "bogus"), 2, "--fault"),
                (("--users", USERS_FILE, "--cert", "c.pem"), 2, "--key"),
                (("--users", USERS_FILE, "--max-request", "12"), 2, "--max-request"),
                (("--users", USERS_FILE, "--what"), 2, "unknown option"),
                (("--users", USERS_FILE, "--header-timeout", "5"), 2, "--header-timeout"),
                (("--users", USERS_FILE, "--workers", "0"), 2, "--workers"),
                (("--users", USERS_FILE, "--max-connections", "x"), 2, "--max-connections"),
                (("--users", os.path.join(folder, "missing.txt")), 1, "missing.txt"),
                (("--users", bad_users, "--data", folder), 1, "users.txt:2:"),
            ]
            for args, status, text in cases:
                with self.subTest(args):
                    actual, stdout, stderr = self.run_receptor(*args)
                    self.assertEqual(actual, status, stderr)
                    self.assertIn(text, stderr)
                    self.assertEqual(stdout, "")

    def test_help_documents_the_interface(self):
        status, stdout, _ = self.run_receptor("--help")
        self.assertEqual(status, 0)
        for word in ["--users", "--port", "--data", "--cert", "--key", "--max-request",
                     "--max-document", "--header-timeout", "--body-timeout", "--idle-timeout",
                     "--max-connections", "--workers", "--fault", "--allow-fault-header",
                     "X-Orvane-Fault", "big-ack", "truncated", "drop", "malformed", "delay=",
                     "status=", "SIGTERM"]:
            self.assertIn(word, stdout)

    def test_busy_port_is_a_start_failure(self):
        first = Service().start()
        try:
            status, stdout, stderr = self.run_receptor(
                "--users", USERS_FILE, "--port", str(first.port), "--data",
                first.data_dir)
            self.assertEqual(status, 1)
            self.assertIn("cannot listen", stderr)
        finally:
            first.stop()

    def test_each_stop_request_ends_the_service_cleanly(self):
        for sig in [signal.SIGINT, signal.SIGTERM]:
            with self.subTest(sig.name):
                service = Service().start()
                status, _, _ = service.post(envelope(consultar("x")))
                self.assertEqual(status, 500)
                exit_status, text = service.stop(sig)
                self.assertEqual(exit_status, 0, text)
                self.assertIn("%s received" % sig.name, text)
                self.assertIn("op=consultar result=fault 0402", text)


if __name__ == "__main__":
    unittest.main()
