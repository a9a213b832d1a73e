// The keyboard in a window of the page, in the real shell under Xvfb: the
// real page, signed in against the local service, opens a quote and its
// line's breakdown window; keys typed through the X server (xdotool) go
// round inside the window, Tab and Shift+Tab many times, a character typed
// lands in the window and never in the quote behind it, and Escape closes
// the window. (WebKitGTK names the key of Shift+Tab "Unidentified": only its
// code says Tab.)
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync, execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { attendre, lancer, attendreQue, finDans } from '../support/coquille-processus.mjs';
import { ouvertureSession, environnementEssai, ligneEssai } from '../support/coquille-session.mjs';
import { demarrerService, BINAIRE_SERVICE } from '../support/service-local.mjs';
import { creerCompte, api, ecrireDevis } from '../browser/loader/outils.mjs';
import { SOCIETE } from '../support/devis-imprime.mjs';
import { DEVIS_CLAVIER } from '../support/devis-clavier.mjs';

const racine = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const build = path.resolve(racine, process.env.QV_BUILD || 'build');
const dist = path.resolve(racine, process.env.QV_DIST || 'dist');
const ESSAI = path.join(build, 'native/desktop/quilvor-essai');
const disponible = fs.existsSync(ESSAI) && fs.existsSync(BINAIRE_SERVICE) && !!process.env.DISPLAY;

let service;
before(async () => {
  if (!disponible) return;
  service = await demarrerService({ dist });
});
after(async () => { await service?.arreter(); });

// Once the quote is open, the breakdown window of its first line; then,
// after each key released, what the page is: whether focus is inside the
// window, whether the window is open, and the quote behind it (the fields
// of the editor and the quote's texts outside the breakdown).
function scriptEssai(compte) {
  return `(() => {
  ${ouvertureSession(compte.jetons, compte.id)}
  const derriere = () => {
    const champs = Array.from(document.querySelectorAll('#editeur input, #editeur textarea, #editeur select'), (c) => c.value);
    const doc = QUILVOR_APP.etat();
    const lignes = doc.sections.map((s) => s.lignes.map((l) => [l.designation, l.unite, l.quantite, l.pu]));
    return JSON.stringify([champs, lignes, doc.clientNom, doc.objet]);
  };
  const etat = () => {
    const h = document.getElementById('modalContainer');
    return JSON.stringify({
      ouverte: !!document.getElementById('sdOverlay'),
      dedans: !!document.activeElement && h.contains(document.activeElement),
      actif: document.activeElement ? document.activeElement.tagName + '#' + document.activeElement.id + '.' + document.activeElement.className : '',
      derriere: derriere(),
    });
  };
  const minuterie = setInterval(() => {
    const ecrans = document.getElementById('quilvor-ecrans');
    if (document.documentElement.dataset.quilvor !== 'pret' || !window.QUILVOR || !QUILVOR.courant || (ecrans && !ecrans.hidden)) return;
    const bouton = document.querySelector('#sectionsContainer [data-action="openSousDetail"]');
    if (!bouton) return;
    clearInterval(minuterie);
    bouton.focus();
    bouton.click();
    const pret = setInterval(() => {
      if (!document.getElementById('sdOverlay') || !document.getElementById('modalContainer').contains(document.activeElement)) return;
      clearInterval(pret);
      document.addEventListener('keyup', (e) => console.log('ESSAI touche\\t' + e.key + '\\t' + etat()), true);
      console.log('ESSAI ouverte\\t' + etat());
    }, 100);
  }, 200);
})();`;
}

const touches = (s) => ligneEssai(s, 'touche').map((l) => {
  const i = l.indexOf('\t');
  return { touche: l.slice(0, i), ...JSON.parse(l.slice(i + 1)) };
});

test('fenêtre de sous-détail : Tab et Maj+Tab tournent dedans, un caractère tapé n’atteint pas le devis derrière, Échap la ferme',
  { skip: !disponible, timeout: 180000 }, async () => {
    const compte = await creerCompte(service, { email: 'clavier@bureau.fr', nom: 'Chef', societe: 'Bâti Sud' });
    const r = await api(service, compte.jetons, 'PUT', '/reglages/quilvor_societe_v1', { valeur: SOCIETE });
    assert.ok(r.status < 300, `réglage : ${r.status}`);
    compte.id = crypto.randomUUID();
    await ecrireDevis(service, compte.jetons, compte.id, DEVIS_CLAVIER);

    const m = fs.mkdtempSync(path.join(os.tmpdir(), 'quilvor-clavier-'));
    fs.writeFileSync(path.join(m, 'essai.js'), scriptEssai(compte));
    const env = environnementEssai(m, path.join(m, 'essai.js'), service);
    const s = lancer(ESSAI, env);
    try {
      const depart = JSON.parse(await attendreQue(() => ligneEssai(s, 'ouverte')[0], 90000, 'fenêtre de sous-détail ouverte', s));
      assert.equal(depart.dedans, true);
      const fenetre = await attendreQue(() => {
        const x = spawnSync('xdotool', ['search', '--onlyvisible', '--pid', String(s.p.pid), '--name', '^QUILVOR$'], { encoding: 'utf8' });
        return x.stdout.trim().split('\n').filter(Boolean)[0];
      }, 15000, 'fenêtre QUILVOR', s);
      execFileSync('xdotool', ['windowfocus', '--sync', fenetre]);
      // Each key waits for the page's answer to the one before it.
      const taper = async (touche) => {
        const n = touches(s).length;
        execFileSync('xdotool', ['key', '--clearmodifiers', touche]);
        await attendreQue(() => touches(s).length > n, 10000, `réponse de la page à ${touche}`, s);
        return touches(s)[n];
      };
      for (const [touche, fois] of [['Tab', 25], ['shift+Tab', 25]]) {
        for (let i = 1; i <= fois; i++) {
          const t = await taper(touche);
          assert.equal(t.dedans, true, `${touche} n° ${i} : le focus a quitté la fenêtre (${t.actif} )`);
          assert.equal(t.ouverte, true);
          assert.equal(t.derriere, depart.derriere, `${touche} n° ${i} : le devis derrière a changé`);
        }
      }
      const neuf = await taper('9');
      assert.equal(neuf.dedans, true, `après le « 9 », focus sur ${neuf.actif}`);
      assert.equal(neuf.derriere, depart.derriere, 'le « 9 » tapé a changé le devis derrière la fenêtre');
      const echap = await taper('Escape');
      assert.equal(echap.ouverte, false, 'Échap ferme la fenêtre');
      assert.equal(echap.derriere, depart.derriere);
    } finally {
      s.p.kill('SIGUSR1');
      const fin = await finDans(s, 10000);
      if (!fin) s.p.kill('SIGKILL');
      fs.rmSync(m, { recursive: true, force: true });
    }
  });
