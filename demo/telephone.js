// Demonstration softphone: each button calls one command of the desktop shell through
// window.coque.invoke, and the journal shows every call, its answer and its time, and every
// coque-bureau event the shell sends back (notification buttons, call links).
(() => {
  'use strict';
  const $ = (id) => document.getElementById(id);
  const journal = $('journal');
  const coque = window.coque;
  const etat = { ligne: 'pret', manques: 0, en_appel: false };

  function ecrire(genre, texte) {
    const ligne = document.createElement('li');
    ligne.className = genre;
    const heure = document.createElement('span');
    heure.className = 'heure';
    heure.textContent = new Date().toLocaleTimeString('fr-FR') + ' ';
    ligne.append(heure, texte);
    journal.prepend(ligne);
  }

  async function appeler(commande, args) {
    const texteArgs = args === undefined ? '' : JSON.stringify(args);
    if (!coque || typeof coque.invoke !== 'function') {
      ecrire('erreur', `${commande} : pas de window.coque (ouvrez cette page dans Téléphone)`);
      return { ok: false };
    }
    const debut = performance.now();
    try {
      const valeur = await (args === undefined
        ? coque.invoke(commande)
        : coque.invoke(commande, args));
      const duree = (performance.now() - debut).toFixed(1);
      ecrire('ok', `${commande}(${texteArgs}) → ${JSON.stringify(valeur)} · ${duree} ms`);
      return { ok: true, valeur };
    } catch (erreur) {
      const texte = typeof erreur === 'string' ? erreur : String(erreur);
      ecrire('erreur', `${commande}(${texteArgs}) ✗ ${texte}`);
      return { ok: false, erreur };
    }
  }

  // State reports ------------------------------------------------------------------------------

  function montrerEtat() {
    $('manques').value = String(etat.manques);
    $('en-appel').checked = etat.en_appel;
    $('etat-envoye').textContent = JSON.stringify(etat);
    for (const bouton of document.querySelectorAll('[data-ligne]')) {
      bouton.classList.toggle('choisi', bouton.dataset.ligne === etat.ligne);
    }
  }

  async function envoyerEtat() {
    const manques = Number($('manques').value);
    etat.manques = manques; // the shell rejects a negative or fractional count: see the journal
    etat.en_appel = $('en-appel').checked;
    const resultat = await appeler('bureau_etat', { ...etat });
    montrerEtat();
    return resultat;
  }

  for (const bouton of document.querySelectorAll('[data-ligne]')) {
    bouton.addEventListener('click', () => {
      etat.ligne = bouton.dataset.ligne;
      envoyerEtat();
    });
  }
  $('envoyer-etat').addEventListener('click', envoyerEtat);
  $('manque-plus').addEventListener('click', () => {
    $('manques').value = String(Number($('manques').value) + 1);
    envoyerEtat();
  });

  // Calls --------------------------------------------------------------------------------------

  function appelEtat(texte) {
    $('appel-etat').textContent = texte;
  }

  async function appelEntrant() {
    appelEtat('sonne');
    await appeler('bureau_appel_entrant', {
      titre: $('appelant').value,
      corps: $('numero-appelant').value,
      repondre: document.documentElement.lang === 'en' ? 'Answer' : 'Répondre',
      refuser: document.documentElement.lang === 'en' ? 'Decline' : 'Refuser',
    });
  }

  async function finAppel(texte) {
    await appeler('bureau_fin_appel');
    appelEtat(texte);
    if (etat.en_appel) {
      $('en-appel').checked = false;
      await envoyerEtat();
    }
  }

  $('appel').addEventListener('click', appelEntrant);
  $('appel-differe').addEventListener('click', () => {
    let reste = 5;
    appelEtat(`dans ${reste} s…`);
    const minuterie = setInterval(() => {
      reste -= 1;
      if (reste > 0) {
        appelEtat(`dans ${reste} s…`);
      } else {
        clearInterval(minuterie);
        appelEntrant();
      }
    }, 1000);
  });
  $('fin-appel').addEventListener('click', () => finAppel('terminé'));

  // What the shell sends: a notification button, or a call link to dial.
  window.addEventListener('coque-bureau', async (evenement) => {
    const detail = evenement.detail;
    ecrire('evenement', `coque-bureau ${JSON.stringify(detail)}`);
    if (!detail) return;
    if (detail.type === 'composer') {
      await prendreNumero();
    } else if (detail.action === 'repondre') {
      appelEtat('en cours');
      $('en-appel').checked = true;
      await envoyerEtat();
    } else if (detail.action === 'refuser') {
      await finAppel('refusé');
    } else if (detail.action === 'ouvrir') {
      appelEtat('fenêtre ouverte depuis la notification');
    }
  });

  // Other commands -----------------------------------------------------------------------------

  $('essai').addEventListener('click', () =>
    appeler('bureau_essai_notification', {
      titre: $('essai-titre').value,
      corps: $('essai-corps').value,
    }));

  for (const bouton of document.querySelectorAll('[data-langue]')) {
    bouton.addEventListener('click', async () => {
      const resultat = await appeler('bureau_langue', { langue: bouton.dataset.langue });
      if (resultat.ok) {
        document.documentElement.lang = bouton.dataset.langue;
        for (const autre of document.querySelectorAll('[data-langue]')) {
          autre.classList.toggle('choisi', autre === bouton);
        }
      }
    });
  }

  const choixDemarrage = { lire: undefined, oui: true, non: false };
  for (const bouton of document.querySelectorAll('[data-demarrage]')) {
    bouton.addEventListener('click', async () => {
      const actif = choixDemarrage[bouton.dataset.demarrage];
      const resultat = await appeler('bureau_demarrage', actif === undefined ? {} : { actif });
      if (resultat.ok) $('demarrage').textContent = resultat.valeur ? 'activé' : 'désactivé';
    });
  }

  async function prendreNumero() {
    const resultat = await appeler('bureau_numero');
    if (resultat.ok) {
      $('a-composer').textContent = resultat.valeur === null ? 'aucun' : resultat.valeur;
    }
  }
  $('numero').addEventListener('click', prendreNumero);

  $('infos').addEventListener('click', () => appeler('bureau_infos'));
  $('inconnue').addEventListener('click', () => appeler('bureau_inconnue', {}));
  $('vider').addEventListener('click', () => journal.replaceChildren());

  // At load: what the shell offers, the line ready, and a number left by a launching call link.
  async function demarrer() {
    $('pont').textContent = coque && typeof coque.invoke === 'function'
      ? `Pont de la coque présent · ${location.origin}`
      : 'Pas de window.coque : cette page attend d\'être ouverte dans Téléphone';
    montrerEtat();
    if (!coque) return;
    await appeler('bureau_infos');
    await envoyerEtat();
    const demarrage = await appeler('bureau_demarrage', {});
    if (demarrage.ok) $('demarrage').textContent = demarrage.valeur ? 'activé' : 'désactivé';
    await prendreNumero();
  }
  demarrer();
})();
