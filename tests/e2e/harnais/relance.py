"""The copy of the program that a running one started for itself (a restart), found by its
executable and its user's configuration folder, and stopped at the end of a test."""

import os
import pathlib
import signal

from harnais.attente import attendre


def processus_relance(utilisateur, ancien_pid):
    """Same executable, same XDG_CONFIG_HOME, another pid; it runs in a session of its own."""
    config = f"XDG_CONFIG_HOME={utilisateur.config}".encode()
    for entree in pathlib.Path("/proc").iterdir():
        if not entree.name.isdigit() or int(entree.name) == ancien_pid:
            continue
        try:
            if (os.readlink(entree / "exe").endswith("/telephone-bureau")
                    and config in (entree / "environ").read_bytes().split(b"\0")):
                return int(entree.name)
        except OSError:
            continue
    return None


def arreter_groupe(pid):
    try:
        os.killpg(pid, signal.SIGTERM)
        attendre(lambda: not pathlib.Path(f"/proc/{pid}").exists(), 10,
                 "la fin du programme relancé")
    except ProcessLookupError:
        pass
    except AssertionError:
        os.killpg(pid, signal.SIGKILL)
