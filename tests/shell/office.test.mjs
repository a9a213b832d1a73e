// Office files saved by the real shell under Xvfb: the real page, signed in
// against the local service, opens a 120-line quote in 4 lots; Sorties ▸
// Excel and Sorties ▸ Word, each in a launch of its own, save the quote
// workbook and the Word client quote into the user's download folder, byte
// for byte the files that the native writers produce for the same quote.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { attendre, lancer, attendreQue, finDans, delai } from './outils/processus.mjs';
import { ouvertureSession, environnementEssai, ligneEssai } from './outils/session.mjs';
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

// Once the quote is open: Sorties ▸ `item`, its status line starting with
// `libelle`. One file per launch: the engine drops a download whose
// decision is still on its way to the shell when the page asks for the next
// one, so two files asked for within that moment lose the first.
function scriptEssai(compte, item, libelle) {
  return `(() => {
  ${ouvertureSession(compte.jetons, compte.id)}
  const choisir = (item) => {
    document.getElementById('btnSorties').click();
    document.querySelector('#menuSorties [data-ms="' + item + '"]').click();
  };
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
  const minuterie = setInterval(() => {
    const ecrans = document.getElementById('quilvor-ecrans');
    // Ready, and no box or window holds the page (the editor is inert then).
    if (document.documentElement.dataset.quilvor !== 'pret' || !window.QUILVOR || !QUILVOR.courant || (ecrans && !ecrans.hidden) ||
        document.querySelector('[inert]')) return;
    clearInterval(minuterie);
    console.log('ESSAI document\\t' + JSON.stringify(QUILVOR_APP.serializeState()));
    choisir('${item}');
    statut('${libelle}');
  }, 200);
})();`;
}

test('Sorties ▸ Excel et Word enregistrent le classeur et le devis Word dans les téléchargements', { skip: !disponible, timeout: delai(180000) }, async () => {
  const compte = await creerCompte(service, { email: 'office@bureau.fr', nom: 'Chef', societe: 'Bâti Sud' });
  const r = await api(service, compte.jetons, 'PUT', '/reglages/quilvor_societe_v1', { valeur: SOCIETE });
  assert.ok(r.status < 300, `réglage : ${r.status}`);
  compte.id = crypto.randomUUID();
  await ecrireDevis(service, compte.jetons, compte.id, devis120({ blocId: '' }));

  const sorties = [
    { item: 'excel', libelle: 'Classeur Excel', fichier: 'QUILVOR_BATI-SUD_03-092026.xlsx', natif: 'devis.xlsx' },
    { item: 'word', libelle: 'Document Word', fichier: 'DEVIS_BATI-SUD_03-092026.docx', natif: 'devis.docx' },
  ];
  const m = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-office-'));
  try {
    for (const d of ['telechargements', 'natif']) fs.mkdirSync(path.join(m, d));
    for (const [i, sortie] of sorties.entries()) {
      const dossier = path.join(m, sortie.item);
      fs.mkdirSync(dossier);
      fs.writeFileSync(path.join(dossier, 'essai.js'), scriptEssai(compte, sortie.item, sortie.libelle));
      const env = environnementEssai(dossier, path.join(dossier, 'essai.js'), service);
      fs.writeFileSync(path.join(dossier, 'config/user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${m}/telechargements"\n`);
      const s = lancer(ESSAI, env);
      try {
        const doc = await attendreQue(() => ligneEssai(s, 'document')[0], 60000, 'devis ouvert dans la page', s);
        const fichier = path.join(m, 'telechargements', sortie.fichier);
        await attendreQue(() => fs.existsSync(fichier) && ligneEssai(s, 'statut').length === 1, 20000, `${sortie.libelle} enregistré`, s);
        assert.deepEqual(ligneEssai(s, 'statut'), [`${sortie.libelle} téléchargé : ${sortie.fichier}`]);
        if (i === 0) {
          // The same quote through the native writers.
          fs.writeFileSync(path.join(m, 'natif/doc.json'), doc);
          fs.writeFileSync(path.join(m, 'natif/societe.json'), SOCIETE);
          fs.writeFileSync(path.join(m, 'natif/mep.json'), '{}');
          execFileSync(EXEMPLES, ['doc.json', 'societe.json', 'mep.json', '.'].map((f) => path.join(m, 'natif', f)));
        }
        // The shell may still be writing the download: the same bytes as
        // the native writers' once it has finished.
        const pareil = () => fs.readFileSync(fichier).equals(fs.readFileSync(path.join(m, 'natif', sortie.natif)));
        await attendreQue(pareil, 10000, `${sortie.libelle} identique à celui des écrivains natifs`, s);
        assert.match(execFileSync('unzip', ['-t', fichier], { encoding: 'utf8' }), /No errors detected/);
      } finally {
        s.p.kill('SIGUSR1');
        const fin = await finDans(s, 10000);
        if (!fin) s.p.kill('SIGKILL');
      }
    }
  } finally {
    fs.rmSync(m, { recursive: true, force: true, maxRetries: 10 });
  }
});
