"""Téléphone's demonstration: a local instance of a demonstration operator and the phone on a
throwaway profile, inside private mount and network namespaces, so that the user's own profile,
settings and machine stay untouched. Started by scripts/demo.sh, which enters the namespaces.

Calls are real: a local operator (Kamailio, SIP over secure WebSocket) carries them between the
phone's softphone page and a correspondent's page (Chromium, on request), both with the engine's
fake microphone (a beep).

The phone shows on the user's display when DISPLAY names a local X server (its socket in
/tmp/.X11-unix stays reachable from a private network namespace), else under Xvfb. It uses the
user's session bus (real notifications and tray) when that is a unix:path= socket that answers,
else a private bus where a stand-in notification server and tray panel print what they receive.
Ctrl-C (or "q") stops everything and removes the temporary folders."""

import contextlib
import os
import pathlib
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

RACINE = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(RACINE / "tests"))

import dbus  # noqa: E402  (after the harness's folder is on the path)
import dbus.bus  # noqa: E402

from harnais import session  # noqa: E402
from harnais.affichage import Ecran  # noqa: E402
from harnais.distant import Distant  # noqa: E402
from harnais.espace import (EspaceRefuse, fermer_interface_appels,  # noqa: E402
                            ouvrir_interface_appels)
from harnais.instance import Reponse  # noqa: E402
from harnais.notifications import ServeurNotifications  # noqa: E402
from harnais.operateur import Operateur  # noqa: E402
from harnais.panneau import ElementNotification, Panneau  # noqa: E402
from harnais.png import encoder_png  # noqa: E402
from harnais.softphone import Softphone  # noqa: E402
from harnais.utilisateur import IDENTIFIANT  # noqa: E402

EXECUTABLE = session.executable()
PAGES = pathlib.Path(__file__).resolve().parent
CAPTURES = RACINE / "build-rapports" / "demo"
MARQUE = "Opérateur de démonstration"
NUMERO_TELEPHONE = "+33698765432"  # the phone's line
CORRESPONDANT, NOM_CORRESPONDANT = "+33123456789", "Marie Curie"
NUMERO_DEFAUT = "+33 1 23 45 67 89"  # the correspondent
# The engine's fake microphone (a beep), granted like a real one.
MOTEUR = "--use-fake-device-for-media-stream --use-fake-ui-for-media-stream"

AIDE = """Commands (then Enter):
  r / f / o      press the call notification's Répondre / Refuser / body (private bus)
  l [number]     open a tel: link (second instance of the program; default {numero}, the
                 correspondent): the phone calls it
  d              open the correspondent's page ({nom}) in Chromium, on the demo's display
  a / p / h      the correspondent calls the phone / answers / hangs up
  m              show the tray menu (private bus)
  c              screenshot into build-rapports/demo/
  q              quit (like Ctrl-C)""".format(numero=NUMERO_DEFAUT, nom=NOM_CORRESPONDANT)

_verrou_sortie = threading.Lock()


def dire(texte):
    with _verrou_sortie:
        print(f"{time.strftime('%H:%M:%S')}  {texte}", flush=True)


# Ctrl-C must reach this script alone: the helpers started through the harness (Xvfb, window
# manager, bus) get sessions of their own, so they are stopped in order, after the phone.
class _PopenAPart(subprocess.Popen):
    def __init__(self, *arguments, **options):
        options.setdefault("start_new_session", True)
        super().__init__(*arguments, **options)


subprocess.Popen = _PopenAPart


def icone_demo(taille=64):
    """The demonstration operator's icon: an orange disc with a white ring."""
    pixels = bytearray()
    centre = (taille - 1) / 2
    for y in range(taille):
        for x in range(taille):
            r = ((x - centre) ** 2 + (y - centre) ** 2) ** 0.5 / centre
            if r > 1:
                pixels += bytes((0, 0, 0, 0))
            elif 0.42 < r < 0.62:
                pixels += bytes((255, 255, 255, 255))
            else:
                pixels += bytes((0xef, 0x6c, 0x00, 255))
    return encoder_png(taille, taille, bytes(pixels))


# Display -----------------------------------------------------------------------------------------

class EcranUtilisateur(Ecran):
    """The user's own X display: window lookups and screenshots, nothing started or stopped
    (the demonstration's own screen, Xvfb, is the harness's)."""

    def __init__(self, display, xauthority, dossier):
        self.dossier = pathlib.Path(dossier)
        self.display = display
        self.env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "DISPLAY": display,
                    "HOME": str(self.dossier)}
        if xauthority:
            self.env["XAUTHORITY"] = xauthority

    def arreter(self):
        pass


def _xauthority():
    if os.environ.get("XAUTHORITY"):
        return os.environ["XAUTHORITY"]
    # sudo may drop XAUTHORITY; the X server's cookie is then in the invoking user's home.
    for utilisateur in (os.environ.get("SUDO_USER"), None):
        home = os.path.expanduser(f"~{utilisateur}" if utilisateur else "~")
        chemin = pathlib.Path(home) / ".Xauthority"
        if chemin.is_file():
            return str(chemin)
    return None


def choisir_ecran(pile, dossier):
    """The user's display when the phone can reach it, else Xvfb, stopped with `pile`."""
    display = os.environ.get("DISPLAY", "")
    raison = None
    if not display:
        raison = "no DISPLAY"
    else:
        local = re.fullmatch(r"(?:unix)?:(\d+)(?:\.\d+)?", display)
        if not local:
            raison = f"DISPLAY={display} goes through the network, cut off in the private namespace"
        elif not pathlib.Path(f"/tmp/.X11-unix/X{local[1]}").exists():
            raison = f"no socket /tmp/.X11-unix/X{local[1]}"
        else:
            ecran = EcranUtilisateur(display, _xauthority(), dossier)
            essai = subprocess.run(["xdpyinfo"], env=ecran.env, capture_output=True, text=True)
            if essai.returncode == 0:
                dire(f"Display: yours ({display}).")
                return ecran
            raison = f"display {display} unreachable as root ({essai.stderr.strip()[:120]})"
    ecran = pile.enter_context(session.ecran_virtuel(dossier))
    dire(f"Display: Xvfb {ecran.display}, not visible ({raison}). Type c for a screenshot; "
         f"to watch it live: x11vnc -display {ecran.display} (outside the demo).")
    return ecran


# Session bus -------------------------------------------------------------------------------------

class NotificationsBavardes(ServeurNotifications):
    """The stand-in notification server, printing what the phone sends."""

    def _notify(self, app_name, replaces_id, app_icon, summary, body, actions, *autres):
        identifiant = super()._notify(app_name, replaces_id, app_icon, summary, body, actions,
                                      *autres)
        boutons = {str(c): str(l) for c, l in zip(actions[0::2], actions[1::2])}
        texte = f"notification {int(identifiant)} from \"{app_name}\": \"{summary}\""
        if body:
            texte += " — " + " / ".join(str(body).splitlines())
        if boutons:
            texte += "; buttons " + ", ".join(f"{c}={l!r}" for c, l in boutons.items())
        dire(texte)
        return identifiant

    def _fermer_demande(self, identifiant):
        super()._fermer_demande(identifiant)
        dire(f"notification {identifiant} closed by the phone")


class BusDemo:
    """The bus the phone talks to, with the stand-ins when it is a private one (stopped with
    `pile`)."""

    def __init__(self, pile):
        self.prive = None
        self.notifications = self.panneau = None
        adresse = os.environ.get("DBUS_SESSION_BUS_ADDRESS", "")
        raison = self._essayer_bus_utilisateur(adresse)
        if raison is None:
            self.adresse = adresse
            dire("Bus: your session (real notifications, real tray).")
            return
        boucle = pile.enter_context(session.boucle_glib())
        self.prive = pile.enter_context(session.bus_prive(boucle))
        self.adresse = self.prive.adresse
        self.notifications = session.sur_le_bus(self.prive, NotificationsBavardes(self.prive))
        self.panneau = session.sur_le_bus(self.prive, Panneau(self.prive))
        dire(f"Bus: private ({raison}); a stand-in notification server and tray print here "
             "what they receive.")

    @staticmethod
    def _essayer_bus_utilisateur(adresse):
        if not adresse:
            return "no DBUS_SESSION_BUS_ADDRESS"
        if not adresse.startswith("unix:path="):
            return "DBUS_SESSION_BUS_ADDRESS is not a unix:path= socket, cut off here"
        try:
            connexion = dbus.bus.BusConnection(adresse)
        except dbus.DBusException as erreur:
            return f"session bus refused as root: {erreur.get_dbus_message()}"
        try:
            if connexion.name_has_owner(IDENTIFIANT):
                # A second copy on that bus would hand its launch to the user's own phone.
                return "your Téléphone is already running on that bus"
        finally:
            connexion.close()
        return None


class VeilleZone:
    """Prints the tray item's tooltip and status whenever they change (private bus only)."""

    def __init__(self, panneau):
        self.panneau = panneau
        self._vu = None

    def element(self):
        elements = self.panneau.elements()
        if not elements:
            return None
        return ElementNotification(self.panneau.bus, *elements[0])

    def regarder(self):
        element = self.element()
        if element is None:
            return
        try:
            _, _, titre, texte = element.infobulle()
            statut = element.propriete("Status")
        except dbus.DBusException:
            return
        vu = (titre, texte, statut)
        if vu != self._vu:
            self._vu = vu
            lignes = " / ".join(texte.splitlines())
            dire(f"tray: \"{titre}\" — {lignes} (status {statut})")

    def menu(self):
        element = self.element()
        if element is None:
            dire("no icon in the tray")
            return
        for entree in element.menu().a_plat():
            if not entree.visible:
                continue
            if entree.separateur:
                dire("  ──────")
                continue
            coche = {None: "", True: " [x]", False: " [ ]"}[entree.cochee]
            grise = "" if entree.active else " (disabled)"
            dire(f"  {entree.libelle}{coche}{grise}")


# The demonstration -------------------------------------------------------------------------------

class Demo:
    def __init__(self):
        self.dossier = pathlib.Path(tempfile.mkdtemp(prefix="telephone-demo-"))
        self.pile = contextlib.ExitStack()  # what is started, stopped in the reverse order
        self.programme = None
        self.distant = None
        self._verrou_distant = threading.Lock()
        self._stats_vus = {}
        self.captures = 0

    def preparer(self):
        # The user's display and session bus stay known: the phone may show on them.
        espace = session.Espace(self.dossier / "espace", garder_bureau=True)
        ouvrir_interface_appels()  # WebRTC's one candidate in the private network
        self.pile.callback(fermer_interface_appels)

        self.certificats = certificats = espace.certificats
        self.operateur = Operateur(self.dossier / "operateur", certificats.serveurs["valide"])
        self.pile.callback(self.operateur.arreter)
        dire(f"Operator: Kamailio (pid {self.operateur.pid}), {self.operateur.adresse}.")
        self.instance = self.pile.enter_context(session.instance_de_test(espace))
        self.instance.definir_marque(MARQUE)
        self.instance.definir_icone(icone_demo())
        self.telephone = Softphone(
            self.instance, self.operateur, NUMERO_TELEPHONE, "Bureau", harnais=False, titre=MARQUE,
            pied='<p><a href="/telephone/commandes.html">Page des commandes du pont</a></p>')
        self.telephone.suivre(lambda r: self.rapport("phone", r))
        self.autre = self.pile.enter_context(session.instance_de_test(espace, "autre.exemple.test"))
        self.correspondant = Softphone(self.autre, self.operateur, CORRESPONDANT,
                                       NOM_CORRESPONDANT, "/correspondant/", harnais=False,
                                       titre=f"Correspondant : {NOM_CORRESPONDANT}")
        self.correspondant.suivre(lambda r: self.rapport("correspondent", r))
        for chemin, nom, genre in (("/telephone/commandes.html", "telephone.html", "text/html"),
                                   ("/telephone/telephone.js", "telephone.js", "text/javascript"),
                                   ("/telephone/telephone.css", "telephone.css", "text/css")):
            # Read at each request: the page can be edited while the demonstration runs.
            self.instance.definir(chemin, lambda _r, n=nom, g=genre: Reponse(
                200, (PAGES / n).read_bytes(), f"{g}; charset=utf-8"))
        dire(f"Demonstration instance: {self.instance.origine} (\"{MARQUE}\"), line "
             f"{NUMERO_TELEPHONE}; correspondent: {self.correspondant.adresse} "
             f"({NOM_CORRESPONDANT}, {CORRESPONDANT}), key d.")

        self.ecran = choisir_ecran(self.pile, self.dossier / "ecran")
        self.bus = BusDemo(self.pile)
        self.zone = VeilleZone(self.bus.panneau) if self.bus.panneau else None

        self.utilisateur = self.pile.enter_context(
            session.nouvel_utilisateur(espace, self.dossier / "utilisateur"))
        if os.environ.get("LANG", "").startswith("en"):
            self.utilisateur.definir_langue(os.environ["LANG"], os.environ.get("LANGUAGE"))
        self.utilisateur.configurer(self.instance, marque=MARQUE)
        self.lanceur = session.Lanceur(EXECUTABLE, self.ecran, self.bus, self.utilisateur,
                                       self.dossier / "programme", CAPTURES)

    def env(self):
        return self.lanceur.env(MOTEUR, {"XAUTHORITY": self.ecran.env.get("XAUTHORITY")})

    def lancer(self):
        self.pile.callback(dire, "phone stopped")
        self.pile.callback(self.lanceur.arreter)
        self.programme = self.lanceur.lancer(moteur=MOTEUR, env={
            "XAUTHORITY": self.ecran.env.get("XAUTHORITY")})
        dire(f"Téléphone started (pid {self.programme.pid}), throwaway profile: "
             f"HOME={self.utilisateur.home}")

    def lien(self, numero):
        lien = "tel:" + re.sub(r"\s+", "", numero or NUMERO_DEFAUT)
        dire(f"second instance with {lien}")
        try:
            resultat = subprocess.run([str(EXECUTABLE), lien], env=self.env(),
                                      cwd=self.utilisateur.home, capture_output=True, timeout=30)
            dire(f"second instance ended (code {resultat.returncode})")
        except subprocess.TimeoutExpired:
            dire("the second instance did not end within 30 s")

    def rapport(self, qui, rapport):
        """Prints what a softphone page reports: its line, its calls, its audio every 5 s."""
        genre = rapport.get("genre")
        textes = {"enregistre": "line registered with the operator",
                  "compose": f"dials {rapport.get('destination')}",
                  "sonne": f"incoming call from {rapport.get('nom') or rapport.get('appelant')}",
                  "etabli": "call established",
                  "fin": f"call ended ({rapport.get('cause')}"
                         + (f", {rapport['code']})" if rapport.get("code") else ")"),
                  "refuse": f"registration refused ({rapport.get('cause')})"}
        if genre in textes:
            dire(f"{qui}: {textes[genre]}")
        elif genre == "stats":
            vus = self._stats_vus[qui] = self._stats_vus.get(qui, 0) + 1
            if vus % 5 == 1 and rapport["paquets_envoyes"] + rapport["paquets_recus"]:
                dire(f"{qui}: audio, {rapport['paquets_envoyes']} RTP packets sent, "
                     f"{rapport['paquets_recus']} received")

    def ouvrir_correspondant(self):
        with self._verrou_distant:
            if self.distant is not None:
                dire("the correspondent's page is already open")
                return
            dire(f"opening {self.correspondant.adresse} in Chromium…")
            try:
                self.distant = Distant(self.dossier / "correspondant", self.certificats.ca,
                                       self.correspondant.adresse,
                                       ecran={n: v for n, v in self.ecran.env.items()
                                              if n in ("DISPLAY", "XAUTHORITY")})
            except Exception as erreur:
                dire(f"Chromium did not open the correspondent's page: {erreur}")
                return
            self.pile.callback(self.distant.arreter)
            dire("correspondent's page open: use its buttons, or keys a / p / h")

    def piloter(self, action):
        if self.distant is None:
            dire("open the correspondent's page first (d)")
            return
        script = {"a": f"softphone.appeler('{NUMERO_TELEPHONE}')", "p": "softphone.repondre()",
                  "h": "softphone.raccrocher()"}[action]
        try:
            if self.distant.evaluer(script) is False:
                dire("the correspondent has no call to answer or hang up")
        except Exception as erreur:
            dire(f"the correspondent refused: {erreur}")

    def appuyer(self, cle):
        if self.bus.notifications is None:
            dire("your desktop shows the notifications: press their buttons")
            return
        affichees = self.bus.notifications.affichees()
        appels = [n for n in self.bus.notifications.notifications()
                  if n.id in affichees and "repondre" in n.boutons]
        if not appels:
            dire("no call notification shown")
            return
        dire(f"pressing \"{cle}\" on notification {appels[-1].id}")
        self.bus.notifications.invoquer_action(appels[-1].id, cle)

    def capture(self):
        self.captures += 1
        chemin = CAPTURES / f"capture-{self.captures}.png"
        try:
            self.ecran.capture(chemin)
            dire(f"screenshot: {chemin.relative_to(RACINE)}")
        except RuntimeError as erreur:
            dire(f"screenshot failed: {erreur}")

    def commande(self, ligne):
        mots = ligne.split(maxsplit=1)
        if not mots:
            return True
        action, reste = mots[0].lower(), (mots[1] if len(mots) > 1 else "")
        if action == "q":
            return False
        if action in ("r", "f", "o"):
            self.appuyer({"r": "repondre", "f": "refuser", "o": "default"}[action])
        elif action == "l":
            threading.Thread(target=self.lien, args=(reste,), daemon=True).start()
        elif action == "m":
            if self.zone:
                self.zone.menu()
            else:
                dire("the menu is in your tray")
        elif action == "d":
            threading.Thread(target=self.ouvrir_correspondant, daemon=True).start()
        elif action in ("a", "p", "h"):
            self.piloter(action)
        elif action == "c":
            self.capture()
        else:
            print(AIDE, flush=True)
        return True

    def tourner(self):
        print(AIDE, flush=True)
        lignes_journal = 0
        pages = 0
        entree = sys.stdin
        while True:
            if not self.programme.en_cours():
                code = self.programme.processus.returncode
                dire(f"the phone stopped (code {code})")
                if code:
                    print(self.programme.erreurs()[-2000:], flush=True)
                return
            journal = self.utilisateur.journal()
            for ligne in journal[lignes_journal:]:
                dire(f"phone log: {ligne.message}")
            lignes_journal = len(journal)
            chargees = len(self.instance.requetes("/telephone/"))
            if chargees > pages:
                pages = chargees
                dire("softphone page loaded in the phone")
            if self.zone:
                self.zone.regarder()
            if entree is None:
                time.sleep(0.3)
                continue
            pret, _, _ = select.select([entree], [], [], 0.3)
            if pret:
                ligne = entree.readline()
                if not ligne:
                    entree = None  # end of input: carry on until Ctrl-C
                elif not self.commande(ligne.strip()):
                    return

    def arreter(self):
        signal.signal(signal.SIGINT, signal.SIG_IGN)  # a second Ctrl-C must not cut the clean-up
        try:
            self.pile.close()
        except Exception as erreur:  # every step was still stopped
            dire(f"incomplete stop: {erreur}")
        shutil.rmtree(self.dossier, ignore_errors=True)
        dire("demonstration over, temporary folders removed")


def main():
    if not EXECUTABLE.is_file():
        print(f"Program not found: {EXECUTABLE}", file=sys.stderr)
        return 2
    # Ctrl-C, and a stop asked by a signal, end the demonstration the same way.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    for signe in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(signe, signal.default_int_handler)
    demo = Demo()
    try:
        demo.preparer()
        demo.lancer()
        demo.tourner()
    except EspaceRefuse as erreur:
        print(f"Demonstration refused: {erreur}. Run scripts/demo.sh.", file=sys.stderr)
        return 2
    except KeyboardInterrupt:
        print(flush=True)
    finally:
        demo.arreter()
    return 0


if __name__ == "__main__":
    sys.exit(main())
