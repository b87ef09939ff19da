"""The program under test, started in the test's user, bus and screen."""

import os
import pathlib
import signal
import subprocess

from .affichage import Fenetre
from .attente import attendre, delai
from .processus import groupe_vivant

TAILLE_MINIMALE_FENETRE = 100


def environnement(utilisateur, display, adresse_bus, wayland=None):
    """The variables the phone runs with: the user's folders, the screen, the bus. With
    `wayland` (a compositor's socket path) the program runs there through Qt's Wayland platform
    and gets no X display; otherwise on the X display, through xcb whatever the machine's
    session is."""
    variables = utilisateur.env()
    if wayland:
        variables.update({"WAYLAND_DISPLAY": wayland, "QT_QPA_PLATFORM": "wayland"})
    else:
        variables.update({"DISPLAY": display, "QT_QPA_PLATFORM": "xcb"})
    variables.update({
        "DBUS_SESSION_BUS_ADDRESS": adresse_bus,
        # No system bus unless a test brings its own (test_veille.py plays logind there): the
        # machine's logind must neither hear the program nor send it a suspend.
        "DBUS_SYSTEM_BUS_ADDRESS": "unix:path=/nonexistent/telephone-essais/bus-systeme",
        # Chromium cannot start its sandbox as root; a desktop user never runs the program so.
        "QTWEBENGINE_DISABLE_SANDBOX": "1",
        "QT_LOGGING_RULES": "qt.webenginecontext.info=false",
    })
    return variables


class Programme:
    def __init__(self, executable, arguments, env, dossier, ecran, utilisateur, dossier_captures):
        self.arguments = list(arguments)
        self.ecran = ecran
        self.utilisateur = utilisateur
        self.dossier = pathlib.Path(dossier)
        self.dossier.mkdir(parents=True, exist_ok=True)
        self._captures = pathlib.Path(dossier_captures)
        self.chemin_sortie = self.dossier / "stdout.txt"
        self.chemin_erreurs = self.dossier / "stderr.txt"
        with open(self.chemin_sortie, "wb") as sortie, open(self.chemin_erreurs, "wb") as erreurs:
            # A session of its own: the program and its engine processes form one process group,
            # which the harness can stop as a whole without touching anything else.
            self.processus = subprocess.Popen([str(executable), *self.arguments], env=env,
                                              cwd=utilisateur.home, stdin=subprocess.DEVNULL,
                                              stdout=sortie, stderr=erreurs, start_new_session=True)
        self.pid = self.processus.pid

    def __repr__(self):
        return f"Programme(pid={self.pid}, {self.arguments})"

    # Process ---------------------------------------------------------------------------------

    def en_cours(self):
        return self.processus.poll() is None

    def attendre_fin(self, secondes=30):
        """Waits for the program to end by itself; returns its exit status (negative: signal)."""
        try:
            return self.processus.wait(delai(secondes))
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program still runs after {delai(secondes):g} s") from None

    def arreter(self):
        """SIGTERM to the program's process group, then SIGKILL to what is left of it."""
        if self.processus.poll() is None:
            self._signaler(signal.SIGTERM)
            try:
                self.processus.wait(delai(10))
            except subprocess.TimeoutExpired:
                self._signaler(signal.SIGKILL)
                self.processus.wait()
        # The engine's helper processes end with the program; whatever lingers is killed.
        try:
            attendre(lambda: not self._groupe_vivant(), 5, "la fin des processus du moteur")
        except AssertionError:
            self._signaler(signal.SIGKILL)
            attendre(lambda: not self._groupe_vivant(), 10, "la fin des processus du moteur")
        return self.processus.returncode

    def _signaler(self, signe):
        try:
            os.killpg(self.pid, signe)
        except ProcessLookupError:
            pass

    def _groupe_vivant(self):
        return groupe_vivant(self.pid)

    def sortie(self):
        return self.chemin_sortie.read_bytes().decode("utf-8", "replace")

    def erreurs(self):
        return self.chemin_erreurs.read_bytes().decode("utf-8", "replace")

    # Files of its user -----------------------------------------------------------------------

    def journal(self):
        return self.utilisateur.journal()

    def attendre_journal(self, motif, secondes=30, apres=0):
        """See Utilisateur.attendre_journal; fails at once, with its stderr, if the program ends
        without having written the line."""
        def trouver():
            vivant = self.en_cours()
            try:
                return self.utilisateur.attendre_journal(motif, 0, apres)
            except AssertionError:
                if not vivant:
                    raise AssertionError(
                        f"the program ended ({self.processus.returncode}) without writing "
                        f"/{motif}/ ; journal : {self.utilisateur.messages()[-15:]} ; "
                        f"stderr : {self.erreurs()[-2000:]}") from None
                return None
        return attendre(trouver, secondes, lambda: f"une ligne de journal /{motif}/ "
                                                   f"(journal : {self.utilisateur.messages()[-15:]})")

    def reglages(self):
        return self.utilisateur.reglages()

    # Windows ---------------------------------------------------------------------------------

    def _fenetres(self):
        trouvees = []
        for identifiant in self.ecran.fenetres_de(self.pid):
            genre = self.ecran.type_fenetre(identifiant)
            if genre and "_NET_WM_WINDOW_TYPE_NORMAL" not in genre:
                continue
            etat = self.ecran.etat(identifiant)
            largeur, hauteur = etat.geometrie[2:]
            if etat.existe and min(largeur, hauteur) >= TAILLE_MINIMALE_FENETRE:
                trouvees.append((etat.visible, largeur * hauteur, identifiant))
        return [i for _, _, i in sorted(trouvees, reverse=True)]

    def fenetres(self):
        """Its normal top-level windows (not menus, tooltips, popups), mapped ones and the largest
        first. Qt creates the native window at the first show: a hidden window that was never
        shown has none."""
        return [self._fenetre(i) for i in self._fenetres()]

    def _fenetre(self, identifiant):
        return Fenetre(self.ecran, identifiant, self._captures,
                       resoudre=lambda: (self._fenetres() or [None])[0])

    def fenetre(self, secondes=60, visible=True):
        """Its main window, once it exists (and is mapped, unless visible=False). The object
        follows the window if Qt replaces its X window."""
        def trouver():
            if not self.en_cours():
                raise AssertionError(f"the program ended ({self.processus.returncode}); "
                                     f"stderr : {self.erreurs()[-2000:]}")
            for fenetre in self.fenetres():
                if not visible or fenetre.etat().visible:
                    return fenetre
            return None
        return attendre(trouver, secondes, f"the window of program {self.pid}")

    def capture(self, nom, fenetre=None):
        """Screenshot of the screen (or of a window) saved as <captures>/<nom>.png."""
        return self.ecran.capture(self._captures / f"{nom}.png",
                                  None if fenetre is None else fenetre.id)
