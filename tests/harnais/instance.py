"""Test instances: HTTPS servers in threads that play the operator's portal.

An instance serves its brand record ("/api/v1/marque"), the operator icon, and the softphone page
("/telephone/"), a harness page that runs, through `window.coque.invoke`, the bridge calls the test
asks for and reports their outcome, the `coque-bureau` events it receives and its loads. Every
request is recorded. Pages ask for orders by long polling "/test/ordre" and post to "/test/...";
those exchanges are kept out of `requetes()` unless asked for."""

import dataclasses
import html
import http.server
import itertools
import json
import pathlib
import re
import ssl
import subprocess
import threading
import time
import urllib.parse

from .attente import DelaiDepasse, attendre, delai
from .certificats import NOMS
from .png import png_uni

PAGES = pathlib.Path(__file__).with_name("pages")
CHEMIN_ICONE = "/icone-operateur.png"
SANS_ARGUMENTS = object()  # invoquer(...) without any argument object at all


@dataclasses.dataclass
class Reponse:
    """What the instance answers at one path.

    `delai`: seconds before the status line; `delai_corps`: seconds between the first half of
    the body and the rest (headers already sent, Content-Length announcing the whole body)."""
    statut: int = 200
    corps: bytes = b""
    type: str | None = "text/plain; charset=utf-8"
    entetes: dict = dataclasses.field(default_factory=dict)
    delai: float = 0.0
    delai_corps: float = 0.0

    @staticmethod
    def json(valeur, statut=200, **autres):
        return Reponse(statut, json.dumps(valeur, ensure_ascii=False).encode(), "application/json",
                       **autres)

    @staticmethod
    def redirection(vers, statut=302):
        return Reponse(statut, b"", None, {"Location": vers})


@dataclasses.dataclass
class Requete:
    methode: str
    chemin: str  # without the query
    requete: str  # the query string, without "?"
    entetes: dict  # names in lower case -> value (the last one when repeated)
    liste_entetes: list  # (name, value) as received
    corps: bytes
    moment: float
    client: tuple | None = None  # (address, port) of the connection it came on

    @property
    def parametres(self):
        return urllib.parse.parse_qs(self.requete, keep_blank_values=True)


def processus_client(requete):
    """The process that holds the client end of the request's connection (None once closed)."""
    _, port = requete.client
    sortie = subprocess.run(["ss", "-Htnp", "state", "established",
                             f"( sport = :{port} and dport = :443 )"],
                            capture_output=True, text=True).stdout
    trouve = re.search(r"pid=(\d+)", sortie)
    return int(trouve[1]) if trouve else None


class ErreurPage(AssertionError):
    """A script run in a test page threw, or rejected; `.erreur` holds what the page reported."""

    def __init__(self, erreur):
        super().__init__(f"erreur dans la page : {erreur!r}")
        self.erreur = erreur


def _page(titre, role, contenu=""):
    return (f'<!doctype html><html lang="fr" data-role="{html.escape(role)}"><head>'
            f'<meta charset="utf-8"><title>{html.escape(titre)}</title>'
            '<link rel="icon" href="data:,"><link rel="stylesheet" href="/test/page.css">'
            '<script src="/test/harnais.js"></script></head>'
            f'<body><h1>{html.escape(titre)}</h1><p id="origine"></p>{contenu}</body></html>'
            ).encode()


class _Gestionnaire(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "InstanceDeTest/1.0"
    timeout = 120  # idle keep-alive connections end by themselves

    def log_message(self, *arguments):
        pass

    def do_GET(self):
        self._traiter()

    def do_HEAD(self):
        self._traiter()

    def do_POST(self):
        self._traiter()

    def _traiter(self):
        instance = self.server.instance
        longueur = int(self.headers.get("Content-Length") or 0)
        corps = self.rfile.read(longueur) if longueur else b""
        chemin, _, requete = self.path.partition("?")
        recue = Requete(self.command, chemin, requete, {k.lower(): v for k, v in self.headers.items()},
                        list(self.headers.items()), corps, time.time(), self.client_address)
        instance._noter(recue)
        self._envoyer(instance._repondre(recue))

    def _envoyer(self, reponse):
        if reponse.delai and self.server.instance._arret.wait(reponse.delai):
            return
        self.send_response(reponse.statut)
        if reponse.type is not None:
            self.send_header("Content-Type", reponse.type)
        self.send_header("Content-Length", str(len(reponse.corps)))
        self.send_header("Cache-Control", "no-store")
        for nom, valeur in reponse.entetes.items():
            self.send_header(nom, valeur)
        self.end_headers()
        if self.command == "HEAD":
            return
        if reponse.delai_corps:
            moitie = len(reponse.corps) // 2
            self.wfile.write(reponse.corps[:moitie])
            self.wfile.flush()
            if self.server.instance._arret.wait(reponse.delai_corps):
                return
            self.wfile.write(reponse.corps[moitie:])
        else:
            self.wfile.write(reponse.corps)


class _Serveur(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def finish_request(self, requete, adresse):
        # The TLS handshake happens in the connection's own thread, so that a client that
        # stalls or refuses the certificate never blocks the others; refusals are recorded.
        if self.contexte is not None:
            try:
                requete.settimeout(delai(30))
                requete = self.contexte.wrap_socket(requete, server_side=True)
                requete.settimeout(None)
            except (ssl.SSLError, OSError) as erreur:
                self.instance._noter_echec_tls(erreur)
                return
        super().finish_request(requete, adresse)

    def handle_error(self, requete, adresse):
        pass  # a client going away mid-answer is normal for these tests


class InstanceTest:
    """One test instance. `nom` is a name of the test network (certificats.NOMS); `certificat`
    a kind of certificats.creer_certificats ("valide", "expire", "mauvais_hote", "autosigne");
    `https=False` serves plain HTTP."""

    def __init__(self, certificats, nom="portail.exemple.test", port=None, certificat="valide",
                 https=True):
        if nom not in NOMS:
            raise ValueError(f"{nom} is not a name of the test network ({', '.join(NOMS)})")
        self.nom = nom
        self.https = https
        self.port = port if port is not None else (443 if https else 80)
        schema, defaut = ("https", 443) if https else ("http", 80)
        self.origine = f"{schema}://{nom}" + ("" if self.port == defaut else f":{self.port}")
        self.adresse_telephone = self.origine + "/telephone/"
        self.titre_page = "Softphone de test"
        self.reponses = {}  # path -> Reponse or function(Requete) -> Reponse; over the built-ins
        self._condition = threading.Condition()
        self._arret = threading.Event()
        self._requetes = []
        self._echecs_tls = []
        self._chargements = []  # pages loaded: {page, role, href, titre, coque, invoke}
        self._evenements = []  # coque-bureau events: {page, role, detail}
        self._ordres = {}  # role -> [order]
        self._resultats = {}  # order id -> {ok, valeur|erreur}
        self._pages_actives = {}  # role -> id of the last page of that role that loaded
        self._compteur = itertools.count(1)
        self.definir_marque()
        self.definir_icone()

        self._serveur = _Serveur((NOMS[nom], self.port), _Gestionnaire, bind_and_activate=True)
        self._serveur.instance = self
        self._serveur.contexte = None
        if https:
            contexte = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            contexte.load_cert_chain(certificats.serveurs[certificat].certificat,
                                     certificats.serveurs[certificat].cle)
            contexte.set_alpn_protocols(["http/1.1"])
            self._serveur.contexte = contexte
        self._fil = threading.Thread(target=self._serveur.serve_forever, kwargs={"poll_interval": 0.1},
                                     name=f"instance-{nom}:{self.port}", daemon=True)
        self._fil.start()

    def __repr__(self):
        return f"InstanceTest({self.origine})"

    def arreter(self):
        self._arret.set()
        with self._condition:
            self._condition.notify_all()
        self._serveur.shutdown()
        self._serveur.server_close()
        self._fil.join(delai(10))

    # What the instance serves ----------------------------------------------------------------

    def definir(self, chemin, reponse):
        """Answers `chemin` (path without query) with a Reponse, or with reponse(Requete) when it
        is a function. None restores the built-in answer."""
        with self._condition:
            if reponse is None:
                self.reponses.pop(chemin, None)
            else:
                self.reponses[chemin] = reponse

    def definir_marque(self, nom="Exemple Télécom", icone=CHEMIN_ICONE, icone_deposee=True,
                       reponse=None):
        """The brand record. With `reponse`, any answer (invalid bodies, statuses, delays)."""
        if reponse is None:
            valeur = {"nom": nom, "icone": icone}
            if icone_deposee is not None:
                valeur["icone_deposee"] = icone_deposee
            reponse = Reponse.json(valeur)
        self.definir("/api/v1/marque", reponse)

    def definir_icone(self, corps=None, type="image/png", statut=200, chemin=CHEMIN_ICONE, **autres):
        """The operator icon (default: a 32 x 32 blue square PNG)."""
        self.definir(chemin, Reponse(statut, png_uni() if corps is None else corps, type, **autres))

    def _repondre(self, recue):
        methode, chemin, requete, corps = recue.methode, recue.chemin, recue.requete, recue.corps
        with self._condition:
            reponse = self.reponses.get(chemin)
        if reponse is not None:
            return reponse(recue) if callable(reponse) else reponse
        if chemin.startswith("/telephone/"):
            return Reponse(200, _page(self.titre_page, "principal"), "text/html; charset=utf-8")
        if chemin.startswith("/test/"):
            return self._repondre_test(methode, chemin[len("/test/"):],
                                       urllib.parse.parse_qs(requete), corps)
        return Reponse(404, b"introuvable", "text/plain; charset=utf-8")

    def _repondre_test(self, methode, quoi, parametres, corps):
        un = lambda nom, defaut="": parametres.get(nom, [defaut])[0]
        if quoi == "harnais.js":
            return Reponse(200, (PAGES / "harnais.js").read_bytes(), "text/javascript; charset=utf-8")
        if quoi == "page.css":
            return Reponse(200, (PAGES / "page.css").read_bytes(), "text/css; charset=utf-8")
        if quoi == "page":
            return Reponse(200, _page(un("titre", self.titre_page), un("role", "principal")),
                           "text/html; charset=utf-8")
        if quoi == "sonde":
            return Reponse(200, _page(un("titre", "Cadre de test"), un("role", "cadre")),
                           "text/html; charset=utf-8")
        if quoi == "cadre":
            cadre = f'<iframe id="cadre" src="{html.escape(un("src"))}" width="600" height="300"></iframe>'
            return Reponse(200, _page(un("titre", self.titre_page), "principal", cadre),
                           "text/html; charset=utf-8")
        if quoi == "ordre" and methode == "GET":
            ordre = self._prendre_ordre(un("role", "principal"), un("page"))
            if ordre is None:
                return Reponse(204, b"", None)
            if ordre == "remplacee":
                return Reponse(410, b"", None)
            return Reponse(200, json.dumps(ordre).encode(), "application/json")
        if methode == "POST" and quoi in ("resultat", "evenement", "charge"):
            try:
                donnees = json.loads(corps)
            except ValueError:
                return Reponse(400, b"json", "text/plain")
            with self._condition:
                if quoi == "resultat":
                    self._resultats[donnees["id"]] = donnees
                elif quoi == "evenement":
                    self._evenements.append(donnees)
                else:
                    self._chargements.append(donnees)
                    self._pages_actives[donnees.get("role", "principal")] = donnees.get("page")
                self._condition.notify_all()
            return Reponse(204, b"", None)
        return Reponse(404, b"introuvable", "text/plain; charset=utf-8")

    def _prendre_ordre(self, role, page):
        fin = time.monotonic() + 15
        with self._condition:
            while not self._arret.is_set():
                active = self._pages_actives.get(role)
                if active is not None and page != active:
                    return "remplacee"  # a newer page of this role took over
                file = self._ordres.get(role)
                if file:
                    return file.pop(0)
                reste = fin - time.monotonic()
                if reste <= 0:
                    return None
                self._condition.wait(reste)
        return None

    # What was requested ----------------------------------------------------------------------

    def _noter(self, requete):
        with self._condition:
            self._requetes.append(requete)
            self._condition.notify_all()

    def _noter_echec_tls(self, erreur):
        with self._condition:
            self._echecs_tls.append(str(erreur))
            self._condition.notify_all()

    def _requetes_recues(self, avec_test):
        with self._condition:
            return [r for r in self._requetes if avec_test or not r.chemin.startswith("/test/")]

    def requetes(self, chemin=None, avec_test=False):
        """Requests received, in order; only those for `chemin` when given."""
        return [r for r in self._requetes_recues(avec_test) if chemin is None or r.chemin == chemin]

    def attendre_requete(self, chemin, secondes=30, apres=0):
        """The first request for `chemin` from index `apres` of requetes(chemin) on."""
        return attendre(lambda: (self.requetes(chemin)[apres:] or [None])[0], secondes,
                        lambda: f"a request {chemin} on {self.origine} "
                                f"(received: {[r.chemin for r in self.requetes()]})")

    def echecs_tls(self):
        """Handshakes that failed, e.g. a client refusing the certificate (texts from ssl)."""
        with self._condition:
            return list(self._echecs_tls)

    def attendre_echec_tls(self, secondes=30):
        return attendre(lambda: (self.echecs_tls() or [None])[0], secondes,
                        f"a refused TLS handshake on {self.origine}")

    # The test pages --------------------------------------------------------------------------

    def chargements(self, role=None):
        with self._condition:
            return [c for c in self._chargements if role is None or c.get("role") == role]

    def attendre_chargement(self, role="principal", secondes=60, apres=0):
        """The load report of a test page (from index `apres` of chargements(role) on):
        {page, role, href, titre, coque: typeof window.coque, invoke: typeof coque.invoke}."""
        return attendre(lambda: (self.chargements(role)[apres:] or [None])[0], secondes,
                        lambda: f"le chargement d'une page « {role} » de {self.origine} "
                                f"(requests: {[r.chemin for r in self.requetes()]})")

    def evenements(self, role="principal"):
        """Details of the coque-bureau events the pages received, in order."""
        with self._condition:
            return [e.get("detail") for e in self._evenements if e.get("role") == role]

    def attendre_evenement(self, detail=None, secondes=30, apres=0, role="principal"):
        """The first coque-bureau event (from index `apres` on) whose detail equals `detail`
        (any event when None, or detail(d) true when it is a function); returns the detail."""
        def convient(d):
            return detail is None or (detail(d) if callable(detail) else d == detail)
        return attendre(lambda: next((d for d in self.evenements(role)[apres:] if convient(d)), None),
                        secondes, lambda: f"a coque-bureau event {detail!r} "
                                          f"(received: {self.evenements(role)})")

    def _ordonner(self, ordre, secondes, role):
        identifiant = f"o{next(self._compteur)}"
        ordre = dict(ordre, id=identifiant)
        with self._condition:
            self._ordres.setdefault(role, []).append(ordre)
            self._condition.notify_all()
            fin = time.monotonic() + delai(secondes)
            while identifiant not in self._resultats:
                reste = fin - time.monotonic()
                if reste <= 0:
                    en_attente = ordre in self._ordres.get(role, [])
                    if en_attente:
                        self._ordres[role].remove(ordre)
                    raise DelaiDepasse(
                        f"no result in {delai(secondes):g} s for {ordre} on {self.origine}: "
                        + ("no \"" + role + "\" page took it (pages loaded: "
                           + f"{len(self.chargements(role))})" if en_attente
                           else "the page took it without answering"))
                self._condition.wait(reste)
            return self._resultats.pop(identifiant)

    def invoquer(self, commande, arguments=None, secondes=30, role="principal"):
        """Runs window.coque.invoke(commande, arguments) in the page and returns (ok, valeur):
        ok True with the resolved value, or False with the rejection value (a bare string from
        the bridge; {"erreur_js": name, "message": text} for a JavaScript Error, e.g. TypeError
        when window.coque is missing). `arguments` None sends {}, SANS_ARGUMENTS sends none."""
        ordre = {"commande": commande}
        if arguments is not SANS_ARGUMENTS:
            ordre["arguments"] = {} if arguments is None else arguments
        resultat = self._ordonner(ordre, secondes, role)
        return (True, resultat.get("valeur")) if resultat["ok"] else (False, resultat.get("erreur"))

    def executer_script(self, script, secondes=30, role="principal"):
        """Runs `script` as the body of an async function in the page (write `return x` to get a
        value back) and returns its JSON value; raises ErreurPage if it throws or rejects."""
        resultat = self._ordonner({"script": script}, secondes, role)
        if not resultat["ok"]:
            raise ErreurPage(resultat.get("erreur"))
        return resultat.get("valeur")

    def definir_titre(self, titre, role="principal"):
        self.executer_script(f"document.title = {json.dumps(titre)};", role=role)

    def inserer_cadre(self, adresse, role="principal"):
        """Adds an iframe of `adresse` to the page (e.g. another instance's /test/sonde, whose
        harness then answers orders with role="cadre" on that instance)."""
        self.executer_script(
            "const f = document.createElement('iframe'); f.width = 600; f.height = 300; "
            f"f.src = {json.dumps(adresse)}; document.body.appendChild(f);", role=role)

