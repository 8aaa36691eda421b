#!/usr/bin/env python3
"""The soak run: a busy shop's day played in minutes against real peers, with faults injected.

  soak.py --build BUILD_DIR [--minutes 3] [--seed N] [--profile ci|long] [--dir DIR] [--report FILE]

Starts, all on 127.0.0.1: nats-server with JetStream and token authentication (the store's catalogue
and orders streams made by tools/jetstream/create-store-streams.py), the S3 server with the pictures,
the TEF simulator with an approvals log, a printer port that is a file; then the soak kiosk
(BUILD/tools/soak/zelbo-soak-kiosk: the kiosk's entry routine with a customer driver) in a child
process on a home folder of its own, offscreen.

While the driver plays customers without pause, a seeded schedule injects: catalogue churn from the
back office (prices, new and deleted products and categories, availability, store configuration and
branding); nats-server killed and restarted, and frozen (SIGSTOP); the TEF service refusing, busy
(409), answering garbage with 200, slow, hanging (then restarted), not listening; the printer port
missing or unwritable; the kiosk killed with SIGKILL at random moments and right after a TEF approval,
then started again on the same home.

At the end every fault is lifted, the kiosk is given time to catch up, and the invariants are
checked from outside (the kiosk's database and payment journal, the orders the back office received
live and in its stream, the TEF simulator's approvals log, /proc samples, the log files). The figures
are printed (and written as JSON with --report); the exit status is 1 on any breach.

The same --seed gives the same schedule of faults and the same customers' choices (timing still
varies with the machine).
"""

import argparse
import base64
import importlib.util
import json
import os
import random
import shutil
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
sys.path.insert(0, str(ROOT / "tools" / "demo"))
sys.path.insert(0, str(ROOT / "tools" / "back-office"))

import publish  # noqa: E402
import run_demo  # noqa: E402


def _load(name, path):
    found = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


jetstream = _load("create_store_streams", ROOT / "tools" / "jetstream" / "create-store-streams.py")

# Thresholds of the resource invariants: growth per hour of a line fitted through the samples of the
# longest kiosk run after its warm-up. CI's run is short and noisy: only gross leaks fail it.
PROFILES = {
    "ci": {"warmup": 20, "rss_mb_per_hour": 1500, "fds_per_hour": 600, "threads_per_hour": 600,
           "fault_every": (6, 12), "churn_every": (2, 5), "kill_every": (20, 40), "quiet_tail": 0.4},
    "long": {"warmup": 300, "rss_mb_per_hour": 50, "fds_per_hour": 10, "threads_per_hour": 5,
             "fault_every": (15, 40), "churn_every": (5, 20), "kill_every": (120, 400), "quiet_tail": 0.25},
}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def slope_per_hour(samples):
    """Least-squares slope of (t seconds, value) pairs, per hour; None with fewer than 3 samples."""
    if len(samples) < 3:
        return None
    n = len(samples)
    mt = sum(t for t, _ in samples) / n
    mv = sum(v for _, v in samples) / n
    var = sum((t - mt) ** 2 for t, _ in samples)
    if var == 0:
        return None
    return sum((t - mt) * (v - mv) for t, v in samples) / var * 3600


class BackOfficeListener(threading.Thread):
    """A back-office subscriber to the store's orders: every publication it hears, repeats included.
    Reconnects on its own while nats-server is down or frozen."""

    def __init__(self, port, token, subject):
        super().__init__(daemon=True)
        self.port, self.token, self.subject = port, token, subject
        self.received = []  # (time, order id, order number)
        self.unreadable = 0
        self.stopping = threading.Event()
        self.connected = threading.Event()

    def run(self):
        while not self.stopping.is_set():
            try:
                self._session()
            except (OSError, ValueError, publish.NatsError):
                pass
            self.connected.clear()
            self.stopping.wait(0.2)

    def _session(self):
        sock = socket.create_connection(("127.0.0.1", self.port), timeout=2)
        sock.settimeout(1)
        buffer = b""

        def line():
            nonlocal buffer
            while b"\r\n" not in buffer:
                try:
                    chunk = sock.recv(65536)
                except socket.timeout:
                    if self.stopping.is_set():
                        raise OSError("stopping")
                    continue
                if not chunk:
                    raise OSError("closed")
                buffer += chunk
            text, buffer = buffer.split(b"\r\n", 1)
            return text

        def exactly(size):
            nonlocal buffer
            while len(buffer) < size + 2:
                chunk = sock.recv(65536)
                if not chunk:
                    raise OSError("closed")
                buffer += chunk
            data, buffer = buffer[:size], buffer[size + 2:]
            return data

        try:
            if not line().startswith(b"INFO "):
                raise OSError("not NATS")
            connect = {"verbose": False, "pedantic": False, "name": "soak-back-office", "lang": "python",
                       "version": "1", "protocol": 1, "headers": True, "auth_token": self.token}
            sock.sendall(b"CONNECT " + json.dumps(connect).encode() + f"\r\nSUB {self.subject} 1\r\nPING\r\n".encode())
            while True:
                text = line()
                if text == b"PING":
                    sock.sendall(b"PONG\r\n")
                elif text == b"PONG":
                    self.connected.set()
                elif text.startswith(b"-ERR"):
                    raise OSError(text.decode(errors="replace"))
                elif text.startswith(b"MSG ") or text.startswith(b"HMSG "):
                    parts = text.split()
                    if text.startswith(b"HMSG "):
                        header_size, total = int(parts[-2]), int(parts[-1])
                        payload = exactly(total)[header_size:]
                    else:
                        payload = exactly(int(parts[-1]))
                    self._take(payload)
        finally:
            sock.close()

    def _take(self, payload):
        try:
            order = json.loads(payload)["order"]
            self.received.append((time.time(), order["id"], order["order_number"]))
        except (ValueError, KeyError, TypeError):
            self.unreadable += 1


class Soak(run_demo.Demo):
    def __init__(self, args, folder):
        super().__init__(args.build, folder)
        self.args = args
        self.profile = dict(PROFILES[args.profile])
        if getattr(args, "warmup", None) is not None:
            self.profile["warmup"] = args.warmup
        self.random = random.Random(args.seed)
        self.log_lines = []
        self.events = []  # (time, kind, detail) of every fault and kill, in order
        self.counts = {}
        self.kiosk = None
        self.kiosk_started = 0.0
        self.kiosk_runs = []  # per start: {"pid", "started", "samples": [(t, rss kB, fds, threads)], "end"}
        self.kills = 0
        self.unexpected_exits = []
        self.driver = {"journeys": 0, "pay": 0, "approved": 0, "declined": 0, "walkaway": 0,
                       "back-from-payment": 0, "stuck": 0, "search": 0, "languages": {}, "methods": {}}
        self.stuck_events = []
        self.interrupted = {}  # id -> interrupted sale, gathered from the journal at every start
        self.approvals_log = self.dir / "tef-approvals.jsonl"
        self.printer_dir = self.dir / "printer"
        self.printer_port = self.printer_dir / "port.bin"
        self.tef_process = None
        self.nats_process = None
        self.nats_frozen = False
        self.churn = None
        self.kill_on_approval = False
        self.lock = threading.RLock()
        self.started = time.monotonic()

    # --- peers -----------------------------------------------------------------------------------

    def note(self, kind, detail=""):
        now = time.monotonic() - self.started
        self.events.append((round(now, 1), kind, detail))
        self.counts[kind] = self.counts.get(kind, 0) + 1
        print(f"[{now:7.1f}s] {kind}{': ' + detail if detail else ''}", flush=True)

    def start_nats(self):
        if not hasattr(self, "nats_port"):
            self.nats_port, self.monitor_port = free_port(), free_port()
        store = self.dir / "run" / "jetstream"
        store.mkdir(parents=True, exist_ok=True)
        server = next((p for p in ("/usr/sbin/nats-server", "/usr/bin/nats-server") if os.path.exists(p)), "nats-server")
        self.nats_process = subprocess.Popen(
            [server, "-a", "127.0.0.1", "-p", str(self.nats_port), "-m", str(self.monitor_port), "-js",
             "--store_dir", str(store), "--auth", self.secrets["nats_token"]],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.nats_frozen = False
        self._wait(lambda: self._port_open(self.nats_port), 15, "nats-server")

    @staticmethod
    def _port_open(port):
        with socket.socket() as s:
            s.settimeout(0.5)
            return s.connect_ex(("127.0.0.1", port)) == 0

    def stop_nats(self, how=signal.SIGKILL):
        if self.nats_process and self.nats_process.poll() is None:
            if self.nats_frozen:
                self.nats_process.send_signal(signal.SIGCONT)
            self.nats_process.send_signal(how)
            self.nats_process.wait(10)
        self.nats_frozen = False

    def create_streams(self):
        env = dict(os.environ, NATS_TOKEN=self.secrets["nats_token"])
        subprocess.run([sys.executable, str(ROOT / "tools" / "jetstream" / "create-store-streams.py"),
                        "--url", f"nats://127.0.0.1:{self.nats_port}", "--store", self.store],
                       env=env, check=True, stdout=subprocess.DEVNULL)

    def start_tef(self):
        if not hasattr(self, "tef_port"):
            self.tef_port = free_port()
            self.tef_url = f"http://127.0.0.1:{self.tef_port}"
        last = 0
        if self.approvals_log.exists():
            for line in self.approvals_log.read_text().splitlines():
                last = max(last, int(json.loads(line)["sequencial"]))
        self.tef_process = subprocess.Popen(
            [sys.executable, str(ROOT / "tools" / "tef-simulator" / "tef_simulator.py"), "--port", str(self.tef_port),
             "--api-key", self.secrets["tef_key"], "--delay", "1.5", "--approvals-log", str(self.approvals_log),
             "--sequencial-from", str(last)],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.tef_process.stdout.readline()
        if "http://" not in line:
            raise RuntimeError("the TEF simulator did not start")

    def stop_tef(self):
        if self.tef_process and self.tef_process.poll() is None:
            self.tef_process.terminate()
            try:
                self.tef_process.wait(5)
            except subprocess.TimeoutExpired:
                self.tef_process.kill()
                self.tef_process.wait()

    def tef_scenario(self, body):
        request = urllib.request.Request(f"{self.tef_url}/_scenario", data=json.dumps(body).encode(), method="POST")
        try:
            with urllib.request.urlopen(request, timeout=3) as reply:
                reply.read()
            return True
        except OSError:
            return False

    def configure(self):
        self.printer_dir.mkdir(parents=True, exist_ok=True)
        self.printer_port.touch()
        documents = self.home / "Documents"
        documents.mkdir(parents=True, exist_ok=True)
        env = dict(os.environ,
                   ZELBO_DEMO_STORE_ID=self.store,
                   ZELBO_DEMO_API_KEY=self.secrets["nats_token"],
                   ZELBO_DEMO_NATS_URL=f"nats://127.0.0.1:{self.nats_port}",
                   ZELBO_DEMO_STORE_CONFIGURATION=json.dumps(self.store_configuration, ensure_ascii=False),
                   ZELBO_DEMO_MINIO_ENDPOINT=f"127.0.0.1:{self.s3_port}",
                   ZELBO_DEMO_MINIO_ACCESS_KEY=self.secrets["s3_access"],
                   ZELBO_DEMO_MINIO_SECRET_KEY=self.secrets["s3_secret"],
                   ZELBO_DEMO_MINIO_BUCKET=run_demo.BUCKET,
                   ZELBO_DEMO_PRINTER_PORT=str(self.printer_port))
        subprocess.run([str(self.build / "tools" / "demo" / "zelbo-demo-config"), str(self.database)],
                       env=env, check=True)

    @property
    def database(self):
        return self.home / "Documents" / "zelbo.db"

    # --- the kiosk -------------------------------------------------------------------------------

    def start_kiosk(self):
        env = self.kiosk_environment(True)
        env["ZELBO_SOAK_SEED"] = str(self.random.randrange(1 << 31))
        env.pop("ZELBO_SHOW_PAYMENT_SIMULATION", None)
        self.kiosk_output = open(self.dir / "kiosk-console.log", "ab")
        self.subscribed_at = None
        self.kiosk = subprocess.Popen([str(self.build / "tools" / "soak" / "zelbo-soak-kiosk")], env=env,
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        run = {"pid": self.kiosk.pid, "started": time.monotonic(), "samples": [], "end": None}
        self.kiosk_runs.append(run)
        threading.Thread(target=self._read_kiosk, args=(self.kiosk, run), daemon=True).start()
        self.read_interrupted()

    def _read_kiosk(self, process, run):
        for raw in process.stdout:
            self.kiosk_output.write(raw)
            text = raw.decode("utf-8", errors="replace").rstrip("\n")
            if text.startswith("SOAK "):
                try:
                    self._driver_event(json.loads(text[5:]))
                except ValueError:
                    pass
            elif text.startswith(f"✅ Subscribed to store.{self.store} events"):
                self.subscribed_at = time.monotonic()
            elif text.startswith("❌ Interrupted sale"):
                with self.lock:
                    self.counts["interrupted-sale-reported"] = self.counts.get("interrupted-sale-reported", 0) + 1
            elif text.startswith("✅ Payment of ") and "was recorded as an order" in text:
                # Killed after the order's commit, before the journal was closed.
                with self.lock:
                    self.counts["journal-open-order-recorded"] = self.counts.get("journal-open-order-recorded", 0) + 1
        self.kiosk_output.flush()

    def _driver_event(self, event):
        kind = event.get("e")
        with self.lock:
            if kind == "journey":
                self.driver["journeys"] += 1
                language = event.get("language", "pt")
                self.driver["languages"][language] = self.driver["languages"].get(language, 0) + 1
            elif kind in ("pay", "approved", "declined", "walkaway", "back-from-payment", "search"):
                self.driver[kind] += 1
                if kind == "pay":
                    method = event.get("method", "?")
                    self.driver["methods"][method] = self.driver["methods"].get(method, 0) + 1
            elif kind == "stuck":
                self.driver["stuck"] += 1
                self.stuck_events.append((round(time.monotonic() - self.started, 1), event))
                print(f"driver stuck: {event}", flush=True)

    def kill_kiosk(self, reason):
        if self.kiosk and self.kiosk.poll() is None:
            self.kiosk.send_signal(signal.SIGKILL)
            self.kiosk.wait()
            self.kills += 1
            self.kiosk_runs[-1]["end"] = time.monotonic()
            self.note("kiosk-kill", reason)

    def check_kiosk_alive(self):
        if self.kiosk and self.kiosk.poll() is not None and self.kiosk_runs[-1]["end"] is None:
            self.kiosk_runs[-1]["end"] = time.monotonic()
            self.unexpected_exits.append({"pid": self.kiosk.pid, "status": self.kiosk.returncode,
                                          "at": round(time.monotonic() - self.started, 1)})
            self.note("kiosk-exited", f"status {self.kiosk.returncode} (not injected)")
            self.start_kiosk()

    def sample(self):
        if not self.kiosk or self.kiosk.poll() is not None:
            return
        pid = self.kiosk.pid
        try:
            status = Path(f"/proc/{pid}/status").read_text()
            fds = len(os.listdir(f"/proc/{pid}/fd"))
        except OSError:
            return
        fields = dict(line.split(":", 1) for line in status.splitlines() if ":" in line)
        rss = int(fields["VmRSS"].split()[0])
        threads = int(fields["Threads"])
        self.kiosk_runs[-1]["samples"].append((time.monotonic(), rss, fds, threads))

    def read_interrupted(self):
        path = self.database.parent / "zelbo-interrupted-sales.json"
        try:
            sales = json.loads(path.read_text())
        except (OSError, ValueError):
            return
        if isinstance(sales, dict):
            sales = sales.get("sales", [])
        for sale in sales if isinstance(sales, list) else []:
            if isinstance(sale, dict) and sale.get("id"):
                self.interrupted.setdefault(sale["id"], sale)

    # --- the back office's catalogue ---------------------------------------------------------------

    def init_churn(self):
        stamp = publish.now_text()
        self.store_configuration = {
            "storeName": "Lanchonete Demonstração",
            "branding_primary_color": run_demo.PRIMARY,
            "branding_secondary_color": run_demo.SECONDARY,
            "branding_logo_image": "branding/logo.png",
            "branding_splash_image": "branding/splash.png",
        }
        self.categories = {c["id"]: dict(c, store_id=self.store, created_at=stamp) for c in self.catalogue["categories"]}
        self.products = {p["id"]: dict(p, store_id=self.store, created_at=stamp, updated_at=stamp)
                         for p in self.catalogue["products"]}
        self.new_ids = 0

    def publish_event(self, subject_tail, envelope):
        publisher = publish.Publisher(f"nats://127.0.0.1:{self.nats_port}", self.secrets["nats_token"], timeout=3)
        try:
            publisher.publish(f"store.{self.store}.{subject_tail}",
                              json.dumps(envelope, ensure_ascii=False).encode("utf-8"))
            publisher.flush()
        finally:
            publisher.close()

    def publish_full_catalogue(self):
        for category in self.categories.values():
            self.publish_event("categories.created", {"store_id": self.store, "category_id": category["id"],
                                                      "timestamp": publish.now_text(), "data": category})
        for product in self.products.values():
            self.publish_event("products.created", {"store_id": self.store, "product_id": product["id"],
                                                    "timestamp": publish.now_text(), "data": product})

    def churn_once(self):
        """One back-office change, published; the model changes only once the server took it."""
        r = self.random
        stamp = publish.now_text()
        kind = r.choices(["price", "availability", "new-product", "delete-product", "new-category",
                          "delete-category", "rename-category", "config"], [30, 20, 12, 8, 5, 3, 7, 15])[0]
        products = sorted(self.products)
        if kind in ("price", "availability", "delete-product") and not products:
            kind = "new-product"
        if kind == "price":
            product = dict(self.products[r.choice(products)], updated_at=stamp)
            product["base_price"] = round(r.uniform(3, 60), 2)
            subject, envelope = "products.updated", {"product_id": product["id"], "data": product}
            apply = lambda: self.products.__setitem__(product["id"], product)  # noqa: E731
        elif kind == "availability":
            product = dict(self.products[r.choice(products)], updated_at=stamp)
            product["available"] = not product.get("available", True) if r.random() < 0.7 else True
            subject, envelope = "products.updated", {"product_id": product["id"], "data": product}
            apply = lambda: self.products.__setitem__(product["id"], product)  # noqa: E731
        elif kind == "new-product":
            self.new_ids += 1
            categories = sorted(self.categories) or ["lanches"]
            pid = f"soak-p{self.new_ids}"
            product = {"id": pid, "store_id": self.store, "name": f"Especial {self.new_ids}",
                       "description": "Do dia", "base_price": round(r.uniform(5, 45), 2),
                       "category_ids": [r.choice(categories)], "available": True, "product_type": "simples",
                       "image_path": r.choice(list(self.catalogue["pictures"])), "created_at": stamp,
                       "updated_at": stamp}
            subject, envelope = "products.created", {"product_id": pid, "data": product}
            apply = lambda: self.products.__setitem__(pid, product)  # noqa: E731
        elif kind == "delete-product":
            pid = r.choice(products)
            subject, envelope = "products.deleted", {"product_id": pid}
            apply = lambda: self.products.pop(pid, None)  # noqa: E731
        elif kind == "new-category":
            self.new_ids += 1
            cid = f"soak-c{self.new_ids}"
            category = {"id": cid, "store_id": self.store, "name": f"Promoções {self.new_ids}",
                        "sort_order": 10 + self.new_ids, "age_restricted": False, "created_at": stamp}
            subject, envelope = "categories.created", {"category_id": cid, "data": category}
            apply = lambda: self.categories.__setitem__(cid, category)  # noqa: E731
        elif kind in ("delete-category", "rename-category"):
            added = sorted(c for c in self.categories if c.startswith("soak-c"))
            if kind == "delete-category" and added:
                cid = r.choice(added)
                subject, envelope = "categories.deleted", {"category_id": cid}
                apply = lambda: self.categories.pop(cid, None)  # noqa: E731
            else:
                kind = "rename-category"
                category = dict(self.categories[r.choice(sorted(self.categories))])
                category["name"] = category["name"].split(" ·")[0] + f" · {r.randrange(100)}"
                subject, envelope = "categories.updated", {"category_id": category["id"], "data": category}
                apply = lambda: self.categories.__setitem__(category["id"], category)  # noqa: E731
        else:
            config = dict(self.store_configuration)
            config["storeName"] = r.choice(["Lanchonete Demonstração", "Lanchonete da Praça", "Café do Largo"])
            config["branding_primary_color"] = r.choice([run_demo.PRIMARY, "#2E86AB", "#3BB273"])
            config["branding_logo_image"] = r.choice(["branding/logo.png", "branding/splash.png"])
            subject, envelope = "config.updated", {"data": config}
            apply = lambda: setattr(self, "store_configuration", config)  # noqa: E731
        envelope = {"store_id": self.store, **envelope, "timestamp": stamp}
        try:
            self.publish_event(subject, envelope)
        except (OSError, publish.NatsError):
            self.counts["churn-not-published"] = self.counts.get("churn-not-published", 0) + 1
            return
        apply()
        self.counts["churn-" + kind] = self.counts.get("churn-" + kind, 0) + 1

    # --- faults ------------------------------------------------------------------------------------

    FAULTS = {
        "nats-kill": 8, "nats-freeze": 8, "tef-refused": 10, "tef-busy": 8, "tef-garbage": 10,
        "tef-http-error": 5, "tef-slow": 8, "tef-hang": 5, "tef-down": 6, "printer-missing": 5,
        "printer-unwritable": 5,
    }

    def inject(self, kind, recoveries):
        r = self.random
        now = time.monotonic()
        if kind == "nats-kill":
            self.stop_nats(signal.SIGKILL if r.random() < 0.5 else signal.SIGTERM)
            down = r.uniform(1, 8)
            self.note(kind, f"down {down:.1f} s")
            recoveries.append((now + down, "nats-start"))
        elif kind == "nats-freeze":
            if self.nats_process.poll() is None and not self.nats_frozen:
                self.nats_process.send_signal(signal.SIGSTOP)
                self.nats_frozen = True
                frozen = r.uniform(2, 12)
                self.note(kind, f"{frozen:.1f} s")
                recoveries.append((now + frozen, "nats-thaw"))
        elif kind == "tef-refused":
            self.tef_scenario({"scenario": "refused", "delay": 0.5, "once": r.random() < 0.5})
            self.note(kind)
            recoveries.append((now + r.uniform(3, 15), "tef-approved"))
        elif kind == "tef-busy":
            self.tef_scenario({"scenario": "busy", "delay": 0, "once": True})
            self.note(kind)
            recoveries.append((now + r.uniform(3, 10), "tef-approved"))
        elif kind == "tef-garbage":
            scenario = r.choice(["malformed", "not-json", "not-object"])
            self.tef_scenario({"scenario": scenario, "delay": 0.3, "once": True})
            self.note(kind, scenario)
            recoveries.append((now + r.uniform(3, 10), "tef-approved"))
        elif kind == "tef-http-error":
            code = r.choice([500, 502, 503])
            self.tef_scenario({"scenario": "http-error", "code": code, "delay": 0.2, "once": True})
            self.note(kind, str(code))
            recoveries.append((now + r.uniform(3, 10), "tef-approved"))
        elif kind == "tef-slow":
            delay = r.uniform(5, 20)
            self.tef_scenario({"scenario": "approved", "delay": delay})
            self.note(kind, f"{delay:.1f} s per payment")
            recoveries.append((now + r.uniform(15, 40), "tef-approved"))
        elif kind == "tef-hang":
            # The reply never comes; the service is then restarted, which drops the connection.
            self.tef_scenario({"scenario": "hang", "once": True})
            hang = r.uniform(8, 20)
            self.note(kind, f"restarted after {hang:.1f} s")
            recoveries.append((now + hang, "tef-restart"))
        elif kind == "tef-down":
            self.stop_tef()
            down = r.uniform(3, 15)
            self.note(kind, f"not listening for {down:.1f} s")
            recoveries.append((now + down, "tef-start"))
        elif kind == "printer-missing":
            if self.printer_dir.exists():
                shutil.rmtree(self.printer_dir)
                self.note(kind)
                recoveries.append((now + r.uniform(5, 20), "printer-back"))
        elif kind == "printer-unwritable":
            if self.printer_port.is_file():
                self.printer_port.unlink()
                self.printer_port.mkdir()  # a directory where the port should be: cannot be written
                self.note(kind)
                recoveries.append((now + r.uniform(5, 20), "printer-back"))

    def recover(self, what):
        if what == "nats-start":
            if self.nats_process.poll() is not None:
                self.start_nats()
        elif what == "nats-thaw":
            if self.nats_frozen and self.nats_process.poll() is None:
                self.nats_process.send_signal(signal.SIGCONT)
            self.nats_frozen = False
        elif what == "tef-approved":
            self.tef_scenario({"scenario": "approved", "delay": 1.5, "once": False})
        elif what in ("tef-restart", "tef-start"):
            self.stop_tef()
            self.start_tef()
        elif what == "printer-back":
            if self.printer_port.is_dir():
                self.printer_port.rmdir()
            self.printer_dir.mkdir(parents=True, exist_ok=True)
            self.printer_port.touch()

    def recover_all(self, recoveries):
        for _, what in sorted(recoveries):
            self.recover(what)
        recoveries.clear()
        if self.nats_process.poll() is not None:
            self.start_nats()
        if self.nats_frozen:
            self.recover("nats-thaw")
        if self.tef_process.poll() is not None:
            self.start_tef()
        self.tef_scenario({"scenario": "approved", "delay": 1.5, "once": False})
        self.recover("printer-back")

    def approvals(self):
        if not self.approvals_log.exists():
            return []
        return [json.loads(line) for line in self.approvals_log.read_text().splitlines() if line.strip()]

    # --- the run ---------------------------------------------------------------------------------

    def journal_has_approval(self):
        try:
            attempt = json.loads((self.database.parent / "zelbo-payment-attempt.json").read_text())
        except (OSError, ValueError):
            return False
        return isinstance(attempt, dict) and bool(attempt.get("tef"))

    def play(self):
        duration = self.args.minutes * 60
        begin = time.monotonic()
        end = begin + duration
        quiet_from = end - duration * self.profile["quiet_tail"]
        r = self.random
        recoveries = []
        next_fault = begin + r.uniform(*self.profile["fault_every"])
        next_churn = begin + r.uniform(*self.profile["churn_every"])
        next_kill = begin + r.uniform(*self.profile["kill_every"])
        next_sample = begin
        approvals_seen = len(self.approvals())
        armed_until = 0.0
        armed_on = None
        while True:
            now = time.monotonic()
            if now >= end:
                break
            self.check_kiosk_alive()
            if now >= next_sample:
                self.sample()
                self.read_interrupted()
                next_sample = now + 2
            for when, what in sorted(recoveries):
                if when <= now:
                    recoveries.remove((when, what))
                    self.recover(what)
            if now >= next_churn:
                if self.nats_process.poll() is None and not self.nats_frozen:
                    self.churn_once()
                next_churn = now + r.uniform(*self.profile["churn_every"])
            if now >= next_fault and now < quiet_from:
                kinds = list(self.FAULTS)
                self.inject(r.choices(kinds, [self.FAULTS[k] for k in kinds])[0], recoveries)
                next_fault = now + r.uniform(*self.profile["fault_every"])
            if now >= next_kill and now < quiet_from:
                if r.random() < 0.6:
                    # Right after the next approval, either as the simulator gives it (written to its
                    # log, the reply on its way) or once the kiosk's payment journal holds it (the
                    # order is being recorded and published).
                    armed_on = r.choice(["approval-given", "approval-journaled"])
                    armed_until = now + 90
                    approvals_seen = len(self.approvals())
                    self.note("kiosk-kill-armed", armed_on)
                else:
                    self.kill_kiosk("at a random moment")
                    time.sleep(r.uniform(0.5, 3))
                    self.start_kiosk()
                next_kill = now + r.uniform(*self.profile["kill_every"])
            if armed_until:
                hit = (len(self.approvals()) > approvals_seen if armed_on == "approval-given"
                       else self.journal_has_approval())
                if hit:
                    self.kill_kiosk("right after the TEF approval (" + armed_on + ")")
                    self.counts["kill-" + armed_on] = self.counts.get("kill-" + armed_on, 0) + 1
                    armed_until = 0.0
                    time.sleep(r.uniform(0.5, 2))
                    self.start_kiosk()
                elif now > armed_until:
                    armed_until = 0.0
            time.sleep(0.005 if armed_until else 0.05)
        self.note("chaos-over", "every fault lifted; catching up")
        self.recover_all(recoveries)

    def settle(self, timeout):
        """Waits until every order is synced and the catalogue matches, or timeout; the kiosk keeps
        playing customers meanwhile, with every peer healthy."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.check_kiosk_alive()
            self.sample()
            try:
                unsynced = self.query("SELECT count(*) FROM orders WHERE synced_at IS NULL")[0][0]
                catalogue = self.catalogue_differences()
            except sqlite3.Error:
                unsynced, catalogue = None, ["database busy"]
            if unsynced == 0 and not catalogue:
                return True
            time.sleep(1)
        return False

    def query(self, sql, params=()):
        connection = sqlite3.connect(f"file:{self.database}?mode=ro", uri=True, timeout=10)
        try:
            return connection.execute(sql, params).fetchall()
        finally:
            connection.close()

    def catalogue_differences(self):
        differences = []
        products = {row[0]: row[1:] for row in self.query(
            "SELECT id, name, base_price, available, category_ids FROM products")}
        for pid, product in self.products.items():
            stored = products.get(pid)
            expected = (product["name"], float(product["base_price"]), bool(product.get("available", True)),
                        sorted(product.get("category_ids", [])))
            if stored is None:
                differences.append(f"product {pid} missing")
            elif (stored[0], float(stored[1]), bool(stored[2]), sorted(json.loads(stored[3] or "[]"))) != expected:
                differences.append(f"product {pid}: kiosk {stored} back office {expected}")
        differences += [f"product {pid} deleted by the back office still stored" for pid in products
                        if pid not in self.products]
        categories = {row[0]: row[1:] for row in self.query("SELECT id, name, sort_order FROM categories")}
        for cid, category in self.categories.items():
            stored = categories.get(cid)
            if stored is None:
                differences.append(f"category {cid} missing")
            elif stored != (category["name"], category.get("sort_order") or 0):
                differences.append(f"category {cid}: kiosk {stored} back office {category['name']}")
        differences += [f"category {cid} deleted by the back office still stored" for cid in categories
                        if cid not in self.categories]
        config = self.query("SELECT store_configuration FROM zelbo_config")
        if not config or json.loads(config[0][0]) != self.store_configuration:
            differences.append(f"store configuration: kiosk {config[0][0] if config else None}")
        return differences

    def stream_orders(self):
        """Every message of the store's orders stream: (order id, message id, order number)."""
        connection = jetstream.Connection(f"nats://127.0.0.1:{self.nats_port}", self.secrets["nats_token"], 10)
        name = jetstream.stream_prefix(self.store) + "_ORDERS"
        info = connection.request(f"$JS.API.STREAM.INFO.{name}", {})
        state = info.get("state", {})
        orders = []
        for seq in range(state.get("first_seq", 1), state.get("last_seq", 0) + 1):
            answer = connection.request(f"$JS.API.STREAM.MSG.GET.{name}", {"seq": seq})
            message = answer.get("message")
            if not message:
                continue
            headers = base64.b64decode(message.get("hdrs", "")).decode(errors="replace")
            msg_id = next((h.split(":", 1)[1].strip() for h in headers.split("\r\n")
                           if h.lower().startswith("nats-msg-id:")), None)
            order = json.loads(base64.b64decode(message["data"]))["order"]
            orders.append((order["id"], msg_id, order["order_number"]))
        return orders

    # --- the verdict -----------------------------------------------------------------------------

    def verdict(self, settled):
        report = {"seed": self.args.seed, "profile": self.args.profile,
                  "minutes": round((time.monotonic() - self.started) / 60, 1), "settled": settled}
        breaches = []
        orders = self.query("SELECT id, order_number, total_amount, payment_method, synced_at, tef_data FROM orders")
        approvals = self.approvals()
        self.read_interrupted()
        sales = list(self.interrupted.values())

        def tef_of(text):
            try:
                tef = json.loads(text or "{}")
                return str(tef.get("sequencial")), tef.get("nsuTransacao")
            except ValueError:
                return None, None

        by_key = {}
        for row in orders:
            by_key.setdefault(tef_of(row[5]), []).append(row)
        approval_keys = {(a["sequencial"], a["nsu"]) for a in approvals}
        used_sales = set()
        excused, lost, doubled = [], [], []
        for approval in approvals:
            key = (approval["sequencial"], approval["nsu"])
            rows = by_key.get(key, [])
            if len(rows) == 1:
                continue
            if len(rows) > 1:
                doubled.append({"approval": approval, "orders": [r[1] for r in rows]})
                continue
            sale = self._interrupted_for(approval, sales, used_sales)
            if sale:
                used_sales.add(sale["id"])
                excused.append({"approval": approval, "interrupted_sale": sale.get("id")})
            else:
                lost.append(approval)
        orphans = [r[1] for r in orders if tef_of(r[5]) not in approval_keys]
        report["approvals"] = len(approvals)
        report["orders"] = len(orders)
        report["approvals_reported_as_interrupted"] = len(excused)
        report["interrupted_sales_reported"] = len(sales)
        report["approvals_without_order_or_report"] = lost
        report["approvals_with_more_than_one_order"] = doubled
        report["orders_without_approval"] = orphans
        if lost:
            breaches.append(f"{len(lost)} approval(s) with neither an order nor an interrupted-sale report")
        if doubled:
            breaches.append(f"{len(doubled)} approval(s) with more than one order")
        if orphans:
            breaches.append(f"{len(orphans)} order(s) without an approval")

        # The back office: the orders stream (one message per order id) and the live subscriber.
        try:
            stream = self.stream_orders()
        except (OSError, ValueError, jetstream.NatsError) as error:
            stream = []
            breaches.append(f"the orders stream could not be read: {error}")
        live = list(self.listener.received)
        received_ids = {o[0] for o in stream} | {o[1] for o in live}
        numbers = {}
        for _, order_id, number in live:
            numbers.setdefault(number, set()).add(order_id)
        for order_id, msg_id, number in stream:
            numbers.setdefault(number, set()).add(order_id)
            if msg_id != order_id:
                breaches.append(f"stream message of order {number}: message id {msg_id} is not the order id")
        not_received = [r[1] for r in orders if r[0] not in received_ids]
        changing_ids = {n: sorted(ids) for n, ids in numbers.items() if len(ids) > 1}
        stream_ids = [o[0] for o in stream]
        report["back_office"] = {
            "stream_messages": len(stream), "stream_distinct_orders": len(set(stream_ids)),
            "live_messages": len(live), "live_distinct_orders": len({o[1] for o in live}),
            "repeats_heard_live": len(live) - len({o[1] for o in live}),
            "unreadable_live_messages": self.listener.unreadable,
        }
        report["orders_not_received_by_back_office"] = not_received
        report["unsynced_orders_at_end"] = sum(1 for r in orders if r[4] is None)
        if not_received:
            breaches.append(f"{len(not_received)} order(s) never reached the back office")
        if changing_ids:
            breaches.append(f"order numbers sent under more than one order id: {changing_ids}")
        if len(stream_ids) != len(set(stream_ids)):
            breaches.append("the orders stream holds an order id twice")
        unknown = {o[0] for o in stream} - {r[0] for r in orders}
        if unknown:
            breaches.append(f"{len(unknown)} order(s) in the stream that the kiosk has no row for")

        differences = self.catalogue_differences()
        report["catalogue_differences"] = differences[:20]
        if differences:
            breaches.append(f"the kiosk's catalogue differs from the back office's in {len(differences)} place(s)")

        report["resources"] = self.resources(breaches)
        report["logs"] = self.logs(breaches)
        report["kills"] = self.kills
        report["unexpected_exits"] = self.unexpected_exits
        if self.unexpected_exits:
            breaches.append(f"{len(self.unexpected_exits)} kiosk exit(s) that were not injected")
        report["driver"] = dict(self.driver)
        report["driver_stuck"] = [e for _, e in self.stuck_events][:20]
        if self.driver["journeys"] == 0 or self.driver["approved"] == 0:
            breaches.append("no journey reached an approved payment")
        report["faults"] = {k: v for k, v in sorted(self.counts.items())}
        report["breaches"] = breaches
        return report

    @staticmethod
    def _interrupted_for(approval, sales, used):
        for sale in sales:
            if sale["id"] in used:
                continue
            tef = sale.get("tef") or {}
            if tef and str(tef.get("sequencial")) == approval["sequencial"] and tef.get("nsuTransacao") == approval["nsu"]:
                return sale
        # Killed after the approval was sent but before the kiosk kept it: the journal knows the
        # attempt (amount) and not its transaction.
        for sale in sales:
            if sale["id"] in used or sale.get("tef"):
                continue
            if round(float(sale.get("amount", 0)) * 100) == approval["valor"]:
                return sale
        return None

    def resources(self, breaches):
        warmup = self.profile["warmup"]
        best = None
        for run in self.kiosk_runs:
            samples = [s for s in run["samples"] if s[0] - run["started"] >= warmup]
            if len(samples) >= 5 and (best is None or samples[-1][0] - samples[0][0] > best[-1][0] - best[0][0]):
                best = samples
        result = {"warmup_s": warmup, "kiosk_starts": len(self.kiosk_runs)}
        if not best:
            breaches.append("no kiosk run lasted long enough to measure its resources")
            return result
        t0 = best[0][0]
        result["measured_s"] = round(best[-1][0] - t0)
        limits = {"rss_mb_per_hour": 1, "fds_per_hour": 2, "threads_per_hour": 3}
        for name, index in limits.items():
            scale = 1024 if name == "rss_mb_per_hour" else 1
            slope = slope_per_hour([(s[0] - t0, s[index] / scale) for s in best])
            result[name] = round(slope, 1) if slope is not None else None
            if slope is not None and slope > self.profile[name]:
                breaches.append(f"{name.replace('_', ' ')}: {slope:.1f} (limit {self.profile[name]})")
        result["rss_mb_first_last"] = [round(best[0][1] / 1024, 1), round(best[-1][1] / 1024, 1)]
        result["fds_first_last"] = [best[0][2], best[-1][2]]
        result["threads_first_last"] = [best[0][3], best[-1][3]]
        return result

    def logs(self, breaches):
        folder = self.home / ".local" / "share" / "Zelbo" / "zelbo-kiosk" / "logs"
        files = sorted(folder.glob("zelbo.log*")) if folder.exists() else []
        sizes = {f.name: f.stat().st_size for f in files}
        cap, kept = 2 * 1024 * 1024, 5
        if not files:
            breaches.append("no log file was written")
        if len(files) > kept:
            breaches.append(f"{len(files)} log files (at most {kept})")
        over = {n: s for n, s in sizes.items() if s > cap + 4096}
        if over:
            breaches.append(f"log files over their cap: {over}")
        return {"files": sizes, "total_bytes": sum(sizes.values())}


def print_report(report):
    d = report["driver"]
    print("\n=== soak run: figures ===")
    print(f"seed {report['seed']}, profile {report['profile']}, {report['minutes']} min, "
          f"caught up at the end: {report['settled']}")
    print(f"journeys {d['journeys']} (languages {d['languages']}), payments asked {d['pay']} {d['methods']}, "
          f"approved on screen {d['approved']}, declined {d['declined']}, walked away {d['walkaway']}, "
          f"back from payment {d['back-from-payment']}, searches {d['search']}, driver stuck {d['stuck']}")
    print(f"TEF approvals {report['approvals']}, order rows {report['orders']}, approvals reported as interrupted "
          f"sales {report['approvals_reported_as_interrupted']} (interrupted sales reported {report['interrupted_sales_reported']})")
    print(f"back office: {report['back_office']}")
    print(f"kiosk kills {report['kills']}, starts {report['resources'].get('kiosk_starts')}, "
          f"unexpected exits {len(report['unexpected_exits'])}")
    print("faults and churn: " + ", ".join(f"{k} {v}" for k, v in report["faults"].items()))
    print(f"resources: {report['resources']}")
    print(f"logs: {report['logs']}")
    checks = [
        ("every approval has exactly one order or an interrupted-sale report",
         not report["approvals_without_order_or_report"] and not report["approvals_with_more_than_one_order"]),
        ("no order without an approval", not report["orders_without_approval"]),
        ("every order reached the back office; repeats carry the same id",
         not report["orders_not_received_by_back_office"] and not any("order id" in b for b in report["breaches"])),
        ("catalogue equals the back office's", not report["catalogue_differences"]),
        ("memory, files, threads flat", not any("per hour" in b or "resources" in b for b in report["breaches"])),
        ("log files within their cap", not any("log file" in b for b in report["breaches"])),
        ("no crash but the injected kills", not report["unexpected_exits"]),
    ]
    for text, ok in checks:
        print(f"  [{'ok' if ok else 'BREACH'}] {text}")
    for breach in report["breaches"]:
        print(f"BREACH: {breach}")
    print("PASS" if not report["breaches"] else "FAIL")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="the build folder (tools/soak/zelbo-soak-kiosk, tools/demo/...)")
    parser.add_argument("--minutes", type=float, default=3, help="how long the faults go on (default 3)")
    parser.add_argument("--seed", type=int, default=None, help="the schedule's seed (default: random, printed)")
    parser.add_argument("--profile", choices=sorted(PROFILES), default="ci",
                        help="fault rates and resource thresholds: ci (short, gross leaks only) or long")
    parser.add_argument("--dir", help="the run's folder (default: a new temporary one, removed on success)")
    parser.add_argument("--report", help="write the figures as JSON to this file")
    parser.add_argument("--warmup", type=float, help="seconds of each kiosk run left out of the resource fit "
                        "(default: the profile's)")
    parser.add_argument("--catch-up", type=float, default=90, help="seconds allowed to catch up at the end")
    args = parser.parse_args()
    if args.seed is None:
        args.seed = random.randrange(1 << 31)
    folder = args.dir or tempfile.mkdtemp(prefix="zelbo-soak-")
    print(f"soak run: seed {args.seed}, profile {args.profile}, {args.minutes} min, folder {folder}", flush=True)
    soak = Soak(args, folder)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    report = None
    try:
        soak.init_churn()
        soak.start_nats()
        soak.create_streams()
        soak.start_s3()
        soak.start_tef()
        soak.configure()
        soak.listener = BackOfficeListener(soak.nats_port, soak.secrets["nats_token"], f"store.{soak.store}.orders.created")
        soak.listener.start()
        soak.listener.connected.wait(10)
        soak.publish_full_catalogue()
        soak.start_kiosk()
        soak._wait(lambda: soak.subscribed_at, 60, "the kiosk's NATS subscription")
        soak.play()
        settled = soak.settle(args.catch_up)
        report = soak.verdict(settled)
    except (RuntimeError, OSError, subprocess.CalledProcessError, publish.NatsError) as error:
        print(f"soak: {error}", file=sys.stderr)
        return 2
    except KeyboardInterrupt:
        return 130
    finally:
        if soak.kiosk is not None and soak.kiosk.poll() is None:
            soak.kiosk.kill()
            soak.kiosk.wait()
        if getattr(soak, "listener", None):
            soak.listener.stopping.set()
        soak.stop_tef()
        if soak.nats_process:
            soak.stop_nats(signal.SIGTERM)
        soak.stop()
    print_report(report)
    if args.report:
        Path(args.report).write_text(json.dumps(report, indent=2, ensure_ascii=False))
    if report["breaches"]:
        print(f"the run's folder is kept: {folder} (kiosk-console.log, tef-approvals.jsonl, home/)")
        return 1
    if not args.dir:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
