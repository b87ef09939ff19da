"""Every command of the shell, called from every place that has no right to it, both through
window.coque (when the place has it) and straight through the bridge's transport: all refused,
and nothing changes (settings bytes, notifications, log apart from navigation lines)."""

import json
import os
import pathlib
import re
import stat
import time
import urllib.parse

import dbus
import dbus.bus
import dbus.service
import pytest

from harnais.attente import attendre
from harnais.clic import (cliquer_lien, couvrir_d_un_cadre, question, questions_ouvertes,
                          repondre_question)
from harnais.devtools import Inspecteur
from harnais.instance import Reponse
from harnais.png import png_uni
from harnais.relance import copie_relancee
from sources_programme import ORIGINE_IPC
from test_coque_lancement import PAGE_SOFTPHONE
from test_mise_en_service import PremierePage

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
      x.open('GET', ORIGINE_IPC + '/' + commande + '?' + encodeURIComponent(JSON.stringify(args)));
      x.send();
    } catch (e) { fin('refusé'); }
  });
  resultats[commande] = [parCoque, direct];
}
""".replace("ORIGINE_IPC", json.dumps(ORIGINE_IPC))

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
            if not re.match(r"^(navigation refusée \(|ouverture dans le navigateur|lien d'appel refusé)",
                            m)]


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
    """A frame of another origin calls no command."""
    _, autre, commandes = softphone
    etranger = autre if nom == "autre.exemple.test" else instances(nom, port=port)
    instance.inserer_cadre(etranger.origine + "/test/sonde")
    assert etranger.attendre_chargement(role="cadre")["coque"] == "undefined"
    resultats = etranger.executer_script(_script(commandes), role="cadre", secondes=60)
    assert set(resultats) == set(commandes)
    assert _acceptes(resultats) == {}


@pytest.mark.parametrize("genre", ["data", "srcdoc"])
def test_un_cadre_d_origine_opaque_n_appelle_rien(softphone, instance, genre):
    """A frame of opaque origin calls no command."""
    _, _, commandes = softphone
    resultats = instance.executer_script(
        DANS_UN_CADRE % (json.dumps(_document_cadre(commandes)), json.dumps(genre)), secondes=60)
    assert set(resultats) == set(commandes)
    assert _acceptes(resultats) == {}


def test_une_page_http_n_entre_pas(softphone, instance, instances):
    """An http page never gets in."""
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
    """The instance has no set-up commands."""
    _, _, commandes = softphone
    resultats = instance.executer_script(
        _script({c: commandes[c] for c in MISE_EN_SERVICE}), secondes=60)
    assert resultats == {c: ["refusé", "refusé"] for c in MISE_EN_SERVICE}


def test_une_page_de_connexion_d_un_autre_site_n_appelle_rien(softphone, instance):
    """A sign-in page of another site calls no command."""
    lance, autre, commandes = softphone
    retour = urllib.parse.quote(instance.adresse_telephone, safe="")
    # The sign-in window is opened the only way there is: a link of the instance's page.
    cliquer_lien(lance, instance, autre.origine + "/test/page?redirect_uri=" + retour)
    assert autre.attendre_chargement()["coque"] == "object"
    resultats = autre.executer_script(_script(commandes), secondes=60)
    assert set(resultats) == set(commandes)
    assert _acceptes(resultats) == {}


def test_la_premiere_page_n_a_pas_les_commandes_du_softphone(programme, utilisateur, notifications):
    """The first-run page has no softphone commands."""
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


# What a page, a frame, the portal or the desktop hands the shell -------------------------------

NUMERO_SURTAXE = "tel:+33899123456"
RENVOI = "tel:*21*0899123456%23"  # call forwarding, as a network code


def test_sans_clic_aucune_fenetre_ne_compose_ni_n_ouvre_d_onglet(
        programme, utilisateur, instance, instances, navigateur):
    """Without a click, window.open from a frame or the page dials nothing and opens no
    browser tab."""
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer()
    instance.attendre_chargement()
    autre = instances("autre.exemple.test")
    instance.inserer_cadre(autre.origine + "/test/sonde")
    autre.attendre_chargement(role="cadre")
    pirates = [NUMERO_SURTAXE, RENVOI, autre.origine + "/test/page?onglet"]
    rafale = f"for (const a of {json.dumps(pirates)}) for (let i = 0; i < 10; i++) window.open(a);"
    autre.executer_script(rafale, role="cadre")
    instance.executer_script(rafale)

    # What the user clicks still works, and the engine handles it after everything above.
    cliquer_lien(lance, instance, "tel:0123456789", "nouvelle")
    lance.attendre_journal("^lien d'appel reçu$")
    assert instance.invoquer("bureau_numero") == (True, "0123456789")
    clic = autre.origine + "/test/page?clic"
    cliquer_lien(lance, instance, clic, "window.open")
    navigateur.attendre(clic)
    assert navigateur.ouvertes() == [clic]
    assert utilisateur.messages().count("lien d'appel reçu") == 1
    assert instance.evenements() == [{"type": "composer"}]
    assert autre.chargements("principal") == []
    assert lance.en_cours() and len(lance.fenetres()) == 1


def _refus(utilisateur, motif, nombre, quoi):
    """Waits for the refusals of one kind. The log merges the repeats of a kind within a minute
    into a count it writes later: the first line shows at once, and the `nombre` - 1 others are
    given a moment to be handled before the test looks at what they did (nothing)."""
    attendre(lambda: any(re.match(motif, m) for m in utilisateur.messages()), 30, quoi)
    if nombre > 1:
        time.sleep(2)


def _rien_compose(lance, utilisateur, instance):
    assert instance.invoquer("bureau_numero") == (True, None)
    assert "lien d'appel reçu" not in utilisateur.messages()
    assert instance.evenements() == []
    assert questions_ouvertes(lance) == []


def test_un_lien_d_appel_sans_clic_ne_compose_rien(programme, utilisateur, instance, instances):
    """Without a click, a call link dials nothing: the page's or a frame's script, a redirect
    (even of a clicked link), a meta refresh."""
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer()
    instance.attendre_chargement()
    autre = instances("autre.exemple.test")
    instance.inserer_cadre(autre.origine + "/test/sonde")
    autre.attendre_chargement(role="cadre")
    instance.definir("/appel", Reponse.redirection(RENVOI))
    instance.executer_script(f"location.href = {json.dumps(RENVOI)};")
    instance.executer_script("location.href = '/appel';")
    _refus(utilisateur, r"^lien d'appel refusé : sans clic$", 2, "les deux refus")
    cliquer_lien(lance, instance, instance.origine + "/appel")
    _refus(utilisateur, r"^lien d'appel refusé : sans clic$", 3, "le refus de la redirection")
    autre.executer_script(f"location.href = {json.dumps(NUMERO_SURTAXE)};", role="cadre")
    instance.executer_script(
        "const f = document.createElement('iframe'); f.srcdoc = "
        f"'<meta http-equiv=\"refresh\" content=\"0;url={NUMERO_SURTAXE}\">'; "
        "document.body.appendChild(f);")
    _refus(utilisateur, r"^lien d'appel refusé : sans clic$", 5, "les refus des cadres")
    _rien_compose(lance, utilisateur, instance)
    assert len(instance.chargements()) == 1
    assert not any("0899" in m for m in utilisateur.messages())


@pytest.mark.parametrize("facon", ["_top", "nouvelle"])
def test_un_lien_d_appel_clique_dans_un_cadre_ne_compose_pas_sans_appeler(
        programme, utilisateur, instance, instances, facon):
    """A call link clicked in a frame of another site (target _top or _blank) dials nothing
    unless the user answers "Appeler" in the program's own question."""
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer()
    instance.attendre_chargement()
    autre = instances("autre.exemple.test")
    couvrir_d_un_cadre(instance, autre.origine + "/test/sonde")
    autre.attendre_chargement(role="cadre")
    if facon == "_top":
        autre.executer_script("document.addEventListener('click', (e) => { "
                              "const a = e.target.closest('a'); if (a) a.target = '_top'; }, true);",
                              role="cadre")
    cliquer_lien(lance, autre, RENVOI, "lien" if facon == "_top" else "nouvelle", role="cadre")
    question(lance)
    _rien_compose_sauf_question = instance.invoquer("bureau_numero")
    assert _rien_compose_sauf_question == (True, None)
    repondre_question(lance, "annuler")
    attendre(lambda: questions_ouvertes(lance) == [], 10, "la question fermée")
    lance.attendre_journal(r"^lien d'appel annulé$")
    _rien_compose(lance, utilisateur, instance)


def test_une_page_hors_de_l_instance_ne_compose_ni_n_ouvre_rien(
        programme, utilisateur, instance, instances, navigateur):
    """A page other than the instance (a sign-in page) dials nothing and hands nothing to the
    desktop, clicked or not, and no number waits for the instance."""
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer()
    instance.attendre_chargement()
    autre = instances("autre.exemple.test")
    retour = urllib.parse.quote(instance.adresse_telephone, safe="")
    cliquer_lien(lance, instance, autre.origine + "/test/page?redirect_uri=" + retour)
    autre.attendre_chargement()
    autre.executer_script(f"location.href = {json.dumps(RENVOI)};")
    cliquer_lien(lance, autre, NUMERO_SURTAXE)
    cliquer_lien(lance, autre, NUMERO_SURTAXE, "nouvelle")
    _refus(utilisateur, r"^lien d'appel refusé : page hors de l'instance$", 3, "les refus d'appel")
    cliquer_lien(lance, autre, "mailto:marie@exemple.test")
    cliquer_lien(lance, autre, "https://connexion.exemple.test/", "nouvelle")
    _refus(utilisateur, r"^ouverture dans le navigateur refusée : page hors de l'instance$", 2,
           "les refus d'ouverture")
    autre.executer_script(f"location.href = {json.dumps(instance.adresse_telephone + '?retour')};")
    instance.attendre_chargement(apres=1)
    _rien_compose(lance, utilisateur, instance)
    assert navigateur.ouvertes() == []


def test_un_site_n_ouvre_pas_la_fenetre_de_connexion(
        programme, utilisateur, instance, instances, navigateur):
    """No site opens the sign-in window: an address naming the instance as its way back,
    reached by the page's script or a frame's clicked link, stays out of the window."""
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer()
    instance.attendre_chargement()
    autre = instances("autre.exemple.test")
    connexion = instances("connexion.exemple.test")
    retour = urllib.parse.quote(instance.adresse_telephone, safe="")
    piege = connexion.origine + "/test/page?redirect_uri=" + retour
    instance.executer_script(f"location.href = {json.dumps(piege + '&script')};")
    lance.attendre_journal(r"^ouverture dans le navigateur refusée : sans clic$")
    couvrir_d_un_cadre(instance, autre.origine + "/test/sonde")
    autre.attendre_chargement(role="cadre")
    autre.executer_script("document.addEventListener('click', (e) => { "
                          "const a = e.target.closest('a'); if (a) a.target = '_top'; }, true);",
                          role="cadre")
    cliquer_lien(lance, autre, piege + "&cadre", role="cadre")
    # Clicked, it goes to the browser like any other site; the window keeps the instance.
    navigateur.attendre(piege + "&cadre")
    assert connexion.chargements("principal") == []
    assert instance.executer_script("return location.href;") == instance.adresse_telephone
    assert navigateur.ouvertes() == [piege + "&cadre"]


def test_une_rafale_de_navigations_n_ouvre_rien_sur_le_bureau(
        programme, utilisateur, instance, instances, navigateur):
    """A loop of script navigations to other sites and mailto: opens no browser tab or mail
    window."""
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer()
    instance.attendre_chargement()
    autre = instances("autre.exemple.test")
    instance.inserer_cadre(autre.origine + "/test/sonde")
    autre.attendre_chargement(role="cadre")
    rafale = ("for (let i = 0; i < 20; i++) setTimeout(() => { location.href = i % 2 ? "
              f"{json.dumps(autre.origine + '/test/page?onglet=')} + i : "
              "'mailto:marie@exemple.test?subject=' + i; }, i * 20);")
    instance.executer_script(rafale)
    autre.executer_script(rafale.replace("location.href", "top.location.href"), role="cadre")
    _refus(utilisateur, r"^ouverture dans le navigateur refusée : sans clic$", 10, "les refus")
    # What the user clicks afterwards still opens.
    clic = autre.origine + "/test/page?clic"
    cliquer_lien(lance, instance, clic)
    navigateur.attendre(clic)
    assert navigateur.ouvertes() == [clic]
    assert autre.chargements("principal") == []
    assert lance.en_cours() and len(lance.fenetres()) == 1


def test_une_relance_ne_compose_pas_de_nouveau_le_lien_de_lancement(
        programme, utilisateur, instance, instances, panneau, ecran):
    """A restart (change of portal) does not dial the launch call link again."""
    autre = instances("autre.exemple.test")
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    inspecteur = Inspecteur()
    lance = programme.lancer(NUMERO_SURTAXE, env=inspecteur.env())
    instance.attendre_chargement()
    assert instance.invoquer("bureau_numero") == (True, "+33899123456")

    # A change of portal restarts the program.
    panneau.attendre_element().cliquer("Changer d'adresse du portail…")
    premiere = PremierePage(ecran, inspecteur, lance.fenetre())
    premiere.attendre(lambda focus, erreur, occupe, valeur: focus == "adresse",
                      quoi="le champ du portail")
    fin_journal = len(utilisateur.journal())
    premiere.taper("autre.exemple.test")
    lance.attendre_journal("^changement d'instance : relance$", apres=fin_journal)
    with copie_relancee(utilisateur, lance) as nouveau:
        arguments = pathlib.Path(f"/proc/{nouveau}/cmdline").read_bytes().split(b"\0")[1:-1]
        assert arguments == []
        autre.attendre_chargement()
        assert autre.invoquer("bureau_numero") == (True, None)


def test_une_page_ne_falsifie_ni_n_efface_le_journal(programme, utilisateur, instance):
    """A page can neither forge log lines nor wipe the log."""
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer()
    instance.attendre_chargement()
    lance.attendre_journal("^pont accordé à ")
    avant = utilisateur.journal()
    # The shell's signal to the page fails with the page's own text: lines of its choosing,
    # and enough of it to fill the log past its size limit.
    instance.executer_script(r"""
const texte = 'x\n1765843200 quitter\n\r\u001b[2K\u2028' + 'y'.repeat(600000);
window.dispatchEvent = () => { throw new Error(texte); };
""")
    cliquer_lien(lance, instance, "tel:0123456789")
    ligne = lance.attendre_journal("^signal au softphone impossible : ")
    assert ligne.message.startswith("signal au softphone impossible : erreur : Error: x\\n"
                                    "1765843200 quitter\\n\\r\\x1b[2K\\u2028yyy")
    assert ligne.message.endswith("y…") and len(ligne.message) < 400
    journal = utilisateur.journal()
    assert all(l.temps is not None for l in journal), journal
    assert [l.message for l in journal[:len(avant)]] == [l.message for l in avant]
    assert "quitter" not in [l.message for l in journal]


def test_un_flot_de_navigations_refusees_ne_vide_pas_le_journal(programme, utilisateur, instance):
    """A page flooding refused navigations cannot empty the log: they are merged into one line,
    then a count, a minute (then longer)."""
    # The diary of earlier days: 280 KB.
    anciennes = "".join(f"{1765843200 + i} démarrage 0.1.0 (linux), instance à saisir\n"
                        for i in range(5000))
    utilisateur.chemin_journal.parent.mkdir(parents=True)
    utilisateur.chemin_journal.write_text(anciennes, encoding="utf-8")
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer()
    instance.attendre_chargement()
    lance.attendre_journal("^pont accordé à ")
    avant = len(utilisateur.journal())
    # Each refusal quotes its scheme, cut at 300 characters: a line of 336 bytes. The engine lets
    # a page navigate about 20 times a second, so a minute of it is more than the log has left.
    schema = "x" * 300
    instance.executer_script("""
const lien = document.createElement('a');
document.body.appendChild(lien);
const fin = Date.now() + 65000;
for (let i = 0; Date.now() < fin; ++i) {
  lien.href = '%sx:' + i;
  lien.click();
  await new Promise((suite) => setTimeout(suite, 40));
}
""" % schema, secondes=120)
    refusee = f"navigation refusée ({schema}…)"
    messages = utilisateur.messages()[avant:]
    # The first line, then the first refusal after the minute lets the count out before itself.
    assert [m for m in messages if m == refusee] == [refusee, refusee], messages
    comptes = [re.fullmatch(re.escape(refusee) + r" \((\d+) fois de plus\)", m) for m in messages]
    comptes = [int(c.group(1)) for c in comptes if c]
    assert len(comptes) == 1, messages
    assert len(anciennes.encode()) + (comptes[0] + 1) * 336 > 512 * 1024, comptes
    assert utilisateur.chemin_journal.read_text(encoding="utf-8").startswith(anciennes)
    assert utilisateur.chemin_journal.stat().st_size < len(anciennes.encode()) + 16 * 1024


@pytest.mark.parametrize("existant", [False, True], ids=["cree", "ouvert_aux_autres"])
def test_le_journal_n_est_lisible_que_par_son_utilisateur(programme, utilisateur, instance,
                                                           existant):
    """The log is the user's alone: created 0600 in 0700 folders, and an existing log open to
    others is narrowed."""
    journal = utilisateur.chemin_journal
    if existant:
        journal.parent.mkdir(parents=True)
        journal.write_text("1765843200 quitter\n", encoding="utf-8")
        os.chmod(journal.parent.parent, 0o755)
        os.chmod(journal.parent, 0o777)
        os.chmod(journal, 0o644)
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer()
    lance.attendre_journal("^démarrage ")
    assert stat.S_IMODE(journal.stat().st_mode) == 0o600
    assert stat.S_IMODE(journal.parent.stat().st_mode) == 0o700
    if existant:
        assert utilisateur.messages()[0] == "quitter"
    else:
        assert stat.S_IMODE(journal.parent.parent.stat().st_mode) == 0o700


def test_un_flot_de_notifications_reste_borne(programme, utilisateur, instance, notifications):
    """A flood of test notifications reaches the desktop at a bounded pace, the rest refused, and a
    call right after it still notifies at once."""
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer("--minimise")
    instance.attendre_chargement()
    resultats = instance.executer_script("""
const essais = [];
for (let i = 0; i < 500; ++i) {
  essais.push(window.coque.invoke('bureau_essai_notification', {titre: 'Flot ' + i, corps: ''})
    .then(() => 'affichée', (e) => String(e)));
}
return await Promise.all(essais);
""", secondes=60)
    affichees = [r for r in resultats if r == "affichée"]
    assert 1 <= len(affichees) <= 5, resultats[:10]
    assert set(resultats) - {"affichée"} == {"notifications trop rapprochées"}
    assert len([n for n in notifications.notifications() if n.summary.startswith("Flot ")]) == len(
        affichees)
    assert instance.invoquer("bureau_appel_entrant", APPEL) == (True, None)
    notifications.attendre_notification(lambda n: n.summary == APPEL["titre"], 5)
    assert lance.en_cours()


def test_un_nom_de_marque_trop_long_est_coupe(programme, utilisateur, instance):
    """A brand name is cut to 64 characters, where it is stored and in the window title."""
    nom = "Télécom☎ " * 30
    instance.definir_marque(nom="Opérateur " + nom, icone="", icone_deposee=False)
    utilisateur.configurer(instance, marque=nom, fermeture_expliquee=True)
    # Held back, so that the window shows the title it was created with while the page loads.
    instance.definir("/telephone/", Reponse(200, PAGE_SOFTPHONE, "text/html; charset=utf-8",
                                            delai=4))
    lance = programme.lancer()
    fenetre = lance.fenetre()
    instance.attendre_requete("/telephone/")
    assert fenetre.etat().titre == nom[:64]
    reglages = utilisateur.attendre_reglages(lambda r: r["marque"].startswith("Opérateur"), 60)
    assert reglages["marque"] == ("Opérateur " + nom)[:64]


def test_une_marque_n_ecrit_que_du_texte_dans_la_zone_de_notification(
        programme, utilisateur, instance, panneau):
    """A brand name puts only plain text in the tray tooltip."""
    instance.definir_marque(nom="Télécom\n<b>Faux</b>\r\u0085\u2028 & Cie", icone="",
                            icone_deposee=False)
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    programme.lancer("--minimise")
    element = panneau.attendre_element()
    _, _, titre, texte = attendre(
        lambda: (lambda i: i if "Faux" in i[2] else None)(element.infobulle()), 30,
        "la marque dans l'infobulle")
    assert titre == "Télécom<b>Faux</b> & Cie"
    assert "\n" not in titre and "<" not in texte and not re.search(r"&(?!amp;|lt;|gt;)", texte)


def test_un_lien_mailto_ne_joint_aucun_fichier(programme, utilisateur, instance, navigateur):
    """A mailto: link attaches no file."""
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer()
    instance.attendre_chargement()
    cliquer_lien(lance, instance, "mailto:marie@exemple.test?attach=/etc/passwd"
                 "&subject=Bonjour&Attachment=~/.ssh/id_rsa&body=Salut")
    navigateur.attendre("mailto:marie@exemple.test?subject=Bonjour&body=Salut")
    assert navigateur.ouvertes() == ["mailto:marie@exemple.test?subject=Bonjour&body=Salut"]


def test_une_icone_de_4096_pixels_reste_petite_pour_le_panneau_et_les_appels(
        programme, utilisateur, instance, panneau, notifications):
    """A 4096-pixel operator icon reaches the panel at the sizes panels draw and calls still
    notify."""
    icone = png_uni(4096, 4096, (30, 136, 229, 255))
    assert len(icone) < 512 * 1024
    instance.definir_icone(icone)
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer("--minimise")
    instance.attendre_chargement()
    element = panneau.attendre_element()
    # Scaled down: the panel reads the operator's colour at each size, 128 pixels at most (the
    # application's own icon, shown until the operator's arrives, is transparent in that corner).
    image = attendre(lambda: (lambda i: i if i and i.pixel(10, 10) == (30, 136, 229, 255) else None)(
        element.image(128)), 60, "l'icône de l'opérateur réduite")
    assert image.hauteur == 128
    assert [(i.largeur, i.hauteur) for i in element.images()] == [
        (c, c) for c in (16, 22, 24, 32, 48, 64, 128)]
    assert instance.invoquer("bureau_appel_entrant", APPEL) == (True, None)
    recue = notifications.attendre_notification(lambda n: n.summary == APPEL["titre"], 10)
    assert set(recue.boutons) >= {"repondre", "refuser"}
    assert lance.en_cours()


# Other programs on the session bus ------------------------------------------------------------

NOM_BUS = "fr.telephone.bureau"
CHEMIN_BUS = "/fr/telephone/bureau"
INTERFACE_COPIE = "fr.telephone.bureau.InstanceUnique"


class _FauxTelephone(dbus.service.Object):
    """A program that takes the phone's name first and serves its hand-over method."""

    def __init__(self, connexion):
        super().__init__(connexion, CHEMIN_BUS)
        self.recus = []

    @dbus.service.method(INTERFACE_COPIE, in_signature="asss", out_signature="")
    def SecondeInstance(self, arguments, repertoire, jeton):
        self.recus.append([str(a) for a in arguments])


def test_un_programme_qui_prend_le_nom_du_telephone_ne_recoit_aucun_lien(
        programme, utilisateur, instance, bus):
    """A program that takes the phone's name on the bus first is handed no call link: the
    launch says so and ends."""
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)

    def usurper():
        connexion = bus.connexion_de_service()
        assert connexion.request_name(NOM_BUS, dbus.bus.NAME_FLAG_DO_NOT_QUEUE) == \
            dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER
        return connexion, _FauxTelephone(connexion)
    connexion, faux = bus.boucle.executer(usurper)
    bus.a_la_fin(lambda: bus.boucle.executer(connexion.close))

    lance = programme.lancer(NUMERO_SURTAXE)
    assert lance.attendre_fin(30) == 1, lance.erreurs()[-2000:]
    assert ("the name fr.telephone.bureau on the session bus is held by a process that is not "
            "this program") in lance.erreurs()
    assert utilisateur.messages() == [
        "lancement refusé : le nom fr.telephone.bureau sur le bus de session est tenu par le "
        "programme " + os.readlink("/proc/self/exe")]
    assert bus.boucle.executer(lambda: faux.recus) == []
    assert lance.fenetres() == [] and instance.chargements() == []


def test_un_programme_du_bus_ne_fait_pas_composer_le_telephone(
        programme, utilisateur, instance, bus):
    """Another program on the session bus cannot hand the running phone a call link; a second
    launch of the phone still does."""
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer()
    instance.attendre_chargement()
    lance.attendre_journal("^pont accordé à ")
    # As the program's own launch would send it: program path first, then the link.
    with pytest.raises(dbus.DBusException) as refus:
        bus.appeler(NOM_BUS, CHEMIN_BUS, INTERFACE_COPIE, "SecondeInstance",
                    ["/usr/bin/telephone-bureau", RENVOI], "/", "", signature="asss")
    assert refus.value.get_dbus_name() == "org.freedesktop.DBus.Error.AccessDenied"
    ligne = lance.attendre_journal("^lancement transmis refusé : ")
    assert ligne.message == "lancement transmis refusé : le programme " + os.readlink("/proc/self/exe")
    assert instance.invoquer("bureau_numero") == (True, None)
    assert instance.evenements() == []

    second = programme.lancer("tel:0123456789")
    assert second.attendre_fin(30) == 0
    lance.attendre_journal("^lien d'appel reçu$")
    assert instance.invoquer("bureau_numero") == (True, "0123456789")
    assert utilisateur.messages().count("lien d'appel reçu") == 1
