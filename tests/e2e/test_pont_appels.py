"""Incoming calls through the real bridge: the window comes forward and asks for attention, the
desktop's notification server gets the page's texts with answer and refuse actions, and a press
on an action reaches the page as a coque-bureau event."""

import subprocess

from harnais.attente import attendre

APPEL = {"titre": "Appel de Marie Curie", "corps": "06 12 34 56 78\nStandard",
         "repondre": "Répondre", "refuser": "Refuser"}
REPONDRE = {"action": "repondre", "type": "action"}


def _softphone(programme, utilisateur, instance, *arguments):
    utilisateur.configurer(instance, marque="Exemple Télécom", fermeture_expliquee=True)
    lance = programme.lancer(*arguments)
    instance.attendre_chargement()
    return lance


def _regarder_ailleurs(instance, autre_fenetre):
    """The user turns to another program; the page's document.hasFocus() tells when the program
    has taken note (Qt waits a moment after a focus loss before it deactivates the window)."""
    autre_fenetre.activer()
    autre_fenetre.attendre(lambda e: e.active, 10, "l'autre programme actif")
    attendre(lambda: instance.executer_script("return !document.hasFocus()"), 10,
             "la fenêtre du programme inactive")


def _appel(instance, **textes):
    assert instance.invoquer("bureau_appel_entrant", dict(APPEL, **textes)) == (True, None)


def test_un_appel_fenetre_cachee_la_montre_et_notifie_avec_les_textes_de_la_page(
        programme, utilisateur, instance, notifications):
    lance = _softphone(programme, utilisateur, instance, "--minimise")
    assert not any(f.etat().visible for f in lance.fenetres())

    _appel(instance)

    fenetre = lance.fenetre(30)
    fenetre.attendre(lambda e: e.visible and not e.minimisee, 10, "la fenêtre au premier plan")
    notification = notifications.attendre_notification()
    assert (notification.app_name, notification.summary, notification.body) == (
        "Téléphone", APPEL["titre"], APPEL["corps"])
    assert notification.actions == ["default", "", "repondre", "Répondre", "refuser", "Refuser"]
    assert (notification.urgence, notification.types_hints["urgency"]) == (2, "y")
    assert notification.expire_timeout == 0  # stays until the call is answered or over
    assert notification.hints.get("suppress-sound") is True
    assert not {"sound-file", "sound-name"} & set(notification.hints)
    # Tied to the installed application, as a call.
    assert (notification.app_icon, notification.hints.get("desktop-entry"),
            notification.hints.get("category")) == (
        "fr.telephone.bureau", "fr.telephone.bureau", "call.incoming")
    lance.attendre_journal("^notification d'appel affichée$")
    # The user closes the window (to the notification area) and answers from the notification.
    fenetre.fermer()
    fenetre.attendre(lambda e: not e.visible, 10, "la fenêtre cachée")

    avant = len(utilisateur.journal())
    notifications.invoquer_action(notification.id, "repondre")
    lance.attendre_journal("^notification : repondre$", apres=avant)
    notifications.attendre_fermeture_demandee(notification.id)
    assert instance.attendre_evenement(REPONDRE) == REPONDRE
    assert instance.evenements() == [REPONDRE]
    fenetre.attendre(lambda e: e.visible and not e.minimisee and not e.attention, 10,
                     "la fenêtre montrée, sans demande d'attention")


def test_un_appel_sous_les_yeux_de_l_utilisateur_ne_notifie_pas(programme, utilisateur, instance,
                                                                notifications):
    lance = _softphone(programme, utilisateur, instance)
    fenetre = lance.fenetre()
    fenetre.activer()
    fenetre.attendre(lambda e: e.active, 10, "la fenêtre active")

    _appel(instance)
    # The notification would have been sent before the command answered.
    assert notifications.notifications() == []
    assert "notification d'appel affichée" not in utilisateur.messages()
    assert fenetre.etat().visible


def test_un_second_appel_remplace_le_premier_et_la_fin_d_appel_le_ferme(
        programme, utilisateur, instance, notifications, autre_fenetre):
    lance = _softphone(programme, utilisateur, instance)
    fenetre = lance.fenetre()
    _regarder_ailleurs(instance, autre_fenetre)

    _appel(instance, titre="Appel de Marie")
    premiere = notifications.attendre_notification()
    fenetre.attendre(lambda e: e.visible and e.active, 10, "la fenêtre au premier plan")
    _regarder_ailleurs(instance, autre_fenetre)
    _appel(instance, titre="Appel de Pierre")
    seconde = notifications.attendre_notification(apres=1)
    assert (premiere.summary, seconde.summary) == ("Appel de Marie", "Appel de Pierre")
    notifications.attendre_fermeture_demandee(premiere.id)
    assert notifications.affichees() == {seconde.id}

    assert instance.invoquer("bureau_fin_appel") == (True, None)
    notifications.attendre_fermeture_demandee(seconde.id)
    assert notifications.fermetures_demandees() == [premiere.id, seconde.id]
    # Nothing was pressed: the page heard nothing.
    assert instance.evenements() == []


# (case, title sent, body sent, expected summary, expected body)
TEXTES = [
    ("titre_de_200_caracteres", "é" * 80 + "x" * 120, "corps", "é" * 80 + "x" * 40, "corps"),
    ("caracteres_xml", "Marie <Curie> & \"fils\" l'aîné", "<b>06</b> & co",
     "Marie <Curie> & \"fils\" l'aîné", "<b>06</b> & co"),
    ("caractere_d_echappement", "Ma\x1brie\x7f", "ligne 1\nligne\t2\x1b", "Marie",
     "ligne 1\nligne\t2"),
]


def test_les_textes_de_l_appel_arrivent_tels_que_la_page_les_donne(programme, utilisateur, instance,
                                                                   notifications):
    lance = _softphone(programme, utilisateur, instance, "--minimise")
    fenetre = None
    for numero, (cas, titre, corps, resume, texte) in enumerate(TEXTES):
        if fenetre is not None:
            fenetre.minimiser()
            fenetre.attendre(lambda e: e.minimisee, 10, "la fenêtre réduite")
        _appel(instance, titre=titre, corps=corps)
        recue = notifications.attendre_notification(apres=numero)
        assert (recue.summary, recue.body) == (resume, texte), cas
        fenetre = fenetre or lance.fenetre(30)
        assert instance.invoquer("bureau_fin_appel") == (True, None)


def test_une_fenetre_qui_ne_peut_venir_devant_demande_l_attention_jusqu_a_la_fin_de_l_appel(
        programme, utilisateur, instance, notifications, ecran):
    lance = _softphone(programme, utilisateur, instance)
    fenetre = lance.fenetre()
    # The user works on another desktop: the window manager keeps the window where it is.
    bureau = lambda n: subprocess.run(["xdotool", "set_desktop", str(n)], env=ecran.env, check=True)
    bureau(1)
    try:
        fenetre.attendre(lambda e: not e.visible, 10, "la fenêtre hors de vue")
        attendre(lambda: instance.executer_script("return !document.hasFocus()"), 10,
                 "la fenêtre du programme inactive")
        _appel(instance)
        notification = notifications.attendre_notification()
        fenetre.attendre(lambda e: e.attention, 10, "la demande d'attention")

        assert instance.invoquer("bureau_fin_appel") == (True, None)
        notifications.attendre_fermeture_demandee(notification.id)
        # Nothing else would take the request back while the window stays out of sight.
        etat = fenetre.attendre(lambda e: not e.attention, 10, "la demande d'attention retirée")
        assert not etat.visible
    finally:
        bureau(0)
