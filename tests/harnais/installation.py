"""Per-user installations as paquet/utilisateur/installer.sh lays them out, around programs of the
build tree, and release archives as the release script packs them, for the self-update tests."""

import io
import os
import pathlib
import re
import shutil
import tarfile


def installation_utilisateur(racine, programme, bascule, version="0.1.0"):
    """<racine>/versions/<version> holding `programme` and the watcher `bascule`, and the
    <racine>/courante link to it; returns the program's path in its version folder."""
    racine = pathlib.Path(racine)
    dossier = racine / "versions" / version
    (dossier / "bin").mkdir(parents=True)
    (dossier / "libexec").mkdir()
    shutil.copy2(programme, dossier / "bin" / "telephone-bureau")
    shutil.copy2(bascule, dossier / "libexec" / "telephone-bureau-bascule")
    os.symlink(f"versions/{version}", racine / "courante")
    return dossier / "bin" / "telephone-bureau"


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
            if relatif == "version":
                contenu = re.sub(r"^version=.*$", f"version='{version}'", chemin.read_text(),
                                 flags=re.M).encode()
                entete = tarfile.TarInfo(membre)
                entete.size, entete.mode = len(contenu), 0o644
                archive.addfile(entete, io.BytesIO(contenu))
            elif relatif == "bin/telephone-bureau" and programme is not None:
                archive.add(programme, membre)
            else:
                archive.add(chemin, membre)
    return sortie


def arbre_de_version(dossier, programme, bascule, version="0.2.0"):
    """A release tree as the release script makes it, in `dossier`, around `programme`."""
    dossier = pathlib.Path(dossier)
    for sous in ("bin", "libexec"):
        (dossier / sous).mkdir(parents=True)
    shutil.copy2(programme, dossier / "bin" / "telephone-bureau")
    shutil.copy2(bascule, dossier / "libexec" / "telephone-bureau-bascule")
    racine = pathlib.Path(__file__).resolve().parents[2]
    for script in ("installer.sh", "desinstaller.sh"):
        shutil.copy2(racine / "paquet" / "utilisateur" / script, dossier / script)
    (dossier / "version").write_text(f"identifiant='fr.telephone.bureau'\nversion='{version}'\n")
    return dossier
