"""The notification-area icon as a panel sees it on the session bus: tooltip, menu and status dot
following the state the softphone reports, the left click and each menu entry, and a panel that
comes after the program."""

import math
import pathlib

import pytest

from harnais.attente import attendre
from harnais.devtools import Inspecteur
from harnais.panneau import INTERFACE_ELEMENT, INTERFACE_MENU
from harnais.png import Image, png_uni

RACINE = pathlib.Path(__file__).resolve().parents[2]
PREMIERE_PAGE = "coque://local/index.html"

STATUTS = {
    "fr": {"saisie": "Adresse du portail à saisir", "non_connecte": "Non connecté",
           "connexion": "Connexion…", "pret": "Inscrit : prêt à recevoir les appels",
           "refuse": "Inscription refusée", "hors_ligne": "Hors ligne",
           "sans_poste": "Compte sans poste"},
    "en": {"saisie": "Portal address needed", "non_connecte": "Not signed in",
           "connexion": "Connecting…", "pret": "Registered: ready for calls",
           "refuse": "Registration refused", "hors_ligne": "Offline",
           "sans_poste": "No extension on this account"},
}
LIBELLES = {
    "fr": ("Ouvrir", "Lancer à l'ouverture de session", "Changer d'adresse du portail…",
           "Quitter"),
    "en": ("Open", "Launch at sign-in", "Change portal address…", "Quit"),
}
PRODUIT = {"fr": "Téléphone", "en": "Phone"}
MANQUES = {
    "fr": {0: None, 1: "1 appel manqué", 2: "2 appels manqués",
           4294967295: "4294967295 appels manqués"},
    "en": {0: None, 1: "1 missed call", 2: "2 missed calls", 4294967295: "4294967295 missed calls"},
}

GRIS, VERT, ROUGE = (139, 150, 163), (23, 163, 74), (217, 45, 32)

# Unicode white space only (no-break and em spaces among them).
MARQUE_BLANCHE = " \u00a0\u2003 "
# 60 characters; the first 48 end on an accented letter and hold one character outside the
# basic plane: a cut counted in bytes or in UTF-16 units ends elsewhere.
MARQUE_LONGUE = "Télécom 📞 Île-de-France — Société Coopérative Générale des R"
assert len(MARQUE_LONGUE) == 60


def menu_vu(element):
    """The menu as a panel shows it: (label, enabled, ticked or None), '—' for a separator."""
    return [("—" if e.separateur else (e.libelle, e.active, e.cochee))
            for e in element.menu().a_plat() if e.visible]


def menu_attendu(langue, statut, manques=None, demarrage=False):
    ouvrir, lancer, portail, quitter = LIBELLES[langue]
    entrees = [(statut, False, None)]
    if manques:
        entrees.append((manques, True, None))
    return entrees + ["—", (ouvrir, True, None), (lancer, True, demarrage),
                      (portail, True, None), "—", (quitter, True, None)]


def attendre_infobulle(element, titre, texte, secondes=30):
    vu = []

    def lire():
        vu[:] = [element.infobulle()[2:]]
        return vu[0] == (titre, texte)
    attendre(lire, secondes, lambda: f"l'infobulle {(titre, texte)!r} (vue : {vu})")


class Annonces:
    """The signals by which a panel learns that it must read the icon again: it does not poll,
    so a change without its signal never reaches the screen."""

    def __init__(self, bus):
        self.infobulle = bus.ecouter(INTERFACE_ELEMENT, "NewToolTip")
        self.icone = bus.ecouter(INTERFACE_ELEMENT, "NewIcon")
        self.menu = bus.ecouter(INTERFACE_MENU, "LayoutUpdated")

    def reperes(self):
        return {nom: len(getattr(self, nom).liste()) for nom in ("infobulle", "icone", "menu")}

    def attendre(self, reperes, *noms):
        for nom in noms:
            getattr(self, nom).attendre(apres=reperes[nom])


def centre_pastille(image):
    """The pixel at the centre of the dot, fully inside its coloured disc."""
    r = 0.2 * min(image.largeur, image.hauteur)
    return round(image.largeur - r - 0.5), round(image.hauteur - r - 0.5)


def avec_pastille(source, couleur):
    """The source image with the status dot drawn once, computed independently of the program:
    a disc of radius 0.2 m with a white border of 0.07 m (at least 1 px), anti-aliased by
    coverage, touching the lower right corner."""
    largeur, hauteur = source.largeur, source.hauteur
    pixels = bytearray(source.rgba)
    m = min(largeur, hauteur)
    r = 0.2 * m
    grand_r = r + max(0.07 * m, 1.0)
    cx, cy = largeur - r - 0.5, hauteur - r - 0.5
    for y in range(max(math.floor(cy - grand_r), 0), hauteur):
        for x in range(max(math.floor(cx - grand_r), 0), largeur):
            d = math.sqrt((x - cx) ** 2 + (y - cy) ** 2)
            a = min(max(grand_r - d + 0.5, 0.0), 1.0)
            if a == 0:
                continue
            k = min(max(r - d + 0.5, 0.0), 1.0)
            i = (y * largeur + x) * 4
            for c in range(3):
                pixels[i + c] = min(255, math.floor((couleur[c] * k + 255 * (1 - k)) * a
                                                    + pixels[i + c] * (1 - a) + 0.5))
            pixels[i + 3] = min(255, math.floor(255 * a + pixels[i + 3] * (1 - a) + 0.5))
    return Image(largeur, hauteur, bytes(pixels))


def ecarts(image, attendue):
    """Pixels differing by more than one unit on a channel (rounding), as (x, y, seen, expected)."""
    return [(i // 4 % image.largeur, i // 4 // image.largeur, image.rgba[i:i + 4],
             attendue.rgba[i:i + 4])
            for i in range(0, len(image.rgba), 4)
            if any(abs(a - b) > 1 for a, b in zip(image.rgba[i:i + 4], attendue.rgba[i:i + 4]))]


def _softphone_cache(programme, utilisateur, instance, panneau, *, env=None, **reglages):
    """A user whose portal is set up, started with --minimise: page loaded, window hidden."""
    reglages.setdefault("fermeture_expliquee", True)
    utilisateur.configurer(instance, **reglages)
    lance = programme.lancer("--minimise", env=env)
    instance.attendre_chargement()
    return lance, panneau.attendre_element()


# Tooltip and menu ------------------------------------------------------------------------------

# (case, language, account language stored in the settings, brand, first tooltip line)
INFOBULLES = [
    ("fr_marque_blanche", "fr", "fr", MARQUE_BLANCHE, "Téléphone"),
    ("en_marque_blanche", "en", None, MARQUE_BLANCHE, "Phone"),
    ("en_marque_longue", "en", None, MARQUE_LONGUE, MARQUE_LONGUE[:48]),
]


@pytest.mark.parametrize("cas, langue, stockee, marque, proprietaire", INFOBULLES,
                         ids=[c[0] for c in INFOBULLES])
def test_l_infobulle_et_le_menu_suivent_la_marque_les_appels_manques_et_la_langue(
        programme, utilisateur, instance, panneau, cas, langue, stockee, marque, proprietaire):
    # The brand refresh keeps what the instance says: it must say the same.
    instance.definir_marque(nom=marque, icone="", icone_deposee=False)
    # The system language is the other one: the account's language wins over it.
    utilisateur.definir_langue(*(("en_GB.UTF-8", "en_GB:en") if stockee == "fr"
                                 else ("fr_FR.UTF-8", "fr_FR:fr")))
    lance, element = _softphone_cache(programme, utilisateur, instance, panneau, marque=marque,
                                      langue=stockee)
    annonces = Annonces(panneau.bus)
    if stockee is None:
        # French from the system until the softphone reports the account's language, the
        # window staying hidden.
        attendre_infobulle(element, proprietaire if marque.strip() else PRODUIT["fr"],
                           STATUTS["fr"]["non_connecte"])
        reperes = annonces.reperes()
        assert instance.invoquer("bureau_langue", {"langue": langue}) == (True, None)
        annonces.attendre(reperes, "infobulle", "menu")
    attendre_infobulle(element, proprietaire, STATUTS[langue]["non_connecte"])
    assert menu_vu(element) == menu_attendu(langue, STATUTS[langue]["non_connecte"])

    statut = STATUTS[langue]["pret"]
    for manques, texte in MANQUES[langue].items():
        reperes = annonces.reperes()
        assert instance.invoquer("bureau_etat", {"ligne": "pret", "manques": manques,
                                                 "en_appel": False}) == (True, None)
        # Read once, after the signals, as a panel does.
        annonces.attendre(reperes, "infobulle", "menu")
        attendu = statut if texte is None else f"{statut}\n{texte}"
        assert element.infobulle()[2:] == (proprietaire, attendu)
        assert menu_vu(element) == menu_attendu(langue, statut, texte)
    # Back to none: the entry goes away again.
    assert instance.invoquer("bureau_etat", {"ligne": "pret", "manques": 0,
                                             "en_appel": False}) == (True, None)
    attendre_infobulle(element, proprietaire, statut)
    assert menu_vu(element) == menu_attendu(langue, statut)

    proprietes = element.proprietes()
    assert (proprietes["Id"], proprietes["Title"], proprietes["Status"]) == (
        "fr.telephone.bureau", "Téléphone", "Active")
    # A left click is not a menu click, and no entry has an access key or a shortcut.
    assert proprietes["ItemIsMenu"] is False
    for entree in element.menu().a_plat():
        assert "shortcut" not in entree.proprietes, entree
        assert entree.libelle == entree.proprietes.get("label", ""), entree
    assert not any(f.etat().visible for f in lance.fenetres())


@pytest.mark.parametrize("langue", [("fr_FR.UTF-8", "fr_FR:fr"), ("en_GB.UTF-8", "en_GB:en")],
                         ids=["fr", "en"])
def test_un_panneau_venu_apres_le_programme_recoit_l_icone(programme, utilisateur,
                                                           panneau_differe, langue):
    utilisateur.definir_langue(*langue)
    code = langue[0][:2]
    lance = programme.lancer()
    # No panel at all: the program runs as usual.
    lance.attendre_journal("^démarrage ")
    fenetre = lance.fenetre()
    assert panneau_differe.enregistrements() == []

    panneau_differe.demarrer()
    element = panneau_differe.attendre_element(30)
    attendre_infobulle(element, PRODUIT[code], STATUTS[code]["saisie"])
    assert menu_vu(element) == menu_attendu(code, STATUTS[code]["saisie"])

    # The panel restarts: the icon registers again with the new one.
    deja = len(panneau_differe.enregistrements())
    panneau_differe.arreter()
    panneau_differe.demarrer()
    element = panneau_differe.attendre_element(30, apres=deja)
    assert element.infobulle()[2:] == (PRODUIT[code], STATUTS[code]["saisie"])
    assert lance.en_cours() and fenetre.etat().visible


# Status dot ------------------------------------------------------------------------------------

# (line status reported, colour of the dot, status text); each differs from the one before.
PASTILLES = [
    ("pret", VERT, "pret"),
    ("refuse", ROUGE, "refuse"),
    ("connexion", GRIS, "connexion"),
    ("hors_ligne", ROUGE, "hors_ligne"),
    ("arret", GRIS, "connexion"),
    ("sans_poste", GRIS, "sans_poste"),
    ("PRET", GRIS, "non_connecte"),
    ("pret", VERT, "pret"),
    ("non_connecte", GRIS, "non_connecte"),
]

OPERATEUR = png_uni(32, 32, (30, 136, 229, 255))


# application: the program's own icon; operateur: the operator's icon stored by an earlier run;
# operateur_recu: the same, first fetched by the brand refresh that follows the start.
@pytest.mark.parametrize("source", ["application", "operateur", "operateur_recu"])
def test_la_pastille_prend_la_couleur_du_statut_sur_une_copie_fraiche_de_l_icone(
        programme, utilisateur, instance, panneau, source):
    if source.startswith("operateur"):
        instance.definir_icone(OPERATEUR)
        if source == "operateur":
            utilisateur.ecrire_icone(OPERATEUR)
        image_source = Image.lire_octets(OPERATEUR)
    else:
        instance.definir_marque(icone_deposee=False)
        image_source = Image.lire(RACINE / "icons" / "telephone-32.png")
    lance, element = _softphone_cache(programme, utilisateur, instance, panneau,
                                      marque="Exemple Télécom")
    texte = STATUTS["fr"]
    tailles = [16, 22, 24, 32] + ([] if source.startswith("operateur") else [48, 64, 128])

    def verifier(couleur, cas):
        # Each size a panel draws, up to the 32-pixel operator icon's own (never scaled up).
        assert [i.largeur for i in element.images()] == tailles, cas
        image = element.image(32)
        assert image.pixel(*centre_pastille(image)) == (*couleur, 255), cas
        # Drawn once on the source: a dot drawn over an older one would differ at its edge.
        assert ecarts(image, avec_pastille(image_source, couleur)) == [], cas

    attendre_infobulle(element, "Exemple Télécom", texte["non_connecte"])
    attendu = avec_pastille(image_source, GRIS)
    attendre(lambda: ecarts(element.image(32), attendu) == [], 30, "l'icône de l'opérateur")
    verifier(GRIS, "au lancement")
    annonces = Annonces(panneau.bus)
    avant = GRIS
    for ligne, couleur, statut in PASTILLES:
        reperes = annonces.reperes()
        assert instance.invoquer("bureau_etat", {"ligne": ligne, "manques": 0,
                                                 "en_appel": False}) == (True, None)
        annonces.attendre(reperes, "infobulle", *(["icone"] if couleur != avant else []))
        assert element.infobulle()[2:] == ("Exemple Télécom", texte[statut]), ligne
        verifier(couleur, ligne)
        avant = couleur
    assert lance.en_cours()


# Left click and menu entries -------------------------------------------------------------------


def attendre_cachee(fenetre):
    fenetre.attendre(lambda e: not e.visible, 30, "la fenêtre cachée")


def attendre_montree(fenetre):
    # Active too: focusing is the last step of showing it.
    fenetre.attendre(lambda e: e.visible and not e.minimisee and e.active, 30,
                     "la fenêtre montrée")


def test_le_clic_et_chaque_entree_du_menu_font_ce_qu_ils_disent(programme, utilisateur, instance,
                                                                panneau, autre_fenetre):
    inspecteur = Inspecteur()
    lance, element = _softphone_cache(programme, utilisateur, instance, panneau,
                                      marque="Exemple Télécom", env=inspecteur.env())
    assert not any(f.etat().visible for f in lance.fenetres())

    element.activer()
    fenetre = lance.fenetre(30)
    attendre_montree(fenetre)
    # Shown behind another program's window, the left click brings it to the front.
    autre_fenetre.activer()
    autre_fenetre.attendre(lambda e: e.active, 10, "l'autre fenêtre active")
    element.activer()
    fenetre.attendre(lambda e: e.active, 30, "la fenêtre active")

    fenetre.fermer()
    attendre_cachee(fenetre)
    element.cliquer("Ouvrir")
    attendre_montree(fenetre)

    fenetre.minimiser()
    fenetre.attendre(lambda e: e.minimisee, 30, "la fenêtre réduite")
    element.cliquer("Ouvrir")
    attendre_montree(fenetre)

    # The missed calls belong to the softphone: the entry only shows the window.
    assert instance.invoquer("bureau_etat", {"ligne": "pret", "manques": 3,
                                             "en_appel": False}) == (True, None)
    fenetre.fermer()
    attendre_cachee(fenetre)
    attendre(lambda: any(e[0] == "3 appels manqués" for e in menu_vu(element)[1:2]), 30,
             "l'entrée des appels manqués")
    element.cliquer("3 appels manqués")
    attendre_montree(fenetre)
    assert menu_vu(element)[1] == ("3 appels manqués", True, None)

    # The greyed status entry and a middle click do nothing at all. The menu read after them
    # is answered once the program has handled both.
    journal = len(utilisateur.journal())
    fenetre.fermer()
    attendre_cachee(fenetre)
    element.cliquer(element.menu().enfants[0])
    element.activer_secondaire()
    element.menu()
    assert not fenetre.etat().visible
    assert utilisateur.messages()[journal:] == [] and lance.en_cours()

    # The portal entry brings the first-run page back in the window.
    element.cliquer("Changer d'adresse du portail…")
    attendre_montree(fenetre)
    inspecteur.attendre_chargement(PREMIERE_PAGE, 30)
    fenetre.attendre(lambda e: e.titre == "Téléphone", 30, "le titre de la première page")
    assert not [c["url"] for c in inspecteur.cibles()
                if c.get("type") == "page" and c.get("url", "").startswith(instance.origine)]

    element.cliquer("Quitter")
    assert lance.attendre_fin(30) == 0
    messages = utilisateur.messages()
    assert messages.count("quitter") == 1 and messages[-1] == "quitter", messages[-5:]
