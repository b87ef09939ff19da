"""The release command and what it makes, end to end: scripts/publier.sh builds two releases with
throwaway keys; the Debian package of the first is installed with dpkg, and the system upgrades it
from the signed apt repository served over HTTPS while the phone runs, in a call; its per-user
archive is installed in users' homes, and each installation updates itself from the update
server: to the second release, through redirections and after a call, or to a newer release whose
program does not start, which is rolled back.

dpkg and apt work for real in a mount namespace of their own in which /usr, /var and /etc/apt are
writable overlays in a temporary folder (as in test_paquet.py); the phone runs inside it, so the
machine is left exactly as it was. The builds go to build-publication-essai beside the test
build (kept between runs, so that the next run only rebuilds what changed), the releases to
its folder publication/, made again at each run.

On Debian 13 (the test command's Debian 13 stage runs this module's package upgrade there), the
release command cannot run (it runs on Debian 12): TELEPHONE_PUBLICATION names the releases the
Debian 12 run made, and the upgrade takes the Debian 13 package from the trixie suite."""

import dataclasses
import datetime
import email.utils
import json
import os
import pathlib
import shutil
import subprocess
import tarfile
import tempfile
import time

import pytest

from conftest import EXECUTABLE, RAPPORTS, RACINE, Lanceur
from harnais.attente import attendre, delai
from harnais.bus import BusPrive
from harnais.installation import archive_de_version
from harnais.instance import InstanceTest, Reponse
from harnais.nettoyage import arreter_tout
from harnais.processus import arreter, environnement_contient
from harnais.programme import Programme
from harnais.relance import arreter_groupe, processus_relance
from harnais.serveur_maj import CHEMIN_MANIFESTE, ServeurMaj, par_utilisateur
from harnais.utilisateur import Utilisateur

SERVEUR = "https://maj.exemple.test"
PUBLIER = RACINE / "scripts" / "publier.sh"
SIGNER_PAQUET = RACINE / "scripts" / "signer-paquet.sh"
NOM = "telephone-bureau-{}-linux-x86_64"
ETAT_EN_APPEL = {"ligne": "pret", "manques": 0, "en_appel": True}
ETAT_LIBRE = {"ligne": "pret", "manques": 0, "en_appel": False}
NUMERO_LANCEMENT = "tel:+33899123456"
# This machine's Debian release: its package and its repository suite.
SUITE = dict(l.split("=", 1) for l in pathlib.Path("/etc/os-release").read_text().splitlines()
             if "=" in l)["VERSION_CODENAME"].strip('"')
DOSSIER_PAQUETS = {"bookworm": ".", "trixie": "trixie"}

# Holds the mount namespace in which the package is installed, for the phone and apt to enter.
COUCHES = r"""
set -eu
couches=$1 paquet=$2
for dossier in usr var etc/apt; do
  nom=$(echo "$dossier" | tr / -)
  mkdir -p "$couches/$nom/haut" "$couches/$nom/travail"
  mount -t overlay overlay \
    -o "lowerdir=/$dossier,upperdir=$couches/$nom/haut,workdir=$couches/$nom/travail" "/$dossier"
done
# Only the maker's repository: the machine's own sources are out of reach here.
rm -f /etc/apt/sources.list
find /etc/apt/sources.list.d -type f -delete
dpkg -i "$paquet" >"$couches/dpkg.txt" 2>&1
echo pret
exec sleep 3600
"""


def _executer(*commande, **autres):
    fait = subprocess.run([str(c) for c in commande], capture_output=True, text=True,
                          stdin=subprocess.DEVNULL, **autres)
    assert fait.returncode == 0, f"{' '.join(map(str, commande))} :\n{fait.stdout}\n{fait.stderr}"
    return fait.stdout


def _publier(version, cles, sortie):
    env = dict(os.environ, CONSTRUCTION=str(EXECUTABLE.parents[2] / "build-publication-essai"))
    return _executer(PUBLIER, version, cles / "minisign.sec", cles / "depot.asc", SERVEUR, sortie,
                     env=env, timeout=3600)


@pytest.fixture(scope="module")
def publication(tmp_path_factory):
    """Two releases, 0.1.0 then 0.2.0, published into one folder (on Debian 13: the Debian 12
    run's, without their keys)."""
    if SUITE != "bookworm":
        sortie = pathlib.Path(os.environ.get("TELEPHONE_PUBLICATION", "/nonexistent"))
        if not (sortie / "apt" / "dists" / SUITE / "InRelease").is_file():
            pytest.fail(f"on {SUITE}, TELEPHONE_PUBLICATION must name the releases the Debian 12 "
                        f"run of this module published (absent: {sortie})")
        return None, sortie, None
    cles = tmp_path_factory.mktemp("cles")
    _executer("minisign", "-G", "-W", "-p", cles / "minisign.pub", "-s", cles / "minisign.sec")
    gnupg = cles / "gnupg"
    gnupg.mkdir(mode=0o700)
    env = dict(os.environ, GNUPGHOME=str(gnupg))
    _executer("gpg", "--batch", "--passphrase", "", "--quick-gen-key",
              "Dépôt de test <depot@exemple.test>", "ed25519", "sign", "never", env=env)
    (cles / "depot.asc").write_text(_executer("gpg", "--batch", "--armor", "--export-secret-keys",
                                              env=env))
    subprocess.run(["gpgconf", "--kill", "all"], env=env, capture_output=True)
    sortie = EXECUTABLE.parents[2] / "build-publication-essai" / "publication"
    shutil.rmtree(sortie, ignore_errors=True)
    sortie.mkdir(parents=True)
    journaux = {version: _publier(version, cles, sortie) for version in ("0.1.0", "0.2.0")}
    return cles, sortie, journaux


def _fichiers(dossier):
    return sorted(str(p.relative_to(dossier)) for p in dossier.rglob("*") if p.is_file())


def test_la_publication_signe_tout_ce_qu_elle_produit(publication):
    cles, sortie, _ = publication
    publie = sortie / "bureau" / "0.2.0"
    nom = "telephone-bureau-0.2.0-linux-x86_64"
    deb = "telephone-bureau_0.2.0_amd64.deb"
    deb13 = "trixie/" + deb
    assert _fichiers(publie) == sorted([nom + ".tar.gz", nom + ".tar.gz.minisig", deb,
                                        deb + ".minisig", deb13, deb13 + ".minisig"])
    # Each signature holds with the key, and its trusted comment names version and platform.
    for fichier in (nom + ".tar.gz", deb, deb13):
        sortie_v = _executer("minisign", "-V", "-p", cles / "minisign.pub", "-m", publie / fichier)
        (commentaire,) = [l for l in sortie_v.splitlines() if l.startswith("Trusted comment: ")]
        champs = dict(c.split(":", 1) for c in commentaire.split(": ", 1)[1].split("\t"))
        assert (champs["file"], champs["version"], champs["plateforme"]) == (
            pathlib.PurePath(fichier).name, "0.2.0", "linux-x86_64")

    manifeste = json.loads((sortie / "bureau" / "latest.json").read_text())
    assert manifeste["version"] == "0.2.0"
    assert manifeste["platforms"] == {"linux-x86_64": {
        "url": f"{SERVEUR}/bureau/0.2.0/{nom}.tar.gz",
        "signature": (publie / (nom + ".tar.gz.minisig")).read_text()}}

    # The per-user archive, which is also the update package: the installation tree (the
    # program of 0.2.0 and its update watcher) and its two scripts.
    with tarfile.open(publie / (nom + ".tar.gz")) as archive:
        membres = set(archive.getnames())
    for attendu in ("bin/telephone-bureau", "libexec/telephone-bureau-bascule", "installer.sh", "desinstaller.sh", "disposition.sh", "version",
                    "share/applications/fr.telephone.bureau.desktop",
                    "share/metainfo/fr.telephone.bureau.metainfo.xml",
                    "share/icons/hicolor/256x256/apps/fr.telephone.bureau.png"):
        assert f"{nom}/{attendu}" in membres
    assert not any("/etc/" in m or "keyrings" in m for m in membres)

    # Each .deb brings the repository and the keyring its sources file names, and takes its
    # upgrades from its own release's suite: it links that release's libraries (Debian 12's
    # ICU 72, Debian 13's ICU 76).
    for paquet, suite, icu in ((deb, "bookworm", "libicu72"), (deb13, "trixie", "libicu76")):
        contenu = _executer("dpkg-deb", "-c", publie / paquet)
        assert "./etc/apt/sources.list.d/telephone-bureau.sources" in contenu
        assert "./usr/share/keyrings/telephone-bureau.gpg" in contenu
        sources = _executer("sh", "-c", f"dpkg-deb --fsys-tarfile '{publie / paquet}' | "
                            "tar -xO ./etc/apt/sources.list.d/telephone-bureau.sources")
        assert [l for l in sources.splitlines() if l and not l.startswith("#")] == [
            "Types: deb", f"URIs: {SERVEUR}/apt", f"Suites: {suite}", "Components: main",
            "Signed-By: /usr/share/keyrings/telephone-bureau.gpg"], paquet
        assert icu in _executer("dpkg-deb", "-f", publie / paquet, "Depends"), paquet

    # The repository: both releases in each suite's pool, each index signed by the repository
    # key. "stable", which installations of earlier releases ask for, is Debian 12's.
    depot = sortie / "apt"
    for pool in (depot / "pool" / "main", depot / "pool" / "trixie" / "main"):
        assert sorted(p.name for p in pool.iterdir()) == [
            "telephone-bureau_0.1.0_amd64.deb", deb]
    for suite, pool in (("bookworm", "pool/main"), ("stable", "pool/main"),
                        ("trixie", "pool/trixie/main")):
        index = depot / "dists" / suite
        _executer("gpgv", "--keyring", depot / "telephone-bureau.gpg", index / "InRelease")
        _executer("gpgv", "--keyring", depot / "telephone-bureau.gpg", index / "Release.gpg",
                  index / "Release")
        assert f"Suite: {suite}\n" in (index / "Release").read_text()
        paquets = (index / "main" / "binary-amd64" / "Packages").read_text()
        assert sorted(l.split(": ", 1)[1] for l in paquets.splitlines()
                      if l.startswith("Filename: ")) == [
            f"{pool}/telephone-bureau_0.1.0_amd64.deb", f"{pool}/{deb}"], suite
        # Valid 30 days, under the signature: apt notices a mirror frozen on an old index.
        signe = _executer("gpgv", "--keyring", depot / "telephone-bureau.gpg", "--output", "-",
                          index / "InRelease")
        assert signe == (index / "Release").read_text()
        champs = dict(l.split(": ", 1) for l in signe.splitlines()
                      if not l.startswith(" ") and ": " in l)
        date, jusqu_a = (email.utils.parsedate_to_datetime(champs[c]) for c in ("Date", "Valid-Until"))
        assert jusqu_a - date == datetime.timedelta(days=30), champs


def test_mauvais_arguments_refuses_avant_toute_construction(tmp_path):
    cas = [
        ("0.2", "not a version"),
        ("0.2.0", "not an https server", "http://maj.exemple.test"),
        ("0.2.0", "no Minisign secret key"),
    ]
    for version, message, *serveur in cas:
        fait = subprocess.run([str(PUBLIER), version, str(tmp_path / "absente.sec"),
                               str(tmp_path / "absente.asc"), serveur[0] if serveur else SERVEUR,
                               str(tmp_path / "sortie")], capture_output=True, text=True)
        assert fait.returncode == 2 and message in fait.stderr, (version, fait.stderr)
    assert not (tmp_path / "sortie").exists() or not any((tmp_path / "sortie").iterdir())


def test_le_systeme_met_a_jour_le_paquet_et_le_telephone_redemarre_apres_l_appel(
        publication, espace, ecran, bus, utilisateur, instance, tmp_path):
    _, sortie, _ = publication
    serveur = InstanceTest(espace.certificats, "maj.exemple.test")
    a_la_fin = [serveur.arreter]
    try:
        for fichier in _fichiers(sortie):
            serveur.definir("/" + fichier, Reponse(200, (sortie / fichier).read_bytes(),
                                                   "application/octet-stream"))
        couches = tmp_path / "couches"
        tenue = subprocess.Popen(
            ["unshare", "--mount", "sh", "-c", COUCHES, "couches", str(couches),
             str(sortie / "bureau" / "0.1.0" / DOSSIER_PAQUETS[SUITE] /
                 "telephone-bureau_0.1.0_amd64.deb")],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, start_new_session=True)
        a_la_fin.append(lambda: arreter([tenue.pid]))
        assert tenue.stdout.readline().strip() == "pret", tenue.stderr.read()
        espace_montage = f"--mount=/proc/{tenue.pid}/ns/mnt"

        def dans_l_espace(*commande):
            return _executer("nsenter", espace_montage, *commande, timeout=300)

        utilisateur.configurer(instance, marque="Exemple Télécom")
        env = Lanceur(ecran, bus, utilisateur, tmp_path, RAPPORTS).env()
        programme = Programme("nsenter", [espace_montage, "/usr/bin/telephone-bureau",
                                          "--minimise"],
                              env, tmp_path / "lancement", ecran, utilisateur, RAPPORTS)
        a_la_fin.append(programme.arreter)
        programme.attendre_journal(r"^démarrage 0\.1\.0 ", 30)
        programme.attendre_journal(
            r"^mise à jour par le système : /usr/bin/telephone-bureau appartient au paquet "
            r"telephone-bureau$", 30)
        instance.attendre_chargement(secondes=60)
        assert instance.invoquer("bureau_etat", ETAT_EN_APPEL) == (True, None)

        dans_l_espace("apt-get", "update", "-q")
        dans_l_espace("apt-get", "upgrade", "-y", "-q")
        assert "0.2.0" in dans_l_espace("dpkg-query", "-W", "-f=${Version}", "telephone-bureau")
        programme.attendre_journal(r"^mise à jour par le système : programme remplacé$", 30)

        # In the call, the phone keeps running (it looks again every 30 seconds).
        fin = time.monotonic() + delai(35)
        while time.monotonic() < fin:
            assert programme.en_cours(), programme.erreurs()[-1500:]
            time.sleep(0.5)
        assert not any(m.endswith("redémarrage") for m in utilisateur.messages())

        assert instance.invoquer("bureau_etat", ETAT_LIBRE) == (True, None)
        redemarrage = programme.attendre_journal(r"^mise à jour par le système : redémarrage$", 40)
        assert programme.attendre_fin(30) == 0
        nouveau = attendre(lambda: processus_relance(utilisateur, programme.pid), 30,
                           "le téléphone redémarré")
        a_la_fin.append(lambda: arreter_groupe(nouveau))
        demarrage = utilisateur.attendre_journal(r"^démarrage 0\.2\.0 ", 30,
                                                 apres=redemarrage.index)
        assert demarrage.index > redemarrage.index
        ligne_commande = pathlib.Path(f"/proc/{nouveau}/cmdline").read_bytes().split(b"\0")
        assert ligne_commande[1:] == [b"--minimise", b""]

        # The update server saw apt, and never the phone's own updater.
        vus = {r.chemin for r in serveur.requetes()}
        assert any(c.startswith(f"/apt/dists/{SUITE}/") for c in vus), vus
        assert not any(c.startswith("/bureau/") for c in vus), vus
    finally:
        arreter_tout(a_la_fin)


def test_l_archive_s_installe_et_se_desinstalle_dans_le_dossier_de_l_utilisateur(
        publication, utilisateur, tmp_path):
    _, sortie, _ = publication
    nom = "telephone-bureau-0.2.0-linux-x86_64"
    _executer("tar", "-xzf", sortie / "bureau" / "0.2.0" / (nom + ".tar.gz"), "-C", tmp_path)
    env = utilisateur.env()
    donnees = utilisateur.donnees
    _executer(tmp_path / nom / "installer.sh", env=env)

    racine = donnees / "telephone-bureau"
    assert os.readlink(racine / "courante") == "versions/0.2.0"
    programme = racine / "courante" / "bin" / "telephone-bureau"
    with tarfile.open(sortie / "bureau" / "0.2.0" / (nom + ".tar.gz")) as archive:
        programme_publie = archive.extractfile(f"{nom}/bin/telephone-bureau").read()
    assert (racine / "versions" / "0.2.0" / "bin" / "telephone-bureau").read_bytes() == (
        programme_publie)
    entree = donnees / "applications" / "fr.telephone.bureau.desktop"
    _executer("desktop-file-validate", entree)
    lignes = entree.read_text().splitlines()
    assert f'Exec="{programme}" %u' in lignes
    assert f'Exec="{programme}" --quitter' in lignes
    assert (donnees / "metainfo" / "fr.telephone.bureau.metainfo.xml").is_file()
    assert (donnees / "icons" / "hicolor" / "256x256" / "apps" / "fr.telephone.bureau.png").is_file()
    for schema in ("tel", "callto"):
        assert _executer("xdg-mime", "query", "default", f"x-scheme-handler/{schema}",
                         env=env).strip() == "fr.telephone.bureau.desktop"

    # Installing again (the same or another release, as an update does) switches the link;
    # nothing is left over, and the user's own choice of a tel: handler stays.
    (donnees / "applications" / "autre.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Autre\nExec=true %u\n"
        "MimeType=x-scheme-handler/tel;\n")
    _executer("xdg-mime", "default", "autre.desktop", "x-scheme-handler/tel", env=env)
    _executer(racine / "courante" / "installer.sh", env=env)
    assert sorted(p.name for p in (racine / "versions").iterdir()) == ["0.2.0"]
    assert _executer("xdg-mime", "query", "default", "x-scheme-handler/tel",
                     env=env).strip() == "autre.desktop"

    _executer(tmp_path / nom / "desinstaller.sh", env=env)
    restes = [p for p in donnees.rglob("*") if p.is_file() and "fr.telephone.bureau" in p.name]
    assert not racine.exists() and restes == []


# Per-user installations that update themselves ----------------------------------------------

# Never takes the program's name on the bus, never ends.
MUET = "#include <unistd.h>\nint main(void) { for (;;) pause(); }\n"


@dataclasses.dataclass
class Installation:
    utilisateur: Utilisateur
    programme: Programme  # the first run, of 0.1.0
    chemin_paquet: str  # the package's path on the server, as the manifest names it
    env: dict = None  # what the first run was started with
    dossier: pathlib.Path = None
    portail: InstanceTest = None  # the instance its page shows, when it has one

    @property
    def racine(self):
        return self.utilisateur.donnees / "telephone-bureau"

    def versions(self):
        return sorted(p.name for p in (self.racine / "versions").iterdir())

    def courante(self):
        return os.readlink(self.racine / "courante")

    def lignes_maj(self):
        return [m for m in self.utilisateur.messages() if m.startswith("mise à jour")]

    def processus(self, tous=False):
        """The user's running copies of the program, from its version folders; `tous`: every
        process of the user's (engines and update watchers too)."""
        config = f"XDG_CONFIG_HOME={self.utilisateur.config}"
        trouves = []
        for entree in pathlib.Path("/proc").iterdir():
            try:
                if (entree.name.isdigit() and environnement_contient(int(entree.name), config)
                        and (entree / "stat").read_text().rsplit(") ", 1)[1][0] != "Z"):
                    trouves.append((int(entree.name), os.readlink(entree / "exe")))
            except OSError:
                continue
        if tous:
            return trouves
        # A program whose version folder was removed shows as ".../bin/telephone-bureau (deleted)".
        return [(pid, exe) for pid, exe in trouves if "/bin/telephone-bureau" in exe]

    def diagnostic(self):
        return f"journal : {self.utilisateur.messages()[-12:]}"

    def requetes(self, serveur):
        return [r.chemin for r in serveur.requetes(str(self.utilisateur.config))]


@pytest.fixture(scope="module")
def mises_a_jour(publication, espace, ecran, boucle_glib, tmp_path_factory):
    """Four users, each with 0.1.0 installed from its per-user archive and running from it, all
    started together (the first look for a new version comes 30 s after start-up):
    - "a_jour": in a call; the release script's own manifest (0.2.0) and package, each reached
      through a redirection;
    - "ne_demarre_pas", "muet": a 0.3.0 made from the 0.2.0 archive, signed with the release key,
      whose program ends at once, or never takes its name on the bus;
    - "illisible": a signed 0.3.0 package that is no archive;
    - "tenu": the release's 0.2.0, like "a_jour", but its page reports a call and never its end."""
    cles, sortie, _ = publication
    racine = tmp_path_factory.mktemp("installations")
    a_la_fin = []
    try:
        serveur = ServeurMaj(InstanceTest(espace.certificats, "maj.exemple.test"), par_utilisateur)
        a_la_fin.append(serveur.instance.arreter)
        portail = InstanceTest(espace.certificats)
        a_la_fin.append(portail.arreter)

        nom = NOM.format("0.2.0")
        manifeste = json.loads((sortie / "bureau" / "latest.json").read_text())
        paquet_publie = f"/bureau/0.2.0/{nom}.tar.gz"
        serveur.paquet("/miroir/latest.json", Reponse.json(manifeste))
        serveur.paquet(paquet_publie, Reponse.redirection(f"{SERVEUR}/miroir{paquet_publie}", 301))
        serveur.paquet(f"/miroir{paquet_publie}",
                       Reponse(200, (sortie / paquet_publie[1:]).read_bytes(),
                               "application/octet-stream"))

        fabrique = racine / "fabrique"
        fabrique.mkdir()
        _executer("tar", "-xzf", sortie / paquet_publie[1:], "-C", fabrique)
        muet = fabrique / "muet"
        (fabrique / "muet.c").write_text(MUET)
        _executer("cc", "-o", muet, fabrique / "muet.c")
        illisible = fabrique / "illisible.tar.gz"
        illisible.write_bytes(b"pas une archive")
        paquets = {
            "ne_demarre_pas": archive_de_version(fabrique / nom, fabrique / "faux.tar.gz", "0.3.0",
                                                 programme="/bin/false"),
            "muet": archive_de_version(fabrique / nom, fabrique / "muet.tar.gz", "0.3.0",
                                       programme=muet),
            "illisible": illisible,
        }

        archive = sortie / "bureau" / "0.1.0" / (NOM.format("0.1.0") + ".tar.gz")
        installations = {}
        for scenario in ("a_jour", "tenu", *paquets):
            dossier = racine / scenario
            execution = pathlib.Path(tempfile.mkdtemp(prefix="xdg-", dir="/tmp"))
            a_la_fin.append(lambda e=execution: shutil.rmtree(e, ignore_errors=True))
            utilisateur = Utilisateur(dossier / "utilisateur", espace.base_nss,
                                      execution=execution)
            (dossier / "archive").mkdir()
            _executer("tar", "-xzf", archive, "-C", dossier / "archive")
            _executer(dossier / "archive" / NOM.format("0.1.0") / "installer.sh",
                      env=utilisateur.env())
            dossier_bus = pathlib.Path(tempfile.mkdtemp(prefix="bus-", dir="/tmp"))
            a_la_fin.append(lambda d=dossier_bus: shutil.rmtree(d, ignore_errors=True))
            bus = BusPrive(dossier_bus, boucle_glib)
            a_la_fin.append(bus.arreter)
            page = None
            if scenario in ("a_jour", "tenu"):
                page = portail if scenario == "a_jour" else InstanceTest(espace.certificats,
                                                                         "autre.exemple.test")
                if page is not portail:
                    a_la_fin.append(page.arreter)
                utilisateur.configurer(page, marque="Exemple Télécom")
                serveur.manifeste(str(utilisateur.config), Reponse.redirection(f"{SERVEUR}/miroir/latest.json"))
                chemin = paquet_publie
            else:
                chemin = f"/bureau/0.3.0-{scenario}/{paquets[scenario].name}"
                _executer(SIGNER_PAQUET, cles / "minisign.sec", paquets[scenario], "0.3.0",
                          "linux-x86_64")
                signature = paquets[scenario].with_name(paquets[scenario].name + ".minisig")
                signature = signature.read_text()
                serveur.manifeste(str(utilisateur.config), Reponse.json({
                    "version": "0.3.0",
                    "platforms": {"linux-x86_64": {"url": SERVEUR + chemin,
                                                   "signature": signature}}}))
                serveur.paquet(chemin, Reponse(200, paquets[scenario].read_bytes(),
                                               "application/octet-stream"))
            env = Lanceur(ecran, bus, utilisateur, dossier, RAPPORTS).env()
            # The one that updates is started by a call link (taken only as the sole argument):
            # the new version must not dial it again. The others start as at sign-in.
            arguments = [NUMERO_LANCEMENT] if scenario == "a_jour" else ["--minimise"]
            programme = Programme(utilisateur.donnees / "telephone-bureau" / "courante" / "bin" /
                                  "telephone-bureau", arguments, env,
                                  dossier / "lancement", ecran, utilisateur, RAPPORTS)
            a_la_fin.append(programme.arreter)
            installation = Installation(utilisateur, programme, chemin, env, dossier, page)
            a_la_fin.append(lambda i=installation: arreter([p for p, _ in i.processus(tous=True)]))
            installations[scenario] = installation
            if page is not None:
                page.attendre_chargement(secondes=25)
                if scenario == "a_jour":
                    # The launch link is dialled, once.
                    assert page.invoquer("bureau_numero") == (True, "+33899123456")
                    assert page.invoquer("bureau_numero") == (True, None)
                assert page.invoquer("bureau_etat", ETAT_EN_APPEL) == (True, None)
        yield serveur, portail, installations
    finally:
        arreter_tout(a_la_fin)


def test_une_installation_par_utilisateur_se_met_a_jour_apres_l_appel(mises_a_jour):
    serveur, portail, installations = mises_a_jour
    installation = installations["a_jour"]
    programme = installation.programme
    chargements = len(portail.chargements())
    programme.attendre_journal(r"^mise à jour 0\.1\.0 → 0\.2\.0 : téléchargement$", 60)
    attendre(lambda: f"/miroir{installation.chemin_paquet}" in installation.requetes(serveur), 60,
             "le paquet téléchargé")

    # In the call, nothing changes (the phone looks again every 30 seconds).
    fin = time.monotonic() + delai(35)
    while time.monotonic() < fin:
        assert programme.en_cours() and installation.versions() == ["0.1.0"], \
            installation.diagnostic()
        time.sleep(0.5)
    assert installation.lignes_maj() == ["mise à jour 0.1.0 → 0.2.0 : téléchargement"]

    assert portail.invoquer("bureau_etat", ETAT_LIBRE) == (True, None)
    installe = programme.attendre_journal(r"^mise à jour 0\.2\.0 : installation$", 40)
    assert programme.attendre_fin(30) == 0
    demarrage = installation.utilisateur.attendre_journal(r"^démarrage 0\.2\.0 ", 30,
                                                          apres=installe.index)
    installation.utilisateur.attendre_journal(r"^mise à jour 0\.2\.0 : en service$", 40,
                                              apres=demarrage.index)
    racine = installation.racine
    ((pid, exe),) = attendre(lambda: installation.processus() or None, 10, "la nouvelle version")
    assert exe == str(racine / "versions" / "0.2.0" / "bin" / "telephone-bureau")
    # Started without the launch link, which it does not dial again.
    assert pathlib.Path(f"/proc/{pid}/cmdline").read_bytes().split(b"\0")[1:] == [b""]
    portail.attendre_chargement(apres=chargements, secondes=60)
    assert portail.invoquer("bureau_numero") == (True, None)
    # The whole installation is the new release's: the link, the only version left, and the
    # desktop's copies of its entry and metadata.
    assert installation.courante() == "versions/0.2.0"
    assert installation.versions() == ["0.2.0"]
    donnees = installation.utilisateur.donnees
    assert 'release version="0.2.0"' in (
        donnees / "metainfo" / "fr.telephone.bureau.metainfo.xml").read_text()
    assert f'Exec="{racine / "courante" / "bin" / "telephone-bureau"}" %u' in (
        donnees / "applications" / "fr.telephone.bureau.desktop").read_text().splitlines()
    # The manifest and the package each through one redirection, each fetched once.
    assert installation.requetes(serveur)[:4] == [
        CHEMIN_MANIFESTE, "/miroir/latest.json", installation.chemin_paquet,
        f"/miroir{installation.chemin_paquet}"]
    assert installation.lignes_maj() == ["mise à jour 0.1.0 → 0.2.0 : téléchargement",
                                         "mise à jour 0.2.0 : installation",
                                         "mise à jour 0.2.0 : en service"]


# Scenario -> why the new version was rolled back.
RETOURS = {
    "ne_demarre_pas": "le programme a quitté avec le code 1 avant de prendre le nom "
                      "fr.telephone.bureau sur le bus de session",
    "muet": "le programme n'a pas pris le nom fr.telephone.bureau sur le bus de session en 30 s",
}


@pytest.mark.parametrize("scenario", list(RETOURS))
def test_une_version_qui_ne_demarre_pas_est_annulee_et_l_ancienne_revient(mises_a_jour, scenario):
    serveur, _, installations = mises_a_jour
    installation = installations[scenario]
    programme = installation.programme
    programme.attendre_journal(r"^mise à jour 0\.3\.0 : installation$", 90)
    assert programme.attendre_fin(30) == 0
    retour = installation.utilisateur.attendre_journal(r"^mise à jour 0\.3\.0 : annulée", 60)
    assert retour.message == "mise à jour 0.3.0 : annulée, retour à 0.1.0 : " + RETOURS[scenario]
    # The previous version runs again, from the installation as it was.
    installation.utilisateur.attendre_journal(r"^démarrage 0\.1\.0 ", 30, apres=retour.index)
    ancienne = str(installation.racine / "versions" / "0.1.0" / "bin" / "telephone-bureau")
    # Only it: what the new version started was stopped.
    def seule_ancienne():
        copies = installation.processus()
        return copies if [exe for _, exe in copies] == [ancienne] else None
    ((pid, _),) = attendre(seule_ancienne, 10, "l'ancienne version seule")
    assert pathlib.Path(f"/proc/{pid}/cmdline").read_bytes().split(b"\0")[1:] == [
        b"--minimise", b""]
    assert installation.courante() == "versions/0.1.0"
    assert installation.versions() == ["0.1.0"]
    # It does not take that version again: the next look says so and downloads nothing.
    ecartee = installation.utilisateur.attendre_journal(r"^mise à jour : version 0\.3\.0", 60,
                                                        apres=retour.index)
    assert ecartee.message == ("mise à jour : version 0.3.0 écartée : elle n'a pas démarré ici, "
                               "une version plus récente est attendue")
    assert installation.requetes(serveur).count(installation.chemin_paquet) == 1


def test_un_paquet_signe_qui_n_est_pas_une_archive_ne_change_rien(mises_a_jour):
    _, _, installations = mises_a_jour
    installation = installations["illisible"]
    ligne = installation.programme.attendre_journal(r"^mise à jour : ", 90)
    assert ligne.message.startswith("mise à jour : installation impossible : archive cannot be "
                                    "unpacked: "), ligne.message
    assert installation.programme.en_cours()
    assert installation.versions() == ["0.1.0"] and installation.courante() == "versions/0.1.0"
    assert [m for m in installation.lignes_maj() if "0.3.0" in m] == [
        "mise à jour 0.1.0 → 0.3.0 : téléchargement", "mise à jour 0.3.0 : installation"]


def test_un_appel_jamais_termine_ne_retient_pas_la_mise_a_jour(mises_a_jour):
    """A page that reports a call and never its end cannot hold a verified update back: the call
    is not cut, "Quitter" keeps the update, and the next start installs it before the page can
    report a call again."""
    serveur, _, installations = mises_a_jour
    installation = installations["tenu"]
    programme = installation.programme
    programme.attendre_journal(r"^mise à jour 0\.1\.0 → 0\.2\.0 : téléchargement$", 60)
    nom = NOM.format("0.2.0") + ".tar.gz"
    attente = installation.utilisateur.chemin_journal.parents[1] / "mise-a-jour" / "attente"
    attendre(lambda: (attente / (nom + ".minisig")).is_file(), 60, "le paquet vérifié et gardé")
    time.sleep(delai(2))
    assert programme.en_cours() and installation.versions() == ["0.1.0"], installation.diagnostic()

    # Quit from the desktop entry's action: handed to the running copy, which ends.
    programme_courant = installation.racine / "courante" / "bin" / "telephone-bureau"
    quitter = Programme(programme_courant, ["--quitter"], installation.env,
                        installation.dossier / "quitter", programme.ecran, installation.utilisateur,
                        RAPPORTS)
    assert programme.attendre_fin(30) == 0, installation.diagnostic()
    quitter.attendre_fin(30)
    assert installation.lignes_maj() == ["mise à jour 0.1.0 → 0.2.0 : téléchargement",
                                         "mise à jour 0.2.0 : installation au prochain démarrage"]
    assert installation.versions() == ["0.1.0"]
    assert sorted(p.name for p in attente.iterdir()) == [nom, nom + ".minisig"]
    assert attente.stat().st_mode & 0o777 == 0o700

    # The next start installs it at once; the new version takes over.
    suivant = Programme(programme_courant, ["--minimise"], installation.env,
                        installation.dossier / "suivant", programme.ecran,
                        installation.utilisateur, RAPPORTS)
    installe = installation.utilisateur.attendre_journal(r"^mise à jour 0\.2\.0 : installation$",
                                                         60)
    assert suivant.attendre_fin(30) == 0, installation.diagnostic()
    installation.utilisateur.attendre_journal(r"^mise à jour 0\.2\.0 : en service$", 60,
                                              apres=installe.index)
    assert installation.courante() == "versions/0.2.0"
    assert installation.versions() == ["0.2.0"]
    assert installation.lignes_maj()[2:] == ["mise à jour 0.2.0 : gardée par l'exécution précédente",
                                             "mise à jour 0.2.0 : installation",
                                             "mise à jour 0.2.0 : en service"]
    assert not attente.exists()
    # Downloaded once, by the first run.
    assert installation.requetes(serveur).count(f"/miroir{installation.chemin_paquet}") == 1
