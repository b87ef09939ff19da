"""During a call, on real desktop services: media players (mpv with its MPRIS plugin) paused at
the answer and resumed at the end, the engine's sound tagged as a call on a real PulseAudio
server, the desktop entry's answer and refuse actions for the call that rings (and a real call
answered so), and the missed-call count on the launcher's badge (Unity's LauncherEntry signal).
The main path of each runs on X11 and on Wayland (sway)."""

import configparser
import os
import pathlib
import shlex
import time

import pytest

from ecrans import (SUR_LES_DEUX_ECRANS, ecran, genre_ecran,  # noqa: F401 (fixtures)
                    zone_de_sway)
from harnais.attente import attendre
from harnais.clic import cliquer_lien
from harnais.processus import descendants
from harnais.son import LecteurMpv, ServeurSon

APPEL = {"titre": "Appel de Marie Curie", "corps": "06 12 34 56 78",
         "repondre": "Répondre", "refuser": "Refuser"}
ENTREE_BUREAU = pathlib.Path(__file__).resolve().parents[2] / "paquet" / "application.desktop.in"
IDENTIFIANT = "fr.telephone.bureau"  # the desktop entry's name, the Wayland app_id


def _etat(en_appel, manques=0):
    return {"ligne": "pret", "manques": manques, "en_appel": en_appel}


def _action_du_bureau(action):
    """The arguments the desktop runs the entry's action with (after the program)."""
    entree = configparser.ConfigParser(interpolation=None)
    entree.optionxform = str
    entree.read(ENTREE_BUREAU, encoding="utf-8")
    assert action in entree["Desktop Entry"]["Actions"].split(";")
    programme, *arguments = shlex.split(entree[f"Desktop Action {action}"]["Exec"])
    assert programme == "telephone-bureau"
    return arguments


@pytest.fixture
def son(tmp_path, utilisateur):
    serveur = ServeurSon(tmp_path / "son", utilisateur)
    yield serveur
    serveur.arreter()


@pytest.fixture
def lecteurs(tmp_path, bus, son):
    """Factory of mpv players: lecteurs(pause=False) -> LecteurMpv; all stopped after the test."""
    lances = []

    def lancer(pause=False):
        lecteur = LecteurMpv(tmp_path / f"mpv-{len(lances) + 1}", bus, son, pause=pause)
        lances.append(lecteur)
        return lecteur
    yield lancer
    for lecteur in reversed(lances):
        lecteur.arreter()


def _softphone(programme, utilisateur, instance, *arguments, env=None):
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer(*arguments, env=env)
    instance.attendre_chargement()
    return lance


@SUR_LES_DEUX_ECRANS
def test_la_musique_s_arrete_pendant_l_appel_et_reprend_seule(programme, utilisateur, instance,
                                                             son, lecteurs):
    joue = lecteurs()
    en_pause = lecteurs(pause=True)
    arrete_pendant = lecteurs()
    lance = _softphone(programme, utilisateur, instance, "--minimise", env=son.env())

    # Ringing is not a call yet: the music goes on.
    assert instance.invoquer("bureau_appel_entrant", APPEL) == (True, None)
    assert instance.invoquer("bureau_etat", _etat(False)) == (True, None)
    assert (joue.etat(), arrete_pendant.etat()) == ("Playing", "Playing")

    avant = len(utilisateur.journal())
    assert instance.invoquer("bureau_etat", _etat(True)) == (True, None)
    joue.attendre_etat("Paused")
    arrete_pendant.attendre_etat("Paused")
    lance.attendre_journal("^appel : lecteurs mis en pause : 2$", apres=avant)
    assert en_pause.etat() == "Paused"

    # During the call the user stops one player and starts one that was paused before.
    arrete_pendant.commander("Stop")
    arrete_pendant.attendre_etat("Stopped")
    lance_pendant = lecteurs()

    avant = len(utilisateur.journal())
    assert instance.invoquer("bureau_fin_appel") == (True, None)
    assert instance.invoquer("bureau_etat", _etat(False)) == (True, None)
    joue.attendre_etat("Playing")
    lance.attendre_journal("^fin d'appel : lecteurs repris : 1$", apres=avant)
    assert (en_pause.etat(), arrete_pendant.etat(), lance_pendant.etat()) == (
        "Paused", "Stopped", "Playing")

    # A second call: only what plays now is paused, and comes back.
    assert instance.invoquer("bureau_etat", _etat(True)) == (True, None)
    joue.attendre_etat("Paused")
    lance_pendant.attendre_etat("Paused")
    assert instance.invoquer("bureau_etat", _etat(False)) == (True, None)
    joue.attendre_etat("Playing")
    lance_pendant.attendre_etat("Playing")
    assert (en_pause.etat(), arrete_pendant.etat()) == ("Paused", "Stopped")


def test_le_son_du_moteur_est_celui_d_un_appel(programme, utilisateur, instance, son, lecteurs):
    musique = lecteurs()
    # What the user set for the sound server stays.
    _softphone(programme, utilisateur, instance,
               env=dict(son.env(), PULSE_PROP="essai.utilisateur=oui"))
    assert instance.executer_script(
        "const contexte = new AudioContext();"
        "const oscillateur = contexte.createOscillator();"
        "oscillateur.connect(contexte.destination); oscillateur.start();"
        "await contexte.resume(); window.sonEssai = contexte; return contexte.state;") == "running"

    def flux_du_moteur():
        return [f for f in son.flux() if f.get("application.name") != "mpv"] or None
    moteur = attendre(flux_du_moteur, 30, lambda: f"the engine's stream (streams: {son.flux()})")
    assert len(moteur) == 1
    assert moteur[0].get("media.role") == "phone", moteur
    assert moteur[0].get("essai.utilisateur") == "oui", moteur
    # Other programs keep their own role.
    assert [f.get("media.role") for f in son.flux() if f.get("application.name") == "mpv"] == [
        None]
    assert musique.etat() == "Playing"


# Follows a link the way a user's click does.

@pytest.mark.parametrize("proprietes", [None, "essai.utilisateur=oui"])
def test_le_navigateur_ouvert_par_le_telephone_n_a_pas_le_role_d_appel(
        programme, utilisateur, instance, proprietes):
    """A browser the phone starts for a link gets the sound properties the user gave, not the
    engine's call role (which would pause the user's music whenever the browser plays), nor the
    allocator settings the engine's processes get."""
    racine = pathlib.Path(utilisateur.racine)
    releve = racine / "environnement-navigateur"
    script = racine / "navigateur.sh"
    script.write_text('#!/bin/sh\nprintf "%s|%s|%s\\n" "${PULSE_PROP-(absent)}" '
                      f'"${{MALLOC_ARENA_MAX-(absent)}}" "$1" >> "{releve}"\n')
    os.chmod(script, 0o755)
    applications = pathlib.Path(utilisateur.donnees) / "applications"
    applications.mkdir(parents=True, exist_ok=True)
    (applications / "enregistreur-test.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Enregistreur\n"
        f"Exec={script} %u\nNoDisplay=true\nMimeType=x-scheme-handler/https;\n")
    pathlib.Path(utilisateur.config).joinpath("mimeapps.list").write_text(
        "[Default Applications]\nx-scheme-handler/https=enregistreur-test.desktop\n")
    lance = _softphone(programme, utilisateur, instance, env={"PULSE_PROP": proprietes})
    # The engine has the role (its streams carry it, see above) and the allocator's setting; the
    # browser has neither. The engine's processes still rename themselves: a variable that glibc
    # moves out of the environment's block (GLIBC_TUNABLES) would leave a renderer named a zygote.
    commandes = [pathlib.Path(f"/proc/{pid}/cmdline").read_bytes()
                 for pid in descendants(lance.pid)]
    assert any(b"QtWebEngineProcess" in c and b"--type=renderer" in c for c in commandes)
    adresse = "https://ailleurs.exemple.test/page"
    cliquer_lien(lance, instance, adresse)
    lignes = attendre(lambda: releve.exists() and releve.read_text().splitlines(), 30,
                      "the browser started")
    assert lignes == [f"{proprietes or '(absent)'}|(absent)|{adresse}"]


@SUR_LES_DEUX_ECRANS
@pytest.mark.parametrize("action", ["repondre", "refuser"])
def test_les_actions_du_bureau_repondent_ou_refusent_l_appel_qui_sonne(
        programme, utilisateur, instance, notifications, zone_de_sway,  # noqa: F811
        action):
    detail = {"action": action, "type": "action"}
    arguments = _action_du_bureau(action)
    assert arguments == [f"--{action}"]

    # No copy running: nothing rings, nothing starts.
    seul = programme.lancer(*arguments)
    assert seul.attendre_fin(30) == 0
    assert not seul.fenetres()
    assert utilisateur.messages()[-1] == f"commande : {action} : aucun appel ne sonne"

    lance = _softphone(programme, utilisateur, instance, "--minimise")
    # Nothing rings yet: one log line, and nothing else.
    avant = len(utilisateur.journal())
    assert programme.lancer(*arguments).attendre_fin(30) == 0
    lance.attendre_journal(f"^commande : {action} : aucun appel ne sonne$", apres=avant)
    assert instance.evenements() == []
    assert not any(f.etat().visible for f in lance.fenetres())

    assert instance.invoquer("bureau_appel_entrant", APPEL) == (True, None)
    notification = notifications.attendre_notification()
    fenetre = lance.fenetre(30)
    fenetre.fermer()
    fenetre.attendre(lambda e: not e.visible, 10, "la fenêtre cachée")

    avant = len(utilisateur.journal())
    assert programme.lancer(*arguments).attendre_fin(30) == 0
    lance.attendre_journal(f"^commande : {action}$", apres=avant)
    # What the notification's button does: the page's event, the notification withdrawn, the
    # window shown.
    assert instance.attendre_evenement(detail) == detail
    notifications.attendre_fermeture_demandee(notification.id)
    fenetre.attendre(lambda e: e.visible and not e.minimisee, 10, "la fenêtre montrée")

    # Acted on, the call rings no more; nor after its end.
    avant = len(utilisateur.journal())
    assert programme.lancer(*arguments).attendre_fin(30) == 0
    lance.attendre_journal(f"^commande : {action} : aucun appel ne sonne$", apres=avant)
    assert instance.invoquer("bureau_fin_appel") == (True, None)
    avant = len(utilisateur.journal())
    assert programme.lancer(*arguments).attendre_fin(30) == 0
    lance.attendre_journal(f"^commande : {action} : aucun appel ne sonne$", apres=avant)
    assert instance.evenements() == [detail]


@SUR_LES_DEUX_ECRANS
def test_le_badge_du_lanceur_compte_les_appels_manques(programme, utilisateur, instance, bus):
    mises_a_jour = bus.ecouter("com.canonical.Unity.LauncherEntry", "Update")
    lance = _softphone(programme, utilisateur, instance)
    # At start-up: hidden, clearing whatever an earlier run left.
    mises_a_jour.attendre()
    for manques in (2, 2, 3, 0, 0):
        assert instance.invoquer("bureau_etat", _etat(False, manques)) == (True, None)
    attendues = [{"count": compte, "count-visible": visible}
                 for compte, visible in ((0, False), (2, True), (3, True), (0, False))]
    attendre(lambda: len(mises_a_jour.liste()) >= len(attendues), 30,
             lambda: f"the badge's updates (received: {mises_a_jour.liste()})")
    recues = mises_a_jour.liste()
    # One update per change of the count, each for the phone's desktop entry.
    assert [proprietes for _, _, (_, proprietes) in recues] == attendues
    assert {application for _, _, (application, _) in recues} == {
        "application://fr.telephone.bureau.desktop"}
    assert lance.en_cours()


# A real call -------------------------------------------------------------------------------------

from test_appel_reel import (interface_appels, ligne, operateur,  # noqa: E402,F401 (fixtures)
                             _audio, _sonner)


@pytest.fixture
def env_ligne(zone_de_sway):  # noqa: F811 (the fixture)
    return {}


@SUR_LES_DEUX_ECRANS
def test_repondre_du_bureau_prend_un_vrai_appel_et_amene_la_fenetre_devant(
        ligne, programme, notifications, ecran, genre_ecran):  # noqa: F811 (the fixtures)
    """The desktop entry's answer action (a key bound to it) while a real call rings and the
    window is out of sight: the call is taken, audio flows both ways, the window comes forward.
    On sway the window stays mapped on a workspace out of view, where only xdg-activation brings
    it forward: with the token of the launcher, which the second launch hands over."""
    notification = _sonner(ligne, notifications)
    fenetre = ligne.lance.fenetre(30)
    sway = genre_ecran == "sway"
    env = {}
    try:
        if sway:
            ecran.swaymsg("focus_on_window_activation focus")
            ecran.espace_de_travail("2")
            env["XDG_ACTIVATION_TOKEN"] = ecran.jeton_activation(IDENTIFIANT)
        else:
            fenetre.fermer()
        fenetre.attendre(lambda e: not e.visible, 10, "la fenêtre hors de vue")

        reponse = time.time()
        assert programme.lancer(*_action_du_bureau("repondre"), env=env).attendre_fin(30) == 0
        ligne.bureau.attendre_etabli(60)
        _audio(ligne, reponse)
        notifications.attendre_fermeture_demandee(notification.id)
        fenetre.attendre(lambda e: e.visible and not e.minimisee and (e.active or not sway), 10,
                         "la fenêtre venue devant")
    finally:
        if sway:
            ecran.swaymsg("focus_on_window_activation urgent")
            ecran.espace_de_travail("1")
    ligne.distant.raccrocher()
    assert ligne.bureau.attendre("fin", 60, quoi="la fin d'appel dans la page")["entrant"]
