"""Start-up: the first page, the start-up log line, the window title, --minimise and the
hand-over of a second launch."""

import os
import signal

import pytest

from harnais.attente import attendre
from harnais.instance import Reponse
from harnais.png import Image

# The harness page under the softphone's address, by hand so that its answer can be held back.
PAGE_SOFTPHONE = ('<!doctype html><html lang="fr" data-role="principal"><head><meta charset="utf-8">'
                  '<title>Softphone de test</title><script src="/test/harnais.js"></script></head>'
                  '<body><h1>Softphone de test</h1></body></html>').encode()


def _peinte(lance, fenetre, nom):
    """Waits until most of the window's area on screen is painted (not the black root)."""
    x, y, largeur, hauteur = fenetre.etat().geometrie

    def peinte():
        image = Image.lire(lance.capture(nom)).recadrer(x, y, largeur, hauteur)
        couleurs = image.couleurs()
        peints = sum(n for couleur, n in couleurs.items() if couleur[:3] != (0, 0, 0))
        return len(couleurs) > 2 and peints > largeur * hauteur // 2
    attendre(peinte, 60, "la première page peinte à l'écran")


@pytest.mark.parametrize("langue", [("fr_FR.UTF-8", "fr_FR:fr"), ("en_GB.UTF-8", "en_GB:en")])
def test_le_premier_lancement_montre_la_premiere_page(programme, utilisateur, dossier_rapport,
                                                     langue):
    utilisateur.definir_langue(*langue)
    lance = programme.lancer()
    fenetre = lance.fenetre()
    # The first-run page's own title is French in both languages; in English it replaces the
    # window's "Phone".
    fenetre.attendre(lambda e: e.titre == "Téléphone", 60, "le titre de la première page")
    lance.attendre_journal(r"^démarrage ")
    assert utilisateur.messages()[0] == "démarrage 0.1.0 (linux), instance à saisir"
    assert not any(m.startswith("pont accordé") for m in utilisateur.messages())
    etat = fenetre.etat()
    assert etat.visible and not etat.minimisee
    assert etat.geometrie[2:] == (1100, 760)
    _peinte(lance, fenetre, "premiere-page")
    assert (dossier_rapport / "premiere-page.png").stat().st_size > 0


def test_une_instance_enregistree_ouvre_le_softphone_sous_le_nom_de_la_marque(
        programme, utilisateur, instance):
    utilisateur.configurer(instance, marque="Exemple Télécom")
    # Held back, so that the window shows the title it was created with while the page loads.
    instance.definir("/telephone/", Reponse(200, PAGE_SOFTPHONE, "text/html; charset=utf-8", delai=4))
    lance = programme.lancer()
    fenetre = lance.fenetre()
    instance.attendre_requete("/telephone/")
    assert fenetre.etat().titre == "Exemple Télécom"

    lance.attendre_journal(r"^pont accordé à ")
    messages = utilisateur.messages()
    assert messages[0] == "démarrage 0.1.0 (linux), instance https://portail.exemple.test"
    assert [m for m in messages if m.startswith("pont accordé")] == [
        "pont accordé à https://portail.exemple.test"]

    chargement = instance.attendre_chargement()
    assert chargement["href"] == "https://portail.exemple.test/telephone/"
    assert (chargement["coque"], chargement["invoke"]) == ("object", "function")
    fenetre.attendre(lambda e: e.titre == "Softphone de test", 30, "le titre du document")
    for titre in ("Appel de Marie ☎", "Softphone — 2 appels manqués"):
        instance.definir_titre(titre)
        fenetre.attendre(lambda e: e.titre == titre, 30, f"le titre {titre!r}")


def test_minimise_cree_la_fenetre_cachee_et_un_second_lancement_la_montre(
        programme, utilisateur, instance):
    utilisateur.configurer(instance, marque="Exemple Télécom")
    lance = programme.lancer("--minimise")
    # The page loads and runs although nothing is shown.
    instance.attendre_requete("/telephone/")
    instance.attendre_chargement()
    lance.attendre_journal(r"^pont accordé à ")
    assert not any(f.etat().visible for f in lance.fenetres())

    second = programme.lancer()
    assert second.attendre_fin(30) == 0
    fenetre = lance.fenetre(30)
    assert fenetre.etat().visible and not fenetre.etat().minimisee
    # The running page is shown as it was: not reloaded.
    assert len(instance.chargements()) == 1
    assert "lien d'appel reçu" not in utilisateur.messages()

    troisieme = programme.lancer("tel:+33 1 23 45 67 89")
    assert troisieme.attendre_fin(30) == 0
    lance.attendre_journal(r"^lien d'appel reçu$")
    assert instance.attendre_evenement({"type": "composer"}) == {"type": "composer"}
    assert instance.invoquer("bureau_numero") == (True, "+33123456789")
    assert instance.invoquer("bureau_numero") == (True, None)

    # Neither later launch ran the set-up step, and no number was written down.
    messages = utilisateur.messages()
    assert [m for m in messages if m.startswith("démarrage")] == [messages[0]]
    assert not any("123" in m for m in messages)
    assert lance.en_cours()


def test_un_second_lancement_sans_reponse_de_la_copie_en_cours_s_arrete(
        programme, utilisateur, instance, bus):
    utilisateur.configurer(instance, marque="Exemple Télécom")
    lance = programme.lancer()
    instance.attendre_chargement()
    lance.fenetre(30)
    proprietaire = bus.appeler("org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "GetNameOwner", "fr.telephone.bureau")
    # The running copy keeps its name but cannot answer: its main process is stopped.
    os.kill(lance.pid, signal.SIGSTOP)
    try:
        second = programme.lancer("tel:+33 1 23 45 67 89")
        code = second.attendre_fin(60)
        assert code > 0, (code, second.erreurs()[-2000:])
        assert "another copy is running but did not answer" in second.erreurs()
        # It never became a copy: no window, no name, no start-up line of its own.
        assert second.fenetres() == []
        assert [m for m in utilisateur.messages() if m.startswith("démarrage")] == [
            utilisateur.messages()[0]]
        assert bus.appeler("org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "GetNameOwner",
                           "fr.telephone.bureau") == proprietaire
    finally:
        os.kill(lance.pid, signal.SIGCONT)
    # The running copy goes on as the only one (the link it then finds in its queue is taken once).
    ok, _ = instance.invoquer("bureau_numero")
    assert ok and lance.en_cours()
    assert len(lance.fenetres()) == 1
