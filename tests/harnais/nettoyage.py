"""Stopping what a test, the demo or a benchmark started: last started, first stopped, and one
failure never keeps the rest running."""

import os
import signal
import subprocess

from .attente import attendre, delai
from .processus import groupe_vivant


def arreter_tout(arrets, signaler=print):
    for arret in reversed(list(arrets)):
        try:
            arret()
        except Exception as erreur:  # keep stopping the rest
            signaler(f"incomplete stop: {erreur}")


def terminer(processus, secondes=10):
    """SIGTERM to a process of ours, then SIGKILL if it has not ended within `secondes`."""
    processus.terminate()
    try:
        processus.wait(delai(secondes))
    except subprocess.TimeoutExpired:
        processus.kill()
        processus.wait()


def _groupe_vivant(pid):
    # A member that ended after its leader is a zombie of the harness (a child subreaper) until
    # the end of the test: it has ended.
    return groupe_vivant(pid)


def arreter_groupe(processus, quoi, secondes=10):
    """Stops a helper started with start_new_session=True (Kamailio, Chromium): SIGTERM to its
    process group, then SIGKILL to whatever of the group is still there."""
    for signe in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(processus.pid, signe)
        except ProcessLookupError:
            break
        try:
            processus.wait(delai(secondes))
            attendre(lambda: not _groupe_vivant(processus.pid), 5,
                     f"la fin des processus de {quoi}")
            break
        except (subprocess.TimeoutExpired, AssertionError):
            continue
    processus.poll()
