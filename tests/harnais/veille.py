"""The desktop's sleep and screen lock as the phone meets them: systemd-logind on a private
system bus (a second dbus-daemon: logind has no place in the test namespaces), and the screen
saver's org.freedesktop.ScreenSaver on the session bus. Each records what is asked and what is
held now; logind hands out a real file descriptor (a pipe's write end), held for as long as the
program keeps it open, and sends PrepareForSleep when the test plays a suspend."""

import os
import pathlib
import threading

import dbus
import dbus.service
import dbus.types

from .attente import attendre
from .doublure import Doublure

LOGIND = "org.freedesktop.login1"
CHEMIN_LOGIND = "/org/freedesktop/login1"
MANAGER = "org.freedesktop.login1.Manager"
ECONOMISEUR = "org.freedesktop.ScreenSaver"
CHEMIN_ECONOMISEUR = "/org/freedesktop/ScreenSaver"


def descripteurs_vers(pid, inode):
    """How many of the process's open file descriptors are the pipe with this inode."""
    dossier = pathlib.Path(f"/proc/{pid}/fd")
    n = 0
    if not dossier.is_dir():  # the process has ended
        return 0
    for lien in dossier.iterdir():
        try:
            if os.readlink(lien) == f"pipe:[{inode}]":
                n += 1
        except OSError:  # closed meanwhile
            pass
    return n


class _ObjetLogind(dbus.service.Object):
    def __init__(self, connexion, proprietaire):
        super().__init__(connexion, CHEMIN_LOGIND)
        self._p = proprietaire

    @dbus.service.method(MANAGER, in_signature="ssss", out_signature="h")
    def Inhibit(self, quoi, qui, pourquoi, mode):
        return self._p._inhiber(str(quoi), str(qui), str(pourquoi), str(mode))

    @dbus.service.signal(MANAGER, signature="b")
    def PrepareForSleep(self, debut):
        pass


class LogindTest(Doublure):
    """Plays systemd-logind's Manager on `bus_systeme` (a BusPrive). demandes(): every Inhibit
    as (what, who, why, mode, pipe inode); tenus(pid): the inode of each inhibitor the process
    holds open now."""

    def __init__(self, bus_systeme):
        super().__init__(bus_systeme)
        self._verrou = threading.Lock()
        self._demandes = []
        self._lectures = []  # read ends, kept open so that the pipes live

    def _inhiber(self, quoi, qui, pourquoi, mode):
        lecture, ecriture = os.pipe()
        inode = os.fstat(lecture).st_ino
        descripteur = dbus.types.UnixFd(ecriture)  # a copy of its own, sent with the answer
        os.close(ecriture)
        with self._verrou:
            self._lectures.append(lecture)
            self._demandes.append((quoi, qui, pourquoi, mode, inode))
        return descripteur

    def noms(self):
        return [LOGIND]

    def _exporter(self, connexion):
        return [_ObjetLogind(connexion, self)]

    def arreter(self):
        super().arreter()
        with self._verrou:
            for lecture in self._lectures:
                os.close(lecture)
            self._lectures = []

    def demandes(self):
        with self._verrou:
            return list(self._demandes)

    def tenus(self, pid):
        return [d[4] for d in self.demandes() if descripteurs_vers(pid, d[4])]

    def sommeil(self, debut):
        """PrepareForSleep(debut): true before the system sleeps, false once it has woken."""
        self.bus.boucle.executer(lambda: self._objet.PrepareForSleep(dbus.Boolean(debut)))


class _ObjetEconomiseur(dbus.service.Object):
    def __init__(self, connexion, proprietaire):
        super().__init__(connexion, CHEMIN_ECONOMISEUR)
        self._p = proprietaire

    @dbus.service.method(ECONOMISEUR, in_signature="ss", out_signature="u", sender_keyword="qui")
    def Inhibit(self, application, raison, qui):
        return dbus.UInt32(self._p._inhiber(str(application), str(raison), str(qui)))

    @dbus.service.method(ECONOMISEUR, in_signature="u", sender_keyword="qui")
    def UnInhibit(self, cookie, qui):
        self._p._liberer(int(cookie), str(qui))


class EconomiseurTest(Doublure):
    """Plays a screen saver's org.freedesktop.ScreenSaver on the session bus. As the real ones
    (KDE's, xfce4-screensaver), an inhibition ends with UnInhibit from its owner or when the
    owner leaves the bus. demandes(): (application, reason) of each Inhibit; tenus(): cookies
    held now; liberations(): cookies given back by UnInhibit."""

    def __init__(self, bus):
        super().__init__(bus)
        self._verrou = threading.Lock()
        self._demandes, self._liberations = [], []
        self._tenus = {}  # cookie -> owner's unique name
        self._prochain = 1
        self._ecoute = None

    def _inhiber(self, application, raison, qui):
        with self._verrou:
            cookie = self._prochain
            self._prochain += 1
            self._demandes.append((application, raison))
            self._tenus[cookie] = qui
            return cookie

    def _liberer(self, cookie, qui):
        with self._verrou:
            if self._tenus.get(cookie) == qui:
                del self._tenus[cookie]
                self._liberations.append(cookie)

    def _proprietaire_change(self, nom, ancien, nouveau):
        if not nouveau:
            with self._verrou:
                self._tenus = {c: q for c, q in self._tenus.items() if q != nom}

    def noms(self):
        return [ECONOMISEUR]

    def _exporter(self, connexion):
        return [_ObjetEconomiseur(connexion, self)]

    def _annoncer(self):
        self._ecoute = self._connexion.add_signal_receiver(
            self._proprietaire_change, "NameOwnerChanged", "org.freedesktop.DBus",
            "org.freedesktop.DBus", "/org/freedesktop/DBus")

    def _oublier(self):
        if self._ecoute is not None:
            self._ecoute.remove()
            self._ecoute = None

    def demandes(self):
        with self._verrou:
            return list(self._demandes)

    def tenus(self):
        with self._verrou:
            return sorted(self._tenus)

    def liberations(self):
        with self._verrou:
            return list(self._liberations)


def attendre_inhibition(logind, economiseur, pid, tenue, secondes=15):
    """Waits until both inhibitors are held by the program (tenue) or neither is."""
    def voir():
        etat = (len(logind.tenus(pid)), len(economiseur.tenus()))
        return etat == ((1, 1) if tenue else (0, 0))
    attendre(voir, secondes,
             lambda: f"inhibitors {'held' if tenue else 'released'} (logind held "
                     f"{logind.tenus(pid)}, screen saver held {economiseur.tenus()})")


SESSION_GNOME = "org.gnome.SessionManager"
CHEMIN_SESSION_GNOME = "/org/gnome/SessionManager"
ECONOMISEUR_GNOME = "org.gnome.ScreenSaver"


class _ObjetSessionGnome(dbus.service.Object):
    def __init__(self, connexion, proprietaire):
        super().__init__(connexion, CHEMIN_SESSION_GNOME)
        self._p = proprietaire

    @dbus.service.method(SESSION_GNOME, in_signature="susu", out_signature="u")
    def Inhibit(self, application, fenetre, raison, drapeaux):
        return dbus.UInt32(self._p._inhiber(str(application), str(raison), int(drapeaux)))

    @dbus.service.method(SESSION_GNOME, in_signature="u")
    def Uninhibit(self, cookie):
        self._p._liberer(int(cookie))

    @dbus.service.method(SESSION_GNOME, in_signature="ss", out_signature="o")
    def RegisterClient(self, application, identifiant):
        return dbus.ObjectPath("/org/gnome/SessionManager/Client1")


class _ObjetEconomiseurGnome(dbus.service.Object):
    def __init__(self, connexion):
        super().__init__(connexion, "/org/gnome/ScreenSaver")

    @dbus.service.method(ECONOMISEUR_GNOME, in_signature="", out_signature="b")
    def GetActive(self):
        return False

    @dbus.service.signal(ECONOMISEUR_GNOME, signature="b")
    def ActiveChanged(self, actif):
        pass


class SessionGnomeTest(Doublure):
    """Plays what a GNOME session offers the portal's GTK backend: gnome-session's Inhibit and
    Uninhibit (org.gnome.SessionManager) and the screen saver's state (org.gnome.ScreenSaver).
    demandes(): (application, reason, flags) of each Inhibit; tenus(): cookies held now."""

    def __init__(self, bus):
        super().__init__(bus)
        self._verrou = threading.Lock()
        self._demandes, self._tenus = [], set()
        self._prochain = 1

    def _inhiber(self, application, raison, drapeaux):
        with self._verrou:
            cookie = self._prochain
            self._prochain += 1
            self._demandes.append((application, raison, drapeaux))
            self._tenus.add(cookie)
            return cookie

    def _liberer(self, cookie):
        with self._verrou:
            self._tenus.discard(cookie)

    def noms(self):
        return [SESSION_GNOME, ECONOMISEUR_GNOME]

    def _exporter(self, connexion):
        return [_ObjetSessionGnome(connexion, self), _ObjetEconomiseurGnome(connexion)]

    def demandes(self):
        with self._verrou:
            return list(self._demandes)

    def tenus(self):
        with self._verrou:
            return sorted(self._tenus)


class PortailReel:
    """The real xdg-desktop-portal with its GTK backend (Debian's xdg-desktop-portal and
    xdg-desktop-portal-gtk) on the test's session bus, as a GNOME session starts them: the
    permission store and the backend first (the test bus activates nothing), then the portal."""

    PROGRAMMES = [("/usr/libexec/xdg-permission-store", "org.freedesktop.impl.portal.PermissionStore"),
                  ("/usr/libexec/xdg-desktop-portal-gtk", "org.freedesktop.impl.portal.desktop.gtk"),
                  ("/usr/libexec/xdg-desktop-portal", "org.freedesktop.portal.Desktop")]

    def __init__(self, bus, display, dossier):
        self.bus, self.display = bus, display
        self.dossier = pathlib.Path(dossier)
        self._processus = []

    def demarrer(self):
        import subprocess
        self.dossier.mkdir(parents=True, exist_ok=True)
        execution = self.dossier / "execution"
        execution.mkdir(mode=0o700, exist_ok=True)
        env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "DBUS_SESSION_BUS_ADDRESS": self.bus.adresse,
               "DISPLAY": self.display, "XDG_CURRENT_DESKTOP": "GNOME",
               "XDG_RUNTIME_DIR": str(execution), "HOME": str(self.dossier),
               "GTK_A11Y": "none", "NO_AT_BRIDGE": "1"}
        for chemin, nom in self.PROGRAMMES:
            if not pathlib.Path(chemin).exists():
                raise RuntimeError(f"{chemin} absent (paquets xdg-desktop-portal, -gtk)")
            journal = open(self.dossier / (pathlib.Path(chemin).name + ".log"), "wb")
            self._processus.append(subprocess.Popen(
                [chemin, "--verbose"] if nom.endswith("Desktop") else [chemin], env=env,
                stdout=journal, stderr=journal, start_new_session=True))
            journal.close()
            self.bus.attendre_nom(nom, 30)
        return self

    def arreter(self):
        from .nettoyage import arreter_groupe
        for processus in reversed(self._processus):
            arreter_groupe(processus, "le portail")
        self._processus = []

    def journal(self):
        return (self.dossier / "xdg-desktop-portal.log").read_text(errors="replace")


LIBFAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"


class HorlogeDecalee:
    """A wall clock that the test moves for one program only, the machine's left alone:
    libfaketime (Debian's libfaketime) preloaded into the program and the engine's processes it
    starts, reading its offset from a file the test rewrites, the monotonic clock left true.
    Moved ahead while the program runs, the wall clock runs ahead of the monotonic one, as after
    a sleep that nobody announced."""

    def __init__(self, dossier):
        if not pathlib.Path(LIBFAKETIME).exists():
            raise RuntimeError(f"{LIBFAKETIME} absent (paquet libfaketime)")
        self.dossier = pathlib.Path(dossier)
        self.dossier.mkdir(parents=True, exist_ok=True)
        self.fichier = self.dossier / "decalage"
        self._ecrire(0)

    def _ecrire(self, secondes):
        # Whole, by a rename: the library never reads half a line.
        provisoire = self.fichier.with_suffix(".nouveau")
        provisoire.write_text(f"{secondes:+d}\n")
        os.replace(provisoire, self.fichier)

    def env(self):
        return {"LD_PRELOAD": LIBFAKETIME, "FAKETIME_TIMESTAMP_FILE": str(self.fichier),
                # The file is read again at most a second after it changed.
                "FAKETIME_CACHE_DURATION": "1", "FAKETIME_DONT_FAKE_MONOTONIC": "1"}

    def avancer(self, secondes):
        """Sets the program's wall clock `secondes` ahead of the real one from now on."""
        self._ecrire(secondes)
