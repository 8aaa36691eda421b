#!/usr/bin/env python3
"""Creates (or updates) the JetStream streams that keep one store's kiosk traffic on a NATS server.

  NATS_TOKEN=... tools/jetstream/create-store-streams.py --url nats://127.0.0.1:4222 --store loja-1

Three file-backed streams with limits retention:
  <PREFIX>_CATALOGUE  store.<id>.products.*, store.<id>.categories.*, store.<id>.config.updated
                      kiosks that were off or cut from the network read what they missed
  <PREFIX>_ORDERS     store.<id>.orders.created
                      an order counts as sent once stored here; repeats of an order id inside the
                      duplicate window are dropped
  <PREFIX>_HEALTH     store.<id>.kiosks.*.health
                      the last health report of every kiosk of the store (one message per subject)
PREFIX is the store id in upper case with every character a stream name may not hold replaced
by "_". The server must run with JetStream enabled (nats-server -js). The token comes from the
NATS_TOKEN environment variable or --token-file, never from the command line. Only the Python
standard library is used: the JetStream API is plain NATS request/reply.
"""

import argparse
import json
import os
import re
import secrets
import socket
import sys
import urllib.parse

NANOS_PER_SECOND = 1_000_000_000


class NatsError(Exception):
    pass


class Connection:
    """Just enough of the NATS client protocol for request/reply."""

    def __init__(self, url, token, timeout):
        parsed = urllib.parse.urlparse(url)
        if parsed.scheme not in ("nats", "") or not parsed.hostname:
            raise NatsError(f"unsupported URL {url!r} (nats://host:port expected)")
        self.sock = socket.create_connection((parsed.hostname, parsed.port or 4222), timeout=timeout)
        self.buffer = b""
        info = self._line()
        if not info.startswith(b"INFO "):
            raise NatsError("not a NATS server")
        options = {"verbose": False, "pedantic": False, "headers": True, "no_responders": True,
                   "name": "kiosk-jetstream-setup", "lang": "python", "version": "1", "protocol": 1}
        if token:
            options["auth_token"] = token
        self.sock.sendall(b"CONNECT " + json.dumps(options).encode() + b"\r\nPING\r\n")
        while True:
            line = self._line()
            if line == b"PONG":
                break
            if line.startswith(b"-ERR"):
                raise NatsError(line.decode(errors="replace"))
        self.next_sid = 1

    def _line(self):
        while b"\r\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise NatsError("connection closed by the server")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\r\n", 1)
        return line

    def _exactly(self, size):
        while len(self.buffer) < size + 2:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise NatsError("connection closed by the server")
            self.buffer += chunk
        data, self.buffer = self.buffer[:size], self.buffer[size + 2:]
        return data

    def request(self, subject, body):
        inbox = "_INBOX." + secrets.token_hex(12)
        sid = self.next_sid
        self.next_sid += 1
        payload = json.dumps(body).encode()
        self.sock.sendall(f"SUB {inbox} {sid}\r\nUNSUB {sid} 1\r\n".encode()
                          + f"PUB {subject} {inbox} {len(payload)}\r\n".encode() + payload + b"\r\n")
        while True:
            line = self._line()
            if line == b"PING":
                self.sock.sendall(b"PONG\r\n")
            elif line.startswith(b"-ERR"):
                raise NatsError(line.decode(errors="replace"))
            elif line.startswith(b"MSG "):
                return json.loads(self._exactly(int(line.split()[-1])))
            elif line.startswith(b"HMSG "):
                parts = line.split()
                header_size, total = int(parts[-2]), int(parts[-1])
                data = self._exactly(total)
                if b" 503" in data[:header_size].split(b"\r\n", 1)[0]:
                    raise NatsError("JetStream is not enabled on this server (start it with -js)")
                return json.loads(data[header_size:])


def stream_prefix(store_id):
    return re.sub(r"[.*>/\\\s\x00-\x1f]", "_", store_id).upper()


def put_stream(connection, config):
    name = config["name"]
    existing = connection.request(f"$JS.API.STREAM.INFO.{name}", {})
    verb = "UPDATE" if "error" not in existing else "CREATE"
    answer = connection.request(f"$JS.API.STREAM.{verb}.{name}", config)
    if "error" in answer:
        raise NatsError(f"{verb.lower()} {name}: {answer['error'].get('description', answer['error'])}")
    print(f"{'Updated' if verb == 'UPDATE' else 'Created'} stream {name}: {', '.join(config['subjects'])}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--url", default="nats://127.0.0.1:4222", help="NATS server URL")
    parser.add_argument("--store", required=True, help="the store id, as in the kiosks' configuration")
    parser.add_argument("--token-file", help="file holding the server's authentication token")
    parser.add_argument("--max-age-days", type=float, default=30,
                        help="how long events and orders are kept (default 30 days): a kiosk switched "
                             "off for longer misses what has expired")
    parser.add_argument("--duplicate-window-hours", type=float, default=24,
                        help="how long a repeated order id is recognised (default 24 hours)")
    parser.add_argument("--replicas", type=int, default=1, help="copies kept in a cluster (default 1)")
    args = parser.parse_args()

    store = args.store
    if not store or re.search(r"[*>\s]", store) or "" in store.split("."):
        parser.error("the store id must be one or more non-empty subject tokens without '*', '>' or white space")
    token = os.environ.get("NATS_TOKEN")
    if args.token_file:
        with open(args.token_file, encoding="utf-8") as file:
            token = file.read().strip()
    max_age = int(args.max_age_days * 86400 * NANOS_PER_SECOND)
    window = min(int(args.duplicate_window_hours * 3600 * NANOS_PER_SECOND), max_age)
    prefix = stream_prefix(store)
    common = {"retention": "limits", "storage": "file", "discard": "old", "max_age": max_age,
              "num_replicas": args.replicas}
    streams = [
        dict(common, name=f"{prefix}_CATALOGUE", duplicate_window=min(120 * NANOS_PER_SECOND, max_age),
             subjects=[f"store.{store}.products.*", f"store.{store}.categories.*", f"store.{store}.config.updated"]),
        dict(common, name=f"{prefix}_ORDERS", duplicate_window=window, subjects=[f"store.{store}.orders.created"]),
        # A key-value shape: only the newest report of each kiosk is kept.
        dict(common, name=f"{prefix}_HEALTH", max_msgs_per_subject=1,
             duplicate_window=min(120 * NANOS_PER_SECOND, max_age),
             subjects=[f"store.{store}.kiosks.*.health"]),
    ]
    try:
        connection = Connection(args.url, token, timeout=10)
        for config in streams:
            put_stream(connection, config)
    except (OSError, NatsError, ValueError) as error:
        print(f"error: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
