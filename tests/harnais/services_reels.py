"""The desktop services users run, from Debian, on the test's private bus and screen instead of
the harness's stand-ins: Xfce's settings daemon (xfconfd), Xfce's notification server
(xfce4-notifyd), GNOME's fallback notification server (notification-daemon) and Xfce's panel,
whose notification area hosts StatusNotifierItems. Each runs in a process group of its own,
stopped as a whole. What they draw is read back from the screen: their windows, screenshots,
and the words on them (tesseract)."""

import dataclasses
import pathlib
import re
import shutil
import subprocess

from .attente import attendre
from .nettoyage import arreter_groupe

RACINE = pathlib.Path(__file__).resolve().parents[2]
XFCONFD = "/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd"

# (command, what GetServerInformation names) per notification server.
SERVEURS_NOTIFICATIONS = {
    "xfce4-notifyd": (["/usr/lib/x86_64-linux-gnu/xfce4/notifyd/xfce4-notifyd"],
                      "Xfce Notify Daemon"),
    "notification-daemon": (["/usr/lib/notification-daemon/notification-daemon"],
                            "Notification Daemon"),
}

# One panel along the top of the screen holding only the notification area ("systray", which
# shows both StatusNotifierItems and old XEmbed icons). `taille` is the panel's height.
_CONFIGURATION_PANNEAU = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="{taille}"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
"""


def installer_icones(utilisateur):
    """Lays the application's icons out in the user's data folder as an install does in
    /usr/share, so that desktop services find the icon the program names."""
    hicolor = pathlib.Path(utilisateur.donnees) / "icons" / "hicolor"
    for taille in (16, 22, 24, 32, 48, 64, 128, 256):
        dossier = hicolor / f"{taille}x{taille}" / "apps"
        dossier.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(RACINE / "icons" / f"telephone-{taille}.png",
                        dossier / "fr.telephone.bureau.png")


class ServiceReel:
    """One Debian program run as the user's desktop would: the user's folders and language, the
    test's screen and bus. Accessibility stays off (NO_AT_BRIDGE): the private bus has no
    accessibility bus to offer."""

    def __init__(self, nom, commande, utilisateur, ecran, bus, dossier):
        self.nom = nom
        dossier = pathlib.Path(dossier)
        dossier.mkdir(parents=True, exist_ok=True)
        self.chemin_erreurs = dossier / f"{nom}.stderr.txt"
        env = utilisateur.env()
        env.update({"DISPLAY": ecran.display, "DBUS_SESSION_BUS_ADDRESS": bus.adresse,
                    "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11"})
        with open(self.chemin_erreurs, "wb") as erreurs:
            self.processus = subprocess.Popen(commande, env=env, cwd=utilisateur.home,
                                              stdin=subprocess.DEVNULL,
                                              stdout=subprocess.DEVNULL, stderr=erreurs,
                                              start_new_session=True)
        self.pid = self.processus.pid

    def __repr__(self):
        return f"ServiceReel({self.nom}, pid={self.pid})"

    def erreurs(self):
        return self.chemin_erreurs.read_text(errors="replace")

    def verifier_en_cours(self):
        if self.processus.poll() is not None:
            raise AssertionError(f"{self.nom} ended (status {self.processus.returncode}): "
                                 f"{self.erreurs()[-2000:]}")

    def arreter(self):
        arreter_groupe(self.processus, self.nom)


def demarrer_xfconfd(utilisateur, ecran, bus, dossier):
    """Xfce's settings store (org.xfce.Xfconf), reading the user's XDG_CONFIG_HOME."""
    service = ServiceReel("xfconfd", [XFCONFD], utilisateur, ecran, bus, dossier)
    attendre(lambda: service.verifier_en_cours() or bus.nom_present("org.xfce.Xfconf"), 30,
             "xfconfd on the bus")
    return service


def demarrer_serveur_notifications(nom, utilisateur, ecran, bus, dossier):
    """A real org.freedesktop.Notifications server; returns it once it owns the name."""
    commande, nom_annonce = SERVEURS_NOTIFICATIONS[nom]
    serveur = ServiceReel(nom, commande, utilisateur, ecran, bus, dossier)
    attendre(lambda: serveur.verifier_en_cours() or bus.nom_present(
        "org.freedesktop.Notifications"), 30, f"{nom} on the bus")
    information = bus.appeler("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                              "org.freedesktop.Notifications", "GetServerInformation")
    if information[0] != nom_annonce:
        raise AssertionError(f"another notification server answers: {information}")
    return serveur


def demarrer_panneau_xfce(utilisateur, ecran, bus, dossier, taille=48):
    """xfce4-panel with one panel along the top holding the notification area; returns it once
    its area has registered as StatusNotifierWatcher with a host. Needs xfconfd running."""
    canal = pathlib.Path(utilisateur.config) / "xfce4" / "xfconf" / \
        "xfce-perchannel-xml" / "xfce4-panel.xml"
    canal.parent.mkdir(parents=True, exist_ok=True)
    canal.write_text(_CONFIGURATION_PANNEAU.format(taille=taille))
    panneau = ServiceReel("xfce4-panel", ["xfce4-panel", "--sm-client-disable"], utilisateur,
                          ecran, bus, dossier)

    def hote_present():
        panneau.verifier_en_cours()
        if not bus.nom_present("org.kde.StatusNotifierWatcher"):
            return False
        return bus.propriete("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                             "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered")
    attendre(hote_present, 60, "the panel's notification area as StatusNotifierWatcher and host")
    return panneau


def bulles(ecran, pid):
    """A notification server's pop-ups on the screen: its mapped windows of the notification
    type, as (id, EtatFenetre). Other windows of the server (notification-daemon's own tray
    icon) are left out."""
    fenetres = [f for f in ecran.fenetres_de(pid)
                if ecran.type_fenetre(f) == "_NET_WM_WINDOW_TYPE_NOTIFICATION"]
    etats = ((f, ecran.etat(f)) for f in fenetres)
    return [(f, e) for f, e in etats if e.visible]


@dataclasses.dataclass
class Mot:
    texte: str
    x: int  # screen coordinates of the word's box
    y: int
    largeur: int
    hauteur: int
    confiance: float

    @property
    def centre(self):
        return self.x + self.largeur // 2, self.y + self.hauteur // 2


def lire_mots(capture, origine=(0, 0), langue="fra", agrandissement=3):
    """The words tesseract reads on a screenshot, with their boxes on the screen (`origine`: the
    screenshot's upper-left corner there). Small UI text is read far better enlarged."""
    agrandie = pathlib.Path(capture).with_suffix(".ocr.png")
    subprocess.run(["convert", str(capture), "-resize", f"{agrandissement * 100}%",
                    "-colorspace", "Gray", str(agrandie)], check=True)
    sortie = subprocess.run(["tesseract", str(agrandie), "-", "-l", langue, "tsv"],
                            capture_output=True, text=True, check=True).stdout
    mots = []
    for ligne in sortie.splitlines()[1:]:
        champs = ligne.split("\t")
        if len(champs) < 12 or not champs[11].strip() or float(champs[10]) < 0:
            continue
        gauche, haut, largeur, hauteur = (int(c) // agrandissement for c in champs[6:10])
        mots.append(Mot(champs[11].strip(), origine[0] + gauche, origine[1] + haut, largeur,
                        hauteur, float(champs[10])))
    return mots


def fenetres_de_type(ecran, genre):
    """Mapped windows of one type (_NET_WM_WINDOW_TYPE_<genre>: POPUP_MENU, TOOLTIP...) among
    the root's children, where menus and tooltips, never reparented, live: (id, EtatFenetre)."""
    sortie = ecran._x("xwininfo", "-root", "-children")
    trouvees = []
    for identifiant in re.findall(r"^\s+(0x[0-9a-f]+)", sortie, re.M):
        fenetre = int(identifiant, 16)
        if ecran.type_fenetre(fenetre) == f"_NET_WM_WINDOW_TYPE_{genre}":
            etat = ecran.etat(fenetre)
            if etat.visible:
                trouvees.append((fenetre, etat))
    return trouvees
