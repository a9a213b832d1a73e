// The keyboard while a window is open, for every window of the page: focus
// goes into it, Tab and Shift+Tab go round inside it, the page behind is
// inert (no focus, no click reaches it), Escape closes it and focus goes back
// to what opened it. Rows picked with the mouse are picked with Enter or
// Space too.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { SOCIETE } from '../../support/devis-imprime.mjs';
import { DEVIS_CLAVIER } from '../../support/devis-clavier.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

// The windows of the take-off and of the tender report need their data.
const DEVIS = {
  ...DEVIS_CLAVIER,
  metre: { postes: [{ id: 'id301', nom: 'Murs', type: 'murs', lignes: [{ id: 'id302', designation: '', L: '4', l: '', h: '2,5', nb: '1', deduction: '' }] }] },
  dceSource: { format: 'quilvor-dce/1', operation: { intitule: 'Opération' }, concepteur: { nom: 'Atelier' } },
};

async function editeur() {
  const page = await ouvrirEditeur(navigateur, serveur.url, { reglages: { quilvor_societe_v1: SOCIETE } });
  page.boites = [];
  page.on('dialog', (d) => {
    page.boites.push(d.message());
    d.accept();
  });
  await page.evaluate((doc) => window.QUILVOR_APP.loadFromData(doc), DEVIS);
  return page;
}

const SD = '[data-action="openSousDetail"][data-line="id102"]';
const PICK = '#sdTableZone [data-sd="pick"][data-cat="fourniture"]';
const menu = (bouton, entree) => async (page) => {
  await page.click('#' + bouton);
  await page.click(entree);
};
const clic = (sel) => (page) => page.click(sel);

// Each window: how it opens, its overlay, its host and where focus goes back.
const FENETRES = [
  { nom: 'sous-détail', ouvrir: clic(SD), voile: '#sdOverlay', hote: 'modalContainer', retour: SD },
  { nom: 'sélecteur de prix', avant: clic(SD), ouvrir: clic(PICK), voile: '#ppOverlay', hote: 'prixPickerContainer', retour: PICK },
  { nom: 'base de prix', ouvrir: menu('btnReglages', '[data-rg="base"]'), voile: '#gbOverlay', hote: 'basePrixManagerContainer', retour: '#btnReglages' },
  { nom: 'catalogue', ouvrir: menu('btnReglages', '[data-rg="catalogue"]'), voile: '#cmOverlay', hote: 'catalogManagerContainer', retour: '#btnReglages' },
  { nom: 'fournisseurs', ouvrir: menu('btnReglages', '[data-rg="fournisseurs"]'), voile: '#fourOverlay', hote: 'fournisseursManagerContainer', retour: '#btnReglages' },
  { nom: 'entreprise', ouvrir: menu('btnReglages', '[data-rg="societe"]'), voile: '#socOverlay', hote: 'societeContainer', retour: '#btnReglages' },
  { nom: 'orientation', ouvrir: menu('btnReglages', '[data-rg="orientation"]'), voile: '#orOverlay', hote: 'orientationContainer', retour: '#btnReglages' },
  { nom: 'mise en page', ouvrir: menu('btnReglages', '[data-rg="miseenpage"]'), voile: '#mepOverlay', hote: 'miseEnPageContainer', retour: '#btnReglages' },
  { nom: 'métré', ouvrir: clic('#btnMetre'), voile: '#meOverlay', hote: 'metreContainer', retour: '#btnMetre' },
  { nom: 'planning', ouvrir: clic('#btnPlanning'), voile: '#plOverlay', hote: 'planningContainer', retour: '#btnPlanning' },
  { nom: 'situations', ouvrir: clic('#btnSituations'), voile: '#sitOverlay', hote: 'situationsContainer', retour: '#btnSituations' },
  { nom: 'consultation', ouvrir: clic('#btnCommandes'), voile: '#cmdOverlay', hote: 'commandesContainer', retour: '#btnCommandes' },
  { nom: 'documents internes', ouvrir: menu('btnSorties', '[data-ms="interne"]'), voile: '#diOverlay', hote: 'docInterneChoixContainer', retour: '#btnSorties' },
];

// Focus back on `sel` once the last window closed (it goes back in the task
// after the frame that shows the editor again); where it went otherwise.
async function retour(page, sel, message) {
  const ok = await page.waitForFunction((s) => document.activeElement === document.querySelector(s), sel, { timeout: 30000 })
    .then(() => true, () => false);
  if (!ok) assert.fail(`${message} : focus sur ${await page.evaluate(() => document.activeElement?.outerHTML.slice(0, 120))}`);
}

// Where the focus is: inside the host, on the element `sel`, or elsewhere.
const focusDans = (page, hote) => page.evaluate((h) => {
  const a = document.activeElement;
  return !!a && document.getElementById(h).contains(a);
}, hote);

test('chaque fenêtre garde le clavier, Échap la ferme et le focus revient', async () => {
  const page = await editeur();
  for (const f of FENETRES) {
    if (f.avant) {
      await f.avant(page);
      await page.waitForSelector('#sdOverlay');
    }
    await f.ouvrir(page);
    await page.waitForSelector(f.voile, { timeout: 10000 }).catch((e) => {
      throw new Error(`${f.nom} : ${e.message} ; boîtes : ${page.boites.join(' | ')}`);
    });
    await page.waitForFunction((h) => document.activeElement && document.getElementById(h).contains(document.activeElement), f.hote);
    assert.equal(await page.evaluate(() => document.getElementById('editeur').inert), true, f.nom + ' : page derrière inerte');
    // Round and round: Tab, then Shift+Tab, never leave the window (a
    // window with more fields than presses is walked part of the way).
    for (const touche of ['Tab', 'Shift+Tab']) {
      for (let i = 0; i < 30; i++) {
        await page.keyboard.press(touche);
        assert.equal(await focusDans(page, f.hote), true, `${f.nom} : ${touche} n° ${i + 1} sort de la fenêtre`);
      }
    }
    // Neither a script's focus nor the pointer reaches the quote behind.
    await page.evaluate(() => document.getElementById('clientNom').focus());
    assert.equal(await focusDans(page, f.hote), true, f.nom + ' : focus donné à la page derrière');
    assert.equal(await page.evaluate(() => !!document.querySelector('#sectionsContainer [data-field="designation"]').closest('[inert]')), true);
    await page.keyboard.press('Escape');
    await page.waitForSelector(f.voile, { state: 'detached' });
    if (f.avant) {
      // The picker closed: focus is back in the breakdown window under it.
      assert.equal(await page.evaluate((s) => document.activeElement === document.querySelector(s), f.retour), true, f.nom + ' : retour');
      await page.keyboard.press('Escape');
      await page.waitForSelector('#sdOverlay', { state: 'detached' });
      await retour(page, SD, f.nom + ' : retour au devis');
    } else {
      await retour(page, f.retour, f.nom + ' : retour');
    }
    assert.equal(await page.evaluate(() => document.getElementById('editeur').inert), false, f.nom + ' : page restée inerte');
  }
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

test('les lignes choisies à la souris se choisissent au clavier', async () => {
  const page = await editeur();
  // Price picker: a row reached with Tab, taken with Enter.
  await page.click(SD);
  await page.click(PICK);
  await page.waitForSelector('#ppOverlay .pp-ligne');
  await page.focus('#ppSearch');
  await page.keyboard.press('Tab');
  const ligne = await page.evaluate(() => {
    const a = document.activeElement;
    return a.classList.contains('pp-ligne') ? a.querySelector('.pp-des').textContent : null;
  });
  assert.ok(ligne, 'Tab après la recherche atteint la première ligne');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#ppOverlay', { state: 'detached' });
  const pris = await page.inputValue('#sdTableZone [data-sd="comp"][data-cat="fourniture"][data-champ="designation"]');
  assert.ok(ligne.startsWith(pris), `${pris} / ${ligne}`);
  await page.keyboard.press('Escape');
  await page.waitForSelector('#sdOverlay', { state: 'detached' });

  // Catalogue manager: an article selected with Space.
  await menu('btnReglages', '[data-rg="catalogue"]')(page);
  await page.waitForSelector('#cmOverlay .cm-article');
  await page.focus('#cmOverlay .cm-article >> nth=1');
  const titre = await page.evaluate(() => document.activeElement.dataset.cm);
  await page.keyboard.press(' ');
  await page.waitForSelector(`#cmOverlay .cm-article.actif[data-cm="${titre}"]`);
  await page.keyboard.press('Escape');
  await page.waitForSelector('#cmOverlay', { state: 'detached' });
  // The focus given back to the menu's button before another is focused.
  await retour(page, '#btnReglages', 'catalogue : retour');

  // A menu entry and the lot's library: Enter.
  await page.focus('#btnSorties');
  await page.keyboard.press('Enter');
  await page.focus('#menuSorties [data-ms="interne"]');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#diOverlay');
  await page.keyboard.press('Escape');
  await page.waitForSelector('#diOverlay', { state: 'detached' });
  await page.click('#sectionsContainer .section >> nth=0 >> [data-action="toggleLibrary"]');
  const article = page.locator('#sectionsContainer .lib-item').first();
  await article.waitFor();
  const aInserer = await article.getAttribute('data-titre');
  await article.focus();
  await page.keyboard.press('Enter');
  await page.waitForFunction((t) => window.QUILVOR_APP.etat().sections[0].lignes.some((l) => l.designation === t), aInserer);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

// The editor is made inert, and given back, in a task after the frame that
// shows the window open or closed: what comes before that frame finds the
// page as the window leaves it. Each case acts in the task that opened the
// take-off window, once the window is drawn; where the focus is at once
// (when the case says) and after the frame.
const AVANT_IMAGE = [
  // A key at once goes round the window.
  { cas: 'Tab', aussitot: 'fenêtre', ouverte: true },
  // A script's focus given to the quote behind comes back to the window.
  { cas: 'focus derrière', aussitot: 'fenêtre', ouverte: true },
  // Closed at once: nothing left inert, the focus back on its button.
  { cas: 'fermée', aussitot: null, ouverte: false },
  // Closed at once, then a key: the focus back before the key.
  { cas: 'fermée puis Tab', aussitot: 'btnMetre', ouverte: false },
];

test('avant l\'image qui montre la fenêtre, la page derrière reste hors d\'atteinte', async () => {
  const page = await editeur();
  await page.click('#btnMetre');
  await page.waitForSelector('#meOverlay');
  await page.keyboard.press('Escape');
  await retour(page, '#btnMetre', 'premier passage');
  const etat = () => ({
    ouverte: !!document.getElementById('meOverlay'),
    inerte: document.getElementById('editeur').inert,
    focus: document.getElementById('metreContainer').contains(document.activeElement) ? 'fenêtre'
      : document.activeElement?.id || document.activeElement?.tagName,
  });
  await page.evaluate(`window.__etat = ${etat}`);
  for (const { cas, aussitot, ouverte } of AVANT_IMAGE) {
    const vuAussitot = await page.evaluate(async (cas) => {
      const tab = () => document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key: 'Tab', code: 'Tab', bubbles: true, cancelable: true }));
      const b = document.getElementById('btnMetre');
      b.focus();
      b.click();
      // The window's observer has run, no frame yet.
      await Promise.resolve();
      if (cas === 'Tab') tab();
      if (cas === 'focus derrière') document.getElementById('clientNom').focus();
      if (cas.startsWith('fermée')) document.getElementById('meCloseX').click();
      await Promise.resolve();
      if (cas === 'fermée puis Tab') tab();
      return window.__etat().focus;
    }, cas);
    if (aussitot) assert.equal(vuAussitot, aussitot, cas + ' : aussitôt');
    // After the frame, and the task that follows it.
    await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(ok, 0)))));
    assert.deepEqual(await page.evaluate(() => window.__etat()),
      ouverte ? { ouverte, inerte: true, focus: 'fenêtre' } : { ouverte, inerte: false, focus: 'btnMetre' }, cas);
    if (ouverte) {
      await page.keyboard.press('Escape');
      await retour(page, '#btnMetre', cas);
    }
  }
  assert.deepEqual(page.erreurs, []);
  await page.close();
});
