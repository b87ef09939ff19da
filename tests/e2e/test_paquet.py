"""The .deb as a desktop installs it: its desktop entry takes tel: and callto: links, and a link
opened with xdg-open reaches the phone that is already running."""

import pathlib
import subprocess

from conftest import EXECUTABLE


def test_un_lien_tel_ouvert_par_xdg_open_atteint_le_telephone(programme, utilisateur, instance,
                                                             tmp_path):
    construction = pathlib.Path(EXECUTABLE).parents[2]
    subprocess.run(["cpack", "-G", "DEB"], cwd=construction, check=True, capture_output=True)
    paquet = max(construction.glob("telephone-bureau_*.deb"), key=lambda p: p.stat().st_mtime)
    racine = tmp_path / "racine"
    subprocess.run(["dpkg-deb", "-x", str(paquet), str(racine)], check=True)

    # What dpkg would lay out under /usr, seen by the desktop through the user's own folders.
    partage = racine / "usr" / "share"
    (entree,) = (partage / "applications").glob("*.desktop")
    applications = utilisateur.donnees / "applications"
    applications.mkdir(parents=True, exist_ok=True)
    (applications / entree.name).write_bytes(entree.read_bytes())
    (utilisateur.config / "mimeapps.list").write_text(
        "[Default Applications]\n"
        f"x-scheme-handler/tel={entree.name}\nx-scheme-handler/callto={entree.name}\n")

    utilisateur.configurer(instance)
    lance = programme.lancer("--minimise")
    instance.attendre_chargement()

    env = programme.env(env={"PATH": f"{racine / 'usr' / 'bin'}:{utilisateur.env()['PATH']}"})
    subprocess.run(["xdg-open", "tel:+33 1 23 45 67 89"], env=env, check=True, timeout=60)
    lance.attendre_journal(r"^lien d'appel reçu$")
    assert instance.attendre_evenement({"type": "composer"}) == {"type": "composer"}
    assert instance.invoquer("bureau_numero") == (True, "+33123456789")
    assert lance.fenetre(30).etat().visible
