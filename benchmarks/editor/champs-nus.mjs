#!/usr/bin/env node
// Typing among many text fields in a bare page with no code of the editor:
// lots of table rows of inputs like the editor's, in a few variants of
// attributes and styles, to see what makes the engine's own editing of a
// field grow with the number of fields in the page. Real keys ('7' then
// Backspace) typed in a field in the middle of the page; timed from keydown
// to the input event (the engine's editing) and from there to a layout.
//   node benchmarks/editor/champs-nus.mjs [--moteurs webkit,chromium] [--lots 1000] [--frappes 20] [variante ...]
import { lancerWebKit } from '../support/webkit.mjs';

const args = process.argv.slice(2);
const option = (nom, defaut) => {
  const i = args.indexOf(nom);
  return i >= 0 ? args.splice(i, 2)[1] : defaut;
};
const moteurs = option('--moteurs', 'webkit').split(',');
const lots = Number(option('--lots', 1000));
const frappes = Number(option('--frappes', 20));
const VARIANTES = ['base', 'peu', 'spellcheck', 'autocomplete', 'formulaire', 'readonly', 'inert', 'ariahidden',
  'contain', 'cv', 'textarea', 'sansattributs', 'disabled', 'sansinput', 'horsdom',
  'flex', 'paint', 'layout', 'overflow', 'relative', 'willchange', 'isolation', 'content', 'isoflex', 'isoligne', 'isochamp', 'editeur', 'editeuriso', 'editeursanscv', 'cviso', 'cache', 'boutons', 'sansinputflex', 'sansinputcv', 'sansinputcvflex'];
const variantes = args.length ? args : VARIANTES;

function construire({ variante, lots }) {
  const n = variante === 'peu' ? 1 : lots;
  const attr = {
    spellcheck: ' spellcheck="false"', autocomplete: ' autocomplete="off" autocorrect="off" autocapitalize="off"',
  }[variante] || '';
  const champ = (role, v) => variante === 'textarea'
    ? `<textarea rows="1"${attr}>${v}</textarea>`
    : variante === 'sansattributs' ? `<input type="text" value="${v}">`
    : `<input type="text" data-role="ligne" data-field="${role}" data-sec="s" data-line="l" value="${v}"${attr}>`;
  const cible = Math.floor(n / 2);
  let h = variante === 'formulaire' ? '<form>' : '';
  for (let s = 0; s < n; s++) {
    const loin = s !== cible;
    const marque = loin && variante === 'cache' ? ' style="display:none"' : loin && variante === 'inert' ? ' inert' : loin && variante === 'ariahidden' ? ' aria-hidden="true"' : '';
    const style = ' style="' + ({
      contain: 'contain:strict;height:700px', cv: 'content-visibility:auto;contain-intrinsic-size:auto 700px',
      paint: 'contain:paint', layout: 'contain:layout', overflow: 'overflow:hidden', relative: 'position:relative',
      willchange: 'will-change:transform', isolation: 'isolation:isolate', isoflex: 'isolation:isolate',
      editeur: 'border:1px solid #ccc;border-radius:8px;overflow:clip;content-visibility:auto;contain-intrinsic-height:auto 700px',
      editeuriso: 'border:1px solid #ccc;border-radius:8px;overflow:clip;content-visibility:auto;contain-intrinsic-height:auto 700px;isolation:isolate',
      editeursanscv: 'border:1px solid #ccc;border-radius:8px;overflow:clip',
      cviso: 'content-visibility:auto;contain-intrinsic-size:auto 700px;isolation:isolate',
      sansinputcv: 'content-visibility:auto;contain-intrinsic-size:auto 700px',
      sansinputcvflex: 'content-visibility:auto;contain-intrinsic-size:auto 700px', isoligne: 'isolation:isolate', content: 'contain:content',
    }[variante] || '') + '"';
    h += `<div class="section"${marque}${marque.includes('style') ? '' : style}><div>N° ${champ('n', s)}${champ('t', 'Lot ' + s)}${champ('tva', '20')}</div><table><tbody>`;
    for (let l = 0; l < 20; l++) {
      if (loin && variante === 'boutons') {
        h += `<tr><td>${l}</td><td><span>Ouvrage ${s}.${l} — maçonnerie</span></td><td><span>m²</span></td><td><span>1,5</span></td><td><span>${10 + l}</span></td><td>12,00</td><td><button type="button">🧮</button></td><td><button type="button">×</button></td></tr>`;
      } else if (loin && variante.startsWith('sansinput')) {
        h += `<tr><td>${l}</td><td><span>Ouvrage ${s}.${l} — maçonnerie</span></td><td><span>m²</span></td><td><span>1,5</span></td><td><span>${10 + l}</span></td><td>12,00</td></tr>`;
      } else {
        h += `<tr><td>${l}</td><td>${champ('designation', `Ouvrage ${s}.${l} — maçonnerie`)}</td><td>${champ('unite', 'm²')}</td>` +
          `<td>${champ('quantite', '1,5')}</td><td>${champ('pu', String(10 + l))}</td><td>12,00</td></tr>`;
      }
    }
    h += '</tbody></table></div>';
  }
  if (variante === 'formulaire') h += '</form>';
  const conteneur = variante === 'isoligne' ? 'tr{isolation:isolate}' : variante === 'isochamp' ? 'input{isolation:isolate}' : ['flex', 'isoflex', 'sansinputflex', 'sansinputcvflex', 'editeur', 'editeuriso', 'editeursanscv'].includes(variante) ? 'body{display:flex;flex-direction:column}' : '';
  document.body.innerHTML = '<style>' + conteneur + 'input{font:13px sans-serif;padding:4px;border:1px solid #ccc} td{padding:2px}</style>' + h;
  const sections = document.querySelectorAll('.section');
  const lot = sections[cible];
  if (variante === 'readonly' || variante === 'disabled') {
    for (const c of document.querySelectorAll('input')) if (!lot.contains(c)) c[variante === 'readonly' ? 'readOnly' : 'disabled'] = true;
  }
  if (variante === 'horsdom') {
    // The far lots kept in a detached fragment: the same fields, not in the page.
    const garde = document.createDocumentFragment();
    for (const s of sections) if (s !== lot) garde.appendChild(s);
    window.__garde = garde;
  }
  const c = lot.querySelectorAll('input,textarea')[7];
  c.scrollIntoView({ block: 'center' });
  c.focus();
  const m = window.__m = { r: [] };
  addEventListener('keydown', () => { m.t0 = performance.now(); }, true);
  addEventListener('input', () => {
    const t1 = performance.now();
    document.body.getBoundingClientRect();
    c.getBoundingClientRect();
    const t2 = performance.now();
    requestAnimationFrame(() => m.r.push({ edition: t1 - m.t0, miseEnPage: t2 - t1, image: performance.now() - m.t0 }));
  });
  return document.querySelectorAll('input,textarea').length;
}

const mediane = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
for (const moteur of moteurs) {
  const navigateur = moteur === 'webkit' ? await lancerWebKit()
    : await (await import('../../tests/support/navigateur.mjs')).lancerNavigateur();
  for (const variante of variantes) {
    const page = await navigateur.newPage({ viewport: { width: 1280, height: 900 } });
    await page.goto('about:blank');
    const champs = await page.evaluate(construire, { variante, lots });
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    for (let k = 0; k < frappes; k++) {
      for (const t of ['7', 'Backspace']) {
        const avant = await page.evaluate(() => window.__m.r.length);
        await page.keyboard.press(t);
        await page.waitForFunction((a) => window.__m.r.length > a, avant, { timeout: 30000 });
      }
    }
    const r = await page.evaluate(() => window.__m.r);
    const f = (k) => mediane(r.map((x) => x[k])).toFixed(1).padStart(6);
    console.log(`${moteur.padEnd(8)} ${variante.padEnd(14)} ${String(champs).padStart(6)} champs  édition ${f('edition')} ms` +
      `  mise en page ${f('miseEnPage')} ms  image ${f('image')} ms (médianes, ${r.length} frappes)`);
    await page.close();
  }
  await navigateur.close();
}
