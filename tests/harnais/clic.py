"""Links followed by a real click: the page gets a link (or a button running window.open) that
covers its whole view, and the mouse clicks in the middle of the program's window."""

import json

# `facon`: "lien" (same window), "nouvelle" (target=_blank) or "window.open" (a script run by
# the click). The element goes away after the click.
_COUVRIR = """
const adresse = %s, facon = %s;
const lien = document.createElement('a');
lien.href = adresse;
if (facon === 'nouvelle') lien.target = '_blank';
lien.textContent = 'lien';
lien.style.cssText = 'position:fixed;inset:0;z-index:2147483647;display:block;background:#fff';
lien.addEventListener('click', (e) => {
  if (facon === 'window.open') { e.preventDefault(); window.open(adresse); }
  setTimeout(() => lien.remove(), 0);
});
document.body.appendChild(lien);
"""


def script_couvrir(adresse, facon="lien"):
    """The script that shows the link over the whole view, for pages the harness reaches
    otherwise (the first-run page, through the inspector)."""
    return _COUVRIR % (json.dumps(adresse), json.dumps(facon))


def cliquer_lien(lance, page, adresse, facon="lien", role="principal"):
    """Shows the link in `page` (a test instance's page, see harnais.instance) and clicks it."""
    page.executer_script(script_couvrir(adresse, facon), role=role)
    lance.fenetre().cliquer_au_centre()


def couvrir_d_un_cadre(page, adresse, role="principal"):
    """Adds an iframe of `adresse` (another test instance's /test/sonde) that covers the whole
    view of `page`, so that a click in the middle of the window lands in the frame."""
    page.executer_script(
        "const f = document.createElement('iframe'); "
        "f.style.cssText = 'position:fixed;inset:0;width:100%;height:100%;border:0;"
        "z-index:2147483646'; "
        f"f.src = {json.dumps(adresse)}; document.body.appendChild(f);", role=role)


def question(lance, secondes=30):
    """The program's own question (a dialog window over the main one), once it is shown: its X
    window id and state."""
    from .attente import attendre

    def trouver():
        for identifiant in lance.ecran.fenetres_de(lance.pid):
            if "_NET_WM_WINDOW_TYPE_DIALOG" not in lance.ecran.type_fenetre(identifiant):
                continue
            etat = lance.ecran.etat(identifiant)
            if etat.visible and min(etat.geometrie[2:]) > 0:
                return identifiant, etat
        return None
    return attendre(trouver, secondes, "la question du programme")


def questions_ouvertes(lance):
    return [i for i in lance.ecran.fenetres_de(lance.pid)
            if "_NET_WM_WINDOW_TYPE_DIALOG" in lance.ecran.type_fenetre(i)
            and lance.ecran.etat(i).visible]


def repondre_question(lance, bouton):
    """A real click on one of the question's two buttons, which share its bottom row: "annuler"
    on the left half, "appeler" on the right."""
    identifiant, etat = question(lance)
    lance.ecran.activer(identifiant)
    x, y, largeur, hauteur = etat.geometrie
    colonne = x + (largeur // 4 if bouton == "annuler" else 3 * largeur // 4)
    # The buttons are 40 pixels high above the layout's bottom margin.
    ligne = y + hauteur - 11 - 20
    lance.ecran.pointer(colonne, ligne, "click", "1")
