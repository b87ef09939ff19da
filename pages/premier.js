"use strict";

// First-run page: the user pastes the portal address, the shell checks it
// (configurer_instance) and replaces this page with the softphone. The page
// only shows the outcome.
(function () {
  const TEXTES = {
    fr: {
      titre: "Bienvenue",
      explication:
        "Pour téléphoner depuis cet ordinateur, indiquez l’adresse du portail de votre standard, telle que votre administrateur ou votre opérateur vous l’a donnée.",
      libelle: "Adresse du portail",
      aide: "Par exemple portail.votre-operateur.fr, ou un lien reçu par e-mail.",
      valider: "Continuer",
      annuler: "Annuler",
      verification: "Vérification…",
      version: "Version {v}",
    },
    en: {
      titre: "Welcome",
      explication:
        "To make calls from this computer, enter the address of your phone system portal, as given by your administrator or operator.",
      libelle: "Portal address",
      aide: "For example portal.your-provider.com, or a link received by email.",
      valider: "Continue",
      annuler: "Cancel",
      verification: "Checking…",
      version: "Version {v}",
    },
  };

  // Sentences for the failure codes of configurer_instance.
  const ERREURS = {
    fr: {
      vide: "Indiquez l’adresse du portail.",
      invalide: "Cette adresse n’est pas valide.",
      pas_https: "L’adresse doit commencer par https://.",
      identifiants: "Retirez l’identifiant et le mot de passe de l’adresse.",
      hote_incomplet:
        "Adresse incomplète : il manque le domaine (par exemple portail.votre-operateur.fr).",
      injoignable:
        "Le portail ne répond pas. Vérifiez l’adresse et la connexion à Internet.",
      pas_une_instance: "Cette adresse ne mène pas à un portail de téléphonie.",
      autre: "Impossible d’enregistrer l’adresse.",
    },
    en: {
      vide: "Enter the portal address.",
      invalide: "This address is not valid.",
      pas_https: "The address must start with https://.",
      identifiants: "Remove the user name and password from the address.",
      hote_incomplet:
        "Incomplete address: the domain is missing (for example portal.your-provider.com).",
      injoignable:
        "The portal does not answer. Check the address and the Internet connection.",
      pas_une_instance: "This address does not lead to a phone system portal.",
      autre: "The address could not be saved.",
    },
  };

  // Own keys only: a code such as "constructor" must not find something on the
  // object's prototype.
  const possede = (objet, cle) =>
    typeof cle === "string" && Object.prototype.hasOwnProperty.call(objet, cle);

  const formulaire = document.getElementById("formulaire");
  const champ = document.getElementById("adresse");
  const erreur = document.getElementById("erreur");
  const valider = document.getElementById("valider");
  const annuler = document.getElementById("annuler");
  const version = document.getElementById("version");

  // The shell injects window.coque; opened in an ordinary browser it is absent.
  function pont() {
    const coque = window.coque;
    return coque && typeof coque.invoke === "function" ? coque : null;
  }

  function langueDuNavigateur() {
    const langue = String(navigator.language || "").toLowerCase();
    return langue.startsWith("fr") ? "fr" : "en";
  }

  let langue = langueDuNavigateur();

  function texte(cle) {
    return TEXTES[langue][cle];
  }

  function phrase(code) {
    return ERREURS[langue][possede(ERREURS[langue], code) ? code : "autre"];
  }

  // Submission is wired before the shell answers, so that an early Enter never
  // falls through to the browser's own submission.
  formulaire.addEventListener("submit", async (evenement) => {
    evenement.preventDefault();
    erreur.textContent = "";
    const coque = pont();
    if (!coque) {
      erreur.textContent = phrase("autre");
      return;
    }
    // Disabled until the shell answers: two set-ups must not overlap.
    valider.disabled = true;
    valider.textContent = texte("verification");
    try {
      await coque.invoke("configurer_instance", { adresse: champ.value });
      // Success: the shell loads the softphone in place of this page.
    } catch (code) {
      erreur.textContent = phrase(code);
      valider.disabled = false;
      valider.textContent = texte("valider");
      champ.focus();
    }
  });

  async function lireInfos() {
    const coque = pont();
    if (!coque) {
      return {};
    }
    try {
      const infos = await coque.invoke("premier_infos");
      return infos !== null && typeof infos === "object" ? infos : {};
    } catch {
      return {};
    }
  }

  async function demarrer() {
    const infos = await lireInfos();

    const demandee = infos.langue == null ? langueDuNavigateur() : infos.langue;
    langue = possede(TEXTES, demandee) ? demandee : "fr";
    // The language of the texts actually shown, so that speech and spelling
    // tools read them right even when the shell reports an unknown language.
    document.documentElement.lang = langue;

    for (const element of document.querySelectorAll("[data-texte]")) {
      const cle = element.getAttribute("data-texte");
      element.textContent = possede(TEXTES[langue], cle) ? TEXTES[langue][cle] : "";
    }

    if (infos.version != null) {
      const numero = String(infos.version);
      version.textContent = texte("version").replace("{v}", () => numero);
    }

    if (typeof infos.instance === "string" && infos.instance !== "") {
      const instance = infos.instance;
      champ.value = instance;
      annuler.hidden = false;
      annuler.addEventListener("click", () => {
        window.location.href = instance + "/telephone/";
      });
    }

    champ.focus();
  }

  demarrer();
})();
