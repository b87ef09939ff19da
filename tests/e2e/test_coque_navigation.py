"""Where the web view's navigations go: the instance stays inside, other sites and mail go to the
desktop's default programs, call links dial, the rest is refused; a sign-in elsewhere may run
inside for a while."""

import json
import urllib.parse

from harnais.clic import cliquer_lien
from harnais.devtools import Inspecteur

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
    instance.executer_script(SUIVRE % (json.dumps(adresse), json.dumps(nouvelle_fenetre)))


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
        (autre.origine + "/test/page?titre=Ailleurs", False),
        ("https://portail.exemple.test:8443/test/page", False),
        ("http://portail.exemple.test/test/page", False),
        ("mailto:marie@exemple.test?subject=Bonjour", False),
        # A redirect_uri towards another site than the instance opens no sign-in window.
        (_avec_retour(instance, autre.origine + "/test/page", "https://connexion.exemple.test/"), False),
        # A new window the user clicks, even of the instance itself, goes to the browser.
        (instance.adresse_telephone + "?fenetre=1", "nouvelle"),
        (autre.origine + "/test/page?cible=nouvelle", "nouvelle"),
        (instance.adresse_telephone + "?fenetre=2", "window.open"),
    ]
    for adresse, nouvelle_fenetre in dehors:
        if nouvelle_fenetre:
            cliquer_lien(lance, instance, adresse, nouvelle_fenetre)
        else:
            suivre(instance, adresse)
        navigateur.attendre(adresse)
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
    suivre(instance, "mailto:page@exemple.test")
    navigateur.attendre("mailto:page@exemple.test")
    assert "mailto:cadre@exemple.test" not in navigateur.ouvertes()
    dehors.append(("mailto:page@exemple.test", False))

    # The instance under another path stays inside.
    ailleurs_chez_soi = instance.origine + "/test/page?titre=Annuaire"
    suivre(instance, ailleurs_chez_soi)
    assert instance.attendre_chargement(apres=1)["href"] == ailleurs_chez_soi
    lance.fenetre().attendre(lambda e: e.titre == "Annuaire", 30, "la page de l'instance")
    assert navigateur.ouvertes() == [adresse for adresse, _ in dehors]


def test_avant_la_mise_en_service_un_lien_s_ouvre_dehors(programme, navigateur):
    inspecteur = Inspecteur()
    programme.lancer(env=inspecteur.env())
    page = inspecteur.attendre_chargement("coque://local/index.html")
    adresse = "https://portail.exemple.test/aide"
    inspecteur.evaluer(page, "(() => {" + SUIVRE % (json.dumps(adresse), "false") + "})()")
    navigateur.attendre(adresse)
    assert inspecteur.evaluer(page, "location.href") == "coque://local/index.html"


def test_les_liens_d_appel_composent_ou_sont_refuses(programme, utilisateur, instance, navigateur):
    utilisateur.configurer(instance, marque="Exemple Télécom")
    lance = programme.lancer()
    instance.attendre_chargement()

    suivre(instance, "tel:+33-1-23-45-67-89")
    lance.attendre_journal(r"^lien d'appel reçu$")
    instance.attendre_evenement({"type": "composer"})
    assert instance.invoquer("bureau_numero") == (True, "+33123456789")

    # Asked as a new window by a click, the same: the number waits for the page.
    avant = len(utilisateur.journal())
    cliquer_lien(lance, instance, "callto:0123456789", "nouvelle")
    lance.attendre_journal(r"^lien d'appel reçu$", apres=avant)
    instance.attendre_evenement({"type": "composer"}, apres=1)
    assert instance.invoquer("bureau_numero") == (True, "0123456789")

    # Refusals are one kind of log line: the second, within the minute, is merged into a count.
    avant = len(utilisateur.journal())
    suivre(instance, "tel:")
    ligne = lance.attendre_journal(r"^navigation refusée", apres=avant)
    assert ligne.message == "navigation refusée (tel)"
    suivre(instance, "callto:personne")
    assert instance.invoquer("bureau_numero") == (True, None)
    assert len(instance.evenements()) == 2
    assert len(instance.chargements()) == 1
    assert navigateur.ouvertes() == []
    # Numbers never reach the log.
    assert not any(c in m for m in utilisateur.messages() for c in ("0123456789", "33123456789"))


def test_une_connexion_chez_un_autre_site_reste_dans_la_fenetre_le_temps_de_revenir(
        programme, utilisateur, instance, instances, navigateur):
    autre = instances("autre.exemple.test")
    connexion = instances("connexion.exemple.test")
    utilisateur.configurer(instance, marque="Exemple Télécom")
    programme.lancer()
    instance.attendre_chargement()

    # The instance sends the user to sign in elsewhere, with the way back in redirect_uri.
    depart = _avec_retour(instance, autre.origine + "/test/page")
    suivre(instance, depart)
    assert autre.attendre_chargement()["href"] == depart
    # During the sign-in any https site may follow inside.
    suivre(autre, connexion.origine + "/test/page?etape=2")
    assert connexion.attendre_chargement()["href"] == connexion.origine + "/test/page?etape=2"
    # Back home: the window closes.
    suivre(connexion, instance.adresse_telephone + "?code=abc")
    assert instance.attendre_chargement(apres=1)["href"] == instance.adresse_telephone + "?code=abc"
    suivre(instance, connexion.origine + "/test/page?etape=3")
    navigateur.attendre(connexion.origine + "/test/page?etape=3")

    # Plain http never enters, and leaving that way closes the window as well.
    suivre(instance, depart)
    autre.attendre_chargement(apres=1)
    suivre(autre, "http://connexion.exemple.test/test/page")
    navigateur.attendre("http://connexion.exemple.test/test/page")
    suivre(autre, connexion.origine + "/test/page?etape=4")
    navigateur.attendre(connexion.origine + "/test/page?etape=4")
    assert len(connexion.chargements()) == 1
    assert navigateur.ouvertes() == [connexion.origine + "/test/page?etape=3",
                                     "http://connexion.exemple.test/test/page",
                                     connexion.origine + "/test/page?etape=4"]
