// The needs box of a 1,000-line quote. "↻ Recalculer" keeps every block
// (cards, building band, lot, the analysis and its groups of rows) whose
// markup has not changed: over an unchanged quote the box does not change
// at all; a changed line draws its lot, the cards and the analysis's
// changed groups again, the shares of the groups it keeps written in their
// cells. After any change the box is the one a drawing into an empty box
// gives. What the redraw does not keep goes a part at a time
// (no task takes the whole old box off the page), the page keeps its
// scroll and the box its height meanwhile; the price analysis is laid out
// by groups of rows as they come near the screen, not as one table. On a
// slow machine its pieces are smaller: they are sized by the time the page
// took to place the ones before. Each group's and lot's height is foreseen
// before it is laid out.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

const LOTS = 40;
const LIGNES = 25;

// Lots of 25 lines, each with a breakdown of distinct supplies; `prix`
// scales every supply's price (the lines' own prices stay).
function devis(base, prix = 1) {
  let id = 1000;
  const pu = (x) => String(x * prix).replace('.', ',');
  const comp = (n, x) => ({ id: 'id' + (++id), code: 'F' + n, designation: 'Composant ' + n, unite: 'U', quantite: '2', pu: pu(x), lien: '' });
  base.sections = Array.from({ length: LOTS }, (_, s) => ({ id: 'id' + (++id), numero: s + 1, titre: 'Lot ' + (s + 1), tvaRate: null,
    tvaMotif: '', blocId: null, lignes: Array.from({ length: LIGNES }, (_, l) => {
      const n = s * LIGNES + l;
      return { id: 'id' + (++id), designation: `Ouvrage ${s + 1}.${l + 1}`, unite: 'm²', quantite: String(3 + l), pu: '123.45',
        sousDetail: { fourniture: [comp(n, 12.34), comp(5000 + n, 3.5)], materiel: [comp(9000 + n % 50, 45)],
          mainOeuvre: [comp(9500 + n % 40, 38.5)], perte: '0,05', rendementMateriel: 8, rendementMo: '2,5', coef: 1.35 } };
    }) }));
  return base;
}

async function pageDessinee() {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  await page.evaluate((d) => { window.QUILVOR_APP.loadFromData(d); window.QUILVOR_APP.renderAll(); },
    devis(await page.evaluate(() => window.QUILVOR_APP.serializeState())));
  await page.waitForFunction((n) => {
    const b = document.getElementById('besoinsContainer');
    return b.querySelectorAll('.bs-lotbloc').length === n && b.querySelector('.bs-analyse') && !b.hasAttribute('aria-busy');
  }, LOTS, { timeout: 60000 });
  return page;
}

// "↻ Recalculer" clicked (after `agir`, in the same task), then the box
// until it is no longer being drawn (it says so from the click).
async function recalculer(page, agir = '') {
  await page.evaluate(`${agir}; document.getElementById('btnBesoinsRefresh').click();`);
  await page.waitForFunction(() => !document.getElementById('besoinsContainer').hasAttribute('aria-busy'), null, { timeout: 120000 });
  return page.evaluate(() => document.getElementById('besoinsContainer').innerHTML);
}

// The box drawn into an empty box: what any redraw must end as.
async function dessinNeuf(page) {
  return recalculer(page, `document.getElementById('besoinsContainer').innerHTML = ''`);
}

// Two markups of the box equal, or where they part.
function memeBalisage(a, b) {
  if (a === b) return;
  let i = 0;
  while (a[i] === b[i]) i++;
  assert.fail(`balisages différents à ${i} sur ${a.length} / ${b.length} :\n${a.slice(i - 300, i + 300)}\n---\n${b.slice(i - 300, i + 300)}`);
}

// The box's blocks and the analysis's groups, their elements kept in the
// page under a name, and each one's text.
const noterBlocs = (page, nom) => page.evaluate((nom) => {
  const b = document.getElementById('besoinsContainer');
  const blocs = [...b.children, ...b.querySelectorAll('.bs-an-groupe')];
  window[nom] = blocs;
  return blocs.map((e) => e.className + ' ' + e.textContent.slice(0, 40));
}, nom);

test('« ↻ Recalculer » garde chaque bloc inchangé, redessine ceux qui changent, et finit comme un dessin neuf', async () => {
  const page = await pageDessinee();
  const html = await page.evaluate(() => document.getElementById('besoinsContainer').innerHTML);
  const blocs = await noterBlocs(page, '__avant');
  assert.ok(blocs.length >= LOTS + 2 + 10, `${blocs.length} blocs`);

  // Unchanged: not an element of the box added, removed or moved.
  await page.evaluate(() => {
    window.__mutations = 0;
    new MutationObserver((l) => { window.__mutations += l.length; })
      .observe(document.getElementById('besoinsContainer'), { childList: true, subtree: true, characterData: true });
  });
  memeBalisage(await recalculer(page), html);
  await page.evaluate(() => new Promise(requestAnimationFrame));
  assert.equal(await page.evaluate(() => window.__mutations), 0, 'la boîte n\'a pas changé');
  assert.deepEqual(await page.evaluate(() => {
    const b = document.getElementById('besoinsContainer');
    return [...b.children, ...b.querySelectorAll('.bs-an-groupe')].map((e, i) => e === window.__avant[i]);
  }), blocs.map(() => true));

  // One line of lot 1 changed: its block and the cards new, with the new
  // figures; every other lot's block kept, the analysis and most of its
  // groups too.
  const lot1 = await page.evaluate(() => document.querySelector('#besoinsContainer .bs-lotbloc').textContent);
  const apres = await recalculer(page, `{
    const c = document.querySelector('[data-role="ligne"][data-field="quantite"]');
    c.value = '3,01';
    c.dispatchEvent(new Event('input', { bubbles: true }));
  }`);
  const r = await page.evaluate(() => {
    const b = document.getElementById('besoinsContainer');
    const garde = (e) => window.__avant.includes(e);
    const lots = [...b.querySelectorAll('.bs-lotbloc')];
    const groupes = [...b.querySelectorAll('.bs-an-groupe')];
    return { cartes: garde(b.querySelector('.bs-cartes')), lot1: garde(lots[0]), texte1: lots[0].textContent,
      autres: lots.slice(1).filter(garde).length, analyse: garde(b.querySelector('.bs-analyse')),
      groupes: groupes.filter(garde).length, nGroupes: groupes.length };
  });
  assert.equal(r.cartes, false, 'les cartes redessinées');
  assert.equal(r.lot1, false, 'le lot changé redessiné');
  assert.notEqual(r.texte1, lot1);
  assert.equal(r.autres, LOTS - 1, 'les autres lots gardés');
  assert.equal(r.analyse, true, 'l\'analyse gardée');
  assert.ok(r.groupes >= 1 && r.groupes < r.nGroupes, `${r.groupes} groupes gardés sur ${r.nGroupes}`);
  memeBalisage(await dessinNeuf(page), apres);

  // Lines removed and added, a lot removed: the box is the quote's.
  await noterBlocs(page, '__avant');
  const change = await recalculer(page, `{
    const c = document.getElementById('sectionsContainer');
    c.querySelector('[data-action="removeLine"]').click();
    c.querySelectorAll('[data-action="addLine"]')[1].click();
    c.querySelectorAll('[data-action="removeSection"]')[2].click();
  }`);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#besoinsContainer .bs-lotbloc').length), LOTS - 1);
  assert.ok(await page.evaluate(() => [...document.querySelectorAll('#besoinsContainer .bs-lotbloc')].some((e) => window.__avant.includes(e))),
    'des lots gardés');
  memeBalisage(await dessinNeuf(page), change);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

test('une ligne changée : seuls les groupes de l\'analyse dont les rangs changent sont redessinés, les parts à jour', async () => {
  const page = await pageDessinee();
  // A changed line changes every row's share ("Part") and moves its own
  // row in the order: the groups it leaves and joins are drawn again, the
  // others kept with their shares written in; the box ends as a drawing
  // into an empty box.
  const cas = [
    { quoi: 'quantité montée en tête', ligne: 0, valeur: '400', partsChangees: true },
    { quoi: 'quantité descendue en fin', ligne: 537, valeur: '0,5', partsChangees: false },
    { quoi: 'quantité à peine changée', ligne: 260, valeur: '13,01', partsChangees: false },
  ];
  for (const c of cas) {
    await page.evaluate(() => {
      const groupes = [...document.querySelectorAll('#besoinsContainer .bs-an-groupe')];
      window.__groupes = groupes;
      window.__parts = groupes.map((g) => [...g.querySelectorAll('tbody tr')].map((r) => r.lastElementChild.textContent).join('|'));
    });
    const apres = await recalculer(page, `{
      const c = document.querySelectorAll('[data-role="ligne"][data-field="quantite"]')[${c.ligne}];
      c.value = '${c.valeur}';
      c.dispatchEvent(new Event('input', { bubbles: true }));
    }`);
    const r = await page.evaluate(() => {
      const groupes = [...document.querySelectorAll('#besoinsContainer .bs-an-groupe')];
      const gardes = groupes.filter((g) => window.__groupes.includes(g));
      const parts = (g) => [...g.querySelectorAll('tbody tr')].map((r) => r.lastElementChild.textContent).join('|');
      return { groupes: groupes.length, gardes: gardes.length,
        partsChangees: gardes.filter((g) => parts(g) !== window.__parts[window.__groupes.indexOf(g)]).length };
    });
    assert.ok(r.groupes >= 5, `${c.quoi} : ${r.groupes} groupes`);
    assert.ok(r.gardes < r.groupes && r.gardes >= r.groupes - 4, `${c.quoi} : ${r.gardes} groupes gardés sur ${r.groupes}`);
    if (c.partsChangees) assert.ok(r.partsChangees > r.gardes / 2, `${c.quoi} : parts changées dans ${r.partsChangees} groupes gardés`);
    memeBalisage(await dessinNeuf(page), apres);
  }
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

test('besoins de 1 000 lignes : ancien contenu retiré par parties, analyse par groupes de rangs', async () => {
  const page = await pageDessinee();
  // Every supply's price changed, then "↻ Recalculer" with the page
  // scrolled into the middle of the box: each task's removals counted (an
  // element and its descendants), the box's top and height and the page's
  // scroll read at each.
  const autre = devis(await page.evaluate(() => window.QUILVOR_APP.serializeState()), 1.5);
  const r = await page.evaluate((autre) => new Promise((fin) => {
    const boite = document.getElementById('besoinsContainer');
    scrollTo(0, boite.getBoundingClientRect().top + scrollY + boite.offsetHeight / 2);
    const avant = { y: scrollY, haut: boite.getBoundingClientRect().top + scrollY, hauteur: boite.offsetHeight,
      elements: boite.getElementsByTagName('*').length };
    const taches = [];
    const o = new MutationObserver((liste) => {
      let retires = 0;
      for (const m of liste) for (const n of m.removedNodes) if (n.nodeType === 1) retires += 1 + n.getElementsByTagName('*').length;
      taches.push({ retires, y: scrollY, haut: boite.getBoundingClientRect().top + scrollY, hauteur: boite.offsetHeight });
      if (!boite.hasAttribute('aria-busy')) {
        o.disconnect();
        fin({ avant, taches });
      }
    });
    window.QUILVOR_APP.loadFromData(autre);
    window.QUILVOR_APP.renderAll();
    o.observe(boite, { childList: true, subtree: true });
    document.getElementById('btnBesoinsRefresh').click();
  }), autre);
  const plus = Math.max(...r.taches.map((t) => t.retires));
  assert.ok(r.avant.elements > 20000, `${r.avant.elements} éléments`);
  assert.ok(r.taches.reduce((n, t) => n + t.retires, 0) > r.avant.elements / 2, 'l\'ancien contenu retiré');
  assert.ok(plus <= r.avant.elements / 4, `une tâche a retiré ${plus} éléments sur ${r.avant.elements}`);
  for (const t of r.taches) {
    assert.equal(t.y, r.avant.y, 'la page garde son défilement');
    assert.equal(t.haut, r.avant.haut, 'la boîte ne bouge pas');
    assert.ok(t.hauteur >= r.avant.hauteur - 1, `hauteur ${t.hauteur} < ${r.avant.hauteur}`);
  }
  const html = await page.evaluate(() => document.getElementById('besoinsContainer').innerHTML);
  memeBalisage(await dessinNeuf(page), html);

  // The analysis brought into view: only the groups near the screen are
  // laid out, and the lots' blocks above it within the engine's margin
  // (a screen and a half) as foreseen.
  const analyse = await page.evaluate(() => new Promise((fin) => {
    const a = document.querySelector('#besoinsContainer .bs-analyse');
    a.scrollIntoView();
    requestAnimationFrame(() => requestAnimationFrame(() => {
      const rangs = [...a.querySelectorAll('tbody tr')];
      // A laid-out group's height and the one foreseen before.
      const hauteurs = [...a.querySelectorAll('.bs-an-groupe')].filter((g) => g.querySelector('tr').checkVisibility({ contentVisibilityAuto: true }))
        .map((g) => [g.offsetHeight, parseFloat(g.style.containIntrinsicHeight.replace('auto', ''))]);
      fin({ rangs: rangs.length, groupes: a.querySelectorAll('.bs-an-groupe').length, hauteurs,
        disposes: rangs.filter((x) => x.checkVisibility({ contentVisibilityAuto: true })).length });
    }));
  }));
  assert.equal(analyse.rangs, LOTS * LIGNES + 1);
  assert.ok(analyse.groupes >= 5, `${analyse.groupes} groupes`);
  assert.ok(analyse.disposes > 0 && analyse.disposes <= 300, `${analyse.disposes} rangs disposés`);
  // Foreseen as laid out: a group laid out at another height moves the
  // next ones, and brings others near the screen to lay out.
  assert.ok(analyse.hauteurs.length > 0);
  for (const [vraie, prevue] of analyse.hauteurs) assert.ok(Math.abs(vraie - prevue) <= 2, `hauteur ${vraie} prévue ${prevue}`);
  // The same for the lots above it, laid out a frame later: a lot of
  // 1,100 px foreseen at a few hundred brings the ones before it near the
  // screen too, each laid out in turn (a screen and a half above the
  // analysis holds two such lots).
  const lots = await page.evaluate(() => new Promise((fin) => requestAnimationFrame(() => requestAnimationFrame(() => {
    fin([...document.querySelectorAll('#besoinsContainer .bs-lotbloc')]
      .filter((l) => l.firstElementChild.checkVisibility({ contentVisibilityAuto: true }))
      .map((l) => [l.offsetHeight, parseFloat(l.style.containIntrinsicHeight.replace('auto', ''))]));
  }))));
  assert.ok(lots.length >= 1 && lots.length <= 2, `${lots.length} lots disposés au-dessus de l'analyse`);
  for (const [vraie, prevue] of lots) assert.ok(Math.abs(vraie - prevue) <= 2, `lot de ${vraie} px, prévu ${prevue} px`);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

test('besoins de 1 000 lignes dessinés sur un processeur lent : des morceaux plus petits, le même résultat', async () => {
  const page = await pageDessinee();
  const html = await page.evaluate(() => document.getElementById('besoinsContainer').innerHTML);
  // The markup each task adds (a mutation observer's call comes at the end
  // of each task that changed the box), the machine slowed eightfold, the
  // box drawn from empty.
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 8 });
  const parTache = await page.evaluate(() => new Promise((fin) => {
    const boite = document.getElementById('besoinsContainer');
    const octets = [];
    const o = new MutationObserver((liste) => {
      // A block added with its first rows in one task is one addition: an
      // element inside another added in the same task is in its markup.
      const ajoutes = new Set();
      for (const m of liste) for (const x of m.addedNodes) if (x.nodeType === 1) ajoutes.add(x);
      let n = 0;
      for (const x of ajoutes) {
        let dedans = false;
        for (let p = x.parentElement; p && p !== boite && !dedans; p = p.parentElement) dedans = ajoutes.has(p);
        if (!dedans && x.isConnected) n += x.outerHTML.length;
      }
      octets.push(n);
      if (!boite.hasAttribute('aria-busy')) {
        o.disconnect();
        fin(octets);
      }
    });
    boite.innerHTML = '';
    o.observe(boite, { childList: true, subtree: true });
    document.getElementById('btnBesoinsRefresh').click();
  }));
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  // The first task is sized by the rate measured before the slowdown (at
  // most the fixed bound and one step); the next ones by the slow rate.
  const [premiere, ...suivantes] = parTache;
  const plus = Math.max(...suivantes);
  assert.ok(parTache.length > 5, parTache.join(' '));
  assert.ok(premiere <= 260 * 1024, `la première tâche a posé ${premiere} caractères (${parTache.join(' ')})`);
  assert.ok(plus <= 100 * 1024, `une tâche a posé ${plus} caractères (${parTache.join(' ')})`);
  memeBalisage(await page.evaluate(() => document.getElementById('besoinsContainer').innerHTML), html);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});
