"""What each process of an engine's tree is, read from /proc."""

import pathlib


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
