"""Per-user installations as paquet/utilisateur/installer.sh lays them out, around programs of the
build tree, and release archives as the release script packs them, for the self-update tests."""

import os
import pathlib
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


def archive_de_version(arbre, sortie, version, programme=None, nom_dossier=None):
    """The release tree `arbre` packed as `sortie` (.tar.gz) for `version`: its version file
    rewritten, and its program replaced by the file `programme` when given. Returns `sortie`."""
    arbre = pathlib.Path(arbre)
    nom_dossier = nom_dossier or f"telephone-bureau-{version}-linux-x86_64"

    def changer(membre):
        membre.name = nom_dossier + membre.name[len(arbre.name):]
        return membre

    with tarfile.open(sortie, "w:gz") as archive:
        for chemin in sorted(arbre.rglob("*")):
            relatif = chemin.relative_to(arbre).as_posix()
            if relatif == "version":
                source = chemin.read_text().replace(
                    next(l for l in chemin.read_text().splitlines() if l.startswith("version=")),
                    f"version='{version}'")
                fichier = sortie.with_name(sortie.name + ".version")
                fichier.write_text(source)
                archive.add(fichier, f"{arbre.name}/{relatif}", filter=changer)
                fichier.unlink()
            elif relatif == "bin/telephone-bureau" and programme is not None:
                archive.add(programme, f"{arbre.name}/{relatif}", filter=changer)
            elif not chemin.is_dir():
                archive.add(chemin, f"{arbre.name}/{relatif}", filter=changer)
    return pathlib.Path(sortie)


def arbre_de_version(dossier, programme, bascule, version="0.2.0"):
    """A release tree as the release script makes it, in `dossier`, around `programme`."""
    dossier = pathlib.Path(dossier)
    for sous in ("bin", "libexec"):
        (dossier / sous).mkdir(parents=True)
    shutil.copy2(programme, dossier / "bin" / "telephone-bureau")
    shutil.copy2(bascule, dossier / "libexec" / "telephone-bureau-bascule")
    racine = pathlib.Path(__file__).resolve().parents[3]
    for script in ("installer.sh", "desinstaller.sh"):
        shutil.copy2(racine / "paquet" / "utilisateur" / script, dossier / script)
    (dossier / "version").write_text(f"identifiant='fr.telephone.bureau'\nversion='{version}'\n")
    return dossier
