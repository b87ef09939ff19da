// A SIP softphone page on JsSIP: it signs in to the operator over secure WebSocket, places and
// takes calls with the microphone, and, when the desktop shell's bridge is there
// (window.coque), reports to it as an operator's softphone does: the line status
// (bureau_etat), a ringing call (bureau_appel_entrant), its end (bureau_fin_appel); it answers
// or refuses on the shell's coque-bureau actions and dials the call links the shell passes on.
/* global JsSIP -- the bundle (construit/jssip.js) loaded before this script */
// What happens (registration, calls, audio counters every second) is also posted to the
// address given in the page's settings, for tests and the demo's terminal.
(() => {
  'use strict';
  const reglages = JSON.parse(document.getElementById('reglages').textContent);
  const coque = window.coque && typeof window.coque.invoke === 'function' ? window.coque : null;
  const $ = (id) => document.getElementById(id);
  const etat = { ligne: 'hors_ligne', manques: 0, en_appel: false };
  let ua = null;
  let session = null;
  let minuterieStats = null;

  function ecrire(texte) {
    const ligne = document.createElement('li');
    ligne.textContent = `${new Date().toLocaleTimeString('fr-FR')} ${texte}`;
    $('journal').prepend(ligne);
  }

  function rapporter(genre, donnees) {
    if (!reglages.rapports) return;
    fetch(reglages.rapports, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ genre, numero: reglages.numero, moment: Date.now(), ...donnees }),
      cache: 'no-store',
      keepalive: true,
    }).catch(() => {});
  }

  async function pont(commande, args) {
    if (!coque) return undefined;
    try {
      const valeur = await coque.invoke(commande, args);
      rapporter('pont', { commande, arguments: args === undefined ? null : args, ok: true });
      return valeur;
    } catch (erreur) {
      ecrire(`${commande} refusé : ${erreur}`);
      rapporter('pont', { commande, arguments: args === undefined ? null : args, ok: false,
        erreur: String(erreur) });
      return undefined;
    }
  }

  function montrer() {
    const textes = { pret: 'prête', refuse: 'refusée', hors_ligne: 'hors ligne' };
    $('ligne').textContent = textes[etat.ligne] || etat.ligne;
    const sonne = session && session.direction === 'incoming' && !session.isEstablished()
      && !session.isEnded();
    $('repondre').disabled = !sonne;
    $('refuser').disabled = !sonne;
    $('raccrocher').disabled = !session || sonne;
    $('appeler').disabled = Boolean(session) || etat.ligne !== 'pret';
  }

  function changerEtat(changements) {
    Object.assign(etat, changements);
    montrer();
    return pont('bureau_etat', { ...etat });
  }

  function appelEtat(texte) {
    $('appel').textContent = texte;
    montrer();
  }

  // Audio counters ----------------------------------------------------------------------------

  async function compteurs(connexion) {
    const totaux = { paquets_envoyes: 0, octets_envoyes: 0, paquets_recus: 0, octets_recus: 0 };
    const rapport = await connexion.getStats();
    rapport.forEach((s) => {
      if (s.kind !== 'audio' && s.mediaType !== 'audio') return;
      if (s.type === 'outbound-rtp') {
        totaux.paquets_envoyes += s.packetsSent || 0;
        totaux.octets_envoyes += s.bytesSent || 0;
      } else if (s.type === 'inbound-rtp') {
        totaux.paquets_recus += s.packetsReceived || 0;
        totaux.octets_recus += s.bytesReceived || 0;
      }
    });
    return totaux;
  }

  function suivreAudio(connexion) {
    clearInterval(minuterieStats);
    minuterieStats = setInterval(async () => {
      if (connexion.connectionState === 'closed') return;
      try {
        const totaux = await compteurs(connexion);
        $('audio').textContent = `Audio : ${totaux.paquets_envoyes} paquets envoyés, `
          + `${totaux.paquets_recus} reçus`;
        rapporter('stats', totaux);
      } catch (e) {
        // the connection closed between two reports
      }
    }, 1000);
  }

  function brancher(connexion) {
    connexion.addEventListener('track', (evenement) => {
      $('distant').srcObject = evenement.streams[0] || new MediaStream([evenement.track]);
    });
    suivreAudio(connexion);
  }

  // Calls ---------------------------------------------------------------------------------------

  const OPTIONS_MEDIA = {
    mediaConstraints: { audio: true, video: false },
    pcConfig: { iceServers: [] },
    rtcOfferConstraints: { offerToReceiveAudio: true, offerToReceiveVideo: false },
  };

  function suivreSession(nouvelle) {
    session = nouvelle;
    const entrant = nouvelle.direction === 'incoming';
    const distant = nouvelle.remote_identity;
    const appelant = distant.display_name || distant.uri.user;
    if (nouvelle.connection) brancher(nouvelle.connection);
    else nouvelle.on('peerconnection', (e) => brancher(e.peerconnection));

    nouvelle.on('progress', () => {
      if (!entrant) appelEtat('ça sonne chez le correspondant');
      rapporter('progression', {});
    });
    nouvelle.on('accepted', () => {
      appelEtat(`en cours avec ${appelant}`);
      ecrire(`appel établi avec ${appelant}`);
      rapporter('etabli', { entrant });
      changerEtat({ en_appel: true });
    });
    const finir = (cause, code) => {
      if (session !== nouvelle) return;
      clearInterval(minuterieStats);
      session = null;
      $('distant').srcObject = null;
      appelEtat(`terminé (${cause})`);
      ecrire(`fin d'appel : ${cause}${code ? ` (${code})` : ''}`);
      rapporter('fin', { entrant, cause, code });
      const manque = entrant && !nouvelle.start_time && cause === JsSIP.C.causes.CANCELED;
      if (entrant) pont('bureau_fin_appel');
      changerEtat({ en_appel: false, manques: etat.manques + (manque ? 1 : 0) });
    };
    for (const echec of ['getusermediafailed', 'peerconnection:createofferfailed',
      'peerconnection:createanswerfailed', 'peerconnection:setlocaldescriptionfailed',
      'peerconnection:setremotedescriptionfailed']) {
      nouvelle.on(echec, (erreur) => {
        ecrire(`${echec} : ${erreur}`);
        rapporter('echec', { etape: echec, erreur: String(erreur) });
      });
    }
    nouvelle.on('ended', (e) => finir(e.cause, e.message && e.message.status_code));
    nouvelle.on('failed', (e) => finir(e.cause, e.message && e.message.status_code));

    if (entrant) {
      appelEtat(`appel entrant de ${appelant}`);
      ecrire(`appel entrant de ${appelant} (${distant.uri.user})`);
      rapporter('sonne', { appelant: distant.uri.user, nom: distant.display_name || null });
      pont('bureau_appel_entrant', {
        titre: `Appel de ${appelant}`,
        corps: distant.uri.user,
        repondre: 'Répondre',
        refuser: 'Refuser',
      });
    } else {
      appelEtat(`appel vers ${nouvelle.remote_identity.uri.user}`);
    }
    montrer();
  }

  function appeler(numero) {
    const destination = String(numero).replace(/[^0-9+*#]/g, '');
    if (!ua || !destination) throw new Error('pas de ligne ou pas de numéro');
    if (session) throw new Error('un appel est déjà en cours');
    ecrire(`appel vers ${destination}`);
    rapporter('compose', { destination });
    ua.call(`sip:${destination}@${reglages.domaine}`, OPTIONS_MEDIA);
  }

  function repondre() {
    if (!session || session.direction !== 'incoming' || session.isEstablished()) return false;
    rapporter('repond', {});
    session.answer(OPTIONS_MEDIA);
    return true;
  }

  function refuser() {
    if (!session || session.isEstablished()) return false;
    session.terminate({ status_code: 486, reason_phrase: 'Busy Here' });
    return true;
  }

  function raccrocher() {
    if (!session) return false;
    session.terminate();
    return true;
  }

  // The line ------------------------------------------------------------------------------------

  function connecter() {
    const adresse = `sip:${reglages.numero}@${reglages.domaine}`;
    $('identite').textContent = `${reglages.nom} · ${adresse} · ${reglages.serveur}`;
    ua = new JsSIP.UA({
      sockets: [new JsSIP.WebSocketInterface(reglages.serveur)],
      uri: adresse,
      display_name: reglages.nom,
      register: true,
      session_timers: false,
      user_agent: 'Softphone de test (JsSIP)',
    });
    ua.on('registered', () => {
      ecrire('ligne enregistrée');
      rapporter('enregistre', {});
      changerEtat({ ligne: 'pret' });
    });
    ua.on('registrationFailed', (e) => {
      ecrire(`enregistrement refusé : ${e.cause}`);
      rapporter('refuse', { cause: e.cause });
      changerEtat({ ligne: 'refuse' });
    });
    ua.on('disconnected', () => {
      if (etat.ligne !== 'hors_ligne') changerEtat({ ligne: 'hors_ligne' });
    });
    ua.on('newRTCSession', (e) => {
      if (session) {
        e.session.terminate({ status_code: 486, reason_phrase: 'Busy Here' });
        return;
      }
      suivreSession(e.session);
    });
    ua.start();
  }

  // What the shell sends: a notification button, or a call link to dial.
  window.addEventListener('coque-bureau', async (evenement) => {
    const detail = evenement.detail || {};
    rapporter('coque', { detail });
    if (detail.type === 'composer') {
      const numero = await pont('bureau_numero');
      if (numero) {
        $('numero').value = numero;
        try {
          appeler(numero);
        } catch (erreur) {
          ecrire(String(erreur.message));
        }
      }
    } else if (detail.action === 'repondre') {
      repondre();
    } else if (detail.action === 'refuser') {
      refuser();
    }
  });

  document.addEventListener('DOMContentLoaded', () => {
    $('composer').addEventListener('submit', (e) => {
      e.preventDefault();
      try {
        appeler($('numero').value);
      } catch (erreur) {
        ecrire(String(erreur.message));
      }
    });
    $('repondre').addEventListener('click', repondre);
    $('refuser').addEventListener('click', refuser);
    $('raccrocher').addEventListener('click', raccrocher);
    montrer();
    pont('bureau_etat', { ...etat });
    connecter();
  });

  window.softphone = {
    appeler, repondre, refuser, raccrocher,
    etat: () => ({ ...etat, appel: session ? session.direction : null }),
  };
})();
