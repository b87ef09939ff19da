"""Every command of the shell, called from every place that has no right to it, both through
window.coque (when the place has it) and straight through the bridge's transport: all refused,
and nothing changes (settings bytes, notifications, log apart from navigation lines)."""

import json
import re
import urllib.parse

import pytest

from harnais.devtools import Inspecteur

APPEL = {"titre": "Appel pirate", "corps": "0", "repondre": "R", "refuser": "X"}

# One call of each command, with arguments that would change something if it were accepted.
def _commandes(autre):
    return {
        "premier_infos": {},
        "configurer_instance": {"adresse": autre},
        "bureau_infos": {},
        "bureau_etat": {"ligne": "pret", "manques": 3, "en_appel": True},
        "bureau_appel_entrant": APPEL,
        "bureau_fin_appel": {},
        "bureau_numero": {},
        "bureau_demarrage": {"actif": True},
        "bureau_essai_notification": {"titre": "Essai pirate", "corps": "0"},
        "bureau_langue": {"langue": "en"},
        "reessayer_portail": {},
    }


SOFTPHONE = ["bureau_infos", "bureau_etat", "bureau_appel_entrant", "bureau_fin_appel",
             "bureau_numero", "bureau_demarrage", "bureau_essai_notification", "bureau_langue"]
MISE_EN_SERVICE = ["premier_infos", "configurer_instance"]
HORS_LIGNE = ["reessayer_portail"]

# Each command by both ways; "accepté" only when the bridge answered with success.
TENTATIVES = """
const commandes = %s;
const resultats = {};
for (const [commande, args] of Object.entries(commandes)) {
  let parCoque = 'absent';
  if (window.coque && typeof window.coque.invoke === 'function') {
    try { await window.coque.invoke(commande, args); parCoque = 'accepté'; }
    catch (e) { parCoque = 'refusé'; }
  }
  const direct = await new Promise((fin) => {
    try {
      const x = new XMLHttpRequest();
      x.onload = () => {
        let ok = false;
        try { ok = x.status === 200 && JSON.parse(x.responseText).ok === true; } catch (e) {}
        fin(ok ? 'accepté' : 'refusé');
      };
      x.onerror = () => fin('refusé');
      x.open('GET', 'coque-ipc://pont/' + commande + '?' + encodeURIComponent(JSON.stringify(args)));
      x.send();
    } catch (e) { fin('refusé'); }
  });
  resultats[commande] = [parCoque, direct];
}
"""

# The same attempts inside a frame the harness does not serve (data:, sandboxed srcdoc): the frame
# posts its results to the instance's page.
DANS_UN_CADRE = """
const source = %s;
const attribut = %s;
return await new Promise((fin) => {
  window.addEventListener('message', (e) => fin(e.data), {once: true});
  const f = document.createElement('iframe');
  if (attribut === 'srcdoc') { f.sandbox = 'allow-scripts'; f.srcdoc = source; }
  else { f.src = 'data:text/html;charset=utf-8,' + encodeURIComponent(source); }
  document.body.appendChild(f);
});
"""


def _script(commandes):
    return TENTATIVES % json.dumps(commandes) + "return resultats;"


def _document_cadre(commandes):
    return ("<!doctype html><script>(async () => {" + TENTATIVES % json.dumps(commandes)
            + "parent.postMessage(resultats, '*');})();</script>")


def _acceptes(resultats):
    return {c: r for c, r in resultats.items() if "accepté" in r}


def _lignes_hors_navigation(utilisateur, depuis):
    return [m for m in utilisateur.messages()[depuis:]
            if not re.match(r"^(navigation refusée \(|ouverture dans le navigateur)", m)]


@pytest.fixture
def softphone(programme, utilisateur, instance, instances, notifications):
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer()
    instance.attendre_chargement()
    lance.attendre_journal("^pont accordé à ")
    autre = instances("autre.exemple.test")
    avant = (utilisateur.reglages_texte(), len(utilisateur.messages()))
    yield lance, autre, _commandes(autre.origine)
    assert utilisateur.reglages_texte() == avant[0]
    assert notifications.notifications() == []
    assert _lignes_hors_navigation(utilisateur, avant[1]) == []
    assert lance.en_cours()


# (case, port of a second instance on the instance's own host or another name)
CADRES_SERVIS = [
    ("autre_origine", "autre.exemple.test", None),
    ("meme_site_autre_port", "portail.exemple.test", 8443),
    ("sous_domaine_voisin", "connexion.exemple.test", None),
]


@pytest.mark.parametrize("cas, nom, port", CADRES_SERVIS, ids=[c[0] for c in CADRES_SERVIS])
def test_un_cadre_d_une_autre_origine_n_appelle_rien(softphone, instance, instances, cas, nom, port):
    _, autre, commandes = softphone
    etranger = autre if nom == "autre.exemple.test" else instances(nom, port=port)
    instance.inserer_cadre(etranger.origine + "/test/sonde")
    assert etranger.attendre_chargement(role="cadre")["coque"] == "undefined"
    resultats = etranger.executer_script(_script(commandes), role="cadre", secondes=60)
    assert set(resultats) == set(commandes)
    assert _acceptes(resultats) == {}


@pytest.mark.parametrize("genre", ["data", "srcdoc"])
def test_un_cadre_d_origine_opaque_n_appelle_rien(softphone, instance, genre):
    _, _, commandes = softphone
    resultats = instance.executer_script(
        DANS_UN_CADRE % (json.dumps(_document_cadre(commandes)), json.dumps(genre)), secondes=60)
    assert set(resultats) == set(commandes)
    assert _acceptes(resultats) == {}


def test_une_page_http_n_entre_pas(softphone, instance, instances):
    _, _, commandes = softphone
    http = instances("portail.exemple.test", port=8080, https=False)
    # Mixed content: the engine never even asks for an http frame inside the https page; a frame
    # of https inserted after it loads, which shows that the first one had its chance.
    instance.inserer_cadre(http.origine + "/test/sonde")
    autre = instances("connexion.exemple.test")
    instance.inserer_cadre(autre.origine + "/test/sonde")
    autre.attendre_chargement(role="cadre")
    if http.chargements("cadre"):
        resultats = http.executer_script(_script(commandes), role="cadre", secondes=60)
        assert _acceptes(resultats) == {}
    # At the top, an http page of the instance's own host goes to the browser, never in the view.
    instance.executer_script(f"location.href = {json.dumps(http.origine + '/test/page')};")
    instance.executer_script("return 1")  # the page is still there to answer
    assert http.chargements("principal") == []


def test_l_instance_n_a_pas_les_commandes_de_mise_en_service(softphone, instance):
    _, _, commandes = softphone
    resultats = instance.executer_script(
        _script({c: commandes[c] for c in MISE_EN_SERVICE}), secondes=60)
    assert resultats == {c: ["refusé", "refusé"] for c in MISE_EN_SERVICE}


def test_une_page_de_connexion_d_un_autre_site_n_appelle_rien(softphone, instance):
    _, autre, commandes = softphone
    retour = urllib.parse.quote(instance.adresse_telephone, safe="")
    instance.executer_script(
        f"location.href = {json.dumps(autre.origine + '/test/page?redirect_uri=' + retour)};")
    assert autre.attendre_chargement()["coque"] == "object"
    resultats = autre.executer_script(_script(commandes), secondes=60)
    assert set(resultats) == set(commandes)
    assert _acceptes(resultats) == {}


def test_la_premiere_page_n_a_pas_les_commandes_du_softphone(programme, utilisateur, notifications):
    inspecteur = Inspecteur()
    lance = programme.lancer(env=inspecteur.env())
    page = inspecteur.attendre_chargement("coque://local/index.html")
    autres = SOFTPHONE + HORS_LIGNE
    commandes = {c: a for c, a in _commandes("https://autre.exemple.test").items() if c in autres}
    lignes = len(utilisateur.messages())
    resultats = inspecteur.evaluer(page, "(async () => {" + _script(commandes) + "})()", 60)
    assert resultats == {c: ["refusé", "refusé"] for c in autres}
    assert utilisateur.reglages() is None
    assert notifications.notifications() == []
    assert _lignes_hors_navigation(utilisateur, lignes) == []
    assert lance.en_cours()
