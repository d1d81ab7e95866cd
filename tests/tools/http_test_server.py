#!/usr/bin/env python3
"""A small HTTP server for tests, on 127.0.0.1 only.

Prints the chosen port on its first line, then serves until killed:
  GET  /hello     200 "hello world"
  GET  /missing   404 "no such page"
  GET  /hang      never answers
  GET  /big       200, 3 MiB of 'x'
  POST /echo      200, JSON of the request's method, headers and body
"""
import json
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, code, body, content_type="text/plain"):
        data = body.encode()
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        if self.path == "/hello":
            self.reply(200, "hello world")
        elif self.path == "/missing":
            self.reply(404, "no such page")
        elif self.path == "/hang":
            time.sleep(30)
        elif self.path == "/big":
            try:
                self.reply(200, "x" * (3 << 20))
            except (BrokenPipeError, ConnectionResetError):
                pass  # the client stops reading at its limit
        elif self.path == "/echo":
            self.echo()
        else:
            self.reply(404, "unknown")

    def echo(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode() if length else ""
        headers = [[k, v] for k, v in self.headers.items()]
        self.reply(200, json.dumps({"method": self.command, "headers": headers, "body": body}), "application/json")

    def do_POST(self):
        self.echo()


def main():
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        sys.stdin.read()  # ends when the test closes our input
    finally:
        server.shutdown()


if __name__ == "__main__":
    main()
