#!/usr/bin/env python3
"""Back-office event publisher: sends catalogue events to a kiosk's store over NATS.

Speaks the NATS client protocol directly (standard library only). Two uses:

  publish.py --url nats://127.0.0.1:4222 --token TOKEN catalogue CATALOGUE.json
      publishes every category of the file (categories.created), then every product
      (products.created), as the back office does when a store is first filled;

  publish.py --url ... --token TOKEN event SUBJECT PAYLOAD.json
      publishes one payload, as it stands, on one subject (for trying single events);

  publish.py --url ... out-of-service STORE_ID KIOSK_ID on|off
      takes one kiosk out of service (its welcome page takes no new order) or back into service:
      {"command": "out_of_service", "on": true|false} on store.STORE_ID.kiosks.KIOSK_ID.commands.

CATALOGUE.json: {"store_id": "...", "categories": [{...}], "products": [{...}]}, each item the
"data" object of its event. The token is taken from ZELBO_NATS_TOKEN when --token is not given; a
server that keeps users instead takes them from the URL (nats://USER:PASSWORD@host:4222).
"""

import argparse
import datetime
import json
import os
import socket
import sys
import urllib.parse


class NatsError(Exception):
    pass


class Publisher:
    def __init__(self, url, token, timeout=5.0):
        parts = urllib.parse.urlsplit(url)
        if parts.scheme not in ("nats", ""):
            raise NatsError(f"unsupported scheme in {url!r} (nats:// only)")
        host, port = parts.hostname or "127.0.0.1", parts.port or 4222
        self.sock = socket.create_connection((host, port), timeout=timeout)
        self.reader = self.sock.makefile("rb")
        info = self._line()
        if not info.startswith(b"INFO "):
            raise NatsError(f"unexpected greeting: {info[:80]!r}")
        connect = {"verbose": False, "pedantic": False, "name": "zelbo-back-office", "lang": "python",
                   "version": "1.0", "protocol": 1}
        if parts.username:
            connect["user"] = urllib.parse.unquote(parts.username)
            connect["pass"] = urllib.parse.unquote(parts.password or "")
        elif token:
            connect["auth_token"] = token
        self.sock.sendall(b"CONNECT " + json.dumps(connect).encode() + b"\r\n")
        self.flush()

    def _line(self):
        line = self.reader.readline()
        if not line:
            raise NatsError("the server closed the connection")
        return line.rstrip(b"\r\n")

    def publish(self, subject, payload: bytes):
        if not subject or any(c in subject for c in " \t\r\n"):
            raise NatsError(f"invalid subject {subject!r}")
        self.sock.sendall(f"PUB {subject} {len(payload)}\r\n".encode() + payload + b"\r\n")

    def flush(self):
        """Waits until the server has taken everything sent so far (or says what it refused)."""
        self.sock.sendall(b"PING\r\n")
        while True:
            line = self._line()
            if line == b"PONG":
                return
            if line.startswith(b"-ERR"):
                raise NatsError(line.decode(errors="replace"))
            if line == b"PING":
                self.sock.sendall(b"PONG\r\n")

    def close(self):
        self.reader.close()
        self.sock.close()


def now_text():
    return datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


def catalogue_events(catalogue):
    """(subject, payload) of every event that fills a store with the catalogue."""
    store = catalogue["store_id"]
    stamp = now_text()
    for category in catalogue.get("categories", []):
        data = {"store_id": store, "created_at": stamp, **category}
        envelope = {"store_id": store, "category_id": data["id"], "timestamp": stamp, "data": data}
        yield f"store.{store}.categories.created", envelope
    for product in catalogue.get("products", []):
        data = {"store_id": store, "created_at": stamp, "updated_at": stamp, **product}
        envelope = {"store_id": store, "product_id": data["id"], "timestamp": stamp, "data": data}
        yield f"store.{store}.products.created", envelope


def command_subject(store, kiosk):
    """The subject of one kiosk's commands; ids that would reach other subjects are refused."""
    for name, value in (("store id", store), ("kiosk id", kiosk)):
        if not value or any(c in value for c in "*> \t\r\n") or (name == "kiosk id" and "." in value):
            raise ValueError(f"invalid {name} {value!r}")
    return f"store.{store}.kiosks.{kiosk}.commands"


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--url", default="nats://127.0.0.1:4222")
    parser.add_argument("--token", default=os.environ.get("ZELBO_NATS_TOKEN"))
    sub = parser.add_subparsers(dest="command", required=True)
    cat = sub.add_parser("catalogue", help="publish a whole catalogue")
    cat.add_argument("file")
    one = sub.add_parser("event", help="publish one payload on one subject")
    one.add_argument("subject")
    one.add_argument("file")
    oos = sub.add_parser("out-of-service", help="take one kiosk out of service, or back")
    oos.add_argument("store")
    oos.add_argument("kiosk")
    oos.add_argument("state", choices=["on", "off"])
    args = parser.parse_args(argv)

    try:
        publisher = Publisher(args.url, args.token)
        count = 0
        if args.command == "catalogue":
            with open(args.file, encoding="utf-8") as f:
                catalogue = json.load(f)
            for subject, envelope in catalogue_events(catalogue):
                publisher.publish(subject, json.dumps(envelope, ensure_ascii=False).encode("utf-8"))
                count += 1
        elif args.command == "out-of-service":
            subject = command_subject(args.store, args.kiosk)
            body = {"command": "out_of_service", "on": args.state == "on"}
            publisher.publish(subject, json.dumps(body).encode("utf-8"))
            count = 1
        else:
            with open(args.file, "rb") as f:
                publisher.publish(args.subject, f.read())
            count = 1
        publisher.flush()
        publisher.close()
    except (OSError, NatsError, ValueError, KeyError) as error:
        print(f"publish: {error}", file=sys.stderr)
        return 1
    if args.command == "out-of-service":
        print(f"sent out_of_service {args.state} to {subject}")
    else:
        print(f"published {count} event(s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
