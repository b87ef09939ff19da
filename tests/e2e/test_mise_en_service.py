"""Setting the portal up from the first-run page, typed as a person types, and the operator's icon
that the brand refresh fetches from the instance."""

import re
import subprocess
import time

import pytest

from harnais.attente import attendre, delai
from harnais.devtools import Inspecteur
from harnais.relance import copie_relancee
from harnais.instance import Reponse
from harnais.png import Image, png_uni
from sources_programme import ERREURS_PREMIERE

PREMIERE_PAGE = "coque://local/index.html"
PORTAIL = "https://portail.exemple.test"
AUTRE = "https://autre.exemple.test"

# The page's sentence for each failure code, in the language of the tests' sessions.
PHRASES = ERREURS_PREMIERE["fr"]

ETAT_FORMULAIRE = ("[document.activeElement && document.activeElement.id, "
                   "document.getElementById('erreur').textContent, "
                   "document.getElementById('valider').disabled, "
                   "document.getElementById('adresse').value]")

# Every sentence the error line shows, in order: a new one is told from the last one even when
# both are the same text.
PHRASES_MONTREES = """(() => {
  if (!window.phrasesMontrees) {
    window.phrasesMontrees = [];
    const ligne = document.getElementById('erreur');
    new MutationObserver(() => {
      if (ligne.textContent) window.phrasesMontrees.push(ligne.textContent);
    }).observe(ligne, {childList: true, characterData: true, subtree: true});
  }
  return window.phrasesMontrees;
})()"""


class PremierePage:
    """The first-run page of one run: the keyboard of the screen, the page read through the
    engine's inspector."""

    def __init__(self, ecran, inspecteur, fenetre):
        self.ecran, self.inspecteur, self.fenetre = ecran, inspecteur, fenetre

    def etat(self):
        page = self.inspecteur.attendre_page(PREMIERE_PAGE)
        return self.inspecteur.evaluer(page, ETAT_FORMULAIRE)

    def attendre(self, condition, secondes=30, quoi="un état du formulaire"):
        vu = []

        def lire():
            try:
                vu[:] = [self.etat()]
            except (AssertionError, OSError):
                return None
            return vu[0] if condition(*vu[0]) else None
        return attendre(lire, secondes, lambda: f"{quoi} (dernier état : {vu})")

    def phrases(self):
        page = self.inspecteur.attendre_page(PREMIERE_PAGE)
        return self.inspecteur.evaluer(page, PHRASES_MONTREES)

    def taper(self, texte):
        """Focus on the field (the page gives it), select what it holds, type, press Enter.
        Returns the moment of the Enter key."""
        self.attendre(lambda focus, erreur, occupe, valeur: focus == "adresse" and not occupe,
                      quoi="le champ prêt à la saisie")
        self.phrases()
        self.fenetre.activer()
        self.fenetre.attendre(lambda e: e.active, 10, "la fenêtre active")
        self._xdotool("key", "--clearmodifiers", "ctrl+a")
        self._xdotool("type", "--clearmodifiers", "--delay", "15", texte)
        self.attendre(lambda focus, erreur, occupe, valeur: valeur == texte,
                      quoi=f"le texte « {texte} » dans le champ")
        self._xdotool("key", "--clearmodifiers", "Return")
        return time.monotonic()

    def attendre_erreur(self, apres, secondes=30):
        """The sentence shown on the error line after the first `apres` ones, once the check is
        over (button enabled again)."""
        vu = []

        def lire():
            try:
                vu[:] = [self.phrases(), self.etat()]
            except (AssertionError, OSError):
                return None
            phrases, (_, _, occupe, _) = vu
            return phrases[apres:] and not occupe and phrases[-1]
        return attendre(lire, secondes, lambda: f"une phrase d'erreur (vu : {vu})")

    def _xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], env=self.ecran.env, check=True)


def ouvrir_premiere_page(programme, ecran, *arguments):
    inspecteur = Inspecteur()
    lance = programme.lancer(*arguments, env=inspecteur.env())
    fenetre = lance.fenetre()
    inspecteur.attendre_chargement(PREMIERE_PAGE)
    return lance, PremierePage(ecran, inspecteur, fenetre)


# Set-up ------------------------------------------------------------------------------------------


def test_une_adresse_tapee_met_le_portail_en_service(programme, utilisateur, instance, ecran):
    lance, premiere = ouvrir_premiere_page(programme, ecran)
    assert utilisateur.reglages() is None

    premiere.taper("portail.exemple.test/accueil?onglet=2#haut")

    assert instance.attendre_chargement()["href"] == instance.adresse_telephone
    marque = instance.requetes("/api/v1/marque")[0]
    assert marque.entetes["accept"] == "application/json"
    assert marque.entetes["user-agent"] == "Telephone-bureau/0.1.0"
    reglages = utilisateur.reglages()
    assert (reglages["instance"], reglages["marque"], reglages["demarrage_initialise"]) == (
        PORTAIL, "Exemple Télécom", True)
    lance.attendre_journal("^pont accordé à https://portail\\.exemple\\.test$")
    messages = utilisateur.messages()
    attendus = ["instance configurée : https://portail.exemple.test",
                "lancement à l'ouverture de session : oui",
                "pont accordé à https://portail.exemple.test"]
    assert [m for m in messages if m in attendus] == attendus, messages
    entree = utilisateur.config / "autostart" / "fr.telephone.bureau.desktop"
    execution = re.search(r"^Exec=(.*)$", entree.read_text(), re.M)
    assert execution and execution[1].split()[-1] == "--minimise", entree.read_text()

    # The brand refresh that follows the set-up fetches the operator's icon.
    attendre(lambda: utilisateur.icone() == png_uni(), 30, "l'icône de l'opérateur enregistrée")


def _redirection(instance, instances):
    instance.definir_marque(reponse=Reponse.redirection(PORTAIL + "/ailleurs/marque"))
    return PORTAIL


def _page_html(instance, instances):
    instance.definir_marque(reponse=Reponse(200, b"<!doctype html><title>Portail</title>",
                                            "text/html; charset=utf-8"))
    return "portail.exemple.test"


def _fiche_invalide(instance, instances):
    instance.definir_marque(reponse=Reponse.json({"nom": "Exemple Télécom", "icone": None}))
    return "portail.exemple.test/"


def _certificat_expire(instance, instances):
    instances("autre.exemple.test", certificat="expire")
    return AUTRE


def _serveur_muet(instance, instances):
    instance.definir_marque(reponse=Reponse.json({"nom": "Lent", "icone": ""}, delai=20))
    return "portail.exemple.test"


# (what the user types, or a function preparing the instances and returning it; code)
ECHECS = [
    ("http://portail.exemple.test", "pas_https"),
    ("portail", "hote_incomplet"),
    (_redirection, "pas_une_instance"),
    (_page_html, "pas_une_instance"),
    (_fiche_invalide, "pas_une_instance"),
    (_certificat_expire, "injoignable"),
    (_serveur_muet, "injoignable"),
]


def test_chaque_echec_de_la_mise_en_service_s_affiche_en_clair(programme, utilisateur, instance,
                                                               instances, ecran):
    lance, premiere = ouvrir_premiere_page(programme, ecran)
    for numero, (saisie, code) in enumerate(ECHECS):
        texte = saisie(instance, instances) if callable(saisie) else saisie
        debut = premiere.taper(texte)
        phrase = premiere.attendre_erreur(apres=numero)
        duree = time.monotonic() - debut
        assert phrase == PHRASES[code], (texte, code, phrase)
        assert len(premiere.phrases()) == numero + 1
        if saisie is _serveur_muet:
            # The client gives up after its 10-second limit, not before, not much later.
            assert 9.5 <= duree <= delai(12.5), duree
    assert [r.chemin for r in instance.requetes()] == ["/api/v1/marque"] * 4
    assert instance.echecs_tls() == []
    assert utilisateur.reglages() is None
    assert not [m for m in utilisateur.messages()
                if m.startswith(("instance configurée", "pont accordé", "lancement à"))]
    assert lance.en_cours()




def test_un_autre_portail_relance_le_programme_sur_la_nouvelle_instance(
        programme, utilisateur, instance, instances, panneau, ecran):
    autre = instances("autre.exemple.test")
    autre.definir_marque(nom="Autre Télécom")
    lance, premiere = ouvrir_premiere_page(programme, ecran)
    premiere.taper("portail.exemple.test")
    instance.attendre_chargement()

    # The tray's portal entry opens the first-run page again, holding the current portal.
    panneau.attendre_element().cliquer("Changer d'adresse du portail…")
    premiere.attendre(lambda focus, erreur, occupe, valeur: (focus, valeur) == ("adresse", PORTAIL),
                      quoi="le portail actuel dans le champ")
    fin_journal = len(utilisateur.journal())
    premiere.taper("autre.exemple.test")

    lance.attendre_journal("^changement d'instance : relance$", apres=fin_journal)
    with copie_relancee(utilisateur, lance):
        utilisateur.attendre_journal(
            "^démarrage 0\\.1\\.0 \\(linux\\), instance https://autre\\.exemple\\.test$", 30,
            apres=fin_journal)
        assert autre.attendre_chargement()["href"] == autre.adresse_telephone
        reglages = utilisateur.reglages()
        assert (reglages["instance"], reglages["marque"], reglages["demarrage_initialise"]) == (
            AUTRE, "Autre Télécom", True)
        apres = utilisateur.messages()[fin_journal:]
        attendus = ["instance configurée : https://autre.exemple.test",
                    "changement d'instance : relance",
                    "démarrage 0.1.0 (linux), instance https://autre.exemple.test",
                    "pont accordé à https://autre.exemple.test"]
        assert [m for m in apres if m in attendus] == attendus, apres
        # Launch at sign-in is switched on by the first set-up only.
        assert not any(m.startswith("lancement à l'ouverture de session") for m in apres), apres


# Operator icon ------------------------------------------------------------------------------------

PNG = png_uni(32, 32, (200, 30, 40, 255))


def _complete(taille):
    """A valid PNG padded after its end to exactly `taille` bytes."""
    return PNG + b"\0" * (taille - len(PNG))


# (case, brand icon address, served path, body, Content-Type, accepted)
ICONES = [
    ("relative", "icones/operateur.png", "/icones/operateur.png", PNG, "image/png", True),
    ("absolue", PORTAIL + ":443/icone.png?v=2", "/icone.png", PNG, "image/png", True),
    ("type_avec_parametre", "/icone.png", "/icone.png", PNG, "image/png; charset=x", True),
    ("type_en_capitales", "/icone.png", "/icone.png", PNG, "IMAGE/PNG", False),
    ("jpeg", "/icone.png", "/icone.png", PNG, "image/jpeg", False),
    ("512_kio", "/icone.png", "/icone.png", _complete(524288), "image/png", True),
    ("512_kio_plus_un", "/icone.png", "/icone.png", _complete(524289), "image/png", False),
]


@pytest.mark.parametrize("cas, adresse, chemin, corps, genre, acceptee", ICONES,
                         ids=[c[0] for c in ICONES])
def test_l_icone_de_l_operateur_n_est_prise_que_conforme(programme, utilisateur, instance, panneau,
                                                         cas, adresse, chemin, corps, genre,
                                                         acceptee):
    instance.definir_marque(icone=adresse, icone_deposee=True)
    instance.definir_icone(corps, type=genre, chemin=chemin)
    utilisateur.configurer(instance)  # no brand name yet: the refresh's redraw shows it
    lance = programme.lancer()

    requete = instance.attendre_requete(chemin)
    assert "accept" not in requete.entetes
    assert requete.entetes["user-agent"] == "Telephone-bureau/0.1.0"
    # The tooltip takes the brand name in the redraw that ends the refresh, icon decided.
    element = panneau.attendre_element()
    attendre(lambda: "Exemple Télécom" in element.infobulle()[2], 30,
             "la fin du rafraîchissement")
    if acceptee:
        assert utilisateur.icone() == corps
        assert Image.lire_octets(utilisateur.icone()).pixel(0, 0) == (200, 30, 40, 255)
    else:
        assert utilisateur.icone() is None
    assert lance.en_cours()


def _requetes_du_programme(instance):
    """What the program itself asked the instance: the softphone page, which the engine loads
    meanwhile (sooner or later), left out."""
    return [r.chemin for r in instance.requetes() if not r.chemin.startswith("/telephone/")]


def test_une_icone_d_une_autre_origine_n_est_jamais_demandee(programme, utilisateur, instance,
                                                              instances, panneau):
    autre = instances("autre.exemple.test")
    instance.definir_marque(icone=autre.origine + "/icone-operateur.png", icone_deposee=True)
    utilisateur.configurer(instance)
    programme.lancer()
    element = panneau.attendre_element()
    attendre(lambda: "Exemple Télécom" in element.infobulle()[2], 30,
             "la fin du rafraîchissement")
    assert autre.requetes() == [] and autre.echecs_tls() == []
    assert _requetes_du_programme(instance) == ["/api/v1/marque"]
    assert utilisateur.icone() is None


def test_sans_icone_deposee_l_icone_enregistree_est_effacee(programme, utilisateur, instance):
    instance.definir_marque(icone_deposee=False)
    utilisateur.ecrire_icone(PNG)
    utilisateur.configurer(instance, marque="Exemple Télécom")
    programme.lancer()
    attendre(lambda: not utilisateur.chemin_icone.exists(), 30, "l'effacement de l'icône")
    assert _requetes_du_programme(instance) == ["/api/v1/marque"]
