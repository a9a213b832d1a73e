// A large tender in the editor's page: its matching runs in steps, and the
// report's head, counters, buttons and a first piece of its rows are on
// screen in the task that ends it, with the whole quote in the state and
// every line counted, the next pieces of its first screens each in a task
// of its own; the editor's lots and recap rows follow after that frame,
// the lots a few hundred lines per task,
// each line once and in order, the first lot's lines past a screen in
// pieces of their own; the report draws the rows near its view only,
// and scrolled from top to bottom shows every line once and in order; a
// full redraw of the editor and a re-run of the matching while they are
// being drawn leave nothing drawn twice; the import's code run at rest
// before the first import touches nothing of the page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

const LOTS = 12;
const LIGNES = 100;

// Imports a tender of LOTS × LIGNES lines made of the catalogue's titles;
// with `redessiner`, the whole editor is drawn again as soon as the first
// lots are on the page. The tender import lies in the module's second part,
// waited for first so that the import begins in the task the test starts.
async function importer(page, redessiner = false) {
  await page.evaluate(() => window.QUILVOR_MODULE_COMPLET.then(() => true));
  return page.evaluate(({ LOTS, LIGNES, redessiner }) => new Promise((fin) => {
    window.confirm = () => true;
    const app = window.QUILVOR_APP;
    const catalogue = app.etat().catalog;
    const lots = [];
    let n = 0;
    for (let i = 0; i < LOTS; i++) {
      const articles = [];
      for (let j = 0; j < LIGNES; j++, n++) {
        const a = catalogue[(n * 7) % catalogue.length];
        articles.push({ ref: `${i + 1}.${j + 1}`, designation: a.titre, unite: a.unite, quantite: 1 + (n % 9) });
      }
      lots.push({ numero: String(i + 1), titre: `Lot ${i + 1}`, articles });
    }
    const lignesAffichees = () => document.querySelectorAll('#sectionsContainer tr[data-line]').length;
    const conteneur = document.getElementById('sectionsContainer');
    let dansLaTache = null;
    // The import's window put on the page, until the report is in it.
    window.__fenetres = 0;
    const fenetres = new MutationObserver((l) => {
      for (const m of l) for (const x of m.addedNodes) if (x.nodeType === 1 && (x.id === 'pdOverlay' || x.querySelector('#pdOverlay'))) window.__fenetres++;
      if (document.querySelector('#pdOverlay select.rd-choix')) fenetres.disconnect();
    });
    fenetres.observe(document.body, { childList: true, subtree: true });
    // The report's rows on the page after each task that changed them.
    window.__rangees = [];
    new MutationObserver(() => {
      const n = document.querySelectorAll('#pdOverlay select.rd-choix').length;
      if (n && n !== window.__rangees.at(-1)) window.__rangees.push(n);
    }).observe(document.body, { childList: true, subtree: true });
    // The task that ends the matching: the report's head, counters and
    // buttons, the state whole, no lot yet.
    const rapportVu = new MutationObserver(() => {
      if (!document.querySelector('#pdOverlay select.rd-choix')) return;
      rapportVu.disconnect();
      dansLaTache = {
        boutons: ['pdCloseX', 'rdRelancer', 'rdFermer'].every((id) => document.getElementById(id)),
        rapport: document.querySelectorAll('#pdOverlay select.rd-choix').length,
        compteurs: [...document.querySelectorAll('#pdOverlay [data-rd-compte]')].reduce((n, x) => n + Number(x.textContent.trim().split(' ').pop()), 0),
        etat: app.etat().sections.flatMap((l) => l.lignes).length,
        lignes: lignesAffichees(),
        recap: document.querySelectorAll('#recapSections > *').length,
      };
      // In the frame that shows them, those rows and the box: how many
      // rows begin below the box's view, and the box's height.
      requestAnimationFrame(() => {
        const bas = document.getElementById('pdCorps').getBoundingClientRect().bottom;
        window.__premierEcran = {
          rangees: document.querySelectorAll('#pdOverlay tr.rd-ligne').length,
          horsVue: [...document.querySelectorAll('#pdOverlay tr.rd-ligne')].filter((x) => x.getBoundingClientRect().top >= bas).length,
          boite: document.querySelector('#pdOverlay .pd-boite').getBoundingClientRect().height,
        };
      });
      observateur.observe(conteneur, { childList: true });
    });
    rapportVu.observe(document.body, { childList: true, subtree: true });
    // The first lot's lines on the page after each task that changed them.
    window.__premierLot = [];
    new MutationObserver(() => {
      const lot = conteneur.querySelector('.section');
      const n = lot ? lot.querySelectorAll('tr[data-line]').length : 0;
      if (n && n !== window.__premierLot.at(-1)) window.__premierLot.push(n);
    }).observe(conteneur, { childList: true, subtree: true });
    const observateur = new MutationObserver(() => {
      const n = lignesAffichees();
      if (n === 0) return;
      observateur.disconnect();
      const r = { premiersLots: n, dansLaTache };
      if (redessiner) {
        app.renderAll();
        r.apresRedessin = lignesAffichees();
        document.getElementById('rdRelancer').click();
      }
      fin(r);
    });
    try {
      const issue = app.loadFromData({ format: 'quilvor-dce/1', pays: 'FR', operation: { intitule: 'Grand DCE' }, lots });
      Promise.resolve(issue).catch((e) => { if (!e.dceImporte) fin({ erreur: String(e) }); });
    } catch (e) {
      if (!e.dceImporte) throw e;
    }
  }), { LOTS, LIGNES, redessiner });
}

// The report scrolled from its top to its end a view at a time: the lines
// of its rows in the order first seen, and the most rows on the page at once.
async function parcourirRapport(page) {
  return page.evaluate(async () => {
    const corps = document.getElementById('pdCorps');
    const vus = [];
    const deja = new Set();
    let rangees = 0;
    const relever = () => {
      rangees = Math.max(rangees, document.querySelectorAll('#pdOverlay tr.rd-ligne').length);
      for (const x of document.querySelectorAll('#pdOverlay select.rd-choix')) {
        const p = `${x.dataset.rdLot}.${x.dataset.rdLigne}`;
        if (!deja.has(p)) { deja.add(p); vus.push(p); }
      }
    };
    // Each step waits for the scroll event, after the report's own handler.
    const defiler = (haut) => new Promise((fin) => {
      corps.addEventListener('scroll', () => fin(), { once: true });
      corps.scrollTop = haut;
    });
    if (corps.scrollTop > 0) await defiler(0);
    relever();
    for (;;) {
      const suivant = Math.min(corps.scrollTop + corps.clientHeight, corps.scrollHeight - corps.clientHeight);
      if (suivant <= corps.scrollTop) break;
      await defiler(suivant);
      relever();
    }
    return { vus, rangees };
  });
}

// The recap shows every lot once and in order, as a whole drawing does.
async function recapCommeEntier(page) {
  const recap = await page.evaluate(() => {
    const zone = document.getElementById('recapSections');
    const montre = zone.innerHTML;
    const textes = zone.textContent;
    window.QUILVOR_APP.renderAll();
    return { commeEntier: montre === zone.innerHTML, lots: [...new Set(textes.match(/Lot \d+/g))].join(',') };
  });
  assert.deepEqual(recap, { commeEntier: true, lots: Array.from({ length: LOTS }, (_, i) => `Lot ${i + 1}`).join(',') });
}

async function lignesFinales(page) {
  const total = LOTS * LIGNES;
  // A new pass of the matching ended.
  await page.waitForSelector('#pdCorps:not([aria-busy])');
  await page.waitForFunction((n) => document.querySelectorAll('#sectionsContainer tr[data-line]').length >= n, total);
  // Some frames more: nothing left pending may add lines after that.
  await page.evaluate(() => new Promise((r) => setTimeout(r, 300)));
  const parcours = await parcourirRapport(page);
  return page.evaluate((parcours) => ({
    affichees: [...document.querySelectorAll('#sectionsContainer tr[data-line]')].map((t) => t.dataset.line),
    etat: window.QUILVOR_APP.etat().sections.flatMap((l) => l.lignes.map((x) => x.id)),
    lots: document.querySelectorAll('#sectionsContainer .section').length,
    rapport: parcours.vus,
    rangees: parcours.rangees,
    positions: window.QUILVOR_APP.etat().sections.flatMap((l, i) => l.lignes.map((x, j) => `${i}.${j}`)),
  }), parcours);
}

test('DCE de 1 200 lignes : le rapport dans la tâche qui termine l\'association, puis les lots, chaque ligne une fois', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  const r = await importer(page);
  const { rapport, ...reste } = r.dansLaTache;
  // Behind the report in its frame, the editor's head and totals: the
  // recap's rows (one a lot) come after that frame, as the lots do.
  assert.deepEqual(reste, { boutons: true, compteurs: LOTS * LIGNES, etat: LOTS * LIGNES, lignes: 0, recap: 0 });
  // The import's window is written once: by the open quote's backup, in a
  // step of its own, which closes the quote's windows; the report then
  // takes the place of its content.
  assert.equal(await page.evaluate(() => window.__fenetres), 1);
  // The first tasks draw a part of the report and of the lots only: the
  // task that ends the import a first piece of rows, the next pieces of
  // the first screens (120 rows) each in a task of its own.
  assert.ok(rapport > 0 && rapport <= 24, String(rapport));
  await page.waitForFunction(() => Math.max(...window.__rangees) >= 120);
  const rangees = await page.evaluate(() => window.__rangees);
  assert.equal(rangees[0], rapport);
  const premiers = rangees.slice(0, rangees.indexOf(120) + 1);
  assert.ok(premiers.length >= 5 && premiers.every((n, i) => i === 0 || n - premiers[i - 1] <= 24), String(rangees));
  // That first piece is what the box shows: no row laid out below its
  // view, and the box already at the height it keeps once the next
  // pieces are in.
  const premierEcran = await page.evaluate(() => window.__premierEcran);
  assert.equal(premierEcran.rangees, rapport);
  assert.equal(premierEcran.horsVue, 0);
  assert.equal(await page.evaluate(() => document.querySelector('#pdOverlay .pd-boite').getBoundingClientRect().height), premierEcran.boite);
  assert.ok(r.premiersLots > 0 && r.premiersLots < LOTS * LIGNES, String(r.premiersLots));
  // The first lot, on screen behind the report, comes with a screen of its
  // lines, the others in pieces of their own.
  await page.waitForFunction((n) => window.__premierLot.at(-1) === n, LIGNES);
  const premierLot = await page.evaluate(() => window.__premierLot);
  assert.ok(premierLot[0] <= 30 && premierLot.length >= 4, String(premierLot));
  assert.ok(premierLot.every((n, i) => i === 0 || (n > premierLot[i - 1] && n - premierLot[i - 1] <= 25)), String(premierLot));
  const f = await lignesFinales(page);
  assert.equal(f.lots, LOTS);
  assert.deepEqual(f.affichees, f.etat);
  assert.deepEqual(f.rapport, f.positions);
  await recapCommeEntier(page);
  // A few screens of rows on the page at once, wherever the report is.
  assert.ok(f.rangees < 400, String(f.rangees));
  // A choice by hand in the first lot, whose lines came in pieces: its
  // element stays, and of its hundred lines of fields none is built anew
  // (the chosen line's take their new text and attributes in place); the
  // lot then shows what a whole drawing shows. The lots drawn after the
  // import, and that lot after the choice, are those a full drawing keeps
  // when nothing changed in them.
  const choix = await page.evaluate(async () => {
    const corps = document.getElementById('pdCorps');
    corps.scrollTop = 0;
    const liste = () => document.querySelector('#pdOverlay select.rd-choix[data-rd-lot="0"][data-rd-ligne="5"]');
    while (!liste()) await new Promise((r) => requestAnimationFrame(r));
    const lots = [...document.querySelectorAll('#sectionsContainer .section')];
    lots.forEach((x, i) => { x.__essai = i; });
    for (const c of lots[0].querySelectorAll('input, select, textarea, button')) c.__essai = true;
    const ligne = window.QUILVOR_APP.etat().sections[0].lignes[5];
    const avant = ligne.pu;
    const l = liste();
    l.value = '';
    l.dispatchEvent(new Event('change', { bubbles: true }));
    const premier = document.querySelector('#sectionsContainer .section');
    const neufs = [...new Set([...premier.querySelectorAll('input, select, textarea, button')]
      .filter((c) => !c.__essai).map((c) => c.dataset.line ?? c.dataset.sec ?? c.tagName))];
    const montre = premier.outerHTML;
    const pu = premier.querySelector(`[data-field="pu"][data-line="${ligne.id}"]`).value;
    window.QUILVOR_APP.renderAll();
    const gardes = [...document.querySelectorAll('#sectionsContainer .section')].map((x) => x.__essai ?? null);
    const conteneur = document.getElementById('sectionsContainer');
    conteneur.replaceChildren();
    window.QUILVOR_APP.renderAll();
    return { ligne: ligne.id, avant, pu, etat: window.QUILVOR_APP.etat().sections[0].lignes[5].pu, neufs, gardes,
      commeEntier: montre === document.querySelector('#sectionsContainer .section').outerHTML };
  });
  assert.notEqual(choix.avant, choix.etat);
  assert.equal(choix.pu, choix.etat);
  assert.deepEqual(choix.neufs, []);
  assert.equal(choix.commeEntier, true);
  assert.deepEqual(choix.gardes, Array.from({ length: LOTS }, (_, i) => i));
  // A field of that lot set by a script (no input: the quote does not hold
  // it): the next choice keeps the lot, and the field shows the quote's
  // text again, as a whole drawing does.
  const touche = await page.evaluate(() => {
    const premier = document.querySelector('#sectionsContainer .section');
    premier.__essai = 'avant';
    const ligne = window.QUILVOR_APP.etat().sections[0].lignes[40];
    premier.querySelector(`[data-field="designation"][data-line="${ligne.id}"]`).value = 'tapé sans saisie';
    const l = document.querySelector('#pdOverlay select.rd-choix[data-rd-lot="0"][data-rd-ligne="6"]');
    l.focus();
    l.value = [...l.options].map((o) => o.value).find((v) => v !== l.value);
    l.dispatchEvent(new Event('change', { bubbles: true }));
    const apres = document.querySelector('#sectionsContainer .section');
    return { garde: apres.__essai === 'avant', montre: apres.querySelector(`[data-field="designation"][data-line="${ligne.id}"]`).value,
      etat: ligne.designation };
  });
  assert.deepEqual(touche, { garde: true, montre: touche.etat, etat: touche.etat });
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

test('un dessin complet et « ↻ Relancer » pendant que lots et rapport se dessinent : rien n\'est dessiné deux fois', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  const r = await importer(page, true);
  assert.equal(r.apresRedessin, LOTS * LIGNES);
  const f = await lignesFinales(page);
  assert.equal(f.lots, LOTS);
  assert.deepEqual(f.affichees, f.etat);
  assert.deepEqual(f.rapport, f.positions);
  await recapCommeEntier(page);
  assert.ok(f.rangees < 400, String(f.rangees));
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

// The import's code run at rest before the first import (a tender of about
// a thousand lines taken and matched in a quote of its own, and its
// report's markup): run again here, in one task, it leaves the open quote,
// the page and what the page keeps exactly as they were.
test('le code de l\'import rodé au repos : devis ouvert, page et stockage inchangés', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  await page.evaluate(() => window.QUILVOR_MODULE_COMPLET.then(() => window.QUILVOR_DCE_GLUE.echauffe));
  const r = await page.evaluate(() => {
    const photo = () => ({
      etat: JSON.stringify(window.QUILVOR_APP.etat()),
      page: document.documentElement.outerHTML,
      stockage: JSON.stringify(Object.entries(localStorage).sort()),
    });
    const avant = photo();
    let tranches = 0;
    while (window.QUILVOR_MODULE.dceEchauffer(1000)) tranches++;
    const apres = photo();
    return { tranches, changes: Object.keys(avant).filter((k) => avant[k] !== apres[k]) };
  });
  // It ran: its tender's questions and head first, the rest after.
  assert.ok(r.tranches >= 1, String(r.tranches));
  assert.deepEqual(r.changes, []);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

// A long report in a small window: its buttons stay in view below the rows,
// which scroll between the title and them; its lines are reached by
// keyboard beyond the rows drawn; "Fermer" closes it at once.
test('rapport de 1 200 lignes dans une petite fenêtre : ses boutons restent visibles et le ferment', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  await page.setViewportSize({ width: 900, height: 520 });
  await importer(page);
  const visibles = () => page.evaluate(() => ['pdCloseX', 'rdRelancer', 'rdFermer'].map((id) => {
    const b = document.getElementById(id).getBoundingClientRect();
    return document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2)?.closest('button')?.id ?? null;
  }));
  assert.deepEqual(await visibles(), ['pdCloseX', 'rdRelancer', 'rdFermer']);
  // Still there once the rows are scrolled to the end: the box's whole
  // height is known once the first screens' rows are drawn and the rest
  // are followed (the space below them then stands for the rows to come).
  await page.waitForFunction(() => {
    const espaces = document.querySelectorAll('#pdOverlay .rd-lignes .lv-espace');
    return espaces.length > 0 && parseFloat(espaces[espaces.length - 1].style.height) > 0;
  });
  await page.$eval('#pdCorps', (c) => { c.scrollTop = c.scrollHeight; });
  assert.deepEqual(await visibles(), ['pdCloseX', 'rdRelancer', 'rdFermer']);
  await page.waitForSelector(`#pdOverlay select.rd-choix[data-rd-lot="${LOTS - 1}"][data-rd-ligne="${LIGNES - 1}"]`);
  // By keyboard from the top beyond the rows drawn: the last list on the
  // page takes the focus (and comes into view), the rows after it come,
  // and Tab reaches the next line's list.
  await page.$eval('#pdCorps', (c) => { c.scrollTop = 0; });
  await page.waitForSelector('#pdOverlay select.rd-choix[data-rd-lot="0"][data-rd-ligne="0"]');
  for (let tour = 0; tour < 3; tour++) {
    const derniere = await page.$$eval('#pdOverlay select.rd-choix', (l) => [l.at(-1).dataset.rdLot, l.at(-1).dataset.rdLigne].map(Number));
    await page.focus(`#pdOverlay select.rd-choix[data-rd-lot="${derniere[0]}"][data-rd-ligne="${derniere[1]}"]`);
    const suivante = derniere[1] + 1 < LIGNES ? [derniere[0], derniere[1] + 1] : [derniere[0] + 1, 0];
    await page.waitForSelector(`#pdOverlay select.rd-choix[data-rd-lot="${suivante[0]}"][data-rd-ligne="${suivante[1]}"]`);
    await page.keyboard.press('Tab');
    assert.deepEqual(await page.evaluate(() => [document.activeElement.dataset.rdLot, document.activeElement.dataset.rdLigne].map(Number)), suivante);
  }
  assert.ok(await page.locator('#pdOverlay tr.rd-ligne').count() < 400);
  await page.click('#rdFermer');
  assert.equal(await page.$('#pdOverlay'), null);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});
