"""Real pointer input on KWin: a small Wayland client of KWin's org_kde_kwin_fake_input protocol
(through libwayland-client, ctypes), which moves the pointer to a point of the screen and
presses a button there, as a mouse does. KWin reads the events as a real device's.

KWin offers that interface only to a client whose executable a desktop entry names with
`X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input`, and reads the executable from /proc:
kde.EcranKde.cliquer runs `PYTHON -m harnais.pointeur_kwin SOCKET X Y BUTTON` as the
compositor's user, PYTHON being the copy of the interpreter that its desktop entry names.
BUTTON: "gauche", "droit", or "-" to move the pointer only."""

import ctypes
import sys
import time

from .activation_wayland import _GLOBALE, _RETRAIT, _Argument, _Protocole

BOUTONS = {"gauche": 0x110, "droit": 0x111}  # BTN_LEFT, BTN_RIGHT (linux/input-event-codes.h)
_LIER = 0
_AUTHENTIFIER, _BOUTON, _ABSOLU = 0, 2, 9


def _interface_fausse_entree(protocole):
    return protocole._interface("org_kde_kwin_fake_input", [
        ("authenticate", "ss", [None, None]), ("pointer_motion", "ff", [None, None]),
        ("button", "uu", [None, None]), ("axis", "uf", [None, None]),
        ("touch_down", "2uff", [None, None, None]), ("touch_motion", "2uff", [None, None, None]),
        ("touch_up", "2u", [None]), ("touch_cancel", "2", []), ("touch_frame", "2", []),
        ("pointer_motion_absolute", "3ff", [None, None]), ("keyboard_key", "4uu", [None, None])],
        [])


def cliquer(socket, x, y, bouton="gauche"):
    """Moves the pointer to (x, y) and clicks `bouton` there (None: only moves it)."""
    p = _Protocole()
    wl = p.wl
    fausse = _interface_fausse_entree(p)
    fausse.version = 4
    affichage = wl.wl_display_connect(str(socket).encode())
    if not affichage:
        raise RuntimeError(f"Wayland compositor unreachable at {socket}")
    try:
        registre = wl.wl_proxy_marshal_array_constructor_versioned(
            affichage, 1, (_Argument * 1)(), ctypes.byref(p.registre), 1)
        globales = {}
        rappels = [_GLOBALE(lambda _d, _r, nom, interface, version:
                            globales.setdefault(interface, (nom, version))),
                   _RETRAIT(lambda *_: None)]
        ecouteur = (ctypes.c_void_p * 2)(*[ctypes.cast(r, ctypes.c_void_p) for r in rappels])
        wl.wl_proxy_add_listener(registre, ecouteur, None)
        wl.wl_display_roundtrip(affichage)
        if b"org_kde_kwin_fake_input" not in globales:
            raise RuntimeError("KWin offers no org_kde_kwin_fake_input to this client "
                               "(its desktop entry?)")
        nom, version = globales[b"org_kde_kwin_fake_input"]
        lier = (_Argument * 4)()
        lier[0].u, lier[1].s, lier[2].u = nom, b"org_kde_kwin_fake_input", min(version, 4)
        entree = wl.wl_proxy_marshal_array_constructor_versioned(
            registre, _LIER, lier, ctypes.byref(fausse), min(version, 4))

        def envoyer(requete, *valeurs):
            arguments = (_Argument * max(len(valeurs), 1))()
            for i, valeur in enumerate(valeurs):
                if isinstance(valeur, bytes):
                    arguments[i].s = valeur
                else:
                    arguments[i].u = valeur & 0xFFFFFFFF
            wl.wl_proxy_marshal_array(entree, requete, arguments)
            wl.wl_display_roundtrip(affichage)

        envoyer(_AUTHENTIFIER, b"essais", b"pointer of the end-to-end tests")
        envoyer(_ABSOLU, int(x * 256), int(y * 256))  # wl_fixed_t: 24.8
        if bouton is not None:
            time.sleep(0.05)
            envoyer(_BOUTON, BOUTONS[bouton], 1)
            time.sleep(0.05)
            envoyer(_BOUTON, BOUTONS[bouton], 0)
        wl.wl_proxy_destroy(entree)
        wl.wl_proxy_destroy(registre)
        wl.wl_display_roundtrip(affichage)
    finally:
        wl.wl_display_disconnect(affichage)


if __name__ == "__main__":
    cliquer(sys.argv[1], float(sys.argv[2]), float(sys.argv[3]),
            None if sys.argv[4] == "-" else sys.argv[4])
