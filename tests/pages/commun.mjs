// Shared by the page tests and the screenshot script: a small HTTP server for
// the interface folder, the headless browser, and a stand-in for the shell's
// bridge.
import { createHash } from "node:crypto";
import { readFile } from "node:fs/promises";
import { createServer } from "node:http";
import { runInNewContext } from "node:vm";
import { chromium } from "playwright-core";

export const DOSSIER_INTERFACE = new URL("../../pages/", import.meta.url);
export const MARQUE_HASH = "@PREMIER_JS_SHA256@";
const ORIGINES_COQUE = new URL("../../logique/include/logique/pont/origines_coque.h", import.meta.url);

// The bridge's origins as the program's header defines them, each line
// `inline constexpr std::string_view origine_<nom> = "<origin>";`, as the
// build reads them (cmake/OriginesCoque.cmake): { "@ORIGINE_IPC@": ..., ... }.
export async function originesCoque() {
  const entete = await readFile(ORIGINES_COQUE, "utf8");
  const marques = {};
  for (const nom of ["ipc", "clics"]) {
    const lignes = entete.match(
      new RegExp(`^inline constexpr std::string_view origine_${nom} = "([^"]+)";$`, "gm"),
    );
    if (lignes?.length !== 1) {
      throw new Error(`origines_coque.h must define origine_${nom} on exactly one line`);
    }
    marques[`@ORIGINE_${nom.toUpperCase()}@`] = lignes[0].match(/"([^"]+)"/)[1];
  }
  return marques;
}

const TYPES = {
  "index.html": "text/html; charset=utf-8",
  "premier.css": "text/css; charset=utf-8",
  "premier.js": "text/javascript; charset=utf-8",
};

// The first-run page's texts where the page defines them, premier.js's
// TEXTES (the page's words, by language) and ERREURS (the sentence of each
// failure code of configurer_instance): two object literals, each from its
// `  const NAME = {` line to its `  };` line, read as data.
export async function textesPremiere() {
  const script = await readFile(new URL("premier.js", DOSSIER_INTERFACE), "utf8");
  const lire = (nom) => {
    const blocs = [...script.matchAll(new RegExp(`^  const ${nom} = (\\{[\\s\\S]*?\\n  \\});$`, "gm"))];
    if (blocs.length !== 1) {
      throw new Error(`premier.js must define ${nom} once, from "  const ${nom} = {" to "  };"`);
    }
    return runInNewContext(`(${blocs[0][1]})`, Object.create(null));
  };
  return { TEXTES: lire("TEXTES"), ERREURS: lire("ERREURS") };
}

// What the build does: the Base64 SHA-256 of the exact bytes of premier.js
// and the bridge's origins replace their markers in index.html.
export async function pagesConstruites() {
  const script = await readFile(new URL("premier.js", DOSSIER_INTERFACE));
  const hash = createHash("sha256").update(script).digest("base64");
  let html = await readFile(new URL("index.html", DOSSIER_INTERFACE), "utf8");
  for (const [marque, valeur] of Object.entries({ [MARQUE_HASH]: hash, ...(await originesCoque()) })) {
    if (html.split(marque).length !== 2) {
      throw new Error(`index.html must hold the marker ${marque} exactly once`);
    }
    html = html.replace(marque, valeur);
  }
  return {
    hash,
    "index.html": Buffer.from(html, "utf8"),
    "premier.css": await readFile(new URL("premier.css", DOSSIER_INTERFACE)),
    "premier.js": script,
  };
}

// Serves the three pages only, as the shell does; anything else is a 404.
export async function demarrerServeur() {
  const pages = await pagesConstruites();
  const serveur = createServer((requete, reponse) => {
    const nom = new URL(requete.url, "http://x").pathname.replace(/^\//, "");
    if (!Object.hasOwn(TYPES, nom)) {
      reponse.writeHead(404).end();
      return;
    }
    reponse.writeHead(200, { "Content-Type": TYPES[nom], "Cache-Control": "no-store" });
    reponse.end(pages[nom]);
  });
  await new Promise((resolve) => serveur.listen(0, "127.0.0.1", resolve));
  const { port } = serveur.address();
  return {
    adresse: `http://127.0.0.1:${port}/index.html`,
    hash: pages.hash,
    fermer: () => new Promise((resolve) => serveur.close(resolve)),
  };
}

export function lancerNavigateur() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
    ],
  });
}

// Runs in the page before its own scripts, like the shell's injected global.
// `reglage.infos` answers premier_infos (`reglage.infosRefusees` rejects it
// instead); configurer_instance calls stay pending in window.__enAttente until
// the test settles them. Every call is kept in window.__appels.
export function installerPont(reglage) {
  window.__appels = [];
  window.__enAttente = [];
  window.__violations = [];
  document.addEventListener("securitypolicyviolation", (e) => {
    window.__violations.push(`${e.effectiveDirective} ${e.blockedURI}`);
  });
  if (!reglage.pont) {
    return;
  }
  const invoke = (commande, args) => {
    window.__appels.push({ commande, args: args === undefined ? null : JSON.parse(JSON.stringify(args)) });
    if (commande === "premier_infos") {
      return reglage.infosRefusees ? Promise.reject("autre") : Promise.resolve(reglage.infos);
    }
    return new Promise((resolve, reject) => window.__enAttente.push({ resolve, reject }));
  };
  Object.defineProperty(window, "coque", {
    value: Object.freeze({ invoke }),
    writable: false,
    configurable: false,
    enumerable: true,
  });
}

// Opens the page in a fresh context and waits until its start-up ends (the
// field receives the focus last).
export async function ouvrirPage(navigateur, serveur, options = {}) {
  const {
    pont = true,
    infos = null,
    infosRefusees = false,
    locale = "fr-FR",
    colorScheme = "light",
    viewport = { width: 800, height: 640 },
  } = options;
  const contexte = await navigateur.newContext({ locale, colorScheme, viewport });
  const page = await contexte.newPage();
  const messages = [];
  page.on("console", (m) => messages.push(`${m.type()}: ${m.text()} [${m.location().url}]`));
  page.on("pageerror", (e) => messages.push(`exception: ${e.message}`));
  await page.addInitScript(installerPont, { pont, infos, infosRefusees });
  await page.goto(serveur.adresse);
  await page.waitForFunction(() => document.activeElement?.id === "adresse");
  return { contexte, page, messages };
}
