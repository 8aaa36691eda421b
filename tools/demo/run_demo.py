#!/usr/bin/env python3
"""Runs the kiosk inside a local demo environment, all on 127.0.0.1:

  - nats-server with token authentication, standing in for the back office's event bus;
  - the S3 server (tools/s3-server) with the demo pictures and the shop's branding;
  - the TEF simulator (tools/tef-simulator), approving payments after a short pause;
  - a kiosk home of its own (its database, picture cache and receipts stay in the demo folder),
    configured for the demo store by zelbo-demo-config;
  - once the kiosk listens to its store, the demo catalogue is published as back-office events
    (tools/back-office/publish.py), so it arrives through the kiosk's real NATS path.

Receipts are written to DEMO/receipts.bin (raw printer bytes). Everything stops with the kiosk.

  run_demo.py --build BUILD_DIR [--demo-dir DIR] [--smoke] [--kiosk PROGRAM] [-- KIOSK ARGUMENTS]

--smoke runs the kiosk on the offscreen platform, waits until the whole catalogue is stored and the
TEF service was initialised, then stops it: the check that the environment works end to end.
"""

import argparse
import json
import os
import secrets
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(ROOT / "tools" / "back-office"))

import pictures  # noqa: E402
import publish  # noqa: E402

BUCKET = "foodservice"
PRIMARY, SECONDARY = "#E4572E", "#29335C"


class Demo:
    def __init__(self, build, demo_dir):
        self.build = Path(build)
        self.dir = Path(demo_dir)
        self.home = self.dir / "home"
        self.run = self.dir / "run"
        self.processes = []
        self.catalogue = json.loads((HERE / "catalogue.json").read_text(encoding="utf-8"))
        self.store = self.catalogue["store_id"]
        self.secrets = self._secrets()

    def _secrets(self):
        """Keys of this demo folder, made once and kept owner-only beside its database."""
        path = self.dir / "secrets.json"
        if path.exists():
            return json.loads(path.read_text())
        self.dir.mkdir(parents=True, exist_ok=True)
        values = {name: secrets.token_hex(16) for name in ("nats_token", "s3_access", "s3_secret", "tef_key")}
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        with os.fdopen(fd, "w") as f:
            json.dump(values, f)
        return values

    # --- peers -----------------------------------------------------------------------------------

    def _start(self, args, **kwargs):
        process = subprocess.Popen(args, **kwargs)
        self.processes.append(process)
        return process

    def start_nats(self):
        ports_dir = self.run / "nats"
        ports_dir.mkdir(parents=True, exist_ok=True)
        for old in ports_dir.glob("*.ports"):
            old.unlink()
        server = next((p for p in ("/usr/sbin/nats-server", "/usr/bin/nats-server") if os.path.exists(p)), "nats-server")
        process = self._start([server, "-a", "127.0.0.1", "-p", "-1", "-m", "-1", "--ports_file_dir", str(ports_dir),
                               "--auth", self.secrets["nats_token"]],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        ports_file = ports_dir / f"nats-server_{process.pid}.ports"
        ports = self._wait(lambda: ports_file.exists() and json.loads(ports_file.read_text() or "{}"), 10, "nats-server")
        self.nats_port = int(ports["nats"][0].rsplit(":", 1)[1])
        self.monitor_port = int(ports["monitoring"][0].rsplit(":", 1)[1])

    def start_s3(self):
        folder = self.dir / "pictures"
        folder.mkdir(parents=True, exist_ok=True)
        manifest = []

        def add(key, data):
            file = folder / key.replace("/", "_")
            if not file.exists():
                file.write_bytes(data)
            manifest.append({"bucket": BUCKET, "key": key, "file": str(file), "contentType": "image/png"})

        for key, colour in self.catalogue["pictures"].items():
            add(key, pictures.plate(colour))
        add("branding/logo.png", pictures.logo(PRIMARY, SECONDARY))
        add("branding/splash.png", pictures.splash(PRIMARY, SECONDARY))
        manifest.append({"bucket": BUCKET, "key": "__health_check__", "text": "ok"})
        manifest_file = self.run / "s3-manifest.json"
        manifest_file.write_text(json.dumps(manifest))
        storage = self.run / "s3"
        storage.mkdir(parents=True, exist_ok=True)
        process = self._start(["node", str(ROOT / "tools" / "s3-server" / "server.js"), "--bucket", BUCKET,
                               "--access-key", self.secrets["s3_access"], "--secret-key", self.secrets["s3_secret"],
                               "--directory", str(storage), "--seed", str(manifest_file)],
                              stdout=subprocess.PIPE, text=True)
        line = process.stdout.readline().strip()
        if not line.isdigit():
            raise RuntimeError("the S3 server did not start")
        self.s3_port = int(line)

    def start_tef(self):
        process = self._start([sys.executable, str(ROOT / "tools" / "tef-simulator" / "tef_simulator.py"),
                               "--port", "0", "--api-key", self.secrets["tef_key"]],
                              stdout=subprocess.PIPE, text=True)
        line = process.stdout.readline().strip()
        if "http://" not in line:
            raise RuntimeError("the TEF simulator did not start")
        self.tef_url = line[line.index("http://"):]

    # --- kiosk -----------------------------------------------------------------------------------

    def kiosk_environment(self, smoke):
        env = dict(os.environ)
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DOCUMENTS_DIR"):
            env.pop(name, None)
        env["HOME"] = str(self.home)
        env["ZELBO_TEF_URL"] = self.tef_url
        env["ZELBO_TEF_API_KEY"] = self.secrets["tef_key"]
        if smoke:
            env["QT_QPA_PLATFORM"] = "offscreen"
        return env

    def configure(self):
        documents = self.home / "Documents"
        documents.mkdir(parents=True, exist_ok=True)
        store_configuration = {
            "storeName": "Lanchonete Demonstração",
            "branding_primary_color": PRIMARY,
            "branding_secondary_color": SECONDARY,
            "branding_logo_image": "branding/logo.png",
            "branding_splash_image": "branding/splash.png",
        }
        env = dict(os.environ,
                   ZELBO_DEMO_STORE_ID=self.store,
                   ZELBO_DEMO_API_KEY=self.secrets["nats_token"],
                   ZELBO_DEMO_NATS_URL=f"nats://127.0.0.1:{self.nats_port}",
                   ZELBO_DEMO_STORE_CONFIGURATION=json.dumps(store_configuration, ensure_ascii=False),
                   ZELBO_DEMO_MINIO_ENDPOINT=f"127.0.0.1:{self.s3_port}",
                   ZELBO_DEMO_MINIO_ACCESS_KEY=self.secrets["s3_access"],
                   ZELBO_DEMO_MINIO_SECRET_KEY=self.secrets["s3_secret"],
                   ZELBO_DEMO_MINIO_BUCKET=BUCKET,
                   ZELBO_DEMO_PRINTER_PORT=str(self.dir / "receipts.bin"))
        subprocess.run([str(self.build / "tools" / "demo" / "zelbo-demo-config"), str(documents / "zelbo.db")],
                       env=env, check=True)

    def subscribed(self):
        # The seven catalogue subjects come first; the kiosk's commands subject follows them.
        with urllib.request.urlopen(f"http://127.0.0.1:{self.monitor_port}/connz", timeout=2) as reply:
            connections = json.load(reply).get("connections", [])
        return any(c.get("name") == f"zelbo-{self.store}" and c.get("subscriptions", 0) >= 7 for c in connections)

    def publish_catalogue(self):
        publisher = publish.Publisher(f"nats://127.0.0.1:{self.nats_port}", self.secrets["nats_token"])
        count = 0
        for subject, envelope in publish.catalogue_events(self.catalogue):
            publisher.publish(subject, json.dumps(envelope, ensure_ascii=False).encode("utf-8"))
            count += 1
        publisher.flush()
        publisher.close()
        return count

    # --- helpers ---------------------------------------------------------------------------------

    @staticmethod
    def _wait(check, seconds, what):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                value = check()
            except (OSError, ValueError):
                value = None
            if value:
                return value
            time.sleep(0.1)
        raise RuntimeError(f"{what} did not come up within {seconds} s")

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        for process in reversed(self.processes):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="the build folder (with src/zelbo-kiosk)")
    parser.add_argument("--demo-dir", default=os.environ.get("ZELBO_DEMO_DIR") or str(ROOT / ".demo"))
    parser.add_argument("--smoke", action="store_true", help="check the environment end to end, headless")
    parser.add_argument("--kiosk", help="the program to run in place of the kiosk (e.g. the screenshot tool)")
    parser.add_argument("kiosk_args", nargs="*", help="arguments for the kiosk (after --)")
    args = parser.parse_args()

    demo_dir = args.demo_dir
    if args.smoke:
        demo_dir = tempfile.mkdtemp(prefix="zelbo-demo-")
    demo = Demo(args.build, demo_dir)
    # Ctrl+C or a terminating signal stops the peers as well.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    kiosk = None
    try:
        demo.start_nats()
        demo.start_s3()
        demo.start_tef()
        demo.configure()
        print(f"Demo environment: NATS 127.0.0.1:{demo.nats_port}, S3 127.0.0.1:{demo.s3_port}, "
              f"TEF {demo.tef_url}, folder {demo.dir}", flush=True)

        kiosk_program = args.kiosk or str(demo.build / "src" / "zelbo-kiosk")
        kiosk_command = [kiosk_program, *args.kiosk_args]
        if args.smoke:
            kiosk = subprocess.Popen(kiosk_command, env=demo.kiosk_environment(True), stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT)
        else:
            kiosk = subprocess.Popen(kiosk_command, env=demo.kiosk_environment(False))

        Demo._wait(lambda: kiosk.poll() is not None or demo.subscribed(), 30, "the kiosk's NATS subscription")
        if kiosk.poll() is None:
            count = demo.publish_catalogue()
            print(f"Demo catalogue published: {count} events", flush=True)

        if not args.smoke:
            return kiosk.wait()
        return smoke_check(kiosk, len(demo.catalogue["products"]))
    except (RuntimeError, OSError, subprocess.CalledProcessError, publish.NatsError) as error:
        print(f"demo: {error}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        return 130
    finally:
        if kiosk is not None and kiosk.poll() is None:
            kiosk.terminate()
            try:
                kiosk.wait(timeout=10)
            except subprocess.TimeoutExpired:
                kiosk.kill()
        demo.stop()
        if args.smoke:
            shutil.rmtree(demo_dir, ignore_errors=True)


def smoke_check(kiosk, products):
    """Reads the kiosk's console until the catalogue is stored and TEF answered, or 60 s pass."""
    needed = {"TEF initialized successfully", "✅ Subscribed to store.loja-demo events"}
    inserted = 0
    deadline = time.monotonic() + 60
    seen = []
    pending = b""
    while time.monotonic() < deadline and kiosk.poll() is None:
        ready, _, _ = select.select([kiosk.stdout], [], [], 0.2)
        if not ready:
            continue
        chunk = os.read(kiosk.stdout.fileno(), 65536)
        if not chunk:
            break
        *lines, pending = (pending + chunk).split(b"\n")
        for raw in lines:
            line = raw.decode("utf-8", errors="replace")
            seen.append(line)
            needed.discard(line)
            if line.startswith("✅ Inserted product "):
                inserted += 1
        if not needed and inserted == products:
            print(f"demo smoke check: {inserted} products stored, TEF initialised, NATS subscribed")
            return 0
    print("demo smoke check failed; missing: " + ", ".join(sorted(needed))
          + f"; products stored: {inserted} of {products}", file=sys.stderr)
    print("\n".join(seen[-40:]), file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
