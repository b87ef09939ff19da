"""The web engine's remote inspector (DevTools protocol), for pages the harness does not serve,
such as the program's own first-run page.

The engine opens it when the program is started with QTWEBENGINE_REMOTE_DEBUGGING set to
"127.0.0.1:<port>" (see `Inspecteur.env`). The protocol runs over a WebSocket; the few frames
needed here are written by hand, the standard library having no WebSocket client."""

import base64
import json
import os
import socket
import struct
import urllib.request

from .attente import attendre, delai


def port_libre():
    with socket.socket() as essai:
        essai.bind(("127.0.0.1", 0))
        return essai.getsockname()[1]


class ErreurInspecteur(AssertionError):
    pass


class _WebSocket:
    def __init__(self, adresse, secondes):
        reste = adresse.removeprefix("ws://")
        hote, _, chemin = reste.partition("/")
        nom, _, port = hote.partition(":")
        self.prise = socket.create_connection((nom, int(port)), timeout=secondes)
        cle = base64.b64encode(os.urandom(16)).decode()
        self.prise.sendall((f"GET /{chemin} HTTP/1.1\r\nHost: {hote}\r\nUpgrade: websocket\r\n"
                            f"Connection: Upgrade\r\nSec-WebSocket-Key: {cle}\r\n"
                            "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        entete = b""
        while b"\r\n\r\n" not in entete:
            morceau = self.prise.recv(1)
            if not morceau:
                raise ErreurInspecteur("the inspector closed the connection")
            entete += morceau
        if b" 101 " not in entete.split(b"\r\n", 1)[0]:
            raise ErreurInspecteur(f"l'inspecteur refuse la connexion : {entete!r}")

    def fermer(self):
        self.prise.close()

    def envoyer(self, texte):
        donnees = texte.encode()
        masque = os.urandom(4)
        longueur = len(donnees)
        if longueur < 126:
            entete = struct.pack("!BB", 0x81, 0x80 | longueur)
        elif longueur < 1 << 16:
            entete = struct.pack("!BBH", 0x81, 0x80 | 126, longueur)
        else:
            entete = struct.pack("!BBQ", 0x81, 0x80 | 127, longueur)
        self.prise.sendall(entete + masque + bytes(o ^ masque[i % 4] for i, o in enumerate(donnees)))

    def _lire(self, n):
        donnees = b""
        while len(donnees) < n:
            morceau = self.prise.recv(n - len(donnees))
            if not morceau:
                raise ErreurInspecteur("the inspector closed the connection")
            donnees += morceau
        return donnees

    def recevoir(self):
        message = b""
        while True:
            premier, second = self._lire(2)
            longueur = second & 0x7F
            if longueur == 126:
                longueur = struct.unpack("!H", self._lire(2))[0]
            elif longueur == 127:
                longueur = struct.unpack("!Q", self._lire(8))[0]
            donnees = self._lire(longueur)
            code = premier & 0x0F
            if code == 0x8:
                raise ErreurInspecteur("the inspector closed the connection")
            if code in (0x9, 0xA):
                continue  # ping, pong
            message += donnees
            if premier & 0x80:
                return message.decode()


class Inspecteur:
    def __init__(self, port=None):
        self.port = port or port_libre()

    def env(self):
        """What to add to the program's environment (programme.lancer(env=...))."""
        return {"QTWEBENGINE_REMOTE_DEBUGGING": f"127.0.0.1:{self.port}"}

    def cibles(self):
        """The engine's pages: [{"id", "type", "url", "title", "webSocketDebuggerUrl"}]."""
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/list", timeout=5) as r:
                return json.load(r)
        except OSError:
            return []

    def attendre_page(self, prefixe, secondes=60):
        """The page whose address starts with `prefixe`."""
        return attendre(lambda: next((c for c in self.cibles() if c.get("type") == "page"
                                      and c.get("url", "").startswith(prefixe)), None), secondes,
                        lambda: f"une page {prefixe}… dans l'inspecteur (pages : "
                                f"{[c.get('url') for c in self.cibles()]})")

    def attendre_chargement(self, prefixe, secondes=60):
        """The page whose address starts with `prefixe`, once its document is loaded (before,
        the engine may still answer for the empty document that precedes it)."""
        def chargee():
            page = self.attendre_page(prefixe, secondes)
            try:
                etat = self.evaluer(page, "[location.href, document.readyState]", secondes)
            except (ErreurInspecteur, OSError):
                return None
            return page if etat[0].startswith(prefixe) and etat[1] == "complete" else None
        return attendre(chargee, secondes, f"le chargement d'une page {prefixe}…")

    def evaluer(self, page, expression, secondes=30):
        """Evaluates `expression` in `page` (awaiting a promise) and returns its JSON value;
        raises ErreurInspecteur when it throws or rejects."""
        ws = _WebSocket(page["webSocketDebuggerUrl"], delai(secondes))
        try:
            ws.envoyer(json.dumps({"id": 1, "method": "Runtime.evaluate", "params": {
                "expression": expression, "awaitPromise": True, "returnByValue": True}}))
            while True:
                reponse = json.loads(ws.recevoir())
                if reponse.get("id") == 1:
                    break
        finally:
            ws.fermer()
        if "error" in reponse:
            raise ErreurInspecteur(f"the inspector refused the evaluation: {reponse['error']}")
        resultat = reponse["result"]
        if "exceptionDetails" in resultat:
            raise ErreurInspecteur(f"erreur dans la page : {resultat['exceptionDetails']}")
        return resultat["result"].get("value")

    def invoquer(self, page, commande, arguments=None, secondes=30):
        """window.coque.invoke(commande, arguments) in `page` → (True, value) or (False, rejection)."""
        appel = f"window.coque.invoke({json.dumps(commande)}, {json.dumps(arguments or {})})"
        resultat = self.evaluer(page, f"{appel}.then(v => ({{ok: true, v}}), e => ({{ok: false, "
                                      "v: e instanceof Error ? String(e) : e}))", secondes)
        return resultat["ok"], resultat.get("v")
