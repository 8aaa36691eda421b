#!/usr/bin/env python3
"""A stand-in for the shop's TEF payment service, for tests and the local demo.

Serves "/init", "/pagamento", "/status" and "/health" over HTTP with JSON bodies, checks the
"X-API-Key" header, and answers payments with realistic transaction data. What it answers is
chosen by a scenario, set on the command line or at run time with POST /_scenario.

Standard library only. Binds 127.0.0.1 by default and prints its address on the first line of
standard output: "TEF simulator listening on http://127.0.0.1:<port>".
"""

import argparse
import datetime
import json
import os
import random
import select
import socket
import sys
import threading
import time
from http import HTTPStatus
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

SERVICE_PATHS = ("/init", "/pagamento", "/status", "/health")

SCENARIOS = {
    "approved": "payments are approved and confirmed",
    "approved-unconfirmed": "payments are approved but the service reports confirmada false",
    "refused": "the acquirer refuses: resultadoTransacao other than \"0\" with a message",
    "failed": "sucesso false with a message (e.g. cancelled on the pinpad)",
    "busy": "HTTP 409: another operation is in progress",
    "http-error": "any HTTP status given by \"code\" (default 500)",
    "hang": "reads the request and never answers",
    "drop": "reads the request and closes the connection without answering",
    "malformed": "200 with a JSON content type and a truncated JSON body",
    "not-json": "200 with an HTML body",
    "not-object": "200 with a JSON array",
    "wrong-types": "a transaction member sent as a number (valorTotal 1000)",
    "no-resposta-lib": "sucesso true without \"respostaLib\"",
    "no-tef": "sucesso true with \"respostaLib\" but no \"tef\"",
}

# Scenarios that only shape a payment's outcome; the other paths answer normally under them.
PAYMENT_ONLY = {"approved", "approved-unconfirmed", "refused", "wrong-types", "no-resposta-lib", "no-tef"}

DEFAULT_PATHS = ["/pagamento"]

BRANDS = {
    "credito": [("MASTERCARD", "516292"), ("VISA", "453211"), ("ELO", "636368")],
    "debito": [("MAESTRO", "502121"), ("VISA ELECTRON", "491761"), ("ELO DEBITO", "650485")],
}
PROVIDERS = ["REDE", "CIELO", "GETNET", "STONE"]

REFUSALS = [
    ("51", "SALDO INSUFICIENTE"),
    ("05", "TRANSACAO NEGADA"),
    ("55", "SENHA INVALIDA"),
]


def cnpj_with_check_digits(base12):
    """A well-formed CNPJ (with its two check digits) from twelve digits."""
    digits = [int(c) for c in base12]
    for weights in ([5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2], [6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2]):
        total = sum(d * w for d, w in zip(digits, weights))
        rest = total % 11
        digits.append(0 if rest < 2 else 11 - rest)
    s = "".join(str(d) for d in digits)
    return f"{s[0:2]}.{s[2:5]}.{s[5:8]}/{s[8:12]}-{s[12:14]}"


ACQUIRER_CNPJ = cnpj_with_check_digits("012345670001")


def money_text(centavos):
    """1234 -> "12,34" (Brazilian decimal comma)."""
    return f"{centavos // 100},{centavos % 100:02d}"


def voucher(copy_name, store, data, centavos):
    """A TEF voucher text, lines ended by CR LF, as the service hands it over for printing."""
    lines = [
        f"{data['nomeProvedor']:^40}".rstrip(),
        f"{copy_name:^40}".rstrip(),
        store,
        "CNPJ CRED: " + data["cnpjCredenciadora"],
        "",
        data["nomeProduto"],
    ]
    if data.get("panMascarado"):
        lines.append(f"{data['nomeBandeira']}  {data['panMascarado']}")
    lines += [
        "DATA/HORA: " + data["dataHoraTransacao"],
        "NSU: " + data["nsuTransacao"] + "   AUT: " + data["codigoAutorizacao"],
        "",
        "VALOR APROVADO: R$ " + money_text(centavos),
        "",
    ]
    if copy_name == "VIA CLIENTE":
        lines.append("TRANSACAO AUTORIZADA MEDIANTE")
        lines.append("USO DE SENHA PESSOAL")
    else:
        lines.append("RECONHECO E PAGAREI A IMPORTANCIA ACIMA")
    return "\r\n".join(lines) + "\r\n"


class Simulator:
    """State shared by the request handlers: the scenario, the payment counter and a request log."""

    def __init__(self, api_key, scenario, delay, message, code, paths, approvals_log=None):
        self.api_key = api_key
        self.approvals_log = approvals_log
        self.lock = threading.Lock()
        self.payment_lock = threading.Lock()
        self.sequencial = 0
        self.requests = []
        self.defaults = {
            "scenario": scenario,
            "delay": delay,
            "message": message,
            "code": code,
            "paths": list(paths),
            "once": False,
            "healthStatus": "ok",
            "statusText": "pronto",
        }
        self.config = dict(self.defaults)
        self.closing = threading.Event()

    def set_scenario(self, update):
        with self.lock:
            config = dict(self.defaults)
            config.update(update)
            if config["scenario"] not in SCENARIOS:
                raise ValueError("unknown scenario: " + str(config["scenario"]))
            for path in config["paths"]:
                if path not in SERVICE_PATHS:
                    raise ValueError("unknown path: " + str(path))
            self.config = config
            return dict(config)

    def reset(self):
        with self.lock:
            self.config = dict(self.defaults)
            self.requests = []

    def scenario_for(self, path):
        """The configuration that applies to one request on path (a "once" scenario is used up)."""
        with self.lock:
            config = dict(self.config)
            if path in config["paths"] and config["once"]:
                self.config = dict(self.defaults)
        if path not in config["paths"]:
            config["scenario"] = "approved"
            config["delay"] = self.defaults["delay"] if path == "/pagamento" else 0
        return config

    def record(self, entry):
        with self.lock:
            self.requests.append(entry)

    def log_approval(self, tipo, valor, sequencial, data):
        """Appends one approval to the approvals log (when there is one), on disk before the reply goes."""
        if not self.approvals_log:
            return
        entry = {"at": time.time(), "tipo": tipo, "valor": valor, "sequencial": str(sequencial),
                 "nsu": data.get("nsuTransacao"), "autorizacao": data.get("codigoAutorizacao")}
        line = json.dumps(entry) + "\n"
        with self.lock:
            with open(self.approvals_log, "a", encoding="utf-8") as log:
                log.write(line)
                log.flush()
                os.fsync(log.fileno())

    def next_sequencial(self):
        with self.lock:
            self.sequencial += 1
            return self.sequencial


def transaction(tipo, centavos, sequencial, approved=True, refusal=None):
    now = datetime.datetime.now()
    data = {
        "resultadoTransacao": "0" if approved else refusal[0],
        "mensagemResultado": "TRANSACAO APROVADA" if approved else refusal[1],
        "nsuTransacao": f"{random.randint(0, 999999999):09d}",
        "formaPagamento": "A VISTA",
        "cnpjCredenciadora": ACQUIRER_CNPJ,
        "valorTotal": money_text(centavos),
        "nomeProvedor": random.choice(PROVIDERS),
        "dataHoraTransacao": now.strftime("%d/%m/%Y %H:%M:%S"),
        "sequencial": str(sequencial),
    }
    if tipo == "pix":
        data["nomeBandeira"] = "PIX"
        data["nomeProduto"] = "PIX"
    else:
        brand, bin6 = random.choice(BRANDS[tipo])
        data["nomeBandeira"] = brand
        data["tipoCartao"] = "CREDITO" if tipo == "credito" else "DEBITO"
        data["nomeProduto"] = ("CREDITO" if tipo == "credito" else "DEBITO") + " A VISTA"
        data["panMascarado"] = bin6 + "******" + f"{random.randint(0, 9999):04d}"
    if approved:
        data["codigoAutorizacao"] = "".join(random.choice("0123456789ABCDEF") for _ in range(6))
        data["comprovanteDiferenciadoLoja"] = voucher("VIA ESTABELECIMENTO", "LOJA 01 - TERMINAL", data, centavos)
        data["comprovanteDiferenciadoPortador"] = voucher("VIA CLIENTE", "LOJA 01 - TERMINAL", data, centavos)
    return data


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "TefSimulator/1.0"

    @property
    def sim(self):
        return self.server.simulator

    def log_message(self, format, *args):  # noqa: A002 - signature of the base class
        if self.server.verbose:
            sys.stderr.write("tef-simulator: " + (format % args) + "\n")

    # --- plumbing -------------------------------------------------------------------------------

    def _read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def _send(self, status, payload=None, raw=None, content_type="application/json; charset=utf-8"):
        body = raw if raw is not None else json.dumps(payload, ensure_ascii=False).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def _hang(self):
        """Never answer: wait until the client gives up (or the simulator stops)."""
        self.close_connection = True
        sock = self.connection
        while not self.sim.closing.is_set():
            readable, _, _ = select.select([sock], [], [], 0.2)
            if readable:
                try:
                    if not sock.recv(4096):
                        return
                except OSError:
                    return

    def _sleep(self, seconds):
        if seconds > 0:
            self.sim.closing.wait(seconds)

    # --- control endpoints (no key: they exist for tests and the demo on this machine) -----------

    def _control(self, method, body):
        if self.path == "/_scenario" and method == "GET":
            with self.sim.lock:
                return self._send(200, dict(self.sim.config))
        if self.path == "/_scenario" and method == "POST":
            try:
                update = json.loads(body or b"{}")
                if not isinstance(update, dict):
                    raise ValueError("body must be a JSON object")
                return self._send(200, self.sim.set_scenario(update))
            except (ValueError, TypeError) as error:
                return self._send(400, {"error": str(error)})
        if self.path == "/_reset" and method == "POST":
            self.sim.reset()
            return self._send(200, {"reset": True})
        if self.path == "/_requests" and method == "GET":
            with self.sim.lock:
                return self._send(200, list(self.sim.requests))
        return self._send(404, {"error": "not found"})

    # --- service endpoints ----------------------------------------------------------------------

    def do_GET(self):
        self._dispatch("GET")

    def do_POST(self):
        self._dispatch("POST")

    def _dispatch(self, method):
        body = self._read_body()
        if self.path.startswith("/_"):
            return self._control(method, body)
        self.sim.record({
            "method": method,
            "path": self.path,
            "headers": {k: v for k, v in self.headers.items()},
            "body": body.decode("utf-8", errors="replace"),
        })
        expected = {"/init": "POST", "/pagamento": "POST", "/status": "GET", "/health": "GET"}
        if self.path not in expected:
            return self._send(404, {"sucesso": False, "mensagem": "Recurso nao encontrado"})
        if method != expected[self.path]:
            return self._send(405, {"sucesso": False, "mensagem": "Metodo nao permitido"})
        if self.headers.get("X-API-Key") != self.sim.api_key:
            return self._send(401, {"sucesso": False, "mensagem": "Chave de API invalida"})

        config = self.sim.scenario_for(self.path)
        if self.path == "/pagamento":
            return self._pagamento(body, config)
        self._sleep(config["delay"])
        if self._generic(config):
            return None
        if self.path == "/init":
            return self._init(body)
        if self.path == "/health":
            return self._send(200, {"status": config["healthStatus"]})
        return self._send(200, {"status": config["statusText"]})

    def _generic(self, config):
        """Answers for scenarios that do not depend on the path; False when none applies."""
        scenario = config["scenario"]
        message = config["message"]
        if scenario == "hang":
            self._hang()
        elif scenario == "drop":
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
        elif scenario == "busy":
            self._send(409, {"sucesso": False, "mensagem": message or "TEF ocupado. Operacao em andamento."})
        elif scenario == "http-error":
            code = int(config["code"] or 500)
            self._send(code, {"sucesso": False, "mensagem": message or HTTPStatus(code).phrase})
        elif scenario == "malformed":
            self._send(200, raw=b'{"sucesso": true, "mensagem": "Transacao apro')
        elif scenario == "not-json":
            self._send(200, raw=b"<html><body>TEF</body></html>", content_type="text/html")
        elif scenario == "not-object":
            self._send(200, raw=b'[{"sucesso": true}]')
        elif scenario == "failed":
            if self.path in ("/health", "/status"):
                self._send(200, {"status": message or "erro"})
            else:
                self._send(200, {"sucesso": False, "mensagem": message or "Operacao cancelada pelo usuario"})
        else:
            return False
        return True

    def _init(self, body):
        try:
            request = json.loads(body)
            terminal = request["terminal"]
            if not isinstance(terminal, str) or not terminal:
                raise ValueError
        except (ValueError, KeyError, TypeError):
            return self._send(400, {"sucesso": False, "mensagem": "Requisicao invalida: terminal ausente"})
        return self._send(200, {
            "sucesso": True,
            "mensagem": "TEF inicializado. Terminal " + terminal,
            "respostaLib": {"codigoRetorno": 0, "versaoLib": "1.0.0"},
        })

    def _pagamento(self, body, config):
        try:
            request = json.loads(body)
            tipo = request["tipo"]
            valor = request["valor"]
            if tipo not in ("credito", "debito", "pix"):
                raise ValueError
            if not isinstance(valor, int) or isinstance(valor, bool) or valor <= 0:
                raise ValueError
        except (ValueError, KeyError, TypeError):
            return self._send(400, {"sucesso": False, "mensagem": "Requisicao invalida: tipo ou valor"})

        # The pinpad serves one customer at a time.
        if not self.sim.payment_lock.acquire(blocking=False):
            return self._send(409, {"sucesso": False, "mensagem": "TEF ocupado. Operacao em andamento."})
        try:
            self._sleep(config["delay"])
            if self._generic(config):
                return None
            return self._payment_reply(tipo, valor, config)
        finally:
            self.sim.payment_lock.release()

    def _payment_reply(self, tipo, valor, config):
        scenario = config["scenario"]
        sequencial = self.sim.next_sequencial()
        reply = {"sucesso": True, "mensagem": "Transacao aprovada", "coleta": False,
                 "confirmada": True, "sequencial": sequencial}
        if scenario == "refused":
            code, text = random.choice(REFUSALS)
            refusal = (code, config["message"] or text)
            reply.update({"mensagem": "Transacao negada", "confirmada": False})
            reply["respostaLib"] = {"tef": transaction(tipo, valor, sequencial, False, refusal)}
        elif scenario == "no-resposta-lib":
            pass
        elif scenario == "no-tef":
            reply["respostaLib"] = {"codigoRetorno": 0}
        else:
            reply["respostaLib"] = {"tef": transaction(tipo, valor, sequencial)}
            self.sim.log_approval(tipo, valor, sequencial, reply["respostaLib"]["tef"])
            if scenario == "approved-unconfirmed":
                reply["confirmada"] = False
            elif scenario == "wrong-types":
                reply["respostaLib"]["tef"]["valorTotal"] = valor
        return self._send(200, reply)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--host", default="127.0.0.1", help="address to bind (default 127.0.0.1)")
    parser.add_argument("--port", type=int, default=8080, help="port, 0 for a free one (default 8080)")
    parser.add_argument("--api-key", default=os.environ.get("ZELBO_TEF_API_KEY") or "12345",
                        help="expected X-API-Key (default: $ZELBO_TEF_API_KEY, else 12345)")
    parser.add_argument("--scenario", default="approved", choices=sorted(SCENARIOS),
                        help="starting scenario (default approved)")
    parser.add_argument("--delay", type=float, default=2.5,
                        help="seconds a payment takes at the pinpad (default 2.5)")
    parser.add_argument("--message", default="", help="message for refused, failed, busy, http-error")
    parser.add_argument("--code", type=int, default=500, help="status for http-error (default 500)")
    parser.add_argument("--paths", default=",".join(DEFAULT_PATHS),
                        help="comma-separated paths the scenario applies to (default /pagamento)")
    parser.add_argument("--verbose", action="store_true", help="log each request on stderr")
    parser.add_argument("--approvals-log", help="file to append one JSON line to for every approval given")
    parser.add_argument("--sequencial-from", type=int, default=0,
                        help="the last sequencial given before this start (a restarted service goes on from it)")
    args = parser.parse_args(argv)

    simulator = Simulator(args.api_key, args.scenario, args.delay, args.message, args.code,
                          [p for p in args.paths.split(",") if p], args.approvals_log)
    simulator.sequencial = args.sequencial_from
    server = ThreadingHTTPServer((args.host, args.port), Handler)
    server.daemon_threads = True
    server.simulator = simulator
    server.verbose = args.verbose
    host, port = server.server_address[:2]
    print(f"TEF simulator listening on http://{host}:{port}", flush=True)
    try:
        server.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    finally:
        simulator.closing.set()
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
