"""Stopping what a test, the demo or a benchmark started: last started, first stopped, and one
failure never keeps the rest running."""


def arreter_tout(arrets, signaler=print):
    for arret in reversed(list(arrets)):
        try:
            arret()
        except Exception as erreur:  # keep stopping the rest
            signaler(f"arrêt incomplet : {erreur}")
