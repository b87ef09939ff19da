"""A Wayland screen: sway on its headless backend, with the same interface as affichage.Ecran
(windows of a process, their state, activation, close requests, screenshots) so that Programme
and Fenetre work on it unchanged. A window's id is its container id in sway's tree.

sway refuses to run as root, so it runs as `nobody` with a runtime folder of its own; root (the
harness, the program) still reaches its sockets by absolute path: WAYLAND_DISPLAY for the
program and grim, SWAYSOCK for swaymsg."""

import json
import os
import pathlib
import shutil
import subprocess
import tempfile

from .activation_wayland import demander_jeton
from .affichage import HAUTEUR, LARGEUR, EtatFenetre
from .attente import attendre
from .nettoyage import terminer

UTILISATEUR_COMPOSITEUR = 65534  # nobody

CONFIGURATION = f"""\
output HEADLESS-1 resolution {LARGEUR}x{HAUTEUR} position 0 0
xwayland disable
"""


class EcranWayland:
    """sway --headless with one output of LARGEUR x HAUTEUR; started once per test module."""

    display = None  # no X server: the program gets WAYLAND_DISPLAY only

    def __init__(self, dossier, reglages=()):
        """`reglages`: more lines of sway's configuration (commands that cannot be undone at
        run time, e.g. no_focus)."""
        self.dossier = pathlib.Path(dossier)
        self.dossier.mkdir(parents=True, exist_ok=True)
        # Sockets live here: a short path (sun_path: 108 bytes), owned by the compositor's user.
        self.execution = pathlib.Path(tempfile.mkdtemp(prefix="sway-", dir="/tmp"))
        os.chown(self.execution, UTILISATEUR_COMPOSITEUR, UTILISATEUR_COMPOSITEUR)
        configuration = self.execution / "config"
        configuration.write_text(CONFIGURATION + "".join(f"{ligne}\n" for ligne in reglages))
        configuration.chmod(0o644)
        self.swaysock = self.execution / "ipc.sock"
        env_compositeur = {
            "PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": str(self.execution),
            "XDG_RUNTIME_DIR": str(self.execution), "SWAYSOCK": str(self.swaysock),
            # No screen, no input devices, no GPU: software rendering into memory.
            "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman",
        }
        self._sway = subprocess.Popen(
            ["setpriv", f"--reuid={UTILISATEUR_COMPOSITEUR}", f"--regid={UTILISATEUR_COMPOSITEUR}",
             "--clear-groups", "sway", "--config", str(configuration)],
            env=env_compositeur, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=open(self.dossier / "sway.log", "wb"))
        try:
            attendre(self._pret, 30, lambda: f"sway (log: {self._journal()})")
        except BaseException:
            self.arreter()
            raise
        self.wayland = str(next(p for p in self.execution.glob("wayland-*")
                                if not p.name.endswith(".lock")))
        self.env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": str(self.dossier),
                    "WAYLAND_DISPLAY": self.wayland, "SWAYSOCK": str(self.swaysock),
                    "XDG_RUNTIME_DIR": str(self.dossier)}

    def _journal(self):
        return (self.dossier / "sway.log").read_text(errors="replace")[-2000:]

    def _pret(self):
        if self._sway.poll() is not None:
            raise AssertionError(f"sway ended: {self._journal()}")
        if not self.swaysock.exists() or not list(self.execution.glob("wayland-*.lock")):
            return False
        resultat = subprocess.run(["swaymsg", "-s", str(self.swaysock), "-t", "get_outputs"],
                                  capture_output=True, text=True)
        return resultat.returncode == 0 and '"HEADLESS-1"' in resultat.stdout

    def arreter(self):
        terminer(self._sway)
        shutil.rmtree(self.execution, ignore_errors=True)

    def swaymsg(self, *commande, type_message="command"):
        resultat = subprocess.run(["swaymsg", "-s", str(self.swaysock), "-r", "-t", type_message,
                                   *commande], capture_output=True, text=True)
        if resultat.returncode != 0:
            raise RuntimeError(f"swaymsg {' '.join(commande)}: {resultat.stdout}{resultat.stderr}")
        return json.loads(resultat.stdout)

    # Windows ---------------------------------------------------------------------------------

    def vues(self):
        """Every window (view) in sway's tree, scratchpad included, each with `espace`: the
        name of its workspace."""
        trouvees = []

        def parcourir(noeud, espace):
            if noeud.get("type") == "workspace":
                espace = noeud.get("name")
            if noeud.get("pid") is not None:
                trouvees.append(dict(noeud, espace=espace))
            for enfant in noeud.get("nodes", []) + noeud.get("floating_nodes", []):
                parcourir(enfant, espace)
        parcourir(self.swaymsg(type_message="get_tree"), None)
        return trouvees

    def vue(self, fenetre):
        return next((v for v in self.vues() if v["id"] == fenetre), None)

    def fenetres_de(self, pid):
        """Ids of the mapped top-level windows of a process. A hidden Wayland window has no
        surface on the compositor: it is in no list until it is shown again."""
        return [v["id"] for v in self.vues() if v["pid"] == pid]

    def fenetre_active(self):
        return next((v["id"] for v in self.vues() if v.get("focused")), 0)

    def etat(self, fenetre):
        vue = self.vue(fenetre)
        if vue is None:
            return EtatFenetre(existe=False)
        rectangle = vue["rect"]
        cachee = vue["espace"] == "__i3_scratch"
        return EtatFenetre(
            existe=True,
            visible=bool(vue.get("visible")),
            minimisee=cachee,
            attention=bool(vue.get("urgent")),
            active=bool(vue.get("focused")),
            titre=vue.get("name") or "",
            etats=tuple(n for n in ("fullscreen_mode", "sticky") if vue.get(n)),
            geometrie=(rectangle["x"], rectangle["y"], rectangle["width"], rectangle["height"]),
        )

    def type_fenetre(self, fenetre):
        return ""  # popups and menus are no views: every view is a normal window

    def identite(self, fenetre):
        """The Wayland application id the window declares (xdg_toplevel.set_app_id)."""
        vue = self.vue(fenetre)
        return vue.get("app_id") if vue else None

    def activer(self, fenetre):
        """Focuses the window as a click on it would (from the scratchpad too)."""
        vue = self.vue(fenetre)
        if vue is not None and vue["espace"] == "__i3_scratch":
            self.swaymsg(f"[con_id={fenetre}] scratchpad show")
        self.swaymsg(f"[con_id={fenetre}] focus")

    def minimiser(self, fenetre):
        """sway has no minimised state; its scratchpad hides a window the same way."""
        self.swaymsg(f"[con_id={fenetre}] move scratchpad")

    def fermer(self, fenetre):
        """A close request (xdg_toplevel.close), as a title-bar close button sends."""
        self.swaymsg(f"[con_id={fenetre}] kill")

    def jeton_activation(self, application=None):
        """A fresh xdg-activation token from sway, as a launcher or a notification server hands
        one on; sway then grants an activate request with it as `focus_on_window_activation`
        says (default `urgent`: marks the window; `focus`: focuses it, on its workspace)."""
        return demander_jeton(self.wayland, application)

    def espace_de_travail(self, nom):
        """Shows another workspace, as a user switching desktops."""
        self.swaymsg(f"workspace {nom}")

    # Screenshots -----------------------------------------------------------------------------

    def capture(self, chemin, fenetre=None):
        """PNG of the whole output, or of one (visible) window, with grim (wlr-screencopy)."""
        chemin = pathlib.Path(chemin)
        chemin.parent.mkdir(parents=True, exist_ok=True)
        commande = ["grim"]
        if fenetre is not None:
            x, y, largeur, hauteur = self.etat(fenetre).geometrie
            commande += ["-g", f"{x},{y} {largeur}x{hauteur}"]
        resultat = subprocess.run([*commande, str(chemin)], env=self.env, capture_output=True,
                                  text=True)
        if resultat.returncode != 0:
            raise RuntimeError(f"grim: {resultat.stderr.strip()}")
        return chemin
