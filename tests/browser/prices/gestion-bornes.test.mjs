// The price-base manager, the catalogue manager and the supplier directory
// at their bounds (model/limites.h), each collection stored in the company
// settings as a colleague's would be: files and additions beyond a bound are
// refused with the bound said; a window's first task draws a screen of its
// list and the rest follows in later tasks; a search redraws the list under
// a field that keeps its focus; a window drawn again writes its collection
// only when it changed, after the frame that shows the change, or at once
// when the page is left; choosing an article keeps the list's scrolling;
// the base and the directory draw the rows near their view and still reach
// their last one (the directory's first rows fill its view and hardly
// more), and the directory's list of suggested names (a supplier a
// reference) is bounded,
// narrowed by the search and left as it is by a keystroke that does not
// change it, made after the window is on screen and following its entries
// as they come, go and are renamed; a deletion or an addition leaves the
// directory's other rows in place and is written after the frame, or at
// once when the window closes, the quote changes or the page is left.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';

const REFERENCES = 10000;
const ARTICLES = 5000;
const FOURNISSEURS = 1000;

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

// Codes as the shipped base's (F001…): the start-up merge then adds none.
const references = (n, lettre) => Array.from({ length: n }, (_, i) => ({
  code: lettre + String(i + 1).padStart(3, '0'), designation: `Référence ${i + 1} ${i % 3 ? 'sac' : 'seau'}`,
  categorie: 'LIANTS', fournisseur: 'Dépôt ' + i, unite: 'U', pu: 1 + (i % 40), lien: '',
}));
// Every lot of the shipped catalogue used: the start-up merge adds none.
const livre = JSON.parse(fs.readFileSync(new URL('../../../data/prix/catalogue.json', import.meta.url), 'utf8'));
const LOTS = [...new Set((livre.catalog || livre).map((a) => a.lot))];
const articles = (n) => Array.from({ length: n }, (_, i) => ({
  titre: `Article ${i} ${i % 5 ? 'beton' : 'bois'}`, unite: 'm²', lot: LOTS[i % LOTS.length],
  fiabilite: 'estime', fourniture: [{ id: 'id' + (50000 + i), designation: 'Ciment', unite: 'SAC', quantite: '2', pu: '9' }],
  materiel: [], mainOeuvre: [], perte: 0, rendementMateriel: 1, rendementMo: 1, coef: 1.35,
}));
const repertoire = (n) => Array.from({ length: n }, (_, i) => ({
  id: 'id' + (900000 + i), nom: `Négoce ${i}`, categorie: 'Béton', adresse: `${i} rue du Port`, contact: '', email: '',
  telephone: '', site: '',
}));
const base = (n) => ({ fournitures: references(n, 'F'), materiel: references(30, 'M'), mainOeuvre: references(20, 'P') });

async function pageAuxBornes(essai = {}) {
  const page = await ouvrirEditeur(navigateur, serveur.url, { ...essai, reglages: {
    quilvor_baseprix_v1: JSON.stringify(base(REFERENCES)),
    quilvor_catalogue_v1: JSON.stringify({ nom: 'Grand modèle', catalog: articles(ARTICLES) }),
    quilvor_fournisseurs_v1: JSON.stringify(repertoire(FOURNISSEURS)),
    quilvor_fournisseurs_seed_v1: '1', quilvor_fournisseurs_sites_v1: '1',
  } });
  await page.setViewportSize({ width: 1500, height: 950 });
  await page.evaluate(() => (window.QUILVOR_MODULE_COMPLET ? window.QUILVOR_MODULE_COMPLET.then(() => true) : true));
  page.boites = [];
  page.reponses = [];
  page.attentes = [];
  page.on('dialog', (d) => {
    page.boites.push(d.message());
    for (const [n, fin] of page.attentes.splice(0)) {
      if (page.boites.length >= n) fin(page.boites[n - 1]);
      else page.attentes.push([n, fin]);
    }
    const r = page.reponses.length ? page.reponses.shift() : true;
    if (r === false) return d.dismiss();
    return d.type() === 'prompt' ? d.accept(typeof r === 'string' ? r : d.defaultValue()) : d.accept();
  });
  return page;
}

// Counts the page's writes of each settings key from now on.
const compterEcritures = (page) => page.evaluate(() => {
  const ecritures = window.__ecritures = {};
  const reglages = window.QUILVOR.reglages;
  const setItem = reglages.setItem;
  reglages.setItem = (cle, valeur) => { ecritures[cle] = (ecritures[cle] || 0) + 1; return setItem(cle, valeur); };
});
const ecritures = (page, cle) => page.evaluate((cle) => window.__ecritures[cle] || 0, cle);

// A count with its digits grouped as the refusals write it.
const groupe = (n) => String(n).replace(/\B(?=(\d{3})+(?!\d))/g, '\u202F');

// Opens a settings window and counts, in the click's own task, the items
// that match `selecteur` (a mutation observer runs at the end of that task).
const ouvrirEtCompter = (page, entree, selecteur) => page.evaluate(([entree, selecteur]) => new Promise((fin) => {
  const o = new MutationObserver(() => {
    const n = document.querySelectorAll(selecteur).length;
    if (!n) return;
    o.disconnect();
    fin(n);
  });
  o.observe(document.body, { childList: true, subtree: true });
  document.getElementById('btnReglages').click();
  document.querySelector(`#menuReglages [data-rg="${entree}"]`).click();
}), [entree, selecteur]);

// Opens the supplier directory and tells, in the click's own task, whether
// the rows drawn with the window reach the lower edge of its table's view,
// and how many of them lie wholly below it.
const ouvrirRepertoireEtVoir = (page) => page.evaluate(() => new Promise((fin) => {
  const o = new MutationObserver(() => {
    const rangees = document.querySelectorAll('#fourOverlay tr[data-ligne-fid]');
    if (!rangees.length) return;
    o.disconnect();
    const boite = document.getElementById('fourTableWrap').getBoundingClientRect();
    fin({ n: rangees.length, remplie: rangees[rangees.length - 1].getBoundingClientRect().bottom >= boite.bottom,
      dessous: [...rangees].filter((tr) => tr.getBoundingClientRect().top >= boite.bottom).length });
  });
  o.observe(document.body, { childList: true, subtree: true });
  document.getElementById('btnReglages').click();
  document.querySelector('#menuReglages [data-rg="fournisseurs"]').click();
}));

// Chooses a file in the chooser that `declencheur` opens.
async function choisirFichier(page, declencheur, nom, texte) {
  const [choix] = await Promise.all([page.waitForEvent('filechooser'), page.click(declencheur)]);
  await choix.setFiles({ name: nom, mimeType: 'application/json', buffer: Buffer.from(texte) });
}

// The n-th message box of the page, once it has come.
const attendreBoite = (page, n) => (page.boites.length >= n ? Promise.resolve(page.boites[n - 1])
  : new Promise((fin) => page.attentes.push([n, fin])));

// The text of the band over the catalogue's list, null when hidden.
const bandeCatalogue = (page) => page.evaluate(() => {
  const b = document.querySelector('#cmOverlay .cm-lot-courant > div');
  return b && !b.hidden ? b.textContent : null;
});

// The base's rows drawn (data-i of each), and the last of the 400 shown
// reached by scrolling the table to its end.
const lignesBase = (page) => page.$$eval('#gbOverlay tbody tr[data-i]', (l) => l.map((e) => Number(e.dataset.i)));
async function finDeLaBase(page, derniere) {
  await page.evaluate(() => { const l = document.querySelector('#gbOverlay .gb-liste'); l.scrollTop = l.scrollHeight; });
  await page.waitForSelector(`#gbOverlay tr[data-i="${derniere}"]`);
}

test('base de prix à la borne : lignes près de la vue, recherche sous le champ, fichier et ajout refusés', async () => {
  const page = await pageAuxBornes();
  await compterEcritures(page);
  const premieres = await ouvrirEtCompter(page, 'base', '#gbOverlay [data-gb="suppr"]');
  assert.ok(premieres > 0 && premieres <= 40, `lignes du premier dessin : ${premieres}`);
  assert.match(await page.textContent('#gbOverlay .fen-pied'), /^10000 référence\(s\) \(400 premières affichées\)\./);
  // Never the 400 rows on the page; the 400th reached by scrolling, the
  // table as tall as the 400 rows (its rows of one height, but for the
  // half pixel of collapsed borders).
  await finDeLaBase(page, 399);
  const vues = await lignesBase(page);
  assert.ok(vues.length < 200, `lignes dessinées : ${vues.length}`);
  assert.equal(vues.at(-1), 399);
  assert.ok(await page.evaluate(() => {
    const rangees = [...document.querySelectorAll('#gbOverlay tbody tr[data-i]')];
    const h = (rangees.at(-1).getBoundingClientRect().bottom - rangees[0].getBoundingClientRect().top) / rangees.length;
    const t = document.querySelector('#gbOverlay tbody').getBoundingClientRect().height;
    return rangees.every((r) => Math.abs(r.getBoundingClientRect().height - h) <= 1) && Math.abs(t - 400 * h) < 4;
  }));
  assert.match(await page.textContent('[data-gb-onglet="fournitures"]'), /Fournitures \(10000\)/);
  // Another tab and back, a search: the unchanged base is not written.
  await page.click('[data-gb-onglet="materiel"]');
  await page.click('[data-gb-onglet="fournitures"]');
  await page.fill('#gbSearch', 'sac');
  await page.fill('#gbSearch', '');
  await page.waitForFunction(() => /^10000 référence/.test(document.querySelector('#gbOverlay .fen-pied').textContent));
  await page.waitForSelector('#gbOverlay tr[data-i="2"]');
  assert.equal(await ecritures(page, 'quilvor_baseprix_v1'), 0);

  // A price typed in a row, then a search: the field is the same element,
  // focused, and the base written with the typed price.
  await page.fill('#gbOverlay tr[data-i="2"] [data-gb="pu"]', '77,5');
  const champ = await page.$('#gbSearch');
  await page.focus('#gbSearch');
  await page.keyboard.type('seau');
  await page.waitForFunction(() => /^3334 référence\(s\)/.test(document.querySelector('#gbOverlay .fen-pied').textContent));
  assert.ok(await page.evaluate((c) => c === document.getElementById('gbSearch') && document.activeElement === c, champ));
  assert.equal(await page.inputValue('#gbSearch'), 'seau');
  await page.waitForFunction(() => window.__ecritures.quilvor_baseprix_v1 === 1);
  const stockee = await page.evaluate(() => JSON.parse(window.__reglages.get('quilvor_baseprix_v1')).fournitures[2].pu);
  assert.equal(stockee, 77.5);
  assert.equal(await ecritures(page, 'quilvor_baseprix_v1'), 1);
  // A designation typed is found by the next search.
  await page.fill('#gbSearch', '');
  await page.fill('#gbOverlay tr[data-i="5"] [data-gb="designation"]', 'Zinc laminé');
  await page.fill('#gbSearch', 'zinc');
  await page.waitForFunction(() => /^1 référence\(s\)/.test(document.querySelector('#gbOverlay .fen-pied').textContent));
  assert.equal(await page.textContent('#gbOverlay .gb-code'), 'F006');
  await page.fill('#gbSearch', 'seau');
  await page.waitForFunction(() => /^3334 référence\(s\)/.test(document.querySelector('#gbOverlay .fen-pied').textContent));
  const codes = await page.$$eval('#gbOverlay .gb-code', (l) => l.map((e) => e.textContent));
  assert.deepEqual(codes.slice(0, 3), ['F001', 'F004', 'F007']);
  await finDeLaBase(page, 3 * 399);
  assert.equal(await page.textContent(`#gbOverlay tr[data-i="${3 * 399}"] .gb-code`), 'F' + (3 * 399 + 1));
  // Rows typed in while the pieces come: a search that narrows redraws.
  await page.fill('#gbSearch', 'référence 9999 ');
  await page.waitForFunction(() => document.querySelectorAll('#gbOverlay [data-gb="suppr"]').length === 1);

  // A full tab takes no new reference; the bound is said.
  await page.click('#gbNouvelle');
  assert.equal(await attendreBoite(page, 1), 'Référence non ajoutée : cet onglet compte déjà 10\u202F000 références : 10\u202F000 au plus '
    + '(par onglet de la base de prix ; au-delà, la base de prix ne répondrait plus à chaque frappe).');
  assert.equal(page.boites.length, 1, 'aucune question posée');

  // A base file beyond the bound is refused, the base unchanged.
  await choisirFichier(page, '#gbImporter', 'BASE_PRIX_grande.json',
    JSON.stringify({ name: 'Grande', basePrix: { ...base(3), mainOeuvre: references(REFERENCES + 1, 'P') } }));
  assert.equal(await attendreBoite(page, 2), 'Base de prix non chargée : l\'onglet « Main d\'œuvre » de ce fichier compte 10\u202F001 '
    + 'références : 10\u202F000 au plus (par onglet de la base de prix ; au-delà, la base de prix ne répondrait plus à chaque frappe).');
  assert.match(await page.textContent('[data-gb-onglet="fournitures"]'), /Fournitures \(10000\)/);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

test('base de prix à la borne : une suppression répond d\'abord à l\'écran, la base écrite ensuite ou en quittant la page', async () => {
  const page = await pageAuxBornes();
  await ouvrirEtCompter(page, 'base', '#gbOverlay [data-gb="suppr"]');
  await compterEcritures(page);
  const stockee = () => page.evaluate(() => JSON.parse(window.__reglages.get('quilvor_baseprix_v1')).fournitures.map((r) => r.code));
  // The row at position 300, far down the table.
  await page.evaluate(() => { const l = document.querySelector('#gbOverlay .gb-liste'); l.scrollTop = l.scrollHeight * 0.75; });
  await page.waitForSelector('#gbOverlay tr[data-i="300"]');
  const avant = await page.evaluate(() => document.querySelector('#gbOverlay .gb-liste').scrollTop);
  // × in one task: the table drawn again there, nothing written yet.
  const dansLaTache = await page.evaluate(() => {
    document.querySelector('#gbOverlay tr[data-i="300"] [data-gb="suppr"]').click();
    return { ecritures: window.__ecritures.quilvor_baseprix_v1 || 0, code: document.querySelector('#gbOverlay tr[data-i="300"] .gb-code')?.textContent,
      haut: document.querySelector('#gbOverlay .gb-liste').scrollTop };
  });
  assert.deepEqual(dansLaTache, { ecritures: 0, code: 'F302', haut: avant });
  assert.equal(page.boites.at(-1), 'Supprimer cette référence de la base de prix ?');
  await page.waitForFunction(() => window.__ecritures.quilvor_baseprix_v1 === 1);
  let codes = await stockee();
  assert.equal(codes.length, REFERENCES - 1);
  assert.equal(codes[300], 'F302');
  // The page left right after a deletion: the base is written as it goes.
  for (const evenement of ['beforeunload', 'pagehide']) {
    const ecrite = await page.evaluate((evenement) => {
      document.querySelector('#gbOverlay tr[data-i="300"] [data-gb="suppr"]').click();
      window.dispatchEvent(new Event(evenement));
      return JSON.parse(window.__reglages.get('quilvor_baseprix_v1')).fournitures[300].code;
    }, evenement);
    assert.equal(ecrite, evenement === 'beforeunload' ? 'F303' : 'F304', evenement);
  }
  codes = await stockee();
  assert.equal(codes.length, REFERENCES - 3);
  // What was written as the page went is not written again after the frame.
  assert.equal(await page.evaluate(() => new Promise((fin) => requestAnimationFrame(() => setTimeout(() => setTimeout(() => fin(window.__ecritures.quilvor_baseprix_v1), 0), 0)))), 3);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

test('base de prix à la borne : une suppression confiée au store des réglages en octets, ni décodée, ni relue, ni réécrite en route', async () => {
  const page = await pageAuxBornes({ reglagesReels: true });
  await ouvrirEtCompter(page, 'base', '#gbOverlay [data-gb="suppr"]');
  // What the start-up wrote has left.
  await page.waitForFunction(() => window.QUILVOR.stockage.reglages.enAttente().length === 0);
  const deja = await page.evaluate(() => window.__envois.length);
  // From now on: texts of over 1 MB parsed or made by JSON, or decoded
  // from bytes, and the store's write, then send, of the base.
  await page.evaluate(() => {
    const { parse, stringify } = JSON;
    const { decode } = TextDecoder.prototype;
    const grands = window.__grands = [];
    TextDecoder.prototype.decode = function (o, ...r) { if (o && o.byteLength > 1e6) grands.push('decode'); return decode.call(this, o, ...r); };
    JSON.parse = function (t, ...r) { if (typeof t === 'string' && t.length > 1e6) grands.push('parse'); return parse.call(this, t, ...r); };
    JSON.stringify = function (...a) { const t = stringify.apply(this, a); if (typeof t === 'string' && t.length > 1e6) grands.push('stringify'); return t; };
    const attendre = (type) => new Promise((fin) => window.QUILVOR.stockage.reglages.surChangement((ev) => {
      if (ev.type === type && ev.cle === 'quilvor_baseprix_v1') fin();
    }));
    window.__ecrite = attendre('ecrit');
    window.__envoyee = attendre('envoye');
  });
  await page.click('#gbOverlay tr[data-i="3"] [data-gb="suppr"]');
  await page.evaluate(() => window.__ecrite);
  await page.evaluate(() => window.__envoyee);
  assert.deepEqual(await page.evaluate(() => window.__grands), []);
  const envois = await page.evaluate((deja) => window.__envois.slice(deja), deja);
  assert.deepEqual(envois.map((e) => e.cle), ['quilvor_baseprix_v1']);
  assert.equal(envois[0].methode, 'PUT');
  assert.ok(envois[0].octets, 'envoyée en octets');
  assert.equal(envois[0].debut, '{"valeur":{"fournitures":[{"code":"F001"');
  // Read back by the page as the text written; as a value, the base less
  // the deleted row.
  const lue = await page.evaluate(() => {
    const t = window.QUILVOR.reglages.getItem('quilvor_baseprix_v1');
    const v = window.QUILVOR.stockage.reglages.lire('quilvor_baseprix_v1');
    return { octets: new TextEncoder().encode(t).length, codes: JSON.parse(t).fournitures.map((r) => r.code), memes: JSON.stringify(v) === t };
  });
  assert.equal(lue.codes.length, REFERENCES - 1);
  assert.deepEqual(lue.codes.slice(2, 4), ['F003', 'F005']);
  assert.ok(lue.memes);
  assert.equal(envois[0].taille, '{"valeur":}'.length + lue.octets);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

test('catalogue à la borne : lignes près de la vue, lot en bandeau, article choisi sans perdre le défilement, modèle refusé', async () => {
  const page = await pageAuxBornes();
  // The stored articles and what the start-up merge adds (a lot new to the
  // company).
  const n = await page.evaluate(() => window.QUILVOR_APP.etat().catalog.length);
  assert.ok(n >= ARTICLES);
  await compterEcritures(page);
  const premieres = await ouvrirEtCompter(page, 'catalogue', '#cmOverlay [data-cm]');
  assert.ok(premieres > 0 && premieres <= 60, `articles du premier dessin : ${premieres}`);
  // The groups in the order in which their lots first occur: the first
  // lot's head on top, the last lot's at the end of the list.
  assert.match(await page.textContent('#cmOverlay .cm-groupe'), new RegExp(`^${LOTS[0]} \\(\\d+\\)$`));
  // Never the whole list on the page; its end reached by scrolling, the
  // table as tall as its entries, all rows of one height; the band names
  // the lot of the row at the top once its head is scrolled away.
  assert.equal(await bandeCatalogue(page), null);
  await page.evaluate(() => { const l = document.querySelector('#cmOverlay .cm-liste'); l.scrollTop = l.scrollHeight; });
  // The last entry drawn: the spacer after it is gone.
  await page.waitForFunction(() => {
    const corps = document.querySelector('#cmOverlay .cm-table tbody');
    return corps.lastElementChild.getBoundingClientRect().height === 0 && corps.lastElementChild.previousElementSibling.dataset.cm;
  });
  const derniere = await page.evaluate(() => document.querySelector('#cmOverlay .cm-table tbody').lastElementChild.previousElementSibling.dataset.cm);
  const fin = await page.evaluate(() => {
    const rangees = [...document.querySelectorAll('#cmOverlay .cm-table tbody tr:not(.lv-espace)')];
    const h = rangees[0].getBoundingClientRect().height;
    return { dessinees: rangees.length, unie: rangees.every((r) => Math.abs(r.getBoundingClientRect().height - h) < 1),
      hauteur: document.querySelector('#cmOverlay .cm-table').getBoundingClientRect().height / h };
  });
  assert.ok(fin.dessinees < 300, `lignes dessinées : ${fin.dessinees}`);
  assert.ok(fin.unie);
  await page.waitForFunction(() => document.querySelector('#cmOverlay .cm-lot-courant > div:not([hidden])'));
  const dernierLot = await page.evaluate((d) => window.QUILVOR_APP.etat().catalog[Number(d)].lot, derniere);
  assert.match(await bandeCatalogue(page), new RegExp(`^${dernierLot} \\(\\d+\\)$`));
  const lots = await page.evaluate(() => new Set(window.QUILVOR_APP.etat().catalog.map((a) => a.lot || 'AUTRE')).size);
  assert.ok(Math.abs(fin.hauteur - (n + lots)) < 2, `hauteur en lignes : ${fin.hauteur}, entrées : ${n + lots}`);
  await page.evaluate(() => { document.querySelector('#cmOverlay .cm-liste').scrollTop = 0; });
  await page.waitForFunction(() => document.querySelector('#cmOverlay .cm-lot-courant > div[hidden]'));

  // An article far down the list: the list keeps its scrolling, the row is
  // highlighted alone, the editor shows it with its whole title, which the
  // row holds in its tooltip.
  await page.evaluate(() => { const l = document.querySelector('#cmOverlay .cm-liste'); l.scrollTop = l.scrollHeight * 0.6; });
  await page.waitForFunction(() => document.querySelectorAll('#cmOverlay [data-cm]').length > 20
    && Number(document.querySelector('#cmOverlay [data-cm]').dataset.cm) > 1000);
  const choisi = await page.evaluate(() => {
    const liste = document.querySelector('#cmOverlay .cm-liste');
    const r = liste.getBoundingClientRect();
    const e = document.elementFromPoint(r.left + 40, r.top + r.height / 2).closest('[data-cm]');
    return { cm: e.dataset.cm, titre: e.title, haut: liste.scrollTop };
  });
  await page.evaluate((cm) => document.querySelector(`#cmOverlay [data-cm="${cm}"]`).click(), choisi.cm);
  const titre = await page.evaluate((cm) => window.QUILVOR_APP.etat().catalog[Number(cm)].titre, choisi.cm);
  assert.equal(choisi.titre, titre);
  await page.waitForFunction((t) => document.getElementById('cmTitre')?.value === t, titre);
  assert.equal(await page.evaluate(() => document.querySelector('#cmOverlay .cm-liste').scrollTop), choisi.haut);
  assert.deepEqual(await page.$$eval('#cmOverlay .cm-article.actif', (l) => l.map((e) => e.dataset.cm)), [choisi.cm]);
  // Opened and an article chosen: the unchanged catalogue is not written;
  // a change is, once.
  assert.equal(await ecritures(page, 'quilvor_catalogue_v1'), 0);
  await page.selectOption('#cmUnite', 'ml');
  await page.waitForFunction(() => document.getElementById('cmUnite')?.value === 'ml');
  await page.waitForFunction(() => window.__ecritures.quilvor_catalogue_v1 === 1);
  assert.equal(await page.evaluate((cm) => JSON.parse(window.__reglages.get('quilvor_catalogue_v1')).catalog[Number(cm)].unite, choisi.cm), 'ml');

  // Search: the lot counts and the list follow, the field keeps the focus.
  await page.focus('#cmSearch');
  await page.keyboard.type('article 4');
  // Article 4, 40–49, 400–499, 4000–4999.
  await page.waitForFunction((n) => document.querySelector('#cmOverlay .cm-compte').textContent.startsWith(`1111 / ${n} article(s)`), n);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'cmSearch');
  assert.match(await page.textContent('#cmLotFiltre option[value="tous"]'), /Tous les lots \(1111\)/);
  // A row of the list, wherever the list is scrolled, under its own lot's
  // head, or under the band that names it.
  for (const part of [0, 0.5, 1]) {
    await page.evaluate((part) => { const l = document.querySelector('#cmOverlay .cm-liste'); l.scrollTop = l.scrollHeight * part; }, part);
    await page.waitForFunction(() => {
      const l = document.querySelector('#cmOverlay .cm-liste').getBoundingClientRect();
      const e = document.elementFromPoint(l.left + 40, l.top + l.height / 2);
      return e && e.closest('tr:not(.lv-espace)');
    });
    assert.ok(await page.evaluate(() => {
      const a = window.__catalogue ??= window.QUILVOR_APP.etat().catalog;
      const bande = document.querySelector('#cmOverlay .cm-lot-courant > div:not([hidden])');
      const l = document.querySelector('#cmOverlay .cm-liste').getBoundingClientRect();
      let lot = null;
      return [...document.querySelectorAll('#cmOverlay .cm-table tr:not(.lv-espace)')].every((r) => {
        const b = r.getBoundingClientRect();
        if (r.classList.contains('cm-groupe')) { lot = r.textContent.replace(/ \(\d+\)$/, ''); return true; }
        // The band stands for the head of the rows at the top of the view.
        if (lot === null && bande && b.bottom > l.top) lot = bande.textContent.replace(/ \(\d+\)$/, '');
        return lot === null || a[Number(r.dataset.cm)].lot === lot;
      });
    }), `défilée à ${part}`);
  }
  // A full catalogue takes no new article; a model file beyond the bound
  // is refused, the catalogue unchanged.
  await page.click('#cmNouveau');
  assert.equal(await attendreBoite(page, 1), `Article non enregistré : le catalogue compte déjà ${groupe(n)} articles : 5\u202F000 au plus `
    + '(le catalogue livré en compte un peu plus de 500 ; au-delà, sa fenêtre et l\'association des DCE ne répondraient plus).');
  await choisirFichier(page, '#cmImporter', 'MODELE_PRIX_grand.json', JSON.stringify({ name: 'Trop', catalog: articles(ARTICLES + 1) }));
  assert.equal(await attendreBoite(page, 2), 'Modèle non chargé : ce fichier compte 5\u202F001 articles : 5\u202F000 au plus '
    + '(le catalogue livré en compte un peu plus de 500 ; au-delà, sa fenêtre et l\'association des DCE ne répondraient plus).');
  assert.ok((await page.textContent('#cmOverlay .cm-compte')).includes(`/ ${n} article(s)`));
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

test('répertoire à la borne : lignes près de la vue, dernière fiche atteinte, ajout refusé puis accepté', async () => {
  const page = await pageAuxBornes();
  const { n: premieres, remplie, dessous } = await ouvrirRepertoireEtVoir(page);
  assert.ok(premieres > 0 && premieres <= 40, `lignes du premier dessin : ${premieres}`);
  // The rows drawn with the window fill its table's view, and hardly more:
  // each row of fields below it would cost the first frame for nothing.
  assert.ok(remplie, `${premieres} lignes ne remplissent pas la vue`);
  assert.ok(dessous <= 3, `${dessous} lignes sous la vue dans le premier dessin`);
  // Never the whole directory on the page; its end reached by scrolling.
  await page.evaluate(() => { const w = document.getElementById('fourTableWrap'); w.scrollTop = w.scrollHeight; });
  await page.waitForSelector('#fourOverlay tr[data-ligne-fid="id900999"]');
  assert.ok(await page.$$eval('#fourOverlay tr[data-ligne-fid]', (l) => l.length) < 300);

  // The price base names 10,000 suppliers: the list offers the first
  // ones and says how many more; the search narrows it.
  const suggestions = () => page.$$eval('#fourChoiceSelect option', (l) => l.map((o) => o.textContent));
  await page.waitForSelector('#fourConnus');
  let noms = await suggestions();
  assert.equal(noms.length, 100 + 3);
  assert.deepEqual([noms[0], noms[1], noms.at(-2), noms.at(-1)], ['— Choisir un fournisseur —', 'Dépôt 0',
    '… 9\u202F900 autre(s) : précisez la recherche ci-dessus', 'Autre (nouveau fournisseur)…']);
  assert.match(await page.textContent('#fourOverlay .hint:last-child'), /^10000 fournisseur\(s\) déjà connu\(s\)/);
  await page.fill('#fourSearch', 'dépôt 123');
  await page.waitForFunction(() => document.querySelectorAll('#fourChoiceSelect option').length === 11 + 2);
  noms = await suggestions();
  assert.deepEqual(noms.slice(1, 3), ['Dépôt 123', 'Dépôt 1230']);
  // A keystroke that leaves the offered names as they are draws the list
  // of entries again, not the names.
  await page.evaluate(() => {
    document.querySelector('#fourChoiceSelect option:nth-child(2)').dataset.essai = '1';
    document.querySelector('#fourOverlay tbody tr').dataset.essai = '1';
  });
  await page.fill('#fourSearch', 'dépôt 123 ');
  await page.waitForFunction(() => !document.querySelector('#fourOverlay tbody tr[data-essai]'));
  assert.equal(await page.$$eval('#fourChoiceSelect option[data-essai]', (l) => l.map((o) => o.textContent).join()), 'Dépôt 123');
  await page.selectOption('#fourChoiceSelect', 'Dépôt 1230');
  await page.fill('#fourSearch', 'dépôt 12');
  await page.waitForFunction(() => document.querySelectorAll('#fourChoiceSelect option').length === 100 + 3);
  assert.equal(await page.inputValue('#fourChoiceSelect'), 'Dépôt 1230');
  await page.fill('#fourSearch', '');

  // A full directory takes no more: the bound is said.
  await page.selectOption('#fourChoiceSelect', '__custom__');
  await page.click('#fourAjouter');
  assert.equal(await attendreBoite(page, 1), 'Fournisseur non ajouté : le répertoire compte déjà 1\u202F000 fournisseurs : 1\u202F000 au plus '
    + '(un bureau travaille avec quelques dizaines de fournisseurs ; au-delà, le répertoire ne répondrait plus).');
  assert.equal(await page.evaluate(() => window.QUILVOR_APP.etat().fournisseurs.length), FOURNISSEURS);

  // Search under a field that keeps the focus.
  await page.focus('#fourSearch');
  await page.keyboard.type('négoce 99');
  await page.waitForFunction(() => document.querySelectorAll('#fourOverlay tr[data-ligne-fid]').length === 11);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'fourSearch');

  // One deleted, one added: the new row, last of the whole directory, is
  // drawn and its name field takes the focus.
  await page.click('#fourOverlay [data-suppr="id900099"]');
  await page.waitForFunction(() => document.querySelectorAll('#fourOverlay tr[data-ligne-fid]').length === 10);
  await page.selectOption('#fourChoiceSelect', '__custom__');
  await page.click('#fourAjouter');
  await page.waitForFunction(() => document.activeElement?.dataset?.champ === 'nom');
  const focus = await page.evaluate(() => {
    const tr = document.activeElement.closest('tr');
    return { dernier: tr.nextElementSibling.classList.contains('lv-espace'), recherche: document.getElementById('fourSearch').value,
      id: tr.dataset.ligneFid, ids: window.QUILVOR_APP.etat().fournisseurs.map((f) => f.id) };
  });
  assert.equal(focus.recherche, '');
  assert.equal(focus.id, focus.ids.at(-1));
  assert.ok(focus.dernier);
  assert.equal(focus.ids.length, FOURNISSEURS);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

test('répertoire à la borne : une suppression et un ajout laissent les autres lignes en place, la liste des noms suit', async () => {
  const page = await pageAuxBornes();
  await ouvrirRepertoireEtVoir(page);
  await page.evaluate(() => { const w = document.getElementById('fourTableWrap'); w.scrollTop = w.scrollHeight; });
  await page.waitForSelector('#fourOverlay tr[data-ligne-fid="id900999"]');
  // Every row drawn marked: a row drawn again loses its mark.
  const marquer = () => page.evaluate(() => {
    const l = [...document.querySelectorAll('#fourOverlay tr[data-ligne-fid]')];
    for (const tr of l) tr.dataset.essai = '1';
    return l.map((tr) => tr.dataset.ligneFid);
  });
  const marquees = () => page.$$eval('#fourOverlay tr[data-essai]', (l) => l.map((tr) => tr.dataset.ligneFid));
  const suggestions = () => page.evaluate(() => ({
    offerts: [...document.querySelectorAll('#fourChoiceSelect option')].map((o) => o.value),
    connus: document.getElementById('fourConnus')?.textContent,
  }));
  const ligneDe = (nom) => page.evaluate((nom) => window.QUILVOR_APP.etat().fournisseurs.find((f) => f.nom === nom)?.id, nom);

  // Two deleted: only their rows go, and the focus goes from the deleted
  // row's button to the next row's.
  for (const [id, suivante] of [['id900990', 'id900991'], ['id900995', 'id900996']]) {
    const avant = await marquer();
    await page.click(`#fourOverlay [data-suppr="${id}"]`);
    await page.waitForSelector(`#fourOverlay tr[data-ligne-fid="${id}"]`, { state: 'detached' });
    assert.deepEqual(await marquees(), avant.filter((f) => f !== id), `suppression de ${id}`);
    assert.equal(await page.evaluate(() => document.activeElement?.dataset?.suppr), suivante);
  }

  // A new supplier, then one the price base names: the rows before the
  // new one stay, the new one is last and its field has the focus; the
  // name taken is no longer offered and the count says so.
  for (const [choix, champ, connus] of [['__custom__', 'nom', /^10000 /], ['Dépôt 0', 'adresse', /^9999 /]]) {
    const avant = await marquer();
    await page.selectOption('#fourChoiceSelect', choix);
    await page.click('#fourAjouter');
    await page.waitForFunction((c) => document.activeElement?.dataset?.champ === c
      && !document.activeElement.closest('tr').dataset.essai, champ);
    const apres = await page.evaluate(() => {
      const tr = document.activeElement.closest('tr');
      return { id: tr.dataset.ligneFid, dernier: tr.nextElementSibling.classList.contains('lv-espace'),
        precedente: tr.previousElementSibling.dataset.ligneFid, choix: document.getElementById('fourChoiceSelect').value };
    });
    const garde = await marquees();
    // The margin above the view may lose its first row as the view moves
    // down by one.
    assert.ok(garde.length >= avant.length - 1 && avant.slice(-garde.length).join() === garde.join(),
      `${choix} : ${garde.length} lignes gardées sur ${avant.length}`);
    assert.equal(apres.precedente, avant.at(-1));
    assert.ok(apres.dernier);
    assert.equal(apres.choix, '', 'la liste revient à « — Choisir un fournisseur — »');
    const ids = await page.evaluate(() => window.QUILVOR_APP.etat().fournisseurs.map((f) => f.id));
    assert.equal(apres.id, ids.at(-1));
    assert.match((await suggestions()).connus, connus);
  }
  assert.equal((await suggestions()).offerts.includes('Dépôt 0'), false);

  // The entry of a name the base knows deleted: the name is offered again.
  const depot = await ligneDe('Dépôt 0');
  await page.click(`#fourOverlay [data-suppr="${depot}"]`);
  await page.waitForSelector(`#fourOverlay tr[data-ligne-fid="${depot}"]`, { state: 'detached' });
  const { offerts, connus } = await suggestions();
  assert.equal(offerts[1], 'Dépôt 0');
  assert.match(connus, /^10000 /);
  assert.equal(await page.evaluate(() => window.QUILVOR_APP.etat().fournisseurs.length), FOURNISSEURS - 1);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

// The directory's suggested names (the list's options for a search, and
// their count), once they are made.
const nomsOfferts = (page, recherches) => page.evaluate(async (recherches) => {
  const champ = document.getElementById('fourSearch');
  const r = {};
  for (const q of recherches) {
    champ.value = q;
    champ.dispatchEvent(new Event('input', { bubbles: true }));
    r[q] = [...document.querySelectorAll('#fourChoiceSelect option')].map((o) => o.textContent);
  }
  r.connus = document.getElementById('fourConnus')?.textContent;
  return r;
}, recherches);
// A field of an entry changed as a user leaves it; the count of suggested
// names at the end of that task.
const changerChamp = (page, id, champ, valeur) => page.evaluate(([id, champ, valeur]) => {
  const e = document.querySelector(`#fourOverlay [data-fid="${id}"][data-champ="${champ}"]`);
  e.value = valeur;
  e.dispatchEvent(new Event('change', { bubbles: true }));
  return document.getElementById('fourConnus').textContent.split(' ')[0];
}, [id, champ, valeur]);
const ouvrirRepertoire = async (page) => {
  await page.click('#btnReglages');
  await page.click('#menuReglages [data-rg="fournisseurs"]');
  await page.waitForSelector('#fourConnus');
};

test('répertoire à la borne : les noms suggérés suivent les fiches renommées, ajoutées, supprimées comme s\'ils étaient refaits', async () => {
  const page = await pageAuxBornes();
  await ouvrirRepertoire(page);
  // Renamed to a name the base knows, in capitals: the name leaves the
  // list in the same task; a second entry of that name keeps it out when
  // the first is renamed back, and it comes back once neither holds it.
  for (const [id, nom, compte] of [['id900000', 'DÉPÔT 3', '9999'], ['id900001', 'dépôt 3', '9999'],
    ['id900000', 'Négoce 0', '9999'], ['id900001', 'Négoce 1', '10000']]) {
    assert.equal(await changerChamp(page, id, 'nom', nom), compte, `${id} renommée « ${nom} »`);
  }
  assert.equal((await nomsOfferts(page, ['dépôt 3']))['dépôt 3'][1], 'Dépôt 3');
  // An entry deleted, a name of the list added (the view goes to the end),
  // one there renamed: the list for a few searches and the count are those
  // the window makes anew.
  await page.fill('#fourSearch', '');
  await page.click('#fourOverlay [data-suppr="id900005"]');
  await page.waitForSelector('#fourOverlay tr[data-ligne-fid="id900005"]', { state: 'detached' });
  await page.selectOption('#fourChoiceSelect', 'Dépôt 1');
  await page.click('#fourAjouter');
  await page.waitForFunction(() => document.activeElement?.dataset?.champ === 'adresse');
  assert.equal(await changerChamp(page, 'id900998', 'nom', 'Dépôt 27'), '9998');
  const recherches = ['', 'dépôt 1', 'dépôt 2', 'dépôt 27'];
  const suivis = await nomsOfferts(page, recherches);
  assert.ok(!suivis['dépôt 2'].includes('Dépôt 27') && !suivis['dépôt 1'].includes('Dépôt 1'));
  await page.click('#fourCloseX');
  await ouvrirRepertoire(page);
  assert.deepEqual(await nomsOfferts(page, recherches), suivis);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

test('répertoire à la borne : un changement écrit après l\'image, ou aussitôt à la fermeture, au changement de devis, en quittant la page', async () => {
  const page = await pageAuxBornes();
  await ouvrirRepertoireEtVoir(page);
  await compterEcritures(page);
  const stockes = () => page.evaluate(() => JSON.parse(window.__reglages.get('quilvor_fournisseurs_v1')).map((f) => f.id));
  // 🗑 in one task: the row gone there, nothing written yet; the directory
  // less the entry written after the frame.
  const dansLaTache = await page.evaluate(() => {
    document.querySelector('#fourOverlay [data-suppr="id900010"]').click();
    return { ecritures: window.__ecritures.quilvor_fournisseurs_v1 || 0,
      ligne: !!document.querySelector('#fourOverlay tr[data-ligne-fid="id900010"]') };
  });
  assert.deepEqual(dansLaTache, { ecritures: 0, ligne: false });
  await page.waitForFunction(() => window.__ecritures.quilvor_fournisseurs_v1 === 1);
  assert.equal((await stockes()).includes('id900010'), false);
  // A field changed and an entry deleted, then in the same task the window
  // closed, the quote changed or the page left: both written by then.
  let n = 11;
  for (const facon of ['fermeture', 'devis', 'beforeunload', 'pagehide']) {
    if (!await page.$('#fourOverlay')) await ouvrirRepertoire(page);
    const id = 'id9000' + n++;
    const ecrit = await page.evaluate(([id, facon]) => {
      const e = document.querySelector('#fourOverlay [data-fid="id900000"][data-champ="contact"]');
      e.value = facon;
      e.dispatchEvent(new Event('change', { bubbles: true }));
      document.querySelector(`#fourOverlay [data-suppr="${id}"]`).click();
      if (facon === 'fermeture') document.getElementById('fourCloseX').click();
      else if (facon === 'devis') window.QUILVOR_APP.reinitialiserDevis();
      else window.dispatchEvent(new Event(facon));
      const r = JSON.parse(window.__reglages.get('quilvor_fournisseurs_v1'));
      return { supprimee: !r.some((f) => f.id === id), contact: r[0].contact };
    }, [id, facon]);
    assert.deepEqual(ecrit, { supprimee: true, contact: facon }, facon);
  }
  // Each written once: what was written at once is not written again after
  // the frame.
  const ecrites = await page.evaluate(() => new Promise((fin) => requestAnimationFrame(() => setTimeout(() => setTimeout(() => fin(window.__ecritures.quilvor_fournisseurs_v1), 0), 0))));
  assert.equal(ecrites, 5);
  const ids = await stockes();
  assert.equal(ids.length, FOURNISSEURS - 5);
  assert.equal(await page.evaluate(() => window.QUILVOR_APP.etat().fournisseurs.length), FOURNISSEURS - 5);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});
