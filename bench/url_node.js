// Node's built-in URL over the same file as bench_url: `new URL(line).href` for every line,
// timed over several rounds after a warm-up; prints the median time per URL in nanoseconds.
'use strict';
const fs = require('fs');

const fichier = process.argv[2];
const tours = Number(process.argv[3] || 50);
const lignes = fs.readFileSync(fichier, 'utf8').split('\n').filter((l) => l.length > 0);

function tour() {
  let somme = 0;
  for (const ligne of lignes) {
    try {
      somme += new URL(ligne).href.length;
    } catch {
      somme += 1;
    }
  }
  return somme;
}

for (let i = 0; i < 20; i++) tour(); // warm-up: let the JIT settle
const durees = [];
let controle = 0;
for (let i = 0; i < tours; i++) {
  const debut = process.hrtime.bigint();
  controle += tour();
  durees.push(Number(process.hrtime.bigint() - debut) / lignes.length);
}
durees.sort((a, b) => a - b);
const mediane = durees[Math.floor(durees.length / 2)];
console.log(JSON.stringify({ urls: lignes.length, ns_par_url: mediane, controle }));
