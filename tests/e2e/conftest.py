"""Fixtures of the end-to-end tests; see README.md for their use.

Session: `espace` (private namespaces, test network, CA), `ecran` (Xvfb + openbox),
`boucle_glib`. Per test: `utilisateur`, `bus`, `notifications`, `panneau`, `panneau_differe`,
`instance`, `instances`, `programme`, `autre_fenetre`, `dossier_rapport`."""

import os
import pathlib
import re
import shutil
import subprocess
import tempfile

import pytest

from harnais.affichage import Ecran, Fenetre
from harnais.attente import attendre
from harnais.bus import BoucleGLib, BusPrive
from harnais.certificats import creer_base_nss, creer_certificats
from harnais.espace import EspaceRefuse, monter_reseau, verifier_espace_prive
from harnais.instance import InstanceTest
from harnais.navigateur import Navigateur
from harnais.notifications import ServeurNotifications
from harnais.panneau import Panneau
from harnais.processus import (arreter, description, descendants, devenir_faucheuse,
                               environnement_contient, faucher, vivants)
from harnais.programme import Programme, environnement
from harnais.utilisateur import Utilisateur

RACINE = pathlib.Path(__file__).resolve().parents[2]
EXECUTABLE = pathlib.Path(os.environ.get("TELEPHONE_BUREAU",
                                         RACINE / "build" / "plateforme" / "linux" / "telephone-bureau"))
RAPPORTS = pathlib.Path(os.environ.get("TELEPHONE_RAPPORTS", RACINE / "build-rapports")) / "e2e"


@pytest.hookimpl(hookwrapper=True, tryfirst=True)
def pytest_runtest_makereport(item, call):
    resultat = yield
    rapport = resultat.get_result()
    setattr(item, f"rapport_{rapport.when}", rapport)


def _echoue(request):
    rapport = getattr(request.node, "rapport_call", None)
    return rapport is None or rapport.failed


class Espace:
    def __init__(self, dossier):
        self.dossier = dossier
        self.certificats = creer_certificats(dossier / "certificats")
        self.ca = self.certificats.ca
        self.base_nss = dossier / "nssdb"
        creer_base_nss(self.base_nss, self.ca)
        monter_reseau(dossier / "reseau", self.ca)


@pytest.fixture(scope="session")
def espace(tmp_path_factory):
    """The private namespaces, set up: loopback with the test addresses, hosts file, CA store."""
    try:
        verifier_espace_prive()
    except EspaceRefuse as erreur:
        pytest.exit(f"End-to-end tests refused: {erreur}.", returncode=2)
    # Nothing of the machine's session may leak into the tests.
    for nom in ("DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"):
        os.environ.pop(nom, None)
    devenir_faucheuse()
    return Espace(tmp_path_factory.mktemp("espace"))


def _verifier_que_rien_ne_reste(avant):
    """Fails when a process started since `avant` still runs (after a short grace for those
    ending), and stops it."""
    try:
        attendre(lambda: not vivants(avant), 5, "la fin des processus du test")
    except AssertionError:
        restes = vivants(avant)
        textes = [description(p) for p in restes]
        arreter(restes)
        faucher(avant)
        pytest.fail(f"processus laissés en vie : {textes}")
    faucher(avant)


@pytest.fixture(scope="module", autouse=True)
def rien_ne_reste_du_module(ecran):
    """The same check at the end of a module, for processes of its module-scoped fixtures (the
    screen, a session's, is started before the first look)."""
    avant = set(descendants())
    yield
    _verifier_que_rien_ne_reste(avant)


@pytest.fixture(autouse=True)
def rien_ne_reste(request):
    """Fails a test that leaves a process running once its fixtures have stopped what they
    started (set up before them, it ends after them). A test that uses a module's fixture may
    leave that fixture's processes to the module's check."""
    avant = set(descendants())
    yield
    definitions = request.node._fixtureinfo.name2fixturedefs
    communes = {"rien_ne_reste_du_module"}
    if "genre_ecran" in definitions:
        # The screen a module chooses test by test (ecrans.py) starts nothing during a test.
        communes |= {"genre_ecran", "ecran"}
    if any(d[-1].scope in ("class", "module", "package") for nom, d in definitions.items()
           if nom not in communes):
        return
    _verifier_que_rien_ne_reste(avant)


@pytest.fixture(scope="session")
def ecran(espace, tmp_path_factory):
    """Xvfb 1280x900x24 on a free display, with openbox."""
    ecran = Ecran(tmp_path_factory.mktemp("ecran"))
    yield ecran
    ecran.arreter()


@pytest.fixture(scope="session")
def boucle_glib():
    boucle = BoucleGLib()
    yield boucle
    boucle.arreter()


@pytest.fixture
def dossier_rapport(request):
    """build-rapports/e2e/<test>/: screenshots kept after the run."""
    dossier = RAPPORTS / re.sub(r"[^A-Za-z0-9_.-]+", "_", request.node.nodeid).strip("_")
    shutil.rmtree(dossier, ignore_errors=True)
    dossier.mkdir(parents=True)
    return dossier


@pytest.fixture
def utilisateur(espace, tmp_path):
    """A fresh home, XDG folders and NSS database; French (fr_FR.UTF-8) unless changed."""
    # XDG_RUNTIME_DIR on a short path: the program may put sockets there (sun_path: 108 bytes).
    court = pathlib.Path(tempfile.mkdtemp(prefix="xdg-", dir="/tmp"))
    yield Utilisateur(tmp_path / "utilisateur", espace.base_nss, execution=court)
    shutil.rmtree(court, ignore_errors=True)


@pytest.fixture
def bus(request, espace, boucle_glib):
    """A private session bus; the program gets its address in DBUS_SESSION_BUS_ADDRESS. Indirect
    parameters (a dict) go to BusPrive, e.g. {"taille_max_message": 65536}."""
    dossier = pathlib.Path(tempfile.mkdtemp(prefix="bus-", dir="/tmp"))
    bus = BusPrive(dossier, boucle_glib, **getattr(request, "param", {}))
    yield bus
    bus.arreter()
    shutil.rmtree(dossier, ignore_errors=True)


@pytest.fixture
def notifications(bus):
    """org.freedesktop.Notifications on the test's bus (stopped after the program)."""
    serveur = ServeurNotifications(bus).demarrer()
    bus.a_la_fin(serveur.arreter)
    return serveur


@pytest.fixture
def panneau(bus):
    """A tray panel (org.kde.StatusNotifierWatcher) present from the start."""
    panneau = Panneau(bus).demarrer()
    bus.a_la_fin(panneau.arreter)
    return panneau


@pytest.fixture
def panneau_differe(bus):
    """The same panel, not started: the test calls demarrer() when it wants it."""
    panneau = Panneau(bus)
    bus.a_la_fin(panneau.arreter)
    return panneau


@pytest.fixture
def instances(espace):
    """Factory of test instances: instances(nom="autre.exemple.test", port=None,
    certificat="valide", https=True) -> InstanceTest; all stopped after the test."""
    creees = []

    def creer(nom="portail.exemple.test", port=None, certificat="valide", https=True):
        instance = InstanceTest(espace.certificats, nom, port, certificat, https)
        creees.append(instance)
        return instance
    yield creer
    for instance in creees:
        instance.arreter()


@pytest.fixture
def instance(instances):
    """The test instance at https://portail.exemple.test (valid certificate)."""
    return instances()


class Lanceur:
    """Starts the program: lancer(*arguments, moteur=None, env=None) -> Programme.

    `moteur`: extra engine switches (QTWEBENGINE_CHROMIUM_FLAGS), e.g.
    "--use-fake-device-for-media-stream --use-fake-ui-for-media-stream".
    `env`: variables to add or override; a value of None removes the variable."""

    def __init__(self, ecran, bus, utilisateur, dossier, dossier_captures):
        self.ecran, self.bus, self.utilisateur = ecran, bus, utilisateur
        self.dossier = dossier
        self.dossier_captures = dossier_captures
        self.lances = []

    def env(self, moteur=None, env=None):
        variables = environnement(self.utilisateur, self.ecran.display, self.bus.adresse,
                                  wayland=getattr(self.ecran, "wayland", None))
        if moteur:
            variables["QTWEBENGINE_CHROMIUM_FLAGS"] = moteur
        for nom, valeur in (env or {}).items():
            if valeur is None:
                variables.pop(nom, None)
            else:
                variables[nom] = str(valeur)
        return variables

    def lancer(self, *arguments, moteur=None, env=None):
        if not EXECUTABLE.is_file():
            pytest.fail(f"programme absent : {EXECUTABLE} (construisez la cible telephone-bureau)")
        numero = len(self.lances) + 1
        programme = Programme(EXECUTABLE, arguments, self.env(moteur, env),
                              self.dossier / f"lancement-{numero}", self.ecran, self.utilisateur,
                              self.dossier_captures)
        self.lances.append(programme)
        return programme

    __call__ = lancer


@pytest.fixture
def programme(request, ecran, bus, utilisateur, tmp_path, dossier_rapport):
    """Factory of program runs; every run is stopped (process group) after the test. On failure
    the screen is saved as echec.png and the end of each run's stderr and of the log printed."""
    lanceur = Lanceur(ecran, bus, utilisateur, tmp_path / "programme", dossier_rapport)
    yield lanceur
    if _echoue(request) and lanceur.lances:
        try:
            ecran.capture(dossier_rapport / "echec.png")
        except Exception as erreur:
            print(f"screenshot failed: {erreur}")
        for programme in lanceur.lances:
            print(f"--- {programme} (code {programme.processus.poll()}) stderr:")
            print(programme.erreurs()[-3000:])
        print("--- log:")
        print("\n".join(utilisateur.messages()[-30:]))
    for programme in lanceur.lances:
        programme.arreter()
    # Copies the program started of itself (a restart after set-up or an update) are detached
    # from the runs above; they keep the user's HOME.
    arreter([p for p in vivants(set())
             if environnement_contient(p, f"HOME={utilisateur.home}")])


@pytest.fixture
def autre_fenetre(ecran):
    """Another program's window (xmessage), active: the user is looking elsewhere."""
    processus = subprocess.Popen(["xmessage", "-name", "autre-programme", "-geometry",
                                  "300x100+900+760", "Autre programme"], env=ecran.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 start_new_session=True)

    def trouver():
        sortie = subprocess.run(["xdotool", "search", "--classname", "^autre-programme$"],
                                env=ecran.env, capture_output=True, text=True).stdout
        return next((int(i) for i in sortie.split() if ecran.etat(int(i)).visible), None)
    try:
        fenetre = Fenetre(ecran, attendre(trouver, 30, "the xmessage window"))
        fenetre.activer()
        fenetre.attendre(lambda e: e.active, 10, "xmessage active")
        yield fenetre
    finally:
        processus.kill()
        processus.wait()


@pytest.fixture
def navigateur(utilisateur):
    """The desktop's default browser and mail program (harnais.navigateur)."""
    return Navigateur(utilisateur)
