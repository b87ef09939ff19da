"""Self-update, end to end, with the test build of the program (`telephone-bureau-essai`: the same
program, asking https://maj.exemple.test for new versions and trusting the build tree's test key),
each run from a per-user installation of its own. Here every package is refused before anything
changes; installing a release, and rolling back one that does not start, are in
test_publication.py, on the releases the release script makes. A package whose signature cannot
be accepted (another key, version, platform or file) is refused on the manifest alone, never
fetched; one that is fetched goes to a private file, and its download costs little memory however
large it is.

The first look for a new version comes 30 real seconds after start-up, so all the runs start
together at the beginning of the module, each from its own copy of the program, with its own user
and bus, and the tests then look at one run each. One update server answers them all: it tells
the runs apart by the process at the other end of each connection, and gives each its manifest.
The schedule's six-hour interval, and a package downloaded again at the pass after a failure, are
checked with an injected clock by the unit tests of the shell (tests/coque/mise_a_jour_test.cpp).
"""

import base64
import dataclasses
import os
import pathlib
import shutil
import subprocess
import tempfile
import time

import pytest

from conftest import EXECUTABLE, RAPPORTS, Lanceur
from harnais.attente import delai
from harnais.bus import BusPrive
from harnais.installation import arbre_de_version, archive_de_version, installation_utilisateur
from harnais.instance import InstanceTest, Reponse
from harnais.serveur_maj import CHEMIN_MANIFESTE, ServeurMaj
from harnais.nettoyage import arreter_tout
from harnais.programme import Programme
from harnais.utilisateur import Utilisateur

ESSAI = pathlib.Path(os.environ.get("TELEPHONE_BUREAU_ESSAI",
                                    EXECUTABLE.with_name("telephone-bureau-essai")))
# Made by the build next to the test program: build/essai-maj/ for build/plateforme/linux/.
CLE_ESSAI = ESSAI.parents[2] / "essai-maj" / "cle.sec"
BASCULE = ESSAI.with_name("telephone-bureau-bascule")

SERVEUR_MAJ = "maj.exemple.test"
PLATEFORME = "linux-x86_64"

SIGNER_PAQUET = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "signer-paquet.sh"
# Every package is served under the name of a release's update package: the signature must name
# the last segment of the package's address.
NOM_PAQUET = f"telephone-bureau-0.2.0-{PLATEFORME}.tar.gz"
# The largest package the program takes is 256 MiB; its download must cost far less memory.
TAILLE_GRAND = 250 * 1024 * 1024
CROISSANCE_MAX = 32 * 1024 * 1024


def _minisign(*arguments, dossier):
    resultat = subprocess.run(["minisign", *arguments], cwd=dossier, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True)
    if resultat.returncode != 0:
        raise RuntimeError(f"minisign {' '.join(arguments)} : {resultat.stderr.strip()}")


def _signer(paquet, cle_secrete, version="0.2.0", plateforme=PLATEFORME, nom=NOM_PAQUET):
    """The .minisig text of the file `paquet`, made by the release script with the unencrypted
    secret key, for `version` and `plateforme`, as the file `nom` (the name its trusted comment
    gives)."""
    if paquet.name != nom:
        copie = pathlib.Path(tempfile.mkdtemp(dir=paquet.parent)) / nom
        shutil.copyfile(paquet, copie)
        paquet = copie
    resultat = subprocess.run([str(SIGNER_PAQUET), str(cle_secrete), str(paquet), version,
                               plateforme], stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if resultat.returncode != 0:
        raise RuntimeError(f"signer-paquet.sh : {resultat.stderr.strip()}")
    return paquet.with_name(paquet.name + ".minisig").read_text()


def _signer_sans_version(paquet, cle_secrete):
    """Signed by minisign alone: its default trusted comment names no version."""
    signature = paquet.with_name(paquet.name + ".minisig")
    _minisign("-S", "-s", str(cle_secrete), "-m", str(paquet), "-x", str(signature),
              dossier=paquet.parent)
    return signature.read_text()


@dataclasses.dataclass
class Lancement:
    copie: pathlib.Path  # the program file the run was started from
    original: bytes
    utilisateur: Utilisateur
    programme: Programme
    debut: float  # time.time() just before the start
    chemin_paquet: str

    @property
    def pid(self):
        return self.programme.pid

    def versions(self):
        """What the installation's versions folder holds: the running version, nothing else."""
        return sorted(os.listdir(self.copie.parents[2]))

    def lignes_maj(self):
        return [m for m in self.utilisateur.messages() if m.startswith("mise à jour")]

    def dossier_maj(self):
        """Where the program downloads and keeps update packages."""
        return self.utilisateur.chemin_journal.parents[1] / "mise-a-jour"

    def fichiers_maj(self):
        """What is left there, every file and folder."""
        dossier = self.dossier_maj()
        return sorted(str(f.relative_to(dossier)) for f in dossier.rglob("*")) \
            if dossier.exists() else []

    def chemins_vus(self, serveur):
        return [r.chemin for r in serveur.requetes(self.pid)]

    def diagnostic(self):
        return (f"journal : {self.utilisateur.messages()[-15:]} ; "
                f"stderr : {self.programme.erreurs()[-1500:]}")


@dataclasses.dataclass(repr=False)
class Essais:
    serveur: ServeurMaj
    lancements: dict  # scenario -> Lancement
    memoire: dict  # scenario -> the program's resident memory (bytes) when it asked the manifest


def _memoire(pid, champ):
    """A memory figure of /proc/<pid>/status, in bytes."""
    for ligne in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
        if ligne.startswith(champ + ":"):
            return int(ligne.split()[1]) * 1024
    raise AssertionError(f"{champ} absent de /proc/{pid}/status")


def _mesurer_depuis_ici(pid):
    """Resets the peak resident memory (VmHWM) of `pid` to what it holds now, and returns that:
    the later peak minus this is what happened since, whatever came before."""
    pathlib.Path(f"/proc/{pid}/clear_refs").write_text("5")
    return _memoire(pid, "VmRSS")


def _manifeste(chemin_paquet, signature, version="0.2.0", par_plateforme=True, schema="https"):
    paquet = {"url": f"{schema}://{SERVEUR_MAJ}{chemin_paquet}", "signature": signature}
    valeur = {"version": version, "notes": "Corrections.", "pub_date": "2025-01-15T10:00:00Z"}
    if par_plateforme:
        valeur["platforms"] = {PLATEFORME: paquet}
    else:
        valeur.update(paquet)
    return valeur


def _tenir(condition, secondes, quoi):
    """Checks that `condition` stays true for `secondes` (an absence can only be seen so)."""
    fin = time.monotonic() + secondes
    while True:
        assert condition(), f"{quoi() if callable(quoi) else quoi} n'a pas tenu"
        if time.monotonic() >= fin:
            return
        time.sleep(0.2)


@pytest.fixture(scope="module")
def essais(espace, ecran, boucle_glib, tmp_path_factory):
    if not ESSAI.is_file() or not CLE_ESSAI.is_file():
        pytest.fail(f"programme d'essai absent : {ESSAI} ou {CLE_ESSAI} "
                    "(construisez la cible telephone-bureau-essai)")
    racine = tmp_path_factory.mktemp("mise-a-jour")
    captures = RAPPORTS / "test_mise_a_jour"
    shutil.rmtree(captures, ignore_errors=True)
    captures.mkdir(parents=True)
    a_la_fin = []
    try:
        serveur = ServeurMaj(InstanceTest(espace.certificats, SERVEUR_MAJ))
        a_la_fin.append(serveur.instance.arreter)
        paquets = racine / "paquets"
        paquets.mkdir()
        _minisign("-G", "-W", "-p", "autre.pub", "-s", "autre.sec", dossier=paquets)
        # A whole release around a program for this machine, and one whose program is a script.
        installe = archive_de_version(
            arbre_de_version(paquets / "arbre", "/bin/true", BASCULE), paquets / "version.tar.gz",
            "0.2.0")
        faux_programme = paquets / "faux-programme"
        faux_programme.write_text("#!/bin/sh\nexit 0\n")
        faux_programme.chmod(0o755)
        script = archive_de_version(paquets / "arbre", paquets / "script.tar.gz", "0.2.0",
                                    programme=faux_programme)
        paquet = lambda chemin: Reponse(200, chemin.read_bytes(), "application/octet-stream")
        etranger = paquets / "telephone-bureau-etranger"
        etranger.write_text("#!/bin/sh\nexit 0\n")
        # Near the largest package taken, signed, and no archive: downloaded and verified whole,
        # then refused by tar.
        grand = paquets / "grand" / NOM_PAQUET
        grand.parent.mkdir()
        with open(grand, "wb") as f:
            for _ in range(TAILLE_GRAND // (8 * 1024 * 1024)):
                f.write(os.urandom(8 * 1024 * 1024))
        memoire = {}

        # Per scenario: the manifest, and what the package's address answers.
        scenarios = {
            "version_en_cours": (
                lambda chemin: _manifeste(chemin, _signer(installe, CLE_ESSAI), version="0.1.0"),
                Reponse(200, installe.read_bytes(), "application/octet-stream")),
            "paquet_absent": (
                lambda chemin: _manifeste(chemin, _signer(installe, CLE_ESSAI),
                                          par_plateforme=False),
                Reponse(404, b"introuvable")),
            "autre_cle": (
                lambda chemin: _manifeste(chemin, base64.b64encode(
                    _signer(etranger, paquets / "autre.sec").encode()).decode()),
                Reponse(200, etranger.read_bytes(), "application/octet-stream")),
            # The same release's Debian package, signed with the same key and fields.
            "autre_fichier": (
                lambda chemin: _manifeste(chemin, _signer(
                    installe, CLE_ESSAI, nom="telephone-bureau_0.2.0_amd64.deb")),
                paquet(installe)),
            # Signed as it should be, but other bytes arrive.
            "altere": (
                lambda chemin: _manifeste(chemin, _signer(installe, CLE_ESSAI)), paquet(script)),
            # Signed by the right key, but for something else than what this program takes.
            "version_ancienne": (
                lambda chemin: _manifeste(chemin, _signer(installe, CLE_ESSAI, "0.0.9")),
                paquet(installe)),
            "sans_version": (
                lambda chemin: _manifeste(chemin, _signer_sans_version(installe, CLE_ESSAI)),
                paquet(installe)),
            "autre_plateforme": (
                lambda chemin: _manifeste(chemin, _signer(installe, CLE_ESSAI, "0.2.0",
                                                          "linux-aarch64")),
                paquet(installe)),
            "pas_un_programme": (
                lambda chemin: _manifeste(chemin, _signer(script, CLE_ESSAI)), paquet(script)),
            "adresse_http": (
                lambda chemin: _manifeste(chemin, _signer(installe, CLE_ESSAI), schema="http"),
                paquet(installe)),
        }

        def lancement_grand(chemin):
            signature = _signer(grand, CLE_ESSAI)

            def au_manifeste():
                # Asked when the pass begins: the download comes right after.
                memoire["grand"] = _mesurer_depuis_ici(lancements_en_cours["grand"].pid)
                return _manifeste(chemin, signature)
            return au_manifeste

        scenarios["grand"] = (lancement_grand, paquet(grand))
        # A package an earlier run kept (it waited for a call to end), altered on disk since; with
        # what a killed download left. The manifest then announces nothing newer.
        scenarios["garde_altere"] = (
            lambda chemin: _manifeste(chemin, _signer(installe, CLE_ESSAI), version="0.1.0"),
            None)

        def garder_altere(lancement_utilisateur):
            dossier = lancement_utilisateur.chemin_journal.parents[1] / "mise-a-jour"
            (dossier / "attente").mkdir(parents=True, mode=0o700)
            (dossier / "telechargement-abc123").mkdir(mode=0o700)
            (dossier / "telechargement-abc123" / NOM_PAQUET).write_bytes(b"interrompu")
            (dossier / "attente" / NOM_PAQUET).write_bytes(script.read_bytes())
            (dossier / "attente" / (NOM_PAQUET + ".minisig")).write_text(
                _signer(installe, CLE_ESSAI))

        avant = {"garde_altere": garder_altere}
        lancements_en_cours = {}

        def chaine(chemin, sauts, fin):
            """`chemin` answers a redirection to chemin/1, which redirects to 2 (by a relative
            address), ..., and chemin/`sauts` answers `fin`: `sauts` redirections in all."""
            serveur.paquet(chemin, Reponse.redirection(f"https://{SERVEUR_MAJ}{chemin}/1"))
            for saut in range(1, sauts):
                serveur.paquet(f"{chemin}/{saut}", Reponse.redirection(f"{saut + 1}", 301))
            serveur.paquet(f"{chemin}/{sauts}", fin)
            return fin

        # Scenario -> what to serve around the package's address (redirections), given it.
        autour = {
            # The manifest and the package each reached through redirections, five at most:
            # the package is checked (here, refused for its signed version) like any other.
            "redirige": lambda chemin: (
                serveur.paquet(chemin + "-manifeste", Reponse.json(
                    _manifeste(chemin, _signer(installe, CLE_ESSAI)))),
                chaine(chemin, 5, paquet(script))),
            "trop_de_redirections": lambda chemin: chaine(chemin, 6, paquet(installe)),
            "redirection_http": lambda chemin: serveur.paquet(
                chemin, Reponse.redirection(f"http://{SERVEUR_MAJ}{chemin}/1")),
        }
        scenarios["redirige"] = (
            lambda chemin: Reponse.redirection(f"https://{SERVEUR_MAJ}{chemin}-manifeste"),
            None)
        for scenario in ("trop_de_redirections", "redirection_http"):
            scenarios[scenario] = (
                lambda chemin: _manifeste(chemin, _signer(installe, CLE_ESSAI)), None)

        def lancer(scenario, *arguments):
            dossier = racine / scenario
            copie = installation_utilisateur(dossier / "installation", ESSAI, BASCULE)
            execution = pathlib.Path(tempfile.mkdtemp(prefix="xdg-", dir="/tmp"))
            a_la_fin.append(lambda: shutil.rmtree(execution, ignore_errors=True))
            utilisateur = Utilisateur(dossier / "utilisateur", espace.base_nss, execution=execution)
            dossier_bus = pathlib.Path(tempfile.mkdtemp(prefix="bus-", dir="/tmp"))
            a_la_fin.append(lambda: shutil.rmtree(dossier_bus, ignore_errors=True))
            # A bus per run: one bus would make the later runs hand over to the first.
            bus = BusPrive(dossier_bus, boucle_glib)
            a_la_fin.append(bus.arreter)
            env = Lanceur(ecran, bus, utilisateur, dossier, captures).env()
            if scenario in avant:
                avant[scenario](utilisateur)
            debut = time.time()
            programme = Programme(copie, arguments, env, dossier / "lancement", ecran, utilisateur,
                                  captures)
            a_la_fin.append(programme.arreter)
            manifeste, reponse = scenarios[scenario]
            chemin = f"/paquets/{scenario}/{NOM_PAQUET}"
            serveur.manifeste(programme.pid, manifeste(chemin))
            if reponse is not None:
                serveur.paquet(chemin, reponse)
            if scenario in autour:
                autour[scenario](chemin)
            lancement = Lancement(copie, copie.read_bytes(), utilisateur, programme, debut, chemin)
            lancements_en_cours[scenario] = lancement
            return lancement

        lancements = {scenario: lancer(scenario)
                      for scenario in ("version_en_cours", "paquet_absent", "grand", *REFUS)}
        yield Essais(serveur, lancements, memoire)
        assert serveur.inconnues({l.pid for l in lancements.values()}) == []
    finally:
        arreter_tout(a_la_fin)


def test_la_version_en_cours_annoncee_ne_laisse_aucune_trace(essais):
    lancement = essais.lancements["version_en_cours"]
    manifeste = essais.serveur.attendre(lancement.pid, CHEMIN_MANIFESTE, 60)
    # The first look comes 30 seconds after start-up, not before.
    assert manifeste.moment - lancement.debut >= 30
    _tenir(lambda: lancement.programme.en_cours() and lancement.lignes_maj() == []
           and [r.chemin for r in essais.serveur.requetes(lancement.pid)] == [CHEMIN_MANIFESTE],
           delai(5), lambda: f"le silence après le manifeste ({lancement.diagnostic()})")


def test_un_paquet_introuvable_laisse_une_ligne_avec_le_statut(essais):
    lancement = essais.lancements["paquet_absent"]
    lancement.programme.attendre_journal(r"^mise à jour : ", 60)
    assert lancement.lignes_maj() == ["mise à jour 0.1.0 → 0.2.0 : téléchargement",
                                      "mise à jour : Download request failed with status: 404"]
    assert [r.chemin for r in essais.serveur.requetes(lancement.pid)] == [
        CHEMIN_MANIFESTE, lancement.chemin_paquet]
    assert lancement.programme.en_cours()
    assert lancement.copie.read_bytes() == lancement.original


def test_un_paquet_signe_d_une_autre_cle_n_est_pas_installe(essais):
    """A package signed with another key is not installed, nor even fetched."""
    lancement = essais.lancements["autre_cle"]
    lancement.programme.attendre_journal(r"^mise à jour : ", 60)
    assert lancement.lignes_maj() == ["mise à jour : signature made with another key"]
    assert lancement.chemins_vus(essais.serveur) == [CHEMIN_MANIFESTE]
    assert lancement.programme.en_cours()
    assert lancement.copie.read_bytes() == lancement.original
    assert lancement.versions() == ["0.1.0"]


# Scenario -> the reason logged: each package is refused before anything is written.
REFUS = {
    "autre_cle": "signature made with another key",
    "autre_fichier": f"package signed for file telephone-bureau_0.2.0_amd64.deb, not {NOM_PAQUET}",
    "version_ancienne": "package signed for version 0.0.9, not newer than 0.1.0",
    "sans_version": "package signature names no version",
    "autre_plateforme": "package signed for platform linux-aarch64, not linux-x86_64",
    "altere": "invalid signature",
    "pas_un_programme": "installation impossible : bin/telephone-bureau: package is not an "
                        "executable for this machine: not an ELF file",
    "adresse_http": f'manifest platform "{PLATEFORME}": package address is not https',
    "redirige": "invalid signature",
    "trop_de_redirections": "Download request failed: more than 5 redirections",
    "redirection_http": "Download request failed: redirection to a non-https address refused",
    "garde_altere": "invalid signature",
}
# Refused on the manifest's signature alone.
SANS_TELECHARGEMENT = ["autre_cle", "autre_fichier", "version_ancienne", "sans_version",
                       "autre_plateforme"]


@pytest.mark.parametrize("scenario", SANS_TELECHARGEMENT)
def test_un_paquet_que_sa_signature_refuse_n_est_pas_telecharge(essais, scenario):
    """A package signed with another key, for another file (the same release's .deb, same key and
    fields), an older or unnamed version or another platform is refused on the manifest's
    signature: the package is never fetched, at any pass."""
    lancement = essais.lancements[scenario]
    lancement.programme.attendre_journal(r"^mise à jour : ", 90)
    assert lancement.lignes_maj() == ["mise à jour : " + REFUS[scenario]], lancement.diagnostic()
    assert lancement.chemins_vus(essais.serveur) == [CHEMIN_MANIFESTE]
    assert lancement.fichiers_maj() == []


@pytest.mark.parametrize("scenario", ["altere", "pas_un_programme", "redirige"])
def test_un_paquet_telecharge_puis_refuse_ne_laisse_aucun_fichier(essais, scenario):
    """A downloaded package whose bytes are not the ones signed, or that does not install, leaves
    no file behind: it was written only to a private folder of its own, removed on refusal."""
    lancement = essais.lancements[scenario]
    lancement.programme.attendre_journal(r"^mise à jour : ", 90)
    assert lancement.chemin_paquet in lancement.chemins_vus(essais.serveur)
    assert lancement.dossier_maj().stat().st_mode & 0o777 == 0o700
    assert lancement.fichiers_maj() == [], lancement.diagnostic()


def test_un_grand_paquet_se_telecharge_sans_memoire(essais):
    """A package of 250 MiB, signed, is downloaded to a file and verified there: the program's
    peak resident memory grows by less than 32 MiB during the download and check (it held the
    package three times in memory before)."""
    lancement = essais.lancements["grand"]
    ligne = lancement.programme.attendre_journal(r"^mise à jour : ", 300)
    assert ligne.message.startswith("mise à jour : installation impossible : archive cannot be "
                                    "unpacked"), lancement.diagnostic()
    # Downloaded whole and verified: only then does tar see it.
    assert lancement.lignes_maj()[:2] == ["mise à jour 0.1.0 → 0.2.0 : téléchargement",
                                          "mise à jour 0.2.0 : installation"]
    croissance = _memoire(lancement.pid, "VmHWM") - essais.memoire["grand"]
    print(f"croissance du pic de mémoire résidente : {croissance / 2**20:.1f} Mio")
    assert croissance < CROISSANCE_MAX, f"{croissance / 2**20:.1f} Mio"
    assert lancement.fichiers_maj() == []
    assert lancement.programme.en_cours()


def test_un_paquet_garde_altere_est_refuse_au_demarrage(essais):
    """A verified package kept for the next start (it waited for a call to end), altered on disk
    meanwhile, is verified again and refused at that start; it goes, with what a killed
    download left, and the phone goes on."""
    lancement = essais.lancements["garde_altere"]
    lancement.programme.attendre_journal(r"^mise à jour : ", 60)
    assert lancement.lignes_maj()[:3] == [
        "mise à jour 0.2.0 : gardée par l'exécution précédente",
        "mise à jour 0.2.0 : installation", "mise à jour : invalid signature"]
    assert lancement.fichiers_maj() == []
    assert lancement.programme.en_cours()
    assert lancement.versions() == ["0.1.0"]


@pytest.mark.parametrize("scenario, sauts", [("redirige", 5), ("trop_de_redirections", 5),
                                             ("redirection_http", 0)])
def test_les_redirections_suivies_de_https_a_https_cinq_au_plus(essais, scenario, sauts):
    """The manifest and the package follow redirections, https to https only, five at most:
    the requests the server saw are exactly the hops followed."""
    lancement = essais.lancements[scenario]
    lancement.programme.attendre_journal(r"^mise à jour : ", 90)
    chemin = lancement.chemin_paquet
    manifeste = [CHEMIN_MANIFESTE] + ([chemin + "-manifeste"] if scenario == "redirige" else [])
    vues = [r.chemin for r in essais.serveur.requetes(lancement.pid)]
    assert vues == manifeste + [chemin] + [f"{chemin}/{saut}" for saut in range(1, sauts + 1)], \
        lancement.diagnostic()


@pytest.mark.parametrize("scenario", list(REFUS))
def test_un_paquet_signe_pour_autre_chose_n_installe_rien(essais, scenario):
    """A package signed with another key, for another file, an older or unnamed version or
    another platform, altered, offered over http, or that is not a program, installs nothing."""
    lancement = essais.lancements[scenario]
    lancement.programme.attendre_journal(r"^mise à jour : ", 90)
    refus = [l for l in lancement.lignes_maj() if l.startswith("mise à jour : ")]
    assert refus == ["mise à jour : " + REFUS[scenario]], lancement.diagnostic()
    assert lancement.programme.en_cours()
    assert lancement.copie.read_bytes() == lancement.original
    assert lancement.versions() == ["0.1.0"]
