// Amounts of the quote list stay on one line whatever widens the other
// columns (a long object without a break, a long client, a lock badge),
// and the list still fits its frame, at the desktop window's smallest
// width and at a common laptop width.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { demarrerService } from '../../support/service-local.mjs';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import {
  nouveauContexte, ouvrirPage, creerCompte, inviterCollegue, seConnecter, api, documentDevis, ecrireDevis,
} from './outils.mjs';

let service, navigateur;
before(async () => { service = await demarrerService(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await service?.arreter(); });

const avecResume = (doc, totalHT) => ({ ...doc, resume: { totalHT, montantTVA: totalHT / 5, totalTTC: totalHT * 1.2, lignes: 1 } });

async function collegueConnecte(admin) {
  const tmp = await inviterCollegue(service, admin, { email: 'collegue@montants.fr', nom: 'Camille Durand-Lefèvre' });
  const appel = (cible, corps) => fetch(service.cognitoEndpoint, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-amz-json-1.1', 'X-Amz-Target': 'AWSCognitoIdentityProviderService.' + cible },
    body: JSON.stringify({ ClientId: service.clientId, ...corps }),
  }).then((r) => r.json());
  const defi = await appel('InitiateAuth', { AuthFlow: 'USER_PASSWORD_AUTH', AuthParameters: { USERNAME: 'collegue@montants.fr', PASSWORD: tmp } });
  await appel('RespondToAuthChallenge', { ChallengeName: 'NEW_PASSWORD_REQUIRED', Session: defi.Session,
    ChallengeResponses: { USERNAME: 'collegue@montants.fr', NEW_PASSWORD: 'Collegue-2024-ok' } });
  return seConnecter(service, 'collegue@montants.fr', 'Collegue-2024-ok');
}

test('montants de la liste : jamais coupés, la liste tient dans son cadre', async () => {
  const admin = await creerCompte(service, { email: 'chef@montants.fr', nom: 'Chef', societe: 'Montants BTP' });
  const collegue = await collegueConnecte(admin);
  const devis = [
    ['2026-1', 'Client '.repeat(8), 'Rénovation'.repeat(6), 120],
    ['2026-2', 'SCI Les Jardins', 'Extension ' + 'x'.repeat(55), 2376],
    ['2026-3', 'Mairie', 'Groupe scolaire', 1234567.89],
  ];
  const ids = [];
  for (const [numero, client, objet, total] of devis) {
    const id = crypto.randomUUID();
    ids.push(id);
    await ecrireDevis(service, admin.jetons, id, avecResume(documentDevis({ numero, client, objet, statut: 'envoye' }), total));
  }
  // A colleague holds the first quote's lock: its badge widens the status column.
  assert.ok((await api(service, collegue, 'POST', `/projets/${ids[0]}/verrou`)).status < 300);

  for (const largeur of [1100, 1366]) {
    const contexte = await nouveauContexte(navigateur, service, { jetons: admin.jetons, viewport: { width: largeur, height: 800 } });
    const page = await ouvrirPage(contexte, service);
    await page.waitForSelector('.qe-table-devis .qe-pill-verrou');
    const mesure = await page.evaluate(() => {
      const lignes = (td) => {
        const r = document.createRange();
        r.selectNodeContents(td);
        return new Set([...r.getClientRects()].filter((x) => x.width > 0).map((x) => Math.round(x.top))).size;
      };
      const cadre = document.querySelector('.qe-table-devis').closest('.qe-table-cadre');
      return {
        montants: [...document.querySelectorAll('.qe-table-devis tbody td.qe-num')]
          .filter((td) => td.offsetParent !== null).map((td) => ({ texte: td.textContent, lignes: lignes(td) })),
        deborde: cadre.scrollWidth - cadre.clientWidth,
      };
    });
    assert.equal(mesure.montants.length, 9, JSON.stringify(mesure));
    for (const m of mesure.montants) assert.equal(m.lignes, 1, `${largeur} px : « ${m.texte} » sur ${m.lignes} lignes`);
    assert.ok(mesure.montants.some((m) => /1\u202F234\u202F567,89/.test(m.texte)), JSON.stringify(mesure.montants));
    assert.ok(mesure.deborde <= 1, `${largeur} px : la liste déborde de ${mesure.deborde} px`);
    assert.deepEqual(page.erreurs, []);
    await contexte.close();
  }
});
