#!/usr/bin/python3
"""A scripted HTTP service for the SOAP client's tests.

Usage: scripted_service.py FOLDER

Listens on a free loopback port and prints it as the first line of standard
output. A POST to /MODE/NAME is read whole (by its Content-Length; a
request without one, or chunked, is answered 411 and noted in
FOLDER/NAME.headers), stored as FOLDER/NAME.request (the body) and
FOLDER/NAME.headers (one "Name: value" line each), and answered with the
bytes of FOLDER/NAME.answer (empty when missing) as MODE says:

  answer     HTTP 200, text/xml
  statusN    HTTP N, text/xml (status500 for a SOAP fault)
  cut        HTTP 200 announcing the whole answer, only its first half, close
  drop       close the connection without answering
  silent     answer nothing for 30 seconds, then close

A request that ends before its Content-Length is not stored. Stops on
SIGTERM.
"""
import http.server
import os
import sys
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        sys.stderr.write("%s\n" % (fmt % args))

    def do_POST(self):
        parts = self.path.split("/")
        if len(parts) != 3 or not parts[2].replace("-", "").replace("_", "").isalnum():
            self.send_error(404)
            return
        mode, name = parts[1], parts[2]
        base = os.path.join(FOLDER, name)
        headers = "".join("%s: %s\n" % (k, v) for k, v in self.headers.items())
        length = self.headers.get("Content-Length")
        if length is None or "Transfer-Encoding" in self.headers:
            with open(base + ".headers", "w") as out:
                out.write(headers)
            self.send_error(411)
            return
        body = self.rfile.read(int(length))
        if len(body) < int(length):
            self.close_connection = True
            return
        with open(base + ".request", "wb") as out:
            out.write(body)
        with open(base + ".headers", "w") as out:
            out.write(headers)
        answer = b""
        if os.path.exists(base + ".answer"):
            with open(base + ".answer", "rb") as source:
                answer = source.read()
        if mode == "drop":
            self.close_connection = True
            return
        if mode == "silent":
            time.sleep(30)
            self.close_connection = True
            return
        status = int(mode[6:]) if mode.startswith("status") else 200
        self.send_response(status)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        if mode == "cut":
            self.wfile.write(answer[: len(answer) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        self.wfile.write(answer)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


if __name__ == "__main__":
    FOLDER = sys.argv[1]
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()
