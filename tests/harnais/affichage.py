"""The virtual screen: Xvfb with openbox as window manager, windows, screenshots."""

import ctypes
import dataclasses
import os
import pathlib
import select
import subprocess

from .attente import attendre, delai
from .nettoyage import terminer

LARGEUR, HAUTEUR = 1280, 900


class _EvenementClient(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _EvenementPropriete(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("atom", ctypes.c_ulong),
                ("time", ctypes.c_ulong), ("state", ctypes.c_int)]


class _Evenement(ctypes.Union):
    _fields_ = [("xclient", _EvenementClient), ("xproperty", _EvenementPropriete),
                ("remplissage", ctypes.c_long * 24)]


@dataclasses.dataclass
class EtatFenetre:
    existe: bool
    visible: bool = False  # mapped and viewable
    minimisee: bool = False  # iconic (WM_STATE) or _NET_WM_STATE_HIDDEN
    attention: bool = False  # urgency bit of WM_HINTS or _NET_WM_STATE_DEMANDS_ATTENTION
    active: bool = False  # the window manager's _NET_ACTIVE_WINDOW
    titre: str = ""
    etats: tuple = ()  # the _NET_WM_STATE atoms
    geometrie: tuple = (0, 0, 0, 0)  # x, y, width, height on the root window


class Ecran:
    """Xvfb on a free display and a window manager on it (openbox unless told otherwise);
    started once for the whole session."""

    def __init__(self, dossier, gestionnaire=("openbox", "--sm-disable"),
                 taille=(LARGEUR, HAUTEUR)):
        self.dossier = pathlib.Path(dossier)
        self.taille = taille
        self.dossier.mkdir(parents=True, exist_ok=True)
        lecture, ecriture = os.pipe()
        self._xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(ecriture), "-screen", "0", f"{taille[0]}x{taille[1]}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(ecriture,), stdout=subprocess.DEVNULL,
            stderr=open(self.dossier / "xvfb.log", "wb"))
        os.close(ecriture)
        # Xvfb writes the number and its line feed separately: read up to the line feed, or it
        # dies writing into a closed pipe.
        recu = b""
        try:
            while not recu.endswith(b"\n"):
                pret, _, _ = select.select([lecture], [], [], delai(30))
                morceau = os.read(lecture, 64) if pret else b""
                if not morceau:
                    break
                recu += morceau
        finally:
            os.close(lecture)
        numero = recu.decode().strip()
        if not numero:
            self._xvfb.kill()
            raise RuntimeError("Xvfb did not start: " + (self.dossier / "xvfb.log").read_text())
        self.display = f":{numero}"
        self.env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "DISPLAY": self.display,
                    "HOME": str(self.dossier)}
        self._gestionnaire = subprocess.Popen(
            list(gestionnaire), env=self.env, stdout=subprocess.DEVNULL,
            stderr=open(self.dossier / f"{gestionnaire[0]}.log", "wb"))
        attendre(lambda: "window id" in self._x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"),
                 30, gestionnaire[0])

    def arreter(self):
        for processus in (self._gestionnaire, self._xvfb):
            terminer(processus)

    def _x(self, *commande, verifier=False):
        resultat = subprocess.run(commande, env=self.env, capture_output=True, text=True)
        if verifier and resultat.returncode != 0:
            raise RuntimeError(f"{' '.join(commande)} : {resultat.stderr.strip()}")
        return resultat.stdout

    def pointer(self, x, y, *actions):
        """Moves the pointer to (x, y), waits until the server has it there, then runs xdotool's
        `actions` (for example "click", "1"). xdotool's own --sync can wait without end when the
        pointer already stands where it is sent."""
        self._x("xdotool", "mousemove", str(x), str(y), verifier=True)
        attendre(lambda: self._x("xdotool", "getmouselocation").split()[:2] == [f"x:{x}", f"y:{y}"],
                 5, f"le pointeur en {x},{y}")
        if actions:
            self._x("xdotool", *actions, verifier=True)

    # Windows ---------------------------------------------------------------------------------

    def fenetres_de(self, pid):
        """Ids of the top-level windows of a process (its _NET_WM_PID), mapped or not."""
        return [int(l) for l in self._x("xdotool", "search", "--pid", str(pid)).split()]

    def fenetre_active(self):
        texte = self._x("xprop", "-root", "-notype", "-f", "_NET_ACTIVE_WINDOW", "32i", "=$0\n",
                        "_NET_ACTIVE_WINDOW")
        try:
            return int(texte.split("=", 1)[1].split(",")[0])
        except (IndexError, ValueError):
            return 0

    def etat(self, fenetre):
        proprietes = self._x("xprop", "-id", str(fenetre), "-notype",
                             "-f", "WM_HINTS", "32i", "=$0+\n",
                             "-f", "WM_STATE", "32i", "=$0+\n",
                             "-f", "_NET_WM_STATE", "32a", "=$0+\n",
                             "-f", "_NET_WM_WINDOW_TYPE", "32a", "=$0+\n",
                             "WM_HINTS", "WM_STATE", "_NET_WM_STATE", "_NET_WM_WINDOW_TYPE")
        infos = self._x("xwininfo", "-id", str(fenetre))
        if not infos:
            return EtatFenetre(existe=False)
        valeurs = {}
        for ligne in proprietes.splitlines():
            if "=" in ligne:
                nom, valeur = ligne.split("=", 1)
                valeurs[nom.strip()] = [v.strip() for v in valeur.split(",") if v.strip()]
        champs = {}
        for ligne in infos.splitlines():
            if ":" in ligne:
                nom, valeur = ligne.split(":", 1)
                champs[nom.strip()] = valeur.strip()
        etats = tuple(valeurs.get("_NET_WM_STATE", []))
        indices = valeurs.get("WM_HINTS", ["0"])
        urgence = bool(int(indices[0]) & (1 << 8)) if indices else False
        etat_wm = valeurs.get("WM_STATE", ["0"])
        titre = subprocess.run(["xdotool", "getwindowname", str(fenetre)], env=self.env,
                               capture_output=True).stdout.decode("utf-8", "replace").rstrip("\n")
        return EtatFenetre(
            existe=True,
            visible=champs.get("Map State") == "IsViewable",
            minimisee=etat_wm[:1] == ["3"] or "_NET_WM_STATE_HIDDEN" in etats,
            attention=urgence or "_NET_WM_STATE_DEMANDS_ATTENTION" in etats,
            active=self.fenetre_active() == fenetre,
            titre=titre,
            etats=etats,
            geometrie=tuple(int(champs.get(n, "0")) for n in (
                "Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")),
        )

    def cadre(self, fenetre):
        """The window manager's frame around a window: left, right, top, bottom."""
        texte = self._x("xprop", "-id", str(fenetre), "-notype", "-f", "_NET_FRAME_EXTENTS", "32c",
                        "=$0+\n", "_NET_FRAME_EXTENTS")
        if "=" not in texte:
            return (0, 0, 0, 0)
        return tuple(int(v) for v in texte.split("=", 1)[1].split(","))

    def type_fenetre(self, fenetre):
        texte = self._x("xprop", "-id", str(fenetre), "-notype", "-f", "_NET_WM_WINDOW_TYPE", "32a",
                        "=$0+\n", "_NET_WM_WINDOW_TYPE")
        return texte.split("=", 1)[1].strip() if "=" in texte else ""

    def activer(self, fenetre):
        """Asks the window manager to activate (raise, focus, de-iconify) the window."""
        self._x("xdotool", "windowactivate", str(fenetre), verifier=True)

    def minimiser(self, fenetre):
        self._x("xdotool", "windowminimize", str(fenetre), verifier=True)

    def fermer(self, fenetre):
        """Asks for the window to be closed the way a title-bar close button does: the window
        manager receives _NET_CLOSE_WINDOW and sends WM_DELETE_WINDOW to the program."""
        self._message_racine(fenetre, "_NET_CLOSE_WINDOW", [0, 2])

    def temps_serveur(self):
        """The X server's time now, as a launcher puts it into a startup id: the time of a
        property change on a window of our own, read from its PropertyNotify event."""
        x11 = _xlib()
        x11.XCreateSimpleWindow.restype = ctypes.c_ulong
        x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                            ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                            ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                        ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                        ctypes.c_char_p, ctypes.c_int]
        x11.XWindowEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long,
                                     ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        affichage = x11.XOpenDisplay(self.display.encode())
        if not affichage:
            raise RuntimeError(f"display {self.display} unreachable")
        try:
            fenetre = x11.XCreateSimpleWindow(affichage, x11.XDefaultRootWindow(affichage),
                                              0, 0, 1, 1, 0, 0, 0)
            changement_propriete = 1 << 22  # PropertyChangeMask
            x11.XSelectInput(affichage, fenetre, changement_propriete)
            atome = x11.XInternAtom(affichage, b"_TELEPHONE_TEMPS", 0)
            x11.XChangeProperty(affichage, fenetre, atome, 31, 8, 2, b"", 0)  # STRING, append
            evenement = _Evenement()
            x11.XWindowEvent(affichage, fenetre, changement_propriete, ctypes.byref(evenement))
            return evenement.xproperty.time
        finally:
            x11.XCloseDisplay(affichage)

    def _message_racine(self, fenetre, type_message, donnees):
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        affichage = x11.XOpenDisplay(self.display.encode())
        if not affichage:
            raise RuntimeError(f"display {self.display} unreachable")
        try:
            evenement = _Evenement()
            evenement.xclient.type = 33  # ClientMessage
            evenement.xclient.send_event = 1
            evenement.xclient.display = affichage
            evenement.xclient.window = fenetre
            evenement.xclient.message_type = x11.XInternAtom(affichage, type_message.encode(), 0)
            evenement.xclient.format = 32
            for i, valeur in enumerate(donnees):
                evenement.xclient.data[i] = valeur
            masque = (1 << 19) | (1 << 20)  # SubstructureNotify | SubstructureRedirect
            x11.XSendEvent(affichage, x11.XDefaultRootWindow(affichage), 0, masque,
                           ctypes.byref(evenement))
            x11.XFlush(affichage)
        finally:
            x11.XCloseDisplay(affichage)

    # Screenshots -----------------------------------------------------------------------------

    def capture(self, chemin, fenetre=None):
        """PNG of the whole screen, or of one (mapped) window."""
        chemin = pathlib.Path(chemin)
        chemin.parent.mkdir(parents=True, exist_ok=True)
        cible = "root" if fenetre is None else str(fenetre)
        self._x("import", "-window", cible, str(chemin), verifier=True)
        return chemin


class Fenetre:
    """One top-level window. With `resoudre` (a function returning the current window id or
    None), the window is found again when its X window is replaced: Qt may destroy and recreate
    a window's native window, e.g. when the web view switches it to OpenGL after the first show."""

    def __init__(self, ecran, identifiant, dossier_captures=None, resoudre=None):
        self.ecran = ecran
        self.id = identifiant
        self._captures = dossier_captures
        self._resoudre = resoudre

    def __repr__(self):
        return f"Fenetre({self.id:#x})"

    def _actuelle(self):
        if self._resoudre is not None and not self.ecran.etat(self.id).existe:
            nouvelle = self._resoudre()
            if nouvelle:
                self.id = nouvelle
        return self.id

    def etat(self):
        etat = self.ecran.etat(self.id)
        if not etat.existe and self._resoudre is not None:
            nouvelle = self._resoudre()
            if nouvelle:
                self.id = nouvelle
                etat = self.ecran.etat(self.id)
        return etat

    def attendre(self, condition, secondes=30, quoi="a window state"):
        """Waits until condition(EtatFenetre) holds; returns that state."""
        dernier = []

        def verifier():
            dernier[:] = [self.etat()]
            return dernier[0] if condition(dernier[0]) else None

        return attendre(verifier, secondes, lambda: f"{quoi} (last state: {dernier[:1]})")

    def activer(self):
        """Asks the window manager to activate it (raise, focus, restore), as a click does."""
        self.ecran.activer(self._actuelle())

    def minimiser(self):
        self.ecran.minimiser(self._actuelle())

    def cliquer_au_centre(self):
        """A real click of the mouse's left button in the middle of the window, once it is
        active: to the page, a user's gesture."""
        self.activer()
        etat = self.attendre(lambda e: e.active and e.visible, 10, "la fenêtre active")
        x, y, largeur, hauteur = etat.geometrie
        self.ecran.pointer(x + largeur // 2, y + hauteur // 2, "click", "1")

    def fermer(self):
        """A close request, as the title-bar close button makes."""
        self.ecran.fermer(self._actuelle())

    def capture(self, nom):
        if self._captures is None:
            raise RuntimeError("pas de dossier de captures")
        return self.ecran.capture(pathlib.Path(self._captures) / f"{nom}.png", self._actuelle())


def _xlib():
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                        ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                    ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                    ctypes.c_void_p, ctypes.c_int]
    x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


class MessagesRacine:
    """Records the requests that programs send to the window manager as client messages on the
    root window (_NET_ACTIVE_WINDOW...): X delivers such a message to every client selecting
    on the root window one of the masks it was sent with (Qt: StructureNotify, others:
    SubstructureNotify), besides the window manager. Read them with `recus(type)`."""

    def __init__(self, ecran):
        self._x11 = _xlib()
        self._affichage = self._x11.XOpenDisplay(ecran.display.encode())
        if not self._affichage:
            raise RuntimeError(f"display {ecran.display} unreachable")
        racine = self._x11.XDefaultRootWindow(self._affichage)
        self._x11.XSelectInput(self._affichage, racine, (1 << 17) | (1 << 19))  # StructureNotify,
        # SubstructureNotify
        self._x11.XFlush(self._affichage)
        self._recus = []

    def recus(self, type_message):
        """(window, data) of each message of that type received so far."""
        atome = self._x11.XInternAtom(self._affichage, type_message.encode(), 0)
        while self._x11.XPending(self._affichage):
            evenement = _Evenement()
            self._x11.XNextEvent(self._affichage, ctypes.byref(evenement))
            if evenement.xclient.type == 33:  # ClientMessage
                self._recus.append((evenement.xclient.message_type, evenement.xclient.window,
                                    tuple(evenement.xclient.data)))
        return [(fenetre, donnees) for genre, fenetre, donnees in self._recus if genre == atome]

    def arreter(self):
        if self._affichage:
            self._x11.XCloseDisplay(self._affichage)
            self._affichage = None


class Dock:
    """A panel's stand-in: a dock window along the bottom edge that reserves `hauteur` pixels
    (_NET_WM_STRUT), which the window manager leaves out of the work area."""

    def __init__(self, ecran, hauteur):
        x11 = self._x11 = _xlib()
        self._affichage = x11.XOpenDisplay(ecran.display.encode())
        if not self._affichage:
            raise RuntimeError(f"display {ecran.display} unreachable")
        largeur, hauteur_ecran = ecran.taille
        fenetre = x11.XCreateSimpleWindow(self._affichage, x11.XDefaultRootWindow(self._affichage),
                                          0, hauteur_ecran - hauteur, largeur, hauteur, 0, 0, 0)
        atome = lambda nom: x11.XInternAtom(self._affichage, nom, 0)
        type_dock = (ctypes.c_ulong * 1)(atome(b"_NET_WM_WINDOW_TYPE_DOCK"))
        x11.XChangeProperty(self._affichage, fenetre, atome(b"_NET_WM_WINDOW_TYPE"), 4, 32, 0,
                            type_dock, 1)  # ATOM, replace
        bords = (ctypes.c_ulong * 4)(0, 0, 0, hauteur)
        x11.XChangeProperty(self._affichage, fenetre, atome(b"_NET_WM_STRUT"), 6, 32, 0, bords,
                            4)  # CARDINAL, replace
        x11.XMapWindow(self._affichage, fenetre)
        x11.XFlush(self._affichage)

    def arreter(self):
        if self._affichage:
            self._x11.XCloseDisplay(self._affichage)
            self._affichage = None
