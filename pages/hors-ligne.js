"use strict";

// Shown while the portal cannot be reached. The shell puts the texts (in the
// user's language), the portal's address and the time of its next attempt in
// this page's query; the page only shows them and asks for an attempt now.
(function () {
  const parametres = new URLSearchParams(window.location.search);
  const valeur = (nom) => parametres.get(nom) || "";

  document.documentElement.lang = valeur("langue") === "en" ? "en" : "fr";
  document.getElementById("titre").textContent = valeur("titre");
  document.getElementById("explication").textContent = valeur("explication");
  document.getElementById("portail").textContent = valeur("portail");

  const essai = Number(valeur("essai"));
  if (Number.isFinite(essai) && essai > 0) {
    const heure = new Date(essai * 1000).toLocaleTimeString(
      document.documentElement.lang,
      { hour: "2-digit", minute: "2-digit", second: "2-digit" },
    );
    document.getElementById("prochain").textContent = valeur("prochain").replace(
      "{heure}",
      () => heure,
    );
  }

  const bouton = document.getElementById("reessayer");
  bouton.textContent = valeur("bouton");
  bouton.addEventListener("click", async () => {
    const coque = window.coque;
    if (!coque || typeof coque.invoke !== "function") {
      return;
    }
    // Disabled until the shell answers; the softphone then replaces this page.
    bouton.disabled = true;
    try {
      await coque.invoke("reessayer_portail");
    } finally {
      bouton.disabled = false;
    }
  });
  bouton.focus();
})();
