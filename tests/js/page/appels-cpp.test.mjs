// The invokers of the page's bound C++ functions (src/page/appels-cpp.js),
// loaded as the toolchain loads a library, with stand-in wire types: a text
// argument is "allocated" on the way in and must be freed exactly once, even
// when the C++ side calls the same function again before returning (an event
// dispatched synchronously from inside an event handler).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import vm from 'node:vm';

const SOURCE = new URL('../../../src/page/appels-cpp.js', import.meta.url);

function chargerBibliotheque() {
  const bibliotheque = {};
  const contexte = {
    LibraryManager: { library: bibliotheque },
    mergeInto: (cible, ajouts) => Object.assign(cible, ajouts),
  };
  vm.runInNewContext(fs.readFileSync(SOURCE, 'utf8'), contexte);
  // What the toolchain's library gives the invoker.
  const runDestructors = (d) => {
    while (d.length) {
      const ptr = d.pop();
      const del = d.pop();
      del(ptr);
    }
  };
  const throwBindingError = (m) => { throw new Error(m); };
  const fabrique = new Function('runDestructors', 'throwBindingError',
    'return ' + bibliotheque.$craftInvokerFunction.toString())(runDestructors, throwBindingError);
  return { bibliotheque, fabrique };
}

// A heap of numbered blocks: allocation, and a free that refuses a block
// already freed or never allocated.
function tas() {
  let suivant = 1;
  const vivants = new Map();
  const erreurs = [];
  return {
    vivants, erreurs,
    allouer(texte) { const p = suivant++; vivants.set(p, texte); return p; },
    liberer(p) { if (!vivants.delete(p)) erreurs.push('libération de ' + p + ' déjà libéré'); },
  };
}

const VIDE = { name: 'void', fromWireType: () => undefined };

test('un appel qui revient dans la même fonction : chaque texte libéré une fois, chacun lu par son appel', () => {
  const cas = [
    // A text with its own destructor (std::string), and a value without one
    // (cleaned through the destructors list).
    { nom: 'destructeur propre', avecPile: false },
    { nom: 'liste de destructeurs', avecPile: true },
  ];
  for (const { nom, avecPile } of cas) {
    const { fabrique } = chargerBibliotheque();
    const t = tas();
    const texte = {
      name: 'std::string',
      toWireType: (destructors, v) => {
        const p = t.allouer(v);
        if (avecPile) destructors.push((x) => t.liberer(x), p);
        return p;
      },
      destructorFunction: avecPile ? undefined : (p) => t.liberer(p),
    };
    const objet = { name: 'emscripten::val', toWireType: (_d, v) => v, destructorFunction: null };
    const lus = [];
    let invocateur;
    // The C++ side: reads its text, and for a click dispatches a nested event.
    const cote = (fn, pType, ev) => {
      lus.push(t.vivants.get(pType) + ':' + ev.cible);
      if (ev.cible === 'bouton') invocateur('click', { cible: 'lien' });
      lus.push(t.vivants.get(pType) + ':' + ev.cible + ':fin');
    };
    invocateur = fabrique('surEvenement', [VIDE, null, texte, objet], null, cote, 7);
    invocateur('click', { cible: 'bouton' });
    invocateur('change', { cible: 'champ' });
    assert.deepEqual(t.erreurs, [], nom);
    assert.equal(t.vivants.size, 0, nom + ' : aucun texte laissé');
    assert.deepEqual(lus, ['click:bouton', 'click:lien', 'click:lien:fin', 'click:bouton:fin', 'change:champ',
      'change:champ:fin'], nom);
  }
});

test('valeur rendue, méthode d\'une classe et nombre d\'arguments vérifié', () => {
  const { fabrique } = chargerBibliotheque();
  const t = tas();
  const texte = { name: 'std::string', toWireType: (_d, v) => t.allouer(v), destructorFunction: (p) => t.liberer(p) };
  const soi = { name: 'Classe', toWireType: (_d, v) => v.ptr, destructorFunction: null };
  const entier = { name: 'int', fromWireType: (x) => x * 2 };
  const methode = fabrique('Classe.longueur', [entier, soi, texte], { name: 'Classe' },
    (fn, ptrSoi, p) => fn + ptrSoi + t.vivants.get(p).length, 100);
  assert.equal(methode.call({ ptr: 10 }, 'abcd'), (100 + 10 + 4) * 2);
  assert.equal(t.vivants.size, 0);
  assert.throws(() => methode.call({ ptr: 10 }), /Classe\.longueur called with 0 arguments, expected 1 args!/);
});
