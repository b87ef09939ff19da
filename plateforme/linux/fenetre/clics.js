// The shell's click witness, in a world of its own in every frame: the page's scripts neither
// see nor change it. It reports each real click of the user on a link (isTrusted: never one a
// script made) before the navigation the click causes, so that the shell can tell a clicked
// link from a script's navigation; the engine gives the report the frame's own origin.
(() => {
  'use strict';
  const jeton = '@JETON@';
  function lien(evenement) {
    for (const element of evenement.composedPath()) {
      if ((element instanceof HTMLAnchorElement || element instanceof HTMLAreaElement) &&
          element.href) {
        return element.href;
      }
    }
    return null;
  }
  function signaler(evenement) {
    if (!evenement.isTrusted) {
      return;
    }
    const adresse = lien(evenement);
    if (adresse === null) {
      return;
    }
    // Whether the top document got the click: the page cannot change what this world reads.
    const ou = window.top === window ? 'haut' : 'cadre';
    // Synchronous, so that the report is in before the navigation starts.
    try {
      const requete = new XMLHttpRequest();
      requete.open('GET', '@ORIGINE_CLICS@/' + jeton + '/' + ou + '?' +
                   encodeURIComponent(adresse), false);
      requete.send();
    } catch (e) {
      // Refused (a frame's security policy, a page going away): the link then counts as no
      // click, which only ever refuses more.
    }
  }
  window.addEventListener('click', signaler, true);
  window.addEventListener('auxclick', signaler, true);
})();
