#!/usr/bin/env python3
"""A stand-in crash-report server for the tests.

Listens on 127.0.0.1 (a free port unless --port is given), prints the port on the first line of
stdout, then one line per envelope received: "ENVELOPE " followed by a JSON record with the request
path, the X-Sentry-Auth header parsed into its fields, the envelope header and its items (each item
header with its payload, parsed as JSON when it is JSON). Answers --status (200 by default).
"""
import argparse
import json
import re
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ENVELOPE_PATH = re.compile(r"^(?:/[^/]+)*/api/(\d+)/envelope/$")


def parse_auth(value):
    if not value or not value.startswith("Sentry "):
        return {"raw": value}
    fields = {"raw": value}
    for part in value[len("Sentry "):].split(","):
        key, _, val = part.strip().partition("=")
        fields[key] = val
    return fields


def parse_envelope(body):
    newline = body.find(b"\n")
    header_line = body if newline < 0 else body[:newline]
    header = json.loads(header_line)
    pos = len(body) if newline < 0 else newline + 1
    items = []
    while pos < len(body):
        end = body.find(b"\n", pos)
        if end < 0:
            end = len(body)
        line = body[pos:end]
        pos = end + 1
        if not line.strip():
            continue
        item_header = json.loads(line)
        if "length" in item_header:
            length = item_header["length"]
            payload = body[pos:pos + length]
            if len(payload) != length:
                raise ValueError("item shorter than its length")
            pos += length
            if pos < len(body) and body[pos:pos + 1] == b"\n":
                pos += 1
        else:
            end = body.find(b"\n", pos)
            if end < 0:
                end = len(body)
            payload = body[pos:end]
            pos = end + 1
        try:
            parsed = json.loads(payload)
        except ValueError:
            parsed = payload.decode("utf-8", "replace")
        items.append({"header": item_header, "payload": parsed})
    return header, items


class Handler(BaseHTTPRequestHandler):
    status = 200

    def do_POST(self):
        match = ENVELOPE_PATH.match(self.path)
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if not match:
            self.send_error(404)
            return
        record = {
            "path": self.path,
            "project": match.group(1),
            "auth": parse_auth(self.headers.get("X-Sentry-Auth")),
            "content_type": self.headers.get("Content-Type"),
        }
        try:
            record["header"], record["items"] = parse_envelope(body)
        except ValueError as error:
            record["error"] = str(error)
        sys.stdout.write("ENVELOPE " + json.dumps(record) + "\n")
        sys.stdout.flush()
        answer = json.dumps({"id": record.get("header", {}).get("event_id")}).encode()
        self.send_response(self.status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)

    def log_message(self, *args):
        pass


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def server_bind(self):
        # HTTPServer.server_bind looks up the host's name, which can stall without DNS.
        import socketserver
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--status", type=int, default=200)
    args = parser.parse_args()
    Handler.status = args.status
    server = Server(("127.0.0.1", args.port), Handler)
    sys.stdout.write("%d\n" % server.server_address[1])
    sys.stdout.flush()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
