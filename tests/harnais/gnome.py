"""GNOME Shell 43 as the test's desktop: `gnome-shell --wayland --headless --virtual-monitor`,
with the same interface as affichage.Ecran (windows of a process, their state, activation,
close requests, screenshots), its own notification server on the test's bus, and Eval to read
and drive the shell.

It runs as `nobody` (the program, root, reaches its Wayland socket by absolute path) in a mount
namespace of its own where `/run/systemd` is empty (with logind's seats there the shell asks
logind for a session and fails) and `/run/dbus` holds a system bus of its own (the shell's
quick settings read UPower there at start-up). Settings come from a key file
(GSETTINGS_BACKEND=keyfile): the test's bus activates no dconf service. A small extension of
the harness turns on the shell's unsafe mode, which opens org.gnome.Shell.Eval and the
screenshot interface to the harness."""

import json
import os
import pathlib
import re
import shutil
import subprocess
import tempfile

from .affichage import EtatFenetre
from .attente import attendre
from .nettoyage import arreter_groupe

UTILISATEUR_COMPOSITEUR = 65534  # nobody
EXTENSION = "essais@telephone.test"
LARGEUR, HAUTEUR = 1280, 800

_EXTENSION_JS = """\
class Extension {
    enable() { global.context.unsafe_mode = true; }
    disable() { global.context.unsafe_mode = false; }
}
function init() { return new Extension(); }
"""

# Windows as the shell sees them, minimised ones included.
_FENETRES = """JSON.stringify(global.display.list_all_windows().map(w => {
    const r = w.get_frame_rect();
    return {id: w.get_id(), pid: w.get_pid(), titre: w.get_title() || '', min: w.minimized,
            montree: w.showing_on_its_workspace(), focus: w.has_focus(),
            attention: w.demands_attention || w.urgent, type: w.get_window_type(),
            geometrie: [r.x, r.y, r.width, r.height], client: w.get_client_type()};
}))"""


# How the message tray holds each notification: urgency (3 critical), shown once as a banner.
_VUES = ("JSON.stringify(Main.messageTray.getSources().flatMap(s => s.notifications)"
         ".map(n => [n.title, n.urgency, n.acknowledged]))")


class EcranGnome:
    """gnome-shell on the test's session bus `bus` (a BusPrive open to every user)."""

    display = None  # the phone runs natively on Wayland

    def __init__(self, dossier, bus, extensions=()):
        self.dossier = pathlib.Path(dossier)
        self.dossier.mkdir(parents=True, exist_ok=True)
        self.bus = bus
        # Owned by the compositor's user: its runtime folder, home, and where it writes shots.
        self.execution = pathlib.Path(tempfile.mkdtemp(prefix="gnome-", dir="/tmp"))
        maison = self.execution / "maison"
        for dossier_gnome in (self.execution / "run", maison / ".config/glib-2.0/settings",
                              maison / f".local/share/gnome-shell/extensions/{EXTENSION}",
                              self.execution / "captures"):
            dossier_gnome.mkdir(parents=True, exist_ok=True)
        (self.execution / "run").chmod(0o700)
        dossier_extension = maison / f".local/share/gnome-shell/extensions/{EXTENSION}"
        (dossier_extension / "extension.js").write_text(_EXTENSION_JS)
        (dossier_extension / "metadata.json").write_text(json.dumps(
            {"uuid": EXTENSION, "name": "Essais", "description": "Harness: unsafe mode",
             "shell-version": ["43"]}))
        actives = [EXTENSION, *extensions]
        (maison / ".config/glib-2.0/settings/keyfile").write_text(
            "[org/gnome/shell]\n"
            f"enabled-extensions={actives!r}\n"
            "[org/gnome/desktop/notifications]\nshow-banners=true\n")
        # Without it a "Screen Lock disabled" banner comes first and holds the later ones.
        (maison / ".local/share/gnome-shell").mkdir(parents=True, exist_ok=True)
        (maison / ".local/share/gnome-shell/lock-warning-shown").write_bytes(b"\x01")
        for racine, dossiers, fichiers in os.walk(self.execution):
            for nom in dossiers + fichiers:
                os.chown(os.path.join(racine, nom), UTILISATEUR_COMPOSITEUR,
                         UTILISATEUR_COMPOSITEUR)
        os.chown(self.execution, UTILISATEUR_COMPOSITEUR, UTILISATEUR_COMPOSITEUR)
        env = {
            "PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": str(maison),
            "XDG_RUNTIME_DIR": str(self.execution / "run"),
            "DBUS_SESSION_BUS_ADDRESS": bus.adresse, "GSETTINGS_BACKEND": "keyfile",
            "XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "GNOME",
            "NO_AT_BRIDGE": "1", "GTK_A11Y": "none",
        }
        commande = ("mount -t tmpfs none /run/systemd && mount -t tmpfs none /run/dbus && "
                    "{ dbus-daemon --system --nofork --nopidfile & } && "
                    "attendre=0; while [ ! -S /run/dbus/system_bus_socket ] && "
                    "[ $attendre -lt 50 ]; do sleep 0.1; attendre=$((attendre+1)); done; "
                    f"setpriv --reuid={UTILISATEUR_COMPOSITEUR} --regid={UTILISATEUR_COMPOSITEUR} "
                    "--clear-groups gnome-shell --wayland --headless "
                    f"--virtual-monitor {LARGEUR}x{HAUTEUR} --wayland-display=wayland-gnome; "
                    "kill %1")
        self._shell = subprocess.Popen(
            ["unshare", "--mount", "--propagation", "private", "sh", "-c", commande], env=env,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=open(self.dossier / "gnome-shell.log", "wb"), start_new_session=True)
        self.wayland = str(self.execution / "run" / "wayland-gnome")
        try:
            attendre(self._pret, 60, lambda: f"gnome-shell (log: {self._journal()})")
            # Headless, the shell starts in the overview, which would take the pointer's clicks.
            self.evaluer("Main.overview.hide(); true")
            attendre(lambda: self.evaluer("Main.overview.visible") is False, 10, "the overview gone")
            # The shell's own notice of the unsafe mode goes: its banner, shown until the user is
            # active, would hold back the tests' banners.
            attendre(lambda: self._retirer_avis_mode_non_sur(), 10, "the unsafe mode's notice")
            attendre(lambda: self.evaluer("Main.messageTray._notificationState") == 0, 10,
                     "no banner on screen")
        except BaseException:
            self.arreter()
            raise
        # GNOME's notification server is a service of its own (gjs) that the session bus would
        # start on demand; the test's bus starts nothing.
        self._notifications = subprocess.Popen(
            ["setpriv", f"--reuid={UTILISATEUR_COMPOSITEUR}", f"--regid={UTILISATEUR_COMPOSITEUR}",
             "--clear-groups", "gjs", "/usr/share/gnome-shell/org.gnome.Shell.Notifications"],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=open(self.dossier / "notifications.log", "wb"), start_new_session=True)
        try:
            bus.attendre_nom("org.freedesktop.Notifications", 30)
        except BaseException:
            self.arreter()
            raise
        self.env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": str(self.dossier),
                    "WAYLAND_DISPLAY": self.wayland, "XDG_RUNTIME_DIR": str(self.dossier)}

    def _retirer_avis_mode_non_sur(self):
        return self.evaluer(
            "(() => { const s = Main.messageTray.getSources().filter(s => s.notifications.some("
            "n => n.title === 'System was put in unsafe mode')); s.forEach(s => s.destroy());"
            " return s.length > 0; })()")

    def x11(self):
        """The X display of the shell's Xwayland (started on a client's first connection) and
        its authority file, as an X11 program of the session gets them."""
        trouve = re.search(r"Using public X11 display (:\d+)", self._journal_entier())
        autorite = next((self.execution / "run").glob(".mutter-Xwaylandauth.*"), None)
        if not trouve or autorite is None:
            raise RuntimeError(f"no Xwayland: {self._journal()}")
        return {"DISPLAY": trouve.group(1), "XAUTHORITY": str(autorite)}

    def _journal_entier(self):
        return (self.dossier / "gnome-shell.log").read_text(errors="replace")

    def _journal(self):
        return (self.dossier / "gnome-shell.log").read_text(errors="replace")[-3000:]

    def _pret(self):
        if self._shell.poll() is not None:
            raise AssertionError(f"gnome-shell ended: {self._journal()}")
        if not os.path.exists(self.wayland) or not self.bus.nom_present("org.gnome.Shell"):
            return False
        try:
            return self.evaluer("Main.layoutManager._startingUp === false") is True
        except Exception:
            return False

    def arreter(self):
        if getattr(self, "_notifications", None) is not None:
            arreter_groupe(self._notifications, "le serveur de notifications de GNOME")
        arreter_groupe(self._shell, "gnome-shell")
        shutil.rmtree(self.execution, ignore_errors=True)

    def evaluer(self, code):
        """Runs JavaScript in the shell; its value, read back as JSON."""
        succes, texte = self.bus.appeler("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell",
                                         "Eval", code, signature="s")
        if not succes:
            raise RuntimeError(f"Eval: {texte}")
        return json.loads(texte) if texte else None

    # Windows ---------------------------------------------------------------------------------

    def _fenetres(self):
        return json.loads(self.evaluer(_FENETRES))

    def fenetres_de(self, pid):
        return [f["id"] for f in self._fenetres() if f["pid"] == pid]

    def fenetre_active(self):
        return next((f["id"] for f in self._fenetres() if f["focus"]), 0)

    def etat(self, fenetre):
        f = next((f for f in self._fenetres() if f["id"] == fenetre), None)
        if f is None:
            return EtatFenetre(existe=False)
        return EtatFenetre(existe=True, visible=f["montree"], minimisee=f["min"],
                           attention=f["attention"], active=f["focus"], titre=f["titre"],
                           geometrie=tuple(f["geometrie"]))

    def type_fenetre(self, fenetre):
        return ""

    def _fenetre(self, fenetre, action):
        self.evaluer(f"global.display.list_all_windows().filter(w => w.get_id() == {fenetre})"
                     f".forEach(w => w.{action})")

    def activer(self, fenetre):
        self._fenetre(fenetre, "activate(global.get_current_time())")

    def minimiser(self, fenetre):
        self._fenetre(fenetre, "minimize()")

    def fermer(self, fenetre):
        self._fenetre(fenetre, "delete(global.get_current_time())")

    def pile(self):
        """The shown windows' ids, bottom to top, as the shell stacks them."""
        return json.loads(self.evaluer(
            "JSON.stringify(global.display.sort_windows_by_stacking("
            "global.display.list_all_windows()).filter(w => w.showing_on_its_workspace())"
            ".map(w => w.get_id()))"))

    def mettre_devant(self, fenetre):
        """Activates the window until it is in front (a window just mapped may take the focus
        from it once more)."""
        attendre(lambda: self.au_premier_plan(fenetre) or self.activer(fenetre), 10,
                 f"window {fenetre} in front")

    def au_premier_plan(self, fenetre):
        """The window has the focus (global.display.focus_window) and is above the others."""
        focus = self.evaluer("global.display.focus_window?.get_id() ?? 0")
        pile = [f for f in self.pile() if f in {g["id"] for g in self._fenetres()
                                                 if g["type"] == 0}]
        return focus == fenetre and pile[-1:] == [fenetre]

    # The pointer: a virtual device of the shell's own seat, as a mouse's events ------------

    def cliquer(self, x, y, fois=1, bouton=1):
        """Moves the pointer to (x, y) and clicks `fois` times (a double click with 2), events
        stamped with the clock Clutter stamps a mouse's with. The buttons wait for the pointer
        to be there: a new virtual device drops the events sent before the seat has it."""
        pointeur = ("const Clutter = imports.gi.Clutter;"
                    "global._pointeur_essais ??= Clutter.get_default_backend().get_default_seat()"
                    ".create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);"
                    "const p = global._pointeur_essais; let t = imports.gi.GLib.get_monotonic_time();")

        def arrive():
            self.evaluer(f"{pointeur} p.notify_absolute_motion(t, {x}, {y}); true")
            return json.loads(self.evaluer("JSON.stringify(global.get_pointer().slice(0, 2))")) \
                == [round(x), round(y)]
        attendre(arrive, 10, f"the pointer at {x}, {y}", intervalle=0.1)
        self.evaluer(
            f"{pointeur}"
            f"for (let i = 0; i < {fois}; i++) {{"
            f" p.notify_button(t += 20000, {bouton}, Clutter.ButtonState.PRESSED);"
            f" p.notify_button(t += 20000, {bouton}, Clutter.ButtonState.RELEASED); }}"
            "true")

    def _centre(self, acteurs, quoi, opaque=True):
        """The centre of the first shown actor the JavaScript expression `acteurs` lists.
        Menus and banners fade and slide in: their actors are clicked once fully opaque and at
        rest (the top bar's icons are drawn slightly translucent: `opaque=False`)."""
        dernier = []

        def trouver():
            centres = json.loads(self.evaluer(
                f"JSON.stringify(({acteurs}).filter(a => a.mapped && a.reactive).map(a => {{"
                " const [x, y] = a.get_transformed_position();"
                " return [Math.round(x + a.width / 2), Math.round(y + a.height / 2),"
                " a.get_paint_opacity()]; }))"))
            centre = centres[0] if centres else None
            stable = (centre is not None and dernier == [centre] and
                      (centre[2] == 255 or not opaque))
            dernier[:] = [centre]
            return centre[:2] if stable else None
        return attendre(trouver, 10, quoi, intervalle=0.2)

    # Notifications ---------------------------------------------------------------------------

    def notifications(self):
        """The notifications in the shell's message tray: source, title, body, action labels."""
        return json.loads(self.evaluer(
            "JSON.stringify(Main.messageTray.getSources().flatMap(s => s.notifications.map("
            "n => ({source: s.title, titre: n.title, corps: n.bannerBodyText,"
            " actions: n.actions.map(a => a.label)}))))"))

    def invoquer_action(self, titre, libelle):
        """Presses a notification's button, as a click on it in the banner does."""
        self.evaluer(
            "Main.messageTray.getSources().flatMap(s => s.notifications)"
            f".filter(n => n.title === {json.dumps(titre)})"
            f".forEach(n => n.actions.filter(a => a.label === {json.dumps(libelle)})"
            ".forEach(a => a.callback()))")

    def cliquer_bouton_banniere(self, libelle):
        """Clicks a button of the notification banner on screen with the pointer."""
        self.cliquer(*self._centre(
            "(Main.messageTray._banner?._buttonBox.get_children() ?? [])"
            f".filter(b => b.label === {json.dumps(libelle)})",
            lambda: f"the button « {libelle} » in the banner (banner state "
                    f"{self.evaluer('Main.messageTray._notificationState')}, blocked "
                    f"{self.evaluer('Main.messageTray._bannerBlocked')}, notifications "
                    f"{self.notifications()}, urgency and acknowledged "
                    f"{self.evaluer(_VUES)})"))

    # The AppIndicator extension's icons -------------------------------------------------------

    def icones(self):
        """Each StatusNotifierItem the extension shows in the top bar: its menu's entries as
        drawn (label, or "-" for a separator; a check mark as "✓ " before the label)."""
        return json.loads(self.evaluer(
            "JSON.stringify(Object.entries(Main.panel.statusArea)"
            ".filter(([cle, icone]) => cle.startsWith('appindicator-') && icone)"
            ".map(([cle, icone]) => icone.menu._getMenuItems().map(e => e.label"
            " ? (e._ornament === imports.ui.popupMenu.Ornament.CHECK ? '✓ ' : '') + e.label.text"
            " : '-')))"))

    def choisir(self, libelle):
        """Chooses a menu entry of the icons, as a click on it does (the extension first gives
        the item a token, as for a click)."""
        self.evaluer(
            "Object.entries(Main.panel.statusArea)"
            ".filter(([cle, icone]) => cle.startsWith('appindicator-') && icone)"
            ".forEach(([cle, icone]) => icone.menu._getMenuItems()"
            f".filter(e => e.label && e.label.text === {json.dumps(libelle)})"
            ".forEach(e => { const t = global.get_current_time();"
            " icone._indicator.provideActivationToken(t);"
            " e._dbusItem.handleEvent('clicked', imports.gi.GLib.Variant.new('i', 0), t); }))")

    _ICONES = ("Object.entries(Main.panel.statusArea)"
               ".filter(([cle, icone]) => cle.startsWith('appindicator-') && icone)"
               ".map(([cle, icone]) => icone)")

    def cliquer_icone(self, fois=1):
        """Clicks the phone's icon in the top bar with the pointer: once opens its menu, twice
        asks the program to activate (the extension's double click)."""
        self.cliquer(*self._centre(self._ICONES, "the icon in the top bar", opaque=False), fois=fois)

    def menu_ouvert(self):
        return json.loads(self.evaluer(f"JSON.stringify({self._ICONES}.map(i => i.menu.isOpen))"))

    def cliquer_entree(self, libelle):
        """Clicks an entry of the icon's open menu with the pointer."""
        self.cliquer(*self._centre(
            f"{self._ICONES}.flatMap(i => i.menu._getMenuItems())"
            f".filter(e => e.label && e.label.text === {json.dumps(libelle)})",
            f"the entry « {libelle} » in the open menu"))

    def activer_extension(self, uuid, active):
        self.evaluer(f"Main.extensionManager.{'enable' if active else 'disable'}Extension("
                     f"{json.dumps(uuid)})")

    # Screenshots -----------------------------------------------------------------------------

    def capture(self, chemin, fenetre=None):
        """PNG of the whole screen, through the shell's screenshot interface."""
        chemin = pathlib.Path(chemin)
        chemin.parent.mkdir(parents=True, exist_ok=True)
        provisoire = self.execution / "captures" / chemin.name
        succes, _ = self.bus.appeler("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                                     "org.gnome.Shell.Screenshot", "Screenshot", False, False,
                                     str(provisoire), signature="bbs")
        if not succes:
            raise RuntimeError("gnome-shell: no screenshot")
        shutil.copyfile(provisoire, chemin)
        return chemin

    def couleur(self, x, y):
        """The colour of the screen's pixel at (x, y), as "#rrggbb"."""
        chemin = self.capture(self.dossier / "pixel.png")
        texte = subprocess.run(["convert", str(chemin), "-crop", f"1x1+{x}+{y}", "txt:-"],
                               capture_output=True, text=True, check=True).stdout
        return re.search(r"#[0-9A-Fa-f]{6}", texte).group(0).lower()
