"""The harness itself: test network and instances, private bus services, screen, program start."""

import http.client
import json
import pathlib
import socket
import ssl
import subprocess
import time

import dbus
import dbus.service
import pytest

from harnais import session
from harnais.attente import attendre
from harnais.certificats import NOMS
from harnais.instance import Reponse
from harnais.notifications import ServeurNotifications
from harnais.panneau import Panneau
from harnais.png import Image, png_uni
from harnais.processus import arreter, descendants, faucher, vivants
from harnais.veille import EconomiseurTest, LogindTest, SessionGnomeTest


def _client(cafile=None, capath=None):
    return ssl.create_default_context(cafile=cafile, capath=capath)


def _obtenir(contexte, chemin="/api/v1/marque", nom="portail.exemple.test", entetes=None):
    connexion = http.client.HTTPSConnection(nom, 443, context=contexte, timeout=20)
    try:
        connexion.request("GET", chemin, headers=entetes or {})
        reponse = connexion.getresponse()
        return reponse.status, reponse.getheader("Content-Type"), reponse.read()
    finally:
        connexion.close()


def test_les_noms_du_reseau_de_test_resolvent_vers_leurs_adresses(espace):
    for nom, adresse in NOMS.items():
        assert {i[4][0] for i in socket.getaddrinfo(nom, 443, socket.AF_INET)} == {adresse}


@pytest.mark.parametrize("certificat, refus", [
    ("valide", None),
    ("expire", "certificate has expired"),
    ("mauvais_hote", "Hostname mismatch"),
    ("autosigne", "self-signed certificate"),
])
def test_une_instance_se_presente_avec_le_certificat_demande(instances, espace, certificat, refus):
    instance = instances(certificat=certificat)
    contexte = _client(cafile=espace.ca)  # trusts the test CA only
    if refus is None:
        statut, genre, corps = _obtenir(contexte, entetes={"Accept": "application/json"})
        assert (statut, genre) == (200, "application/json")
        assert json.loads(corps) == {"nom": "Exemple Télécom", "icone": "/icone-operateur.png",
                                     "icone_deposee": True}
        requete = instance.attendre_requete("/api/v1/marque")
        assert requete.entetes["accept"] == "application/json"
    else:
        with pytest.raises(ssl.SSLCertVerificationError, match=refus):
            _obtenir(contexte)
        assert instance.requetes() == []
        instance.attendre_echec_tls()


@pytest.mark.parametrize("magasin", [{"cafile": "/etc/ssl/certs/ca-certificates.crt"},
                                     {"capath": "/etc/ssl/certs"}])
def test_le_magasin_de_certificats_du_systeme_fait_confiance_a_la_ca_de_test(instance, magasin):
    # Qt's network stack reads the system store, by bundle or by hashed folder.
    assert _obtenir(_client(**magasin))[0] == 200


def test_les_reponses_de_l_instance_se_reglent_par_chemin(instance, espace):
    contexte = _client(cafile=espace.ca)
    cas = [
        (Reponse(503, b"<html>hors service</html>", "text/html"), (503, "text/html", b"<html>hors service</html>")),
        (Reponse.redirection("https://autre.exemple.test/"), (302, None, b"")),
        (Reponse.json({"nom": "X"}, delai=0.6), (200, "application/json", b'{"nom": "X"}')),
        (Reponse(200, b"0123456789", "image/png", delai_corps=0.6), (200, "image/png", b"0123456789")),
    ]
    for reponse, attendu in cas:
        instance.definir("/api/v1/marque", reponse)
        debut = time.monotonic()
        assert _obtenir(contexte) == attendu
        assert time.monotonic() - debut >= reponse.delai + reponse.delai_corps
    instance.definir_icone(png_uni(16, 16), type="image/png; charset=binary")
    statut, genre, corps = _obtenir(contexte, "/icone-operateur.png")
    assert (statut, genre) == (200, "image/png; charset=binary")
    assert Image.lire_octets(corps).largeur == 16
    assert _obtenir(contexte, "/ailleurs")[0] == 404
    assert [r.chemin for r in instance.requetes()] == ["/api/v1/marque"] * 4 + ["/icone-operateur.png", "/ailleurs"]


def _gdbus(bus, *arguments):
    resultat = subprocess.run(["gdbus", *arguments], env=bus.env(), capture_output=True, text=True)
    assert resultat.returncode == 0, resultat.stderr
    return resultat.stdout


def test_le_serveur_de_notifications_repond_et_enregistre(bus, notifications):
    sortie = subprocess.run(
        ["dbus-send", f"--bus={bus.adresse}", "--print-reply", "--dest=org.freedesktop.Notifications",
         "/org/freedesktop/Notifications", "org.freedesktop.Notifications.GetServerInformation"],
        capture_output=True, text=True, check=True).stdout
    assert "serveur-de-test" in sortie
    assert bus.appeler("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                       "org.freedesktop.Notifications", "GetCapabilities") == ["actions", "body", "persistence"]

    fermetures = bus.ecouter("org.freedesktop.Notifications", "NotificationClosed")
    actions = bus.ecouter("org.freedesktop.Notifications", "ActionInvoked")
    sortie = _gdbus(bus, "call", "--session", "--dest", "org.freedesktop.Notifications",
                    "--object-path", "/org/freedesktop/Notifications", "--method",
                    "org.freedesktop.Notifications.Notify", "Téléphone", "0", "appel", "Appel entrant",
                    "Marie <&>", "['repondre', 'Répondre', 'refuser', 'Refuser']",
                    "{'urgency': <byte 2>, 'resident': <true>}", "5000")
    assert sortie.strip() == "(uint32 1,)"
    recue = notifications.attendre_notification()
    assert (recue.id, recue.app_name, recue.app_icon, recue.summary, recue.body) == (
        1, "Téléphone", "appel", "Appel entrant", "Marie <&>")
    assert recue.boutons == {"repondre": "Répondre", "refuser": "Refuser"}
    assert (recue.urgence, recue.types_hints["urgency"], recue.hints["resident"]) == (2, "y", True)
    assert recue.expire_timeout == 5000

    notifications.invoquer_action(1, "repondre")
    assert actions.attendre()[2] == (1, "repondre")
    assert fermetures.attendre()[2] == (1, 2)
    assert notifications.affichees() == set()

    _gdbus(bus, "call", "--session", "--dest", "org.freedesktop.Notifications", "--object-path",
           "/org/freedesktop/Notifications", "--method", "org.freedesktop.Notifications.Notify",
           "Téléphone", "0", "", "a", "b", "[]", "{}", "0")
    _gdbus(bus, "call", "--session", "--dest", "org.freedesktop.Notifications", "--object-path",
           "/org/freedesktop/Notifications", "--method",
           "org.freedesktop.Notifications.CloseNotification", "2")
    notifications.attendre_fermeture_demandee(2)
    assert fermetures.attendre(lambda e, c, arguments: arguments == (2, 3))

    notifications.erreur_notify = "org.freedesktop.DBus.Error.Failed"
    with pytest.raises(dbus.DBusException, match="Error.Failed"):
        bus.appeler("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                    "org.freedesktop.Notifications", "Notify", "T", 0, "", "a", "b", [], {}, 0,
                    signature="susssasa{sv}i")
    assert len(notifications.notifications()) == 2


class _ElementFactice(dbus.service.Object):
    """A minimal StatusNotifierItem with a dbusmenu, to drive the panel's reading side."""

    def __init__(self, connexion):
        super().__init__(connexion, "/StatusNotifierItem")
        self.menu = _MenuFactice(connexion)
        self.activations = []
        pixels = bytes([0xff, 0x10, 0x20, 0x30]) * 4  # ARGB
        self.pixmaps = dbus.Array([dbus.Struct((dbus.Int32(2), dbus.Int32(2), dbus.ByteArray(pixels)))],
                                  signature="(iiay)")

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss", out_signature="v")
    def Get(self, interface, nom):
        return self.GetAll(interface)[nom]

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"Status": "Active", "Title": "Téléphone", "Menu": dbus.ObjectPath("/MenuBar"),
                "IconPixmap": self.pixmaps,
                "ToolTip": dbus.Struct(("", self.pixmaps, "Exemple Télécom", "Prêt"),
                                       signature="sa(iiay)ss")}

    @dbus.service.method("org.kde.StatusNotifierItem", in_signature="ii", out_signature="")
    def Activate(self, x, y):
        self.activations.append((int(x), int(y)))


class _MenuFactice(dbus.service.Object):
    def __init__(self, connexion):
        super().__init__(connexion, "/MenuBar")
        self.evenements = []

    @dbus.service.method("com.canonical.dbusmenu", in_signature="i", out_signature="b")
    def AboutToShow(self, identifiant):
        return False

    @dbus.service.method("com.canonical.dbusmenu", in_signature="iias", out_signature="u(ia{sv}av)")
    def GetLayout(self, parent, profondeur, noms):
        def entree(identifiant, proprietes, enfants=()):
            return dbus.Struct((dbus.Int32(identifiant), dbus.Dictionary(proprietes, signature="sv"),
                                dbus.Array([dbus.Struct(e, variant_level=1) for e in enfants],
                                           signature="v")))
        enfants = [entree(1, {"label": "_Ouvrir"}),
                   entree(2, {"type": "separator"}),
                   entree(3, {"label": "Lancer à l'ouverture de session", "toggle-type": "checkmark",
                              "toggle-state": dbus.Int32(1)}),
                   entree(4, {"label": "Appels manqués : 2", "enabled": False}),
                   entree(5, {"label": "_Quitter"})]
        return dbus.UInt32(7), entree(0, {"children-display": "submenu"}, enfants)

    @dbus.service.method("com.canonical.dbusmenu", in_signature="isvu", out_signature="")
    def Event(self, identifiant, evenement, donnees, moment):
        self.evenements.append((int(identifiant), str(evenement)))


def test_le_panneau_tient_le_registre_et_lit_un_element(bus, panneau_differe):
    panneau = panneau_differe
    assert not bus.nom_present("org.kde.StatusNotifierWatcher")
    panneau.demarrer()
    # Qt's tray reads this property through an introspected interface: it must be declared.
    assert "IsStatusNotifierHostRegistered" in _gdbus(
        bus, "introspect", "--session", "--dest", "org.kde.StatusNotifierWatcher", "--object-path",
        "/StatusNotifierWatcher")
    assert bus.propriete("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                         "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered") is True

    # A client that registers by path and leaves: its item goes with it.
    _gdbus(bus, "call", "--session", "--dest", "org.kde.StatusNotifierWatcher", "--object-path",
           "/StatusNotifierWatcher", "--method",
           "org.kde.StatusNotifierWatcher.RegisterStatusNotifierItem", "/StatusNotifierItem")
    assert len(panneau.enregistrements()) == 1
    attendre(lambda: panneau.elements() == [], 10, "le départ de l'élément")

    # An item that registers by bus name, read and driven the way a panel does.
    def publier():
        connexion = bus.connexion_de_service()
        connexion.request_name("org.kde.StatusNotifierItem-1-1")
        return connexion, _ElementFactice(connexion)
    connexion, factice = bus.boucle.executer(publier)
    try:
        bus.appeler("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                    "org.kde.StatusNotifierWatcher", "RegisterStatusNotifierItem",
                    "org.kde.StatusNotifierItem-1-1", signature="s")
        element = panneau.attendre_element(apres=1)
        assert bus.propriete("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                             "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems") == [
            "org.kde.StatusNotifierItem-1-1/StatusNotifierItem"]
        _, images, titre, texte = element.infobulle()
        assert (titre, texte) == ("Exemple Télécom", "Prêt")
        assert images[0].pixel(1, 1) == (0x10, 0x20, 0x30, 0xff)
        assert element.propriete("Status") == "Active"
        element.activer(3, 4)
        assert factice.activations == [(3, 4)]
        entrees = list(element.menu().a_plat())
        assert [(e.libelle, e.separateur, e.active, e.cochee) for e in entrees] == [
            ("Ouvrir", False, True, None), ("", True, True, None),
            ("Lancer à l'ouverture de session", False, True, True),
            ("Appels manqués : 2", False, False, None), ("Quitter", False, True, None)]
        element.cliquer("Quitter")
        assert factice.menu.evenements == [(5, "clicked")]

        # The panel restarts: the registry is empty until the item registers again.
        panneau.arreter()
        bus.attendre_nom("org.kde.StatusNotifierWatcher", present=False)
        panneau.demarrer()
        assert panneau.elements() == []
    finally:
        bus.boucle.executer(connexion.close)


@pytest.mark.parametrize("classe", [ServeurNotifications, Panneau, LogindTest, EconomiseurTest,
                                    SessionGnomeTest], ids=lambda classe: classe.__name__)
def test_une_doublure_prend_ses_noms_les_rend_et_ne_laisse_rien_si_on_les_lui_refuse(bus, classe):
    doublure = session.sur_le_bus(bus, classe(bus), demarrer=False)
    noms = doublure.noms()
    avant = set(bus.noms())
    for _ in range(2):  # started again after a stop, as a service restarting
        doublure.demarrer()
        assert [n for n in noms if not bus.nom_present(n)] == []
        doublure.arreter()
        attendre(lambda: set(bus.noms()) == avant, 10, lambda: f"the bus as before: {bus.noms()}")

    # A second copy cannot have the names: it says so, and its connection leaves the bus.
    doublure.demarrer()
    avec = set(bus.noms())
    copie = session.sur_le_bus(bus, classe(bus), demarrer=False)
    with pytest.raises(RuntimeError, match=f"bus name {noms[0]} not obtained"):
        copie.demarrer()
    assert not copie.demarre
    attendre(lambda: set(bus.noms()) == avec, 10, lambda: f"the bus as before: {bus.noms()}")
    assert doublure.demarre and bus.nom_present(noms[0])


def test_l_ecran_virtuel_a_sa_taille_et_son_gestionnaire_de_fenetres(ecran):
    infos = subprocess.run(["xwininfo", "-root"], env=ecran.env, capture_output=True, text=True,
                           check=True).stdout
    assert "Width: 1280" in infos and "Height: 900" in infos
    assert "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=ecran.env,
                                         capture_output=True, text=True).stdout


def test_le_programme_demarre_et_montre_une_fenetre(programme, dossier_rapport):
    lance = programme.lancer()
    fenetre = lance.fenetre()
    etat = fenetre.etat()
    assert etat.visible and not etat.minimisee
    x, y, largeur, hauteur = etat.geometrie
    # The window needs a moment to paint after it maps (unpainted, it shows the black root).
    def peinte():
        image = Image.lire(lance.capture("ecran")).recadrer(x, y, largeur, hauteur)
        peints = sum(n for couleur, n in image.couleurs().items() if couleur[:3] != (0, 0, 0))
        return peints > largeur * hauteur // 2
    attendre(peinte, 60, "le contenu de la fenêtre à l'écran")
    assert (dossier_rapport / "ecran.png").stat().st_size > 0
    assert lance.en_cours()
    lance.arreter()
    assert not lance.en_cours()


def test_la_page_de_l_instance_appelle_la_coque_et_un_cadre_d_une_autre_origine_non(
        programme, utilisateur, instance, instances):
    autre = instances("autre.exemple.test")
    utilisateur.configurer(instance)
    lance = programme.lancer()
    chargement = instance.attendre_chargement()
    assert chargement["href"] == instance.adresse_telephone
    assert (chargement["coque"], chargement["invoke"]) == ("object", "function")
    ok, infos = instance.invoquer("bureau_infos")
    assert ok and isinstance(infos, dict)

    instance.definir_titre("Appel de Marie")
    lance.fenetre().attendre(lambda e: e.titre == "Appel de Marie", 30, "le titre de la page")

    instance.inserer_cadre(autre.origine + "/test/sonde")
    assert autre.attendre_chargement(role="cadre")["coque"] == "undefined"
    ok, erreur = autre.invoquer("bureau_infos", role="cadre")
    assert not ok and erreur["erreur_js"] == "TypeError"


def test_un_processus_detache_par_le_test_est_retrouve_et_arrete(espace):
    avant = set(descendants())
    # The shell ends at once and leaves its child behind, as a program that restarts itself does.
    subprocess.run(["sh", "-c", "setsid sleep 300 &"], check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    def lignes():
        return [pathlib.Path(f"/proc/{p}/cmdline").read_bytes() for p in vivants(avant)]
    attendre(lambda: lignes() == [b"sleep\x00300\x00"], 10, "le processus détaché seul")
    restes = vivants(avant)
    arreter(restes)
    faucher(avant)
    assert vivants(avant) == [] and set(descendants()) <= avant
