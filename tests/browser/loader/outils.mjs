// Helpers of the loader's browser tests: the page opened and its status
// line awaited, colleagues invited, quote documents; accounts and the
// page's context come from tests/support/comptes-service.mjs.
import { api, nouveauContexte } from '../../support/comptes-service.mjs';

// Accounts, tokens, the page's context and quotes written through the API
// are shared with the benchmarks (tests/support/comptes-service.mjs).
export {
  CLE_JETONS, FAUX_APP, MOT_DE_PASSE, api, creerCompte, ecrireDevis, nouveauContexte, seConnecter,
} from '../../support/comptes-service.mjs';

// Opens the page and collects console errors and uncaught exceptions.
export async function ouvrirPage(contexte, service) {
  const page = await contexte.newPage();
  const erreurs = [];
  page.on('pageerror', (e) => erreurs.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') erreurs.push(m.text()); });
  page.erreurs = erreurs;
  // The last answers of the service, to tell what a stuck wait was waiting for.
  const reseau = [];
  page.on('response', (r) => {
    const u = new URL(r.url());
    if (u.origin !== new URL(service.apiUrl).origin || !u.pathname.startsWith(new URL(service.apiUrl).pathname)) return;
    reseau.push(`${r.request().method()} ${u.pathname} ${r.status()}`);
    if (reseau.length > 20) reseau.shift();
  });
  page.on('requestfailed', (r) => {
    reseau.push(`${r.method()} ${new URL(r.url()).pathname} échec : ${r.failure()?.errorText}`);
    if (reseau.length > 20) reseau.shift();
  });
  page.reseau = reseau;
  await page.goto(service.url);
  return page;
}

// Waits until the status line matches `motif`; when it does not within the
// time, the error tells what the page shows instead: the status line, any
// open dialog box, the last answers of the service and the page's errors.
export async function attendreStatut(page, motif, timeout = 60000) {
  try {
    await page.waitForFunction((m) => new RegExp(m).test(document.getElementById('saveMsg').textContent),
      motif.source, { timeout });
  } catch (e) {
    const vu = await page.evaluate(() => ({
      statut: document.getElementById('saveMsg')?.textContent,
      boites: [...document.querySelectorAll('[role=dialog], [role=alertdialog], .overlay, [id$=Overlay]')]
        .filter((b) => b.offsetParent !== null).map((b) => b.textContent.replace(/\s+/g, ' ').trim().slice(0, 300)),
    })).catch(() => null);
    throw new Error(`statut attendu ${motif} : ${e.message}\nvu : ${JSON.stringify(vu)}\nservice : ${page.reseau?.join(' | ')}` +
      `\nerreurs : ${JSON.stringify(page.erreurs)}`);
  }
}

// A colleague invited by `admin` who has chosen their own password.
export async function inviterCollegue(service, admin, { email, nom, role = 'membre' }) {
  const r = await api(service, admin.jetons, 'POST', '/equipe/invitations', { email, nom, role });
  if (r.status >= 300) throw new Error('invitation : ' + r.status + ' ' + JSON.stringify(r.corps));
  const messages = await service.lireCourrier(email);
  return messages[messages.length - 1].motDePasseTemporaire;
}

// The invited colleague takes up the invitation through the page once: signs
// in with the temporary password, chooses `motDePasse` on the welcome screen
// and waits for `attente` (what the page shows once signed in). `options`
// are those of nouveauContexte.
export async function accepterInvitation(navigateur, service, { email, temporaire, motDePasse, attente, options = {} }) {
  const c = await nouveauContexte(navigateur, service, options);
  const p = await ouvrirPage(c, service);
  await p.fill('input[name=email]', email);
  await p.fill('input[name=motDePasse]', temporaire);
  await p.click('button[type=submit]');
  await p.waitForSelector('text=Bienvenue');
  await p.fill('input[name=motDePasse]', motDePasse);
  await p.fill('input[name=confirmation]', motDePasse);
  await p.click('button[type=submit]');
  await p.waitForSelector(attente);
  await c.close();
}

// A quote document as the editor writes it, enough for the list and the loader.
export function documentDevis({ numero = '', client = '', objet = '', date = '2024-05-01', statut = 'brouillon', lignes = [] } = {}) {
  return {
    schemaVersion: 5, appVersion: '1.1.9', pays: 'FR', devise: 'EUR', devisNumero: numero, dateDevis: date,
    statut, clientNom: client, objet,
    sections: [{ id: 's1', numero: 1, titre: 'Gros œuvre', tvaRate: '', tvaMotif: '', blocId: '', lignes }],
  };
}

// From the quote list: the list read again from the service, then the quote
// `id` opened, the editor shown. The row is clicked once the list is drawn
// again: a quote saved meanwhile moves up the list (newest first), so a row
// clicked while it is redrawn may be another quote.
export async function ouvrirDepuisListe(page, id) {
  await page.evaluate(() => { for (const r of document.querySelectorAll('tr[data-id]')) r.dataset.avantActualiser = ''; });
  await page.click('text=⟳ Actualiser');
  await page.waitForFunction(() => !document.querySelector('tr[data-avant-actualiser]'));
  await page.click(`tr[data-id="${id}"]`);
  await page.waitForFunction((x) => window.QUILVOR.courant && window.QUILVOR.courant.id === x &&
    !document.getElementById('quilvor-ecrans').offsetParent, id);
}

export const attendre = (ms) => new Promise((r) => setTimeout(r, ms));
