#!/usr/bin/env python3
"""A store's kiosks at a glance: a live table of their health reports.

Every kiosk sends its health on "store.<storeId>.kiosks.<kioskId>.health" every 30 s and soon after
something changes (docs/jetstream.md, "Kiosk health"). This table shows the last report of each
kiosk heard, and marks a kiosk that has been silent for 90 s as STALE.

  fleet.py --url nats://127.0.0.1:4222 --token TOKEN --store loja-1
      redraws the table every second until Ctrl+C;

  fleet.py ... --stream KIOSK_HEALTH
      starts from the last report of every kiosk that the stream keeps (one message per subject),
      so that kiosks that reported before the table was opened show at once;

  fleet.py ... --once 5
      listens for 5 seconds, prints the table once and leaves (scripts, checks).

Speaks the NATS client protocol directly (standard library only), like publish.py. The token is
taken from ZELBO_NATS_TOKEN when --token is not given.
"""

import argparse
import base64
import datetime
import json
import os
import select
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from publish import NatsError, Publisher  # noqa: E402

STALE_AFTER = 90.0


class Listener(Publisher):
    """A publisher that can also subscribe and ask (request and reply), reading with time limits."""

    def __init__(self, url, token):
        # Set first: the greeting is read through _line below.
        self._buffer = b""
        self._next_sid = 1
        super().__init__(url, token)

    def _fill(self, timeout):
        """Reads what the server sent within `timeout` seconds; False when nothing came."""
        ready, _, _ = select.select([self.sock], [], [], max(timeout, 0))
        if not ready:
            return False
        data = self.sock.recv(65536)
        if not data:
            raise NatsError("the server closed the connection")
        self._buffer += data
        return True

    def _take_line(self, deadline):
        while b"\r\n" not in self._buffer:
            if not self._fill(deadline - time.monotonic()):
                return None
        line, self._buffer = self._buffer.split(b"\r\n", 1)
        return line

    def _take_bytes(self, size):
        while len(self._buffer) < size + 2:
            self._fill(5.0)
        data, self._buffer = self._buffer[:size], self._buffer[size + 2:]
        return data

    def _line(self):
        line = self._take_line(time.monotonic() + 5.0)
        if line is None:
            raise NatsError("no answer from the server")
        return line

    def subscribe(self, subject):
        sid = self._next_sid
        self._next_sid += 1
        self.sock.sendall(f"SUB {subject} {sid}\r\n".encode())
        return sid

    def next_message(self, timeout):
        """(subject, payload) of the next message within `timeout` seconds, or None."""
        deadline = time.monotonic() + timeout
        while True:
            line = self._take_line(deadline)
            if line is None:
                return None
            if line == b"PING":
                self.sock.sendall(b"PONG\r\n")
            elif line.startswith(b"-ERR"):
                raise NatsError(line.decode(errors="replace"))
            elif line.startswith(b"MSG "):
                parts = line.split(b" ")
                return parts[1].decode(), self._take_bytes(int(parts[-1]))
            elif line.startswith(b"HMSG "):
                parts = line.split(b" ")
                data = self._take_bytes(int(parts[-1]))
                return parts[1].decode(), data[int(parts[-2]):]

    def request(self, subject, body, timeout=3.0):
        inbox = f"_INBOX.fleet.{os.getpid()}.{self._next_sid}"
        sid = self.subscribe(inbox)
        payload = json.dumps(body).encode()
        self.sock.sendall(f"PUB {subject} {inbox} {len(payload)}\r\n".encode() + payload + b"\r\n")
        try:
            deadline = time.monotonic() + timeout
            while True:
                message = self.next_message(deadline - time.monotonic())
                if message is None:
                    raise NatsError(f"no answer on {subject}")
                if message[0] == inbox:
                    return json.loads(message[1])
        finally:
            self.sock.sendall(f"UNSUB {sid}\r\n".encode())


def kept_reports(listener, stream, pattern):
    """The last report of every kiosk that `stream` keeps, as (subject, report)."""
    info = listener.request(f"$JS.API.STREAM.INFO.{stream}", {"subjects_filter": pattern})
    if "error" in info:
        raise NatsError(f"stream {stream}: {info['error'].get('description', info['error'])}")
    for subject in sorted((info.get("state", {}).get("subjects") or {}).keys()):
        answer = listener.request(f"$JS.API.STREAM.MSG.GET.{stream}", {"last_by_subj": subject})
        message = answer.get("message")
        if message and message.get("data"):
            yield subject, json.loads(base64.b64decode(message["data"]))


def parse_time(text):
    if not text:
        return None
    try:
        return datetime.datetime.fromisoformat(text.replace("Z", "+00:00")).timestamp()
    except ValueError:
        return None


def yes_no(value):
    return "?" if value is None else ("yes" if value else "NO")


def table(kiosks, now):
    columns = ["kiosk", "state", "page", "last report", "unsynced", "oldest", "catalogue seq", "nats server",
               "tef", "printer", "last print", "objects", "last error", "version"]
    rows = []
    for kiosk_id in sorted(kiosks):
        heard, report = kiosks[kiosk_id]
        sent = parse_time(report.get("sentAt")) or heard
        age = now - heard
        state = "STALE" if age >= STALE_AFTER else ("OUT OF SERVICE" if report.get("outOfService") else "ok")
        error = report.get("lastErrorKind") or ""
        if error and report.get("lastErrorAt"):
            error = f"{error} ({report['lastErrorAt']})"
        rows.append([
            kiosk_id, state, str(report.get("page", "")), f"{int(now - sent)} s ago",
            "?" if report.get("unsyncedOrders") is None else str(report["unsyncedOrders"]),
            "" if report.get("oldestUnsyncedAgeSeconds") is None else f"{report['oldestUnsyncedAgeSeconds']} s",
            "" if report.get("lastCatalogueSequence") is None else str(report["lastCatalogueSequence"]),
            report.get("natsServer") or "-", yes_no(report.get("tefReachable")),
            "configured" if report.get("printerConfigured") else "none", report.get("lastPrintResult") or "",
            yes_no(report.get("objectStoreReachable")), error, str(report.get("version", "")),
        ])
    widths = [max(len(c), *(len(r[i]) for r in rows)) if rows else len(c) for i, c in enumerate(columns)]
    lines = ["  ".join(c.ljust(w) for c, w in zip(columns, widths))]
    lines += ["  ".join(v.ljust(w) for v, w in zip(row, widths)) for row in rows]
    if not rows:
        lines.append("(no kiosk heard yet)")
    return "\n".join(lines)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--url", default="nats://127.0.0.1:4222")
    parser.add_argument("--token", default=os.environ.get("ZELBO_NATS_TOKEN"))
    parser.add_argument("--store", required=True)
    parser.add_argument("--stream", help="a stream keeping the last report of every kiosk")
    parser.add_argument("--once", type=float, metavar="SECONDS", help="listen this long, print once, leave")
    args = parser.parse_args(argv)

    pattern = f"store.{args.store}.kiosks.*.health"
    prefix, suffix = f"store.{args.store}.kiosks.", ".health"
    kiosks = {}

    def take(subject, payload, heard):
        if not (subject.startswith(prefix) and subject.endswith(suffix)):
            return
        try:
            report = json.loads(payload)
        except ValueError:
            return
        if isinstance(report, dict):
            kiosks[subject[len(prefix):-len(suffix)]] = (heard, report)

    try:
        listener = Listener(args.url, args.token)
        if args.stream:
            for subject, report in kept_reports(listener, args.stream, pattern):
                take(subject, json.dumps(report), parse_time(report.get("sentAt")) or time.time())
        listener.subscribe(pattern)
        listener.flush()
        until = time.monotonic() + args.once if args.once is not None else None
        next_draw = 0.0
        while True:
            now = time.monotonic()
            if until is not None and now >= until:
                break
            wait = min(1.0, until - now) if until is not None else 1.0
            message = listener.next_message(wait)
            if message:
                take(message[0], message[1], time.time())
            if until is None and time.monotonic() >= next_draw:
                sys.stdout.write("\x1b[H\x1b[2J" + f"Kiosks of store {args.store}\n\n" + table(kiosks, time.time()) + "\n")
                sys.stdout.flush()
                next_draw = time.monotonic() + 1.0
        print(table(kiosks, time.time()))
        listener.close()
    except KeyboardInterrupt:
        return 0
    except (OSError, NatsError, ValueError) as error:
        print(f"fleet: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
