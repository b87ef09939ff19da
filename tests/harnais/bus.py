"""A private D-Bus session bus per test, and the GLib loop that serves the fake desktop services."""

import pathlib
import subprocess
import threading

import dbus
import dbus.bus
import dbus.mainloop.glib
from gi.repository import GLib

from .attente import DelaiDepasse, attendre, delai
from .nettoyage import arreter_tout, terminer

_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={dossier}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">{utilisateurs}
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>{limites}
</busconfig>
"""


class BoucleGLib:
    """One GLib main loop in a thread of its own for the whole session. Every fake service
    (notification server, tray panel) and every signal listener lives on it; `executer` runs a
    function there and returns its result, so that D-Bus objects are only touched from it."""

    def __init__(self):
        dbus.mainloop.glib.threads_init()
        self.boucle_dbus = dbus.mainloop.glib.DBusGMainLoop()
        self._boucle = GLib.MainLoop()
        self._fil = threading.Thread(target=self._boucle.run, name="boucle-glib", daemon=True)
        self._fil.start()
        attendre(self._boucle.is_running, 10, "la boucle GLib")

    def executer(self, fonction, *arguments):
        if threading.current_thread() is self._fil:
            return fonction(*arguments)
        resultat, fait = {}, threading.Event()

        def tache():
            try:
                resultat["valeur"] = fonction(*arguments)
            except BaseException as erreur:  # handed back to the calling thread
                resultat["erreur"] = erreur
            finally:
                fait.set()
            return False

        GLib.idle_add(tache)
        if not fait.wait(delai(30)):
            raise DelaiDepasse("the GLib loop no longer answers")
        if "erreur" in resultat:
            raise resultat["erreur"]
        return resultat.get("valeur")

    def arreter(self):
        self._boucle.quit()
        self._fil.join(5)


def en_python(valeur):
    """Plain Python values from dbus-python ones (bytes for 'ay', tuples for structs)."""
    if isinstance(valeur, dbus.Boolean):
        return bool(valeur)
    if isinstance(valeur, (dbus.ByteArray, bytes)):
        return bytes(valeur)
    if isinstance(valeur, (dbus.String, dbus.ObjectPath, dbus.Signature)):
        return str(valeur)
    if isinstance(valeur, dbus.Double):
        return float(valeur)
    if isinstance(valeur, int):
        return int(valeur)
    if isinstance(valeur, dbus.Struct):
        return tuple(en_python(v) for v in valeur)
    if isinstance(valeur, dict):
        return {en_python(k): en_python(v) for k, v in valeur.items()}
    if isinstance(valeur, dbus.Array) and valeur.signature == "y":
        return bytes(int(v) for v in valeur)
    if isinstance(valeur, (list, tuple)):
        return [en_python(v) for v in valeur]
    return valeur


_SIGNATURES = [(dbus.Boolean, "b"), (dbus.Byte, "y"), (dbus.Int16, "n"), (dbus.UInt16, "q"),
               (dbus.Int32, "i"), (dbus.UInt32, "u"), (dbus.Int64, "x"), (dbus.UInt64, "t"),
               (dbus.Double, "d"), (dbus.ObjectPath, "o"), (dbus.Signature, "g"),
               (dbus.String, "s"), (dbus.ByteArray, "ay")]


def signature_de(valeur):
    """The D-Bus type a dbus-python value was received with, e.g. 'y' for the urgency byte."""
    for genre, signature in _SIGNATURES:
        if isinstance(valeur, genre):
            return signature
    if isinstance(valeur, dbus.Struct):
        return "(" + "".join(signature_de(v) for v in valeur) + ")"
    if isinstance(valeur, dbus.Dictionary):
        return "a{" + (valeur.signature or "") + "}"
    if isinstance(valeur, dbus.Array):
        return "a" + (valeur.signature or "")
    return "?"


class Collecteur:
    """Signals received for one interface and member, in order (see BusPrive.ecouter)."""

    def __init__(self):
        self.recus = []
        self._verrou = threading.Lock()

    def _recevoir(self, *arguments, **cles):
        with self._verrou:
            self.recus.append((cles.get("emetteur"), cles.get("chemin"),
                               tuple(en_python(a) for a in arguments)))

    def liste(self):
        with self._verrou:
            return list(self.recus)

    def attendre(self, predicat=lambda emetteur, chemin, arguments: True, secondes=30, apres=0):
        """Waits for a signal matching predicat(emetteur, chemin, arguments); returns it."""
        def trouver():
            for recu in self.liste()[apres:]:
                if predicat(*recu):
                    return recu
            return None
        return attendre(trouver, secondes, lambda: f"a signal (received: {self.liste()})")


class BusPrive:
    """A dbus-daemon of the test alone: no service activation, nothing of the machine's bus.
    `taille_max_message`: the daemon's max_message_size (bytes), when a test needs a bus that
    drops a client sending more. `tous_utilisateurs`: other users than root may connect (a
    desktop shell running as an unprivileged user)."""

    def __init__(self, dossier, boucle, taille_max_message=None, tous_utilisateurs=False):
        self.dossier = pathlib.Path(dossier)
        self.dossier.mkdir(parents=True, exist_ok=True)
        if tous_utilisateurs:
            self.dossier.chmod(0o755)
        self.boucle = boucle
        configuration = self.dossier / "bus.conf"
        limites = ("" if taille_max_message is None else
                   f'\n  <limit name="max_message_size">{int(taille_max_message)}</limit>')
        utilisateurs = '\n    <allow user="*"/>' if tous_utilisateurs else ""
        configuration.write_text(_CONFIG.format(dossier=self.dossier, limites=limites,
                                                utilisateurs=utilisateurs))
        self._demon = subprocess.Popen(
            ["dbus-daemon", f"--config-file={configuration}", "--print-address=1", "--nofork",
             "--nopidfile"],
            stdout=subprocess.PIPE, stderr=open(self.dossier / "dbus-daemon.log", "wb"))
        self.adresse = self._demon.stdout.readline().decode().strip()
        if not self.adresse:
            raise RuntimeError("dbus-daemon did not start: "
                               + (self.dossier / "dbus-daemon.log").read_text())
        self._client = None
        self._ecoute = None
        self._a_la_fin = []

    # For the test's own thread: blocking calls on a connection without main loop.

    @property
    def client(self):
        if self._client is None:
            self._client = dbus.bus.BusConnection(self.adresse)
        return self._client

    def appeler(self, service, chemin, interface, methode, *arguments, signature=None, secondes=10):
        """Calls a method and returns its answer as plain Python values (a tuple when the answer
        has several values, None when it has none). D-Bus errors raise dbus.DBusException."""
        reponse = self.client.call_blocking(service, chemin, interface, methode, signature,
                                            arguments, timeout=delai(secondes), byte_arrays=True)
        return en_python(reponse)

    def proprietes(self, service, chemin, interface):
        return self.appeler(service, chemin, "org.freedesktop.DBus.Properties", "GetAll",
                            interface, signature="s")

    def propriete(self, service, chemin, interface, nom):
        return self.appeler(service, chemin, "org.freedesktop.DBus.Properties", "Get",
                            interface, nom, signature="ss")

    def nom_present(self, nom):
        return bool(self.appeler("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus", "NameHasOwner", nom, signature="s"))

    def noms(self):
        return self.appeler("org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus", "ListNames")

    def attendre_nom(self, nom, secondes=30, present=True):
        attendre(lambda: self.nom_present(nom) == present, secondes,
                 f"the name {nom} {'present' if present else 'absent'} on the bus")

    def env(self):
        """Environment for a command-line client (dbus-send, gdbus) of this bus."""
        return {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "DBUS_SESSION_BUS_ADDRESS": self.adresse}

    # On the GLib loop: signals and service connections.

    def connexion_de_service(self):
        """A new connection attached to the GLib loop, for a fake service; call from the loop."""
        return dbus.bus.BusConnection(self.adresse, mainloop=self.boucle.boucle_dbus)

    def ecouter(self, interface, membre, chemin=None):
        """Starts collecting the signals interface.membre (from anyone) and returns a Collecteur."""
        collecteur = Collecteur()

        def abonner():
            if self._ecoute is None:
                self._ecoute = self.connexion_de_service()
            self._ecoute.add_signal_receiver(collecteur._recevoir, membre, interface, None, chemin,
                                             sender_keyword="emetteur", path_keyword="chemin",
                                             byte_arrays=True)
        self.boucle.executer(abonner)
        return collecteur

    def a_la_fin(self, fonction):
        """Registers something to stop before the bus goes away (after the program stopped)."""
        self._a_la_fin.append(fonction)

    def arreter(self):
        arreter_tout(self._a_la_fin)
        if self._client is not None:
            self._client.close()
        if self._ecoute is not None:
            self.boucle.executer(self._ecoute.close)
        terminer(self._demon)
        self._demon.stdout.close()
