"""CPU during a real call: the phone against Chromium --app on the same softphone page and call.

The tests' SIP fixture carries the call: Kamailio as the operator (secure WebSocket), the JsSIP
softphone page (tests/sip) at the instance in the program under measure, a far end in headless
Chromium with a fake microphone. Each round starts one program on the page, waits for the line to
register, has the far end call it, answers (the phone: the notification's answer button, then its
window closed to the tray, as a user leaves it; the bare engine, run with the phone's engine
switches, and Chromium: the page's answer, their window shown),
waits for audio both ways, then reads the CPU time of every process of the program's tree over
`SECONDES` seconds, by kind of process (main, renderer, GPU, network, audio...). The far end
hangs up and the program stops. Rounds alternate the two programs.

Goal: the phone's whole tree at most ×0.9 of Chromium's. The bare engine tells how much of the
difference is the shell's own and how much the engine's (Qt WebEngine's Chromium is older)."""

import os
import statistics
import time

from harnais.distant import Distant
from harnais.espace import fermer_interface_appels, ouvrir_interface_appels
from harnais.operateur import Operateur
from harnais.softphone import Softphone
from processus import temps_cpu_par_fil, temps_cpu_s

TOURS = int(os.environ.get("TELEPHONE_BENCH_APPEL_TOURS", "5"))
SECONDES = float(os.environ.get("TELEPHONE_BENCH_APPEL_SECONDES", "10"))
GENRES = ("telephone", "moteur_nu", "chromium")
BUREAU, CORRESPONDANT = "+33698765432", "+33123456789"
# The engine's fake microphone (a beep), granted by the program as a real one would be.
MICRO = "--use-fake-device-for-media-stream --use-fake-ui-for-media-stream"


def _cpu_par_genre(pids, principal, genre_processus):
    """{kind: CPU seconds so far} over the processes."""
    par_genre = {}
    for pid in pids:
        try:
            secondes = temps_cpu_s(pid)
        except OSError:
            continue  # ended meanwhile
        genre = genre_processus(pid, principal)
        par_genre[genre] = par_genre.get(genre, 0.0) + secondes
    return par_genre


def _tour(banc, genre, bureau, distant, processus_de_session, genre_processus):
    avant_enregistrement = len(bureau.rapports("enregistre"))
    avant_chargement = len(banc.instance.chargements())
    if genre == "telephone":
        programme, _ = banc.lancer("telephone", "--minimise", drapeaux_moteur=MICRO)
    elif genre == "moteur_nu":
        programme, _ = banc.lancer("moteur_nu", drapeaux_moteur=MICRO)
    else:
        programme, _ = banc.lancer("chromium", *MICRO.split(),
                                   "--autoplay-policy=no-user-gesture-required")
    try:
        banc.instance.attendre_chargement(secondes=90, apres=avant_chargement)
        bureau.attendre("enregistre", 90, apres=avant_enregistrement,
                        quoi="the line registered")
        avant_etabli = len(bureau.rapports("etabli"))
        sonneries = len(bureau.rapports("sonne"))
        notifications = len(banc.notifications.notifications())
        distant.appeler(BUREAU)
        if genre == "telephone":
            notification = banc.notifications.attendre_notification(apres=notifications,
                                                                    secondes=30)
            banc.notifications.invoquer_action(notification.id, "repondre")
            fenetre = programme.fenetre(30)
            fenetre.attendre(lambda e: e.visible, 10, "the window shown by the answer")
            fenetre.fermer()
            fenetre.attendre(lambda e: not e.visible, 10, "the window closed to the tray")
        else:
            bureau.attendre("sonne", 30, apres=sonneries, quoi="the call ringing")
            if not banc.instance.executer_script("return softphone.repondre();"):
                raise RuntimeError(f"{genre}: nothing to answer in the page")
        try:
            bureau.attendre("etabli", 30, apres=avant_etabli, quoi="the call established")
        except Exception:
            print(f"--- {genre}'s stderr:\n{programme.erreurs()[-3000:]}")
            raise
        bureau.attendre_audio(30, apres=len(bureau.rapports("stats")))
        time.sleep(1)
        pids = processus_de_session(programme.pid)
        fils0 = temps_cpu_par_fil(programme.pid)
        debut, t0 = _cpu_par_genre(pids, programme.pid, genre_processus), time.monotonic()
        time.sleep(SECONDES)
        fin, t1 = _cpu_par_genre(pids, programme.pid, genre_processus), time.monotonic()
        fils1 = temps_cpu_par_fil(programme.pid)
        fins = len(bureau.rapports("fin"))
        distant.raccrocher()
        bureau.attendre("fin", 30, apres=fins, quoi="the call ended")
    finally:
        banc.arreter_programme(programme)
    duree = t1 - t0
    # % of a core, by kind of process; the main process's threads apart, by name ("fil:" first).
    parts = {g: (fin[g] - debut.get(g, 0.0)) / duree * 100 for g in fin}
    parts_fils = {f"fil:{n}": (s - fils0.get(n, 0.0)) / duree * 100 for n, s in fils1.items()}
    return parts, parts_fils


def appel_reel(banc, processus_de_session, genre_processus, dire):
    """Runs the rounds; returns {kind of program: [{kind of process: % of a core}, ...]}."""
    ouvrir_interface_appels()
    operateur = Operateur(banc.dossier / "operateur", banc.certificats.serveurs["valide"])
    distant = None
    mesures = {g: [] for g in GENRES}
    fils = {g: [] for g in GENRES}  # the main process's threads
    try:
        bureau = Softphone(banc.instance, operateur, BUREAU, "Bureau", titre="Softphone SIP")
        correspondant = Softphone(banc.autre_site, operateur, CORRESPONDANT, "Marie Curie", "/distant/",
                                  harnais=False, titre="Correspondant")
        distant = Distant(banc.dossier / "distant", banc.certificats.ca, correspondant.adresse)
        correspondant.attendre("enregistre", 90, quoi="the far end registered")
        for tour in range(TOURS):
            for genre in GENRES if tour % 2 else reversed(GENRES):
                try:
                    parts, parts_fils = _tour(banc, genre, bureau, distant, processus_de_session,
                                              genre_processus)
                except Exception as erreur:  # noqa: BLE001 - a lost round is said, not fatal
                    dire(f"  round {tour + 1} {genre}: no figure ({erreur})"[:300])
                    continue
                mesures[genre].append(parts)
                fils[genre].append(parts_fils)
                dire(f"  round {tour + 1} {genre}: {sum(parts.values()):.1f} % of a core ("
                     + ", ".join(f"{g} {p:.1f}" for g, p in sorted(parts.items())) + ")")
    finally:
        if distant is not None:
            distant.arreter()
        operateur.arreter()
        fermer_interface_appels()
    mesures["fils_principal"] = fils
    return mesures


def rapport(mesures, but):
    lignes = [f"CPU during an answered real call (JsSIP page, Kamailio, a Chromium far end), "
              f"{TOURS} alternated rounds of {SECONDES:.0f} s, % of one core (medians)"]
    genres_processus = sorted({g for genre in GENRES for t in mesures[genre] for g in t})
    lignes.append(f"  {'':28} {'whole tree':>10} " + " ".join(f"{g:>12}" for g in genres_processus))
    totaux = {}
    for genre, nom in (("telephone", "Téléphone (window hidden)"),
                       ("moteur_nu", "Bare engine (shown)"),
                       ("chromium", "Chromium --app (shown)")):
        tours = mesures[genre]
        totaux[genre] = [sum(t.values()) for t in tours]
        colonnes = " ".join(f"{statistics.median([t.get(g, 0.0) for t in tours]):12.2f}"
                            for g in genres_processus)
        lignes.append(f"  {nom:28} {statistics.median(totaux[genre]):10.2f} {colonnes}")
    rapport_cpu = statistics.median(
        [t / c for t, c in zip(totaux["telephone"], totaux["chromium"]) if c])
    rapport_nu = statistics.median(
        [t / c for t, c in zip(totaux["telephone"], totaux["moteur_nu"]) if c])
    lignes.append(f"  Téléphone / Chromium, median of the rounds: ×{rapport_cpu:.2f} "
                  f"(goal ≤ ×{but}); Téléphone / bare engine ×{rapport_nu:.2f}")
    # What keeps the main process busy: the phone's window is hidden, the bare engine's shown.
    for genre, nom in (("telephone", "Téléphone"), ("moteur_nu", "Bare engine")):
        tours = mesures.get("fils_principal", {}).get(genre, [])
        noms = {n for t in tours for n in t}
        fils = sorted(((statistics.median([t.get(n, 0.0) for t in tours]), n[4:]) for n in noms),
                      reverse=True)
        if fils:
            lignes.append(f"  {nom}, main process by thread (medians): "
                          + ", ".join(f"{n} {p:.2f}" for p, n in fils[:6]))
    return "\n".join(lignes)
