"""Measures of the phone against the bare engine and Chromium, in one run, printed side by side.

Run by bench/lancer.sh inside private mount and network namespaces, with the end-to-end harness
(tests/harnais): a test instance at https://portail.exemple.test serves the softphone page,
Xvfb with openbox is the screen, a private bus carries a stand-in notification server and tray.
The bare engine (bench/moteur_nu) runs with the phone's own engine switches, so that what the
phone adds to it is the shell's own cost.

1. Start-up to the page's load (the page requests /bench/charge at window load; the time runs
   from just before the process starts to that request) and memory (PSS summed over every
   process of the program's session, read from /proc/<pid>/smaps_rollup after the load): the
   phone, the bare engine and Debian's Chromium in --app mode; rounds alternate the three after
   one warm-up round; medians.
2. The bridge's round trip, timed in the page with performance.now(): bureau_etat (unchanged
   state, and changed state that redraws the tray icon) against an unknown command, the fastest
   answer of the same handler (the transport alone). Calls alternate.
3. An incoming call: bureau_appel_entrant called in the page until the Notify reaches the stand-in
   notification server (page: performance.timeOrigin + now(); server: time.time(); one clock),
   with the phone's window minimised, and with the window open behind another active program.
4. Idle with the window hidden (--minimise): CPU time of the phone's main process and wake-ups
   (voluntary context switches) of its own threads, engine child processes excluded; the bare engine,
   window shown, as a reference for what the engine wakes by itself. Two windows one after the
   other: the first minute from 10 s after the load, then the next, the one the goal is for.
5. Strict site isolation: memory (PSS, as in 1) and engine process count on a softphone page
   holding a frame of another site (https://cadre.tiers.test): the bare engine without and with
   --site-per-process, which is the flag's cost, and the phone, which always asks for it.
6. The profile on disk: start-up and memory as in 1, and idle as in 4, of the bare engine with a
   profile stored as the phone's (moteur_nu --profil-persistant) beside Qt's default profile.
7. CPU during a real call, per kind of process (bench/appel.py).
8. Endurance: a day of calls and line-status changes on one phone (bench/endurance.py).

Goals are printed next to the figures, never asserted: the machine may be busy with other work.
Environment: TELEPHONE_BENCH_TOURS (rounds, 7), TELEPHONE_BENCH_PONT (calls, 500),
TELEPHONE_BENCH_APPELS (calls, 30), TELEPHONE_BENCH_REPOS (idle seconds, 60); the call and
endurance measures' own variables are in their files."""

import contextlib
import datetime
import json
import math
import os
import pathlib
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

RACINE = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(RACINE / "tests"))
sys.path.insert(0, str(RACINE / "bench"))

# After the harness's folder is on the path.
from harnais.affichage import Fenetre  # noqa: E402
from harnais.attente import DelaiDepasse, attendre  # noqa: E402
from harnais.espace import EspaceRefuse  # noqa: E402
from harnais.instance import Reponse  # noqa: E402
from harnais.notifications import ServeurNotifications  # noqa: E402
from harnais.session import Lanceur, Session, instance_de_test, nouvel_utilisateur  # noqa: E402
from processus import champs_stat, genre_processus, temps_cpu_s  # noqa: E402

TELEPHONE = pathlib.Path(os.environ["TELEPHONE_BUREAU"])
MOTEUR_NU = pathlib.Path(os.environ["TELEPHONE_MOTEUR_NU"])
CHROMIUM = pathlib.Path("/usr/bin/chromium")
RAPPORTS = RACINE / "build-rapports" / "bench"

TOURS = int(os.environ.get("TELEPHONE_BENCH_TOURS", "7"))
APPELS_PONT = int(os.environ.get("TELEPHONE_BENCH_PONT", "500"))
APPELS = int(os.environ.get("TELEPHONE_BENCH_APPELS", "30"))
REPOS = float(os.environ.get("TELEPHONE_BENCH_REPOS", "60"))

# The goals, beside the figures in the report: the phone against the bare engine run with the
# same engine switches (start-up ratio, extra PSS and anonymous memory, extra idle wake-ups of the
# main process) and against Chromium --app during a real call (CPU ratio).
BUTS = {"demarrage": 1.02, "pss_mio": 5, "anon_mio": 3, "reveils_par_s": 0.1, "cpu_appel": 0.9}

# The softphone page of the measures: it reports its load (window load, after every resource)
# to the instance; with the harness's script it also runs the measures' orders.
_PAGE = """<!doctype html><html lang="fr" data-role="principal"><head><meta charset="utf-8">
<title>Softphone de mesure</title><link rel="icon" href="data:,">{script}
<script>addEventListener('load', () => fetch('/bench/charge', {{cache: 'no-store'}}));</script>
</head><body><h1>Softphone de mesure</h1><p>Page chargée.</p></body></html>"""
PAGE_ORDRES = _PAGE.format(script='<script src="/test/harnais.js"></script>').encode()
PAGE_IMMOBILE = _PAGE.format(script="").encode()  # nothing runs after the load
# A softphone page with a frame of another site, as a support chat or an analytics frame is.
# Of another site, not only another origin: autre.exemple.test would share the page's site
# (exemple.test) and its process.
SITE_CADRE = "cadre.tiers.test"
PAGE_CADRE = _PAGE.format(script="").replace(
    "</body>", f'<iframe src="https://{SITE_CADRE}/cadre/"></iframe></body>').encode()
CADRE = (b"<!doctype html><meta charset=utf-8><title>Cadre</title>"
         b"<script>let n = 0; for (let i = 0; i < 1e5; ++i) n += i;</script><p>Cadre</p>")


def dire(texte=""):
    print(texte, flush=True)


def mediane(valeurs):
    return statistics.median(valeurs) if valeurs else float("nan")


def centile(valeurs, p):
    rangees = sorted(valeurs)
    return rangees[max(0, math.ceil(p / 100 * len(rangees)) - 1)] if rangees else float("nan")


# /proc --------------------------------------------------------------------------------------------

def processus_de_session(session):
    """Pids whose session is `session` (the program was started as a session leader)."""
    pids = []
    for entree in pathlib.Path("/proc").iterdir():
        if entree.name.isdigit():
            try:
                if int(champs_stat(entree.name)[3]) == session:
                    pids.append(int(entree.name))
            except (OSError, IndexError, ValueError):
                pass
    return pids


def memoire_kio(pids):
    """Pss and Pss_Anon (kiB) summed over the processes. A shared library's pages count in Pss
    shared out among every process of the machine that maps them, so Pss moves when other
    programs run the same engine; Pss_Anon (heap, stacks) does not."""
    total = {"Pss": 0, "Pss_Anon": 0}
    for pid in pids:
        try:
            for ligne in pathlib.Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
                nom, _, reste = ligne.partition(":")
                if nom in total:
                    total[nom] += int(reste.split()[0])
        except OSError:
            pass  # ended meanwhile
    return total


def reveils_par_fil(pid):
    """{tid: (name, wake-ups so far)} of the process's own threads. A thread that wakes runs, then
    blocks again: one voluntary context switch per wake-up. Involuntary ones are preemptions by
    other work while the thread runs, which a loaded machine adds without any wake-up."""
    fils = {}
    for tache in pathlib.Path(f"/proc/{pid}/task").iterdir():
        try:
            nom = (tache / "comm").read_text().strip()
            compte = 0
            for ligne in (tache / "status").read_text().splitlines():
                if ligne.startswith("voluntary_ctxt_switches"):
                    compte += int(ligne.split()[1])
            fils[int(tache.name)] = (nom, compte)
        except OSError:
            pass
    return fils


# Set-up -------------------------------------------------------------------------------------------

class NotificationsDatees(ServeurNotifications):
    """The stand-in notification server, noting when each Notify arrives (time.time())."""

    def __init__(self, bus):
        super().__init__(bus)
        self.arrivees = []

    def _notify(self, *arguments):
        self.arrivees.append(time.time())
        return super()._notify(*arguments)


class Banc:
    """The measures' session (harnais.session), and a fresh user for each program run."""

    def __init__(self):
        self.dossier = pathlib.Path(tempfile.mkdtemp(prefix="telephone-bench-"))
        try:
            # Every measure runs the same build, even if the build folder is rebuilt meanwhile.
            self.telephone = self.dossier / TELEPHONE.name
            shutil.copy2(TELEPHONE, self.telephone)
            self.session = Session(self.dossier, notifications=NotificationsDatees).ouvrir()
        except BaseException:
            shutil.rmtree(self.dossier, ignore_errors=True)
            raise
        self.certificats = self.session.espace.certificats
        self.instance = self.session.instance
        self.autre_site = self.session.entrer(
            instance_de_test(self.session.espace, "autre.exemple.test"))
        self.autre_site.definir("/cadre/", Reponse(200, CADRE, "text/html; charset=utf-8"))
        self.ecran, self.bus = self.session.ecran, self.session.bus
        self.notifications = self.session.notifications
        self.numero = 0

    def arreter(self):
        try:
            self.session.fermer()
        except Exception as erreur:  # noqa: BLE001 - every step was still stopped
            dire(f"incomplete stop: {erreur}")
        shutil.rmtree(self.dossier, ignore_errors=True)

    def page(self, corps):
        self.instance.definir("/telephone/", Reponse(200, corps, "text/html; charset=utf-8"))

    def lancer(self, genre, *arguments, drapeaux_moteur=None):
        """Starts one of "telephone", "moteur_nu", "chromium" on a fresh user; returns
        (Programme, time.time() just before the start). `drapeaux_moteur`: engine switches
        given to Qt's engine through its environment variable."""
        self.numero += 1
        with contextlib.ExitStack() as fin:
            utilisateur = fin.enter_context(nouvel_utilisateur(
                self.session.espace, self.dossier / f"utilisateur-{self.numero}"))
            adresse = self.instance.adresse_telephone
            if genre == "chromium":
                profil = self.dossier / f"chromium-{self.numero}"
                # As root Chromium needs --no-sandbox; the Qt engine gets the same through the
                # environment variable the harness sets.
                commande = [CHROMIUM, f"--app={adresse}", f"--user-data-dir={profil}",
                            "--no-sandbox", "--no-first-run", "--no-default-browser-check",
                            "--password-store=basic", "--window-size=1100,760"]
            elif genre == "telephone":
                utilisateur.configurer(self.instance, marque="Exemple Télécom")
                commande = [self.telephone]
            else:
                commande, arguments = [MOTEUR_NU, *arguments, adresse], ()
            lanceur = Lanceur(commande[0], self.ecran, self.bus, utilisateur,
                              self.dossier / f"lancement-{self.numero}", self.dossier / "captures")
            fin.callback(lanceur.arreter)
            debut = time.time()
            programme = lanceur.lancer(*commande[1:], *arguments,
                                       moteur=drapeaux_moteur if genre != "chromium" else None)
            programme.fin = fin.pop_all()  # the run, then its user: arreter_programme
        return programme, debut

    def arreter_programme(self, programme):
        programme.fin.close()

    def attendre_charge(self, apres, secondes=120):
        return self.instance.attendre_requete("/bench/charge", secondes, apres)


# 1. Start-up and memory ---------------------------------------------------------------------------

GENRES = ("telephone", "moteur_nu", "chromium")
NOMS = {"telephone": "Téléphone", "moteur_nu": "Bare engine (QWebEngineView)",
        "chromium": "Chromium --app"}


def demarrage_memoire(banc):
    return _demarrages(banc, {genre: (genre, ()) for genre in GENRES})


def _demarrages(banc, cas_lances):
    """Start-up to the page's load and memory 3 s later, in alternated rounds, for each case:
    a name and the (kind of program, arguments) it launches."""
    banc.page(PAGE_ORDRES)
    mesures = {cas: {"demarrage_ms": [], "pss_mio": [], "pss_anon_mio": []} for cas in cas_lances}
    for tour in range(TOURS + 1):  # round 0 warms the caches and is not counted
        for cas in cas_lances if tour % 2 else reversed(list(cas_lances)):
            genre, arguments = cas_lances[cas]
            avant = len(banc.instance.requetes("/bench/charge"))
            programme, debut = banc.lancer(genre, *arguments)
            try:
                charge = banc.attendre_charge(avant)
                duree = (charge.moment - debut) * 1000
                time.sleep(3)  # what the program does right after the load counts too
                memoire = memoire_kio(processus_de_session(programme.pid))
            finally:
                banc.arreter_programme(programme)
            pss, anon = memoire["Pss"] / 1024, memoire["Pss_Anon"] / 1024
            if tour:
                mesures[cas]["demarrage_ms"].append(duree)
                mesures[cas]["pss_mio"].append(pss)
                mesures[cas]["pss_anon_mio"].append(anon)
            dire(f"  round {tour}{' (warm-up)' if not tour else ''} {cas}: {duree:.0f} ms, "
                 f"PSS {pss:.1f} MiB (anonymous {anon:.1f})")
    return mesures


# 2. Bridge round trip -----------------------------------------------------------------------------

_SCRIPT_PONT = """
const n = %d;
const mesurer = async (commande, args) => {
  const debut = performance.now();
  try { await window.coque.invoke(commande, args); } catch (e) { /* the unknown command */ }
  return performance.now() - debut;
};
const etat = (manques) => ({ ligne: 'pret', manques, en_appel: false });
for (let i = 0; i < 50; i++) {  // warm-up
  await mesurer('bureau_etat', etat(0));
  await mesurer('bureau_inconnue', {});
}
const r = { inchange: [], change: [], inconnue: [] };
for (let i = 0; i < n; i++) {
  r.inchange.push(await mesurer('bureau_etat', etat(0)));
  r.inconnue.push(await mesurer('bureau_inconnue', {}));
  r.change.push(await mesurer('bureau_etat', etat(1)));
  await mesurer('bureau_etat', etat(0));  // back, so that the next "changed" call changes again
}
return r;
"""


def pont(banc):
    banc.page(PAGE_ORDRES)
    avant = len(banc.instance.chargements())
    programme, _ = banc.lancer("telephone")
    try:
        chargement = banc.instance.attendre_chargement(secondes=120, apres=avant)
        if chargement["coque"] != "object":
            raise RuntimeError(f"no window.coque in the page: {chargement}")
        return banc.instance.executer_script(_SCRIPT_PONT % APPELS_PONT, secondes=600)
    finally:
        banc.arreter_programme(programme)


# 3. Incoming call to notification -----------------------------------------------------------------

_SCRIPT_APPEL = """
const debut = performance.timeOrigin + performance.now();
await window.coque.invoke('bureau_appel_entrant',
  { titre: 'Appel de Marie Curie', corps: '06 12 34 56 78', repondre: 'Répondre',
    refuser: 'Refuser' });
return [debut, performance.timeOrigin + performance.now() - debut];
"""


def _autre_fenetre(banc):
    """Another program's window (xmessage): where the user looks while the phone rings."""
    processus = subprocess.Popen(["xmessage", "-name", "autre-programme", "-geometry",
                                  "300x100+900+760", "Autre programme"], env=banc.ecran.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 start_new_session=True)

    def trouver():
        sortie = subprocess.run(["xdotool", "search", "--classname", "^autre-programme$"],
                                env=banc.ecran.env, capture_output=True, text=True).stdout
        return next((int(i) for i in sortie.split() if banc.ecran.etat(int(i)).visible), None)
    return processus, Fenetre(banc.ecran, attendre(trouver, 30, "xmessage's window"))


def appel_notification(banc, cas):
    """cas "reduite": the phone's window minimised before each call (the first call finds it
    never shown: started with --minimise); cas "ailleurs": the window stays open behind another
    program's active window."""
    banc.page(PAGE_ORDRES)
    avant = len(banc.instance.chargements())
    programme, _ = banc.lancer("telephone", *(["--minimise"] if cas == "reduite" else []))
    autre = None
    resultat = {"vers_notify_ms": [], "commande_ms": [], "sans_notification": 0}
    try:
        banc.instance.attendre_chargement(secondes=120, apres=avant)
        fenetre = None if cas == "reduite" else programme.fenetre(60)
        if cas == "ailleurs":
            autre = _autre_fenetre(banc)
        for numero in range(APPELS + 1):
            # A window the user is looking at gets no notification: look elsewhere first.
            if cas == "ailleurs":
                autre[1].activer()
                autre[1].attendre(lambda e: e.active, 10, "xmessage active")
                attendre(lambda: banc.instance.executer_script("return !document.hasFocus()"), 10,
                         "the phone's window inactive")
            elif fenetre is not None:
                fenetre.minimiser()
                fenetre.attendre(lambda e: e.minimisee, 10, "the window minimised")
                time.sleep(0.3)
            # Calls a second apart at least, as real ones come: the phone paces a page that
            # reports calls faster (a flood shows its latest call only, once a second).
            time.sleep(1.1)
            arrivees = len(banc.notifications.arrivees)
            debut_ms, duree_ms = banc.instance.executer_script(_SCRIPT_APPEL, secondes=60)
            try:
                attendre(lambda: len(banc.notifications.arrivees) > arrivees, 5, "the Notify")
                vers_notify = banc.notifications.arrivees[arrivees] * 1000 - debut_ms
                if numero == 0:
                    resultat["premier_ms"] = vers_notify  # window created, or warm-up
                else:
                    resultat["vers_notify_ms"].append(vers_notify)
                    resultat["commande_ms"].append(duree_ms)
            except DelaiDepasse:
                resultat["sans_notification"] += 1
            banc.instance.executer_script("await window.coque.invoke('bureau_fin_appel', {});")
            fenetre = fenetre or programme.fenetre(30)
    finally:
        banc.arreter_programme(programme)
        if autre is not None:
            autre[0].kill()
            autre[0].wait()
    return resultat


# 4. Idle ------------------------------------------------------------------------------------------

def _fils_actifs(pid, fils0, fils1, duree):
    """[(thread name, wake-ups/s, threads of that name)], busiest first."""
    par_nom = {}
    for tid, (nom, compte) in fils1.items():
        if tid == pid:
            nom += " (principal)"  # the Qt event loop, also the engine's browser UI thread
        delta = compte - fils0.get(tid, (nom, 0))[1]
        par_nom.setdefault(nom, [0, 0])
        par_nom[nom][0] += delta
        par_nom[nom][1] += 1
    return sorted(((n, d / duree, c) for n, (d, c) in par_nom.items()), key=lambda f: -f[1])


# The idle windows, one after the other, and their names in the report: the first minute after
# the load, when the engine still writes a profile on disk for the first time (cookies, storage,
# cache index), then the hours a phone spends waiting for calls.
FENETRES_REPOS = {"apres_chargement": "after the load", "ensuite": "then"}


def repos(banc, genre, *arguments):
    """{window: {"secondes", "cpu_ms", "fils", "reveils_par_s"}, "processus_enfants"} for each
    of FENETRES_REPOS, REPOS seconds each, the first from 10 s after the load."""
    banc.page(PAGE_IMMOBILE)
    avant = len(banc.instance.requetes("/bench/charge"))
    programme, _ = banc.lancer(genre, *arguments)
    mesures = {}
    try:
        banc.attendre_charge(avant)
        time.sleep(10)  # start-up work (brand refresh, first paint) settles
        pid = programme.pid

        def releve():
            return temps_cpu_s(pid), reveils_par_fil(pid), time.monotonic()
        cpu0, fils0, t0 = releve()
        for fenetre in FENETRES_REPOS:
            time.sleep(REPOS)
            cpu1, fils1, t1 = releve()
            fils = _fils_actifs(pid, fils0, fils1, t1 - t0)
            mesures[fenetre] = {"secondes": t1 - t0, "cpu_ms": (cpu1 - cpu0) * 1000,
                                "fils": fils, "reveils_par_s": sum(f[1] for f in fils)}
            cpu0, fils0, t0 = cpu1, fils1, t1
        mesures["processus_enfants"] = len([p for p in processus_de_session(pid) if p != pid])
    finally:
        banc.arreter_programme(programme)
    return mesures


# Report -------------------------------------------------------------------------------------------

def machine():
    modele = next((l.split(":", 1)[1].strip()
                   for l in pathlib.Path("/proc/cpuinfo").read_text().splitlines()
                   if l.startswith("model name")), platform.processor() or "?")
    charge = pathlib.Path("/proc/loadavg").read_text().split()[:3]
    return {"date": datetime.datetime.now().astimezone().isoformat(timespec="seconds"),
            "coeurs": os.cpu_count(), "processeur": modele, "charge": " ".join(charge)}


def rapport(infos, dem, pont_, appel, repos_, charge_fin):
    lignes = [f"Measures of {infos['date']}"]
    lignes.append(f"Start-up to the page's load, and memory (medians of {TOURS} alternated rounds;"
                  " the bare engine with the phone's engine switches)")
    lignes.append(f"  {'':30} {'start-up':>11} {'PSS':>12} {'anonymous':>13}")
    for genre in GENRES:
        d, m, a = (mediane(dem[genre][c]) for c in ("demarrage_ms", "pss_mio", "pss_anon_mio"))
        lignes.append(f"  {NOMS[genre]:30} {d:8.0f} ms {m:8.1f} MiB {a:9.1f} MiB")

    def par_tour(cle, operation, autre="moteur_nu"):
        # Within a round the programs run one after the other: pairs share the machine's mood.
        return mediane([operation(x, y) for x, y in zip(dem["telephone"][cle], dem[autre][cle])])
    rapport_dem = par_tour("demarrage_ms", lambda x, y: x / y)
    ecart_pss = par_tour("pss_mio", lambda x, y: x - y)
    ecart_anon = par_tour("pss_anon_mio", lambda x, y: x - y)
    lignes.append(f"  Téléphone / bare engine, median of the rounds: start-up ×{rapport_dem:.3f} "
                  f"(goal ≤ ×{BUTS['demarrage']}); PSS {ecart_pss:+.1f} MiB (goal ≤ "
                  f"+{BUTS['pss_mio']} MiB), anonymous {ecart_anon:+.1f} MiB (goal ≤ "
                  f"+{BUTS['anon_mio']} MiB)")
    rapport_chr = par_tour("demarrage_ms", lambda x, y: x / y, "chromium")
    pss_chr = par_tour("pss_mio", lambda x, y: x / y, "chromium")
    lignes.append(f"  Téléphone / Chromium, median of the rounds: start-up ×{rapport_chr:.3f}, "
                  f"PSS ×{pss_chr:.2f}")
    lignes.append("")
    lignes.append(f"Bridge round trip, timed in the page ({APPELS_PONT} sequential calls of each, "
                  "alternated)")
    lignes.append(f"  {'':44} {'median':>9} {'99th pct':>12}")
    for cle, nom in (("inchange", "bureau_etat, state unchanged"),
                     ("change", "bureau_etat, state changed (icon redrawn)"),
                     ("inconnue", "unknown command (transport alone)")):
        lignes.append(f"  {nom:44} {mediane(pont_[cle]):6.2f} ms {centile(pont_[cle], 99):9.2f} ms")
    base = mediane(pont_["inconnue"])
    inchange, change = mediane(pont_["inchange"]) / base, mediane(pont_["change"]) / base
    lignes.append(f"  bureau_etat / transport: ×{inchange:.3f} unchanged, ×{change:.3f} changed "
                  "(goal ≤ ×1.10)")
    lignes.append("")
    lignes.append(f"Incoming call: bureau_appel_entrant in the page → Notify received on the bus "
                  f"({APPELS} calls per case, after a first one)")
    for cas, nom in (("reduite", "window minimised"), ("ailleurs", "another program active")):
        a = appel[cas]
        lignes.append(f"  {nom:24} median {mediane(a['vers_notify_ms']):6.1f} ms, 90th pct "
                      f"{centile(a['vers_notify_ms'], 90):6.1f} ms; whole command "
                      f"{mediane(a['commande_ms']):6.1f} ms; first call "
                      f"{a.get('premier_ms', float('nan')):.1f} ms"
                      + (f"; {a['sans_notification']} without notification"
                         if a["sans_notification"] else ""))
    lignes.append("  (goal: median < 20 ms; the whole command waits for the Notify's answer, and "
                  "the first call of a window never shown creates it)")
    lignes.append("")
    lignes.append(f"Idle, main process alone (engine processes apart): {REPOS:.0f} s from 10 s "
                  f"after the load, then the next {REPOS:.0f} s")
    for cle, nom in (("telephone", "Téléphone, window hidden (--minimise)"),
                     ("moteur_nu", "Bare engine, window shown (reference)")):
        lignes.append(f"  {nom}")
        lignes.extend(lignes_repos(repos_[cle]))
    for fenetre, nom in FENETRES_REPOS.items():
        ecart = (repos_["telephone"][fenetre]["reveils_par_s"]
                 - repos_["moteur_nu"][fenetre]["reveils_par_s"])
        but = (f" (goal ≤ +{BUTS['reveils_par_s']}/s)" if fenetre == "ensuite" else "")
        lignes.append(f"  Téléphone − bare engine, {nom}: {ecart:+.2f} wake-ups/s{but}")
    lignes.append("")
    lignes.append("Goals are printed, never asserted: a machine loaded by other work skews "
                  "times above all.")
    return "\n".join(lignes)


# 5. Strict site isolation -------------------------------------------------------------------------

# The phone asks for --site-per-process itself and cannot be run without it: the flag's cost is
# measured on the bare engine, the same engine, with and without it; the phone shows it is on.
ISOLATIONS = {"moteur_nu": ("moteur_nu", ("--sans-isolation",)),
              "moteur_nu_strict": ("moteur_nu", ()),
              "telephone": ("telephone", ())}
NOMS_ISOLATION = {"moteur_nu": "Bare engine without --site-per-process",
                  "moteur_nu_strict": "Bare engine (--site-per-process)",
                  "telephone": "Téléphone (--site-per-process)"}


def isolation(banc):
    banc.page(PAGE_CADRE)
    with instance_de_test(banc.session.espace, SITE_CADRE) as cadre:
        cadre.definir("/cadre/", Reponse(200, CADRE, "text/html; charset=utf-8"))
        return _isolation(banc, cadre)


def _isolation(banc, cadre):
    mesures = {cas: {"pss_mio": [], "processus": [], "rendus": []} for cas in ISOLATIONS}
    for tour in range(TOURS + 1):  # round 0 warms the caches and is not counted
        for cas in ISOLATIONS if tour % 2 else reversed(list(ISOLATIONS)):
            genre, arguments = ISOLATIONS[cas]
            avant = len(banc.instance.requetes("/bench/charge"))
            cadres = len(cadre.requetes("/cadre/"))
            programme, _ = banc.lancer(genre, *arguments)
            try:
                banc.attendre_charge(avant)
                time.sleep(3)
                pids = processus_de_session(programme.pid)
                memoire = memoire_kio(pids)
                rendus = sum(genre_processus(p, programme.pid) == "renderer" for p in pids)
            finally:
                banc.arreter_programme(programme)
            sans_cadre = len(cadre.requetes("/cadre/")) == cadres
            pss = memoire["Pss"] / 1024
            if tour and not sans_cadre:
                mesures[cas]["pss_mio"].append(pss)
                mesures[cas]["processus"].append(len(pids))
                mesures[cas]["rendus"].append(rendus)
            dire(f"  round {tour}{' (warm-up)' if not tour else ''} {cas}: PSS {pss:.1f} MiB, "
                 f"{len(pids)} processes, {rendus} renderers"
                 + (" (the frame was never asked for: not counted)" if sans_cadre else ""))
    return mesures


def rapport_isolation(mesures):
    ecart = mediane([s - d for s, d in zip(mesures["moteur_nu_strict"]["pss_mio"],
                                           mesures["moteur_nu"]["pss_mio"])])
    lignes = [f"Strict site isolation, a page with a frame of another site (medians of {TOURS} "
              "alternated rounds)"]
    for cas, nom in NOMS_ISOLATION.items():
        lignes.append(f"  {nom:40} PSS {mediane(mesures[cas]['pss_mio']):8.1f} MiB, "
                      f"{mediane(mesures[cas]['processus']):.0f} processes, "
                      f"{mediane(mesures[cas]['rendus']):.0f} renderers")
    lignes.append(f"  cost of --site-per-process (median difference of the rounds, bare engine): "
                  f"PSS {ecart:+.1f} MiB (adopted under +30 MiB)")
    return "\n".join(lignes)


# 6. The profile kept on disk ----------------------------------------------------------------------

# The phone keeps a profile on disk (cookies, local storage, the HTTP cache) where the bare engine
# keeps Qt's default, which stores nothing: the same bare engine with a profile like the phone's
# tells how much of the phone's start-up, memory and idle wake-ups that profile accounts for.
PROFILS = {"moteur_nu": ("moteur_nu", ()),
           "moteur_nu_persistant": ("moteur_nu", ("--profil-persistant",)),
           "telephone": ("telephone", ())}
NOMS_PROFIL = {"moteur_nu": "Bare engine, Qt's default profile",
               "moteur_nu_persistant": "Bare engine, a profile on disk",
               "telephone": "Téléphone"}


def lignes_repos(mesure):
    """Both idle windows of one program: CPU, wake-ups, its busiest threads."""
    lignes = []
    for fenetre, nom in FENETRES_REPOS.items():
        r = mesure[fenetre]
        part = r["cpu_ms"] / r["secondes"] / 10
        lignes.append(f"    {nom}: CPU {r['cpu_ms']:.0f} ms ({part:.2f} % of a core), wake-ups "
                      f"{r['reveils_par_s']:.2f}/s")
        for fil, par_s, compte in r["fils"][:6]:
            plusieurs = f"  ({compte} threads)" if compte > 1 else ""
            lignes.append(f"      {fil:30} {par_s:6.2f}/s{plusieurs}")
    return lignes


def profil(banc):
    mesures = _demarrages(banc, PROFILS)
    mesures["repos"] = repos(banc, "moteur_nu", "--profil-persistant")
    return mesures


def rapport_profil(mesures):
    lignes = [f"The profile on disk (medians of {TOURS} alternated rounds)"]
    for cas, nom in NOMS_PROFIL.items():
        d, m, a = (mediane(mesures[cas][c]) for c in ("demarrage_ms", "pss_mio", "pss_anon_mio"))
        lignes.append(f"  {nom:36} {d:8.0f} ms {m:8.1f} MiB {a:9.1f} MiB anonymous")

    def ecart(cle, autre, operation):
        return mediane([operation(x, y) for x, y in zip(mesures["moteur_nu_persistant"][cle],
                                                        mesures[autre][cle])])
    lignes.append("  profile on disk − default, bare engine, median of the rounds: start-up "
                  f"×{ecart('demarrage_ms', 'moteur_nu', lambda x, y: x / y):.3f}, PSS "
                  f"{ecart('pss_mio', 'moteur_nu', lambda x, y: x - y):+.1f} MiB, anonymous "
                  f"{ecart('pss_anon_mio', 'moteur_nu', lambda x, y: x - y):+.1f} MiB")
    lignes.append(f"  Idle, bare engine with a profile on disk, window shown ({REPOS:.0f} s from "
                  f"10 s after the load, then the next {REPOS:.0f} s)")
    lignes.extend(lignes_repos(mesures["repos"]))
    return "\n".join(lignes)


def charge():
    return " ".join(pathlib.Path("/proc/loadavg").read_text().split()[:3])


def main():
    for chemin in (TELEPHONE, MOTEUR_NU, CHROMIUM):
        if not chemin.is_file():
            print(f"Not found: {chemin}", file=sys.stderr)
            return 2
    demandes = sys.argv[1:] or ["base", "appel", "endurance"]
    inconnues = set(demandes) - {"base", "isolation", "profil", "appel", "endurance", "media"}
    if inconnues:
        print(f"Unknown measures: {' '.join(sorted(inconnues))} (base, isolation, profil, appel, "
              "endurance, media)", file=sys.stderr)
        return 2
    try:
        banc = Banc()
    except EspaceRefuse as erreur:
        print(f"Measures refused: {erreur}. Run bench/lancer.sh.", file=sys.stderr)
        return 2
    infos = machine()
    dire(f"Machine: {infos['coeurs']} cores, {infos['processeur']}, load {infos['charge']}")
    import appel as appel_reel  # noqa: PLC0415 - beside this file
    import endurance  # noqa: PLC0415 - beside this file
    textes, donnees = [], {"machine": infos}

    def mesurer(nom, mesure, ecrire):
        """Runs one measure and prints its report at once; a failed measure is said and the
        others still run."""
        try:
            donnees[nom] = mesure()
        except Exception as erreur:  # noqa: BLE001 - the report says which measure failed
            textes.append(f"{nom}: failed: {type(erreur).__name__}: {erreur}"[:2000])
            dire(textes[-1])
            return
        textes.append(ecrire(donnees[nom]))
        dire()
        dire(textes[-1])

    try:
        if "base" in demandes:
            def base():
                dire("1. Start-up and memory")
                dem = demarrage_memoire(banc)
                dire("2. Bridge round trip")
                pont_ = pont(banc)
                dire("3. Incoming call → notification")
                appel = {cas: appel_notification(banc, cas) for cas in ("reduite", "ailleurs")}
                dire(f"4. Idle ({REPOS:.0f} s, the phone then the bare engine)")
                repos_ = {"telephone": repos(banc, "telephone", "--minimise"),
                          "moteur_nu": repos(banc, "moteur_nu")}
                return {"demarrage_memoire": dem, "pont": pont_, "appel": appel, "repos": repos_}
            mesurer("base", base, lambda b: rapport(infos, b["demarrage_memoire"], b["pont"],
                                                    b["appel"], b["repos"], charge()))
        if "base" in demandes or "isolation" in demandes:
            dire("5. Strict site isolation")
            mesurer("isolation", lambda: isolation(banc), rapport_isolation)
        if "base" in demandes or "profil" in demandes:
            dire("6. The profile on disk")
            mesurer("profil", lambda: profil(banc), rapport_profil)
        if "appel" in demandes:
            dire("7. CPU during a real call")
            mesurer("appel_reel", lambda: appel_reel.appel_reel(
                banc, processus_de_session, genre_processus, dire),
                lambda m: appel_reel.rapport(m, BUTS["cpu_appel"]))
        if "endurance" in demandes:
            dire("8. Endurance")
            mesurer("endurance", lambda: endurance.endurance(
                banc, memoire_kio, processus_de_session, dire), endurance.rapport)
        if "media" in demandes:
            dire("9. A call's media alone, the bare engine then the phone")
            mesurer("media", lambda: {genre: endurance.media_seule(
                banc, genre, endurance.APPELS, memoire_kio, processus_de_session)
                for genre in ("moteur_nu", "telephone")}, endurance.rapport_media)
    finally:
        banc.arreter()
    donnees["charge_fin"] = charge()
    texte = (f"Machine: {infos['coeurs']} cores, {infos['processeur']}; load average "
             f"{infos['charge']} at the start, {donnees['charge_fin']} at the end.\n\n"
             + "\n\n".join(textes))
    dire()
    dire(texte)
    RAPPORTS.mkdir(parents=True, exist_ok=True)
    (RAPPORTS / "resultats.txt").write_text(texte + "\n")
    (RAPPORTS / "resultats.json").write_text(json.dumps(donnees, ensure_ascii=False, indent=1))
    dire(f"\nResults: {(RAPPORTS / 'resultats.txt').relative_to(RACINE)} (and .json)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
