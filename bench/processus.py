"""What each process of an engine's tree is and what it spent, read from /proc."""

import os
import pathlib


def champs_stat(pid):
    """/proc/<pid>/stat from its 3rd field (state) on: the command name, in parentheses, may
    hold spaces and parentheses itself."""
    texte = pathlib.Path(f"/proc/{pid}/stat").read_text()
    return texte.rsplit(")", 1)[1].split()


def temps_cpu_s(pid):
    """CPU time the process has used so far, user and system, in seconds."""
    champs = champs_stat(pid)
    return (int(champs[11]) + int(champs[12])) / os.sysconf("SC_CLK_TCK")  # utime + stime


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
