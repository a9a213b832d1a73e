// A long text handed to the loader, or chosen with "Ouvrir un devis...",
// that may be a tender's is read in steps of its own, not in the call: the
// call only opens the import's window, which tells the reading's progress,
// and asks nothing yet; once read, the text loads as it would have at once
// (a tender imported, a quote opened, an unreadable text refused with the
// same message), and × during the reading drops it, the open quote
// untouched. The reading's last step, the import's questions and the open
// quote's backup each come in a step of their own. Each case waits for the
// load's own outcome, never for a time.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';
import { preparerLotsDce } from './dce-essai.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

// Lines enough for a text of several hundred kilobytes.
const LIGNES = 4000;

async function preparer(page) {
  await preparerLotsDce(page);
  await page.evaluate((LIGNES) => {
    window.__questions = [];
    window.confirm = (q) => { window.__questions.push(q); return true; };
    const lots = window.__lotsDce(LIGNES);
    const tender = { format: 'quilvor-dce/1', pays: 'FR', operation: { intitule: 'DCE lu en étapes' }, concepteur: { nom: 'Atelier' }, lots };
    // A quote as long, one of whose designations names the tender format.
    const devis = {
      schemaVersion: 5, objet: 'Devis long', devisNumero: 'D-L',
      sections: lots.map((l, i) => ({ id: `idl${i}`, numero: i + 1, titre: l.titre, lignes: l.articles.map((x, j) => ({
        id: `idl${i}x${j}`, designation: j === 0 ? 'Voir quilvor-dce/1 et "CONCEPTEUR"' : x.designation, unite: x.unite,
        quantite: String(x.quantite), pu: '10.00' })) })),
    };
    const issue = (e) => {
      if (e && e.dceImporte) return 'importé';
      if (e && e.dceDecline) return 'abandonné';
      return 'erreur : ' + (e && e.message);
    };
    window.__essai = {
      textes: {
        tender: JSON.stringify(tender),
        devis: JSON.stringify(devis),
        // Unreadable: cut short.
        abime: JSON.stringify(tender).slice(0, -3),
      },
      // The glue's calls of the steps, from now on: for each, the progress
      // told before and after it, the questions it asked and whether it
      // closed the quote's windows (the backup before an import does). ×
      // is clicked right after the step that asked the questions when
      // `fermerApresQuestions`.
      suivreEtapes(fermerApresQuestions = false) {
        const M = window.QUILVOR_MODULE;
        // The module's own, under any earlier wrapping.
        const suite = (window.__dcePasseSuite ??= M.dcePasseSuite);
        const etapes = [];
        const progression = () => document.querySelector('#pdOverlay .rd-progression')?.textContent ?? null;
        M.dcePasseSuite = function (...a) {
          const questions = window.__questions.length;
          const generation = M.generationDevis();
          const avant = progression();
          const r = suite.apply(this, a);
          const e = { avant, apres: progression(), questions: window.__questions.length - questions, fenetresFermees: M.generationDevis() !== generation };
          etapes.push(e);
          if (e.questions && fermerApresQuestions) document.getElementById('pdCloseX').click();
          return r;
        };
        return etapes;
      },
      // The call, what it left on the page, then the outcome.
      charger(nom, avantLaSuite = () => {}) {
        const avant = window.QUILVOR_APP.serializeStateTexte();
        let resultat;
        try {
          resultat = Promise.resolve(window.QUILVOR_APP.loadFromText(this.textes[nom])).then((a) => `chargé${a ? ' : ' + a : ''}`, issue);
        } catch (e) {
          resultat = Promise.resolve(issue(e));
        }
        const apresAppel = {
          inchange: window.QUILVOR_APP.serializeStateTexte() === avant,
          questions: window.__questions.length,
          progression: document.querySelector('#pdOverlay .rd-progression')?.textContent ?? null,
          occupe: document.getElementById('pdCorps')?.getAttribute('aria-busy') === 'true',
          boutons: ['rdIA', 'rdRelancer', 'rdFermer', 'pdCloseX'].map((id) => document.getElementById(id)?.disabled ?? null),
        };
        avantLaSuite();
        return resultat.then((fin) => ({
          apresAppel, fin,
          inchange: window.QUILVOR_APP.serializeStateTexte() === avant,
          questions: window.__questions.length,
          fenetre: !!document.getElementById('pdOverlay'),
          message: document.getElementById('saveMsg').textContent,
        }));
      },
    };
  }, LIGNES);
}

test('un long DCE passé au chargeur : l\'appel ouvre la fenêtre de lecture, la suite en étapes jusqu\'au rapport', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  await preparer(page);
  const r = await page.evaluate(() => window.__essai.charger('tender'));
  // The call read nothing: no question yet, the open quote as it was, the
  // window telling the reading's progress, only × and "Fermer" acting.
  assert.deepEqual(r.apresAppel, {
    inchange: true, questions: 0, progression: 'Lecture du fichier DCE… 0 %', occupe: true, boutons: [true, true, false, false],
  });
  // Then as an import read at once: one question, every line, the report.
  assert.equal(r.fin, 'importé');
  assert.equal(r.questions, 1);
  assert.equal(r.fenetre, true);
  await verifierImporte(page);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

// The tender of `preparer` is the open quote, its report open with every
// line counted.
async function verifierImporte(page) {
  const s = await page.evaluate(() => window.QUILVOR_APP.etat());
  assert.equal(s.sections.flatMap((l) => l.lignes).length, LIGNES);
  assert.equal(s.sections[0].lignes[0].refDCE, '1.1');
  await page.waitForSelector('#pdOverlay .rd-compteurs');
  const comptes = await page.$$eval('#pdOverlay [data-rd-compte]', (l) => l.map((x) => Number(x.textContent.trim().split(' ').pop())));
  assert.equal(comptes.reduce((a, b) => a + b, 0), LIGNES);
}

test('la dernière étape de la lecture, les questions et la sauvegarde du devis ouvert viennent chacune dans une étape à elle', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  await preparer(page);
  await page.fill('#objet', 'Devis en cours');
  for (const [cas, fermer] of [['× après les questions', true], ['jusqu\'au rapport', false]]) {
    const r = await page.evaluate((fermer) => {
      const etapes = window.__essai.suivreEtapes(fermer);
      window.__questions.length = 0;
      return window.__essai.charger('tender').then((r) => ({ ...r, etapes }));
    }, fermer);
    // The reading's steps, each telling its progress and nothing else;
    // then the questions, the reading already at its end; then the backup
    // alone.
    const i = r.etapes.findIndex((e) => e.questions);
    assert.ok(i > 0, cas);
    for (const e of r.etapes.slice(0, i)) {
      assert.match(e.apres, /^Lecture du fichier DCE… \d+ %$/, cas);
      assert.deepEqual([e.questions, e.fenetresFermees], [0, false], cas);
    }
    assert.deepEqual(r.etapes[i], { avant: 'Lecture du fichier DCE… 100 %', apres: r.etapes[i].apres, questions: 1, fenetresFermees: false }, cas);
    assert.doesNotMatch(r.etapes[i].apres, /^Lecture/, cas);
    if (fermer) {
      // × before the backup's step: no backup, the open quote stays.
      assert.ok(r.etapes.slice(i + 1).every((e) => !e.questions && !e.fenetresFermees), cas);
      assert.equal(r.fin, 'abandonné', cas);
      assert.deepEqual([r.inchange, r.fenetre], [true, false], cas);
      assert.equal(await page.evaluate(() => window.QUILVOR_APP.etat().objet), 'Devis en cours', cas);
    } else {
      assert.deepEqual([r.etapes[i + 1].questions, r.etapes[i + 1].fenetresFermees], [0, true], cas);
      assert.ok(r.etapes.slice(i + 2).every((e) => !e.questions && !e.fenetresFermees), cas);
      assert.equal(r.fin, 'importé', cas);
      await verifierImporte(page);
    }
  }
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

test('lu en étapes, un texte illisible est refusé comme lu d\'un coup, et un long devis s\'ouvre comme devis', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  await preparer(page);
  // The same text cut short, read at once (short) and in steps (long).
  const court = await page.evaluate(() => Promise.resolve().then(() => window.QUILVOR_APP.loadFromText('{"format":"quilvor-dce/1","lots":[')).then(() => 'chargé', (e) => 'erreur : ' + e.message));
  const abime = await page.evaluate(() => window.__essai.charger('abime'));
  assert.equal(abime.apresAppel.progression, 'Lecture du fichier DCE… 0 %');
  assert.equal(abime.fin, court);
  assert.equal(abime.fin, 'erreur : Le fichier ne contient pas un devis QUILVOR valide.');
  assert.deepEqual([abime.inchange, abime.questions, abime.fenetre], [true, 0, false]);
  // A quote that names the tender format is read in steps too, then opens
  // as a quote.
  const devis = await page.evaluate(() => window.__essai.charger('devis'));
  assert.equal(devis.fin, 'chargé');
  assert.deepEqual([devis.questions, devis.fenetre], [0, false]);
  const s = await page.evaluate(() => window.QUILVOR_APP.etat());
  assert.equal(s.objet, 'Devis long');
  assert.equal(s.sections.flatMap((l) => l.lignes).length, LIGNES);
  assert.equal(s.sections[0].lignes[0].designation, 'Voir quilvor-dce/1 et "CONCEPTEUR"');
  await page.waitForFunction(() => document.querySelector('#sectionsContainer tr[data-line]'));
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

test('× pendant la lecture : l\'import est abandonné, le devis ouvert reste', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  await preparer(page);
  await page.fill('#objet', 'Devis en cours');
  const r = await page.evaluate(() => window.__essai.charger('tender', () => document.getElementById('pdCloseX').click()));
  assert.equal(r.fin, 'abandonné');
  assert.deepEqual([r.inchange, r.questions, r.fenetre], [true, 0, false]);
  assert.equal(r.message, 'Import du DCE abandonné : le devis affiché est inchangé.');
  assert.equal(await page.evaluate(() => window.QUILVOR_APP.etat().objet), 'Devis en cours');
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

// "Ouvrir un devis...": the glue reads the chosen file, then hands its text
// to the module (ouvrirFichierDevis); what that call left on the page (×
// clicked right after it when `fermer`), then the outcome, once the steps
// the glue runs have ended.
async function ouvrirParLeMenu(page, nom, texte, fermer) {
  await page.evaluate((fermer) => {
    window.__alertes = [];
    window.alert = (m) => { window.__alertes.push(m); };
    window.__appels.length = 0;
    window.__questions.length = 0;
    const M = window.QUILVOR_MODULE;
    const appel = M.ouvrirFichierDevis;
    const avant = window.QUILVOR_APP.serializeStateTexte();
    window.__ouverture = new Promise((fin) => {
      M.ouvrirFichierDevis = function (...a) {
        M.ouvrirFichierDevis = appel;
        appel.apply(this, a);
        const apresAppel = {
          inchange: window.QUILVOR_APP.serializeStateTexte() === avant,
          questions: window.__questions.length,
          alertes: window.__alertes.length,
          progression: document.querySelector('#pdOverlay .rd-progression')?.textContent ?? null,
        };
        const etapes = window.QUILVOR_DCE_GLUE.fin();
        if (fermer) document.getElementById('pdCloseX')?.click();
        fin({ avant, apresAppel, etapes });
      };
    });
  }, fermer);
  await page.setInputFiles('#fileInput', { name: nom, mimeType: 'application/octet-stream', buffer: Buffer.from(texte) });
  return page.evaluate(async () => {
    const { avant, apresAppel, etapes } = await window.__ouverture;
    await etapes;
    return {
      apresAppel,
      inchange: window.QUILVOR_APP.serializeStateTexte() === avant,
      questions: window.__questions.length,
      alertes: window.__alertes,
      importations: window.__appels.filter((a) => a[0] === 'importerFichiers').map((a) => a.slice(1)),
      fenetre: !!document.getElementById('pdOverlay'),
      message: document.getElementById('saveMsg').textContent,
    };
  });
}

test('un long fichier choisi par « Ouvrir un devis… » est lu en étapes : DCE importé, devis ouvert comme devis, texte illisible refusé, × sans effet', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  await preparer(page);
  await page.fill('#objet', 'Devis en cours');
  const textes = await page.evaluate(() => window.__essai.textes);
  const lecture = { inchange: true, questions: 0, alertes: 0, progression: 'Lecture du fichier DCE… 0 %' };
  // Every case: the call read nothing and asked nothing, the window tells
  // the reading's progress.
  const cas = [
    ['×', 'long.quilvor', textes.tender, true,
      { inchange: true, questions: 0, alertes: [], importations: [], fenetre: false,
        message: 'Import du DCE abandonné : le devis affiché est inchangé.' }],
    ['illisible', 'abîmé.quilvor', textes.abime, false,
      { inchange: true, questions: 0, alertes: ['« \u2068abîmé.quilvor\u2069 » n\'est pas un fichier de devis QUILVOR lisible.'],
        importations: [], fenetre: false }],
    // A quote that names the tender format goes to the list's import and
    // opens from there, as when read at once.
    ['devis', 'devis.json', textes.devis, false,
      { inchange: true, questions: 0, alertes: [], importations: [[1, { ouvrir: true }]], fenetre: false }],
    ['DCE', 'long.quilvor', textes.tender, false, { inchange: false, questions: 1, alertes: [], importations: [], fenetre: true }],
  ];
  for (const [nom, fichier, texte, fermer, attendu] of cas) {
    const r = await ouvrirParLeMenu(page, fichier, texte, fermer);
    assert.deepEqual(r.apresAppel, lecture, nom);
    const vu = Object.fromEntries(Object.keys(attendu).map((k) => [k, r[k]]));
    assert.deepEqual(vu, attendu, nom);
  }
  // The tender imported as a whole, its report open with every line.
  await verifierImporte(page);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});
