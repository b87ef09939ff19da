// Test side of a softphone page: runs the orders of the test (a bridge call through
// window.coque.invoke, or a script) and reports their outcome, the page's load and every
// coque-bureau event to the instance that served the page.
(() => {
  'use strict';
  const role = document.documentElement.dataset.role || 'principal';
  const page = Math.random().toString(36).slice(2) + Date.now().toString(36);

  const poster = (chemin, donnees) =>
    fetch(chemin, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(Object.assign({ page, role }, donnees)),
      cache: 'no-store',
      keepalive: true,
    }).catch(() => {});

  // Registered before anything else, so that no event sent after the script ran is missed.
  window.addEventListener('coque-bureau', (evenement) => {
    poster('/test/evenement', { detail: evenement.detail === undefined ? null : evenement.detail });
  });

  const decrire = (erreur) => {
    if (erreur instanceof Error) return { erreur_js: erreur.name, message: erreur.message };
    if (erreur === undefined) return null;
    try {
      JSON.stringify(erreur);
      return erreur;
    } catch (e) {
      return String(erreur);
    }
  };

  async function executer(ordre) {
    let resultat;
    try {
      let valeur;
      if (typeof ordre.script === 'string') {
        valeur = await new Function('return (async () => {\n' + ordre.script + '\n})();')();
      } else if ('arguments' in ordre) {
        valeur = await window.coque.invoke(ordre.commande, ordre.arguments);
      } else {
        valeur = await window.coque.invoke(ordre.commande);
      }
      resultat = { id: ordre.id, ok: true, valeur: valeur === undefined ? null : valeur };
      JSON.stringify(resultat);
    } catch (erreur) {
      resultat = { id: ordre.id, ok: false, erreur: decrire(erreur) };
    }
    poster('/test/resultat', resultat);
  }

  const pause = (ms) => new Promise((fin) => setTimeout(fin, ms));

  async function boucle() {
    const adresse = '/test/ordre?role=' + encodeURIComponent(role) + '&page=' + page;
    for (;;) {
      try {
        const reponse = await fetch(adresse, { cache: 'no-store' });
        if (reponse.status === 200) executer(await reponse.json()); // not awaited: orders may overlap
        else if (reponse.status === 410) return; // a newer page of this role took over
        else if (reponse.status !== 204) await pause(250);
      } catch (e) {
        await pause(250);
      }
    }
  }

  async function demarrer() {
    const origine = document.getElementById('origine');
    if (origine) origine.textContent = location.origin;
    await poster('/test/charge', {
      href: location.href,
      titre: document.title,
      coque: typeof window.coque,
      invoke: typeof (window.coque && window.coque.invoke),
    });
    boucle();
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', demarrer);
  else demarrer();
})();
