// Downloads asked for back to back by the real page in the real shell,
// under Xvfb: signed in against the local service, a 120-line quote open,
// the script asks for several office files within one task of the page.
// Each file arrives whole in the user's download folder, none is lost to the
// next one, and the status line says "téléchargé" only once the shell has
// written the file, or says why it could not.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { lancer, attendreQue, finDans, delai } from '../support/coquille-processus.mjs';
import { ouvertureSession, environnementEssai, ligneEssai, quandDevisOuvert, devisOuvert } from '../support/coquille-session.mjs';
import { demarrerService, BINAIRE_SERVICE } from '../support/service-local.mjs';
import { creerCompte, api, ecrireDevis } from '../browser/loader/outils.mjs';
import { SOCIETE, devis120 } from '../support/devis-imprime.mjs';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const build = path.resolve(racine, process.env.QV_BUILD || 'build');
const dist = path.resolve(racine, process.env.QV_DIST || 'dist');
const ESSAI = path.join(build, 'native/desktop/quilvor-essai');
const EXEMPLES = path.join(build, 'native/tests/cpp/office/office_exemples');

const disponible = fs.existsSync(ESSAI) && fs.existsSync(BINAIRE_SERVICE) && fs.existsSync(EXEMPLES) && !!process.env.DISPLAY;

const XLSX = 'QUILVOR_BATI-SUD_03-092026.xlsx';
const DOCX = 'DEVIS_BATI-SUD_03-092026.docx';

let service;
let compte;
before(async () => {
  if (!disponible) return;
  service = await demarrerService({ dist });
  compte = await creerCompte(service, { email: 'telechargements@bureau.fr', nom: 'Chef', societe: 'Bâti Sud' });
  const r = await api(service, compte.jetons, 'PUT', '/reglages/quilvor_societe_v1', { valeur: SOCIETE });
  assert.ok(r.status < 300, `réglage : ${r.status}`);
  compte.id = crypto.randomUUID();
  await ecrireDevis(service, compte.jetons, compte.id, devis120({ blocId: '' }));
});
after(async () => { await service?.arreter(); });

// Once the quote is open, Sorties ▸ each of `items` in turn, all within the
// same task. From then on every text given to the status line is written to
// the console as it is given ("ESSAI statut"), and so is the shell's word on
// each download as the page hears it ("ESSAI avis").
function scriptEssai(items, id = compte.id) {
  return `(() => {
  ${ouvertureSession(compte.jetons, id)}
  let demande = false;
  const propriete = Object.getOwnPropertyDescriptor(Node.prototype, 'textContent');
  Object.defineProperty(Node.prototype, 'textContent', {
    configurable: true, enumerable: propriete.enumerable, get: propriete.get,
    set(v) {
      if (demande && this.id === 'saveMsg' && v) console.log('ESSAI statut\\t' + v);
      propriete.set.call(this, v);
    },
  });
  // The shell's word on each download, heard before the page's own glue.
  addEventListener('quilvor-telechargement', (e) => {
    if (e.detail.etat !== 'debut') console.log('ESSAI avis\\t' + [e.detail.etat, e.detail.fichier].filter(Boolean).join(' '));
  });
  ${quandDevisOuvert(`
    // Once the whole module is there: before, the page keeps one of each
    // command for later.
    QUILVOR_MODULE_COMPLET.then(() => {
      demande = true;
      for (const item of ${JSON.stringify(items)}) choisir(item);
      console.log('ESSAI demandes\\t' + ${JSON.stringify(items.join(' '))});
    });
  `)}
})();`;
}

// A launch of the test build over a home of its own, its download folder at
// `telechargements` (made by the test when it should exist).
function lancerEssai(m, items, telechargements, boites = '', id = compte.id) {
  fs.writeFileSync(path.join(m, 'essai.js'), scriptEssai(items, id));
  const env = environnementEssai(m, path.join(m, 'essai.js'), service);
  fs.writeFileSync(path.join(m, 'config/user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${telechargements}"\n`);
  return lancer(ESSAI, { ...env, QUILVOR_ESSAI_BOITES: boites });
}

async function finir(s) {
  if (s.fin) return;
  s.p.kill('SIGUSR1');
  const fin = await finDans(s, 10000);
  if (!fin) s.p.kill('SIGKILL');
}

const boites = (s) => s.lignes.filter((l) => l.startsWith('BOITE\t')).map((l) => l.split('\t'));

test('trois fichiers demandés d’affilée arrivent tous, entiers, et chaque « téléchargé » suit l’écriture de son fichier', { skip: !disponible, timeout: delai(180000) }, async () => {
  const m = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-telechargements-'));
  const dl = path.join(m, 'telechargements');
  fs.mkdirSync(dl);
  const s = lancerEssai(m, ['excel', 'word', 'excel'], dl);
  try {
    const doc = await devisOuvert(s);
    await attendreQue(() => ligneEssai(s, 'demandes').length === 1, 10000, 'fichiers demandés', s);
    const attendus = [
      { fichier: XLSX, natif: 'devis.xlsx', statut: `Classeur Excel téléchargé : ${XLSX}` },
      { fichier: DOCX, natif: 'devis.docx', statut: `Document Word téléchargé : ${DOCX}` },
      { fichier: XLSX.replace('.xlsx', ' (2).xlsx'), natif: 'devis.xlsx', statut: `Classeur Excel téléchargé : ${XLSX}` },
    ];
    await attendreQue(() => ligneEssai(s, 'statut').length >= attendus.length, 20000, 'trois lignes d’état', s);
    // The same quote through the native writers.
    const natif = path.join(m, 'natif');
    fs.mkdirSync(natif);
    fs.writeFileSync(path.join(natif, 'doc.json'), doc);
    fs.writeFileSync(path.join(natif, 'societe.json'), SOCIETE);
    fs.writeFileSync(path.join(natif, 'mep.json'), '{}');
    execFileSync(EXEMPLES, ['doc.json', 'societe.json', 'mep.json', '.'].map((f) => path.join(natif, f)));
    assert.deepEqual(fs.readdirSync(dl).sort(), attendus.map((a) => a.fichier).sort());
    for (const a of attendus) {
      assert.ok(fs.readFileSync(path.join(dl, a.fichier)).equals(fs.readFileSync(path.join(natif, a.natif))),
        `${a.fichier} : les octets des écrivains natifs`);
    }
    assert.deepEqual(ligneEssai(s, 'statut'), attendus.map((a) => a.statut));
    // Each status comes once the shell has said its file is written, in the
    // order asked for.
    const ordre = (s.lignes.join('\n') + '\n' + s.erreurs).split('\n').map((l) => {
      const m = /CONSOLE LOG ESSAI (avis|statut)\t(.*)$/.exec(l);
      return m ? `${m[1]} ${m[2]}` : null;
    }).filter(Boolean);
    assert.deepEqual(ordre, attendus.flatMap((a) => [`avis fin ${a.fichier}`, `statut ${a.statut}`]));
    assert.deepEqual(boites(s), []);
  } finally {
    await finir(s);
    fs.rmSync(m, { recursive: true, force: true, maxRetries: 10 });
  }
});

test('deux fichiers demandés d’affilée qui ne peuvent pas être écrits : une boîte pour chacun, et la ligne d’état ne dit jamais « téléchargé »', { skip: !disponible, timeout: delai(180000) }, async () => {
  const m = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-telechargements-'));
  // The download folder lies below a plain file: it cannot be made.
  fs.writeFileSync(path.join(m, 'fichier'), 'x');
  const s = lancerEssai(m, ['excel', 'word'], path.join(m, 'fichier/Téléchargements'), 'ok,ok');
  try {
    await devisOuvert(s);
    await attendreQue(() => ligneEssai(s, 'demandes').length === 1, 10000, 'fichiers demandés', s);
    await attendreQue(() => boites(s).length >= 2 && ligneEssai(s, 'statut').length >= 2, 20000, 'deux échecs dits', s);
    assert.deepEqual(ligneEssai(s, 'avis'), ['echec', 'echec']);
    const raison = 'le dossier des téléchargements n\'existe pas et ne peut pas être créé';
    const messages = [XLSX, DOCX].map((f) => `Téléchargement impossible : « ${f} » — ${raison}.`);
    assert.deepEqual(boites(s).map((b) => b.slice(1)), messages.map((t) => ['alert', 'QUILVOR', 'modale', 'liee', t]));
    assert.deepEqual(ligneEssai(s, 'statut'), messages);
    assert.deepEqual(fs.readdirSync(m).filter((f) => f.includes('.xlsx') || f.includes('.docx')), []);
  } finally {
    await finir(s);
    fs.rmSync(m, { recursive: true, force: true, maxRetries: 10 });
  }
});

test('un nom de fichier trop long pour le disque (numéro de devis très long) : coupé avant son extension, le fichier arrive, sans boîte', { skip: !disponible, timeout: delai(180000) }, async () => {
  const numero = 'É'.repeat(150) + '-001';  // 304 bytes
  const id = crypto.randomUUID();
  await ecrireDevis(service, compte.jetons, id, { ...devis120({ blocId: '' }), devisNumero: numero });
  const m = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-telechargements-'));
  const dl = path.join(m, 'telechargements');
  fs.mkdirSync(dl);
  const s = lancerEssai(m, ['excel', 'excel'], dl, '', id);
  try {
    await devisOuvert(s);
    await attendreQue(() => ligneEssai(s, 'statut').length >= 2, 20000, 'deux lignes d’état', s);
    assert.deepEqual(boites(s), []);
    // The first one asked for, then the one numbered (2).
    const fichiers = fs.readdirSync(dl).sort((a, b) => Number(a.endsWith(' (2).xlsx')) - Number(b.endsWith(' (2).xlsx')));
    assert.equal(fichiers.length, 2, fichiers.join('\n'));
    const debut = 'QUILVOR_BATI-SUD_' + 'É'.repeat(10);
    assert.ok(fichiers[0].startsWith(debut) && fichiers[0].endsWith('É.xlsx'), fichiers[0]);
    assert.ok(fichiers[1].startsWith(debut) && fichiers[1].endsWith(' (2).xlsx'), fichiers[1]);
    for (const f of fichiers) {
      assert.ok(Buffer.byteLength(f) <= 255, f);
      assert.equal(fs.readFileSync(path.join(dl, f)).subarray(0, 2).toString('latin1'), 'PK', f);
    }
    assert.deepEqual(ligneEssai(s, 'avis'), fichiers.map((f) => 'fin ' + f));
  } finally {
    await finir(s);
    fs.rmSync(m, { recursive: true, force: true, maxRetries: 10 });
  }
});
