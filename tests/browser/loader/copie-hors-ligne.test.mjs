// The open quote turned into its offline conflict copy, through the real
// editor and the desktop cache (its files kept in memory by a double of the
// shell's bridge): the editor takes the copy's title and number, keeps the
// user's later edits, and its next save writes the copy, not the original's
// number.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { demarrerService } from '../../support/service-local.mjs';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { nouveauContexte, creerCompte, ecrireDevis, documentDevis, api } from './outils.mjs';

let service, navigateur;
before(async () => { service = await demarrerService(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await service?.arreter(); });

// The shell's bridge: the offline cache's files in memory.
function pontBureau() {
  window.__QUILVOR_INTERNE__ = Object.freeze({ os: 'linux' });
  const fichiers = new Map();
  const dossiers = new Set(['']);
  const absent = (p) => Promise.reject(new Error(`« ${p} » introuvable`));
  window.__QUILVOR__ = Object.freeze({
    fs: Object.freeze({
      BaseDirectory: { AppLocalData: 'AppLocalData' },
      exists: async (p) => fichiers.has(p) || dossiers.has(p),
      mkdir: async (p) => { const s = p.split('/'); for (let i = 1; i <= s.length; i++) dossiers.add(s.slice(0, i).join('/')); return null; },
      readTextFile: async (p) => (fichiers.has(p) ? fichiers.get(p) : absent(p)),
      writeTextFile: async (p, t) => { fichiers.set(p, t); return null; },
      remove: async (p) => (fichiers.delete(p) ? null : absent(p)),
      readDir: async (d) => [...fichiers.keys()].filter((p) => p.startsWith(d + '/') && !p.slice(d.length + 1).includes('/'))
        .map((p) => ({ name: p.slice(d.length + 1), isFile: true, isDirectory: false, isSymlink: false })),
    }),
  });
}

const aujourdhui = () => {
  const d = new Date();
  return `${String(d.getDate()).padStart(2, '0')}/${String(d.getMonth() + 1).padStart(2, '0')}/${d.getFullYear()}`;
};

async function enregistrer(page, motif) {
  await page.evaluate(() => { document.getElementById('saveMsg').textContent = ''; });
  await page.click('#btnFichier');
  await page.click('#menuFichier [data-mf="save"]');
  await page.waitForFunction((m) => new RegExp(m).test(document.getElementById('saveMsg').textContent), motif.source);
}

test('devis ouvert devenu sa copie de conflit hors ligne : titre et numéro de la copie, modifications gardées, enregistré sous son propre numéro', async () => {
  const alice = await creerCompte(service, { email: 'alice@copie-hl.fr', nom: 'Alice Martin', societe: 'Bâti Sud' });
  const id = crypto.randomUUID();
  await ecrireDevis(service, alice.jetons, id, documentDevis({ numero: '07/052024', client: 'Client A', objet: 'Cuisine' }));
  const contexte = await nouveauContexte(navigateur, service, { fauxApp: false, jetons: alice.jetons });
  const page = await contexte.newPage();
  const erreurs = [];
  page.on('pageerror', (e) => erreurs.push(String(e)));
  page.on('dialog', (d) => d.accept());
  await page.addInitScript(pontBureau);
  await page.goto(service.url);
  await page.click(`tr[data-id="${id}"]`, { timeout: 60000 });
  await page.waitForFunction((x) => QUILVOR.courant && QUILVOR.courant.id === x && document.getElementById('quilvor-ecrans').hidden, id);

  // Saved offline, then edited further; meanwhile the quote changes on the service.
  await contexte.setOffline(true);
  await page.fill('#objet', 'Cuisine refaite');
  await enregistrer(page, /^Devis enregistré hors ligne/);
  await page.fill('#clientNom', 'Client A bis');
  const serveur = (await api(service, alice.jetons, 'GET', '/projets/' + id)).corps;
  const change = await api(service, alice.jetons, 'PUT', '/projets/' + id, { ...serveur.data, objet: 'Cuisine (autre poste)' },
    { 'If-Match': serveur.version });
  assert.equal(change.status, 200, JSON.stringify(change.corps));
  await contexte.setOffline(false);

  await page.evaluate(() => QUILVOR.stockage.synchroniser());
  await page.waitForFunction((x) => QUILVOR.courant.id !== x, id);
  const copieId = await page.evaluate(() => QUILVOR.courant.id);
  const copie = (await api(service, alice.jetons, 'GET', '/projets/' + copieId)).corps;
  const titre = `Cuisine refaite (copie hors ligne de Alice, ${aujourdhui()})`;
  assert.deepEqual([copie.data.objet, copie.data.devisNumero, copie.data.clientNom], [titre, 'BROUILLON', 'Client A']);

  const vu = await page.evaluate(() => {
    const etat = QUILVOR_APP.etat();
    return {
      etat: [etat.objet, etat.devisNumero, etat.clientNom],
      champs: ['objet', 'devisNumero', 'clientNom'].map((c) => document.getElementById(c).value),
      fichier: document.getElementById('fichierCourant').textContent,
      snapshot: JSON.parse(QUILVOR_APP.snapshot()),
      modifie: QUILVOR_APP.serializeStateTexte() !== QUILVOR_APP.snapshot(),
    };
  });
  assert.deepEqual(vu.etat, [titre, 'BROUILLON', 'Client A bis']);
  assert.deepEqual(vu.champs, vu.etat);
  assert.match(vu.fichier, new RegExp('DEVIS BROUILLON — ' + titre.replace(/[()]/g, '\\$&') + '$'));
  // The saved state is the copy as the service holds it (less the list's
  // summary sent beside it); only the later edit differs.
  const { resume, ...document } = copie.data;
  assert.ok(resume);
  assert.deepEqual(vu.snapshot, document);
  assert.equal(vu.modifie, true);
  await page.fill('#clientNom', 'Client A');
  assert.equal(await page.evaluate(() => QUILVOR_APP.serializeStateTexte() === QUILVOR_APP.snapshot()), true,
    'la copie seule ne compte pas comme une modification');

  // Saved again online: the copy takes a number of its own.
  await page.fill('#clientNom', 'Client A bis');
  await enregistrer(page, /^Devis enregistré \(/);
  const apres = (await api(service, alice.jetons, 'GET', '/projets/' + copieId)).corps.data;
  const original = (await api(service, alice.jetons, 'GET', '/projets/' + id)).corps.data;
  assert.deepEqual([apres.objet, apres.clientNom], [titre, 'Client A bis']);
  assert.deepEqual([original.objet, original.devisNumero], ['Cuisine (autre poste)', '07/052024']);
  assert.match(apres.devisNumero, /^\d{2,}\/\d{6}$/);
  assert.notEqual(apres.devisNumero, original.devisNumero);
  assert.deepEqual(erreurs, []);
  await contexte.close();
});
