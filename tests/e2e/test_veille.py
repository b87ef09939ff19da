"""Calls and the desktop's sleep, on the real program: while the page reports a call ringing or
in progress, the screen saver (org.freedesktop.ScreenSaver, session bus) and logind (a "block"
inhibitor of sleep:idle, system bus) are asked not to lock or suspend, and nothing is left held
when the call ends, the page reloads or the program quits; after logind reports the system woke
up, or the program's wall clock jumps ahead of its monotonic clock, the softphone page loads
again, at once when idle, at the end of the call otherwise. The main path runs on X11 and on
Wayland (sway).

No desktop portal runs on the test's session bus here, so the program takes the screen saver's
and logind's inhibitors. logind is played on a private system bus of the test's own."""

import os
import pathlib
import re
import shutil
import signal
import tempfile
import time

import pytest

from ecrans import (SUR_LES_DEUX_ECRANS, ecran, genre_ecran,  # noqa: F401 (fixtures)
                    zone_de_sway)
from harnais.attente import attendre
from harnais.bus import BusPrive
from harnais.veille import (EconomiseurTest, HorlogeDecalee, LogindTest, PortailReel,
                            SessionGnomeTest, attendre_inhibition)

APPEL = {"titre": "Appel de Marie Curie", "corps": "06 12 34 56 78", "repondre": "Répondre",
         "refuser": "Refuser"}
PRISE = "^mise en veille empêchée : appel en cours$"
RENDUE = "^mise en veille de nouveau permise$"
REPRISE = "^reprise après veille : rechargement$"


@pytest.fixture
def bus_systeme(espace, boucle_glib):
    """A second dbus-daemon, the program's system bus (DBUS_SYSTEM_BUS_ADDRESS)."""
    dossier = pathlib.Path(tempfile.mkdtemp(prefix="bus-systeme-", dir="/tmp"))
    bus = BusPrive(dossier, boucle_glib)
    yield bus
    bus.arreter()
    shutil.rmtree(dossier, ignore_errors=True)


@pytest.fixture
def logind(bus_systeme):
    service = LogindTest(bus_systeme).demarrer()
    bus_systeme.a_la_fin(service.arreter)
    return service


@pytest.fixture
def economiseur(bus):
    service = EconomiseurTest(bus).demarrer()
    bus.a_la_fin(service.arreter)
    return service


class Telephone:
    """The phone on the test instance's softphone page, with logind and the screen saver."""

    def __init__(self, lance, utilisateur, instance, logind, economiseur):
        self.lance, self.utilisateur, self.instance = lance, utilisateur, instance
        self.logind, self.economiseur = logind, economiseur

    def invoquer(self, commande, arguments=None):
        assert self.instance.invoquer(commande, arguments) == (True, None)

    def etat(self, en_appel):
        self.invoquer("bureau_etat", {"ligne": "pret", "manques": 0, "en_appel": en_appel})

    def tenue(self, oui):
        attendre_inhibition(self.logind, self.economiseur, self.lance.pid, oui)

    def lignes(self, motif):
        return [m for m in self.utilisateur.messages() if re.search(motif, m)]


@pytest.fixture
def telephone(bus_systeme, logind, economiseur, programme, utilisateur, instance, notifications):
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer(env={"DBUS_SYSTEM_BUS_ADDRESS": bus_systeme.adresse})
    instance.attendre_chargement()
    return Telephone(lance, utilisateur, instance, logind, economiseur)


@SUR_LES_DEUX_ECRANS
def test_tenue_de_la_sonnerie_a_la_fin_de_l_appel(telephone, logind, economiseur):
    assert logind.demandes() == [] and economiseur.demandes() == []

    telephone.invoquer("bureau_appel_entrant", APPEL)
    telephone.tenue(True)
    quoi, qui, pourquoi, mode, _ = logind.demandes()[0]
    assert (quoi, qui, pourquoi, mode) == ("sleep:idle", "Téléphone", "Appel en cours", "block")
    assert economiseur.demandes() == [("Téléphone", "Appel en cours")]
    telephone.lance.attendre_journal(PRISE)

    # Answered, the ringing over, the page's own navigation inside the document: still held,
    # and never asked twice.
    telephone.etat(True)
    telephone.invoquer("bureau_fin_appel")
    telephone.instance.executer_script("location.hash = 'appel'; return true")
    telephone.etat(True)
    time.sleep(1)
    telephone.tenue(True)
    assert len(logind.demandes()) == 1 and len(economiseur.demandes()) == 1

    telephone.etat(False)
    telephone.tenue(False)
    assert economiseur.liberations() == [1]
    telephone.lance.attendre_journal(RENDUE)
    assert (len(telephone.lignes(PRISE)), len(telephone.lignes(RENDUE))) == (1, 1)


def test_rendue_quand_la_page_se_recharge_et_quand_le_programme_quitte(
        telephone, logind, economiseur, programme):
    telephone.etat(True)
    telephone.tenue(True)
    # The page that reported the call is gone: its call with it.
    telephone.instance.executer_script("setTimeout(() => location.reload(), 0); return true")
    telephone.tenue(False)
    telephone.instance.attendre_chargement(apres=1)

    telephone.invoquer("bureau_appel_entrant", APPEL)
    telephone.tenue(True)
    avant = len(telephone.utilisateur.journal())
    programme.lancer("--quitter", env={"DBUS_SYSTEM_BUS_ADDRESS": telephone.logind.bus.adresse})
    assert telephone.lance.attendre_fin(15) == 0
    # Given back before the program ended, not only dropped with its connection.
    assert economiseur.liberations() == [1, 2]
    telephone.lance.attendre_journal(RENDUE, apres=avant)
    assert economiseur.tenus() == []


@SUR_LES_DEUX_ECRANS
def test_au_reveil_la_page_au_repos_se_recharge(telephone, logind):
    logind.sommeil(True)
    logind.sommeil(False)
    telephone.lance.attendre_journal(REPRISE)
    rechargee = telephone.instance.attendre_chargement(apres=1)
    assert rechargee["role"] == "principal"
    # The page registers again: the reloaded page calls the bridge as the first one did.
    telephone.etat(False)
    assert len(telephone.lignes(REPRISE)) == 1


def test_au_reveil_pendant_un_appel_la_page_attend_la_fin_de_l_appel(telephone, logind):
    telephone.invoquer("bureau_appel_entrant", APPEL)
    telephone.etat(True)
    telephone.invoquer("bureau_fin_appel")
    telephone.tenue(True)

    logind.sommeil(False)
    # The wake reaches the program within the next bridge call's round trip; no reload comes.
    time.sleep(2)
    telephone.etat(True)
    assert len(telephone.instance.chargements()) == 1
    assert telephone.lignes(REPRISE) == []

    telephone.etat(False)
    telephone.lance.attendre_journal(REPRISE)
    telephone.instance.attendre_chargement(apres=1)
    telephone.tenue(False)


def test_quand_l_horloge_murale_saute_en_avant_la_page_au_repos_se_recharge(
        programme, utilisateur, instance, notifications, tmp_path):
    """A sleep that nobody announced (no logind here, as after some hibernations): the wall
    clock of the program moves ten minutes ahead while its monotonic clock does not, as the
    system's do across a sleep; the program compares them every 30 s."""
    horloge = HorlogeDecalee(tmp_path / "horloge")
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer(env=horloge.env())
    instance.attendre_chargement()
    assert instance.invoquer("bureau_etat", {"ligne": "pret", "manques": 0,
                                             "en_appel": False}) == (True, None)
    horloge.avancer(600)
    lance.attendre_journal(REPRISE, 75)
    assert instance.attendre_chargement(apres=1)["role"] == "principal"
    assert instance.invoquer("bureau_etat", {"ligne": "pret", "manques": 0,
                                             "en_appel": False}) == (True, None)
    assert len([m for m in utilisateur.messages() if re.search(REPRISE, m)]) == 1


@pytest.fixture
def session_gnome(bus):
    service = SessionGnomeTest(bus).demarrer()
    bus.a_la_fin(service.arreter)
    return service


@pytest.fixture
def portail(bus, ecran, session_gnome, tmp_path):  # noqa: F811 (the fixture)
    reel = PortailReel(bus, ecran.display, tmp_path / "portail").demarrer()
    bus.a_la_fin(reel.arreter)
    return reel


def test_par_le_portail_du_bureau_quand_il_y_en_a_un(bus_systeme, logind, economiseur, portail,
                                                     session_gnome, programme, utilisateur,
                                                     instance, notifications):
    """The real portal, whose GTK backend turns the request into gnome-session's inhibitor;
    neither the screen saver nor logind is then asked."""
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer(env={"DBUS_SYSTEM_BUS_ADDRESS": bus_systeme.adresse})
    instance.attendre_chargement()
    telephone = Telephone(lance, utilisateur, instance, logind, economiseur)

    telephone.invoquer("bureau_appel_entrant", APPEL)
    attendre(lambda: session_gnome.tenus() == [1], 15, lambda: f"gnome-session's inhibitor "
             f"(asked {session_gnome.demandes()}; portal log {portail.journal()[-1500:]})")
    # Suspend 4 | idle 8, with the reason as the phone gives it.
    assert session_gnome.demandes() == [("", "Appel en cours", 12)]
    telephone.invoquer("bureau_fin_appel")
    attendre(lambda: session_gnome.tenus() == [], 15, "gnome-session's inhibitor released")
    assert logind.demandes() == [] and economiseur.demandes() == []

    # And at quit, through the portal too.
    telephone.etat(True)
    attendre(lambda: session_gnome.tenus() == [2], 15, "gnome-session's inhibitor again")
    programme.lancer("--quitter", env={"DBUS_SYSTEM_BUS_ADDRESS": bus_systeme.adresse})
    assert lance.attendre_fin(15) == 0
    attendre(lambda: session_gnome.tenus() == [], 15, "gnome-session's inhibitor released at quit")


def _processus_de_rendu(pid_groupe):
    """The engine's page processes in the program's process group."""
    trouves = []
    for nom in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.getpgid(int(nom)) != pid_groupe:
                continue
            commande = pathlib.Path(f"/proc/{nom}/cmdline").read_bytes().replace(b"\0", b" ")
        except (OSError, ProcessLookupError):
            continue
        if b"QtWebEngineProcess" in commande and b"--type=renderer" in commande:
            trouves.append(int(nom))
    return trouves


def test_rendue_quand_la_page_plante_pendant_l_appel(telephone):
    telephone.invoquer("bureau_appel_entrant", APPEL)
    telephone.etat(True)
    telephone.tenue(True)
    for pid in attendre(lambda: _processus_de_rendu(telephone.lance.pid), 30,
                        "un processus de rendu"):
        os.kill(pid, signal.SIGKILL)
    telephone.lance.attendre_journal(r"^page web arrêtée \(")
    telephone.tenue(False)
    telephone.instance.attendre_chargement(apres=1)


def test_au_reveil_la_page_hors_ligne_essaie_le_portail(bus_systeme, logind, economiseur,
                                                         programme, utilisateur, instances):
    """Woken on the page that says the portal is out of reach: the portal is tried at once."""
    utilisateur.configurer("https://portail.exemple.test", marque="Exemple Télécom",
                           fermeture_expliquee=True)
    lance = programme.lancer(env={"DBUS_SYSTEM_BUS_ADDRESS": bus_systeme.adresse})
    lance.attendre_journal("^portail injoignable : https://portail.exemple.test$")
    instance = instances()
    logind.sommeil(False)
    lance.attendre_journal(REPRISE)
    assert instance.attendre_chargement()["href"] == "https://portail.exemple.test/telephone/"


# A real call -------------------------------------------------------------------------------------

from test_appel_reel import (interface_appels, ligne, operateur,  # noqa: E402,F401 (fixtures)
                             _pont, _sonner)


@pytest.fixture
def env_ligne(bus_systeme, logind, economiseur, zone_de_sway):  # noqa: F811 (the fixture)
    return {"DBUS_SYSTEM_BUS_ADDRESS": bus_systeme.adresse}


@SUR_LES_DEUX_ECRANS
def test_un_vrai_appel_tient_la_veille_et_la_reprise_attend_qu_il_raccroche(
        ligne, notifications, logind, economiseur, instance):  # noqa: F811 (the fixture)
    def tenue(oui):
        attendre_inhibition(logind, economiseur, ligne.lance.pid, oui, 30)

    tenue(False)
    notification = _sonner(ligne, notifications)
    tenue(True)
    notifications.invoquer_action(notification.id, "repondre")
    ligne.bureau.attendre_etabli(60)
    ligne.correspondant.attendre_audio(60)
    tenue(True)

    # The machine slept and woke during the call: the call is not cut.
    logind.sommeil(True)
    logind.sommeil(False)
    time.sleep(2)
    assert len(instance.chargements()) == 1
    assert ligne.bureau.rapports("fin") == []

    enregistrements = len(ligne.bureau.rapports("enregistre"))
    ligne.distant.raccrocher()
    ligne.bureau.attendre("fin", 60, quoi="la fin d'appel dans la page")
    _pont(ligne.bureau, "bureau_fin_appel")
    tenue(False)
    ligne.lance.attendre_journal(REPRISE)
    instance.attendre_chargement(secondes=60, apres=1)
    # The reloaded page signs the line in again on the operator.
    ligne.bureau.attendre("enregistre", 90, apres=enregistrements,
                          quoi="l'enregistrement de la page rechargée")
    assert (len(logind.demandes()), len(economiseur.demandes())) == (1, 1)
