"""The update watcher (telephone-bureau-bascule) on its own, around stand-in programs: what it does
with the process id it is given for the previous program."""

import os
import subprocess

import pytest

from harnais.attente import attendre
from test_mise_a_jour import BASCULE


def _version(racine, version, script):
    """<racine>/versions/<version>/bin/telephone-bureau as a shell script."""
    programme = racine / "versions" / version / "bin" / "telephone-bureau"
    programme.parent.mkdir(parents=True)
    programme.write_text("#!/bin/sh\n" + script)
    programme.chmod(0o755)
    return programme


def test_la_bascule_ne_touche_pas_a_un_processus_qui_reprend_le_numero_de_l_ancienne_version(
        utilisateur, tmp_path):
    """The update watcher neither waits for nor kills a process that merely has the previous
    program's process id."""
    if not BASCULE.is_file():
        pytest.fail(f"watcher absent: {BASCULE} (build the target telephone-bureau-bascule)")
    racine = tmp_path / "installation"
    marque = tmp_path / "ancienne-relancee"
    _version(racine, "0.1.0", f"touch {marque}\n")
    _version(racine, "0.2.0", "exit 1\n")
    os.symlink("versions/0.1.0", racine / "courante")
    # The previous program has ended and its id now names another process.
    autre = subprocess.Popen(["sleep", "600"])
    try:
        # No session bus: the new version, which ends at once, is rolled back.
        env = dict(utilisateur.env(), DBUS_SESSION_BUS_ADDRESS=f"unix:path={tmp_path}/absent")
        fin = subprocess.run([str(BASCULE), str(racine), "0.1.0", "0.2.0", "telephone-bureau",
                              str(autre.pid)], env=env, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=90)
        assert fin.returncode == 1, fin.stderr
        assert autre.poll() is None
        assert utilisateur.messages() == [
            "mise à jour 0.2.0 : annulée, retour à 0.1.0 : le programme a quitté avec le code 1 "
            "avant de prendre le nom fr.telephone.bureau sur le bus de session"]
        assert os.readlink(racine / "courante") == "versions/0.1.0"
        attendre(marque.exists, 10, "la version 0.1.0 relancée")
    finally:
        autre.kill()
        autre.wait()
