// The first-run page in headless Chromium, under its own Content Security
// Policy, with a stand-in for the shell's bridge.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { demarrerServeur, lancerNavigateur, ouvrirPage, textesPremiere } from "./commun.mjs";

// The page's own texts, so that the cases follow any change of wording.
const { TEXTES, ERREURS } = await textesPremiere();

// Values the shell never sends, each of which must read as "autre"; some are
// names that a careless lookup would find on an object's prototype.
const VALEURS_INCONNUES = [
  ["chaine", "inconnu"],
  ["chaine", "VIDE"],
  ["chaine", ""],
  ["chaine", "constructor"],
  ["chaine", "toString"],
  ["chaine", "__proto__"],
  ["valeur", 42],
  ["valeur", null],
  ["valeur", undefined],
  ["valeur", { code: "vide" }],
  ["erreur", "pas_https"],
];

const INSTANCE = "https://portail.exemple.fr";
const INFOS = { langue: "fr", instance: null, version: "0.1.0" };

let navigateur;
let serveur;

before(async () => {
  serveur = await demarrerServeur();
  navigateur = await lancerNavigateur();
});

after(async () => {
  await navigateur?.close();
  await serveur?.fermer();
});

// Chromium's notice that a meta-delivered policy cannot carry frame-ancestors
// (the shell's scheme already forbids framing), and the favicon it asks for.
function bruitAttendu(message) {
  return (
    message.includes("'frame-ancestors' is ignored when delivered via a <meta> element") ||
    (message.includes("404") && message.endsWith("/favicon.ico]"))
  );
}

// Opens the page, runs the case, then requires a clean run: no policy
// violation, no script error, nothing unexpected in the console.
async function avecPage(options, cas, bruitDuCas = () => false) {
  const ouverte = await ouvrirPage(navigateur, serveur, options);
  try {
    await cas(ouverte.page);
    if (ouverte.page.url() === serveur.adresse) {
      assert.deepEqual(await ouverte.page.evaluate(() => window.__violations), []);
    }
    assert.deepEqual(
      ouverte.messages.filter((m) => !bruitAttendu(m) && !bruitDuCas(m)),
      [],
    );
  } finally {
    await ouverte.contexte.close();
  }
}

function etat(page) {
  return page.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    const textes = {};
    for (const e of document.querySelectorAll("[data-texte]")) {
      textes[e.getAttribute("data-texte")] = e.textContent;
    }
    return {
      lang: document.documentElement.lang,
      titre: document.title,
      textes,
      erreur: $("erreur").textContent,
      version: $("version").textContent,
      champ: $("adresse").value,
      annulerCache: $("annuler").hidden,
      annulerVisible: $("annuler").offsetParent !== null,
      validerTexte: $("valider").textContent,
      validerInactif: $("valider").disabled,
      focus: document.activeElement?.id ?? null,
    };
  });
}

function appelsConfigurer(page) {
  return page.evaluate(() =>
    window.__appels.filter((a) => a.commande === "configurer_instance").map((a) => a.args),
  );
}

async function soumettre(page, adresse) {
  await page.fill("#adresse", adresse);
  await page.click("#valider");
  await page.waitForFunction(() => window.__enAttente.length === 1);
}

// Settles the pending configurer_instance call as the shell would.
async function regler(page, issue, genre, valeur) {
  await page.evaluate(
    ([issueP, genreP, valeurP]) => {
      const attente = window.__enAttente.shift();
      if (issueP === "succes") {
        attente.resolve(null);
      } else {
        attente.reject(genreP === "erreur" ? new Error(valeurP) : valeurP);
      }
    },
    [issue, genre, valeur],
  );
}

describe("language and texts at load", () => {
  const CAS = [
    { nom: "fr reported, English browser", infos: INFOS, locale: "en-US", langue: "fr" },
    {
      nom: "en reported, French browser",
      infos: { ...INFOS, langue: "en" },
      locale: "fr-FR",
      langue: "en",
    },
    {
      nom: "unexpected value gives French",
      infos: { ...INFOS, langue: "de" },
      locale: "en-US",
      langue: "fr",
    },
    {
      nom: "language codes are not case-folded",
      infos: { ...INFOS, langue: "EN" },
      locale: "en-US",
      langue: "fr",
    },
    { nom: "no language, fr-CA browser", infos: { version: "0.1.0" }, locale: "fr-CA", langue: "fr" },
    { nom: "no language, de-DE browser", infos: { version: "0.1.0" }, locale: "de-DE", langue: "en" },
    { nom: "null language, fr-BE browser", infos: { ...INFOS, langue: null }, locale: "fr-BE", langue: "fr" },
    { nom: "rejected information, fr-FR", infosRefusees: true, locale: "fr-FR", langue: "fr" },
    { nom: "rejected information, en-GB", infosRefusees: true, locale: "en-GB", langue: "en" },
    { nom: "no bridge, fr-FR", pont: false, locale: "fr-FR", langue: "fr" },
    { nom: "no bridge, en-US", pont: false, locale: "en-US", langue: "en" },
  ];

  for (const cas of CAS) {
    test(cas.nom, () =>
      avecPage(cas, async (page) => {
        const { verification, version: modeleVersion, ...attendus } = TEXTES[cas.langue];
        const vu = await etat(page);
        assert.equal(vu.lang, cas.langue);
        assert.equal(vu.titre, "T\u00e9l\u00e9phone");
        assert.deepEqual(vu.textes, attendus);
        const version = cas.infos?.version;
        assert.equal(vu.version, version === undefined ? "" : `Version ${version}`);
        assert.equal(vu.erreur, "");
        assert.equal(vu.champ, "");
        assert.equal(vu.annulerCache, true);
        assert.equal(vu.annulerVisible, false);
        assert.equal(vu.validerInactif, false);
        assert.equal(vu.focus, "adresse");
      }),
    );
  }
});

describe("failure sentences", () => {
  for (const langue of ["fr", "en"]) {
    test(`every code and unknown values, ${langue}`, () =>
      avecPage({ infos: { ...INFOS, langue } }, async (page) => {
        const cas = [
          ...Object.entries(ERREURS[langue]).map(([code, phrase]) => ["chaine", code, phrase]),
          ...VALEURS_INCONNUES.map(([genre, valeur]) => [genre, valeur, ERREURS[langue].autre]),
        ];
        for (const [genre, valeur, phrase] of cas) {
          const libelle = `${genre} ${JSON.stringify(valeur)}`;
          await soumettre(page, "https://portail.exemple.fr/chemin?x=1#f");

          // While the shell checks: the previous sentence is gone, the button
          // is disabled and says so.
          const pendant = await etat(page);
          assert.equal(pendant.erreur, "", libelle);
          assert.equal(pendant.validerInactif, true, libelle);
          assert.equal(pendant.validerTexte, TEXTES[langue].verification, libelle);

          await regler(page, "echec", genre, valeur);
          await page.waitForFunction(() => !document.getElementById("valider").disabled);
          const apres = await etat(page);
          assert.equal(apres.erreur, phrase, libelle);
          assert.equal(apres.validerTexte, TEXTES[langue].valider, libelle);
          assert.equal(apres.focus, "adresse", libelle);
        }
        const envoyes = await appelsConfigurer(page);
        assert.equal(envoyes.length, cas.length);
        for (const args of envoyes) {
          assert.deepEqual(args, { adresse: "https://portail.exemple.fr/chemin?x=1#f" });
        }
      }),
    );
  }
});

describe("submission", () => {
  test("a second click or Enter while checking does nothing; success leaves the button disabled", () =>
    avecPage({ infos: INFOS }, async (page) => {
      await soumettre(page, "portail.exemple.fr");
      await page.click("#valider", { force: true });
      await page.press("#adresse", "Enter");
      assert.deepEqual(await appelsConfigurer(page), [{ adresse: "portail.exemple.fr" }]);

      await regler(page, "succes");
      await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
      const vu = await etat(page);
      assert.equal(vu.validerInactif, true);
      assert.equal(vu.validerTexte, TEXTES.fr.verification);
      assert.equal(vu.erreur, "");
      assert.equal(page.url(), serveur.adresse);
    }));

  test("an empty field is still sent to the shell, which judges it", () =>
    avecPage({ infos: { ...INFOS, langue: "en" } }, async (page) => {
      await page.click("#valider");
      await page.waitForFunction(() => window.__enAttente.length === 1);
      assert.deepEqual(await appelsConfigurer(page), [{ adresse: "" }]);
      await regler(page, "echec", "chaine", "vide");
      await page.waitForFunction(() => !document.getElementById("valider").disabled);
      assert.equal((await etat(page)).erreur, ERREURS.en.vide);
    }));

  for (const [langue, locale] of [
    ["fr", "fr-FR"],
    ["en", "en-US"],
  ]) {
    test(`without the bridge a submission shows "autre", ${langue}`, () =>
      avecPage({ pont: false, locale }, async (page) => {
        await page.fill("#adresse", "https://portail.exemple.fr");
        await page.click("#valider");
        await page.waitForFunction(() => document.getElementById("erreur").textContent !== "");
        const vu = await etat(page);
        assert.equal(vu.erreur, ERREURS[langue].autre);
        assert.equal(vu.validerInactif, false);
        assert.equal(vu.validerTexte, TEXTES[langue].valider);
        assert.equal(page.url(), serveur.adresse);
      }));
  }
});

describe("cancel button", () => {
  for (const langue of ["fr", "en"]) {
    test(`with an instance it returns to the softphone without the shell, ${langue}`, () =>
      avecPage({ infos: { ...INFOS, langue, instance: INSTANCE } }, async (page) => {
        const vu = await etat(page);
        assert.equal(vu.champ, INSTANCE);
        assert.equal(vu.annulerVisible, true);
        assert.equal(vu.textes.annuler, TEXTES[langue].annuler);
        assert.equal(vu.focus, "adresse");

        // Leaving for the softphone is the page's own doing: the shell is not asked.
        assert.deepEqual(await page.evaluate(() => window.__appels), [
          { commande: "premier_infos", args: null },
        ]);

        let demandes = 0;
        await page.route(`${INSTANCE}/**`, (route) => {
          demandes += 1;
          route.fulfill({ contentType: "text/html", body: "<title>softphone</title>" });
        });
        await page.click("#annuler");
        await page.waitForURL(`${INSTANCE}/telephone/`);
        assert.equal(demandes, 1);
        assert.equal(await page.title(), "softphone");
      }));
  }
});

describe("content security policy", () => {
  test("the served policy is in force and the page needs nothing inline", () =>
    avecPage(
      { infos: INFOS },
      async (page) => {
      const html = await (await page.request.get(serveur.adresse)).text();
      assert.ok(html.includes(`'sha256-${serveur.hash}'`));

      const inline = await page.evaluate(async () => {
        const script = document.createElement("script");
        script.textContent = "window.__inline = true;";
        document.head.append(script);
        await new Promise((r) => setTimeout(r, 50));
        const bloque = window.__violations.splice(0);
        return { execute: window.__inline === true, bloque };
      });
      assert.equal(inline.execute, false);
      assert.deepEqual(inline.bloque, ["script-src-elem inline"]);

      // The page itself still works under that policy.
      assert.equal((await etat(page)).textes.titre, TEXTES.fr.titre);
      },
      (message) => message.includes("Executing inline script violates"),
    ));
});
