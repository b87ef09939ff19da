"""The copy of the program that a running one started for itself (a restart), found by its
executable and its user's configuration folder, and stopped at the end of a test."""

import contextlib
import os
import pathlib

from harnais.attente import attendre
from harnais.processus import arreter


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
    """SIGTERM to the restarted copy's group, SIGKILL after 10 s (it ends as a zombie of the
    harness, which counts as ended)."""
    arreter([pid])


@contextlib.contextmanager
def copie_relancee(utilisateur, ancienne):
    """After the Programme `ancienne` decided to restart: waits for it to end (status 0) and for
    the copy it started; yields that copy's pid and stops it when the block ends."""
    nouvelle = None
    try:
        assert ancienne.attendre_fin(30) == 0
        nouvelle = attendre(lambda: processus_relance(utilisateur, ancienne.pid), 10,
                            "the restarted program")
        yield nouvelle
    finally:
        nouvelle = nouvelle or processus_relance(utilisateur, ancienne.pid)
        if nouvelle is not None:
            arreter_groupe(nouvelle)
