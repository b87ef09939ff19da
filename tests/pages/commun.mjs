// Shared by the page tests and the screenshot script: a small HTTP server for
// the interface folder, the headless browser, and a stand-in for the shell's
// bridge.
import { createHash } from "node:crypto";
import { readFile } from "node:fs/promises";
import { createServer } from "node:http";
import { chromium } from "playwright-core";

export const DOSSIER_INTERFACE = new URL("../../pages/", import.meta.url);
export const MARQUE_HASH = "@PREMIER_JS_SHA256@";

const TYPES = {
  "index.html": "text/html; charset=utf-8",
  "premier.css": "text/css; charset=utf-8",
  "premier.js": "text/javascript; charset=utf-8",
};

// What the build does: the Base64 SHA-256 of the exact bytes of premier.js
// replaces the marker in index.html.
export async function pagesConstruites() {
  const script = await readFile(new URL("premier.js", DOSSIER_INTERFACE));
  const hash = createHash("sha256").update(script).digest("base64");
  const modele = await readFile(new URL("index.html", DOSSIER_INTERFACE), "utf8");
  if (modele.split(MARQUE_HASH).length !== 2) {
    throw new Error(`index.html must hold the marker ${MARQUE_HASH} exactly once`);
  }
  return {
    hash,
    "index.html": Buffer.from(modele.replace(MARQUE_HASH, hash), "utf8"),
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
