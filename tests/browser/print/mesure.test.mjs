// Measuring for pagination in the editor's page: printing a 600-line quote
// measures everything in one box laid out once, and every group of rows
// measures exactly what it measures alone in the body of its table (the
// way it was measured one layout per group), to the fraction of a pixel.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';

let serveur, navigateur;
before(async () => {
  serveur = await demarrerPageEditeur();
  navigateur = await lancerNavigateur();
});
after(async () => {
  await navigateur?.close();
  await serveur?.fermer();
});

test('devis de 600 lignes : une seule boîte de mesure, hauteur de chaque groupe identique à sa mesure seul', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  const r = await page.evaluate(() => {
    const app = window.QUILVOR_APP;
    const doc = JSON.parse(JSON.stringify(app.serializeState()));
    let id = 1000;
    doc.remise = '5';
    doc.sections = [];
    for (let s = 0; s < 30; s++) {
      const lignes = [];
      for (let l = 0; l < 20; l++) {
        lignes.push({ id: 'id' + (++id), unite: 'm²', quantite: String((l % 7) + 1.25).replace('.', ','), pu: String(10 + l * 3.5),
          sousDetail: null, designation: l % 5 === 2
            ? `Ouvrage ${s + 1}.${l + 1} : fourniture et pose selon les règles de l'art, y compris toutes sujétions de mise en œuvre, nettoyage, protection des ouvrages voisins et évacuation des gravats en décharge agréée`
            : `Ouvrage ${s + 1}.${l + 1} — ${'maçonnerie '.repeat(l % 4)}` });
      }
      doc.sections.push({ id: 'id' + (++id), numero: s + 1, titre: `Lot ${s + 1} ${'Gros œuvre '.repeat(s % 3)}`,
        tvaRate: s % 2 ? '10' : null, tvaMotif: '', blocId: null, lignes });
    }
    app.loadFromData(doc);

    // What the measuring writes and reads.
    const boites = [];
    const lus = [];
    const attacher = Node.prototype.appendChild;
    const rect = Element.prototype.getBoundingClientRect;
    Node.prototype.appendChild = function (e) {
      if (this === document.body && e.classList?.contains('pv-page')) boites.push(e);
      return attacher.call(this, e);
    };
    Element.prototype.getBoundingClientRect = function () {
      const h = rect.call(this);
      if (this.tagName === 'TBODY' && boites.at(-1)?.contains(this)) {
        const table = this.closest('table');
        lus.push({ classe: table.className, thead: table.tHead ? table.tHead.outerHTML : '', groupe: this.innerHTML, h: h.height });
      }
      return h;
    };
    try {
      window.QUILVOR_MODULE.renderPrintView();
    } finally {
      Node.prototype.appendChild = attacher;
      Element.prototype.getBoundingClientRect = rect;
    }
    const largeur = boites[0].style.width;

    // Each group alone in the body of its table, one layout per group.
    const boite = document.createElement('div');
    boite.className = 'pv-page';
    boite.style.cssText = `position:absolute;left:-99999px;top:0;width:${largeur};min-height:0;padding:0;margin:0;visibility:hidden;break-after:auto;`;
    document.body.appendChild(boite);
    let ecart = 0;
    for (const l of lus) {
      boite.innerHTML = `<table class="${l.classe}" style="width:100%">${l.thead}<tbody></tbody></table>`;
      const corps = boite.querySelector('tbody');
      corps.innerHTML = l.groupe;
      ecart = Math.max(ecart, Math.abs(corps.getBoundingClientRect().height - l.h));
    }
    boite.remove();
    return { boites: boites.length, groupes: lus.length, ecart, largeur, feuilles: document.querySelectorAll('#printView .pv-page').length,
      hauteurs: new Set(lus.map((l) => l.h)).size };
  });
  assert.equal(r.boites, 1, 'une seule boîte de mesure');
  // 600 lines, 30 lot bands, the totals.
  assert.ok(r.groupes >= 630, `groupes mesurés : ${r.groupes}`);
  assert.ok(r.hauteurs >= 3, 'des lignes de plusieurs hauteurs');
  assert.equal(r.largeur, '170mm');
  assert.ok(r.feuilles > 15, `feuilles : ${r.feuilles}`);
  assert.equal(r.ecart, 0);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});
