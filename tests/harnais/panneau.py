"""A tray panel on the test's private bus: org.kde.StatusNotifierWatcher, plus the reading side
of a panel (the StatusNotifierItem's properties, its activation, its com.canonical.dbusmenu)."""

import dataclasses
import os
import threading

import dbus
import dbus.bus
import dbus.service

from .attente import attendre
from .doublure import Doublure
from .png import Image

SERVICE = "org.kde.StatusNotifierWatcher"
CHEMIN = "/StatusNotifierWatcher"
INTERFACE_ELEMENT = "org.kde.StatusNotifierItem"
INTERFACE_MENU = "com.canonical.dbusmenu"

_INTROSPECTION = """<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg name="xml" type="s" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get">
      <arg name="interface" type="s" direction="in"/><arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="GetAll">
      <arg name="interface" type="s" direction="in"/>
      <arg name="values" type="a{sv}" direction="out"/>
    </method>
    <method name="Set">
      <arg name="interface" type="s" direction="in"/><arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="in"/>
    </method>
    <signal name="PropertiesChanged">
      <arg name="interface" type="s"/><arg name="changed" type="a{sv}"/>
      <arg name="invalidated" type="as"/>
    </signal>
  </interface>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>
"""


class _Veilleur(dbus.service.Object):
    def __init__(self, connexion, panneau):
        super().__init__(connexion, CHEMIN)
        self._p = panneau

    @dbus.service.method("org.freedesktop.DBus.Introspectable", in_signature="", out_signature="s")
    def Introspect(self):
        return _INTROSPECTION

    @dbus.service.method(SERVICE, in_signature="s", out_signature="", sender_keyword="emetteur")
    def RegisterStatusNotifierItem(self, service, emetteur=None):
        self._p._enregistrer(str(service), str(emetteur))

    @dbus.service.method(SERVICE, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        pass

    def _proprietes(self):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self._p._textes_elements(), signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(self._p.hote),
            "ProtocolVersion": dbus.Int32(0),
        }

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss", out_signature="v")
    def Get(self, interface, nom):
        proprietes = self._proprietes()
        if interface != SERVICE or nom not in proprietes:
            raise dbus.DBusException(f"no property {interface}.{nom}",
                                     name="org.freedesktop.DBus.Error.UnknownProperty")
        return proprietes[nom]

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self._proprietes() if interface == SERVICE else {}

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ssv", out_signature="")
    def Set(self, interface, nom, valeur):
        raise dbus.DBusException("read-only properties",
                                 name="org.freedesktop.DBus.Error.PropertyReadOnly")

    @dbus.service.signal(SERVICE, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.signal(SERVICE, signature="s")
    def StatusNotifierItemUnregistered(self, service):
        pass

    @dbus.service.signal(SERVICE, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    @dbus.service.signal(SERVICE, signature="")
    def StatusNotifierHostUnregistered(self):
        pass


@dataclasses.dataclass
class EntreeMenu:
    id: int
    proprietes: dict  # dbusmenu properties: label, enabled, visible, type, toggle-type, toggle-state...
    enfants: list

    @property
    def libelle(self):
        """The label without its mnemonic marker ('_' before a letter, '__' for '_')."""
        texte, resultat, i = self.proprietes.get("label", ""), [], 0
        while i < len(texte):
            if texte[i] == "_" and i + 1 < len(texte):
                i += 1
            resultat.append(texte[i])
            i += 1
        return "".join(resultat)

    @property
    def active(self):
        return self.proprietes.get("enabled", True)

    @property
    def visible(self):
        return self.proprietes.get("visible", True)

    @property
    def separateur(self):
        return self.proprietes.get("type") == "separator"

    @property
    def cochee(self):
        """None when the entry cannot be checked, else whether it is."""
        if self.proprietes.get("toggle-type", "") == "":
            return None
        return self.proprietes.get("toggle-state") == 1

    def a_plat(self):
        """This entry's descendants, depth first (the root itself excluded)."""
        for enfant in self.enfants:
            yield enfant
            yield from enfant.a_plat()


class ElementNotification:
    """The program's StatusNotifierItem, read and driven the way a panel does."""

    def __init__(self, bus, service, chemin):
        self.bus, self.service, self.chemin = bus, service, chemin

    def __repr__(self):
        return f"ElementNotification({self.service}{self.chemin})"

    def proprietes(self):
        return self.bus.proprietes(self.service, self.chemin, INTERFACE_ELEMENT)

    def propriete(self, nom):
        return self.bus.propriete(self.service, self.chemin, INTERFACE_ELEMENT, nom)

    def infobulle(self):
        """ToolTip as (icon name, [Image...], title, text)."""
        nom, pixmaps, titre, texte = self.propriete("ToolTip")
        return nom, [Image.depuis_argb32(l, h, d) for l, h, d in pixmaps], titre, texte

    def images(self):
        """IconPixmap as Images, in the order served (several sizes)."""
        return [Image.depuis_argb32(l, h, d) for l, h, d in self.propriete("IconPixmap")]

    def image(self, largeur=32):
        """The served image of that width, as a panel picks the size it draws; None if absent."""
        return next((i for i in self.images() if i.largeur == largeur), None)

    def activer(self, x=0, y=0):
        """A left click on the icon."""
        self.bus.appeler(self.service, self.chemin, INTERFACE_ELEMENT, "Activate", x, y,
                         signature="ii")

    def activer_secondaire(self, x=0, y=0):
        """A middle click on the icon."""
        self.bus.appeler(self.service, self.chemin, INTERFACE_ELEMENT, "SecondaryActivate", x, y,
                         signature="ii")

    def chemin_menu(self):
        return self.propriete("Menu")

    def menu(self, ouvrir=True):
        """The menu tree (root EntreeMenu). With `ouvrir`, first tells the menu it is about to be
        shown, as a panel does when the user opens it."""
        chemin = self.chemin_menu()
        if ouvrir:
            try:
                self.bus.appeler(self.service, chemin, INTERFACE_MENU, "AboutToShow", 0,
                                 signature="i")
            except dbus.DBusException:
                pass
        _, racine = self.bus.appeler(self.service, chemin, INTERFACE_MENU, "GetLayout", 0, -1, [],
                                     signature="iias")

        def construire(noeud):
            identifiant, proprietes, enfants = noeud
            return EntreeMenu(identifiant, proprietes, [construire(e) for e in enfants])
        return construire(racine)

    def entree(self, libelle, ouvrir=True):
        """The visible menu entry with this label (mnemonic markers ignored)."""
        entrees = [e for e in self.menu(ouvrir).a_plat() if e.libelle == libelle and e.visible]
        if not entrees:
            raise LookupError(f"no entry \"{libelle}\" in the menu")
        return entrees[0]

    def cliquer(self, entree):
        """Clicks a menu entry (an EntreeMenu, an id or a label)."""
        if isinstance(entree, str):
            entree = self.entree(entree)
        identifiant = entree.id if isinstance(entree, EntreeMenu) else int(entree)
        self.bus.appeler(self.service, self.chemin_menu(), INTERFACE_MENU, "Event", identifiant,
                         "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                         signature="isvu")


class Panneau(Doublure):
    """Plays the desktop's tray: owns org.kde.StatusNotifierWatcher while started. Items that
    register are recorded as (service, path) and dropped when their bus name goes away. Can be
    stopped and started again during a test (the panel restarting)."""

    def __init__(self, bus, hote=True):
        super().__init__(bus)
        self.hote = hote  # a host (the panel's tray) is registered with the watcher
        self._verrou = threading.Lock()
        self._elements = []  # (service, chemin)
        self._enregistrements = []  # every registration ever made, in order
        self._surveillances = []

    def noms(self):
        return [SERVICE] + ([f"org.kde.StatusNotifierHost-{os.getpid()}"] if self.hote else [])

    def _exporter(self, connexion):
        return [_Veilleur(connexion, self)]

    def _annoncer(self):
        if self.hote:
            self._objet.StatusNotifierHostRegistered()

    def _oublier(self):
        """The panel goes away: its registrations are forgotten."""
        for surveillance in self._surveillances:
            surveillance.cancel()
        self._surveillances.clear()
        with self._verrou:
            self._elements.clear()

    def definir_hote(self, present):
        """A host registers with the running watcher or leaves it (GNOME's extension switched on
        or off): the property changes and the watcher's signal says so."""
        def changer():
            self.hote = present
            if self._objet is not None:
                if present:
                    self._objet.StatusNotifierHostRegistered()
                else:
                    self._objet.StatusNotifierHostUnregistered()
        self.bus.boucle.executer(changer)

    def _textes_elements(self):
        with self._verrou:
            return [service + chemin for service, chemin in self._elements]

    def _enregistrer(self, service, emetteur):
        # Items register either their bus name or their object path (then the sender's name).
        if service.startswith("/"):
            element = (emetteur, service)
        else:
            element = (service, "/StatusNotifierItem")
        with self._verrou:
            if element in self._elements:
                return
            self._elements.append(element)
            self._enregistrements.append(element)

        def proprietaire_change(proprietaire):
            if proprietaire == "":
                with self._verrou:
                    present = element in self._elements
                    if present:
                        self._elements.remove(element)
                if present and self._objet is not None:
                    self._objet.StatusNotifierItemUnregistered(element[0] + element[1])
        self._surveillances.append(self._connexion.watch_name_owner(element[0], proprietaire_change))
        self._objet.StatusNotifierItemRegistered(element[0] + element[1])

    def elements(self):
        with self._verrou:
            return list(self._elements)

    def enregistrements(self):
        with self._verrou:
            return list(self._enregistrements)

    def attendre_element(self, secondes=60, apres=0):
        """The first item registered (from registration number `apres` on) still present."""
        def trouver():
            presents = self.elements()
            for element in self.enregistrements()[apres:]:
                if element in presents:
                    return ElementNotification(self.bus, *element)
            return None
        return attendre(trouver, secondes, "an item in the notification area")
