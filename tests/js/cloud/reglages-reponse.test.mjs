// The settings' answer (UTF-8 bytes) split into each value's own bytes
// without decoding or reading the values: the same values as a whole read
// gives, or nothing when the answer is laid out otherwise.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { decouperReglages } from '../../../src/cloud/stockage-cloud.js';

const utf8 = (t) => new TextEncoder().encode(t);
const texte = (o) => new TextDecoder().decode(o);
const lecture = (d) => ({ items: Object.fromEntries(d.items.map(([k, o]) => [k, JSON.parse(texte(o))])), versions: d.versions });

test('réponse des réglages découpée : chaque valeur telle qu’envoyée, les mêmes valeurs qu’une lecture entière', () => {
  const cas = [
    ['vide', '{"items":{},"versions":{}}'],
    ['sans versions', '{"items":{"a":1}}'],
    ['scalaires', '{"items":{"n":-1.5e3,"v":true,"f":false,"z":null,"s":"x"},"versions":{"n":"r-1"}}'],
    ['chaînes piégées', String.raw`{"items":{"a\"}":"fin\\","b":"\"{[","c":{"d":"}]\\\"","e":["]","}"]}},"versions":{"a\"}":"r-2"}}`],
    ['imbriqués', '{"items":{"base":{"F":[{"code":"F001","pu":12.5,"t":[[],{}]}],"M":[]},"l":[1,[2,[3]]]},"versions":{"base":"r-3","l":"r-4"}}'],
    ['blancs', ' {\n "items" : { "a" : [ 1 , 2 ] ,\t"b" : { } } ,\r\n "versions" : { "a" : "r-5" } } '],
    ['unicode', '{"items":{"é€":"\\u00e9 — ünï","😀":{"k":"😀"}},"versions":{}}'],
    ['clé répétée', '{"items":{"a":1,"a":2},"versions":{}}'],
  ];
  for (const [nom, reponse] of cas) {
    const d = decouperReglages(utf8(reponse));
    assert.ok(d, nom);
    const entier = JSON.parse(reponse);
    assert.deepEqual(lecture(d), { items: entier.items, versions: entier.versions ?? {} }, nom);
    for (const [, o] of d.items) assert.ok(reponse.includes(texte(o)), nom + ' : tel quel ' + texte(o));
  }
  const d = decouperReglages(utf8('{"items":{"b":{ "x" : "é" }},"versions":{}}'));
  assert.deepEqual(d.items.map(([k, o]) => [k, texte(o)]), [['b', '{ "x" : "é" }']]);
});

test('réponse des réglages autrement faite : rien de découpé (elle est alors lue entière)', () => {
  const cas = [
    ['pas du texte', undefined],
    ['vide', ''],
    ['autre membre d’abord', '{"versions":{},"items":{}}'],
    ['membre en plus', '{"items":{},"versions":{},"autre":1}'],
    ['items pas un record', '{"items":[1],"versions":{}}'],
    ['tronquée dans une valeur', '{"items":{"a":{"b":[1,2'],
    ['tronquée dans une chaîne', '{"items":{"a":"abc'],
    ['deux-points manquant', '{"items":{"a" 1},"versions":{}}'],
    ['virgule finale', '{"items":{"a":1,},"versions":{}}'],
    ['suite après la fin', '{"items":{"a":1}} x'],
    ['liste', '[{"items":{}}]'],
  ];
  for (const [nom, reponse] of cas) assert.equal(decouperReglages(reponse === undefined ? reponse : utf8(reponse)), undefined, nom);
  assert.equal(decouperReglages('{"items":{},"versions":{}}'), undefined, 'un texte, pas des octets');
});
