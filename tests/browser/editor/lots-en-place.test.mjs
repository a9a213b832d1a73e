// The editor's actions on a lot draw the lots again (renderSections): a lot
// that changed at its place is made like its new markup in place. Each lot
// keeps its element, and the changed lot keeps its rate field and every
// field whose text stays; fields changed on the page show the quote's text
// again; the page (markup, field values, recap and totals) then equals a
// whole drawing of the quote.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

const lot = (n, lignes, tvaRate = '') => ({ id: 'id' + (30 + n), numero: n, titre: 'Lot ' + n, tvaRate, tvaMotif: '', blocId: '', lignes });
const ligne = (id, designation, quantite, pu) => ({ id, designation, unite: 'm²', quantite, pu });
const DEVIS = {
  schemaVersion: 5, appVersion: '1.1.9', pays: 'FR', devise: 'EUR', devisNumero: 'D-1', dateDevis: '2026-03-02',
  statut: 'brouillon', clientNom: 'Client', objet: 'Chantier', tvaRate: '20', remise: '0',
  sections: [
    lot(1, [ligne('id101', 'Fouilles', '4', '30.00')]),
    // A line without designation: not numbered.
    lot(2, [ligne('id102', 'Mur', '7', '12.00'), ligne('id103', '', '0', '0'), ligne('id104', 'Enduit', '3', '11.00')]),
    lot(3, [ligne('id105', 'Peinture', '12', '9.50'), ligne('id106', 'Vernis', '2', '4.00')], '5.5'),
  ],
};

// Lots in several groups: lots 1 to 3 as above, then lots of one
// numbered line each.
const GRAND = { ...DEVIS, sections: [...DEVIS.sections,
  ...Array.from({ length: 48 }, (_, k) => lot(k + 4, [ligne('id' + (200 + k), 'Ouvrage ' + (k + 4), '1', '10.00')]))] };
// The lots in two buildings: lots 1 and 2 in the first, lot 3 in the
// second, numbered through the quote or building by building.
const BLOCS = { ...DEVIS, multiBlocs: true, blocs: [{ id: 'bA', nom: 'Bâtiment A' }, { id: 'bB', nom: 'Bâtiment B' }],
  sections: DEVIS.sections.map((l, k) => ({ ...l, blocId: k < 2 ? 'bA' : 'bB' })) };
const BLOCS_PAR_BLOC = { ...BLOCS, blocNumerotation: 'parBloc' };
// Three buildings: lots 1 and 2 in A, 3 and 4 in B, 5 in C.
const BATIMENTS = { ...BLOCS, blocs: [...BLOCS.blocs, { id: 'bC', nom: 'Bâtiment C' }],
  sections: [...BLOCS.sections, { ...lot(4, [ligne('id107', 'Carrelage', '3', '20.00')]), blocId: 'bB' },
    { ...lot(5, [ligne('id108', 'Faïence', '2', '25.00')]), blocId: 'bC' }] };
// The same with C empty.
const C_VIDE = { ...BATIMENTS, sections: BATIMENTS.sections.slice(0, 4) };
// Lots 2 and 3 in the wrong order of their numbers, as a quote may come.
const DESORDRE = { ...DEVIS, sections: [DEVIS.sections[0], DEVIS.sections[2], DEVIS.sections[1]] };

// The numbers of lot 3's lines.
const numerosLot3 = (p) => p.$$eval('.section[data-sec="id33"] .l-num', (l) => l.map((c) => c.textContent));
// Lot 2's controls.
const dans = (sel) => `.section[data-sec="id32"] ${sel}`;
const champ = (ligneId, nom) => dans(`[data-line="${ligneId}"][data-field="${nom}"]`);

// The lots on the page, in order.
const ordre = (p) => p.$$eval('#sectionsContainer .section', (l) => l.map((s) => s.dataset.sec));
// How many groups, and the last lot's numbers.
const groupes = (p) => p.$$eval('#sectionsContainer > .groupe-lots', (l) => l.length)
  .then(async (n) => [n, await p.$$eval('#sectionsContainer .groupe-lots:last-child > .section:last-child .l-num', (l) => l.map((c) => c.textContent))]);
// A lot's number typed, then Tab: the lot takes its place among the others.
const numeroter = (id, numero) => async (p) => {
  await p.fill(`.section[data-sec="${id}"] [data-role="sectionnumero"]`, numero);
  await p.press(`.section[data-sec="${id}"] [data-role="sectionnumero"]`, 'Tab');
};
const supprimerLot = (id) => (p) => p.click(`.section[data-sec="${id}"] [data-action="removeSection"]`);

// The container's content in order: each building's head ('#' and its
// building) and each lot.
const plan = (p) => p.$$eval('#sectionsContainer > .groupe-lots > *',
  (l) => l.map((x) => (x.classList.contains('bloc-head') ? '#' + x.querySelector('[data-bloc]').dataset.bloc : x.dataset.sec)));
const versBatiment = (id, bloc) => (p) => p.selectOption(`.section[data-sec="${id}"] [data-role="sectionbloc"]`, bloc);
const ajouterLot = async (p) => { await p.selectOption('#lotChoiceSelect', { index: 1 }); await p.click('#btnAddSection'); };

// The lots showing an article library.
const bibliotheques = (p) => p.$$eval('#sectionsContainer [data-library]', (l) => l.map((b) => b.closest('.section').dataset.sec));

// Each case: what is done before (a line typed into, a field set by a
// script), the action, the lots whose markup the page is given (`ecrits`:
// the lots the action changes; a lot after them whose line numbers change
// gets its new numbers alone), the lots that get an element built anew (a
// line added, a band opened; a removal, a number, a title or a total
// changes none), the lots written whole (`refaits`, none unless every lot
// is drawn), the buildings whose head is built anew (`tetesNeuves`), the
// lots kept that pass to another group (`autreGroupe`: none but a lot
// moved), and a check of the result in the page. The recap's rows keep their elements,
// moved with their lots, but those of a lot or building new to it
// (`recapNeufs`, how many).
const CAS = [
  { nom: '« + Ligne »', agir: (p) => p.click(dans('[data-action="addLine"]')), ecrits: ['id32'], neufs: ['id32'],
    voir: (p) => p.$$eval(dans('tbody > tr'), (l) => l.length), attendu: 4 },
  { nom: 'ligne sans désignation supprimée', agir: (p) => p.click(dans('tr[data-line="id103"] [data-action="removeLine"]')),
    ecrits: ['id32'], neufs: [], voir: (p) => p.$$eval(dans('tbody > tr'), (l) => l.length), attendu: 2 },
  // Every lot after it shows new numbers, in place.
  { nom: 'ligne numérotée supprimée', agir: (p) => p.click(dans('tr[data-line="id102"] [data-action="removeLine"]')),
    ecrits: ['id32'], neufs: [], voir: numerosLot3, attendu: ['3', '4'] },
  // An article of the lot's library: a numbered line added.
  { nom: 'article ajouté depuis la liste', avant: (p) => p.click(dans('[data-action="toggleLibrary"]')),
    agir: (p) => p.click(dans('.lib-item')), ecrits: ['id32'], neufs: ['id32'], voir: numerosLot3, attendu: ['5', '6'] },
  // The article library is drawn in its lot: opened, closed, moved to
  // another lot, its tab changed, only the lots that show it change.
  { nom: 'liste d\'articles ouverte', agir: (p) => p.click(dans('[data-action="toggleLibrary"]')), ecrits: ['id32'], neufs: ['id32'],
    voir: bibliotheques, attendu: ['id32'] },
  { nom: 'liste d\'articles fermée', avant: (p) => p.click(dans('[data-action="toggleLibrary"]')),
    agir: (p) => p.click(dans('[data-action="toggleLibrary"]')), ecrits: ['id32'], neufs: [], voir: bibliotheques, attendu: [] },
  { nom: 'liste d\'articles passée d\'un lot à l\'autre', avant: (p) => p.click('.section[data-sec="id31"] [data-action="toggleLibrary"]'),
    agir: (p) => p.click(dans('[data-action="toggleLibrary"]')), ecrits: ['id31', 'id32'], neufs: ['id32'], voir: bibliotheques, attendu: ['id32'] },
  { nom: 'onglet de la liste d\'articles', avant: (p) => p.click(dans('[data-action="toggleLibrary"]')),
    agir: (p) => p.click(dans('[data-action="setFiabFilter"][data-fiab="etudie"]')), ecrits: ['id32'], neufs: [],
    voir: (p) => p.textContent(dans('[data-action="setFiabFilter"].active')), attendu: /Vérifiés/ },
  { nom: 'taux du lot changé', agir: async (p) => { await p.fill(dans('[data-role="sectiontva"]'), '10'); await p.press(dans('[data-role="sectiontva"]'), 'Tab'); },
    ecrits: ['id32'], neufs: ['id32'], voir: (p) => p.textContent('#recapSections'), attendu: /Lot 2 — Lot 2 \(TVA 10 %\)/ },
  { nom: 'bande de renommage ouverte', agir: (p) => p.click(dans('[data-action="toggleRename"]')), ecrits: ['id32'], neufs: ['id32'],
    voir: (p) => p.$$eval(dans('.rename-band'), (l) => l.length), attendu: 1 },
  // The band open on lot 1 closes.
  { nom: 'bande ouverte après celle d\'un autre lot', avant: (p) => p.click('.section[data-sec="id31"] [data-action="toggleRename"]'),
    agir: (p) => p.click(dans('[data-action="toggleRename"]')), ecrits: ['id31', 'id32'], neufs: ['id32'],
    voir: (p) => p.$$eval('.rename-band', (l) => l.map((b) => b.closest('.section').dataset.sec)), attendu: ['id32'] },
  { nom: 'nom choisi dans la bande', avant: (p) => p.click(dans('[data-action="toggleRename"]')),
    agir: (p) => p.selectOption(dans('select[data-action="renameSection"]'), 'Charpente'), ecrits: ['id32'], neufs: [],
    voir: (p) => p.inputValue(dans('[data-role="sectiontitle"]')), attendu: 'Charpente' },
  { nom: 'lot replié', agir: (p) => p.click(dans('[data-action="toggleCollapse"]')), ecrits: ['id32'], neufs: [],
    voir: (p) => p.$$eval(dans('.section-body'), (l) => l.length), attendu: 0 },
  // A new lot takes the next number: it comes after the others, which stay.
  { nom: '« Ajouter le lot »', agir: async (p) => { await p.selectOption('#lotChoiceSelect', { index: 1 }); await p.click('#btnAddSection'); },
    ecrits: [], neufs: [], recapNeufs: 1, voir: (p) => p.$$eval('#sectionsContainer .section', (l) => l.length), attendu: 4 },
  // A lot removed: the others keep their elements, those after it take
  // their new numbers in place; in a quote of several groups, every other
  // lot stays in its group.
  { nom: 'premier lot supprimé', agir: supprimerLot('id31'), ecrits: [], neufs: [], voir: numerosLot3, attendu: ['3', '4'] },
  { nom: 'lot du milieu supprimé', agir: supprimerLot('id32'), ecrits: [], neufs: [], voir: numerosLot3, attendu: ['2', '3'] },
  { nom: 'dernier lot supprimé', agir: supprimerLot('id33'), ecrits: [], neufs: [], voir: ordre, attendu: ['id31', 'id32'] },
  // Its 50 rows no longer in groups, the recap is written whole.
  { nom: 'lot supprimé, les autres restant dans leurs groupes', devis: GRAND, agir: supprimerLot('id32'), ecrits: [], neufs: [],
    recapNeufs: 50, voir: groupes, attendu: [4, ['51']] },
  { nom: 'premier lot supprimé, les autres restant dans leurs groupes', devis: { ...GRAND, sections: [...GRAND.sections, lot(52, [])] },
    agir: supprimerLot('id31'), ecrits: [], neufs: [], voir: groupes, attendu: [4, []] },
  // A lot's number changed: it moves with its element, the focus stays
  // where Tab took it, the lots between its two places take their new
  // numbers.
  { nom: 'lot descendu par son numéro', agir: numeroter('id32', '5'), ecrits: ['id32'], neufs: [],
    voir: async (p) => [await ordre(p), await numerosLot3(p), await p.evaluate(() => document.activeElement.dataset.role)],
    attendu: [['id31', 'id33', 'id32'], ['2', '3'], 'sectiontitle'] },
  { nom: 'lot monté par son numéro', agir: numeroter('id33', '1,5'), ecrits: ['id33'], neufs: [],
    voir: async (p) => [await ordre(p), await numerosLot3(p)], attendu: [['id31', 'id33', 'id32'], ['2', '3']] },
  { nom: 'lot renuméroté à sa place', agir: numeroter('id33', '7'), ecrits: ['id33'], neufs: [],
    voir: ordre, attendu: ['id31', 'id32', 'id33'] },
  { nom: 'lot descendu d\'un groupe à l\'autre', devis: GRAND, agir: numeroter('id32', '60'), ecrits: ['id32'], neufs: [],
    autreGroupe: ['id32'], voir: groupes, attendu: [4, ['52', '', '53']] },
  // A lot added to a quote whose lots were not in the order of their
  // numbers: the lots are put in that order, the new one last.
  { nom: 'lot ajouté, les lots remis dans l\'ordre', devis: DESORDRE,
    agir: async (p) => { await p.selectOption('#lotChoiceSelect', { index: 1 }); await p.click('#btnAddSection'); },
    ecrits: [], neufs: [], recapNeufs: 1, voir: async (p) => (await ordre(p)).slice(0, 3), attendu: ['id31', 'id32', 'id33'] },
  // Lots in buildings: a lot's lines changed, that lot alone drawn again,
  // the buildings' heads kept, the lots after it given their new numbers.
  { nom: 'bâtiments : « + Ligne »', devis: BLOCS, agir: (p) => p.click(dans('[data-action="addLine"]')), ecrits: ['id32'], neufs: ['id32'],
    voir: (p) => p.$$eval(dans('tbody > tr'), (l) => l.length), attendu: 4 },
  { nom: 'bâtiments : ligne numérotée supprimée', devis: BLOCS, agir: (p) => p.click(dans('tr[data-line="id102"] [data-action="removeLine"]')),
    ecrits: ['id32'], neufs: [], voir: numerosLot3, attendu: ['3', '4'] },
  { nom: 'bâtiments numérotés chacun : ligne numérotée supprimée', devis: BLOCS_PAR_BLOC,
    agir: (p) => p.click(dans('tr[data-line="id102"] [data-action="removeLine"]')),
    ecrits: ['id32'], neufs: [], voir: (p) => p.$$eval('.section[data-sec="id32"] .l-num', (l) => l.map((c) => c.textContent)), attendu: ['', '2'] },
  // A line typed into keeps its field and its text.
  { nom: 'ligne saisie puis « + Ligne »', avant: (p) => p.fill(champ('id104', 'quantite'), '5,5'),
    agir: (p) => p.click(dans('[data-action="addLine"]')), ecrits: ['id32'], neufs: ['id32'], garde: champ('id104', 'quantite'),
    voir: (p) => p.inputValue(champ('id104', 'quantite')), attendu: '5,5' },
  // A field set by a script (the quote does not hold it) shows the quote's
  // text again, as a whole drawing shows it.
  { nom: 'champ changé par un script puis « + Ligne »',
    avant: (p) => p.$eval(champ('id102', 'designation'), (c) => { c.value = 'tapé sans saisie'; }),
    agir: (p) => p.click(dans('[data-action="addLine"]')), ecrits: ['id32'], neufs: ['id32'],
    voir: (p) => p.inputValue(champ('id102', 'designation')), attendu: 'Mur' },
  // Lots in buildings put in a new order: each lot keeps its element, each
  // building's head its own, moved before its building's first lot; a head
  // goes with its building's last lot. The lots whose number changes
  // (renumbered with the buildings) or, numbered building by building,
  // whose rank in their building changes get their new numbers alone, in
  // their heads.
  ...[['continue', BATIMENTS], ['parBloc', { ...BATIMENTS, blocNumerotation: 'parBloc' }]].flatMap(([numerotation, devis]) => {
    const parBloc = numerotation === 'parBloc';
    return [
      { nom: 'premier lot d\'un bâtiment supprimé', agir: supprimerLot('id33'), ecrits: [], neufs: [],
        voir: plan, attendu: ['#bA', 'id31', 'id32', '#bB', 'id34', '#bC', 'id35'] },
      { nom: 'dernier lot d\'un bâtiment supprimé', agir: supprimerLot('id32'), ecrits: [], neufs: [],
        voir: plan, attendu: ['#bA', 'id31', '#bB', 'id33', 'id34', '#bC', 'id35'] },
      { nom: 'seul lot d\'un bâtiment supprimé', agir: supprimerLot('id35'), ecrits: [], neufs: [],
        voir: plan, attendu: ['#bA', 'id31', 'id32', '#bB', 'id33', 'id34'] },
      { nom: 'premier lot d\'un bâtiment descendu par son numéro', agir: numeroter('id31', '2,5'),
        ecrits: ['id31'], neufs: [], voir: plan, attendu: ['#bA', 'id32', 'id31', '#bB', 'id33', 'id34', '#bC', 'id35'] },
      { nom: 'lot passé au dernier bâtiment', agir: versBatiment('id32', 'bC'), ecrits: ['id32'], neufs: ['id32'],
        voir: plan, attendu: ['#bA', 'id31', '#bB', 'id33', 'id34', '#bC', 'id35', 'id32'] },
      { nom: 'premier lot d\'un bâtiment passé au bâtiment d\'avant', agir: versBatiment('id33', 'bA'),
        ecrits: ['id33'], neufs: ['id33'], voir: plan, attendu: ['#bA', 'id31', 'id32', 'id33', '#bB', 'id34', '#bC', 'id35'] },
      { nom: 'lot ajouté', agir: ajouterLot, ecrits: [], neufs: [], recapNeufs: 1,
        voir: async (p) => (await plan(p)).slice(0, 7), attendu: ['#bA', 'id31', 'id32', '#bB', 'id33', 'id34', '#bC'] },
      { nom: 'lot ajouté dans un bâtiment vide', devis: { ...C_VIDE, blocNumerotation: numerotation }, agir: ajouterLot, ecrits: [], neufs: [],
        tetesNeuves: ['bC'], recapNeufs: 3, voir: async (p) => (await plan(p)).slice(0, 7), attendu: ['#bA', 'id31', 'id32', '#bB', 'id33', 'id34', '#bC'] },
      { nom: 'liste d\'articles ouverte', agir: (p) => p.click(dans('[data-action="toggleLibrary"]')), ecrits: ['id32'], neufs: ['id32'],
        voir: bibliotheques, attendu: ['id32'] },
      { nom: 'liste d\'articles fermée', avant: (p) => p.click(dans('[data-action="toggleLibrary"]')),
        agir: (p) => p.click(dans('[data-action="toggleLibrary"]')), ecrits: ['id32'], neufs: [], voir: bibliotheques, attendu: [] },
    ].map((c) => ({ devis, ...c, nom: `bâtiments (${numerotation}) : ${c.nom}` }));
  }),
  // A building renamed draws nothing: its name in every lot's selector
  // then changes with the next order, drawn whole.
  { nom: 'bâtiments : lot supprimé après un bâtiment renommé', devis: BATIMENTS,
    avant: (p) => p.fill('.bloc-head [data-role="blocnom"][data-bloc="bB"]', 'Bâtiment Z'), agir: supprimerLot('id32'),
    ecrits: ['id31', 'id33', 'id34', 'id35'], refaits: ['id31', 'id33', 'id34', 'id35'], neufs: ['id31', 'id33', 'id34', 'id35'],
    tetesNeuves: ['bA', 'bB', 'bC'], voir: (p) => p.textContent('.section[data-sec="id31"] [data-role="sectionbloc"]'), attendu: /Bâtiment Z/ },
];

// Each lot's element and every element in it marked, and from then on the
// lots whose markup the page parses noted (window.__ecrits).
const marquer = (page) => page.evaluate(() => {
  for (const el of document.querySelectorAll('#sectionsContainer .section, #sectionsContainer .section *, #sectionsContainer .bloc-head')) {
    el.__essai = true;
  }
  for (const r of document.querySelectorAll('#recapSections .recap-row, #recapSections .recap-bloc-head')) r.__essai = true;
  window.__avant = new Set([...document.querySelectorAll('#sectionsContainer .section')].map((l) => l.dataset.sec));
  window.__groupes = new Map([...document.querySelectorAll('#sectionsContainer .section')].map((l) => [l, l.parentElement]));
  const ecrits = window.__ecrits = new Set();
  const noter = (html) => {
    for (const m of String(html).matchAll(/<div class="section" data-sec="([^"]*)"/g)) ecrits.add(m[1]);
  };
  for (const nom of ['innerHTML', 'outerHTML']) {
    const d = Object.getOwnPropertyDescriptor(Element.prototype, nom);
    Object.defineProperty(Element.prototype, nom, { ...d, set(v) { noter(v); d.set.call(this, v); } });
  }
  const inserer = Element.prototype.insertAdjacentHTML;
  Element.prototype.insertAdjacentHTML = function (ou, html) { noter(html); return inserer.call(this, ou, html); };
});
// Among the lots on the page before: those whose markup the page parsed,
// those whose element was replaced, those with an element in them built
// anew; the buildings whose head is new; and whether lot 2's rate field
// (and the field given) stayed.
const gardes = (page, garde) => page.evaluate((garde) => {
  const lots = [...document.querySelectorAll('#sectionsContainer .section')].filter((l) => window.__avant.has(l.dataset.sec));
  return {
    ecrits: [...window.__avant].filter((id) => window.__ecrits.has(id)),
    lotsRefaits: lots.filter((l) => !l.__essai).map((l) => l.dataset.sec),
    neufs: lots.filter((l) => [...l.querySelectorAll('*')].some((x) => !x.__essai)).map((l) => l.dataset.sec),
    tetesNeuves: [...document.querySelectorAll('#sectionsContainer .bloc-head')].filter((t) => !t.__essai)
      .map((t) => t.querySelector('[data-bloc]').dataset.bloc),
    taux: !document.querySelector('.section[data-sec="id32"]') || !!document.querySelector('.section[data-sec="id32"] [data-role="sectiontva"]').__essai,
    champ: garde ? !!document.querySelector(garde)?.__essai : true,
    recapNeufs: [...document.querySelectorAll('#recapSections .recap-row, #recapSections .recap-bloc-head')].filter((r) => !r.__essai).length,
    autreGroupe: lots.filter((l) => window.__groupes.has(l) && window.__groupes.get(l) !== l.parentElement).map((l) => l.dataset.sec),
  };
}, garde);
// What the quote shows: the lots' markup and their fields' values, the
// recap and the totals.
const vue = (page) => page.evaluate(() => ['sectionsContainer', 'recapSections', 'totalHT', 'montantTVA', 'totalTTC', 'tvaParTauxDetail']
  .map((id) => document.getElementById(id)?.innerHTML ?? '').join('\n')
  + JSON.stringify([...document.querySelectorAll('#sectionsContainer input, #sectionsContainer select')].map((c) => c.value)));
const toutRedessine = (page) => page.evaluate(() => {
  document.getElementById('sectionsContainer').replaceChildren();
  window.QUILVOR_APP.renderAll();
});

test('les actions sur un lot le gardent et ne changent que ce qui change, comme un dessin complet', async () => {
  for (const c of CAS) {
    const page = await ouvrirEditeur(navigateur, serveur.url);
    await page.evaluate((doc) => { window.QUILVOR_APP.loadFromData(doc); window.QUILVOR_APP.renderAll(); }, c.devis ?? DEVIS);
    await page.waitForSelector('[data-sec="id33"]');
    if (c.avant) await c.avant(page);
    await marquer(page);
    await c.agir(page);
    const resultat = await c.voir(page);
    if (c.attendu instanceof RegExp) assert.match(resultat, c.attendu, c.nom);
    else assert.deepEqual(resultat, c.attendu, c.nom);
    assert.deepEqual(await gardes(page, c.garde), { ecrits: c.ecrits, lotsRefaits: c.refaits ?? [], neufs: c.neufs, tetesNeuves: c.tetesNeuves ?? [], taux: true, champ: true, recapNeufs: c.recapNeufs ?? 0, autreGroupe: c.autreGroupe ?? [] }, c.nom);
    const montre = await vue(page);
    await toutRedessine(page);
    assert.equal(montre, await vue(page), `${c.nom} : comme un dessin complet`);
    assert.deepEqual(page.erreurs, [], c.nom);
    await page.close();
  }
});
