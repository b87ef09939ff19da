"""Fixtures of the end-to-end tests; see README.md for their use.

Session: `espace` (private namespaces, test network, CA), `ecran` (Xvfb + openbox),
`boucle_glib`. Per test: `utilisateur`, `bus`, `notifications`, `panneau`, `panneau_differe`,
`instance`, `instances`, `programme`, `autre_fenetre`, `dossier_rapport`."""

import contextlib
import os
import pathlib
import re
import shutil
import subprocess

import pytest

from harnais import session
from harnais.affichage import Fenetre
from harnais.attente import attendre
from harnais.espace import EspaceRefuse
from harnais.navigateur import Navigateur
from harnais.notifications import ServeurNotifications
from harnais.panneau import Panneau
from harnais.processus import arreter, description, descendants, devenir_faucheuse, faucher, vivants

RACINE = session.RACINE
EXECUTABLE = session.executable()
RAPPORTS = pathlib.Path(os.environ.get("TELEPHONE_RAPPORTS", RACINE / "build-rapports")) / "e2e"


@pytest.hookimpl(hookwrapper=True, tryfirst=True)
def pytest_runtest_makereport(item, call):
    resultat = yield
    rapport = resultat.get_result()
    setattr(item, f"rapport_{rapport.when}", rapport)


def _echoue(request):
    rapport = getattr(request.node, "rapport_call", None)
    return rapport is None or rapport.failed


@pytest.fixture(scope="session")
def espace(tmp_path_factory):
    """The private namespaces, set up: loopback with the test addresses, hosts file, CA store;
    nothing of the machine's desktop session left in the environment."""
    try:
        espace = session.Espace(tmp_path_factory.mktemp("espace"))
    except EspaceRefuse as erreur:
        pytest.exit(f"End-to-end tests refused: {erreur}.", returncode=2)
    devenir_faucheuse()
    return espace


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
    with session.ecran_virtuel(tmp_path_factory.mktemp("ecran")) as ecran:
        yield ecran


@pytest.fixture(scope="session")
def boucle_glib():
    with session.boucle_glib() as boucle:
        yield boucle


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
    with session.nouvel_utilisateur(espace, tmp_path / "utilisateur") as utilisateur:
        yield utilisateur


@pytest.fixture
def bus(request, espace, boucle_glib):
    """A private session bus; the program gets its address in DBUS_SESSION_BUS_ADDRESS. Indirect
    parameters (a dict) go to BusPrive, e.g. {"taille_max_message": 65536}."""
    with session.bus_prive(boucle_glib, **getattr(request, "param", {})) as bus:
        yield bus


@pytest.fixture
def notifications(bus):
    """org.freedesktop.Notifications on the test's bus (stopped after the program)."""
    return session.sur_le_bus(bus, ServeurNotifications(bus))


@pytest.fixture
def panneau(bus):
    """A tray panel (org.kde.StatusNotifierWatcher) present from the start."""
    return session.sur_le_bus(bus, Panneau(bus))


@pytest.fixture
def panneau_differe(bus):
    """The same panel, not started: the test calls demarrer() when it wants it."""
    return session.sur_le_bus(bus, Panneau(bus), demarrer=False)


@pytest.fixture
def instances(espace):
    """Factory of test instances: instances(nom="autre.exemple.test", port=None,
    certificat="valide", https=True) -> InstanceTest; all stopped after the test."""
    with contextlib.ExitStack() as pile:
        def creer(nom="portail.exemple.test", port=None, certificat="valide", https=True):
            return pile.enter_context(session.instance_de_test(espace, nom, port, certificat,
                                                               https))
        yield creer


@pytest.fixture
def instance(instances):
    """The test instance at https://portail.exemple.test (valid certificate)."""
    return instances()


class Lanceur(session.Lanceur):
    """session.Lanceur of the program under test: this file's EXECUTABLE, read at each start (a
    test may point it at a copy)."""

    def __init__(self, ecran, bus, utilisateur, dossier, dossier_captures):
        super().__init__(None, ecran, bus, utilisateur, dossier, dossier_captures)

    def lancer(self, *arguments, moteur=None, env=None):
        if not EXECUTABLE.is_file():
            pytest.fail(f"programme absent : {EXECUTABLE} (construisez la cible telephone-bureau)")
        return super().lancer(*arguments, moteur=moteur, env=env, executable=EXECUTABLE)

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
    lanceur.arreter()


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
