// Loading a quote: from its JSON text as it came (QUILVOR_APP.loadFromText),
// the same quote as from the document; a large quote shows its first lots at
// once and the others in the following tasks, ending as a full drawing; and
// the loader opens a quote of the company service from the answer's text.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerService } from '../../support/service-local.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';
import { nouveauContexte, ouvrirPage, creerCompte, documentDevis, ecrireDevis } from '../loader/outils.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

test('chargement depuis le texte : le même devis que depuis le document, premier écran tout de suite, le reste ensuite', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  const r = await page.evaluate(async () => {
    const app = window.QUILVOR_APP;
    const conteneur = document.getElementById('sectionsContainer');
    const doc = app.serializeState();
    // 120 lots of 20 lines, with texts that the JSON text escapes or holds
    // as they are.
    doc.sections = Array.from({ length: 120 }, (_, n) => ({
      id: 'lot' + n, numero: n + 1, titre: `Lot ${n + 1} « \\ " \u2028 😀 »`, tvaRate: n % 3 ? null : '5,5', tvaMotif: '', blocId: null,
      lignes: Array.from({ length: 20 }, (_, k) => ({ id: `l${n}_${k}`, designation: `Ouvrage ${n}.${k}\nsur deux lignes\t—`, unite: 'm²',
        quantite: String(k + 1) + ',5', pu: String(10 + n), sousDetail: null })),
    }));
    doc.objet = 'Texte "cité" et \\ barre';
    // Mostly outside ASCII: more bytes than the text has units; and pairs
    // only, which the text's parts must never cut.
    doc.clientAdresse = 'é€😀\u00a0'.repeat(2000);
    doc.adresseChantier = '😀'.repeat(70000);
    const r = {};
    app.loadFromData(doc);
    const depuisDocument = JSON.stringify(app.serializeState());
    app.reinitialiserDevis();
    const texte = JSON.stringify(doc, null, 2);
    app.loadFromText(texte);
    r.memeDevis = JSON.stringify(app.serializeState()) === depuisDocument;
    // The module's own text, which the loader saves and compares with the
    // saved state, is exactly what JSON.stringify writes of the same quote.
    r.texteModule = app.serializeStateTexte() === depuisDocument;
    // The saved state written by the module (in parts, like serializeState)
    // is the quote's text, characters outside ASCII included.
    app.snapshotEnregistre(null);
    app.marquerEnregistre('Devis enregistré');
    r.etatEnregistre = app.snapshot() === depuisDocument;
    r.lotsTout = conteneur.getElementsByClassName('section').length;
    r.objet = document.getElementById('objet').value;
    r.adresse = app.serializeState().clientAdresse === doc.clientAdresse;
    r.paires = app.serializeState().adresseChantier === doc.adresseChantier;
    r.totalTTC = document.getElementById('totalTTC').textContent;
    // Every lot after a few frames, then exactly what a full drawing shows.
    const fin = Date.now() + 20000;
    while (conteneur.getElementsByClassName('section').length < 120 && Date.now() < fin) await new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
    r.lotsEnsuite = conteneur.getElementsByClassName('section').length;
    // Lots far from the screen hold their fields as <qv-champ> text, their
    // buttons as <qv-bouton>, and are hidden until found: each read back as
    // the field or button it stands for, each lot as drawn.
    const progressif = conteneur.innerHTML.replace(/<qv-champ([^>]*)>[^<]*<\/qv-champ>/g, '<input$1>')
      .replace(/<(\/?)qv-bouton/g, '<$1button').replace(/ hidden="until-found"/g, '');
    conteneur.replaceChildren();
    app.renderAll();
    r.commeDessinComplet = conteneur.innerHTML === progressif;
    // The totals shown at once are those of the whole quote.
    r.totalComplet = document.getElementById('totalTTC').textContent;
    return r;
  });
  assert.equal(r.memeDevis, true);
  assert.equal(r.texteModule, true);
  assert.equal(r.etatEnregistre, true);
  assert.ok(r.lotsTout >= 1 && r.lotsTout < 120, `lots dessinés tout de suite : ${r.lotsTout}`);
  assert.equal(r.objet, 'Texte "cité" et \\ barre');
  assert.equal(r.adresse, true);
  assert.equal(r.paires, true);
  assert.equal(r.lotsEnsuite, 120);
  assert.equal(r.commeDessinComplet, true);
  assert.equal(r.totalTTC, r.totalComplet);
  await page.close();
});

test('chargement depuis le texte : un texte illisible est refusé, le devis ouvert reste', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  const r = await page.evaluate(() => {
    const app = window.QUILVOR_APP;
    const doc = app.serializeState();
    doc.objet = 'Devis ouvert';
    app.loadFromData(doc);
    const avant = JSON.stringify(app.serializeState());
    const refus = ['{"objet":', 'null', '[1]', '', 42, undefined, '{"sections":[1]}'].map((t) => {
      try { app.loadFromText(t); return 'chargé'; } catch (e) { return e.message; }
    });
    return { refus, inchange: JSON.stringify(app.serializeState()) === avant };
  });
  const invalide = 'Le fichier ne contient pas un devis QUILVOR valide.';
  assert.deepEqual(r.refus, [invalide, invalide, invalide, invalide, invalide, invalide,
    'Fichier de devis abime : le lot 1 est illisible.']);
  assert.equal(r.inchange, true);
  await page.close();
});

test('le chargeur ouvre un devis du service depuis le texte de sa réponse', async () => {
  const service = await demarrerService();
  try {
    const chef = await creerCompte(service, { email: 'chef@chargement.fr', nom: 'Chef', societe: 'Chargement BTP' });
    const doc = documentDevis({ client: 'Client « texte »', objet: 'Véranda \\ "été"', lignes: [
      { id: 'a1', designation: 'Dalle\n— béton', unite: 'm²', quantite: '12,5', pu: '80', sousDetail: null },
    ] });
    const id = crypto.randomUUID();
    await ecrireDevis(service, chef.jetons, id, doc);
    const contexte = await nouveauContexte(navigateur, service, { jetons: chef.jetons, fauxApp: false });
    const page = await ouvrirPage(contexte, service);
    await page.waitForFunction(() => document.documentElement.dataset.quilvor === 'pret', null, { timeout: 60000 });
    await page.waitForSelector('.qe-liste', { timeout: 60000 });
    await page.evaluate(() => {
      const app = window.QUILVOR_APP;
      window.__appels = [];
      for (const nom of ['loadFromText', 'loadFromData']) {
        const f = app[nom];
        app[nom] = (x) => { window.__appels.push([nom, typeof x]); return f(x); };
      }
    });
    await page.evaluate((x) => window.QUILVOR.ui.ouvrirProjet(x), id);
    await page.waitForFunction(() => document.getElementById('quilvor-ecrans').hidden, null, { timeout: 30000 });
    assert.equal(await page.evaluate(() => window.QUILVOR.courant.id), id);
    assert.deepEqual(await page.evaluate(() => window.__appels), [['loadFromText', 'string']]);
    assert.equal(await page.inputValue('#clientNom'), 'Client « texte »');
    assert.equal(await page.inputValue('#objet'), 'Véranda \\ "été"');
    assert.equal(await page.evaluate(() => window.QUILVOR_APP.serializeState().sections[0].lignes[0].designation), 'Dalle\n— béton');
    assert.equal(await page.inputValue('[data-field="quantite"]'), '12,5');
    // Opened unchanged: nothing to save.
    assert.equal(await page.evaluate(() => JSON.stringify(window.QUILVOR_APP.serializeState()) === window.QUILVOR_APP.snapshot()), true);
    await contexte.close();
  } finally {
    await service.arreter();
  }
});
