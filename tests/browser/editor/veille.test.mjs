// A large quote: lots far from the screen hold their fields as text of the
// same boxes, and get their fields back before the user can reach them
// (scrolling, Tab); what was typed survives the round trip.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

const LOTS = 80;
const LIGNES = 20;

// The quote loaded and every lot drawn. Odd lots have their own rate (a
// motive field, empty or not); every lot has an incomplete line (empty
// designation with a placeholder) and a refused quantity.
// With `batiments`, the lots in two buildings, half each, numbered through
// the quote.
async function grandDevis(page, batiments = false) {
  await page.evaluate(({ LOTS, LIGNES, batiments }) => {
    const app = window.QUILVOR_APP;
    const doc = app.serializeState();
    if (batiments) {
      Object.assign(doc, { multiBlocs: true, blocNumerotation: 'continue',
        blocs: [{ id: 'bA', nom: 'Bâtiment A' }, { id: 'bB', nom: 'Bâtiment B' }] });
    }
    doc.sections = Array.from({ length: LOTS }, (_, s) => ({
      id: 'lot' + s, numero: s + 1, titre: 'Lot ' + (s + 1), tvaRate: s % 2 ? '20' : null, tvaMotif: s % 4 === 1 ? 'motif' : '',
      blocId: batiments ? (s < LOTS / 2 ? 'bA' : 'bB') : null,
      lignes: Array.from({ length: LIGNES }, (_, l) => ({
        id: `l${s}_${l}`, designation: l === 3 ? '' : `Ouvrage ${s}.${l} — un texte plus long que la largeur de son champ, qui déborde`,
        unite: 'm²', quantite: l === 5 ? 'abc' : String(l + 1) + ',5', pu: String(10 + l), sousDetail: null,
      })),
    }));
    app.loadFromData(doc);
  }, { LOTS, LIGNES, batiments });
  await page.waitForFunction((n) => document.querySelectorAll('#sectionsContainer tr[data-line]').length === n, LOTS * LIGNES);
  await images(page);
}

// Records every text field put into a lot far from the top of the page,
// from now on.
const surveillerChampsLoin = (page, premierLoin) => page.evaluate((premierLoin) => {
  const conteneur = document.getElementById('sectionsContainer');
  const loin = (n) => {
    const lot = n.closest && n.closest('.section');
    return lot && Array.prototype.indexOf.call(conteneur.getElementsByClassName('section'), lot) >= premierLoin;
  };
  window.__champsLoin = [];
  new MutationObserver((changements) => {
    for (const c of changements) {
      for (const n of c.addedNodes) {
        if (n.nodeType !== 1) continue;
        const champs = [...(n.matches('input') ? [n] : []), ...n.querySelectorAll('input')];
        for (const x of champs) if (x.type === 'text' && loin(x)) window.__champsLoin.push(x.dataset.line || x.dataset.role);
      }
    }
  }).observe(conteneur, { childList: true, subtree: true });
}, premierLoin);

const images = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 50)))));

test('un lot loin de l’écran : ses champs en texte, aux mêmes places et tailles une fois revenus', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  await grandDevis(page);
  // Its fields: number, title, rate, the motive on a lot with its own rate,
  // four per line.
  const champsDuLot = (n) => 3 + (n % 2) + 4 * LIGNES;
  const loin = await page.$$eval('#sectionsContainer .section', (l) => l.map((s, n) => ({
    n, controles: s.querySelectorAll('input, button, select, textarea').length, textes: s.querySelectorAll('qv-champ').length,
    taux: s.querySelector('qv-champ.sec-tva')?.getAttribute('list'), texte: s.textContent,
  })).slice(-3));
  for (const l of loin) {
    // No form control at all, the rate field with its list of suggestions
    // included (Chromium's form handling lays such a lot out again at each
    // of its passes while content-visibility skips it).
    assert.equal(l.controles, 0);
    assert.equal(l.textes, champsDuLot(l.n));
    assert.equal(l.taux, 'tvaTauxCourants');
    // Find in page sees the far lots' texts.
    assert.match(l.texte, /Ouvrage \d+\.19 — un texte/);
  }
  // Each far lot measured as it comes on screen (before it gets its fields),
  // then once it has them: every box of the lot in the same place.
  for (const n of [LOTS - 1, 40, 21]) {
    const r = await page.evaluate((n) => {
      const lot = document.querySelectorAll('#sectionsContainer .section')[n];
      const boites = () => {
        const ref = lot.getBoundingClientRect();
        return [lot, ...lot.querySelectorAll('input, qv-champ, tr, td, .hint, button, qv-bouton, span:not(qv-champ > span)')].map((c) => {
          const b = c.getBoundingClientRect();
          return [{ 'QV-CHAMP': 'INPUT', 'QV-BOUTON': 'BUTTON' }[c.tagName] || c.tagName, c.dataset.field || c.dataset.role || '', b.left - ref.left, b.top - ref.top, b.width, b.height].join(' ');
        });
      };
      lot.scrollIntoView();
      const avant = { textes: lot.querySelectorAll('qv-champ').length, boites: boites() };
      return new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => ok({
        avant, apres: { textes: lot.querySelectorAll('qv-champ').length, champs: lot.querySelectorAll('input').length, boites: boites() },
      }), 50))));
    }, n);
    assert.ok(r.avant.textes > 0, `lot ${n} en texte avant d'arriver à l'écran`);
    assert.equal(r.apres.textes, 0);
    assert.equal(r.apres.champs, champsDuLot(n));
    assert.deepEqual(r.apres.boites, r.avant.boites);
  }
  await page.close();
});

// Each field of a far lot is built once, light: the lots drawn after the
// first screen, and those a full drawing writes anew, come light straight
// away, never as fields copied afterwards.
test('lots loin de l’écran dessinés légers d’emblée, au chargement comme au dessin complet', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  await surveillerChampsLoin(page, 20);
  await grandDevis(page);
  assert.deepEqual(await page.evaluate(() => window.__champsLoin.slice(0, 5)), []);
  const loin = await page.$$eval('#sectionsContainer .section', (l) => l.slice(20).map((s) => s.querySelectorAll('input').length));
  assert.ok(loin.every((n) => n === 0), loin.join());
  // The quote's rate changed, then a full drawing: every lot that inherits
  // the rate is drawn again in place (its element kept), the far ones light
  // still.
  await page.$$eval('#sectionsContainer .section', (l) => l.forEach((x) => { x.__essai = true; }));
  await page.evaluate(() => {
    // Set without scrolling the page down to the totals box.
    const taux = document.getElementById('tvaRate');
    taux.value = '5,5';
    taux.dispatchEvent(new Event('change', { bubbles: true }));
    window.QUILVOR_APP.renderAll();
  });
  // A far lot's light rate field shows it, as its attribute and its text.
  assert.deepEqual(await page.$eval('#sectionsContainer .section[data-sec="lot78"] .sec-tva', (c) => [c.tagName, c.getAttribute('value'), c.textContent]),
    ['QV-CHAMP', '5,5', '5,5']);
  await images(page);
  const rafraichis = await page.$$eval('#sectionsContainer .section', (l) => [l.filter((x) => !x.__essai).length,
    l.filter((x) => x.querySelector('.sec-tva').getAttribute('value') === '5,5').length]);
  assert.equal(rafraichis[0], 0);
  assert.ok(rafraichis[1] >= 40, String(rafraichis));
  assert.deepEqual(await page.evaluate(() => window.__champsLoin.slice(0, 5)), []);
  assert.equal(await page.$eval('#sectionsContainer .section >> nth=79', (s) => s.querySelector('qv-champ[data-field="designation"]').textContent), 'Ouvrage 79.0 — un texte plus long que la largeur de son champ, qui déborde');
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

// In WebKit, far lots (and the recap) are also hidden until found; tests in
// Chromium force it with cacherLoin.
test('lots loin de l’écran cachés jusqu’à être trouvés : leurs textes restent, revenus ils ont les mêmes boîtes, le récapitulatif sa hauteur', async () => {
  const mesurer = async (cacherLoin) => {
    const page = await ouvrirEditeur(navigateur, serveur.url, { cacherLoin });
    await grandDevis(page);
    const loin = await page.$$eval('#sectionsContainer .section', (l) => l.slice(-3).map((s) => [s.getAttribute('hidden'), s.textContent]));
    const recap = await page.$eval('#recapSections', (r) => [r.getAttribute('hidden'), r.getBoundingClientRect().height]);
    // Straight to a far lot, then the frames it takes to wake.
    const lots = [];
    for (const n of [LOTS - 1, 40, 21]) {
      lots.push(await page.evaluate(async (n) => {
        const lot = document.querySelectorAll('#sectionsContainer .section')[n];
        lot.scrollIntoView();
        for (let k = 0; k < 60 && (lot.querySelector('qv-champ') || lot.hasAttribute('hidden')); k++) {
          await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
        }
        const ref = lot.getBoundingClientRect();
        return [lot.hasAttribute('hidden'), ...[lot, ...lot.querySelectorAll('*')].map((c) => {
          const b = c.getBoundingClientRect();
          return [c.tagName, b.left - ref.left, b.top - ref.top, b.width, b.height].join(' ');
        })];
      }, n));
    }
    await page.close();
    return { loin, recap, lots };
  };
  const cache = await mesurer(true);
  const normal = await mesurer(false);
  for (const [etat, texte] of cache.loin) {
    assert.equal(etat, 'until-found');
    assert.match(texte, /Ouvrage \d+\.19 — un texte/);
  }
  assert.deepEqual(normal.loin.map(([etat]) => etat), [null, null, null]);
  assert.deepEqual([cache.recap[0], normal.recap[0]], ['until-found', null]);
  assert.equal(cache.recap[1], normal.recap[1]);
  assert.deepEqual(cache.lots, normal.lots);
});

for (const cacherLoin of [false, true]) {
  test(`Tab depuis le dernier champ d’un lot atteint le premier champ du lot suivant, même venu de loin${cacherLoin ? ' (lots loin cachés)' : ''}`, async () => {
    const page = await ouvrirEditeur(navigateur, serveur.url, { cacherLoin });
    await grandDevis(page);
    // The last lot that holds fields, whose next lot holds text.
    const n = await page.$$eval('#sectionsContainer .section', (l) => l.findIndex((s, i) => !s.querySelector('qv-champ') && l[i + 1] && l[i + 1].querySelector('qv-champ')));
    assert.ok(n >= 0);
    await page.focus(`#sectionsContainer .section >> nth=${n} >> [data-field="pu"] >> nth=-1`);
    let cible = null;
    for (let k = 0; k < 6 && !cible; k++) {
      await page.keyboard.press('Tab');
      cible = await page.evaluate(() => (document.activeElement.tagName === 'INPUT'
        ? { role: document.activeElement.dataset.role, sec: document.activeElement.dataset.sec } : null));
    }
    assert.deepEqual(cible, { role: 'sectionnumero', sec: 'lot' + (n + 1) });
    await page.close();
  });

  test(`ce qui est tapé dans un lot reste quand il s’éloigne puis revient, et compte dans les totaux${cacherLoin ? ' (lots loin cachés)' : ''}`, async () => {
    const page = await ouvrirEditeur(navigateur, serveur.url, { cacherLoin });
    await grandDevis(page);
    const sel = '[data-role="ligne"][data-line="l1_2"][data-field="quantite"]';
    await page.fill(sel, '1000');
    const total = await page.textContent('#totalTTC');
    // Far away (focus elsewhere): the lot holds text; back: the field shows
    // what was typed.
    await page.evaluate(() => document.activeElement.blur());
    await page.evaluate(() => document.querySelectorAll('#sectionsContainer .section')[79].scrollIntoView());
    await images(page);
    assert.deepEqual(await page.$eval(sel, (c) => [c.tagName, c.textContent]), ['QV-CHAMP', '1000']);
    await page.evaluate(() => document.querySelectorAll('#sectionsContainer .section')[1].scrollIntoView());
    await images(page);
    await page.waitForSelector(`input${sel}`);
    assert.equal(await page.inputValue(sel), '1000');
    assert.equal(await page.evaluate(() => window.QUILVOR_APP.serializeState().sections[1].lignes[2].quantite), '1000');
    // A full drawing keeps what the page shows.
    await page.evaluate(() => window.QUILVOR_APP.renderAll());
    assert.equal(await page.inputValue(sel), '1000');
    assert.equal(await page.textContent('#totalTTC'), total);
    await page.close();
  });
}

// A numbered line removed in the second lot: every later lot shows its new
// numbers, those near the screen at once, the light and hidden ones far
// from it once woken; the same numbers as a full drawing of the quote.
for (const cacherLoin of [false, true]) {
  test(`une ligne numérotée supprimée renumérote les lots suivants, loin de l’écran compris${cacherLoin ? ' (lots loin cachés)' : ''}`, async () => {
    const page = await ouvrirEditeur(navigateur, serveur.url, { cacherLoin });
    await grandDevis(page);
    // The numbers of these lots' lines.
    const numeros = (lots) => page.evaluate((lots) => lots.map((id) => [...document.querySelectorAll(`.section[data-sec="${id}"] td.l-num`)]
      .map((c) => c.textContent)), lots);
    assert.equal(await page.$eval('.section[data-sec="lot79"]', (l) => !!l.querySelector('qv-champ')), true);
    await page.click('tr[data-line="l1_0"] [data-action="removeLine"]');
    // Lot 0's 19 numbered lines, then lot 1's 18: lot 2's first line is
    // the 38th.
    assert.deepEqual((await numeros(['lot2']))[0].slice(0, 5), ['38', '39', '40', '', '41']);
    const reveille = await page.evaluate(async () => {
      const lot = document.querySelector('#sectionsContainer .section[data-sec="lot79"]');
      lot.scrollIntoView();
      for (let k = 0; k < 60 && (lot.querySelector('qv-champ') || lot.hasAttribute('hidden')); k++) {
        await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      }
      return !lot.querySelector('qv-champ');
    });
    assert.equal(reveille, true);
    const lots = ['lot1', 'lot2', 'lot3', 'lot79'];
    const montres = await numeros(lots);
    assert.deepEqual(montres[3].slice(0, 5), [String(79 * 19), String(79 * 19 + 1), String(79 * 19 + 2), '', String(79 * 19 + 3)]);
    await page.evaluate(() => {
      document.getElementById('sectionsContainer').replaceChildren();
      window.QUILVOR_APP.renderAll();
    });
    assert.deepEqual(montres, await numeros(lots));
    assert.deepEqual(page.erreurs, []);
    await page.close();
  });
}

// A lot passed to the last building: every lot after it, far ones
// included, takes its new number, a far lot's number field its value
// attribute at once and its text soon after (or when it wakes); meanwhile
// a far lot is not taken for one typed into (which a drawing of the quote
// would draw again), and once the texts are written every lot's head shows
// what a full drawing shows.
for (const cacherLoin of [false, true]) {
  test(`un lot passé au dernier bâtiment renumérote les lots loin de l’écran sans les prendre pour saisis, comme un dessin complet${cacherLoin ? ' (lots loin cachés)' : ''}`, async () => {
    const page = await ouvrirEditeur(navigateur, serveur.url, { cacherLoin });
    await grandDevis(page, true);
    const tetes = () => page.$$eval('#sectionsContainer .section [data-role="sectionnumero"]', (l) => l.map((c) => [
      c.dataset.sec, c.getAttribute('value'), c.tagName === 'INPUT' ? c.value : c.textContent]));
    const touches = await page.evaluate(() => {
      const choix = document.querySelector('.section[data-sec="lot1"] [data-role="sectionbloc"]');
      choix.value = 'bB';
      choix.dispatchEvent(new Event('change', { bubbles: true }));
      // The lots the module would take for typed into, at once.
      const conteneur = document.getElementById('sectionsContainer');
      const touches = window.QUILVOR_MODULE.lotsDessines.touches(conteneur, Array.from({ length: 80 }, (_, i) => i));
      // A far lot brought on screen: it wakes, maybe before its text is
      // written.
      document.querySelector('.section[data-sec="lot79"]').scrollIntoView();
      return touches;
    });
    assert.deepEqual(touches, []);
    await page.waitForSelector('input[data-role="sectionnumero"][data-sec="lot79"]');
    assert.deepEqual((await tetes()).find(([id]) => id === 'lot79'), ['lot79', '79', '79']);
    // Far lots, still light, show their new numbers.
    await page.waitForFunction(() => [...document.querySelectorAll('qv-champ[data-role="sectionnumero"]')]
      .every((c) => c.textContent === c.getAttribute('value')));
    const montres = await tetes();
    assert.deepEqual([montres.length, montres[40], montres.at(-1)], [80, ['lot41', '41', '41'], ['lot1', '80', '80']]);
    await page.evaluate(() => {
      document.getElementById('sectionsContainer').replaceChildren();
      window.QUILVOR_APP.renderAll();
    });
    assert.deepEqual(montres, await tetes());
    assert.deepEqual(page.erreurs, []);
    await page.close();
  });
}
