// The page-side layer of numbers and countries, in Chromium: the status
// line and its timer, downloads of text and bytes, the settings facade
// QUILVOR.reglages seen from C++, and the active country shown on the page.
// The test builds a small module from the WebAssembly libraries.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { lancerNavigateur, surveiller } from '../../support/navigateur.mjs';
import { ecouter, envoyerFichier } from '../../support/serveur-statique.mjs';
import { compilerModuleEssai } from '../../support/module-essai.mjs';

const ici = path.dirname(fileURLToPath(import.meta.url));
let dossier, serveur, adresse, navigateur;

const PAGE = `<!doctype html><meta charset="utf-8"><title>Essai</title><link rel="icon" href="data:,">
<span id="saveMsg"></span><div id="paysBadge"></div><datalist id="tvaTauxCourants"></datalist>
<script src="reglages.js"></script><script src="essai.js"></script>`;
// The facade: reads from memory, writes recorded.
const REGLAGES = `window.QUILVOR = { reglages: (() => {
  const m = new Map(JSON.parse(new URLSearchParams(location.search).get('r') || '[]'));
  window.ecritures = [];
  return { getItem: (k) => (m.has(k) ? m.get(k) : null), setItem: (k, v) => { m.set(k, String(v)); ecritures.push([k, v]); },
    removeItem: (k) => m.delete(k) };
})() };`;

before(async () => {
  dossier = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-essai-dom-'));
  compilerModuleEssai(path.join(ici, 'essai_dom.cpp'), ['company', 'ui', 'model'], path.join(dossier, 'module.js'));
  fs.writeFileSync(path.join(dossier, 'essai.js'),
    fs.readFileSync(path.join(dossier, 'module.js'), 'utf8') + '\nEssaiModule().then((M) => { window.M = M; });\n');
  fs.writeFileSync(path.join(dossier, 'reglages.js'), REGLAGES);
  fs.writeFileSync(path.join(dossier, 'index.html'), PAGE);
  serveur = http.createServer((req, res) => {
    const p = new URL(req.url, 'http://x').pathname.slice(1) || 'index.html';
    envoyerFichier(res, path.join(dossier, path.basename(p)));
  });
  adresse = (await ecouter(serveur)).url;
  navigateur = await lancerNavigateur();
});
after(async () => {
  await navigateur?.close();
  await new Promise((r) => (serveur ? serveur.close(r) : r()));
  if (dossier) fs.rmSync(dossier, { recursive: true, force: true });
});

async function ouvrir(reglages = []) {
  const page = await navigateur.newPage({ acceptDownloads: true });
  const journal = surveiller(page);
  await page.goto(adresse + '?r=' + encodeURIComponent(JSON.stringify(reglages)));
  await page.waitForFunction(() => window.M);
  return { page, journal };
}

test('la ligne d\'état garde un message récent ses 2,5 s entières', async () => {
  const { page, journal } = await ouvrir();
  // The page's clock is driven by the test: a loaded machine cannot stretch
  // the gaps between the messages.
  await page.clock.install();
  await page.evaluate(() => M.setSaveMsg('Premier'));
  await page.clock.runFor(1500);
  await page.evaluate(() => M.setSaveMsg('Second'));
  await page.clock.runFor(1500);  // the first timer has fired
  assert.equal(await page.textContent('#saveMsg'), 'Second');
  await page.clock.runFor(1400);
  assert.equal(await page.textContent('#saveMsg'), '');
  await page.evaluate(() => M.setSaveMsg(''));
  assert.deepEqual(journal.erreurs, []);
  await page.close();
});

test('téléchargements de texte et d\'octets sous le nom donné', async () => {
  const { page } = await ouvrir();
  const [texte] = await Promise.all([page.waitForEvent('download'),
    page.evaluate(() => M.telechargerTexte('DEVIS_BATI-SUD_07-2026.json', '{"clientNom":"Société Étoile — 1 234,50 €"}'))]);
  assert.equal(texte.suggestedFilename(), 'DEVIS_BATI-SUD_07-2026.json');
  assert.equal(fs.readFileSync(await texte.path(), 'utf8'), '{"clientNom":"Société Étoile — 1 234,50 €"}');
  const [octets] = await Promise.all([page.waitForEvent('download'), page.evaluate(() => M.telechargerOctets('brut.bin'))]);
  assert.deepEqual([...fs.readFileSync(await octets.path())], [...Array(256).keys()]);
  assert.equal(await page.evaluate(() => document.querySelectorAll('a[download]').length), 0);
  await page.close();
});

test('pays actif lu de QUILVOR.reglages et montré sur la page', async () => {
  const { page, journal } = await ouvrir([['quilvor_pays_v1', 'TN']]);
  assert.equal(await page.evaluate(() => M.demarrerPays()), 'TN|1\u202f234,500 DT|quilvor_catalogue_v1_TN');
  assert.equal(await page.title(), 'QUILVOR ENTREPRISE — Tunisie (TND)');
  assert.equal(await page.textContent('#paysBadgeLien'), '🇹🇳 Tunisie · DT');
  assert.equal(await page.getAttribute('#paysBadgeLien', 'title'), 'Changer de pays : Mon entreprise > Pays d\'exercice');
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#tvaTauxCourants option')].map((o) => [o.value, o.textContent])),
    [['0', '0 % — exonéré'], ['7', '7 % — taux réduit'], ['13', '13 % — taux réduit'], ['19', '19 % — taux normal']]);
  assert.equal(await page.evaluate(() => M.ecrireReglage('quilvor_x_v1', 'é')), true);
  assert.deepEqual(await page.evaluate(() => window.ecritures), [['quilvor_x_v1', 'é']]);
  assert.equal(await page.evaluate(() => M.lireReglage('quilvor_x_v1')), 'é');
  assert.equal(await page.evaluate(() => M.lireReglage('absente')), '(absent)');
  // Relative links resolve against the page's own address.
  assert.equal(await page.evaluate(() => M.lien('fiche.html')), adresse + 'fiche.html');
  assert.deepEqual(journal.erreurs, []);
  await page.close();
});

test('pays inconnu ou facade absente : la France, sans suffixe ni titre changé', async () => {
  const { page } = await ouvrir([['quilvor_pays_v1', 'XX']]);
  assert.equal(await page.evaluate(() => M.demarrerPays()), 'FR|1\u202f234,50 €|quilvor_catalogue_v1');
  assert.equal(await page.title(), 'Essai');
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#tvaTauxCourants option')].map((o) => o.value)),
    ['0', '5,5', '10', '20']);
  await page.evaluate(() => { delete window.QUILVOR; });
  assert.equal(await page.evaluate(() => M.lireReglage('quilvor_pays_v1')), '(absent)');
  assert.equal(await page.evaluate(() => M.ecrireReglage('k', 'v')), false);
  await page.close();
});
