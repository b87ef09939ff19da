"""xdg-activation tokens asked of a Wayland compositor, as a launcher or a notification server
gets one to hand to the program it starts or whose notification was clicked
(XDG_ACTIVATION_TOKEN, the notifications' ActivationToken signal).

A small Wayland client through libwayland-client (ctypes): it binds xdg_activation_v1, asks a
token (optionally naming the application), waits for it and disconnects. The compositor keeps
a committed token after its client leaves (wlroots: 30 s), until a window uses it in an
activate request."""

import ctypes


class _Interface(ctypes.Structure):
    pass


class _Message(ctypes.Structure):
    _fields_ = [("name", ctypes.c_char_p), ("signature", ctypes.c_char_p),
                ("types", ctypes.POINTER(ctypes.POINTER(_Interface)))]


_Interface._fields_ = [("name", ctypes.c_char_p), ("version", ctypes.c_int),
                       ("method_count", ctypes.c_int), ("methods", ctypes.POINTER(_Message)),
                       ("event_count", ctypes.c_int), ("events", ctypes.POINTER(_Message))]


class _Argument(ctypes.Union):  # union wl_argument
    _fields_ = [("u", ctypes.c_uint32), ("s", ctypes.c_char_p), ("o", ctypes.c_void_p)]


# wl_display.get_registry, wl_registry.bind, xdg_activation_v1 and xdg_activation_token_v1
# request numbers (their order in the protocol files).
_OBTENIR_REGISTRE, _LIER = 1, 0
_ACTIVATION_DETRUIRE, _ACTIVATION_JETON = 0, 1
_JETON_APPLICATION, _JETON_VALIDER, _JETON_DETRUIRE = 1, 3, 4

_GLOBALE = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint32,
                            ctypes.c_char_p, ctypes.c_uint32)
_RETRAIT = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint32)
_FAIT = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_char_p)


class _Protocole:
    """libwayland-client and the two xdg-activation interfaces, described as wayland-scanner
    would generate them."""

    def __init__(self):
        wl = ctypes.CDLL("libwayland-client.so.0")
        wl.wl_display_connect.restype = ctypes.c_void_p
        wl.wl_display_connect.argtypes = [ctypes.c_char_p]
        wl.wl_display_roundtrip.argtypes = [ctypes.c_void_p]
        wl.wl_display_disconnect.argtypes = [ctypes.c_void_p]
        wl.wl_proxy_marshal_array_constructor_versioned.restype = ctypes.c_void_p
        wl.wl_proxy_marshal_array_constructor_versioned.argtypes = [
            ctypes.c_void_p, ctypes.c_uint32, ctypes.POINTER(_Argument),
            ctypes.POINTER(_Interface), ctypes.c_uint32]
        wl.wl_proxy_marshal_array.argtypes = [ctypes.c_void_p, ctypes.c_uint32,
                                              ctypes.POINTER(_Argument)]
        wl.wl_proxy_add_listener.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p]
        wl.wl_proxy_destroy.argtypes = [ctypes.c_void_p]
        self.wl = wl
        self.registre = _Interface.in_dll(wl, "wl_registry_interface")
        surface = _Interface.in_dll(wl, "wl_surface_interface")
        siege = _Interface.in_dll(wl, "wl_seat_interface")
        self._gardes = []
        self.jeton = self._interface("xdg_activation_token_v1", [
            ("set_serial", "uo", [None, siege]), ("set_app_id", "s", [None]),
            ("set_surface", "o", [surface]), ("commit", "", []), ("destroy", "", [])],
            [("done", "s", [None])])
        self.activation = self._interface("xdg_activation_v1", [
            ("destroy", "", []), ("get_activation_token", "n", [self.jeton]),
            ("activate", "so", [None, surface])], [])

    def _messages(self, liste):
        tableau = (_Message * max(len(liste), 1))()
        for i, (nom, signature, types) in enumerate(liste):
            pointeurs = (ctypes.POINTER(_Interface) * max(len(types), 1))(
                *[ctypes.pointer(t) if t is not None else ctypes.POINTER(_Interface)()
                  for t in types])
            self._gardes.append(pointeurs)
            tableau[i] = _Message(nom.encode(), signature.encode(), pointeurs)
        self._gardes.append(tableau)
        return tableau

    def _interface(self, nom, requetes, evenements):
        interface = _Interface(nom.encode(), 1, len(requetes), self._messages(requetes),
                               len(evenements), self._messages(evenements))
        self._gardes.append(interface)
        return interface


_protocole = None


def demander_jeton(socket, application=None):
    """A fresh activation token from the compositor listening on `socket` (absolute path)."""
    global _protocole
    _protocole = _protocole or _Protocole()
    p, wl = _protocole, _protocole.wl
    affichage = wl.wl_display_connect(str(socket).encode())
    if not affichage:
        raise RuntimeError(f"Wayland compositor unreachable at {socket}")
    try:
        registre = wl.wl_proxy_marshal_array_constructor_versioned(
            affichage, _OBTENIR_REGISTRE, (_Argument * 1)(), ctypes.byref(p.registre), 1)
        globales = {}
        rappels_registre = [
            _GLOBALE(lambda _d, _r, nom, interface, _v: globales.setdefault(interface, nom)),
            _RETRAIT(lambda *_: None)]
        ecouteur_registre = (ctypes.c_void_p * 2)(
            *[ctypes.cast(r, ctypes.c_void_p) for r in rappels_registre])
        wl.wl_proxy_add_listener(registre, ecouteur_registre, None)
        if wl.wl_display_roundtrip(affichage) < 0:
            raise RuntimeError("Wayland: the registry did not answer")
        if b"xdg_activation_v1" not in globales:
            raise RuntimeError("the compositor offers no xdg_activation_v1")
        lier = (_Argument * 4)()
        lier[0].u, lier[1].s, lier[2].u = globales[b"xdg_activation_v1"], b"xdg_activation_v1", 1
        activation = wl.wl_proxy_marshal_array_constructor_versioned(
            registre, _LIER, lier, ctypes.byref(p.activation), 1)
        jeton = wl.wl_proxy_marshal_array_constructor_versioned(
            activation, _ACTIVATION_JETON, (_Argument * 1)(), ctypes.byref(p.jeton), 1)
        recus = []
        rappel_fait = _FAIT(lambda _d, _j, texte: recus.append(texte.decode()))
        ecouteur_jeton = (ctypes.c_void_p * 1)(ctypes.cast(rappel_fait, ctypes.c_void_p))
        wl.wl_proxy_add_listener(jeton, ecouteur_jeton, None)
        if application:
            nom = (_Argument * 1)()
            nom[0].s = application.encode()
            wl.wl_proxy_marshal_array(jeton, _JETON_APPLICATION, nom)
        wl.wl_proxy_marshal_array(jeton, _JETON_VALIDER, (_Argument * 1)())
        while not recus:
            if wl.wl_display_roundtrip(affichage) < 0:
                raise RuntimeError("Wayland: the connection failed before the token came")
        wl.wl_proxy_marshal_array(jeton, _JETON_DETRUIRE, (_Argument * 1)())
        wl.wl_proxy_destroy(jeton)
        wl.wl_proxy_marshal_array(activation, _ACTIVATION_DETRUIRE, (_Argument * 1)())
        wl.wl_proxy_destroy(activation)
        wl.wl_proxy_destroy(registre)
        wl.wl_display_roundtrip(affichage)
        return recus[0]
    finally:
        wl.wl_display_disconnect(affichage)
