"""Sound in the test namespaces: a real PulseAudio server with a null sink (no sound card), and
real MPRIS media players (mpv with the mpv-mpris plugin) playing a generated tone into it, on the
test's private bus."""

import pathlib
import re
import subprocess

from .attente import attendre
from .nettoyage import arreter_groupe

PLUGIN_MPRIS = "/usr/lib/mpv-mpris/mpris.so"
PREFIXE_MPRIS = "org.mpris.MediaPlayer2."
CHEMIN_MPRIS = "/org/mpris/MediaPlayer2"
INTERFACE_LECTEUR = "org.mpris.MediaPlayer2.Player"


class ServeurSon:
    """pulseaudio as root (it warns, and runs) on a socket of the test's, anonymous access, one
    null sink as the default sink. `env()` points a client (the program, pactl, mpv) at it."""

    def __init__(self, dossier, utilisateur):
        self.dossier = pathlib.Path(dossier)
        self.dossier.mkdir(parents=True, exist_ok=True)
        self.socket = self.dossier / "native"
        self._env = dict(utilisateur.env(), PULSE_SERVER=f"unix:{self.socket}")
        self._env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self._processus = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disable-shm=yes",
             "-L", f"module-native-protocol-unix socket={self.socket} auth-anonymous=1",
             "-L", "module-null-sink sink_name=muet"],
            env=self._env, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=open(self.dossier / "pulseaudio.log", "wb"),
            start_new_session=True)
        attendre(self._pret, 15, lambda: "the PulseAudio server ready: "
                 + (self.dossier / "pulseaudio.log").read_text(errors="replace")[-2000:])

    def _pret(self):
        if self._processus.poll() is not None:
            raise AssertionError("pulseaudio ended: "
                                 + (self.dossier / "pulseaudio.log").read_text(errors="replace"))
        return self.socket.exists() and subprocess.run(
            ["pactl", "info"], env=self._env, capture_output=True).returncode == 0

    def env(self):
        return {"PULSE_SERVER": f"unix:{self.socket}"}

    def flux(self):
        """The playback streams (sink inputs) now: one dict of properties each."""
        sortie = subprocess.run(["pactl", "list", "sink-inputs"], env=self._env, check=True,
                                capture_output=True, text=True).stdout
        flux = []
        for bloc in re.split(r"^Sink Input #", sortie, flags=re.M)[1:]:
            flux.append(dict(re.findall(r'^\s+([\w.-]+) = "(.*)"$', bloc, flags=re.M)))
        return flux

    def arreter(self):
        arreter_groupe(self._processus, "pulseaudio")


class LecteurMpv:
    """mpv playing a 440 Hz tone in a loop (lavfi's sine source) into the sound server, with its
    MPRIS plugin on the test's bus; `pause` starts it paused. mpv stays open when stopped."""

    def __init__(self, dossier, bus, son, pause=False):
        self.bus = bus
        dossier = pathlib.Path(dossier)
        dossier.mkdir(parents=True, exist_ok=True)
        avant = set(self._noms())
        self._processus = subprocess.Popen(
            ["mpv", "--no-config", f"--script={PLUGIN_MPRIS}", "--idle=yes", "--ao=pulse",
             "--vo=null", "--loop-file=inf", "--really-quiet", *(["--pause"] if pause else []),
             "av://lavfi:sine=frequency=440"],
            env={**bus.env(), **son.env(), "HOME": str(dossier)}, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=open(dossier / "mpv.log", "wb"),
            start_new_session=True)
        self.nom = attendre(lambda: next(iter(set(self._noms()) - avant), None), 15,
                            "the player's MPRIS name on the bus")
        attendre(lambda: self.etat() == ("Paused" if pause else "Playing"), 15,
                 "the player started")

    def _noms(self):
        return [n for n in self.bus.noms() if n.startswith(PREFIXE_MPRIS)]

    def etat(self):
        return self.bus.propriete(self.nom, CHEMIN_MPRIS, INTERFACE_LECTEUR, "PlaybackStatus")

    def commander(self, methode):
        """What the user does with the player's own keys: Play, Pause, Stop."""
        self.bus.appeler(self.nom, CHEMIN_MPRIS, INTERFACE_LECTEUR, methode)

    def attendre_etat(self, etat, secondes=15):
        attendre(lambda: self.etat() == etat, secondes,
                 lambda: f"{self.nom} {etat} (now {self.etat()})")

    def arreter(self):
        arreter_groupe(self._processus, "mpv")
