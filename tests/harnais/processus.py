"""Every process a test starts, and what is left of them when it ends.

The harness process is made a child subreaper: whatever its descendants start and leave behind
(a program that restarts itself detaches its new copy, a daemon that double-forks) is re-parented
to it rather than to the namespace's init, so that following parent links from /proc finds every
one of them. A test's processes are the descendants that were not there when it began."""

import ctypes
import os
import pathlib
import signal

from .attente import attendre

PR_SET_CHILD_SUBREAPER = 36


def devenir_faucheuse():
    """Orphans of this process's descendants become its own children."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_CHILD_SUBREAPER)")


def _lire_stat(pid):
    """(parent pid, state letter), or None when the process is gone."""
    try:
        stat = pathlib.Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    champs = stat.rsplit(")", 1)[1].split()
    return int(champs[1]), champs[0]


def descendants(racine=None):
    """{pid: state letter} of every process below `racine` (this process by default)."""
    racine = os.getpid() if racine is None else racine
    enfants = {}
    etats = {}
    for entree in pathlib.Path("/proc").iterdir():
        if entree.name.isdigit():
            lu = _lire_stat(int(entree.name))
            if lu is not None:
                enfants.setdefault(lu[0], []).append(int(entree.name))
                etats[int(entree.name)] = lu[1]
    trouves = {}
    a_voir = list(enfants.get(racine, []))
    while a_voir:
        pid = a_voir.pop()
        if pid not in trouves:
            trouves[pid] = etats[pid]
            a_voir.extend(enfants.get(pid, []))
    return trouves


def groupe_vivant(pgid):
    """Whether a process of group `pgid` still runs. Finished ones re-parented here stay zombies
    until the end of the test (faucher), and count as ended."""
    for entree in pathlib.Path("/proc").iterdir():
        if not entree.name.isdigit():
            continue
        try:
            champs = (entree / "stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(champs[2]) == pgid and champs[0] != "Z":
            return True
    return False


def description(pid):
    try:
        ligne = pathlib.Path(f"/proc/{pid}/cmdline").read_bytes().replace(b"\0", b" ").strip()
        return f"{pid} {ligne.decode('utf-8', 'replace')[:200]}"
    except OSError:
        return f"{pid} (fini)"


def vivants(avant):
    """Descendants still running that were not there in `avant` (zombies are finished)."""
    return sorted(p for p, etat in descendants().items() if p not in avant and etat != "Z")


def environnement_contient(pid, variable):
    """Whether the process's environment holds `variable` ("NAME=value")."""
    try:
        return variable.encode() in pathlib.Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
    except OSError:
        return False


def arreter(pids, secondes=10):
    """SIGTERM to each process and its group, SIGKILL to what is left after `secondes`."""
    def signaler(signe):
        for pid in pids:
            for envoi in (os.killpg, os.kill):
                try:
                    envoi(pid, signe)
                except (ProcessLookupError, PermissionError):
                    pass
    restants = lambda: [p for p in pids if (_lire_stat(p) or (0, "Z"))[1] != "Z"]  # noqa: E731
    signaler(signal.SIGTERM)
    try:
        attendre(lambda: not restants(), secondes, "la fin des processus restants")
    except AssertionError:
        signaler(signal.SIGKILL)
        attendre(lambda: not restants(), 10, "la fin des processus tués")


def faucher(avant):
    """Collects the exit status of finished children that were not there in `avant`: the
    orphans re-parented here. Children started with subprocess are waited for by their owner
    before the test ends."""
    for pid, etat in descendants().items():
        if pid not in avant and etat == "Z":
            try:
                os.waitpid(pid, os.WNOHANG)
            except ChildProcessError:
                pass
