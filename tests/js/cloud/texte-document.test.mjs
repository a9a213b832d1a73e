// The document's own text inside the service's answer to a quote's read: it
// must be exactly the document or nothing (the editor then opens the parsed
// document), whatever the document holds.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { texteDocument } from '../../../src/cloud/stockage-cloud.js';
import { creerStockage } from '../../../src/cloud/stockage.js';

const reponse = (data, version = '"v1"', verrou = null) =>
  '{"data":' + JSON.stringify(data) + ',"version":' + JSON.stringify(version) + ',"verrou":' + JSON.stringify(verrou) + '}';

test('le texte du document tel que le service l\'envoie, quoi qu\'il contienne', () => {
  const documents = [
    { objet: 'Villa', sections: [] },
    // keys and texts that look like the answer's own members
    { version: 3, verrou: { nom: 'x' }, a: { b: 1, version: '"v1"' } },
    { objet: ',"version":"v1","verrou":null}', note: '\\",\\"version\\":' },
    [1, { version: 2 }, ',"version":'],
    'un texte',
    null,
    { data: { data: 1 }, 'é—²': '\u2028\ud83d\ude00' },
  ];
  for (const data of documents) {
    const texte = reponse(data);
    const lu = texteDocument(texte, JSON.parse(texte));
    assert.equal(lu, JSON.stringify(data), texte);
  }
});

test('une autre disposition de la réponse ne donne pas de texte', () => {
  const cas = [
    // the lock holds a "version" of its own: its member is the last one
    reponse({ objet: 'A' }, '"v1"', { nom: 'Marc', version: 2 }),
    // members in another order, spaces, another member, version missing
    '{"version":"v1","data":{"objet":"A"},"verrou":null}',
    '{ "data":{"objet":"A"},"version":"v1","verrou":null}',
    '{"data":{"objet":"A"},"version":"v1","verrou":null,"autre":1}',
    '{"data":{"objet":"A"},"verrou":null}',
    '{"data":{"objet":"A"},"autre":{"version":"v1","verrou":null}}',
  ];
  for (const texte of cas) assert.equal(texteDocument(texte, JSON.parse(texte)), undefined, texte);
  // spaces inside the document's own text belong to it
  assert.equal(texteDocument('{"data": {"objet":"A"} ,"version":"v1","verrou":null}',
    { data: { objet: 'A' }, version: 'v1', verrou: null }), ' {"objet":"A"} ');
  // a text that disagrees with the parsed answer given beside it
  assert.equal(texteDocument(reponse({ objet: 'A' }), JSON.parse(reponse({ objet: 'A' }, '"v2"'))), undefined);
  assert.equal(texteDocument(undefined, {}), undefined);
});

test('lecture d\'un devis : le texte du document, gardé pour une lecture conditionnelle', async () => {
  const data = { objet: 'Villa — été', sections: [{ id: 'a', lignes: [] }] };
  const reponses = [[200, reponse(data, '"v7"'), { ETag: '"v7"' }], [304, null, { ETag: '"v7"' }]];
  const fetch = async () => {
    const [status, corps, entetes] = reponses.shift();
    return new Response(corps, { status, headers: entetes });
  };
  const auth = { jetonId: async () => 'j', rafraichir: async () => 'j' };
  const s = creerStockage({ config: { apiUrl: 'http://service.test/api', cognito: {} }, auth, fetch });
  const lu = await s.projets.lire('d1');
  assert.equal(lu.texte, JSON.stringify(data));
  assert.deepEqual(lu.data, data);
  lu.data.objet = 'changé par l\'appelant';
  const relu = await s.projets.lire('d1');
  assert.equal(relu.nonModifie, true);
  assert.deepEqual(relu.data, data);
  assert.equal(relu.texte, JSON.stringify(data));
});
