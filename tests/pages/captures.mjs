// Screenshots of the first-run page, light and dark, as a new user sees it.
// Usage: node captures.mjs [folder]   (default: docs/images/ of the repository)
import { mkdir } from "node:fs/promises";
import { resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { demarrerServeur, lancerNavigateur, ouvrirPage } from "./commun.mjs";

const dossier = process.argv[2]
  ? resolve(process.argv[2])
  : fileURLToPath(new URL("../../docs/images/", import.meta.url));
await mkdir(dossier, { recursive: true });

const serveur = await demarrerServeur();
const navigateur = await lancerNavigateur();
try {
  for (const [nom, colorScheme] of [
    ["premier-clair.png", "light"],
    ["premier-sombre.png", "dark"],
  ]) {
    const { contexte, page } = await ouvrirPage(navigateur, serveur, {
      infos: { langue: "fr", instance: null, version: "0.1.0" },
      colorScheme,
      viewport: { width: 720, height: 600 },
    });
    await page.emulateMedia({ colorScheme });
    const chemin = resolve(dossier, nom);
    await page.screenshot({ path: chemin });
    await contexte.close();
    console.log(chemin);
  }
} finally {
  await navigateur.close();
  await serveur.fermer();
}
