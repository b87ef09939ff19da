"""What each process of an engine's tree is and what it spent, read from /proc."""

import os
import pathlib


def champs_stat(pid):
    """/proc/<pid>/stat from its 3rd field (state) on: the command name, in parentheses, may
    hold spaces and parentheses itself."""
    texte = pathlib.Path(f"/proc/{pid}/stat").read_text()
    return texte.rsplit(")", 1)[1].split()


def temps_cpu_s(pid, tache=None):
    """CPU time the process (or its thread `tache`) has used so far, user and system, in
    seconds."""
    champs = champs_stat(pid if tache is None else f"{pid}/task/{tache}")
    return (int(champs[11]) + int(champs[12])) / os.sysconf("SC_CLK_TCK")  # utime + stime


def temps_cpu_par_fil(pid):
    """{thread name: CPU seconds so far} of the process's threads, those of one name summed."""
    par_nom = {}
    for tache in pathlib.Path(f"/proc/{pid}/task").iterdir():
        try:
            nom = (tache / "comm").read_text().strip()
            par_nom[nom] = par_nom.get(nom, 0.0) + temps_cpu_s(pid, tache.name)
        except OSError:
            pass  # ended meanwhile
    return par_nom


def genre_processus(pid, principal):
    """What an engine process is: "main", or its --type (renderer, gpu-process, the utility's
    sub-type: network, audio...)."""
    if pid == principal:
        return "main"
    try:
        # Engine processes rewrite their title: the arguments may come as one spaced string.
        arguments = pathlib.Path(f"/proc/{pid}/cmdline").read_bytes().replace(b"\0", b" ").split()
    except OSError:
        return "?"
    options = dict(a.decode(errors="replace").lstrip("-").split("=", 1) for a in arguments
                   if a.startswith(b"--") and b"=" in a)
    genre = options.get("type", "?")
    if genre == "utility":
        genre = options.get("utility-sub-type", "utility").rsplit(".", 1)[-1]
    return genre
