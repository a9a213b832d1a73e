// Printing from the real shell under Xvfb: the real page, signed in against
// the local service, opens a 120-line quote in 4 lots; the test build prints
// straight to a PDF (no dialog) that poppler reads back: one A4 sheet per
// page box the page drew, "Page k / N" at the foot of every sheet, the
// document's title as the PDF's name, the page's title given back after the
// print. Ctrl+P prints the client quote in portrait; the quote's print entry
// of a company set to landscape prints landscape sheets.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync, execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { attendre, lancer, attendreQue, finDans, delai } from '../support/coquille-processus.mjs';
import { ouvertureSession, environnementEssai, ligneEssai } from '../support/coquille-session.mjs';
import { demarrerService, BINAIRE_SERVICE } from '../support/service-local.mjs';
import { creerCompte, api, ecrireDevis } from '../browser/loader/outils.mjs';
import { SOCIETE, devis120, lirePdf, lignesNonVides } from '../support/devis-imprime.mjs';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const build = path.resolve(racine, process.env.QV_BUILD || 'build');
const dist = path.resolve(racine, process.env.QV_DIST || 'dist');
const ESSAI = path.join(build, 'native/desktop/quilvor-essai');
const SORTIES = path.join(racine, 'tests/out/desktop');

const disponible = fs.existsSync(ESSAI) && fs.existsSync(BINAIRE_SERVICE) && !!process.env.DISPLAY;

let service;
before(async () => {
  if (!disponible) return;
  service = await demarrerService({ dist });
});
after(async () => { await service?.arreter(); });

// A company with its profile (and orientations), and the quote in its workspace.
async function compteAvecDevis(email, orientations) {
  const compte = await creerCompte(service, { email, nom: 'Chef', societe: 'Bâti Sud' });
  const reglages = [['quilvor_societe_v1', SOCIETE]];
  if (orientations) reglages.push(['quilvor_impression_v1', JSON.stringify(orientations)]);
  for (const [cle, valeur] of reglages) {
    const r = await api(service, compte.jetons, 'PUT', '/reglages/' + cle, { valeur });
    assert.ok(r.status < 300, `réglage ${cle} : ${r.status} ${JSON.stringify(r.corps)}`);
  }
  const id = crypto.randomUUID();
  await ecrireDevis(service, compte.jetons, id, devis120({ blocId: '' }));
  return { ...compte, id };
}

// The test's script in the page: the user's tokens and the quote to reopen
// (once), then a line when the quote is open and one after each print with
// the page boxes the page drew and the title it printed under. With
// `parBouton`, the quote's own print entry is chosen once it is open.
function scriptEssai(compte, parBouton) {
  return `(() => {
  ${ouvertureSession(compte.jetons, compte.id)}
  addEventListener('afterprint', () => {
    console.log('ESSAI imprime\\t' + document.querySelectorAll('#printView .pv-page').length + '\\t' + document.title);
  }, true);
  const minuterie = setInterval(() => {
    const ecrans = document.getElementById('quilvor-ecrans');
    if (document.documentElement.dataset.quilvor !== 'pret' || !window.QUILVOR || !QUILVOR.courant || (ecrans && !ecrans.hidden)) return;
    clearInterval(minuterie);
    console.log('ESSAI ouvert\\t' + document.title);
    if (${parBouton ? 'true' : 'false'}) {
      document.getElementById('btnSorties').click();
      setTimeout(() => document.querySelector('#menuSorties [data-ms="print"]').click(), 300);
    }
  }, 200);
})();`;
}

// Launches the test build on the real page for `compte`, lets `declencher`
// start the print, and returns the printed PDF read back with what the page
// drew and the shell reported.
// With `dialogue`, the print dialog is shown (as in the program) and
// `declencher` deals with it; no PDF is read.
async function imprimer(compte, { parBouton, declencher, dialogue = false }) {
  const m = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-impression-'));
  fs.mkdirSync(path.join(m, 'pdf'));
  const script = path.join(m, 'essai.js');
  fs.writeFileSync(script, scriptEssai(compte, parBouton));
  const env = {
    ...environnementEssai(m, script, service), ...(dialogue ? {} : { QUILVOR_ESSAI_IMPRESSION: path.join(m, 'pdf') }),
  };
  const s = lancer(ESSAI, env);
  try {
    await attendreQue(() => ligneEssai(s, 'ouvert').length, 60000, 'devis ouvert dans la page', s);
    if (declencher) await declencher(s);
    const imp = await attendreQue(() => s.lignes.find((l) => l.startsWith('IMPRESSION\t')), 60000, 'impression terminée', s);
    const [, nom, orientation, issue] = imp.split('\t');
    assert.equal(issue, dialogue ? 'annulee' : 'fin', imp);
    const imprime = await attendreQue(() => ligneEssai(s, 'imprime')[0], 10000, 'après impression de la page', s);
    const [pages, titre] = imprime.split('\t');
    // After the print the page's title is given back.
    const titreApres = await attendreQue(() => {
      const t = s.lignes.filter((l) => l.startsWith('TITRE\t')).pop();
      return t && !t.startsWith('TITRE\tDEVIS_') ? t.slice(6) : null;
    }, 10000, 'titre rendu après impression', s);
    // after-print reached the page once.
    await attendre(2500);
    assert.equal(ligneEssai(s, 'imprime').length, 1, 'un seul after-print');
    if (dialogue) return { nom, orientation, boites: Number(pages), titre, titreApres };
    const fichiers = fs.readdirSync(path.join(m, 'pdf'));
    const pdf = lirePdf(path.join(m, 'pdf', fichiers[0]));
    fs.mkdirSync(SORTIES, { recursive: true });
    fs.copyFileSync(path.join(m, 'pdf', fichiers[0]), path.join(SORTIES, `impression-${orientation}.pdf`));
    return { nom, orientation, fichiers, boites: Number(pages), titre, titreApres, pdf };
  } finally {
    s.p.kill('SIGUSR1');
    const fin = await finDans(s, 10000);
    if (!fin) s.p.kill('SIGKILL');
    fs.rmSync(m, { recursive: true, force: true, maxRetries: 10 });
  }
}


function verifierFeuilles(r) {
  assert.ok(r.boites >= 4, `boîtes de page : ${r.boites}`);
  assert.equal(r.pdf.nb, r.boites, 'une feuille par boîte de page');
  for (const [k, texte] of r.pdf.pages.entries()) {
    const lignes = lignesNonVides(texte);
    assert.equal(lignes[lignes.length - 1], `Page ${k + 1} / ${r.pdf.nb}`, `pied de la feuille ${k + 1}`);
  }
  assert.match(r.pdf.pages[0], /DEVIS N° 03\/092026/);
}

async function fenetreDe(s, nom) {
  return attendreQue(() => {
    const x = spawnSync('xdotool', ['search', '--onlyvisible', '--pid', String(s.p.pid), '--name', nom], { encoding: 'utf8' });
    return x.stdout.trim().split('\n').filter(Boolean)[0];
  }, 15000, `fenêtre ${nom}`, s);
}

async function ctrlP(s) {
  const fenetre = await fenetreDe(s, '^QUILVOR$');
  execFileSync('xdotool', ['windowfocus', '--sync', fenetre]);
  execFileSync('xdotool', ['key', '--clearmodifiers', 'ctrl+p']);
}

test('Ctrl+P imprime le devis client : une feuille A4 portrait par boîte de page, PDF nommé d’après le titre', { skip: !disponible, timeout: delai(180000) }, async () => {
  const compte = await compteAvecDevis('portrait@impression.fr');
  const r = await imprimer(compte, {
    parBouton: false,
    declencher: ctrlP,
  });
  assert.equal(r.titre, 'DEVIS_BATI-SUD_03-092026');
  assert.equal(r.nom, 'DEVIS_BATI-SUD_03-092026');
  assert.deepEqual(r.fichiers, ['DEVIS_BATI-SUD_03-092026.pdf']);
  assert.equal(r.orientation, 'portrait');
  assert.ok(Math.abs(r.pdf.largeur - 595.28) < 1 && Math.abs(r.pdf.hauteur - 841.89) < 1, `${r.pdf.largeur} x ${r.pdf.hauteur}`);
  verifierFeuilles(r);
  assert.doesNotMatch(r.titreApres, /^DEVIS_/);
});

test('l’entrée d’impression d’un devis réglé en paysage donne des feuilles A4 paysage', { skip: !disponible, timeout: delai(180000) }, async () => {
  const compte = await compteAvecDevis('paysage@impression.fr', { devis: 'paysage' });
  const r = await imprimer(compte, { parBouton: true });
  assert.equal(r.titre, 'DEVIS_BATI-SUD_03-092026');
  assert.deepEqual(r.fichiers, ['DEVIS_BATI-SUD_03-092026.pdf']);
  assert.equal(r.orientation, 'paysage');
  assert.ok(Math.abs(r.pdf.largeur - 841.89) < 1 && Math.abs(r.pdf.hauteur - 595.28) < 1, `${r.pdf.largeur} x ${r.pdf.hauteur}`);
  verifierFeuilles(r);
  assert.doesNotMatch(r.titreApres, /^DEVIS_/);
});

test('dialogue d’impression annulé : la page reçoit son after-print et reprend son titre', { skip: !disponible, timeout: delai(180000) }, async () => {
  const compte = await compteAvecDevis('annule@impression.fr');
  const r = await imprimer(compte, {
    parBouton: false,
    dialogue: true,
    declencher: async (s) => {
      await ctrlP(s);
      // The program's print dialog, over the window; closed without printing.
      const dialogue = await attendreQue(() => {
        const x = spawnSync('xdotool', ['search', '--onlyvisible', '--pid', String(s.p.pid), '--name', '.'], { encoding: 'utf8' });
        return x.stdout.trim().split('\n').filter(Boolean).find((id) =>
          spawnSync('xdotool', ['getwindowname', id], { encoding: 'utf8' }).stdout.trim() !== 'QUILVOR');
      }, 15000, 'dialogue d’impression', s);
      execFileSync('xdotool', ['windowfocus', '--sync', dialogue]);
      execFileSync('xdotool', ['key', 'Escape']);
    },
  });
  assert.equal(r.nom, 'DEVIS_BATI-SUD_03-092026');
  assert.equal(r.titre, 'DEVIS_BATI-SUD_03-092026');
  assert.ok(r.boites >= 4);
  assert.doesNotMatch(r.titreApres, /^DEVIS_/);
});
