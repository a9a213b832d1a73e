// A full drawing of the lots keeps the lots that did not change and makes
// the others like their new markup in place: the page shows exactly what a
// drawing from nothing shows, a field typed into without effect on the quote
// shows the quote's value again, and a lot written by other means is drawn
// again too.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

test('dessin complet : lots inchangés gardés, les autres refaits en place, comme un dessin à neuf', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url);
  const r = await page.evaluate(() => {
    const app = window.QUILVOR_APP;
    const doc = app.serializeState();
    doc.sections = [1, 2, 3].map((n) => ({
      id: 'lot' + n, numero: n, titre: 'Lot ' + n, tvaRate: null, tvaMotif: '', blocId: null,
      lignes: [1, 2].map((k) => ({ id: `l${n}${k}`, designation: `Ouvrage ${n}.${k}`, unite: 'm²', quantite: '2', pu: '10', sousDetail: null })),
    }));
    app.loadFromData(doc);
    const conteneur = document.getElementById('sectionsContainer');
    const lot = (id) => conteneur.querySelector(`.section[data-sec="${id}"]`);
    const aNeuf = () => {
      const garde = conteneur.innerHTML;
      conteneur.replaceChildren();
      app.renderAll();
      const neuf = conteneur.innerHTML;
      conteneur.innerHTML = garde;
      return neuf;
    };
    const r = {};
    // Nothing changed: every lot kept.
    const avant = [lot('lot1'), lot('lot2'), lot('lot3')];
    app.renderAll();
    r.tousGardes = [lot('lot1'), lot('lot2'), lot('lot3')].every((el, i) => el === avant[i]);
    // The second lot changed in the quote: only it is drawn again, in its
    // element.
    const doc2 = app.serializeState();
    doc2.sections[1].lignes[0].designation = 'Ouvrage modifié';
    doc2.sections[1].lignes[0].quantite = '5';
    app.loadFromData(doc2);
    r.premierGarde = lot('lot1') === avant[0];
    r.deuxiemeEnPlace = lot('lot2') === avant[1];
    r.troisiemeGarde = lot('lot3') === avant[2];
    r.designation = lot('lot2').querySelector('[data-field="designation"]').value;
    r.total = lot('lot2').querySelector('[data-role="lignetotal"]').textContent;
    const partiel = conteneur.innerHTML;
    r.commeANeuf = partiel === aNeuf();
    // A field changed on the page without reaching the quote: its lot is
    // drawn again and the field shows the quote's value again.
    const champ = lot('lot3').querySelector('[data-field="unite"]');
    champ.value = 'xx';
    const troisieme = lot('lot3');
    app.renderAll();
    r.champEnPlace = lot('lot3') === troisieme && lot('lot3').querySelector('[data-field="unite"]') === champ;
    r.unite = lot('lot3').querySelector('[data-field="unite"]').value;
    // A lot written by other means (without the key of its markup) is
    // drawn again, and has its key once more.
    const premier = lot('lot1');
    premier.outerHTML = premier.outerHTML;
    app.renderAll();
    r.autreCle = typeof lot('lot1').__qvCle === 'string';
    r.finCommeANeuf = conteneur.innerHTML === aNeuf();
    // A lot removed: the drawing matches the quote.
    const doc3 = app.serializeState();
    doc3.sections.splice(0, 1);
    app.loadFromData(doc3);
    r.lotsApresRetrait = Array.from(conteneur.querySelectorAll('.section'), (el) => el.dataset.sec);
    return r;
  });
  assert.deepEqual(r, {
    tousGardes: true, premierGarde: true, deuxiemeEnPlace: true, troisiemeGarde: true,
    designation: 'Ouvrage modifié', total: r.total, commeANeuf: true,
    champEnPlace: true, unite: 'm²', autreCle: true, finCommeANeuf: true,
    lotsApresRetrait: ['lot2', 'lot3'],
  });
  assert.match(r.total, /^50,00/);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});
