"""Where the web view's navigations go: the instance stays inside, other sites and mail that the
user clicks go to the desktop's default programs, call links the user clicks dial (after a
question when a frame of another site showed them), the rest is refused; a sign-in elsewhere
that the instance starts may run inside for a while."""

import json
import time
import urllib.parse

import pytest

from harnais.attente import attendre
from harnais.clic import (cliquer_lien, couvrir_d_un_cadre, question, questions_ouvertes,
                          repondre_question, script_couvrir)
from harnais.devtools import Inspecteur
from harnais.instance import Reponse

# Follows a link the way a user's click does (a new-window target when asked).
SUIVRE = """
const lien = document.createElement('a');
lien.href = %s;
if (%s) lien.target = '_blank';
lien.textContent = 'lien';
document.body.appendChild(lien);
lien.click();
lien.remove();
"""


def suivre(instance, adresse, nouvelle_fenetre=False):
    """A script's navigation (a click that a script makes counts as none)."""
    instance.executer_script(SUIVRE % (json.dumps(adresse), json.dumps(nouvelle_fenetre)))


# The desktop gets one address every two seconds at most.
INTERVALLE_SORTIES = 2.1


def ouvrir_dehors(lance, page, navigateur, adresse, facon="lien", role="principal"):
    """A real click on a link to `adresse`, which the browser (or mail program) gets."""
    cliquer_lien(lance, page, adresse, facon, role=role)
    navigateur.attendre(adresse)
    time.sleep(INTERVALLE_SORTIES)


def _avec_retour(instance, base, vers=None):
    """`base` with a redirect_uri pair pointing at `vers` (the softphone page by default)."""
    retour = urllib.parse.quote(vers or instance.adresse_telephone, safe="")
    return f"{base}?redirect_uri={retour}"


def test_les_adresses_d_ailleurs_s_ouvrent_dehors_et_la_page_reste(
        programme, utilisateur, instance, instances, navigateur):
    autre = instances("autre.exemple.test")
    autre_port = instances("portail.exemple.test", port=8443)
    en_clair = instances("portail.exemple.test", https=False)
    utilisateur.configurer(instance, marque="Exemple Télécom")
    lance = programme.lancer()
    instance.attendre_chargement()

    dehors = [
        (autre.origine + "/test/page?titre=Ailleurs", "lien"),
        ("https://portail.exemple.test:8443/test/page", "lien"),
        ("http://portail.exemple.test/test/page", "lien"),
        ("mailto:marie@exemple.test?subject=Bonjour", "lien"),
        # A redirect_uri towards another site than the instance opens no sign-in window.
        (_avec_retour(instance, autre.origine + "/test/page", "https://connexion.exemple.test/"), "lien"),
        # A new window the user clicks, even of the instance itself, goes to the browser.
        (instance.adresse_telephone + "?fenetre=1", "nouvelle"),
        (autre.origine + "/test/page?cible=nouvelle", "nouvelle"),
        (instance.adresse_telephone + "?fenetre=2", "window.open"),
    ]
    for adresse, facon in dehors:
        ouvrir_dehors(lance, instance, navigateur, adresse, facon)
        # Still the same page, answering.
        assert instance.executer_script("return location.href;") == instance.adresse_telephone
    assert navigateur.ouvertes() == [adresse for adresse, _ in dehors]
    assert len(instance.chargements()) == 1
    assert autre.requetes() == autre_port.requetes() == en_clair.requetes() == []
    assert lance.en_cours()
    assert len(lance.fenetres()) == 1

    # A frame of another site may not hand addresses to the desktop; the page itself may.
    instance.inserer_cadre(autre.origine + "/test/sonde")
    autre.attendre_chargement(role="cadre")
    suivre_cadre = SUIVRE % (json.dumps("mailto:cadre@exemple.test"), "false")
    autre.executer_script(suivre_cadre, role="cadre")
    ouvrir_dehors(lance, instance, navigateur, "mailto:page@exemple.test")
    assert "mailto:cadre@exemple.test" not in navigateur.ouvertes()
    dehors.append(("mailto:page@exemple.test", "lien"))

    # The instance under another path stays inside.
    ailleurs_chez_soi = instance.origine + "/test/page?titre=Annuaire"
    suivre(instance, ailleurs_chez_soi)
    assert instance.attendre_chargement(apres=1)["href"] == ailleurs_chez_soi
    lance.fenetre().attendre(lambda e: e.titre == "Annuaire", 30, "la page de l'instance")
    assert navigateur.ouvertes() == [adresse for adresse, _ in dehors]


def test_avant_la_mise_en_service_un_lien_s_ouvre_dehors(programme, navigateur):
    inspecteur = Inspecteur()
    lance = programme.lancer(env=inspecteur.env())
    page = inspecteur.attendre_chargement("coque://local/index.html")
    adresse = "https://portail.exemple.test/aide"
    inspecteur.evaluer(page, "(() => {" + script_couvrir(adresse) + "})()")
    lance.fenetre().cliquer_au_centre()
    navigateur.attendre(adresse)
    assert inspecteur.evaluer(page, "location.href") == "coque://local/index.html"


def test_les_liens_d_appel_composent_ou_sont_refuses(programme, utilisateur, instance, navigateur):
    utilisateur.configurer(instance, marque="Exemple Télécom")
    lance = programme.lancer()
    instance.attendre_chargement()

    # Clicked on the instance's own page: dialled with no question.
    cliquer_lien(lance, instance, "tel:+33-1-23-45-67-89")
    lance.attendre_journal(r"^lien d'appel reçu$")
    instance.attendre_evenement({"type": "composer"})
    assert instance.invoquer("bureau_numero") == (True, "+33123456789")

    # Asked as a new window by a click, the same: the number waits for the page.
    avant = len(utilisateur.journal())
    cliquer_lien(lance, instance, "callto:0123456789", "nouvelle")
    lance.attendre_journal(r"^lien d'appel reçu$", apres=avant)
    instance.attendre_evenement({"type": "composer"}, apres=1)
    assert instance.invoquer("bureau_numero") == (True, "0123456789")
    assert questions_ouvertes(lance) == []

    # Refusals are one kind of log line: the second, within the minute, is merged into a count.
    avant = len(utilisateur.journal())
    cliquer_lien(lance, instance, "tel:")
    ligne = lance.attendre_journal(r"^navigation refusée", apres=avant)
    assert ligne.message == "navigation refusée (tel)"
    cliquer_lien(lance, instance, "callto:personne")
    assert instance.invoquer("bureau_numero") == (True, None)
    assert len(instance.evenements()) == 2
    assert len(instance.chargements()) == 1
    assert navigateur.ouvertes() == []
    # Numbers never reach the log.
    assert not any(c in m for m in utilisateur.messages() for c in ("0123456789", "33123456789"))


@pytest.mark.parametrize("facon", ["lien", "_top", "nouvelle"])
def test_un_lien_d_appel_d_un_cadre_demande_avant_de_composer(
        programme, utilisateur, instance, instances, facon):
    """A call link the user clicks in a frame of another site asks first, in the program's own
    dialog: "Annuler" dials nothing, "Appeler" dials the number as shown."""
    autre = instances("autre.exemple.test")
    utilisateur.configurer(instance, marque="Exemple Télécom")
    lance = programme.lancer()
    instance.attendre_chargement()
    couvrir_d_un_cadre(instance, autre.origine + "/test/sonde")
    autre.attendre_chargement(role="cadre")
    # A link of the frame that navigates the frame itself, the top document, or a new window.
    cible = {"lien": "lien", "_top": "lien", "nouvelle": "nouvelle"}[facon]
    montrer = f"document.addEventListener('click', (e) => {{ const a = e.target.closest('a'); " \
              f"if (a && {json.dumps(facon)} === '_top') a.target = '_top'; }}, true);"
    for reponse in ("annuler", "appeler"):
        avant = len(utilisateur.journal())
        autre.executer_script(montrer, role="cadre")
        cliquer_lien(lance, autre, "tel:*21*0899%23", cible, role="cadre")
        lance.attendre_journal(r"^lien d'appel d'un cadre : question posée$", apres=avant)
        _, etat = question(lance)
        assert etat.titre == "Appeler ce numéro ?"
        # Nothing waits while the question is on screen.
        assert instance.invoquer("bureau_numero") == (True, None)
        repondre_question(lance, reponse)
        attendre(lambda: questions_ouvertes(lance) == [], 10, "la question fermée")
    lance.attendre_journal(r"^lien d'appel reçu$")
    assert "lien d'appel annulé" in utilisateur.messages()
    instance.attendre_evenement({"type": "composer"})
    assert instance.invoquer("bureau_numero") == (True, "*21*0899#")
    assert utilisateur.messages().count("lien d'appel reçu") == 1
    assert len(instance.chargements()) == 1


def test_une_connexion_chez_un_autre_site_reste_dans_la_fenetre_le_temps_de_revenir(
        programme, utilisateur, instance, instances, navigateur):
    autre = instances("autre.exemple.test")
    connexion = instances("connexion.exemple.test")
    utilisateur.configurer(instance, marque="Exemple Télécom")
    lance = programme.lancer()
    instance.attendre_chargement()

    # The instance's page shows a link to sign in elsewhere, with the way back in redirect_uri.
    depart = _avec_retour(instance, autre.origine + "/test/page")
    cliquer_lien(lance, instance, depart)
    assert autre.attendre_chargement()["href"] == depart
    # During the sign-in any https site may follow inside.
    suivre(autre, connexion.origine + "/test/page?etape=2")
    assert connexion.attendre_chargement()["href"] == connexion.origine + "/test/page?etape=2"
    # Back home: the window closes.
    suivre(connexion, instance.adresse_telephone + "?code=abc")
    assert instance.attendre_chargement(apres=1)["href"] == instance.adresse_telephone + "?code=abc"
    ouvrir_dehors(lance, instance, navigateur, connexion.origine + "/test/page?etape=3")

    # The instance's server may send the user there too.
    instance.definir("/connexion", Reponse.redirection(depart))
    suivre(instance, instance.origine + "/connexion")
    assert autre.attendre_chargement(apres=1)["href"] == depart
    # A page shown in the window hands nothing to the desktop, and leaving that way closes the
    # window as well.
    avant = len(utilisateur.journal())
    suivre(autre, "http://connexion.exemple.test/test/page")
    ligne = lance.attendre_journal(r"^ouverture dans le navigateur refusée", apres=avant)
    assert ligne.message == "ouverture dans le navigateur refusée : page hors de l'instance"
    # The same refusal again within the minute is merged into a count the log writes later:
    # what it did (nothing) is looked at after a moment.
    suivre(autre, connexion.origine + "/test/page?etape=4")
    time.sleep(2)
    assert len(connexion.chargements()) == 1
    assert navigateur.ouvertes() == [connexion.origine + "/test/page?etape=3"]
