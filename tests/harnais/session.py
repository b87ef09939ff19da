"""A test session, assembled in one place for the end-to-end tests' fixtures
(tests/e2e/conftest.py), the benchmarks (bench/mesures.py) and the demonstration (demo/demo.py).

Each step below is written once with its own clean-up (a context manager, or the bus stopping
what was started on it), in the order the steps need each other:

  Espace              the private namespaces checked; CA, server certificates, NSS database;
                      the test network (loopback addresses, hosts file, CA store)
  instance_de_test    an HTTPS test instance
  ecran_virtuel       Xvfb and its window manager
  boucle_glib         the GLib loop the stand-ins and signal listeners run on
  bus_prive           a private session bus
  sur_le_bus          a stand-in (notification server, tray panel...) on that bus, withdrawn
                      when the bus stops, after the program
  nouvel_utilisateur  a fresh user: home, XDG folders, NSS database
  Lanceur             the program's environment and its runs, stopped as a whole

`Session` chains them all for a caller that keeps one of each for its whole run."""

import contextlib
import os
import pathlib
import shutil
import tempfile

from .affichage import Ecran
from .bus import BoucleGLib, BusPrive
from .certificats import creer_base_nss, creer_certificats
from .espace import monter_reseau, verifier_espace_prive
from .instance import InstanceTest
from .notifications import ServeurNotifications
from .panneau import Panneau
from .processus import arreter, environnement_contient, vivants
from .programme import Programme, environnement
from .utilisateur import Utilisateur

RACINE = pathlib.Path(__file__).resolve().parents[2]
# What would tie the session to the machine's desktop.
VARIABLES_DE_LA_MACHINE = ("DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY")


def executable():
    """The program under test: TELEPHONE_BUREAU, else the build folder's."""
    return pathlib.Path(os.environ.get(
        "TELEPHONE_BUREAU", RACINE / "build" / "plateforme" / "linux" / "telephone-bureau"))


class Espace:
    """The private namespaces, checked (espace.EspaceRefuse otherwise, for the caller to say),
    and what the session sets up there in `dossier`: `certificats` (with `ca`), `base_nss`, and
    the test network. Nothing to undo: the mounts and addresses end with the namespaces.
    Unless `garder_bureau`, the machine's display and session bus are forgotten first, so that
    nothing started afterwards reaches them."""

    def __init__(self, dossier, garder_bureau=False):
        verifier_espace_prive()
        if not garder_bureau:
            for nom in VARIABLES_DE_LA_MACHINE:
                os.environ.pop(nom, None)
        self.dossier = pathlib.Path(dossier)
        self.certificats = creer_certificats(self.dossier / "certificats")
        self.ca = self.certificats.ca
        self.base_nss = self.dossier / "nssdb"
        creer_base_nss(self.base_nss, self.ca)
        monter_reseau(self.dossier / "reseau", self.ca)


@contextlib.contextmanager
def instance_de_test(espace, nom="portail.exemple.test", port=None, certificat="valide",
                     https=True):
    instance = InstanceTest(espace.certificats, nom, port, certificat, https)
    try:
        yield instance
    finally:
        instance.arreter()


@contextlib.contextmanager
def ecran_virtuel(dossier, **options):
    """affichage.Ecran: Xvfb with openbox unless `options` say otherwise."""
    ecran = Ecran(dossier, **options)
    try:
        yield ecran
    finally:
        ecran.arreter()


@contextlib.contextmanager
def boucle_glib():
    boucle = BoucleGLib()
    try:
        yield boucle
    finally:
        boucle.arreter()


@contextlib.contextmanager
def bus_prive(boucle, **options):
    """A BusPrive (`options` go to it) in a folder of /tmp, removed after: the bus's socket is
    there, and a socket's path is limited to 108 bytes."""
    dossier = pathlib.Path(tempfile.mkdtemp(prefix="bus-", dir="/tmp"))
    try:
        bus = BusPrive(dossier, boucle, **options)
        try:
            yield bus
        finally:
            bus.arreter()
    finally:
        shutil.rmtree(dossier, ignore_errors=True)


@contextlib.contextmanager
def bureau_prive(classe, boucle, dossier, **options):
    """A whole desktop (gnome.EcranGnome, kde.EcranKde; `options` go to it) on a private bus of
    its own that the tests' users share; the desktop stops before its bus."""
    with bus_prive(boucle, tous_utilisateurs=True) as bus:
        ecran = classe(dossier, bus, **options)
        try:
            yield ecran
        finally:
            ecran.arreter()


def sur_le_bus(bus, doublure, demarrer=True):
    """A stand-in (a doublure.Doublure) on `bus`, started unless told not to, and withdrawn when
    the bus stops: after the program, whatever order it was set up in."""
    bus.a_la_fin(doublure.arreter)
    return doublure.demarrer() if demarrer else doublure


@contextlib.contextmanager
def nouvel_utilisateur(espace, racine):
    """A fresh Utilisateur under `racine`; French unless changed. Its runtime folder is on a
    short path of its own in /tmp (the program may put sockets there) and removed after."""
    execution = pathlib.Path(tempfile.mkdtemp(prefix="xdg-", dir="/tmp"))
    try:
        yield Utilisateur(racine, espace.base_nss, execution=execution)
    finally:
        shutil.rmtree(execution, ignore_errors=True)


class Lanceur:
    """Starts `executable` for one user on the session's screen and bus:
    lancer(*arguments, moteur=None, env=None, executable=None) -> Programme, each run in a
    folder of its own under `dossier`; `arreter` stops them all.

    `moteur`: extra engine switches (QTWEBENGINE_CHROMIUM_FLAGS), e.g.
    "--use-fake-device-for-media-stream --use-fake-ui-for-media-stream".
    `env`: variables to add or override; a value of None removes the variable."""

    def __init__(self, executable, ecran, bus, utilisateur, dossier, dossier_captures):
        self.executable = executable
        self.ecran, self.bus, self.utilisateur = ecran, bus, utilisateur
        self.dossier = pathlib.Path(dossier)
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

    def lancer(self, *arguments, moteur=None, env=None, executable=None):
        """`executable`: another program than the Lanceur's, in the same user and session."""
        variables = self.env(moteur, env)
        programme = Programme(executable or self.executable, arguments, variables,
                              self.dossier / f"lancement-{len(self.lances) + 1}", self.ecran,
                              self.utilisateur, self.dossier_captures)
        self.lances.append(programme)
        return programme

    __call__ = lancer

    def arreter(self):
        """Every run's process group, then the copies a run started of itself (a restart after
        set-up or an update), detached from it but with the user's HOME."""
        for programme in self.lances:
            programme.arreter()
        arreter([p for p in vivants(set())
                 if environnement_contient(p, f"HOME={self.utilisateur.home}")])


class Session:
    """The whole session at once, for one run that keeps one of each step throughout:

        with Session(dossier) as session:
            session.espace, .instance, .ecran, .boucle, .bus, .notifications, .panneau

    then nouvel_utilisateur and Lanceur per run of the program. Leaving stops everything in the
    reverse order, every step even when one fails to stop (the last failure is raised).
    `ouvrir` and `fermer` do the same for a caller that holds the session in an object.
    `notifications`: the class of the stand-in notification server."""

    def __init__(self, dossier, notifications=ServeurNotifications):
        self.dossier = pathlib.Path(dossier)
        self._classe_notifications = notifications
        self._pile = contextlib.ExitStack()

    def ouvrir(self):
        with contextlib.ExitStack() as pile:
            self.espace = Espace(self.dossier / "espace")
            self.instance = pile.enter_context(instance_de_test(self.espace))
            self.ecran = pile.enter_context(ecran_virtuel(self.dossier / "ecran"))
            self.boucle = pile.enter_context(boucle_glib())
            self.bus = pile.enter_context(bus_prive(self.boucle))
            self.notifications = sur_le_bus(self.bus, self._classe_notifications(self.bus))
            self.panneau = sur_le_bus(self.bus, Panneau(self.bus))
            self._pile = pile.pop_all()
        return self

    def entrer(self, gestionnaire):
        """Adds a step of the caller's (a context manager), undone first when the session ends."""
        return self._pile.enter_context(gestionnaire)

    def fermer(self):
        self._pile.close()

    __enter__ = ouvrir

    def __exit__(self, *exception):
        self.fermer()
