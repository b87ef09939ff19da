"""Launch at sign-in through the desktop's autostart entry: switched on by the first set-up only,
read and changed from the tray menu and by the softphone's command."""

import json
import os
import pathlib
import shlex

import conftest
from conftest import EXECUTABLE
from harnais.attente import attendre
from harnais.devtools import Inspecteur
from harnais.relance import copie_relancee
from test_zone_notification import PREMIERE_PAGE, Annonces, menu_vu

LANCER = "Lancer à l'ouverture de session"
LIGNE = "lancement à l'ouverture de session : "
ENTREE_VALIDE = ("[Desktop Entry]\nType=Application\nName=Téléphone\nExec=/usr/bin/true\n")


def chemin_entree(utilisateur):
    return utilisateur.config / "autostart" / "fr.telephone.bureau.desktop"


def cles_entree(utilisateur):
    """The keys of the [Desktop Entry] group."""
    cles, groupe = {}, None
    for ligne in chemin_entree(utilisateur).read_text(encoding="utf-8").splitlines():
        if ligne.startswith("["):
            groupe = ligne
        elif "=" in ligne and groupe == "[Desktop Entry]":
            cle, _, valeur = ligne.partition("=")
            cles[cle.strip()] = valeur.strip()
    return cles


def coche(element):
    return next(e[2] for e in menu_vu(element) if e != "—" and e[0] == LANCER)


def attendre_coche(element, valeur):
    attendre(lambda: coche(element) is valeur, 30, f"l'entrée « {LANCER} » cochée={valeur}")


def lignes_demarrage(utilisateur, apres=0):
    # A count of the page's merged toggles may come out a minute later, at any point of a test.
    return [m for m in utilisateur.messages()[apres:]
            if m.startswith(LIGNE) and not m.endswith(" fois de plus)")]




def configurer_depuis_la_premiere_page(inspecteur, adresse):
    """What the first-run page does when the user confirms an address. Not awaited: a set-up
    that succeeds navigates the page away before answering."""
    page = inspecteur.attendre_chargement(PREMIERE_PAGE)
    inspecteur.evaluer(page, f"window.coque.invoke('configurer_instance', "
                             f"{{adresse: {json.dumps(adresse)}}}); true")


def test_la_premiere_mise_en_service_inscrit_le_lancement_qui_reste_eteint_ensuite(
        programme, utilisateur, instance, instances, panneau):
    autre = instances("autre.exemple.test")
    inspecteur = Inspecteur()
    lance = programme.lancer(env=inspecteur.env())
    element = panneau.attendre_element()
    assert coche(element) is False
    assert not chemin_entree(utilisateur).exists()

    configurer_depuis_la_premiere_page(inspecteur, "portail.exemple.test")
    instance.attendre_chargement()
    lance.attendre_journal("^" + LIGNE + "oui$")
    assert utilisateur.reglages()["demarrage_initialise"] is True
    cles = cles_entree(utilisateur)
    assert cles["Type"] == "Application"
    # A sign-in starts this very program with the one argument --minimise.
    assert shlex.split(cles["Exec"]) == [os.path.realpath(EXECUTABLE), "--minimise"], cles
    assert cles.get("Hidden", "false") == "false"
    attendre_coche(element, True)
    assert instance.invoquer("bureau_demarrage") == (True, True)

    # The user turns it off from the tray.
    element.cliquer(LANCER)
    lance.attendre_journal("^" + LIGNE + "non$")
    assert not chemin_entree(utilisateur).exists()
    attendre_coche(element, False)
    assert instance.invoquer("bureau_demarrage", {"actif": None}) == (True, False)

    # Then sets up another portal: saved, the program starts again on it, and the option
    # stays off.
    fin_journal = len(utilisateur.journal())
    deja = len(panneau.enregistrements())
    element.cliquer("Changer d'adresse du portail…")
    configurer_depuis_la_premiere_page(inspecteur, "autre.exemple.test")
    lance.attendre_journal("^changement d'instance : relance$", apres=fin_journal)
    with copie_relancee(utilisateur, lance):
        utilisateur.attendre_journal(r"^démarrage .*, instance https://autre\.exemple\.test$",
                                     apres=fin_journal)
        autre.attendre_chargement()
        # The new process's icon, with the entry unticked.
        assert coche(panneau.attendre_element(30, apres=deja)) is False
        reglages = utilisateur.reglages()
        assert (reglages["instance"], reglages["demarrage_initialise"]) == (
            "https://autre.exemple.test", True)
        assert autre.invoquer("bureau_demarrage") == (True, False)
        assert not chemin_entree(utilisateur).exists()
        assert lignes_demarrage(utilisateur, fin_journal) == []


def test_le_softphone_et_le_menu_lisent_et_changent_l_inscription(programme, utilisateur,
                                                                   instance, panneau):
    utilisateur.configurer(instance, marque="Exemple Télécom")
    lance = programme.lancer("--minimise")
    instance.attendre_chargement()
    element = panneau.attendre_element()
    entree = chemin_entree(utilisateur)
    debut = len(utilisateur.journal())

    # Reading changes nothing and logs nothing.
    for arguments in ({}, {"actif": None}):
        assert instance.invoquer("bureau_demarrage", arguments) == (True, False), arguments
    # Removing an entry that does not exist is no error.
    assert instance.invoquer("bureau_demarrage", {"actif": False}) == (True, False)
    assert lignes_demarrage(utilisateur, debut) == [LIGNE + "non"]
    # Neither a text nor a number is a choice.
    for arguments in ({"actif": "oui"}, {"actif": 1}):
        ok, erreur = instance.invoquer("bureau_demarrage", arguments)
        assert not ok and isinstance(erreur, str) and erreur, (arguments, erreur)
    assert not entree.exists()

    assert instance.invoquer("bureau_demarrage", {"actif": True}) == (True, True)
    assert shlex.split(cles_entree(utilisateur)["Exec"])[1:] == ["--minimise"]
    attendre_coche(element, True)
    assert instance.invoquer("bureau_demarrage", {"actif": True}) == (True, True)

    # Two toggles from the tray come back to the start, with one log line each; the panel is
    # told of each new tick.
    annonces = Annonces(panneau.bus)
    debut = len(utilisateur.journal())
    for coche_attendue, mot in ((False, "non"), (True, "oui")):
        reperes = annonces.reperes()
        element.cliquer(LANCER)
        annonces.attendre(reperes, "menu")
        assert coche(element) is coche_attendue
        assert entree.exists() is coche_attendue
    lance.attendre_journal("^" + LIGNE + "oui$", apres=debut)
    assert lignes_demarrage(utilisateur, debut) == [LIGNE + "non", LIGNE + "oui"]
    assert instance.invoquer("bureau_demarrage") == (True, True)

    # The desktop's own settings switch the entry off: the program sees it off, and the
    # tray entry then switches it on again.
    for desactivee in ("Hidden=true", "X-GNOME-Autostart-enabled=false"):
        entree.write_text(ENTREE_VALIDE + desactivee + "\n", encoding="utf-8")
        assert instance.invoquer("bureau_demarrage") == (True, False), desactivee
        debut = len(utilisateur.journal())
        element.cliquer(LANCER)
        lance.attendre_journal("^" + LIGNE + "oui$", apres=debut)
        assert instance.invoquer("bureau_demarrage") == (True, True), desactivee
        assert shlex.split(cles_entree(utilisateur)["Exec"])[1:] == ["--minimise"]

    # The folder cannot hold the entry: the failure is logged and returned, nothing changes.
    entree.unlink()
    entree.parent.rmdir()
    entree.parent.write_text("pas un dossier\n", encoding="utf-8")
    debut = len(utilisateur.journal())
    ok, erreur = instance.invoquer("bureau_demarrage", {"actif": True})
    assert not ok and isinstance(erreur, str) and erreur, erreur
    assert lignes_demarrage(utilisateur, debut) == [LIGNE + erreur]
    assert lance.en_cours()


def test_l_ouverture_de_session_lance_le_programme_cache_meme_dans_un_chemin_a_espaces(
        programme, utilisateur, instance, panneau, tmp_path, monkeypatch):
    # Installed under a folder whose name needs quoting and escaping in a desktop entry.
    copie = tmp_path / "Mon Téléphone 100%" / "telephone-bureau"
    copie.parent.mkdir()
    copie.write_bytes(pathlib.Path(EXECUTABLE).read_bytes())
    copie.chmod(0o755)
    monkeypatch.setattr(conftest, "EXECUTABLE", copie)
    utilisateur.configurer(instance, marque="Exemple Télécom")
    lance = programme.lancer()
    lance.fenetre()
    assert instance.invoquer("bureau_demarrage", {"actif": True}) == (True, True)
    panneau.attendre_element().cliquer("Quitter")
    assert lance.attendre_fin(30) == 0

    # What a desktop session runs at sign-in: the Exec line, its field-code escape undone.
    commande = [mot.replace("%%", "%") for mot in shlex.split(cles_entree(utilisateur)["Exec"])]
    assert commande == [str(copie), "--minimise"]
    debut = len(utilisateur.journal())
    deja = len(panneau.enregistrements())
    session = programme.lancer(*commande[1:])
    instance.attendre_chargement(apres=1)
    session.attendre_journal("^pont accordé à ", apres=debut)
    assert not any(f.etat().visible for f in session.fenetres())
    # Its tray entry shows the registration that started it.
    assert coche(panneau.attendre_element(30, apres=deja)) is True
    assert session.en_cours()
