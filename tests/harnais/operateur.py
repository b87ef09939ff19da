"""A real telephony operator for the call tests and the demo: Kamailio (Debian's package) as
registrar and proxy for SIP over secure WebSocket, with the test CA's server certificate and no
authentication. It runs in the foreground of a process group of its own, started and stopped by
its PID, never as a system service."""

import os
import pathlib
import socket
import subprocess

from .attente import attendre
from .certificats import NOMS
from .nettoyage import arreter_groupe

RACINE = pathlib.Path(__file__).resolve().parents[2]
MODELE = RACINE / "tests" / "sip" / "kamailio.cfg"
KAMAILIO = pathlib.Path(os.environ.get("KAMAILIO", "/usr/sbin/kamailio"))
MODULES = pathlib.Path("/usr/lib/x86_64-linux-gnu/kamailio/modules")
NOM = "sip.exemple.test"
DOMAINE = "exemple.test"

_TLS = """\
[server:default]
method = TLSv1.2+
verify_certificate = no
require_certificate = no
certificate = {certificat}
private_key = {cle}

[client:default]
verify_certificate = no
require_certificate = no
"""


class Operateur:
    """Kamailio listening for secure WebSocket at `adresse` (wss://sip.exemple.test)."""

    def __init__(self, dossier, certificat, port=443):
        if not KAMAILIO.is_file():
            raise RuntimeError(f"{KAMAILIO} absent : installez kamailio, kamailio-tls-modules et "
                               "kamailio-websocket-modules (scripts/dependances.sh)")
        self.dossier = pathlib.Path(dossier)
        self.dossier.mkdir(parents=True, exist_ok=True)
        self.port = port
        self.adresse = f"wss://{NOM}" + ("" if port == 443 else f":{port}")
        self.domaine = DOMAINE
        tls = self.dossier / "tls.cfg"
        tls.write_text(_TLS.format(certificat=certificat.certificat, cle=certificat.cle))
        config = self.dossier / "kamailio.cfg"
        remplacements = {"@ADRESSE@": NOMS[NOM], "@PORT@": str(port), "@DOMAINE@": DOMAINE,
                         "@MODULES@": f"{MODULES}/", "@TLS@": str(tls)}
        texte = MODELE.read_text()
        for marque, valeur in remplacements.items():
            texte = texte.replace(marque, valeur)
        config.write_text(texte)
        execution = self.dossier / "execution"
        execution.mkdir(exist_ok=True)
        self.chemin_journal = self.dossier / "kamailio.log"
        with open(self.chemin_journal, "wb") as journal:
            # -DD: the main process stays in the foreground; its workers share its process group.
            self.processus = subprocess.Popen(
                [str(KAMAILIO), "-DD", "-E", "-f", str(config), "-Y", str(execution),
                 "-P", str(self.dossier / "kamailio.pid"), "-m", "64", "-M", "8"],
                stdin=subprocess.DEVNULL, stdout=journal, stderr=subprocess.STDOUT,
                start_new_session=True)
        self.pid = self.processus.pid
        try:
            attendre(self._pret, 30, lambda: f"Kamailio à l'écoute sur {NOMS[NOM]}:{port} "
                                             f"(journal : {self.journal()[-2000:]})")
        except BaseException:
            self.arreter()
            raise

    def __repr__(self):
        return f"Operateur(pid={self.pid}, {self.adresse})"

    def _pret(self):
        if self.processus.poll() is not None:
            raise AssertionError(f"Kamailio s'est arrêté ({self.processus.returncode}) : "
                                 f"{self.journal()[-3000:]}")
        try:
            with socket.create_connection((NOMS[NOM], self.port), timeout=1):
                return True
        except OSError:
            return False

    def journal(self):
        return self.chemin_journal.read_bytes().decode("utf-8", "replace")

    def arreter(self):
        """SIGTERM to its process group, then SIGKILL to whatever is left of it."""
        arreter_groupe(self.processus, "Kamailio")
