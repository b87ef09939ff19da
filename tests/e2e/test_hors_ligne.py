"""The portal out of reach at start-up: the local page that says so, the timed attempts and the
retry button, until the softphone loads."""

import json
import time

from harnais.attente import attendre
from harnais.devtools import ErreurInspecteur, Inspecteur
from test_attaques import HORS_LIGNE, _commandes, _script

PAGE = "coque://hors-ligne/index.html"
PORTAIL = "https://portail.exemple.test"

LIRE_PAGE = """({
  titre: document.getElementById("titre").textContent,
  explication: document.getElementById("explication").textContent,
  portail: document.getElementById("portail").textContent,
  bouton: document.getElementById("reessayer").textContent,
  prochain: document.getElementById("prochain").textContent,
  essai: Number(new URLSearchParams(location.search).get("essai")),
  langue: document.documentElement.lang,
})"""


def _demarrer_sans_portail(programme, utilisateur):
    """The phone started on a portal whose server is down (nothing listens at its address)."""
    utilisateur.configurer(PORTAIL, marque="Exemple Télécom")
    inspecteur = Inspecteur()
    lance = programme.lancer(env=inspecteur.env())
    page = inspecteur.attendre_chargement(PAGE)
    return lance, inspecteur, page


def _lire(inspecteur, page):
    """The page's texts, once the page shown is a loaded offline page (it is loaded again at
    each failed attempt)."""
    def lire():
        try:
            valeurs = inspecteur.evaluer(page, f"location.href.startsWith({json.dumps(PAGE)}) && "
                                               f"document.readyState === 'complete' && {LIRE_PAGE}")
        except (ErreurInspecteur, OSError):
            return None
        return valeurs or None
    return attendre(lire, 30, "la page du portail injoignable")


def test_le_portail_injoignable_au_demarrage_est_annonce_puis_le_softphone_s_ouvre(
        programme, utilisateur, instances, dossier_rapport):
    lance, inspecteur, page = _demarrer_sans_portail(programme, utilisateur)
    lu = _lire(inspecteur, page)
    assert (lu["titre"], lu["portail"], lu["bouton"], lu["langue"]) == (
        "Portail injoignable", PORTAIL, "Réessayer maintenant", "fr")
    assert lu["explication"].startswith("Le portail de votre standard ne répond pas.")
    heure = time.strftime("%H:%M:%S", time.localtime(lu["essai"]))
    assert lu["prochain"] == f"Prochaine tentative à {heure}", lu
    lance.attendre_journal(rf"^portail injoignable : {PORTAIL}$")
    fenetre = lance.fenetre()
    time.sleep(1)  # paint before the picture
    lance.capture("hors-ligne", fenetre)

    # The server comes up: a timed attempt (at most 60 s apart) finds it.
    instance = instances()
    chargement = instance.attendre_chargement(secondes=90)
    assert chargement["href"] == f"{PORTAIL}/telephone/"
    assert chargement["coque"] == "object"
    lance.attendre_journal("^portail de nouveau joignable$")
    assert lance.en_cours()


def test_le_bouton_reessayer_ouvre_le_softphone_aussitot_et_rien_d_autre(
        programme, utilisateur, instances):
    lance, inspecteur, page = _demarrer_sans_portail(programme, utilisateur)
    # After a few failures the next attempt is far enough away to tell the button's from it, and
    # to try every other command from the page before it is loaded again.
    lu = attendre(lambda: (v := _lire(inspecteur, page))["essai"] - time.time() >= 10 and v, 60,
                  "une prochaine tentative à 10 s au moins")
    reglages = utilisateur.reglages_texte()
    commandes = {c: a for c, a in _commandes("https://autre.exemple.test").items()
                 if c not in HORS_LIGNE}
    resultats = inspecteur.evaluer(page, "(async () => {" + _script(commandes) + "})()", 30)
    assert resultats == {c: ["refusé", "refusé"] for c in commandes}
    assert utilisateur.reglages_texte() == reglages
    instance = instances()
    assert inspecteur.evaluer(page, 'document.getElementById("reessayer").click(), true')
    instance.attendre_chargement(secondes=30)
    premiere = instance.requetes("/telephone/")[0]
    assert premiere.moment < lu["essai"], (premiere.moment, lu["essai"])
    assert lance.en_cours()
