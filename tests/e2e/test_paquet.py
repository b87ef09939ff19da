"""The .deb installs with dpkg like on any Debian machine: its declared dependencies are met, its
desktop entry takes tel: and callto: links through the desktop's own MIME cache, and a link opened
with xdg-open reaches the phone that is already running."""

import pathlib
import subprocess

from conftest import EXECUTABLE

# Run in a mount namespace of its own: /usr, /etc and /var get writable overlays in a temporary
# folder, so dpkg installs for real and the machine is left exactly as it was.
INSTALLER_ET_OUVRIR = r"""
set -eu
paquet=$1 couches=$2 lien=$3
for dossier in usr etc var; do
  mkdir -p "$couches/$dossier/haut" "$couches/$dossier/travail"
  mount -t overlay overlay \
    -o "lowerdir=/$dossier,upperdir=$couches/$dossier/haut,workdir=$couches/$dossier/travail" \
    "/$dossier"
done
dpkg -i "$paquet"
echo "statut=$(dpkg-query -W -f='${Status}' telephone-bureau)"
echo "tel=$(xdg-mime query default x-scheme-handler/tel)"
echo "callto=$(xdg-mime query default x-scheme-handler/callto)"
echo "chemin=$(command -v telephone-bureau)"
xdg-open "$lien"
"""


def test_le_paquet_installe_recoit_les_liens_tel_ouverts_par_xdg_open(programme, utilisateur,
                                                                     instance, tmp_path):
    construction = pathlib.Path(EXECUTABLE).parents[2]
    subprocess.run(["cpack", "-G", "DEB"], cwd=construction, check=True, capture_output=True)
    paquet = max(construction.glob("telephone-bureau_*.deb"), key=lambda p: p.stat().st_mtime)
    entree = subprocess.run(["dpkg-deb", "-c", str(paquet)], check=True, capture_output=True,
                            text=True).stdout
    (nom_entree,) = {ligne.rsplit("/", 1)[1] for ligne in entree.splitlines()
                     if "/usr/share/applications/" in ligne and ligne.endswith(".desktop")}

    utilisateur.configurer(instance)
    lance = programme.lancer("--minimise")
    instance.attendre_chargement()

    avant = _etat_dpkg()
    fait = subprocess.run(
        ["unshare", "--mount", "sh", "-c", INSTALLER_ET_OUVRIR, "installer", str(paquet),
         str(tmp_path / "couches"), "tel:+33 1 23 45 67 89"],
        env=programme.env(), capture_output=True, text=True, timeout=120)
    assert fait.returncode == 0, fait.stdout + fait.stderr
    vu = dict(ligne.split("=", 1) for ligne in fait.stdout.splitlines()
              if ligne.split("=", 1)[0] in ("statut", "tel", "callto", "chemin"))
    assert vu == {"statut": "install ok installed", "tel": nom_entree, "callto": nom_entree,
                  "chemin": "/usr/bin/telephone-bureau"}, fait.stdout

    lance.attendre_journal(r"^lien d'appel reçu$")
    assert instance.attendre_evenement({"type": "composer"}) == {"type": "composer"}
    assert instance.invoquer("bureau_numero") == (True, "+33123456789")
    assert lance.fenetre(30).etat().visible
    assert _etat_dpkg() == avant  # the installation stayed in its namespace


def _etat_dpkg():
    return subprocess.run(["dpkg-query", "-W", "telephone-bureau"], capture_output=True).stdout
