// A tender exchange file in the real page against the local company
// service: "Ouvrir un DCE" imports it and opens the matching report (closed
// by its buttons only), two lines chosen by hand survive "↻ Relancer"; the
// same file through "Ouvrir un devis..." and through the loader's list takes
// the tender path without an error message; a declined import is a load that
// did not happen; a hostile nesting is refused as unreadable.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { demarrerService } from '../../support/service-local.mjs';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { attendreQue } from '../../support/attente.mjs';
import { SOCIETE } from '../../support/devis-imprime.mjs';
import { nouveauContexte, ouvrirPage, creerCompte, api, ecrireDevis } from '../loader/outils.mjs';

let service, navigateur, dossier;
before(async () => {
  service = await demarrerService();
  navigateur = await lancerNavigateur();
  dossier = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-essai-dce-'));
});
after(async () => {
  await navigateur?.close();
  await service?.arreter();
  if (dossier) fs.rmSync(dossier, { recursive: true, force: true });
});

// 3 lots, 80 articles written by hand in the exchange format.
function tender() {
  const lots = [
    ['3', 'TERRASSEMENTS', [['Fouilles en rigole', 'm3'], ['Remblai compacté', 'm3'], ['Évacuation des déblais', 'm3']]],
    ['6', 'MAÇONNERIE', [['Mur en blocs béton de 20', 'm²'], ['Enduit ciment', 'm²'], ['Chaînage béton armé', 'ml']]],
    ['7', 'PEINTURE', [['Peinture acrylique murs', 'm²'], ['Peinture plafonds', 'm²'], ['Lasure boiseries', 'm²'], ['Xylophone doré', 'U']]],
  ];
  let n = 0;
  return {
    format: 'quilvor-dce/1', genereLe: '2026-01-02T03:04:05.000Z', produit: 'CONCEPTEUR', version: '1.0', pays: 'FR',
    devise: { code: 'EUR', sym: '€', dec: 2 }, avecPrix: false,
    operation: { numero: 'OP-12', intitule: 'Maison Martin', adresse: '5 rue Haute', phase: 'Finalisé', date: '2026-01-02' },
    maitreOuvrage: { nom: 'M. Martin', adresse: 'Lyon' }, concepteur: { nom: 'Atelier Sud' }, tvaRate: 20,
    lots: lots.map(([numero, titre, articles], i) => ({
      numero, titre,
      articles: Array.from({ length: i === 0 ? 26 : 27 }, (_, k) => {
        const [designation, unite] = articles[k % articles.length];
        n++;
        return { ref: `${numero}.${k + 1}`, designation: `${designation} ${k + 1}`, unite, quantite: (k % 9) + 1.5 };
      }),
    })),
    metre: { postes: [{ id: 'id9000', nom: 'Murs', type: 'murs', lignes: [{ id: 'id9001', designation: '', L: '4', l: '3', h: '2,5', nb: '1', deduction: '' }] }] },
    ccap: {},
  };
}

async function editeur(email) {
  const chef = await creerCompte(service, { email, nom: 'Chef', societe: 'DCE BTP' });
  await api(service, chef.jetons, 'PUT', '/reglages/quilvor_societe_v1', { valeur: SOCIETE });
  const contexte = await nouveauContexte(navigateur, service, {
    jetons: chef.jetons, fauxApp: false, viewport: { width: 1440, height: 900 },
  });
  const page = await ouvrirPage(contexte, service);
  page.boites = [];
  page.reponses = [];
  page.on('dialog', async (d) => {
    page.boites.push(d.type() + ':' + d.message());
    const rep = page.reponses.length ? page.reponses.shift() : true;
    if (rep === false) await d.dismiss();
    else await d.accept();
  });
  await page.waitForFunction(() => document.documentElement.dataset.quilvor === 'pret', null, { timeout: 60000 });
  await page.waitForSelector('.qe-liste', { timeout: 60000 });
  return { page, contexte, chef };
}

async function nouveauDevis(page) {
  await page.click('text=+ Nouveau devis');
  await page.waitForFunction(() => window.QUILVOR.courant && document.getElementById('quilvor-ecrans').hidden);
}

function fichier(nom, contenu) {
  return { name: nom, mimeType: 'application/octet-stream', buffer: Buffer.from(contenu) };
}

const etat = (page) => page.evaluate(() => window.QUILVOR_APP.etat());

test('Ouvrir un DCE : 80 articles chiffrés, le rapport, deux choix à la main gardés au relancement', async () => {
  const { page, contexte } = await editeur('dce@essai.fr');
  await nouveauDevis(page);
  // The status line's texts as they come: each goes after a few seconds,
  // which a busy machine may spend before the report is read.
  await page.evaluate(() => {
    window.__statuts = [];
    const ligne = document.getElementById('saveMsg');
    new MutationObserver(() => { if (ligne.textContent) window.__statuts.push(ligne.textContent); })
      .observe(ligne, { childList: true, characterData: true, subtree: true });
  });
  const [choix] = await Promise.all([page.waitForEvent('filechooser'), page.click('#btnDCEImport')]);
  await choix.setFiles(fichier('maison.quilvor', JSON.stringify(tender())));
  // The report once the matching ended (a busy machine may take it in
  // steps).
  await page.waitForSelector('#pdOverlay .rd-compteurs');
  // The tender's texts are isolated (U+2068 … U+2069) inside the question.
  assert.deepEqual(page.boites, ['confirm:Créer un devis à partir du DCE de \u2068Atelier Sud\u2069\n« \u2068Maison Martin\u2069 » — 3 lot(s), 80 article(s).\n\n'
    + 'Le devis affiché sera remplacé : enregistrez-le d\'abord si nécessaire.']);
  assert.ok((await page.evaluate(() => window.__statuts)).includes('DCE importé : 80 article(s) — pensez à « Enregistrer sous... »'));
  assert.equal(await page.textContent('#pdOverlay .pd-titre b'), '🔗 DCE importé — sous-détails de prix');
  let s = await etat(page);
  assert.equal(s.sections.length, 3);
  const lignes = s.sections.flatMap((l) => l.lignes);
  assert.equal(lignes.length, 80);
  assert.ok(lignes.every((l) => /^\d\.\d+$/.test(l.refDCE) && l.dce && ['auto', 'analogie', 'aucun'].includes(l.dce.mode)));
  assert.equal(s.devisNumero, 'BROUILLON');
  assert.equal(s.metre.postes[0].id, 'id9000');
  // The counters add up to the listed lines.
  const comptes = await page.$$eval('#pdOverlay [data-rd-compte]', (l) => l.map((x) => Number(x.textContent.trim().split(' ').pop())));
  assert.equal(comptes.reduce((a, b) => a + b, 0), 80);
  // The rows come in pieces after the report's head, counters and buttons,
  // each in a task of its own: all 80 once the last is drawn.
  await page.waitForFunction(() => document.querySelectorAll('#pdOverlay select.rd-choix').length === 80);
  for (const l of lignes.filter((x) => x.dce.mode !== 'aucun')) assert.match(l.pu, /^\d+\.\d{2}$/);
  // An m² line is never matched "auto" with an article of another unit.
  const catalogue = new Map(s.catalog.map((a) => [a.titre, a]));
  const unite = (u) => String(u || '').toLowerCase().replace('²', '2').replace('³', '3');
  for (const l of lignes.filter((x) => x.dce.mode === 'auto')) {
    const a = catalogue.get(l.dce.titre);
    assert.ok(!a.unite || unite(a.unite) === unite(l.unite) || (unite(l.unite) === 'm2' && unite(a.unite) === 'm2'), `${l.designation} : ${a.unite}`);
  }
  // The editor under the report shows every tender line with its price
  // once drawn (after the report), and no line of the quote it replaced.
  await page.waitForFunction((n) => document.querySelectorAll('#sectionsContainer tr[data-line]').length === n, 80);
  const affiches = await page.$$eval('#sectionsContainer [data-field="pu"]', (l) => l.map((x) => [x.dataset.line, x.value]));
  assert.deepEqual(affiches, lignes.map((l) => [l.id, l.pu]));
  await page.screenshot({ path: path.join(dossier, 'rapport.png') });
  if (process.env.QV_CAPTURES) fs.copyFileSync(path.join(dossier, 'rapport.png'), path.join(process.env.QV_CAPTURES, 'dce-rapport.png'));

  // The backdrop does not close the report.
  await page.mouse.click(10, 600);
  assert.equal(await page.locator('#pdOverlay').count(), 1);

  // Two lines chosen by hand with the mouse (a list has its choices once
  // the pointer is over it): another article, and nothing.
  const selects = page.locator('#pdOverlay select.rd-choix');
  await selects.nth(0).hover();
  const valeurs = await selects.nth(0).evaluate((x) => [...x.options].map((o) => o.value));
  const autre = valeurs.filter((v) => v && v !== lignes[0].dce.titre).pop();
  await selects.nth(0).selectOption(autre);
  await selects.nth(1).hover();
  await selects.nth(1).selectOption('');
  s = await etat(page);
  assert.deepEqual(s.sections[0].lignes[0].dce, { mode: 'manuel', score: 1, titre: autre });
  assert.equal(s.sections[0].lignes[1].dce.mode, 'aucun');
  assert.equal(s.sections[0].lignes[1].pu, '');
  const pu = s.sections[0].lignes[0].pu;
  assert.equal(await page.inputValue(`#sectionsContainer [data-field="pu"][data-line="${s.sections[0].lignes[0].id}"]`), pu);
  // The report shows both choices: states, prices, counters, and the list
  // keeps what was chosen.
  const rangs = page.locator('#pdOverlay .rd-lignes tr.rd-ligne');
  assert.equal(await rangs.nth(0).locator('.rd-etat').textContent(), 'choisi');
  assert.equal((await rangs.nth(0).locator('.rd-pu').textContent()).replace(/\s/g, ''), pu.replace('.', ',') + '€');
  assert.equal(await rangs.nth(1).locator('.rd-etat').textContent(), 'à chiffrer');
  assert.equal(await rangs.nth(1).locator('.rd-pu').textContent(), '—');
  assert.equal(await selects.nth(0).inputValue(), autre);
  const apres = await page.$$eval('#pdOverlay [data-rd-compte]', (l) => l.map((x) => x.textContent.trim()));
  assert.equal(apres[2], 'choisi 1');
  assert.equal(apres.reduce((a, t) => a + Number(t.split(' ').pop()), 0), 80);

  page.boites.length = 0;
  // A price typed in the editor on a line left to price is matched again
  // (nothing found: emptied), in the editor too.
  const libre = lignes.find((l) => l.dce.mode === 'aucun' && l.id !== lignes[1].id);
  await page.fill(`#sectionsContainer [data-field="pu"][data-line="${libre.id}"]`, '1');
  assert.equal((await etat(page)).sections.flatMap((l) => l.lignes).find((l) => l.id === libre.id).pu, '1');
  await page.click('#rdRelancer');
  assert.deepEqual(page.boites, ['confirm:Relancer l\'association automatique ?\n\nVos choix manuels sont conservés.']);
  await page.waitForSelector('#pdCorps:not([aria-busy])');
  s = await etat(page);
  assert.equal(s.sections.flatMap((l) => l.lignes).find((l) => l.id === libre.id).pu, '');
  await page.waitForFunction((id) => document.querySelector(`#sectionsContainer [data-field="pu"][data-line="${id}"]`).value === '', libre.id);
  assert.deepEqual(s.sections[0].lignes[0].dce, { mode: 'manuel', score: 1, titre: autre });
  assert.equal(s.sections[0].lignes[0].pu, pu);
  assert.notEqual(s.sections[0].lignes[1].dce.mode === 'aucun' && s.sections[0].lignes[1].dce.titre !== '', true);
  await page.click('#rdFermer');
  assert.equal(await page.locator('#pdOverlay').count(), 0);
  // The File menu offers the report again.
  await page.click('#btnFichier');
  await page.click('#menuFichier [data-mf="dcerapport"]');
  await page.waitForSelector('#pdOverlay');
  await page.click('#pdCloseX');
  assert.equal(await page.locator('#pdOverlay').count(), 0);

  // A nesting deeper than the reader's limit is refused as unreadable.
  page.boites.length = 0;
  const [choix2] = await Promise.all([page.waitForEvent('filechooser'), page.click('#btnDCEImport')]);
  await choix2.setFiles(fichier('piege.quilvor', '['.repeat(100000) + ']'.repeat(100000)));
  // Read and refused off the click's task: a loaded machine may take a
  // while, the box is what is waited for.
  await attendreQue(() => page.boites.length, 60000, 'boîte du fichier illisible');
  assert.deepEqual(page.boites, ['alert:Fichier illisible : ce n\'est pas un fichier DCE QUILVOR.']);
  assert.equal((await etat(page)).sections.length, 3);
  assert.deepEqual(page.erreurs, []);
  await contexte.close();
});

test('le même DCE par « Ouvrir un devis… » puis par la liste : importé sans message d\'erreur ; décliné, retour à la liste', async () => {
  const { page, contexte, chef } = await editeur('dce2@essai.fr');
  await nouveauDevis(page);
  const [choix] = await Promise.all([page.waitForEvent('filechooser'), (async () => {
    await page.click('#btnFichier');
    await page.click('#menuFichier [data-mf="open"]');
  })()]);
  await choix.setFiles(fichier('maison.quilvor', JSON.stringify(tender())));
  await page.waitForSelector('#pdOverlay .rd-compteurs');
  assert.equal(page.boites.length, 1);
  assert.match(page.boites[0], /^confirm:Créer un devis à partir du DCE de \u2068Atelier Sud\u2069/);
  assert.equal((await etat(page)).sections.flatMap((l) => l.lignes).length, 80);
  await page.click('#rdFermer');

  // Stored as a quote of the company and opened from the list.
  const id = crypto.randomUUID();
  await ecrireDevis(service, chef.jetons, id, tender());
  await page.click('text=← Mes devis');
  await page.waitForSelector(`tr[data-id="${id}"]`, { timeout: 30000 });
  page.boites.length = 0;
  await page.click(`tr[data-id="${id}"]`);
  await page.waitForFunction((x) => window.QUILVOR.courant && window.QUILVOR.courant.id === x && document.getElementById('quilvor-ecrans').hidden, id);
  await page.waitForSelector('#pdOverlay');
  assert.equal(page.boites.length, 1, page.boites.join('\n---\n'));
  assert.equal((await etat(page)).dceSource.operation, 'Maison Martin');
  assert.equal(await page.locator('.qe-toast-erreur').count(), 0);
  await page.click('#rdFermer');

  // Declined: a load that did not happen, back to the list, lock released.
  await page.click('text=← Mes devis');
  await page.waitForSelector(`tr[data-id="${id}"]`, { timeout: 30000 });
  page.boites.length = 0;
  page.reponses.push(false);
  const liberation = page.waitForResponse((r) => r.request().method() === 'DELETE' && r.url().endsWith(`/projets/${id}/verrou`));
  await page.click(`tr[data-id="${id}"]`);
  await liberation;
  await page.waitForSelector('.qe-liste');
  assert.equal(page.boites.length, 1);
  assert.equal(await page.evaluate(() => window.QUILVOR.courant), null);
  assert.equal(await page.locator('.qe-toast-erreur').count(), 0);
  assert.deepEqual(page.erreurs, []);
  await contexte.close();
});
