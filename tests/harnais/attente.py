"""Waiting for a condition rather than sleeping a fixed time."""

import os
import time

# The CI machine has two slow cores: every wait of the harness is scaled by this factor
# (TELEPHONE_E2E_FACTEUR=2 doubles them) instead of being tuned test by test.
FACTEUR = float(os.environ.get("TELEPHONE_E2E_FACTEUR", "1"))


class DelaiDepasse(AssertionError):
    """A condition did not come true in time; the message says which one."""


def delai(secondes):
    return secondes * FACTEUR


def attendre(condition, secondes=30.0, quoi="la condition", intervalle=0.1):
    """Calls `condition` until it returns a true value, and returns that value.

    `quoi` names what is awaited, or is a function returning that text, called only on failure
    so that it can describe the state reached (last log lines, requests seen...)."""
    fin = time.monotonic() + delai(secondes)
    pause = 0.01
    while True:
        valeur = condition()
        if valeur:
            return valeur
        if time.monotonic() >= fin:
            texte = quoi() if callable(quoi) else quoi
            raise DelaiDepasse(f"timed out after {delai(secondes):g} s waiting for {texte}")
        time.sleep(pause)
        pause = min(pause * 2, intervalle)
