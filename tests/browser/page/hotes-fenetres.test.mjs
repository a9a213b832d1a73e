// The windows' hosts come from the table of windows (src/page/fenetres.cpp)
// and nowhere else: after start-up every row that names a host has exactly
// one, marked with its row's name, placed in the table's order before the
// printed view; the page's markup writes none of them; the print style
// hides every one (with a window open in it too); and a window opened over
// another from inside it (the company dialog, asked for by a print from
// the schedule when the company is not filled in) is drawn above it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { DEVIS_CLAVIER } from '../../support/devis-clavier.mjs';
import { DIST } from '../../support/serveur-statique.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';

const racine = path.resolve(import.meta.dirname, '../../..');

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

// The table's rows that name a host, in the table's order, as written in
// its source: {"nom", "hote", ...} (commands name none).
function lignesAvecHote() {
  const source = fs.readFileSync(path.join(racine, 'src/page/fenetres.cpp'), 'utf8');
  const table = source.slice(source.indexOf('FENETRES[] = {'));
  return [...table.matchAll(/^\s*\{"(\w+)",\s*"(\w+)",/gm)].map(([, nom, hote]) => ({ nom, hote }));
}

test('chaque fenêtre du tableau a son hôte après le démarrage, marqué, dans l’ordre du tableau, caché à l’impression', async () => {
  const lignes = lignesAvecHote();
  assert.ok(lignes.length >= 14, `lignes lues : ${JSON.stringify(lignes)}`);
  // The page's markup names no host: the table is the one place.
  const index = fs.readFileSync(path.join(DIST, 'index.html'), 'utf8');
  for (const { hote } of lignes) assert.ok(!index.includes(`id="${hote}"`), `hôte écrit à la main dans index.html : ${hote}`);

  const page = await ouvrirEditeur(navigateur, serveur.url);
  assert.deepEqual(await page.evaluate(() => Array.from(window.QUILVOR_MODULE.hotesFenetres())), lignes.map((l) => l.hote));
  const vus = await page.evaluate((lignes) => lignes.map(({ hote }) => {
    const el = document.getElementById(hote);
    const avant = document.getElementById('printView');
    return {
      hote,
      combien: document.querySelectorAll('#' + CSS.escape(hote)).length,
      marque: el && el.getAttribute('data-fenetre'),
      parent: el && el.parentElement === document.body,
      avantImpression: !!el && !!(el.compareDocumentPosition(avant) & Node.DOCUMENT_POSITION_FOLLOWING),
      vide: !!el && el.childElementCount === 0,
    };
  }), lignes);
  assert.deepEqual(vus, lignes.map(({ nom, hote }) => ({ hote, combien: 1, marque: nom, parent: true, avantImpression: true, vide: true })));
  // The table's order is the page's order: a later row's window stacks above.
  const ordre = await page.evaluate(() => Array.from(document.querySelectorAll('[data-fenetre]'), (e) => e.id));
  assert.deepEqual(ordre, lignes.map((l) => l.hote));

  // Printed: every host hidden, an open window's too.
  await page.evaluate((doc) => window.QUILVOR_APP.loadFromData(doc), DEVIS_CLAVIER);
  await page.click('#btnPlanning');
  await page.waitForSelector('#plOverlay');
  await page.emulateMedia({ media: 'print' });
  const affiches = await page.evaluate((hotes) => hotes.filter((h) => getComputedStyle(document.getElementById(h)).display !== 'none'), lignes.map((l) => l.hote));
  assert.deepEqual(affiches, []);
  await page.emulateMedia({ media: 'screen' });
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

test('la fiche de l’entreprise demandée par une impression du planning s’ouvre au-dessus de lui', async () => {
  // No company filled in: printing asks for it first.
  const page = await ouvrirEditeur(navigateur, serveur.url);
  const boites = [];
  page.on('dialog', (d) => { boites.push(d.message()); d.accept(); });
  await page.evaluate((doc) => window.QUILVOR_APP.loadFromData(doc), DEVIS_CLAVIER);
  await page.click('#btnPlanning');
  await page.waitForSelector('#plOverlay');
  await page.click('#plImprimer');
  await page.waitForSelector('#societeContainer #socOverlay');
  assert.equal(boites.length, 1, boites.join('\n'));
  assert.ok(await page.isVisible('#plOverlay'), 'le planning reste ouvert dessous');
  // What lies at the middle of the screen belongs to the company dialog.
  const dessus = await page.evaluate(() => {
    const e = document.elementFromPoint(window.innerWidth / 2, window.innerHeight / 2);
    const hote = e && e.closest('#societeContainer, #planningContainer');
    return hote ? hote.id : null;
  });
  assert.equal(dessus, 'societeContainer');
  assert.deepEqual(page.erreurs, []);
  await page.close();
});
