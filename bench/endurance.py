"""Endurance: one running phone through a working day of calls and line-status changes.

Each call is what a user's call is: the page reports it (bureau_appel_entrant) while the window is
closed to the tray, the call notification reaches the notification server, the user presses its
answer button, the window comes forward, the page reports the call in progress (bureau_etat,
en_appel true) and then its end (bureau_fin_appel, bureau_etat en_appel false), and the user
closes the window again. Between the calls the page changes the line status many times (tray
icon, tooltip and menu redrawn each time).

Every `PAS` calls the report notes: PSS of the whole process tree and of the main process, the
main process's open file descriptors and threads, the D-Bus match rules of the phone's
connection (the bus's own statistics), the notifications the server still holds open for the
phone (ids the phone was given and never closed), and the median time from the page's call to
the Notify at the server over the last `PAS` calls.

Goal: after the first 100 calls, the main process grows by less than 2 MiB per 1,000 calls;
descriptors, threads and match rules do not grow; the median stays flat."""

import os
import statistics
import time

from harnais.attente import attendre
from processus import genre_processus

APPELS = int(os.environ.get("TELEPHONE_BENCH_ENDURANCE", "1000"))
ETATS = int(os.environ.get("TELEPHONE_BENCH_ENDURANCE_ETATS", "10000"))
DUREE_APPEL_MS = int(os.environ.get("TELEPHONE_BENCH_ENDURANCE_DUREE_MS", "1000"))
PAS = int(os.environ.get("TELEPHONE_BENCH_ENDURANCE_PAS", "100"))
# The growth goal of the main process from the DEPUIS-th call on (the first calls fill the
# engine's and Qt's caches once), in MiB per 1,000 calls.
BUT_CROISSANCE_MIO = 2.0
DEPUIS = 100

_APPEL = """
const debut = performance.timeOrigin + performance.now();
await window.coque.invoke('bureau_appel_entrant',
  { titre: 'Appel de Marie Curie', corps: '06 12 34 56 78', repondre: 'Répondre',
    refuser: 'Refuser' });
return debut;
"""

# The call itself, as a softphone carries one: the microphone opened, its sound sent through a
# peer connection and played from the other end, for DUREE_APPEL_MS; then all of it closed.
_MEDIA = """
const flux = await navigator.mediaDevices.getUserMedia({audio: true});
const a = new RTCPeerConnection(), b = new RTCPeerConnection();
a.onicecandidate = (e) => e.candidate && b.addIceCandidate(e.candidate);
b.onicecandidate = (e) => e.candidate && a.addIceCandidate(e.candidate);
const recu = new Promise((fin) => { b.ontrack = (e) => fin(e.streams[0]); });
flux.getTracks().forEach((piste) => a.addTrack(piste, flux));
await a.setLocalDescription(await a.createOffer());
await b.setRemoteDescription(a.localDescription);
await b.setLocalDescription(await b.createAnswer());
await a.setRemoteDescription(b.localDescription);
const son = new Audio();
son.srcObject = await recu;
await son.play();
await new Promise((fin) => setTimeout(fin, %d));
son.pause();
son.srcObject = null;
flux.getTracks().forEach((piste) => piste.stop());
a.close();
b.close();
"""

_EN_APPEL = ("await window.coque.invoke('bureau_etat', {ligne: 'pret', manques: 0, en_appel: true});"
             + _MEDIA)

_FIN = """
await window.coque.invoke('bureau_fin_appel', {});
await window.coque.invoke('bureau_etat', {ligne: 'pret', manques: 0, en_appel: false});
"""

# n changes of line status, cycling through the states and missed-call counts a day shows.
_ETATS = """
const lignes = ['pret', 'occupe', 'absent', 'hors_ligne'];
for (let i = 0; i < %d; i++) {
  await window.coque.invoke('bureau_etat',
    {ligne: lignes[(%d + i) %% lignes.length], manques: (%d + i) %% 7, en_appel: false});
}
await window.coque.invoke('bureau_etat', {ligne: 'pret', manques: 0, en_appel: false});
"""

REPONDRE = {"action": "repondre", "type": "action"}

# What a panel reads again when the item signals a change (Xfce's, Plasma's, GNOME's
# AppIndicator): (signal's interface, signal, interface read, method, its arguments, signature).
_LECTURES_PANNEAU = (
    ("org.kde.StatusNotifierItem", "NewIcon", "org.freedesktop.DBus.Properties", "Get",
     ("org.kde.StatusNotifierItem", "IconPixmap"), "ss"),
    ("org.kde.StatusNotifierItem", "NewToolTip", "org.freedesktop.DBus.Properties", "Get",
     ("org.kde.StatusNotifierItem", "ToolTip"), "ss"),
    ("com.canonical.dbusmenu", "LayoutUpdated", "com.canonical.dbusmenu", "GetLayout",
     (0, -1, []), "iias"),
)


class LecteurPanneau:
    """Reads the tray item again at each of its change signals, as a panel does, so that the
    phone serves every image, tooltip and menu it announces."""

    def __init__(self, bus):
        self.bus = bus
        self.lectures = 0
        self.erreurs = 0
        self._connexion = None

    def demarrer(self):
        def abonner():
            self._connexion = self.bus.connexion_de_service()
            for interface, signal, *lecture in _LECTURES_PANNEAU:
                self._connexion.add_signal_receiver(
                    lambda *_, lecture=lecture, **cles: self._lire(cles["emetteur"],
                                                                   cles["chemin"], lecture),
                    signal, interface, None, None, sender_keyword="emetteur",
                    path_keyword="chemin")
        self.bus.boucle.executer(abonner)
        return self

    def _lire(self, emetteur, chemin, lecture):
        interface, methode, arguments, signature = lecture
        self._connexion.call_async(emetteur, chemin, interface, methode, signature, arguments,
                                   self._lue, self._echec, byte_arrays=True)

    def _lue(self, *_):
        self.lectures += 1

    def _echec(self, _):
        self.erreurs += 1

    def arreter(self):
        def fermer():
            if self._connexion is not None:
                self._connexion.close()
                self._connexion = None
        self.bus.boucle.executer(fermer)


def _compte(dossier):
    try:
        return len(os.listdir(dossier))
    except OSError:
        return -1


def _regles_dbus(banc, nom_unique):
    """Match rules of one connection, from the bus's statistics interface."""
    try:
        stats = banc.bus.appeler("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus.Debug.Stats", "GetConnectionStats",
                                 nom_unique, signature="s")
        return int(stats.get("MatchRules", -1))
    except Exception:  # noqa: BLE001 - a bus built without statistics
        return -1


def _nom_unique(banc):
    return banc.bus.appeler("org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus", "GetNameOwner", "fr.telephone.bureau",
                            signature="s")


def _releve(banc, programme, nom_unique, appels, delais, memoire_kio, processus_de_session):
    pid = programme.pid
    pids = processus_de_session(pid)
    arbre = memoire_kio(pids)
    par_genre = {}
    for autre in pids:
        genre = genre_processus(autre, pid)
        par_genre[genre] = par_genre.get(genre, 0) + memoire_kio([autre])["Pss"] / 1024
    principal = memoire_kio([pid])
    return {
        "appels": appels,
        "pss_arbre_mio": arbre["Pss"] / 1024,
        "pss_principal_mio": principal["Pss"] / 1024,
        "anon_principal_mio": principal["Pss_Anon"] / 1024,
        "descripteurs": _compte(f"/proc/{pid}/fd"),
        "fils": _compte(f"/proc/{pid}/task"),
        "regles_dbus": _regles_dbus(banc, nom_unique),
        "notifications_ouvertes": len(banc.notifications.affichees()),
        "vers_notify_ms": statistics.median(delais) if delais else float("nan"),
        "pss_par_genre_mio": par_genre,
    }


def _un_appel(banc, programme, fenetre):
    """One call, from the page's report to the window closed again; returns (window, ms from the
    page's call to the server's Notify)."""
    instance, notifications = banc.instance, banc.notifications
    arrivees = len(notifications.arrivees)
    avant_notifications = len(notifications.notifications())
    debut_ms = instance.executer_script(_APPEL, secondes=60)
    notification = notifications.attendre_notification(apres=avant_notifications, secondes=10)
    delai = notifications.arrivees[arrivees] * 1000 - debut_ms
    fenetre = fenetre or programme.fenetre(30)
    evenements = len(instance.evenements())
    notifications.invoquer_action(notification.id, "repondre")
    instance.attendre_evenement(REPONDRE, secondes=10, apres=evenements)
    fenetre.attendre(lambda e: e.visible and not e.minimisee, 10, "the window shown")
    instance.executer_script(_EN_APPEL % DUREE_APPEL_MS, secondes=30 + DUREE_APPEL_MS / 1000)
    instance.executer_script(_FIN)
    fenetre.fermer()
    fenetre.attendre(lambda e: not e.visible, 10, "the window closed to the tray")
    return fenetre, delai


def endurance(banc, memoire_kio, processus_de_session, dire):
    """Runs the day; returns the list of readings (one at the start, then every PAS calls)."""
    from mesures import PAGE_ORDRES  # noqa: PLC0415 - the measures' own page
    banc.page(PAGE_ORDRES)
    avant = len(banc.instance.chargements())
    lecteur = LecteurPanneau(banc.bus).demarrer()
    # A fake microphone; loopback may carry the peer connection (the namespace has no other
    # interface).
    programme, _ = banc.lancer("telephone", "--minimise", drapeaux_moteur=(
        "--use-fake-device-for-media-stream --allow-loopback-in-peer-connection "
        "--js-flags=--expose-gc"))
    releves = []
    try:
        banc.instance.attendre_chargement(secondes=120, apres=avant)
        nom_unique = attendre(lambda: _nom_unique(banc), 30, "the phone's name on the bus")
        etats_par_pas = ETATS * PAS // max(APPELS, 1)
        fenetre, delais = None, []
        releves.append(_releve(banc, programme, nom_unique, 0, delais, memoire_kio,
                               processus_de_session))
        for numero in range(1, APPELS + 1):
            fenetre, delai = _un_appel(banc, programme, fenetre)
            delais.append(delai)
            if numero % PAS == 0:
                banc.instance.executer_script(_ETATS % (etats_par_pas, numero, numero),
                                              secondes=600)
                # The page's garbage collected first: what is left is kept, not merely unswept.
                banc.instance.executer_script("if (window.gc) { gc(); gc(); }")
                # Queued tray work settles, and the phone's quiet moment after the call (it gives
                # freed memory back 2 s after the last one) has come.
                time.sleep(3)
                releve = _releve(banc, programme, nom_unique, numero, delais, memoire_kio,
                                 processus_de_session)
                releves.append(releve)
                delais = []
                dire(f"  {numero:5} calls: PSS tree {releve['pss_arbre_mio']:.1f} MiB, main "
                     f"{releve['pss_principal_mio']:.1f} MiB (anonymous "
                     f"{releve['anon_principal_mio']:.1f}), {releve['descripteurs']} fds, "
                     f"{releve['fils']} threads, {releve['regles_dbus']} match rules, "
                     f"{releve['notifications_ouvertes']} notifications open, call → Notify "
                     f"{releve['vers_notify_ms']:.1f} ms; by process: "
                     + ", ".join(f"{g} {m:.1f}" for g, m in sorted(
                         releve["pss_par_genre_mio"].items())))
    finally:
        banc.arreter_programme(programme)
        lecteur.arreter()
    dire(f"  the panel read the item {lecteur.lectures} times ({lecteur.erreurs} failed)")
    return releves


def media_seule(banc, genre, appels, memoire_kio, processus_de_session):
    """The call's media alone (microphone, peer connection, playback; no bridge), `appels` times
    in one page of `genre` (the phone or the bare engine): the renderer's growth that the engine
    shows by itself. Returns [(calls, renderer PSS MiB)] every PAS calls."""
    from mesures import PAGE_ORDRES  # noqa: PLC0415 - the measures' own page
    banc.page(PAGE_ORDRES)
    avant = len(banc.instance.chargements())
    programme, _ = banc.lancer(genre, drapeaux_moteur=(
        "--use-fake-device-for-media-stream --allow-loopback-in-peer-connection "
        "--js-flags=--expose-gc"))
    points = []
    try:
        banc.instance.attendre_chargement(secondes=120, apres=avant)
        for numero in range(appels + 1):
            if numero % PAS == 0:
                banc.instance.executer_script("if (window.gc) { gc(); gc(); }")
                time.sleep(1)
                pids = [p for p in processus_de_session(programme.pid)
                        if genre_processus(p, programme.pid) == "renderer"]
                points.append((numero, memoire_kio(pids)["Pss"] / 1024))
            if numero < appels:
                banc.instance.executer_script(_MEDIA % DUREE_APPEL_MS,
                                              secondes=30 + DUREE_APPEL_MS / 1000)
    finally:
        banc.arreter_programme(programme)
    return points


def rapport_media(points_par_genre):
    lignes = [f"A call's media alone ({APPELS} calls of {DUREE_APPEL_MS} ms: microphone, peer "
              "connection, playback; no bridge), renderer PSS after garbage collection"]
    for genre, points in points_par_genre.items():
        lignes.append(f"  {genre:10} " + ", ".join(f"{n}: {m:.1f} MiB" for n, m in points))
    return "\n".join(lignes)


def croissance_par_millier(releves, cle):
    """Growth of `cle` per 1,000 calls from the DEPUIS-th call: the least-squares slope over the
    readings, which the allocator's steps (a few MiB up or down) move less than two readings do."""
    points = [(r["appels"], r[cle]) for r in releves if r["appels"] >= DEPUIS]
    if len(points) < 2:
        return float("nan")
    x_moyen = statistics.fmean(x for x, _ in points)
    y_moyen = statistics.fmean(y for _, y in points)
    variance = sum((x - x_moyen) ** 2 for x, _ in points)
    return 1000 * sum((x - x_moyen) * (y - y_moyen) for x, y in points) / variance


def rapport(releves):
    lignes = [f"Endurance: {APPELS} answered calls and {ETATS} line-status changes on one phone "
              f"(a reading every {PAS} calls)"]
    lignes.append(f"  {'calls':>6} {'PSS tree':>10} {'PSS main':>10} {'anon main':>10} "
                  f"{'fds':>5} {'threads':>8} {'rules':>6} {'open':>5} {'→ Notify':>9}")
    for r in releves:
        lignes.append(f"  {r['appels']:6} {r['pss_arbre_mio']:6.1f} MiB {r['pss_principal_mio']:6.1f}"
                      f" MiB {r['anon_principal_mio']:6.1f} MiB {r['descripteurs']:5} {r['fils']:8} "
                      f"{r['regles_dbus']:6} {r['notifications_ouvertes']:5} "
                      f"{r['vers_notify_ms']:6.1f} ms")
    principal = croissance_par_millier(releves, "pss_principal_mio")
    anonyme = croissance_par_millier(releves, "anon_principal_mio")
    arbre = croissance_par_millier(releves, "pss_arbre_mio")
    # A shared library's pages count in PSS shared out among every process that maps them, so
    # the main process's PSS also moves with other programs of the machine; its anonymous part
    # (heap, stacks) is its own.
    lignes.append(f"  main process from the {DEPUIS}th call, per 1,000 calls: PSS "
                  f"{principal:+.2f} MiB, anonymous {anonyme:+.2f} MiB (goal under "
                  f"{BUT_CROISSANCE_MIO:g}); whole tree {arbre:+.2f} MiB")
    suivants = [r for r in releves if r["appels"] >= DEPUIS]
    for cle, nom in (("descripteurs", "descriptors"), ("fils", "threads"),
                     ("regles_dbus", "match rules"), ("notifications_ouvertes",
                                                      "notifications open")):
        valeurs = [r[cle] for r in suivants]
        if valeurs:
            lignes.append(f"  {nom}: {min(valeurs)} to {max(valeurs)} (goal: no growth)")
    medianes = [r["vers_notify_ms"] for r in suivants]
    if medianes:
        lignes.append(f"  call → Notify median per {PAS} calls: {min(medianes):.1f} to "
                      f"{max(medianes):.1f} ms (goal: flat)")
    return "\n".join(lignes)
