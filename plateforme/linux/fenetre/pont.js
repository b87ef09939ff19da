// The shell's bridge, injected into the top frame before any page script runs. Pages call
// window.coque.invoke(command, args) and get a promise of the command's JSON result.
(() => {
  'use strict';
  // Taken now, so that a page cannot intercept the shell's calls by replacing them later.
  const Requete = XMLHttpRequest;
  const appliquer = Reflect.apply;
  const ouvrir = Requete.prototype.open;
  const envoyer = Requete.prototype.send;
  const ecouter = EventTarget.prototype.addEventListener;
  const texteReponse = Object.getOwnPropertyDescriptor(Requete.prototype, 'responseText').get;
  const enTexte = JSON.stringify;
  const lire = JSON.parse;
  const encoder = encodeURIComponent;
  const Promesse = Promise;
  const Chaine = String;

  function invoke(commande, args) {
    return new Promesse((resoudre, rejeter) => {
      const requete = new Requete();
      let adresse = '@ORIGINE_IPC@/' + encoder(Chaine(commande));
      if (args !== undefined) {
        adresse += '?' + encoder(enTexte(args));
      }
      appliquer(ecouter, requete, ['load', () => {
        let reponse;
        try {
          reponse = lire(appliquer(texteReponse, requete, []));
        } catch (e) {
          rejeter('réponse illisible du bureau');
          return;
        }
        if (reponse.ok) {
          resoudre(reponse.valeur);
        } else {
          rejeter(reponse.erreur);
        }
      }]);
      appliquer(ecouter, requete, ['error', () => rejeter('appel refusé par le bureau')]);
      appliquer(ouvrir, requete, ['GET', adresse, true]);
      appliquer(envoyer, requete, []);
    });
  }

  Object.defineProperty(window, 'coque', {
    value: Object.freeze({ invoke }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
