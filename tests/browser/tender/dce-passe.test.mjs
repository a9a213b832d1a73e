// The matching of a large tender runs in steps, the page answering between
// them: while it runs the report tells its progress and only × and
// "Fermer" act; closing it or changing quote drops the pass, and a pass
// begun on one quote never writes into another (the import's and
// "↻ Relancer"'s alike). Each case waits for the pass's own outcome, never
// for a time.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';
import { preparerLotsDce } from './dce-essai.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

// Enough lines for a pass of several steps on any machine.
const LIGNES = 3000;

// In the page: the tender and quote B, helpers shared by the cases.
async function preparer(page) {
  await preparerLotsDce(page);
  await page.evaluate((LIGNES) => {
    window.confirm = () => true;
    const catalogue = window.QUILVOR_APP.etat().catalog;
    const lots = window.__lotsDce(LIGNES);
    const essai = {
      tender: { format: 'quilvor-dce/1', pays: 'FR', operation: { intitule: 'Grand DCE' }, concepteur: { nom: 'Atelier' }, lots },
      devisB: {
        schemaVersion: 5, objet: 'Devis B', devisNumero: 'D-B', clientNom: 'Client B',
        sections: [{ id: 'idb1', numero: 1, titre: 'Lot B', lignes: [
          { id: 'idb2', designation: 'Ligne de B', unite: 'U', quantite: '2', pu: '10.00', refDCE: '1.1' },
          { id: 'idb3', designation: catalogue[0].titre, unite: catalogue[0].unite, quantite: '1', pu: '', refDCE: '1.2' }] }],
      },
      // Starts an import by the loader's path: the promise of its outcome.
      importer: () => {
        try {
          return Promise.resolve(window.QUILVOR_APP.loadFromData(essai.tender)).then(() => 'chargé', (e) => issue(e));
        } catch (e) {
          return Promise.resolve(issue(e));
        }
      },
      // Until the glue's next step has shown another progress: its text
      // changed in place, or the window drawn anew with the next phase's
      // (the reading done, the matching begun), looked up afresh each time.
      etapeSuivante: () => new Promise((fin) => {
        const lire = () => document.querySelector('#pdOverlay .rd-progression')?.textContent ?? null;
        const avant = lire();
        const o = new MutationObserver(() => {
          const texte = lire();
          if (texte !== avant) { o.disconnect(); fin(texte); }
        });
        o.observe(document.body, { childList: true, characterData: true, subtree: true });
      }),
      enCours: () => ({
        occupe: document.getElementById('pdCorps')?.getAttribute('aria-busy') === 'true',
        progression: document.querySelector('#pdOverlay .rd-progression')?.textContent ?? null,
        boutons: ['rdIA', 'rdRelancer', 'rdFermer', 'pdCloseX'].map((id) => document.getElementById(id)?.disabled ?? null),
        listes: [...document.querySelectorAll('#pdOverlay select.rd-choix')].map((x) => x.disabled),
      }),
      changer: (comment) => {
        if (comment === 'un autre devis') window.QUILVOR_APP.loadFromData(essai.devisB);
        else if (comment === 'un nouveau devis') window.QUILVOR_APP.reinitialiserDevis();
        else document.getElementById(comment === '×' ? 'pdCloseX' : 'rdFermer').click();
      },
    };
    function issue(e) {
      if (e && e.dceImporte) return 'importé';
      if (e && e.dceDecline) return 'abandonné';
      return 'erreur : ' + (e && e.message);
    }
    window.__essai = essai;
  }, LIGNES);
}

const etatTexte = (page) => page.evaluate(() => window.QUILVOR_APP.serializeStateTexte());

for (const changement of ['un autre devis', 'un nouveau devis', '×', 'Fermer']) {
  test(`import en cours, puis ${changement} : la passe est abandonnée et n'écrit rien`, async () => {
    const page = await ouvrirEditeur(navigateur, serveur.url);
    await preparer(page);
    const avant = await etatTexte(page);
    const r = await page.evaluate(async (changement) => {
      const essai = window.__essai;
      const issue = essai.importer();
      // A tender's text of this size is read in the following tasks, then
      // its question asked and its articles taken: the window tells the
      // progress, the open quote is still the one before.
      const debut = essai.enCours();
      const etatPendant = window.QUILVOR_APP.serializeStateTexte();
      const progression = await essai.etapeSuivante();
      essai.changer(changement);
      const apres = window.QUILVOR_APP.serializeStateTexte();
      const fin = await issue;
      return {
        debut, etatPendant, progression, fin, apres,
        maintenant: window.QUILVOR_APP.serializeStateTexte(),
        fenetre: !!document.getElementById('pdOverlay'),
        message: document.getElementById('saveMsg').textContent,
        glue: window.QUILVOR_DCE_GLUE.fin(),
      };
    }, changement);
    assert.equal(r.debut.occupe, true);
    assert.equal(r.debut.progression, 'Lecture du fichier DCE… 0 %');
    // Only × and "Fermer" act while the pass runs.
    assert.deepEqual(r.debut.boutons, [true, true, false, false]);
    assert.equal(r.etatPendant, avant);
    assert.notEqual(r.progression, r.debut.progression);
    // The pass's outcome: dropped, nothing written after the change.
    assert.equal(r.fin, 'abandonné');
    assert.equal(r.maintenant, r.apres);
    assert.equal(r.fenetre, false);
    assert.equal(r.glue, null);
    assert.ok(!r.maintenant.includes('Grand DCE'));
    if (changement === 'un autre devis') {
      const b = JSON.parse(r.maintenant);
      assert.equal(b.objet, 'Devis B');
      assert.deepEqual(b.sections.flatMap((l) => l.lignes.map((x) => [x.id, x.pu, x.dce ?? null])),
        [['idb2', '10.00', null], ['idb3', '', null]]);
      await page.waitForFunction(() => document.querySelectorAll('#sectionsContainer tr[data-line]').length === 2);
    } else if (changement === 'un nouveau devis') {
      assert.equal(JSON.parse(r.maintenant).dceSource ?? null, null);
    } else {
      // Closed by the user: the quote before the import, as it was.
      assert.equal(r.maintenant, avant);
      assert.equal(r.message, 'Import du DCE abandonné : le devis affiché est inchangé.');
    }
    assert.deepEqual(page.erreurs, []);
    await page.close();
  });
}

test('import en étapes jusqu\'au bout : le rapport, puis « ↻ Relancer » en étapes, ses listes et boutons rendus à la fin', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  await preparer(page);
  const r = await page.evaluate(async () => {
    const essai = window.__essai;
    const issue = await essai.importer();
    const s = window.QUILVOR_APP.etat();
    // A line taken back from its article: the new pass prices it again.
    const liste = document.querySelector('#pdOverlay select.rd-choix');
    liste.value = '';
    liste.dispatchEvent(new Event('change', { bubbles: true }));
    const retiree = window.QUILVOR_APP.etat().sections[0].lignes[0].dce.mode;
    document.getElementById('rdRelancer').click();
    const pendant = essai.enCours();
    const fin = window.QUILVOR_DCE_GLUE.fin();
    await fin;
    return {
      issue, lignes: s.sections.flatMap((l) => l.lignes).length, modes: s.sections.flatMap((l) => l.lignes.map((x) => x.dce.mode)),
      premiere: s.sections[0].lignes[0].dce, retiree, pendant,
      apres: window.QUILVOR_APP.etat().sections[0].lignes[0].dce,
      finale: essai.enCours(),
    };
  });
  assert.equal(r.issue, 'importé');
  assert.equal(r.lignes, LIGNES);
  assert.ok(r.modes.every((m) => ['auto', 'analogie', 'aucun'].includes(m)));
  assert.equal(r.retiree, 'aucun');
  assert.equal(r.pendant.occupe, true);
  assert.deepEqual(r.pendant.boutons, [true, true, false, false]);
  assert.ok(r.pendant.listes.length > 0 && r.pendant.listes.every((x) => x));
  // Priced again as the import priced it; the report back to normal.
  assert.deepEqual(r.apres, r.premiere);
  assert.equal(r.finale.occupe, false);
  assert.equal(r.finale.progression, '');
  assert.deepEqual(r.finale.boutons, [false, false, false, false]);
  assert.ok(r.finale.listes.length > 0 && r.finale.listes.every((x) => !x));
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

for (const changement of ['un autre devis', '×']) {
  test(`« ↻ Relancer » en cours, puis ${changement} : le devis n'est pas touché`, async () => {
    const page = await ouvrirEditeur(navigateur, serveur.url);
    await preparer(page);
    const r = await page.evaluate(async (changement) => {
      const essai = window.__essai;
      await essai.importer();
      const liste = document.querySelector('#pdOverlay select.rd-choix');
      liste.value = '';
      liste.dispatchEvent(new Event('change', { bubbles: true }));
      const avant = window.QUILVOR_APP.serializeStateTexte();
      document.getElementById('rdRelancer').click();
      const fin = window.QUILVOR_DCE_GLUE.fin();
      // The click ran the pass's first step; the rest waits for tasks of
      // its own. Waiting for the next step here could see the pass's last
      // one on a fast machine (a new pass reuses the import's index), so
      // the user acts at once, the pass still running.
      // A choice in a list while the pass runs changes nothing.
      const autre = document.querySelectorAll('#pdOverlay select.rd-choix')[1];
      autre.value = '';
      autre.dispatchEvent(new Event('change', { bubbles: true }));
      const pendant = window.QUILVOR_APP.serializeStateTexte();
      essai.changer(changement);
      const apres = window.QUILVOR_APP.serializeStateTexte();
      const issue = await fin;
      return { avant, pendant, apres, issue, maintenant: window.QUILVOR_APP.serializeStateTexte(), fenetre: !!document.getElementById('pdOverlay') };
    }, changement);
    assert.equal(r.pendant, r.avant);
    assert.equal(r.issue.dceDecline, true);
    assert.equal(r.maintenant, r.apres);
    assert.equal(r.fenetre, false);
    if (changement === '×') assert.equal(r.maintenant, r.avant);
    else assert.equal(JSON.parse(r.maintenant).objet, 'Devis B');
    assert.deepEqual(page.erreurs, []);
    await page.close();
  });
}

// "↻ Relancer" over a quote whose lines lost what the import found, in
// `lots` lots (the first line of each: no breakdown, no price, "aucun"):
// the quote it writes holds the import's results again (the breakdowns'
// components drawn anew, with new identifiers), and the editor shows every
// line's price as the quote holds it once the pass said it ended, those
// lots drawn again in place (a few) or every lot drawn again (many).
for (const lots of [2, 20]) {
  test(`« ↻ Relancer » en étapes sur ${lots} lots changés : les résultats de l'import, les lots redessinés`, async () => {
    const page = await ouvrirEditeur(navigateur, serveur.url);
    await preparer(page);
    await page.evaluate(() => window.__essai.importer());
    const importe = await page.evaluate(() => window.QUILVOR_APP.serializeStateTexte());
    await page.evaluate(async ({ texte, lots }) => {
      const devis = JSON.parse(texte);
      for (const lot of devis.sections.slice(0, lots)) {
        Object.assign(lot.lignes[0], { pu: '', sousDetail: null, dce: { mode: 'aucun', score: 0, titre: '' } });
      }
      window.QUILVOR_APP.loadFromData(devis);
    }, { texte: importe, lots });
    await page.waitForFunction((n) => document.querySelectorAll('#sectionsContainer tr[data-line]').length === n, LIGNES);
    await page.click('#btnFichier');
    await page.click('#menuFichier [data-mf="dcerapport"]');
    await page.waitForSelector('#pdOverlay select.rd-choix');
    const issue = await page.evaluate(() => {
      document.getElementById('rdRelancer').click();
      return window.QUILVOR_DCE_GLUE.fin();
    });
    // Every lot drawn again comes in the editor's own steps.
    await page.waitForFunction((n) => document.querySelectorAll('#sectionsContainer tr[data-line]').length === n, LIGNES);
    const r = await page.evaluate(async (issue) => {
      const s = window.QUILVOR_APP.etat();
      const affiche = (id) => {
        const c = document.querySelector(`#sectionsContainer [data-line="${id}"][data-field="pu"]`);
        return c ? (c.tagName === 'INPUT' ? c.value : c.textContent) : null;
      };
      return {
        issue,
        texte: window.QUILVOR_APP.serializeStateTexte(),
        prix: s.sections.flatMap((l) => l.lignes.map((x) => [x.pu, affiche(x.id)])),
        occupe: document.getElementById('pdCorps')?.getAttribute('aria-busy') ?? null,
      };
    }, issue);
    assert.equal(r.issue.fini, true);
    // A breakdown without its components' identifiers.
    const sansIds = (sd) => sd && Object.fromEntries(Object.entries(sd).map(([k, v]) => [k,
      Array.isArray(v) ? v.map(({ id, ...c }) => c) : v]));
    const lignes = (texte) => JSON.parse(texte).sections.flatMap((l) => l.lignes.map((x) => [x.id, x.pu, sansIds(x.sousDetail), x.dce]));
    assert.deepEqual(lignes(r.texte), lignes(importe));
    assert.equal(r.prix.length, LIGNES);
    assert.deepEqual(r.prix.filter(([pu, vu]) => pu !== vu), []);
    assert.equal(r.occupe, null);
    assert.deepEqual(page.erreurs, []);
    await page.close();
  });
}

test('« ↻ Relancer » en cours, puis une ligne retirée dans l\'éditeur : l\'association est interrompue, le devis laissé tel que l\'utilisateur l\'a laissé', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  await preparer(page);
  await page.evaluate(() => window.__essai.importer());
  await page.waitForFunction((n) => document.querySelectorAll('#sectionsContainer tr[data-line]').length === n, LIGNES);
  const r = await page.evaluate(async () => {
    const liste = document.querySelector('#pdOverlay select.rd-choix');
    liste.value = '';
    liste.dispatchEvent(new Event('change', { bubbles: true }));
    window.__appels.length = 0;
    document.getElementById('rdRelancer').click();
    const fin = window.QUILVOR_DCE_GLUE.fin();
    // Between two of the pass's steps, a line of the first lot removed
    // through the editor behind the report.
    document.querySelector('#sectionsContainer button[data-action="removeLine"]').click();
    const laisse = window.QUILVOR_APP.serializeStateTexte();
    const issue = await fin;
    return {
      laisse, issue, maintenant: window.QUILVOR_APP.serializeStateTexte(),
      notes: window.__appels.filter((a) => a[0] === 'notifier'),
      fenetre: !!document.getElementById('pdOverlay'),
      occupe: document.getElementById('pdCorps')?.getAttribute('aria-busy') ?? null,
    };
  });
  assert.equal(r.issue.fini, true);
  assert.equal(r.maintenant, r.laisse);
  assert.deepEqual(r.notes, [['notifier', 'Association automatique interrompue : le devis a changé pendant qu\'elle tournait. Relancez-la.', 'alerte']]);
  assert.equal(r.fenetre, true);
  assert.equal(r.occupe, null);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});
