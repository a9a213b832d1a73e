// Office files saved by the real shell under Xvfb: the real page, signed in
// against the local service, opens a 120-line quote in 4 lots; Sorties ▸
// Excel and Sorties ▸ Word save the quote workbook and the Word client
// quote into the user's download folder, byte for byte the files that the
// native writers produce for the same quote.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { attendre, lancer, attendreQue, finDans, delai } from '../support/coquille-processus.mjs';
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

let service;
before(async () => {
  if (!disponible) return;
  service = await demarrerService({ dist });
});
after(async () => { await service?.arreter(); });

// Once the quote is open: Sorties ▸ Excel, then Sorties ▸ Word.
function scriptEssai(compte) {
  return `(() => {
  ${ouvertureSession(compte.jetons, compte.id)}
  // The status line once it says \`debut\`, then \`puis\`.
  const statut = (debut, puis) => {
    const t = setInterval(() => {
      const texte = document.getElementById('saveMsg').textContent;
      if (!texte.startsWith(debut)) return;
      clearInterval(t);
      console.log('ESSAI statut\\t' + texte);
      if (puis) puis();
    }, 100);
  };
  ${quandDevisOuvert(`
    // Word once the workbook is said to be saved, which is once it is written.
    choisir('excel');
    statut('Classeur Excel', () => { choisir('word'); statut('Document Word'); });
  `)}
})();`;
}

test('Sorties ▸ Excel et Word enregistrent le classeur et le devis Word dans les téléchargements', { skip: !disponible, timeout: delai(180000) }, async () => {
  const compte = await creerCompte(service, { email: 'office@bureau.fr', nom: 'Chef', societe: 'Bâti Sud' });
  const r = await api(service, compte.jetons, 'PUT', '/reglages/quilvor_societe_v1', { valeur: SOCIETE });
  assert.ok(r.status < 300, `réglage : ${r.status}`);
  compte.id = crypto.randomUUID();
  await ecrireDevis(service, compte.jetons, compte.id, devis120({ blocId: '' }));

  const m = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-office-'));
  fs.writeFileSync(path.join(m, 'essai.js'), scriptEssai(compte));
  const env = environnementEssai(m, path.join(m, 'essai.js'), service);
  for (const d of ['telechargements', 'natif']) fs.mkdirSync(path.join(m, d));
  fs.writeFileSync(path.join(m, 'config/user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${m}/telechargements"\n`);
  const s = lancer(ESSAI, env);
  try {
    const doc = await devisOuvert(s);
    const dl = (n) => path.join(m, 'telechargements', n);
    const xlsx = dl('QUILVOR_BATI-SUD_03-092026.xlsx');
    const docx = dl('DEVIS_BATI-SUD_03-092026.docx');
    await attendreQue(() => fs.existsSync(xlsx) && fs.existsSync(docx) && ligneEssai(s, 'statut').length === 2, 20000, 'fichiers enregistrés', s);
    assert.deepEqual(ligneEssai(s, 'statut'), [
      'Classeur Excel téléchargé : QUILVOR_BATI-SUD_03-092026.xlsx',
      'Document Word téléchargé : DEVIS_BATI-SUD_03-092026.docx',
    ]);
    // The same quote through the native writers.
    fs.writeFileSync(path.join(m, 'natif/doc.json'), doc);
    fs.writeFileSync(path.join(m, 'natif/societe.json'), SOCIETE);
    fs.writeFileSync(path.join(m, 'natif/mep.json'), '{}');
    execFileSync(EXEMPLES, ['doc.json', 'societe.json', 'mep.json', '.'].map((f) => path.join(m, 'natif', f)));
    // Each status line comes once the shell has written its file: the same
    // bytes as the native writers'.
    const pareil = (a, b) => fs.readFileSync(a).equals(fs.readFileSync(path.join(m, 'natif', b)));
    assert.ok(pareil(xlsx, 'devis.xlsx'), 'classeur identique à celui des écrivains natifs');
    assert.ok(pareil(docx, 'devis.docx'), 'document Word identique à celui des écrivains natifs');
    assert.match(execFileSync('unzip', ['-t', docx], { encoding: 'utf8' }), /No errors detected/);
  } finally {
    s.p.kill('SIGUSR1');
    const fin = await finDans(s, 10000);
    if (!fin) s.p.kill('SIGKILL');
    fs.rmSync(m, { recursive: true, force: true, maxRetries: 10 });
  }
});
