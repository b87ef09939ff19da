"""Per-user installations as paquet/utilisateur/installer.sh lays them out, around programs of the
build tree, and release archives as the release script packs them, for the self-update tests. The
layout's names are read from the file the install scripts and the build share."""

import io
import os
import pathlib
import re
import shutil
import tarfile

SCRIPTS = pathlib.Path(__file__).resolve().parents[2] / "paquet" / "utilisateur"


def _disposition():
    """paquet/utilisateur/disposition.sh's name='value' lines."""
    noms = {}
    for ligne in (SCRIPTS / "disposition.sh").read_text().splitlines():
        if ligne and not ligne.startswith("#"):
            trouve = re.fullmatch(r"([a-z_]+)='([^']*)'", ligne)
            assert trouve, f"disposition.sh: not a name='value' line: {ligne!r}"
            noms[trouve[1]] = trouve[2]
    return noms


DISPOSITION = _disposition()
VERSIONS = DISPOSITION["dossier_versions"]
COURANTE = DISPOSITION["lien_courante"]
CHEMIN_PROGRAMME = DISPOSITION["chemin_programme"]
CHEMIN_BASCULE = DISPOSITION["chemin_bascule"]
FICHIER_VERSION = DISPOSITION["fichier_version"]
SCRIPTS_INSTALLATION = (DISPOSITION["script_installation"], DISPOSITION["script_desinstallation"],
                        "disposition.sh")


def _copier(source, cible):
    cible.parent.mkdir(parents=True, exist_ok=True)
    shutil.copy2(source, cible)


def installation_utilisateur(racine, programme, bascule, version="0.1.0"):
    """<racine>/versions/<version> holding `programme` and the watcher `bascule`, and the
    <racine>/courante link to it; returns the program's path in its version folder."""
    racine = pathlib.Path(racine)
    dossier = racine / VERSIONS / version
    _copier(programme, dossier / CHEMIN_PROGRAMME)
    _copier(bascule, dossier / CHEMIN_BASCULE)
    os.symlink(f"{VERSIONS}/{version}", racine / COURANTE)
    return dossier / CHEMIN_PROGRAMME


def archive_de_version(arbre, sortie, version, programme=None):
    """The release tree `arbre` packed as `sortie` (.tar.gz) for `version`, as the release script
    names it: its version file rewritten, and its program replaced by the file `programme` when
    given. Returns `sortie`."""
    arbre, sortie = pathlib.Path(arbre), pathlib.Path(sortie)
    nom = f"telephone-bureau-{version}-linux-x86_64"
    with tarfile.open(sortie, "w:gz") as archive:
        for chemin in sorted(p for p in arbre.rglob("*") if not p.is_dir()):
            relatif = chemin.relative_to(arbre).as_posix()
            membre = f"{nom}/{relatif}"
            if relatif == FICHIER_VERSION:
                contenu = re.sub(r"^version=.*$", f"version='{version}'", chemin.read_text(),
                                 flags=re.M).encode()
                entete = tarfile.TarInfo(membre)
                entete.size, entete.mode = len(contenu), 0o644
                archive.addfile(entete, io.BytesIO(contenu))
            elif relatif == CHEMIN_PROGRAMME and programme is not None:
                archive.add(programme, membre)
            else:
                archive.add(chemin, membre)
    return sortie


def arbre_de_version(dossier, programme, bascule, version="0.2.0"):
    """A release tree as the release script makes it, in `dossier`, around `programme`."""
    dossier = pathlib.Path(dossier)
    _copier(programme, dossier / CHEMIN_PROGRAMME)
    _copier(bascule, dossier / CHEMIN_BASCULE)
    for script in SCRIPTS_INSTALLATION:
        shutil.copy2(SCRIPTS / script, dossier / script)
    (dossier / FICHIER_VERSION).write_text(
        f"identifiant='fr.telephone.bureau'\nversion='{version}'\n")
    return dossier
