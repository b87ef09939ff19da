"""The softphone's commands through the real bridge, called by the instance's page: state reports
and their bounds, call links waiting for the page, the account language, the test notification."""

import json

from sources_programme import ORIGINE_IPC


ETAT_PRET = {"ligne": "pret", "manques": 4294967295, "en_appel": False}

# The page's own JSON cannot write 3.0 (JSON.stringify gives 3), but any page can send that text
# to the bridge's transport itself.
APPEL_BRUT = """
return await new Promise((fin) => {
  const requete = new XMLHttpRequest();
  requete.onload = () => fin(JSON.parse(requete.responseText));
  requete.onerror = () => fin('refusé');
  requete.open('GET', ORIGINE_IPC + '/' + %s + '?' + encodeURIComponent(%s));
  requete.send();
});
""".replace("ORIGINE_IPC", json.dumps(ORIGINE_IPC))

# Arguments that must fail without changing the state (a valid call would change the status).
ETATS_REFUSES = [
    ("au_dessus_de_32_bits", {"ligne": "hors_ligne", "manques": 4294967296, "en_appel": True}),
    ("negatif", {"ligne": "hors_ligne", "manques": -1, "en_appel": True}),
    ("fraction", {"ligne": "hors_ligne", "manques": 2.5, "en_appel": True}),
    ("sans_en_appel", {"ligne": "hors_ligne", "manques": 1}),
    ("en_appel_null", {"ligne": "hors_ligne", "manques": 1, "en_appel": None}),
    ("ligne_nombre", {"ligne": 4, "manques": 1, "en_appel": True}),
]


def _softphone(programme, utilisateur, instance, *arguments):
    utilisateur.configurer(instance, marque="Exemple Télécom")
    lance = programme.lancer(*arguments)
    instance.attendre_chargement()
    return lance


def _haut_du_menu(element):
    return [e.libelle for e in element.menu().a_plat()][:2]


def test_bureau_etat_refuse_ce_qui_sort_de_ses_bornes_sans_toucher_l_etat(
        programme, utilisateur, instance, panneau):
    _softphone(programme, utilisateur, instance)
    element = panneau.attendre_element()
    assert instance.invoquer("bureau_etat", ETAT_PRET) == (True, None)
    attendu = ["Inscrit : prêt à recevoir les appels", "4294967295 appels manqués"]
    assert _haut_du_menu(element) == attendu

    for cas, arguments in ETATS_REFUSES:
        ok, erreur = instance.invoquer("bureau_etat", arguments)
        assert not ok and isinstance(erreur, str) and erreur, (cas, erreur)
    brut = '{"ligne":"hors_ligne","manques":3.0,"en_appel":true}'
    reponse = instance.executer_script(APPEL_BRUT % (json.dumps("bureau_etat"), json.dumps(brut)))
    assert reponse["ok"] is False and isinstance(reponse["erreur"], str), reponse
    # A name in another case is no command at all.
    ok, erreur = instance.invoquer("bureau_Etat", ETAT_PRET)
    assert not ok and isinstance(erreur, str) and erreur
    assert _haut_du_menu(element) == attendu


def test_un_lien_d_une_seconde_ouverture_est_signale_puis_pris_une_fois(programme, utilisateur,
                                                                        instance):
    lance = _softphone(programme, utilisateur, instance)
    seconde = programme.lancer("tel:+33 1 23 45 67 89")
    assert seconde.attendre_fin(30) == 0

    assert instance.attendre_evenement() == {"type": "composer"}
    lance.attendre_journal("^lien d'appel reçu$")
    assert instance.invoquer("bureau_numero") == (True, "+33123456789")
    assert instance.invoquer("bureau_numero") == (True, None)
    assert instance.evenements() == [{"type": "composer"}]
    assert not any("123456789" in m for m in utilisateur.messages())


def test_un_lien_de_lancement_attend_la_page_sans_bruit(programme, utilisateur, instance):
    lance = _softphone(programme, utilisateur, instance, "tel:0123456789;phone-context=+33")
    assert instance.invoquer("bureau_numero") == (True, "+33123456789")
    assert instance.invoquer("bureau_numero") == (True, None)
    assert instance.evenements() == []
    assert "lien d'appel reçu" not in utilisateur.messages()
    assert lance.en_cours()


def test_la_langue_du_compte_est_retenue_et_traduit_la_zone_de_notification(
        programme, utilisateur, instance, panneau):
    lance = _softphone(programme, utilisateur, instance)
    element = panneau.attendre_element()
    assert "Ouvrir" in [e.libelle for e in element.menu().a_plat()]

    for illisible in ("fr-FR", "français", ""):
        assert instance.invoquer("bureau_langue", {"langue": illisible}) == (True, None)
    assert utilisateur.reglages()["langue"] is None

    assert instance.invoquer("bureau_langue", {"langue": "en"}) == (True, None)
    lance.attendre_journal("^langue du compte : en$")
    assert utilisateur.reglages()["langue"] == "en"
    libelles = [e.libelle for e in element.menu().a_plat()]
    assert "Open" in libelles and "Change portal address…" in libelles, libelles
    # The same language again changes nothing and logs nothing.
    nombre = len(utilisateur.journal())
    assert instance.invoquer("bureau_langue", {"langue": " EN "}) == (True, None)
    assert len(utilisateur.journal()) == nombre


def test_la_notification_d_essai_atteint_le_serveur_ou_rend_son_erreur(programme, utilisateur,
                                                                       instance, notifications):
    _softphone(programme, utilisateur, instance)
    essai = {"titre": "Essai <1> & \"2\"", "corps": "Ça sonne\nbien"}
    assert instance.invoquer("bureau_essai_notification", essai) == (True, None)
    recue = notifications.attendre_notification()
    assert (recue.app_name, recue.summary, recue.body) == ("Téléphone", "Essai <1> & \"2\"",
                                                           "Ça sonne\nbien")
    assert notifications.fermetures_demandees() == []

    notifications.erreur_notify = "org.freedesktop.DBus.Error.Failed"
    ok, erreur = instance.invoquer("bureau_essai_notification", {"titre": "Essai", "corps": "2"})
    assert (ok, erreur) == (False, "notification refused by the test")
    ok, erreur = instance.invoquer("bureau_essai_notification", {"titre": "Essai"})
    assert not ok and isinstance(erreur, str)
    assert len(notifications.notifications()) == 1
