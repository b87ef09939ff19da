"""Who may call the shell's commands: the instance's pages the softphone's commands, the first-run
page the set-up commands, nobody else anything."""

import json
import urllib.parse

from harnais.clic import cliquer_lien
from harnais.devtools import Inspecteur
from sources_programme import ORIGINE_IPC

BUREAU_INFOS = ('{"version":"0.1.0","plateforme":"linux",'
                '"fonctions":["notification","etat","composer","demarrage","langue"]}')

# A call that goes around window.coque, straight to the bridge's transport: what a document without
# the injected object could still try.
APPEL_DIRECT = """
return await new Promise((fin) => {
  const requete = new XMLHttpRequest();
  requete.onload = () => fin({statut: requete.status, texte: requete.responseText});
  requete.onerror = () => fin('refusé');
  requete.open('GET', ORIGINE_IPC + '/' + %s);
  requete.send();
});
""".replace("ORIGINE_IPC", json.dumps(ORIGINE_IPC))


def _appel_direct(commande):
    return APPEL_DIRECT % json.dumps(commande)


def test_la_page_de_l_instance_n_a_que_les_commandes_du_softphone(programme, utilisateur, instance,
                                                                  instances):
    autre = instances("autre.exemple.test")
    utilisateur.configurer(instance, marque="Exemple Télécom")
    lance = programme.lancer()
    instance.attendre_chargement()

    ok, infos = instance.invoquer("bureau_infos")
    assert ok and json.dumps(infos, ensure_ascii=False, separators=(",", ":")) == BUREAU_INFOS

    avant = utilisateur.reglages_texte()
    for commande, arguments in [("configurer_instance", {"adresse": autre.origine}),
                                ("premier_infos", {})]:
        ok, erreur = instance.invoquer(commande, arguments)
        assert not ok and isinstance(erreur, str), (commande, erreur)
    assert utilisateur.reglages_texte() == avant
    assert autre.requetes() == []

    # A frame of another origin inside the softphone: no bridge object, and the transport itself
    # turns it away.
    instance.inserer_cadre(autre.origine + "/test/sonde")
    assert autre.attendre_chargement(role="cadre")["coque"] == "undefined"
    for commande in ("bureau_infos", "bureau_numero", "premier_infos"):
        assert autre.executer_script(_appel_direct(commande), role="cadre") == "refusé", commande
    # The same transport call from the instance's own page works: the refusal above is the
    # frame's origin, not the way of calling.
    reponse = instance.executer_script(_appel_direct("bureau_infos"))
    assert reponse["statut"] == 200 and json.loads(reponse["texte"])["valeur"] == infos
    assert lance.en_cours()


def test_une_page_de_connexion_d_un_autre_site_n_appelle_rien(programme, utilisateur, instance,
                                                              instances):
    autre = instances("autre.exemple.test")
    utilisateur.configurer(instance, marque="Exemple Télécom")
    lance = programme.lancer()
    instance.attendre_chargement()
    retour = urllib.parse.quote(instance.adresse_telephone, safe="")
    # The sign-in window opens for a link of the instance's page that the user clicks.
    cliquer_lien(lance, instance, autre.origine + "/test/page?redirect_uri=" + retour)
    # The sign-in page loads in the web view and gets the bridge object, like any top page...
    chargement = autre.attendre_chargement()
    assert chargement["href"].startswith(autre.origine + "/test/page?redirect_uri=")
    assert chargement["coque"] == "object"
    # ...but none of the softphone's commands answers it.
    for commande in ("bureau_infos", "bureau_numero", "bureau_etat", "premier_infos"):
        ok, erreur = autre.invoquer(commande, {"ligne": "pret", "manques": 0, "en_appel": False})
        assert not ok and isinstance(erreur, str), (commande, erreur)


def test_la_premiere_page_n_a_que_les_commandes_de_mise_en_service(programme):
    inspecteur = Inspecteur()
    programme.lancer(env=inspecteur.env())
    page = inspecteur.attendre_chargement("coque://local/index.html")
    assert inspecteur.invoquer(page, "premier_infos") == (
        True, {"langue": "fr", "instance": None, "version": "0.1.0"})
    for commande in ("bureau_infos", "bureau_numero", "bureau_langue"):
        ok, erreur = inspecteur.invoquer(page, commande, {"langue": "en"})
        assert not ok and isinstance(erreur, str), (commande, erreur)
