"""The web engine around the softphone: timers of a hidden page, the microphone, the login
cookie across a restart, the processes of frames of other sites."""

import pathlib
import time
import urllib.parse

from harnais.clic import cliquer_lien
from harnais.instance import Reponse
from harnais.processus import descendants

# Counts the ticks of a 100 ms timer over 5 s of wall clock, and whether the page was hidden.
MESURE_MINUTERIE = """
const debut = performance.now();
const vues = new Set([document.visibilityState]);
let ticks = 0;
return await new Promise((fin) => {
  const minuterie = setInterval(() => {
    ticks += 1;
    vues.add(document.visibilityState);
    const ecoule = performance.now() - debut;
    if (ecoule >= 5000) {
      clearInterval(minuterie);
      fin({ticks, ecoule, vues: [...vues]});
    }
  }, 100);
});
"""

MICRO = """
try {
  const flux = await navigator.mediaDevices.getUserMedia({audio: true});
  const pistes = flux.getAudioTracks().map((piste) => piste.readyState);
  flux.getTracks().forEach((piste) => piste.stop());
  return {ok: true, pistes};
} catch (erreur) {
  return {ok: false, erreur: erreur.name};
}
"""

FAUX_MICRO = "--use-fake-device-for-media-stream"


def test_une_page_cachee_garde_ses_minuteries(programme, utilisateur, instance, panneau):
    utilisateur.configurer(instance, marque="Exemple Télécom")
    lance = programme.lancer()
    fenetre = lance.fenetre()
    instance.attendre_chargement()
    lance.attendre_journal("^zone de notification affichée$")
    fenetre.fermer()
    fenetre.attendre(lambda e: not e.visible, 30, "la fenêtre cachée")
    mesure = instance.executer_script(MESURE_MINUTERIE, secondes=40)
    # The page must really have been hidden for the figure to mean anything.
    assert mesure["vues"] == ["hidden"]
    attendus = mesure["ecoule"] / 100
    assert mesure["ticks"] >= 0.9 * attendus, mesure


def test_le_micro_est_ouvert_a_l_instance_et_a_elle_seule(programme, utilisateur, instance,
                                                          instances):
    autre = instances("autre.exemple.test")
    utilisateur.configurer(instance, marque="Exemple Télécom")
    lance = programme.lancer(moteur=FAUX_MICRO)
    instance.attendre_chargement()
    assert instance.executer_script(MICRO, secondes=40) == {"ok": True, "pistes": ["live"]}

    # A sign-in page of another site, inside the web view, gets no microphone.
    retour = urllib.parse.quote(instance.adresse_telephone, safe="")
    # The sign-in window opens for a link of the instance's page that the user clicks.
    cliquer_lien(lance, instance, autre.origine + "/test/page?redirect_uri=" + retour)
    autre.attendre_chargement()
    assert autre.executer_script(MICRO, secondes=40) == {"ok": False, "erreur": "NotAllowedError"}


def test_le_cookie_de_connexion_survit_a_un_redemarrage(programme, utilisateur, instance, panneau):
    utilisateur.configurer(instance, marque="Exemple Télécom")

    def telephone(requete):
        if "cookie" in requete.entetes:
            return Reponse(200, b"<title>Softphone de test</title>connecte",
                           "text/html; charset=utf-8")
        # Header names are case-insensitive: two spellings send Set-Cookie twice.
        return Reponse(200, b"<title>Softphone de test</title>connexion", "text/html; charset=utf-8",
                       {"Set-Cookie": "jeton=persistant; Max-Age=86400; Path=/telephone/; Secure; HttpOnly",
                        "set-cookie": "session=ephemere; Path=/telephone/; Secure; HttpOnly"})
    instance.definir("/telephone/", telephone)

    premier = programme.lancer()
    assert "cookie" not in instance.attendre_requete("/telephone/").entetes
    premier.fenetre().attendre(lambda e: e.titre == "Softphone de test", 60, "la page chargée")
    # Quit the way the user does, from the notification area's menu.
    panneau.attendre_element().cliquer("Quitter")
    assert premier.attendre_fin(30) == 0

    second = programme.lancer()
    requete = instance.attendre_requete("/telephone/", apres=1)
    cookies = sorted(c.strip() for c in requete.entetes.get("cookie", "").split(";"))
    assert cookies == ["jeton=persistant", "session=ephemere"]
    assert second.en_cours()


AJOUTER_CADRE = """
const cadre = document.createElement('iframe');
await new Promise((fin) => { cadre.onload = fin; cadre.src = '%s'; document.body.append(cadre); });
return true;
"""


def _rendus(lance):
    """Pids of the program's renderer processes."""
    pids = set()
    for pid in descendants(lance.pid):
        try:
            if b"--type=renderer" in pathlib.Path(f"/proc/{pid}/cmdline").read_bytes():
                pids.add(pid)
        except OSError:
            pass  # ended meanwhile
    return pids


def test_un_cadre_d_un_autre_site_a_un_processus_a_lui(programme, utilisateur, instance,
                                                       instances):
    """Strict site isolation: a frame of another site (another registrable domain) runs in a
    renderer of its own, started when the frame comes; a frame of another origin of the same site
    shares the page's; no renderer is kept running ahead for nothing."""
    meme_site, autre_site = instances("autre.exemple.test"), instances("cadre.tiers.test")
    for cible in (meme_site, autre_site):
        cible.definir("/cadre/", Reponse(200, b"<title>Cadre</title>cadre",
                                         "text/html; charset=utf-8"))
    utilisateur.configurer(instance, marque="Exemple Télécom")
    lance = programme.lancer()
    instance.attendre_chargement()
    time.sleep(3)  # what the engine starts right after a load has started
    page = _rendus(lance)
    assert len(page) == 1, page

    for cible, nouveaux in ((meme_site, 0), (autre_site, 1)):
        assert instance.executer_script(AJOUTER_CADRE % (cible.origine + "/cadre/"), secondes=30)
        assert cible.requetes("/cadre/"), cible.origine
        # Loaded: a frame of another site had its process by then.
        rendus = _rendus(lance)
        assert page <= rendus and len(rendus - page) == nouveaux, (cible.origine, page, rendus)
        page = rendus
