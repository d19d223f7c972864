"""How orvane-receptor treats its connections: a kept-alive client gets every
answer whole in one piece, bodies are held to the request limit with or
without chunks, slow clients are closed without keeping anyone else waiting,
and injected delays hold no worker."""

import http.client
import select
import socket
import time
import unittest

from receptor_harness import (ENDPOINT, ServiceTestCase, consultar, envelope, fault_of)

# Guards against a service that never answers; not measures of speed.
ANSWER_GUARD_SECONDS = 20


def request_bytes(body, headers=None, chunked=False, encoding="chunked"):
    lines = ["POST %s HTTP/1.1" % ENDPOINT, "Host: 127.0.0.1", "Content-Type: text/xml"]
    lines += ["%s: %s" % item for item in (headers or {}).items()]
    if chunked:
        lines.append("Transfer-Encoding: " + encoding)
    else:
        lines.append("Content-Length: %d" % len(body))
    return ("\r\n".join(lines) + "\r\n\r\n").encode() + (b"" if chunked else body)


def chunks(body, size):
    out = b""
    for at in range(0, len(body), size):
        piece = body[at:at + size]
        out += b"%x\r\n" % len(piece) + piece + b"\r\n"
    return out + b"0\r\n\r\n"


def whole_answer_length(data):
    """Length of the first HTTP answer in data (head and Content-Length body),
    or None while its head is incomplete."""
    end = data.find(b"\r\n\r\n")
    if end < 0:
        return None
    for line in data[:end].split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            return end + 4 + int(value)
    return end + 4


def read_answers(sock, count=1):
    """Reads count whole answers; returns a list of (status, body)."""
    data = b""
    answers = []
    sock.settimeout(ANSWER_GUARD_SECONDS)
    while len(answers) < count:
        length = whole_answer_length(data)
        if length is not None and len(data) >= length:
            head, _, body = data[:length].partition(b"\r\n\r\n")
            answers.append((int(head.split(b" ")[1]), body))
            data = data[length:]
            continue
        piece = sock.recv(65536)
        if not piece:
            raise AssertionError("connection closed after %d answers" % len(answers))
        data += piece
    return answers


class KeptAliveConnectionTest(ServiceTestCase):

    def test_every_answer_arrives_whole_in_one_piece(self):
        # Written in one send with TCP_NODELAY, an answer reaches the client
        # at once: the first read after it becomes readable holds all of it.
        # An answer written as head and body in two sends arrives in two
        # pieces (and, without TCP_NODELAY, the second only after the
        # client's delayed acknowledgement).
        with socket.create_connection(("127.0.0.1", self.service.port)) as sock:
            for i in range(30):
                sock.sendall(request_bytes(envelope(consultar("T-KEPT-%d" % i))))
                ready, _, _ = select.select([sock], [], [], ANSWER_GUARD_SECONDS)
                self.assertTrue(ready, "no answer to request %d" % i)
                first = sock.recv(1 << 20)
                self.assertEqual(len(first), whole_answer_length(first), first[:200])
                head, _, body = first.partition(b"\r\n\r\n")
                self.assertIn(b"Keep-Alive", head)
                self.assertEqual(fault_of(body)[1], "0402")

    def test_pipelined_requests_are_answered_in_order(self):
        with socket.create_connection(("127.0.0.1", self.service.port)) as sock:
            sock.sendall(b"".join(request_bytes(envelope(consultar(""))) for _ in range(3)) +
                         request_bytes(envelope(consultar("T-LAST"))))
            codes = [fault_of(body)[1] for _, body in read_answers(sock, 4)]
        self.assertEqual(codes, ["0401", "0401", "0401", "0402"])


    def test_a_client_that_closes_its_side_after_the_request_is_answered(self):
        with socket.create_connection(("127.0.0.1", self.service.port)) as sock:
            sock.sendall(request_bytes(envelope(consultar("T-HALF"))))
            sock.shutdown(socket.SHUT_WR)
            status, body = read_answers(sock)[0]
            self.assertEqual((status, fault_of(body)[1]), (500, "0402"))
            self.assertEqual(sock.recv(1), b"")


class RequestLimitTest(ServiceTestCase):

    LIMIT = 65536
    service_args = ("--max-request", str(LIMIT))

    def exchange(self, raw):
        with socket.create_connection(("127.0.0.1", self.service.port)) as sock:
            try:
                sock.sendall(raw)
            except (BrokenPipeError, ConnectionResetError):
                pass  # refused and closed before the whole body went
            status, body = read_answers(sock)[0]
            sock.settimeout(ANSWER_GUARD_SECONDS)
            try:
                closed = sock.recv(1) == b""
            except ConnectionResetError:
                closed = True
            return status, body, closed

    def test_bodies_over_the_limit_are_refused_with_or_without_chunks(self):
        over = b"<" * (self.LIMIT + 1)
        cases = [
            ("declared length", request_bytes(over)),
            ("declared length, waiting to continue",
             request_bytes(over, {"Expect": "100-continue"})[:-len(over)]),
            ("chunked", request_bytes(b"", chunked=True) + chunks(over, 4096)),
            ("one large chunk", request_bytes(b"", chunked=True) + chunks(over, len(over))),
            ("chunked without end", request_bytes(b"", chunked=True) +
             chunks(b"<" * (64 * self.LIMIT), 16384)[:-5]),
        ]
        for name, raw in cases:
            with self.subTest(name):
                status, body, closed = self.exchange(raw)
                self.assertEqual(status, 413)
                self.assertIn(str(self.LIMIT).encode(), body)
                self.assertTrue(closed, "the connection stays open after an unread body")
        self.assertIn("result=body-over-limit", self.service.stderr_text())

    def test_a_chunked_body_within_the_limit_is_read(self):
        soap = envelope(consultar("T-CHUNKED"))
        # The encoding's name is compared without case.
        for encoding in ("chunked", "Chunked"):
            with self.subTest(encoding):
                status, body, _ = self.exchange(
                    request_bytes(b"", chunked=True, encoding=encoding) + chunks(soap, 7))
                self.assertEqual((status, fault_of(body)[1]), (500, "0402"))


class SlowClientTest(ServiceTestCase):

    SLOW = 200
    service_args = ("--header-timeout", "1500", "--workers", "2")

    def test_slow_clients_time_out_and_keep_no_one_waiting(self):
        slow = []
        try:
            for _ in range(self.SLOW):
                sock = socket.create_connection(("127.0.0.1", self.service.port))
                sock.sendall(b"POST " + ENDPOINT.encode() + b" HTTP/1.1\r\nHost: x\r\n")
                slow.append(sock)
            # While every slow client trickles a header line now and then,
            # ordinary requests are answered.
            for round_ in range(4):
                for sock in slow:
                    try:
                        sock.sendall(b"X-Slow-%d: y\r\n" % round_)
                    except OSError:
                        pass  # already closed by the service
                status, _, body = self.service.post(envelope(consultar("T-NOT-SLOW")))
                self.assertEqual((status, fault_of(body)[1]), (500, "0402"))
                time.sleep(0.1)
            # Their heads never end: each is closed once its time is up.
            deadline = time.monotonic() + ANSWER_GUARD_SECONDS
            open_ = list(slow)
            while open_ and time.monotonic() < deadline:
                ready, _, _ = select.select(open_, [], [], 1)
                for sock in ready:
                    try:
                        data = sock.recv(4096)
                    except ConnectionResetError:
                        data = b""
                    self.assertFalse(data.startswith(b"HTTP/1.1 2"), data[:80])
                    if not data:
                        open_.remove(sock)
            self.assertEqual(len(open_), 0, "slow connections still open")
        finally:
            for sock in slow:
                sock.close()


class DelayedRequestTest(ServiceTestCase):

    service_args = ("--allow-fault-header", "--workers", "2")

    def test_delays_hold_no_worker(self):
        # Six requests held for a long delay, with only two workers: others
        # are still answered while every delayed one waits.
        delayed = []
        try:
            for _ in range(6):
                sock = socket.create_connection(("127.0.0.1", self.service.port))
                sock.sendall(request_bytes(envelope(consultar("T-DELAYED")),
                                           {"X-Orvane-Fault": "delay=30000"}))
                delayed.append(sock)
            for _ in range(3):
                status, _, body = self.service.post(envelope(consultar("T-PROMPT")))
                self.assertEqual((status, fault_of(body)[1]), (500, "0402"))
            ready, _, _ = select.select(delayed, [], [], 0)
            self.assertEqual(ready, [], "a delayed request was answered early")
        finally:
            for sock in delayed:
                sock.close()


if __name__ == "__main__":
    unittest.main()
