"""A desktop notification server (org.freedesktop.Notifications) on the test's private bus."""

import dataclasses
import threading

import dbus
import dbus.service

from .attente import attendre
from .bus import en_python, signature_de
from .doublure import Doublure

INTERFACE = "org.freedesktop.Notifications"
CHEMIN = "/org/freedesktop/Notifications"

_INTROSPECTION = """<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg name="xml" type="s" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg name="app_name" type="s" direction="in"/>
      <arg name="replaces_id" type="u" direction="in"/>
      <arg name="app_icon" type="s" direction="in"/>
      <arg name="summary" type="s" direction="in"/>
      <arg name="body" type="s" direction="in"/>
      <arg name="actions" type="as" direction="in"/>
      <arg name="hints" type="a{sv}" direction="in"/>
      <arg name="expire_timeout" type="i" direction="in"/>
      <arg name="id" type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg name="id" type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg name="name" type="s" direction="out"/>
      <arg name="vendor" type="s" direction="out"/>
      <arg name="version" type="s" direction="out"/>
      <arg name="spec_version" type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg name="id" type="u"/><arg name="reason" type="u"/></signal>
    <signal name="ActionInvoked"><arg name="id" type="u"/><arg name="action_key" type="s"/></signal>
    <signal name="ActivationToken">
      <arg name="id" type="u"/><arg name="activation_token" type="s"/>
    </signal>
  </interface>
</node>
"""

# Reasons of NotificationClosed.
EXPIREE, FERMEE_PAR_UTILISATEUR, FERMEE_PAR_APPEL, INDEFINIE = 1, 2, 3, 4


@dataclasses.dataclass
class Notification:
    """One Notify call as received."""
    id: int
    app_name: str
    replaces_id: int
    app_icon: str
    summary: str
    body: str
    actions: list  # flat as sent: key, label, key, label...
    hints: dict  # plain Python values
    types_hints: dict  # hint name -> D-Bus signature it came with ('y' for urgency)
    expire_timeout: int
    emetteur: str  # unique bus name of the caller

    @property
    def urgence(self):
        return self.hints.get("urgency")

    @property
    def boutons(self):
        """The actions as {key: label}."""
        return dict(zip(self.actions[0::2], self.actions[1::2]))


class _Serveur(dbus.service.Object):
    def __init__(self, connexion, proprietaire):
        super().__init__(connexion, CHEMIN)
        self._p = proprietaire

    @dbus.service.method("org.freedesktop.DBus.Introspectable", in_signature="", out_signature="s")
    def Introspect(self):
        return _INTROSPECTION

    @dbus.service.method(INTERFACE, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return self._p.capacites

    @dbus.service.method(INTERFACE, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("serveur-de-test", "telephone-tests", "1.0", "1.2")

    @dbus.service.method(INTERFACE, in_signature="susssasa{sv}i", out_signature="u",
                         sender_keyword="emetteur", byte_arrays=True)
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout,
               emetteur=None):
        return self._p._notify(app_name, replaces_id, app_icon, summary, body, actions, hints,
                               expire_timeout, emetteur)

    @dbus.service.method(INTERFACE, in_signature="u", out_signature="")
    def CloseNotification(self, identifiant):
        self._p._fermer_demande(int(identifiant))

    @dbus.service.signal(INTERFACE, signature="uu")
    def NotificationClosed(self, identifiant, raison):
        pass

    @dbus.service.signal(INTERFACE, signature="us")
    def ActionInvoked(self, identifiant, cle):
        pass

    @dbus.service.signal(INTERFACE, signature="us")
    def ActivationToken(self, identifiant, jeton):
        pass


class ServeurNotifications(Doublure):
    """Plays the desktop's notification server. Records every Notify (ids from 1 up; a
    replaces_id of a shown notification keeps its id) and every CloseNotification, which closes
    the notification and emits NotificationClosed(id, 3). The test plays the user with
    `invoquer_action` and `fermer`.

    `erreur_notify`: when set to a D-Bus error name, Notify fails with it (no notification)."""

    def __init__(self, bus):
        super().__init__(bus)
        self.capacites = ["actions", "body", "persistence"]
        self.erreur_notify = None
        self._condition = threading.Condition()
        self._notifications = []
        self._fermetures = []  # ids passed to CloseNotification, in order
        self._affichees = set()
        self._prochain = 1

    # Served on the GLib loop.

    def _notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout,
                emetteur):
        if self.erreur_notify:
            raise dbus.DBusException("notification refused by the test", name=self.erreur_notify)
        with self._condition:
            if replaces_id and int(replaces_id) in self._affichees:
                identifiant = int(replaces_id)
            else:
                identifiant = self._prochain
                self._prochain += 1
            self._affichees.add(identifiant)
            self._notifications.append(Notification(
                id=identifiant, app_name=str(app_name), replaces_id=int(replaces_id),
                app_icon=str(app_icon), summary=str(summary), body=str(body),
                actions=[str(a) for a in actions],
                hints={str(k): en_python(v) for k, v in hints.items()},
                types_hints={str(k): signature_de(v) for k, v in hints.items()},
                expire_timeout=int(expire_timeout), emetteur=str(emetteur)))
            self._condition.notify_all()
        return dbus.UInt32(identifiant)

    def _fermer_demande(self, identifiant):
        with self._condition:
            self._fermetures.append(identifiant)
            etait = identifiant in self._affichees
            self._affichees.discard(identifiant)
            self._condition.notify_all()
        if etait:
            self._objet.NotificationClosed(dbus.UInt32(identifiant), dbus.UInt32(FERMEE_PAR_APPEL))

    def noms(self):
        return [INTERFACE]

    def _exporter(self, connexion):
        return [_Serveur(connexion, self)]

    # For the test.

    def notifications(self):
        with self._condition:
            return list(self._notifications)

    def fermetures_demandees(self):
        """Ids the program passed to CloseNotification, in order."""
        with self._condition:
            return list(self._fermetures)

    def affichees(self):
        """Ids shown and not closed since."""
        with self._condition:
            return set(self._affichees)

    def attendre_notification(self, predicat=lambda n: True, secondes=30, apres=0):
        """The first notification from index `apres` on that matches predicat(Notification)."""
        def trouver():
            return next((n for n in self.notifications()[apres:] if predicat(n)), None)
        return attendre(trouver, secondes,
                        lambda: f"a notification (received: {self.notifications()})")

    def attendre_fermeture_demandee(self, identifiant, secondes=30):
        attendre(lambda: identifiant in self.fermetures_demandees(), secondes,
                 lambda: f"CloseNotification({identifiant}) (received: {self.fermetures_demandees()})")

    def invoquer_action(self, identifiant, cle, fermer=True, jeton=None):
        """The user presses an action: ActionInvoked(id, key), then, like desktop servers do for a
        notification that is not resident, NotificationClosed(id, 2). With `jeton`, the
        activation token of the press goes first (ActivationToken, as newer servers send it)."""
        def emettre():
            if jeton is not None:
                self._objet.ActivationToken(dbus.UInt32(identifiant), dbus.String(jeton))
            self._objet.ActionInvoked(dbus.UInt32(identifiant), dbus.String(cle))
        self.bus.boucle.executer(emettre)
        if fermer:
            self.fermer(identifiant, FERMEE_PAR_UTILISATEUR)

    def fermer(self, identifiant, raison=FERMEE_PAR_UTILISATEUR):
        """The notification goes away (dismissed, expired...): NotificationClosed(id, reason)."""
        with self._condition:
            self._affichees.discard(identifiant)
        self.bus.boucle.executer(
            lambda: self._objet.NotificationClosed(dbus.UInt32(identifiant), dbus.UInt32(raison)))
