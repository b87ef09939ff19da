"""What every desktop service the harness plays on a test bus has in common: its objects on a
connection of its own, attached to the GLib loop, and its bus names owned while it runs."""

import dbus
import dbus.bus


class Doublure:
    """A stand-in for a desktop service on a BusPrive. A subclass says what it serves
    (`_exporter`) and under which names (`noms`); `demarrer` publishes both, `arreter` withdraws
    them with the connection, so that the names leave the bus as when the real service quits.
    It may be started again after a stop (the service restarting).

    `_annoncer` (once the names are owned) and `_oublier` (before the withdrawal) are for what a
    service sends or watches besides; all four run on the GLib loop."""

    def __init__(self, bus):
        self.bus = bus
        self._connexion = None
        self._objets = []

    def noms(self):
        """The bus names it owns."""
        raise NotImplementedError

    def _exporter(self, connexion):
        """Its dbus.service.Objects on `connexion`, as a list."""
        raise NotImplementedError

    def _annoncer(self):
        pass

    def _oublier(self):
        pass

    @property
    def demarre(self):
        return self._connexion is not None

    @property
    def _objet(self):
        """Its first object (most serve one), None when stopped."""
        return self._objets[0] if self._objets else None

    def demarrer(self):
        self.bus.boucle.executer(self._publier)
        return self

    def arreter(self):
        self.bus.boucle.executer(self._retirer)

    def _publier(self):
        self._connexion = self.bus.connexion_de_service()
        try:
            self._objets = list(self._exporter(self._connexion))
            for nom in self.noms():
                reponse = self._connexion.request_name(nom, dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
                if reponse != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
                    raise RuntimeError(f"bus name {nom} not obtained ({reponse})")
            self._annoncer()
        except BaseException:
            self._retirer()  # a half-published service leaves nothing on the bus
            raise

    def _retirer(self):
        if self._connexion is None:
            return
        try:
            self._oublier()
        finally:
            for objet in self._objets:
                objet.remove_from_connection()
            self._connexion.close()
            self._connexion, self._objets = None, []
