"""Real calls through the real program: a Kamailio operator (SIP over secure WebSocket), the
instance's softphone page on JsSIP inside the program (window hidden, fake microphone), and a far
end in headless Chromium with its own fake microphone. A call rings as a notification with the
page's texts, the notification's buttons answer or refuse it, audio flows both ways, a call given
up while ringing withdraws the notification and counts as missed, and a tel: link given to a
second launch of the program dials out. With the notification servers users run (Xfce's,
GNOME's fallback), the pop-up shows the call with the page's buttons, a click of the pointer on
its answer button takes the call, and a call given up while ringing takes the pop-up away.

Times (invite to ringing, answer to audio) are printed as figures (pytest -s), never asserted."""

import time

import pytest

from harnais.attente import attendre
from harnais.distant import Distant
from harnais.espace import fermer_interface_appels, ouvrir_interface_appels
from harnais.operateur import Operateur
from harnais.png import Image
from harnais.services_reels import (SERVEURS_NOTIFICATIONS, bulles,
                                    demarrer_serveur_notifications, demarrer_xfconfd,
                                    installer_icones, lire_mots)
from harnais.softphone import Softphone

# The engine's fake microphone (a beep), granted by the program as a real one would be.
MOTEUR = "--use-fake-device-for-media-stream --use-fake-ui-for-media-stream"
BUREAU, CORRESPONDANT, NOM_CORRESPONDANT = "+33698765432", "+33123456789", "Marie Curie"
BLEU_ICONE = (29, 92, 143)  # the main colour of the application's icon


class Ligne:
    """The phone (program + its softphone page) and the far end, both signed in."""

    def __init__(self, lance, bureau, correspondant, distant):
        self.lance, self.bureau, self.correspondant, self.distant = (
            lance, bureau, correspondant, distant)


def _echoue(request):
    rapport = getattr(request.node, "rapport_call", None)
    return rapport is None or rapport.failed


@pytest.fixture
def operateur(espace, tmp_path, request):
    operateur = Operateur(tmp_path / "operateur", espace.certificats.serveurs["valide"])
    yield operateur
    operateur.arreter()
    if _echoue(request):
        print("--- Kamailio :")
        print(operateur.journal()[-3000:])


@pytest.fixture
def interface_appels(espace):
    """The network interface WebRTC needs in the test network (see harnais.espace)."""
    ouvrir_interface_appels()
    yield
    fermer_interface_appels()


@pytest.fixture
def env_ligne():
    """Variables the program of `ligne` gets besides the usual ones (a module may override it)."""
    return {}


@pytest.fixture
def ligne(espace, interface_appels, operateur, instance, instances, programme, utilisateur,
          tmp_path, request, env_ligne):
    bureau = Softphone(instance, operateur, BUREAU, "Bureau", titre="Softphone SIP")
    autre = instances("autre.exemple.test")
    correspondant = Softphone(autre, operateur, CORRESPONDANT, NOM_CORRESPONDANT, "/distant/",
                              harnais=False, titre="Correspondant")
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer("--minimise", moteur=MOTEUR, env=env_ligne)
    instance.attendre_chargement(secondes=90)
    bureau.attendre("enregistre", 90, quoi="l'enregistrement de la ligne du programme")
    pont_etat = bureau.attendre("pont", 30)
    assert (pont_etat["commande"], pont_etat["ok"]) == ("bureau_etat", True), pont_etat
    distant = Distant(tmp_path / "distant", espace.ca, correspondant.adresse)
    try:
        correspondant.attendre("enregistre", 90, quoi="l'enregistrement du correspondant")
        yield Ligne(lance, bureau, correspondant, distant)
    finally:
        distant.arreter()
    if _echoue(request):
        for qui, softphone in (("du programme", bureau), ("du correspondant", correspondant)):
            print(f"--- rapports du softphone {qui} (sans les compteurs) :")
            print([r for r in softphone.rapports() if r["genre"] != "stats"][-20:])
            print("derniers compteurs :", softphone.rapports("stats")[-3:])


def _pont(softphone, commande, secondes=60):
    """The page's call of `commande` on the bridge, which must have succeeded."""
    appel = attendre(lambda: next((r for r in softphone.rapports("pont")
                                   if r["commande"] == commande), None), secondes,
                     lambda: f"l'appel {commande} de la page sur le pont "
                             f"(appels : {softphone.rapports('pont')})")
    assert appel["ok"], f"le pont a refusé {commande} : {appel}"
    return appel


def _audio(ligne, reponse):
    """Waits for audio both ways and prints the time from the answer to the first second of it
    on each side (counters then grow for 3 s in a row)."""
    debuts = {qui: softphone.attendre_audio(60)["recu"] - reponse
              for qui, softphone in (("téléphone", ligne.bureau),
                                     ("correspondant", ligne.correspondant))}
    print("réponse → audio dans les deux sens : " + ", ".join(
        f"{qui} {secondes * 1000:.0f} ms" for qui, secondes in debuts.items()))


def _sonner(ligne, notifications):
    """The far end calls the phone; returns (notification, seconds from INVITE to ringing)."""
    debut = time.time()
    ligne.distant.appeler(BUREAU)
    sonne = ligne.bureau.attendre("sonne", 60, quoi="l'appel entrant dans la page")
    notification = notifications.attendre_notification(secondes=60)
    compose = ligne.correspondant.attendre("compose", 10)
    # From the far end's dial (its microphone, offer and ICE gathering, then the INVITE) to the
    # page's ringing, on the pages' clocks; the notification time also counts the inspector.
    print(f"\nappel entrant : numérotation → page qui sonne "
          f"{sonne['moment'] - compose['moment']:.0f} ms, → notification "
          f"{(time.time() - debut) * 1000:.0f} ms")
    assert sonne["appelant"] == CORRESPONDANT
    return notification


def test_un_appel_sonne_se_prend_par_la_notification_et_porte_la_voix_dans_les_deux_sens(
        ligne, notifications):
    notification = _sonner(ligne, notifications)
    assert (notification.app_name, notification.summary, notification.body) == (
        "Téléphone", f"Appel de {NOM_CORRESPONDANT}", CORRESPONDANT)
    assert notification.boutons["repondre"] == "Répondre"
    assert notification.boutons["refuser"] == "Refuser"
    _pont(ligne.bureau, "bureau_appel_entrant")

    reponse = time.time()
    notifications.invoquer_action(notification.id, "repondre")
    ligne.bureau.attendre_etabli(60)
    ligne.correspondant.attendre_etabli(60)
    _audio(ligne, reponse)
    notifications.attendre_fermeture_demandee(notification.id)

    # The page told the shell the line is busy (bridge call succeeded, see _pont).
    en_appel = {"ligne": "pret", "manques": 0, "en_appel": True}
    attendre(lambda: any(r["commande"] == "bureau_etat" and r["ok"] and r["arguments"] == en_appel
                         for r in ligne.bureau.rapports("pont")), 30,
             lambda: f"bureau_etat {en_appel} (appels : {ligne.bureau.rapports('pont')})")

    ligne.distant.raccrocher()
    fin = ligne.bureau.attendre("fin", 60, quoi="la fin d'appel dans la page")
    assert fin["entrant"] and fin["cause"] == "Terminated", fin
    _pont(ligne.bureau, "bureau_fin_appel")
    assert notifications.affichees() == set()
    assert notifications.fermetures_demandees() == [notification.id]
    assert [r for r in ligne.bureau.rapports("pont") if not r["ok"]] == []


def test_le_bouton_refuser_rejette_l_appel_chez_le_correspondant(ligne, notifications):
    notification = _sonner(ligne, notifications)
    notifications.invoquer_action(notification.id, "refuser")
    rejet = ligne.correspondant.attendre("fin", 60, quoi="le rejet vu du correspondant")
    assert (rejet["entrant"], rejet["code"]) == (False, 486), rejet
    fin = ligne.bureau.attendre("fin", 30)
    assert fin["cause"] == "Rejected", fin
    _pont(ligne.bureau, "bureau_fin_appel")
    notifications.attendre_fermeture_demandee(notification.id)
    assert notifications.affichees() == set()
    assert ligne.bureau.rapports("etabli") == []


def test_un_appel_abandonne_avant_la_reponse_retire_la_notification_et_compte_un_manque(
        ligne, notifications):
    notification = _sonner(ligne, notifications)
    ligne.distant.raccrocher()  # CANCEL while it rings
    fin = ligne.bureau.attendre("fin", 60, quoi="la fin d'appel dans la page")
    assert (fin["entrant"], fin["cause"]) == (True, "Canceled"), fin
    _pont(ligne.bureau, "bureau_fin_appel")
    # Nothing was pressed: the shell withdraws the notification because the page said so.
    notifications.attendre_fermeture_demandee(notification.id)
    assert notifications.affichees() == set()
    manque = {"ligne": "pret", "manques": 1, "en_appel": False}
    attendre(lambda: any(r["commande"] == "bureau_etat" and r["ok"] and r["arguments"] == manque
                         for r in ligne.bureau.rapports("pont")), 30,
             lambda: f"bureau_etat {manque} (appels : {ligne.bureau.rapports('pont')})")


def test_un_lien_tel_ouvert_par_un_second_lancement_appelle_le_correspondant(
        ligne, programme, notifications):
    debut = time.time()
    second = programme.lancer("tel:+33 1 23 45 67 89", moteur=MOTEUR)
    assert second.attendre_fin(60) == 0
    compose = ligne.bureau.attendre("compose", 60, quoi="le numéro composé par la page")
    assert compose["destination"] == CORRESPONDANT
    sonne = ligne.correspondant.attendre("sonne", 60, quoi="l'appel chez le correspondant")
    assert sonne["appelant"] == BUREAU
    print(f"\nlien tel: → ça sonne chez le correspondant : "
          f"{(time.time() - debut) * 1000:.0f} ms")

    reponse = time.time()
    ligne.distant.repondre()
    ligne.bureau.attendre_etabli(60)
    _audio(ligne, reponse)
    ligne.distant.raccrocher()
    assert ligne.bureau.attendre("fin", 60)["cause"] == "Terminated"
    # An outgoing call never rings on the desktop.
    assert notifications.notifications() == []


# The notification servers users run ------------------------------------------------------------

@pytest.fixture(params=sorted(SERVEURS_NOTIFICATIONS))
def serveur_reel(request, utilisateur, ecran, bus, tmp_path):
    """A real notification server from Debian on the test's bus, drawing its pop-ups on the
    screen; the application's icons laid out in the user's data folder as an install does."""
    installer_icones(utilisateur)
    dossier = tmp_path / "services"
    if request.param == "xfce4-notifyd":
        # Its settings (theme, position, do-not-disturb) come from Xfce's settings store.
        xfconfd = demarrer_xfconfd(utilisateur, ecran, bus, dossier)
        bus.a_la_fin(xfconfd.arreter)
    serveur = demarrer_serveur_notifications(request.param, utilisateur, ecran, bus, dossier)
    bus.a_la_fin(serveur.arreter)
    yield serveur
    if _echoue(request):
        print(f"--- {serveur.nom} stderr:")
        print(serveur.erreurs()[-2000:])


def _bulle(ecran, serveur, dossier_rapport, *textes):
    """The server's pop-up once it shows every text of `textes` (a word, or several read as one
    when joined without spaces, as a number may be): (screenshot, words read)."""
    vu = []

    def lire():
        serveur.verifier_en_cours()
        montrees = bulles(ecran, serveur.pid)
        if len(montrees) != 1:
            vu[:] = [f"{len(montrees)} pop-ups"]
            return None
        fenetre, etat = montrees[0]
        capture = ecran.capture(dossier_rapport / f"bulle-{serveur.nom}.png", fenetre)
        mots = lire_mots(capture, etat.geometrie[:2])
        vu[:] = [" ".join(m.texte for m in mots)]
        lus, suite = {m.texte for m in mots}, "".join(m.texte for m in mots)
        return (capture, mots) if all(t in lus or t in suite for t in textes) else None
    return attendre(lire, 60, lambda: f"a pop-up showing {textes} (read: {vu})")


def test_la_bulle_d_un_vrai_serveur_montre_l_appel_et_son_bouton_repondre_le_prend_d_un_clic(
        ligne, serveur_reel, ecran, dossier_rapport):
    ligne.distant.appeler(BUREAU)
    ligne.bureau.attendre("sonne", 60, quoi="l'appel entrant dans la page")
    _pont(ligne.bureau, "bureau_appel_entrant")
    # The page's title, body and button labels, as the server draws them.
    capture, mots = _bulle(ecran, serveur_reel, dossier_rapport, "Appel", "Marie", "Curie",
                           CORRESPONDANT, "Répondre", "Refuser")
    # The application's icon, which the server found by the name the program gives (as
    # installed), rather than a stand-in for a missing one.
    bleu = sum(n for couleur, n in Image.lire(capture).couleurs().items()
               if all(abs(a - b) <= 12 for a, b in zip(couleur, BLEU_ICONE)))
    assert bleu >= 200, f"{bleu} pixels of the icon's blue"
    repondre = next(m for m in mots if m.texte == "Répondre")
    refuser = next(m for m in mots if m.texte == "Refuser")
    # Side by side on one row below the text, as two buttons.
    assert abs(repondre.centre[1] - refuser.centre[1]) <= 4, (repondre, refuser)
    assert repondre.y > next(m for m in mots if m.texte == "Curie").y

    # The user's pointer presses the answer button.
    ecran.pointer(*repondre.centre, "click", "1")
    ligne.bureau.attendre_etabli(60)
    ligne.correspondant.attendre_etabli(60)
    # The server closed its pop-up on the click; the call goes on.
    attendre(lambda: not bulles(ecran, serveur_reel.pid), 30,
             "the pop-up closed after the click")
    assert ligne.bureau.rapports("fin") == []
    ligne.distant.raccrocher()
    assert ligne.bureau.attendre("fin", 60)["cause"] == "Terminated"

    # A second call, given up while it rings: the program withdraws its notification and the
    # server takes the pop-up off the screen. Answering brought the window forward; closed
    # again, the next call rings on the desktop.
    fenetre = ligne.lance.fenetre(30)
    fenetre.fermer()
    fenetre.attendre(lambda e: not e.visible, 30, "the window hidden")
    ligne.distant.appeler(BUREAU)
    ligne.bureau.attendre("sonne", 60, apres=1, quoi="le second appel dans la page")
    attendre(lambda: bulles(ecran, serveur_reel.pid), 30, "the second call's pop-up")
    ligne.distant.raccrocher()
    assert ligne.bureau.attendre("fin", 60, apres=1)["cause"] == "Canceled"
    attendre(lambda: not bulles(ecran, serveur_reel.pid), 30, "the pop-up withdrawn")
    assert [r for r in ligne.bureau.rapports("pont") if not r["ok"]] == []
