"""The SIP softphone page (tests/sip/) served by an instance, and what it reports.

The page signs in to the operator (harnais.operateur) with JsSIP, reports to the shell's bridge
when it runs in the program, and posts what happens to "<chemin>rapport": registration, a call
ringing, established, ended, and its audio counters (RTP packets and bytes sent and received,
from getStats) every second."""

import json
import pathlib
import threading
import time

from .attente import attendre
from .instance import Reponse

SIP = pathlib.Path(__file__).resolve().parents[1] / "sip"
BIBLIOTHEQUE = SIP / "construit" / "jssip.js"
FICHIERS = {"jssip.js": (BIBLIOTHEQUE, "text/javascript; charset=utf-8"),
            "softphone.js": (SIP / "softphone.js", "text/javascript; charset=utf-8"),
            "softphone.css": (SIP / "softphone.css", "text/css; charset=utf-8")}


def bibliotheque_presente():
    if not BIBLIOTHEQUE.is_file():
        raise RuntimeError(f"{BIBLIOTHEQUE} absent : lancez tests/sip/preparer.sh (npm ci et "
                           "assemblage de JsSIP)")


def servir_fichiers(instance):
    """/sip/jssip.js, /sip/softphone.js and /sip/softphone.css on `instance`."""
    bibliotheque_presente()
    for nom, (chemin, type) in FICHIERS.items():
        instance.definir(f"/sip/{nom}",
                         lambda _r, c=chemin, t=type: Reponse(200, c.read_bytes(), t))


class Softphone:
    """The page at `instance.origine + chemin`, signed in as `numero` (display name `nom`) on
    `operateur`. `harnais`: the page also runs the test harness script (orders with role
    "principal", coque-bureau events recorded by the instance); `pied`: HTML added at the end of
    the page."""

    def __init__(self, instance, operateur, numero, nom, chemin="/telephone/", harnais=True,
                 titre="Softphone SIP", pied=""):
        servir_fichiers(instance)
        self.instance, self.numero, self.nom = instance, numero, nom
        self.adresse = instance.origine + chemin
        self._condition = threading.Condition()
        self._rapports = []
        self._suivants = []  # functions called with each report (the demo prints them)
        reglages = {"serveur": operateur.adresse, "domaine": operateur.domaine, "numero": numero,
                    "nom": nom, "rapports": chemin + "rapport"}
        corps = (SIP / "softphone.html").read_text()
        for marque, valeur in {"@TITRE@": titre,
                               "@REGLAGES@": json.dumps(reglages).replace("</", "<\\/"),
                               "@HARNAIS@": '<script src="/test/harnais.js"></script>'
                               if harnais else "", "@PIED@": pied}.items():
            corps = corps.replace(marque, valeur)
        instance.definir(chemin, Reponse(200, corps.encode(), "text/html; charset=utf-8"))
        instance.definir(chemin + "rapport", self._recevoir)

    def __repr__(self):
        return f"Softphone({self.numero}, {self.adresse})"

    def _recevoir(self, requete):
        try:
            rapport = json.loads(requete.corps)
        except ValueError:
            return Reponse(400, b"json")
        rapport["recu"] = time.time()
        with self._condition:
            self._rapports.append(rapport)
            self._condition.notify_all()
        for suivant in list(self._suivants):
            suivant(rapport)
        return Reponse(204, b"", None)

    def suivre(self, fonction):
        self._suivants.append(fonction)

    def rapports(self, genre=None):
        with self._condition:
            return [r for r in self._rapports if genre is None or r["genre"] == genre]

    def attendre(self, genre, secondes=60, apres=0, quoi=None):
        """The first report of `genre` from index `apres` of rapports(genre) on."""
        return attendre(lambda: (self.rapports(genre)[apres:] or [None])[0], secondes,
                        lambda: f"{quoi or 'un rapport ' + genre} de {self.numero} (derniers "
                                f"rapports : {[r['genre'] for r in self.rapports()[-12:]]})")

    def attendre_etabli(self, secondes=60):
        """Waits for the call to be established; fails at once if it ends first (its cause, such
        as a refused microphone, in the message)."""
        fins = len(self.rapports("fin"))

        def etabli():
            if self.rapports("etabli"):
                return self.rapports("etabli")[-1]
            fin = (self.rapports("fin")[fins:] or [None])[0]
            if fin is not None:
                raise AssertionError(f"l'appel de {self.numero} a pris fin sans s'établir : {fin}")
            return None
        return attendre(etabli, secondes, lambda: f"l'appel établi chez {self.numero} (derniers "
                                                  f"rapports : {self.rapports()[-8:]})")

    def attendre_audio(self, secondes=60, apres=0, suite=3):
        """Waits for `suite` successive stats reports (one a second) from index `apres` of
        rapports("stats") on in which RTP packets and bytes, sent and received, all grew; returns
        the first report of that run."""
        champs = ("paquets_envoyes", "octets_envoyes", "paquets_recus", "octets_recus")

        def croissance():
            stats = self.rapports("stats")[apres:]
            for debut in range(len(stats) - suite):
                serie = stats[debut:debut + suite + 1]
                if all(b[c] > a[c] for a, b in zip(serie, serie[1:]) for c in champs):
                    return serie[0]
            return None
        def derniers():
            return [{c: s[c] for c in champs} for s in self.rapports("stats")[-4:]]
        return attendre(croissance, secondes,
                        lambda: f"de l'audio dans les deux sens chez {self.numero} ({suite} "
                                f"secondes de suite ; derniers compteurs : {derniers()})")
