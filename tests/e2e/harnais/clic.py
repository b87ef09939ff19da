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


def cliquer_lien(lance, page, adresse, facon="lien", role="principal"):
    """Shows the link in `page` (a test instance's page, see harnais.instance) and clicks it."""
    page.executer_script(_COUVRIR % (json.dumps(adresse), json.dumps(facon)), role=role)
    lance.fenetre().cliquer_au_centre()
