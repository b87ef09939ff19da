"""KDE Plasma 5.27 as the test's desktop: `kwin_wayland --virtual --xwayland` and plasmashell
(its panel, system tray and notification server), with the same interface as affichage.Ecran
(windows of a process, their state, activation, close requests, screenshots), real pointer
clicks and KWin scripts to read and drive the windows.

Everything runs as `nobody` (the program, root, reaches the Wayland socket by absolute path) on
the test's session bus, which activates nothing: the services plasmashell would have the bus
start (the activity manager; kded5, which holds the tray's StatusNotifierWatcher) are started
by hand. kwin_wayland carries a file capability that the namespaces' bounding set lacks, so a
copy of it runs (a copy has none). KWin offers its screenshot interface and its fake input
protocol only to programs that desktop entries name with those interfaces: spectacle's own,
and one of the harness naming a copy of the Python interpreter that runs pointeur_kwin.py; it
reads the caller's executable from /proc, so those run as `nobody` too. Plasma's screen saver
forwards what it holds to PowerDevil's policy agent, which AgentEnergie plays."""

import itertools
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import threading

import dbus
import dbus.service

from .affichage import EtatFenetre
from .attente import attendre
from .doublure import Doublure
from .nettoyage import arreter_groupe

UTILISATEUR_COMPOSITEUR = 65534  # nobody
LARGEUR, HAUTEUR = 1280, 800
LIBEXEC = "/usr/lib/x86_64-linux-gnu/libexec"
TESTS = pathlib.Path(__file__).resolve().parents[1]
INTERFACE_RAPPORT = "fr.telephone.essais.Kwin"

# A copy of the interpreter of its own: KWin takes the first desktop entry whose Exec is the
# client's executable, and other entries name the system's Python.
_POINTEUR_DESKTOP = """[Desktop Entry]
Type=Application
Name=Pointeur des essais
Exec={executable}
X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input
"""

# No lock after idle time or resume: the screen locker would cover everything.
_KSCREENLOCKERRC = "[Daemon]\nAutolock=false\nLockOnResume=false\n"

# Every window KWin manages, as JSON, sent back over D-Bus. `{rapport}` and `{numero}` are
# replaced; the script's own body (`{corps}`) may act on windows first.
_SCRIPT = """
function fenetre(c) {{
    const f = c.frameGeometry;
    const i = c.clientGeometry || c.bufferGeometry;
    const zone = workspace.clientArea(KWin.MaximizeArea, c);
    return {{id: c.internalId.toString(), pid: c.pid, titre: c.caption, min: c.minimized,
             cachee: c.hidden, active: c === workspace.activeClient,
             attention: c.demandsAttention, normale: c.normalWindow,
             notification: c.notification || c.criticalNotification,
             menu: (c.popupWindow || c.popupMenu || c.dropdownMenu) && !c.tooltip,
             infobulle: c.tooltip,
             classe: c.resourceClass.toString(), x11: c.windowId > 0,
             sans_bordure: c.noBorder, geometrie: [f.x, f.y, f.width, f.height],
             interieur: [i.x, i.y, i.width, i.height],
             zone: [zone.x, zone.y, zone.width, zone.height]}};
}}
const fenetres = workspace.clientList();
{corps}
callDBus({rapport}, "/essais", "{interface}", "Rapport", {numero},
         JSON.stringify(workspace.clientList().map(fenetre)));
"""


class _Recepteur(dbus.service.Object):
    """Where the harness's KWin scripts send what they read (callDBus)."""

    def __init__(self, connexion):
        super().__init__(connexion, "/essais")
        self.recus = {}
        self.condition = threading.Condition()

    @dbus.service.method(INTERFACE_RAPPORT, in_signature="is", out_signature="")
    def Rapport(self, numero, texte):
        with self.condition:
            self.recus[int(numero)] = str(texte)
            self.condition.notify_all()


class EcranKde:
    """kwin_wayland and plasmashell on the test's session bus `bus` (a BusPrive open to every
    user), one virtual output of LARGEUR x HAUTEUR with Plasma's panel along its bottom."""

    display = None  # the phone runs natively on Wayland unless a test hands it x11()

    def __init__(self, dossier, bus):
        self.dossier = pathlib.Path(dossier)
        self.dossier.mkdir(parents=True, exist_ok=True)
        self.bus = bus
        self._services = []
        self._numeros = itertools.count(1)
        self._ids = {}  # KWin's window uuids as the small numbers the harness uses
        self.execution = pathlib.Path(tempfile.mkdtemp(prefix="kde-", dir="/tmp"))
        maison = self.execution / "maison"
        donnees = self.execution / "donnees"
        for dossier_kde in (self.execution / "run", maison / ".config",
                            donnees / "applications", self.execution / "scripts",
                            self.execution / "captures"):
            dossier_kde.mkdir(parents=True, exist_ok=True)
        (self.execution / "run").chmod(0o700)
        (maison / ".config/kscreenlockerrc").write_text(_KSCREENLOCKERRC)
        self._pointeur = self.execution / "pointeur-essais"
        shutil.copy(os.path.realpath(sys.executable), self._pointeur)
        (donnees / "applications/essais-pointeur.desktop").write_text(
            _POINTEUR_DESKTOP.format(executable=self._pointeur))
        shutil.copy(shutil.which("kwin_wayland"), self.execution / "kwin_wayland")
        for racine, dossiers, fichiers in os.walk(self.execution):
            for nom in dossiers + fichiers:
                os.chown(os.path.join(racine, nom), UTILISATEUR_COMPOSITEUR,
                         UTILISATEUR_COMPOSITEUR)
        os.chown(self.execution, UTILISATEUR_COMPOSITEUR, UTILISATEUR_COMPOSITEUR)
        self.wayland = str(self.execution / "run" / "wayland-kde")
        self._env_kde = {
            "PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": str(maison),
            "XDG_RUNTIME_DIR": str(self.execution / "run"),
            "XDG_DATA_DIRS": f"{donnees}:/usr/local/share:/usr/share",
            "XDG_CONFIG_DIRS": "/etc/xdg",
            "DBUS_SESSION_BUS_ADDRESS": bus.adresse,
            "XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "KDE",
            "KDE_FULL_SESSION": "true", "KDE_SESSION_VERSION": "5",
            "QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": self.wayland,
            "NO_AT_BRIDGE": "1", "LANG": "fr_FR.UTF-8", "LANGUAGE": "fr_FR:fr",
        }
        try:
            # KWin finds the desktop entries of its restricted interfaces in this cache.
            subprocess.run(self._en_kde(["kbuildsycoca5", "--noincremental"]), env=self._env_kde,
                           capture_output=True, check=True, timeout=60)
            env_kwin = dict(self._env_kde)
            del env_kwin["WAYLAND_DISPLAY"], env_kwin["QT_QPA_PLATFORM"]
            self._kwin = self._demarrer(
                "kwin", [str(self.execution / "kwin_wayland"), "--virtual", "--width",
                         str(LARGEUR), "--height", str(HAUTEUR), "--xwayland", "--socket",
                         "wayland-kde"], env_kwin)
            attendre(lambda: self._vivant(self._kwin) and self.bus.nom_present("org.kde.KWin")
                     and os.path.exists(self.wayland), 30,
                     lambda: f"kwin ({self._journal('kwin')})")
            self._demarrer("kactivitymanagerd", [f"{LIBEXEC}/kactivitymanagerd"])
            self.bus.attendre_nom("org.kde.ActivityManager", 30)
            self._demarrer("kded5", ["kded5"])
            self.bus.attendre_nom("org.kde.StatusNotifierWatcher", 30)
            self._plasma = self._demarrer("plasmashell", ["plasmashell", "--no-respawn"])
            attendre(lambda: self._vivant(self._plasma)
                     and self.bus.nom_present("org.freedesktop.Notifications")
                     and any(n.startswith("org.kde.StatusNotifierHost") for n in self.bus.noms())
                     and any("plasmashell" in f["classe"] and not f["normale"]
                             for f in self._fenetres()),
                     60, lambda: f"plasmashell's panel (windows: {self._fenetres()}; "
                                 f"names: {self.bus.noms()})")
        except BaseException:
            self.arreter()
            raise
        self.env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": str(self.dossier),
                    "WAYLAND_DISPLAY": self.wayland, "XDG_RUNTIME_DIR": str(self.dossier)}

    def _en_kde(self, commande):
        return ["setpriv", f"--reuid={UTILISATEUR_COMPOSITEUR}",
                f"--regid={UTILISATEUR_COMPOSITEUR}", "--clear-groups", *commande]

    def _demarrer(self, nom, commande, env=None):
        processus = subprocess.Popen(
            self._en_kde(commande), env=env or self._env_kde, cwd=self.execution,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=open(self.dossier / f"{nom}.log", "wb"), start_new_session=True)
        self._services.append((nom, processus))
        return processus

    def _vivant(self, processus):
        if processus.poll() is not None:
            nom = next(n for n, p in self._services if p is processus)
            raise AssertionError(f"{nom} ended: {self._journal(nom)}")
        return True

    def _journal(self, nom):
        return (self.dossier / f"{nom}.log").read_text(errors="replace")[-3000:]

    def arreter(self):
        for nom, processus in reversed(self._services):
            arreter_groupe(processus, nom)
        if getattr(self, "_recepteur", None) is not None:
            self.bus.boucle.executer(self._connexion.close)
        shutil.rmtree(self.execution, ignore_errors=True)

    def x11(self):
        """The X display of KWin's Xwayland (from its command line) and its authority file
        (None: none, the variable unset), as an X11 program of the session gets them."""
        for processus in pathlib.Path("/proc").iterdir():
            try:
                if (processus / "stat").read_text().split(") ")[1].split()[1] != str(
                        self._kwin.pid):
                    continue
                arguments = (processus / "cmdline").read_bytes().split(b"\0")
            except (OSError, IndexError):
                continue
            if arguments and arguments[0].endswith(b"Xwayland"):
                # KWin 5.27 starts it with no authority file, open to its own user only: root
                # (the phone, the harness) is let in as a session's user is.
                autorite = (arguments[arguments.index(b"-auth") + 1].decode()
                            if b"-auth" in arguments else None)
                affichage = arguments[1].decode()
                if autorite is None:
                    subprocess.run(self._en_kde(["xhost", "+si:localuser:root"]),
                                   env={**self._env_kde, "DISPLAY": affichage},
                                   capture_output=True, check=True, timeout=30)
                return {"DISPLAY": affichage, "XAUTHORITY": autorite}
        raise RuntimeError(f"no Xwayland: {self._journal('kwin')}")

    # KWin scripts ----------------------------------------------------------------------------

    def _recevoir(self):
        if getattr(self, "_recepteur", None) is None:
            def exporter():
                self._connexion = self.bus.connexion_de_service()
                self._recepteur = _Recepteur(self._connexion)
                return self._connexion.get_unique_name()
            self._nom_recepteur = self.bus.boucle.executer(exporter)
        return self._recepteur

    def script(self, corps=""):
        """Runs a KWin script (`corps`: JavaScript acting on `fenetres`, KWin's window list);
        then every window as KWin sees it (dicts)."""
        recepteur = self._recevoir()
        numero = next(self._numeros)
        chemin = self.execution / "scripts" / f"essai-{numero}.js"
        chemin.write_text(_SCRIPT.format(corps=corps, numero=numero, interface=INTERFACE_RAPPORT,
                                         rapport=json.dumps(self._nom_recepteur)))
        chemin.chmod(0o644)
        nom = f"essai-{numero}"
        identifiant = self.bus.appeler("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting",
                                       "loadScript", str(chemin), nom, signature="ss")
        try:
            if identifiant < 0:
                raise RuntimeError(f"KWin refused script {nom}")
            # Runs the scripts loaded and not yet running: this one.
            self.bus.appeler("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting", "start")
            with recepteur.condition:
                if not recepteur.condition.wait_for(lambda: numero in recepteur.recus, 10):
                    raise RuntimeError(f"KWin script {nom}: no answer ({self._journal('kwin')})")
                texte = recepteur.recus.pop(numero)
        finally:
            self.bus.appeler("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting",
                             "unloadScript", nom, signature="s")
            chemin.unlink(missing_ok=True)
        fenetres = json.loads(texte)
        for f in fenetres:
            f["id"] = self._ids.setdefault(f["id"], len(self._ids) + 1)
        return fenetres

    def _fenetres(self):
        return self.script()

    def _agir(self, fenetre, action):
        uuid = next((u for u, i in self._ids.items() if i == fenetre), None)
        if uuid is not None:
            self.script(f"fenetres.filter(c => c.internalId.toString() == {json.dumps(uuid)})"
                        f".forEach(c => {{ {action}; }});")

    # Windows ---------------------------------------------------------------------------------

    def fenetre_kwin(self, fenetre):
        """KWin's view of one window: its frame and client rectangles, decoration, work area."""
        return next((f for f in self._fenetres() if f["id"] == fenetre), None)

    def fenetres_de(self, pid):
        return [f["id"] for f in self._fenetres() if f["pid"] == pid and f["normale"]]

    def fenetre_active(self):
        return next((f["id"] for f in self._fenetres() if f["active"]), 0)

    def etat(self, fenetre):
        f = self.fenetre_kwin(fenetre)
        if f is None:
            return EtatFenetre(existe=False)
        return EtatFenetre(existe=True, visible=not f["min"] and not f["cachee"],
                           minimisee=f["min"], attention=f["attention"], active=f["active"],
                           titre=f["titre"], geometrie=tuple(f["geometrie"]))

    def type_fenetre(self, fenetre):
        return ""

    def activer(self, fenetre):
        self._agir(fenetre, "workspace.activeClient = c")

    def minimiser(self, fenetre):
        self._agir(fenetre, "c.minimized = true")

    def fermer(self, fenetre):
        """A close request, as the title bar's close button sends."""
        self._agir(fenetre, "c.closeWindow()")

    def notifications(self):
        """Plasma's notification pop-ups on the screen (KWin's windows of that type)."""
        return [f for f in self._fenetres() if f["notification"] and not f["cachee"]]

    def menus(self):
        return [f for f in self._fenetres() if f["menu"] and not f["cachee"]]

    def infobulles(self):
        return [f for f in self._fenetres() if f["infobulle"] and not f["cachee"]]

    # Pointer and screenshots -----------------------------------------------------------------

    def cliquer(self, x, y, bouton="gauche"):
        """Moves the pointer to (x, y) and clicks there (`bouton`: "gauche", "droit", or None
        to move only), through KWin's fake input protocol."""
        def essayer():
            resultat = subprocess.run(
                self._en_kde([str(self._pointeur), "-m", "harnais.pointeur_kwin", self.wayland,
                              str(x), str(y), bouton or "-"]),
                env={**self._env_kde, "PYTHONHOME": sys.base_prefix}, cwd=TESTS,
                capture_output=True, text=True, timeout=30)
            if resultat.returncode == 0:
                return True
            # KWin reads the desktop entries from its service cache, which kded5 and
            # plasmashell may rebuild as they start: meanwhile it may refuse the interface.
            if "offers no org_kde_kwin_fake_input" not in resultat.stderr:
                raise RuntimeError(f"pointer: {resultat.stderr.strip()[-2000:]}")
            erreurs[:] = [resultat.stderr.strip()[-500:]]
            return False
        erreurs = []
        attendre(essayer, 20, lambda: f"KWin's fake input ({erreurs})")

    def capture(self, chemin, fenetre=None):
        """PNG of the whole screen (or of one window's frame), taken by spectacle."""
        chemin = pathlib.Path(chemin)
        chemin.parent.mkdir(parents=True, exist_ok=True)
        provisoire = self.execution / "captures" / f"capture-{next(self._numeros)}.png"
        resultat = subprocess.run(self._en_kde(["spectacle", "-b", "-n", "-f", "-o",
                                                str(provisoire)]),
                                  env=self._env_kde, capture_output=True, text=True, timeout=60)
        if resultat.returncode != 0 or not provisoire.exists():
            raise RuntimeError(f"spectacle: {resultat.stderr.strip()[-2000:]}")
        if fenetre is None:
            shutil.copyfile(provisoire, chemin)
        else:
            x, y, largeur, hauteur = self.etat(fenetre).geometrie
            subprocess.run(["convert", str(provisoire), "-crop",
                            f"{largeur}x{hauteur}+{x}+{y}", "+repage", str(chemin)], check=True)
        provisoire.unlink()
        return chemin


class _Agent(dbus.service.Object):
    def __init__(self, connexion, proprietaire):
        super().__init__(connexion, "/org/kde/Solid/PowerManagement/PolicyAgent")
        self._proprietaire = proprietaire

    @dbus.service.method("org.kde.Solid.PowerManagement.PolicyAgent", in_signature="uss",
                         out_signature="u")
    def AddInhibition(self, types, application, raison):
        return self._proprietaire._ajouter(int(types), str(application), str(raison))

    @dbus.service.method("org.kde.Solid.PowerManagement.PolicyAgent", in_signature="u",
                         out_signature="")
    def ReleaseInhibition(self, cookie):
        self._proprietaire._rendre(int(cookie))


class AgentEnergie(Doublure):
    """PowerDevil's policy agent (org.kde.Solid.PowerManagement.PolicyAgent), played by the
    harness: Plasma's screen saver (in kwin_wayland) hands every Inhibit it grants on to it as an
    inhibition of screen changes, and gives it back at UnInhibit or when its client leaves; what
    it holds is what Plasma's screen saver holds."""

    ECRAN = 4  # ChangeScreenSettings, the kind Plasma's screen saver asks for

    def __init__(self, bus):
        super().__init__(bus)
        self._tenues = {}
        self._cookies = itertools.count(1)
        self._verrou = threading.Lock()

    def noms(self):
        return ["org.kde.Solid.PowerManagement.PolicyAgent"]

    def _exporter(self, connexion):
        return [_Agent(connexion, self)]

    def _ajouter(self, types, application, raison):
        with self._verrou:
            cookie = next(self._cookies)
            self._tenues[cookie] = (types, application, raison)
            return cookie

    def _rendre(self, cookie):
        with self._verrou:
            self._tenues.pop(cookie, None)

    def tenues(self):
        """The inhibitions held: (kinds, application, reason) each."""
        with self._verrou:
            return list(self._tenues.values())
