"""The release command and what it makes, end to end: scripts/publier.sh builds two releases with
throwaway keys, the Debian package of the first is installed with dpkg, and the system upgrades it
from the signed apt repository served over HTTPS while the phone runs, in a call.

dpkg and apt work for real in a mount namespace of their own in which /usr, /var and /etc/apt are
writable overlays in a temporary folder (as in test_paquet.py); the phone runs inside it, so the
machine is left exactly as it was. The builds go to build-publication-essai beside the test
build (kept between runs, so that the next run only rebuilds what changed)."""

import json
import os
import pathlib
import subprocess
import tarfile
import time

import pytest

from conftest import EXECUTABLE, RAPPORTS, RACINE, Lanceur
from harnais.attente import attendre, delai
from harnais.instance import InstanceTest, Reponse
from harnais.nettoyage import arreter_tout
from harnais.processus import arreter
from harnais.programme import Programme
from harnais.relance import arreter_groupe, processus_relance

SERVEUR = "https://maj.exemple.test"
PUBLIER = RACINE / "scripts" / "publier.sh"
ETAT_EN_APPEL = {"ligne": "pret", "manques": 0, "en_appel": True}
ETAT_LIBRE = {"ligne": "pret", "manques": 0, "en_appel": False}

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
    """Two releases, 0.1.0 then 0.2.0, published into one folder."""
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
    sortie = tmp_path_factory.mktemp("publication")
    journaux = {version: _publier(version, cles, sortie) for version in ("0.1.0", "0.2.0")}
    return cles, sortie, journaux


def _fichiers(dossier):
    return sorted(str(p.relative_to(dossier)) for p in dossier.rglob("*") if p.is_file())


def test_la_publication_signe_tout_ce_qu_elle_produit(publication):
    cles, sortie, _ = publication
    publie = sortie / "bureau" / "0.2.0"
    nom = "telephone-bureau-0.2.0-linux-x86_64"
    deb = "telephone-bureau_0.2.0_amd64.deb"
    assert _fichiers(publie) == sorted([nom, nom + ".minisig", nom + ".tar.gz",
                                        nom + ".tar.gz.minisig", deb, deb + ".minisig"])
    # Each signature holds with the key, and its trusted comment names version and platform.
    for fichier in (nom, nom + ".tar.gz", deb):
        sortie_v = _executer("minisign", "-V", "-p", cles / "minisign.pub", "-m", publie / fichier)
        (commentaire,) = [l for l in sortie_v.splitlines() if l.startswith("Trusted comment: ")]
        champs = dict(c.split(":", 1) for c in commentaire.split(": ", 1)[1].split("\t"))
        assert (champs["file"], champs["version"], champs["plateforme"]) == (
            fichier, "0.2.0", "linux-x86_64")

    manifeste = json.loads((sortie / "bureau" / "latest.json").read_text())
    assert manifeste["version"] == "0.2.0"
    assert manifeste["platforms"] == {"linux-x86_64": {
        "url": f"{SERVEUR}/bureau/0.2.0/{nom}",
        "signature": (publie / (nom + ".minisig")).read_text()}}

    # The per-user archive: the installation tree and its two scripts, the program of 0.2.0.
    with tarfile.open(publie / (nom + ".tar.gz")) as archive:
        membres = set(archive.getnames())
    for attendu in ("bin/telephone-bureau", "installer.sh", "desinstaller.sh", "version",
                    "share/applications/fr.telephone.bureau.desktop",
                    "share/metainfo/fr.telephone.bureau.metainfo.xml",
                    "share/icons/hicolor/256x256/apps/fr.telephone.bureau.png"):
        assert f"{nom}/{attendu}" in membres
    assert not any("/etc/" in m or "keyrings" in m for m in membres)

    # The .deb brings the repository and the keyring its sources file names.
    contenu = _executer("dpkg-deb", "-c", publie / deb)
    assert "./etc/apt/sources.list.d/telephone-bureau.sources" in contenu
    assert "./usr/share/keyrings/telephone-bureau.gpg" in contenu
    sources = _executer("sh", "-c", f"dpkg-deb --fsys-tarfile '{publie / deb}' | "
                        "tar -xO ./etc/apt/sources.list.d/telephone-bureau.sources")
    assert [l for l in sources.splitlines() if l and not l.startswith("#")] == [
        "Types: deb", f"URIs: {SERVEUR}/apt", "Suites: stable", "Components: main",
        "Signed-By: /usr/share/keyrings/telephone-bureau.gpg"]

    # The repository: both releases, an index signed by the repository key.
    depot = sortie / "apt"
    assert sorted(p.name for p in (depot / "pool" / "main").iterdir()) == [
        "telephone-bureau_0.1.0_amd64.deb", deb]
    _executer("gpgv", "--keyring", depot / "telephone-bureau.gpg",
              depot / "dists" / "stable" / "InRelease")
    _executer("gpgv", "--keyring", depot / "telephone-bureau.gpg",
              depot / "dists" / "stable" / "Release.gpg", depot / "dists" / "stable" / "Release")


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
             str(sortie / "bureau" / "0.1.0" / "telephone-bureau_0.1.0_amd64.deb")],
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
        assert any(c.startswith("/apt/dists/stable/") for c in vus), vus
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
    assert (racine / "versions" / "0.2.0" / "bin" / "telephone-bureau").read_bytes() == (
        sortie / "bureau" / "0.2.0" / nom).read_bytes()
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

    # Installing again (the same or another release) switches the link; nothing is left over.
    _executer(racine / "courante" / "installer.sh", env=env)
    assert sorted(p.name for p in (racine / "versions").iterdir()) == ["0.2.0"]

    _executer(tmp_path / nom / "desinstaller.sh", env=env)
    restes = [p for p in donnees.rglob("*") if p.is_file() and "fr.telephone.bureau" in p.name]
    assert not racine.exists() and restes == []
