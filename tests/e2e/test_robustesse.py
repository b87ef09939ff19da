"""Faults from outside: folders that cannot be written, a full disk, the program killed while it
writes its settings, hostile servers during set-up, a PNG bomb as operator icon, the desktop's
services leaving the bus, the engine's page process killed. The program always survives and
nothing already stored is lost."""

import contextlib
import json
import os
import random
import signal
import socket
import ssl
import struct
import subprocess
import threading
import time
import zlib

import dbus
import pytest

from harnais.attente import DelaiDepasse, attendre
from harnais.devtools import Inspecteur
from harnais.instance import Reponse
from harnais.png import png_uni
from harnais.relance import copie_relancee

CLES_REGLAGES = {"instance", "marque", "demarrage_initialise", "fermeture_expliquee", "langue"}
APPEL = {"titre": "Appel de Marie Curie", "corps": "06 12 34 56 78", "repondre": "Répondre",
         "refuser": "Refuser"}


# Mounts (the tests run in a private mount namespace) -------------------------------------------

def _mount(*arguments):
    subprocess.run(["mount", *arguments], check=True, capture_output=True)


@contextlib.contextmanager
def _monte(dossier, *arguments):
    _mount(*arguments, str(dossier))
    try:
        yield dossier
    finally:
        subprocess.run(["umount", "-l", str(dossier)], capture_output=True)


@contextlib.contextmanager
def lecture_seule(dossier):
    """`dossier` itself, read-only from now on."""
    with _monte(dossier, "--bind", str(dossier)):
        _mount("-o", "remount,bind,ro", str(dossier))
        yield dossier


def _remplir(dossier):
    """Fills the file system of `dossier` to the last byte; returns the filler file."""
    bouche = dossier / "bouche-trou"
    with open(bouche, "wb", buffering=0) as fichier:
        for taille in (65536, 4096, 1):
            with contextlib.suppress(OSError):
                while True:
                    fichier.write(b"\0" * taille)
    return bouche


def _reglages_valides(utilisateur):
    texte = utilisateur.reglages_texte()
    assert texte, "reglages.json vide ou absent"
    valeur = json.loads(texte)
    assert set(valeur) == CLES_REGLAGES, valeur
    assert valeur["langue"] in ("fr", "en", None), valeur
    return valeur


def _vmrss(pid):
    with open(f"/proc/{pid}/status") as fichier:
        for ligne in fichier:
            if ligne.startswith("VmRSS:"):
                return int(ligne.split()[1]) * 1024
    raise AssertionError("VmRSS absent")


# Settings and log folders ------------------------------------------------------------------------

def test_un_dossier_de_reglages_en_lecture_seule_n_arrete_rien(programme, utilisateur, instance,
                                                               notifications):
    """A read-only settings folder stops nothing."""
    utilisateur.configurer(instance, marque="Exemple Télécom")
    avant = utilisateur.reglages_texte()
    with lecture_seule(utilisateur.config):
        lance = programme.lancer()
        fenetre = lance.fenetre()
        instance.attendre_chargement()
        fenetre.fermer()
        fenetre.attendre(lambda e: not e.visible, 30, "la fenêtre cachée")
        # The first close still explains itself, and says why it will explain again next time.
        notifications.attendre_notification()
        lance.attendre_journal("^réglages non enregistrés : .+")
        ligne = len(utilisateur.journal())
        assert instance.invoquer("bureau_langue", {"langue": "en"}) == (True, None)
        lance.attendre_journal("^réglages non enregistrés : .+", apres=ligne)
        assert lance.en_cours()
    assert utilisateur.reglages_texte() == avant


def test_un_dossier_de_journal_en_lecture_seule_n_arrete_rien(programme, utilisateur, instance,
                                                              notifications):
    """A read-only log folder stops nothing."""
    utilisateur.configurer(instance, marque="Exemple Télécom")
    with lecture_seule(utilisateur.etat):
        lance = programme.lancer()
        instance.attendre_chargement()
        assert instance.invoquer("bureau_essai_notification", {"titre": "Essai", "corps": "1"}) == (
            True, None)
        notifications.attendre_notification(lambda n: n.summary == "Essai")
        assert instance.invoquer("bureau_langue", {"langue": "en"}) == (True, None)
        utilisateur.attendre_reglages(lambda r: r["langue"] == "en")
        assert lance.en_cours()
    assert not utilisateur.chemin_journal.exists()


def test_un_disque_plein_garde_les_reglages_precedents(programme, utilisateur, instance):
    """A full disk keeps the previous settings."""
    with _monte(utilisateur.config, "-t", "tmpfs", "-o", "size=256k,mode=0755", "tmpfs"):
        utilisateur.configurer(instance, marque="Exemple Télécom")
        lance = programme.lancer()
        instance.attendre_chargement()
        lance.attendre_journal("^pont accordé à ")
        avant = utilisateur.reglages_texte()
        bouche = _remplir(utilisateur.config)

        ligne = len(utilisateur.journal())
        assert instance.invoquer("bureau_langue", {"langue": "en"}) == (True, None)
        lance.attendre_journal("^réglages non enregistrés : .+", apres=ligne)
        assert utilisateur.reglages_texte() == avant
        _reglages_valides(utilisateur)
        assert lance.en_cours()

        # Room again: the next write stores what memory holds.
        bouche.unlink()
        assert instance.invoquer("bureau_langue", {"langue": "fr"}) == (True, None)
        assert utilisateur.attendre_reglages(lambda r: r["langue"] == "fr")["instance"] == (
            instance.origine)
        assert lance.en_cours()


# Killed while writing ----------------------------------------------------------------------------

ECRITURES_SANS_FIN = """
window.ecritures = 0;
(async () => {
  for (;;) {
    await window.coque.invoke('bureau_langue', {langue: window.ecritures % 2 ? 'fr' : 'en'});
    window.ecritures += 1;
  }
})();
return true;
"""


def test_un_arret_brutal_pendant_les_ecritures_laisse_des_reglages_valides(programme, utilisateur,
                                                                           instance):
    """A hard kill while writing leaves valid settings."""
    utilisateur.configurer(instance, marque="Exemple Télécom")
    graine = random.randrange(1 << 30)
    hasard = random.Random(graine)
    print(f"graine : {graine}")
    for tour in range(10):
        lance = programme.lancer()
        instance.attendre_chargement(apres=tour)
        assert instance.executer_script(ECRITURES_SANS_FIN) is True
        attendre(lambda: instance.executer_script("return window.ecritures") > 5, 30,
                 "des écritures des réglages")
        time.sleep(hasard.uniform(0.0, 1.5))
        os.killpg(lance.pid, signal.SIGKILL)
        assert lance.attendre_fin(30) == -signal.SIGKILL
        lance.arreter()
        reglages = _reglages_valides(utilisateur)
        assert reglages["instance"] == instance.origine, (tour, graine)
        restes = [p.name for p in utilisateur.dossier_app.iterdir()
                  if p.name not in ("reglages.json", "icone-operateur.png")]
        print(f"tour {tour} : langue {reglages['langue']}, autres fichiers {restes}")


# Hostile servers during set-up -------------------------------------------------------------------

class ServeurHostile:
    """A TLS server with the test certificate that answers every connection with `repondre(socket)`
    in a thread of its own."""

    def __init__(self, certificats, repondre, nom="autre.exemple.test", adresse="127.0.0.3"):
        self.repondre = repondre
        self._arret = threading.Event()
        self._contexte = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        certificat = certificats.serveurs["valide"]
        self._contexte.load_cert_chain(certificat.certificat, certificat.cle)
        self._ecoute = socket.create_server((adresse, 0))
        self._ecoute.settimeout(0.2)
        self.origine = f"https://{nom}:{self._ecoute.getsockname()[1]}"
        self.envoye = 0
        threading.Thread(target=self._accepter, daemon=True).start()

    def _accepter(self):
        while not self._arret.is_set():
            try:
                connexion, _ = self._ecoute.accept()
            except OSError:
                continue
            threading.Thread(target=self._servir, args=(connexion,), daemon=True).start()

    def _servir(self, connexion):
        try:
            connexion.settimeout(30)
            tls = self._contexte.wrap_socket(connexion, server_side=True)
            demande = b""
            while b"\r\n\r\n" not in demande:
                morceau = tls.recv(4096)
                if not morceau:
                    return
                demande += morceau
            self.repondre(self, tls)
        except OSError:
            pass
        finally:
            connexion.close()

    def envoyer(self, tls, octets):
        tls.sendall(octets)
        self.envoye += len(octets)

    def attendre(self, secondes):
        return self._arret.wait(secondes)

    def arreter(self):
        self._arret.set()
        self._ecoute.close()


def _goutte_a_goutte(serveur, tls):
    corps = json.dumps({"nom": "Lent", "icone": "/i.png"}).encode()
    entetes = (f"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
               f"Content-Length: {len(corps)}\r\n\r\n").encode()
    serveur.envoyer(tls, entetes)
    for octet in corps:
        serveur.envoyer(tls, bytes([octet]))
        if serveur.attendre(1):
            return


def _corps_sans_fin(serveur, tls):
    serveur.envoyer(tls, b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                         b"Connection: close\r\n\r\n{\"nom\": \"")
    bloc = b"a" * 65536
    while not serveur._arret.is_set():
        serveur.envoyer(tls, bloc)


@pytest.fixture
def premiere_page(programme, espace):
    inspecteur = Inspecteur()
    lance = programme.lancer(env=inspecteur.env())
    page = inspecteur.attendre_chargement("coque://local/index.html")
    serveurs = []

    def hostile(repondre):
        serveur = ServeurHostile(espace.certificats, repondre)
        serveurs.append(serveur)
        return serveur
    yield lance, inspecteur, page, hostile
    for serveur in serveurs:
        serveur.arreter()


def _configurer(inspecteur, page, adresse):
    debut = time.monotonic()
    ok, valeur = inspecteur.invoquer(page, "configurer_instance", {"adresse": adresse}, secondes=60)
    return ok, valeur, time.monotonic() - debut


# (case, how the server is made, expected failure, at most seconds)
SERVEURS_HOSTILES = [
    ("muet", "muet", "injoignable", 12),
    ("goutte_a_goutte", "goutte", "pas_une_instance", 12),
    ("corps_sans_fin", "sans_fin", "pas_une_instance", 12),
    ("marque_de_10_mo", "gros", "pas_une_instance", 12),
    ("boucle_de_redirections", "boucle", "pas_une_instance", 12),
    ("certificat_d_un_autre_hote", "mauvais_hote", "injoignable", 12),
    ("certificat_expire", "expire", "injoignable", 12),
    ("certificat_autosigne", "autosigne", "injoignable", 12),
]


def test_une_instance_hostile_pendant_la_mise_en_service_echoue_a_temps(premiere_page, instances,
                                                                        utilisateur):
    """A hostile instance during set-up fails in time."""
    lance, inspecteur, page, hostile = premiere_page
    memoire_avant = _vmrss(lance.pid)
    resultats = {}
    for cas, genre, attendu, plafond in SERVEURS_HOSTILES:
        if genre == "muet":
            cible = instances("autre.exemple.test", port=8441)
            cible.definir_marque(reponse=Reponse(200, b"{}", delai=60))
            adresse = cible.origine
        elif genre == "goutte":
            adresse = hostile(_goutte_a_goutte).origine
        elif genre == "sans_fin":
            adresse = hostile(_corps_sans_fin).origine
        elif genre == "gros":
            cible = instances("autre.exemple.test", port=8442)
            corps = b'{"nom": "' + b"a" * (10 * 1024 * 1024) + b'", "icone": "/i.png"}'
            cible.definir_marque(reponse=Reponse(200, corps, "application/json"))
            adresse = cible.origine
        elif genre == "boucle":
            cible = instances("autre.exemple.test", port=8443)
            cible.definir_marque(reponse=Reponse.redirection("/api/v1/marque"))
            adresse = cible.origine
        else:
            # "mauvais_hote" names only another host than this one.
            cible = instances("autre.exemple.test", port={"mauvais_hote": 8444, "expire": 8445,
                                         "autosigne": 8446}[genre], certificat=genre)
            adresse = cible.origine
        ok, valeur, duree = _configurer(inspecteur, page, adresse)
        resultats[cas] = (ok, valeur, round(duree, 1))
        if genre in ("mauvais_hote", "expire", "autosigne"):
            # Turned away at the handshake, not for some other reason. The server's thread may
            # note the refusal a moment after the program has already answered.
            cible.attendre_echec_tls(10)
            assert not cible.requetes(), cas
        print(f"{cas} : {ok} {valeur!r} en {duree:.1f} s, VmRSS "
              f"{(_vmrss(lance.pid) - memoire_avant) // 1024} kio de plus")
        assert lance.en_cours(), cas
    croissance = _vmrss(lance.pid) - memoire_avant
    assert {c: r[:2] for c, r in resultats.items()} == {
        cas: (False, attendu) for cas, _, attendu, _ in SERVEURS_HOSTILES}
    trop_lents = {c: r[2] for (c, _, _, plafond), r in zip(SERVEURS_HOSTILES, resultats.values())
                  if r[2] > plafond}
    assert not trop_lents, trop_lents
    assert croissance < 50 * 1024 * 1024, croissance
    assert utilisateur.reglages() is None or utilisateur.reglages()["instance"] is None


# Operator icon -----------------------------------------------------------------------------------

def _png_bombe(largeur=100000, hauteur=100000):
    """A valid PNG header declaring a huge RGBA image, with a few bytes of compressed rows."""
    def bloc(genre, donnees):
        return (struct.pack(">I", len(donnees)) + genre + donnees
                + struct.pack(">I", zlib.crc32(genre + donnees) & 0xFFFFFFFF))
    lignes = zlib.compress(b"\0" * (1 + largeur * 4) * 16, 9)
    return (b"\x89PNG\r\n\x1a\n" + bloc(b"IHDR", struct.pack(">IIBBBBB", largeur, hauteur, 8, 6, 0, 0, 0))
            + bloc(b"IDAT", lignes) + bloc(b"IEND", b""))


def test_une_bombe_png_comme_icone_est_refusee(programme, utilisateur, instance):
    """A PNG bomb as the operator icon is refused."""
    # Held back a moment: the memory of reference is taken once the engine has loaded the page
    # (its own growth meanwhile is tens of megabytes), before the icon is read.
    instance.definir_icone(_png_bombe(), delai=2)
    utilisateur.configurer(instance, marque="Exemple Télécom")
    lance = programme.lancer()
    instance.attendre_chargement()
    memoire = _vmrss(lance.pid)
    instance.attendre_requete("/icone-operateur.png")
    # A refused icon changes nothing that can be seen: watch the program for a while instead.
    with pytest.raises(DelaiDepasse):
        attendre(lambda: not lance.en_cours() or utilisateur.chemin_icone.exists()
                 or _vmrss(lance.pid) - memoire > 50 * 1024 * 1024, 8, "une faute")
    assert lance.en_cours()
    assert not utilisateur.chemin_icone.exists()


# Desktop services leaving the bus ----------------------------------------------------------------

def test_les_services_du_bureau_qui_reviennent_sont_retrouves(programme, utilisateur, instance,
                                                             notifications, panneau):
    """Desktop services that come back are found again."""
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    # Hidden: an incoming call is then told by a notification.
    lance = programme.lancer("--minimise")
    instance.attendre_chargement()
    panneau.attendre_element()

    notifications.arreter()
    ok, erreur = instance.invoquer("bureau_essai_notification", {"titre": "Essai", "corps": "1"})
    assert not ok and isinstance(erreur, str) and erreur
    notifications.demarrer()
    assert instance.invoquer("bureau_appel_entrant", APPEL) == (True, None)
    recue = notifications.attendre_notification(lambda n: n.summary == APPEL["titre"])
    assert set(recue.boutons.values()) >= {"Répondre", "Refuser"}

    enregistrements = len(panneau.enregistrements())
    panneau.arreter()
    panneau.demarrer()
    element = panneau.attendre_element(apres=enregistrements)
    assert element.propriete("Status") is not None
    assert lance.en_cours()


# A bus limited to 64 KiB a message: a 256-pixel operator icon at every tray size (about 100 KiB)
# is more, so the panel's read of it makes the bus drop the program, as a 64 MiB icon did on a
# real bus.
@pytest.mark.parametrize("bus", [{"taille_max_message": 65536}], indirect=True,
                         ids=["limite_64_kio"])
def test_un_bus_de_session_perdu_relance_le_programme(programme, utilisateur, instance, panneau,
                                                      bus):
    """A session bus that drops the program is logged and restarts it."""
    icone = png_uni(256, 256, (30, 136, 229, 255))
    instance.definir_icone(icone)
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    utilisateur.ecrire_icone(icone)  # stored by an earlier run: the tray shows it from the start
    lance = programme.lancer("--minimise")
    instance.attendre_chargement()
    element = panneau.attendre_element()
    enregistrements = len(panneau.enregistrements())
    avant = len(utilisateur.journal())
    with pytest.raises(dbus.DBusException):
        element.images()
    lance.attendre_journal("^bus de session perdu$", apres=avant)
    lance.attendre_journal("^bus de session perdu : relance$", apres=avant)
    with copie_relancee(utilisateur, lance):
        # The new copy is back on the bus: its single-instance name and its tray icon.
        bus.attendre_nom("fr.telephone.bureau")
        assert panneau.attendre_element(apres=enregistrements).propriete("Status") == "Active"


# Engine page process killed ----------------------------------------------------------------------

def _processus_de_rendu(pid_groupe):
    trouves = []
    for nom in os.listdir("/proc"):
        if not nom.isdigit():
            continue
        try:
            if os.getpgid(int(nom)) != pid_groupe:
                continue
            with open(f"/proc/{nom}/cmdline", "rb") as fichier:
                # The engine's zygote rewrites its children's command line as one text.
                ligne = fichier.read().replace(b"\0", b" ")
        except (OSError, ProcessLookupError):
            continue
        if b"QtWebEngineProcess" in ligne and b"--type=renderer" in ligne:
            trouves.append(int(nom))
    return trouves


def test_un_processus_de_page_tue_recharge_le_softphone(programme, utilisateur, instance):
    """A killed page process reloads the softphone."""
    utilisateur.configurer(instance, marque="Exemple Télécom")
    lance = programme.lancer()
    instance.attendre_chargement()
    pages = len(instance.requetes("/telephone/"))
    rendus = attendre(lambda: _processus_de_rendu(lance.pid), 30, "un processus de rendu")
    ligne = len(utilisateur.journal())
    for pid in rendus:
        os.kill(pid, signal.SIGKILL)
    lance.attendre_journal(r"^page web arrêtée \(", 30, apres=ligne)
    instance.attendre_requete("/telephone/", 60, apres=pages)
    chargement = instance.attendre_chargement(apres=1)
    assert (chargement["coque"], chargement["invoke"]) == ("object", "function")
    ok, infos = instance.invoquer("bureau_infos")
    assert ok and infos["plateforme"] == "linux", infos
    assert lance.en_cours()
