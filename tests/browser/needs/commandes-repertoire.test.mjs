// A supplier of the price base chosen in the price-request window enters
// the directory as the directory window's own changes do: the window is
// drawn again in the choice's task, the directory written after the frame
// that shows it, or at once when the window closes, the quote changes or
// the page is left; never written twice.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { lancerNavigateur } from '../../support/navigateur.mjs';
import { demarrerPageEditeur, ouvrirEditeur } from '../../support/page-editeur.mjs';
import { SOCIETE } from '../../support/devis-imprime.mjs';
import { devisChantier } from './devis-besoins.mjs';

let serveur, navigateur;
before(async () => { serveur = await demarrerPageEditeur(); navigateur = await lancerNavigateur(); });
after(async () => { await navigateur?.close(); await serveur?.fermer(); });

const CLE = 'quilvor_fournisseurs_v1';

// The request window of a small site, over an empty directory: every
// supplier that the shipped price base names is offered.
async function ouvrirDemande(page) {
  await page.evaluate((d) => { window.QUILVOR_APP.loadFromData(d); window.QUILVOR_APP.renderAll(); }, devisChantier());
  await page.click('#btnCommandes');
  await page.waitForSelector('#cmdOverlay');
}

// Chooses the first name of the price base's group as a user does, then
// runs `facon` in the same task; what that task leaves.
const choisirPuis = (page, facon) => page.evaluate(([cle, facon]) => {
  const liste = document.getElementById('cmdFournisseur');
  const option = liste.querySelector('optgroup[label="Connus de la base de prix"] option');
  const nom = option.textContent;
  liste.value = option.value;
  liste.dispatchEvent(new Event('change', { bubbles: true }));
  const entree = window.QUILVOR_APP.etat().fournisseurs.find((f) => f.nom === nom);
  const choisi = document.getElementById('cmdFournisseur')?.value;
  if (facon === 'fermeture') document.getElementById('cmdCloseX').click();
  else if (facon === 'devis') window.QUILVOR_APP.reinitialiserDevis();
  else if (facon) window.dispatchEvent(new Event(facon));
  const stocke = JSON.parse(window.__reglages.get(cle) || '[]');
  return { nom, choisi: choisi === entree?.id, ecritures: window.__ecritures[cle] || 0,
    stocke: stocke.some((f) => f.id === entree?.id && f.nom === nom) };
}, [CLE, facon]);

test('fournisseur de la base choisi dans une demande : répertoire écrit après l\'image, ou aussitôt à la fermeture, au changement de devis, en quittant la page', async () => {
  const page = await ouvrirEditeur(navigateur, serveur.url, { reglages: { quilvor_societe_v1: SOCIETE,
    [CLE]: '[]', quilvor_fournisseurs_seed_v1: '1', quilvor_fournisseurs_sites_v1: '1' } });
  await ouvrirDemande(page);
  await page.evaluate(() => {
    const ecritures = window.__ecritures = {};
    const reglages = window.QUILVOR.reglages;
    const setItem = reglages.setItem;
    reglages.setItem = (cle, valeur) => { ecritures[cle] = (ecritures[cle] || 0) + 1; return setItem(cle, valeur); };
  });
  // Chosen: the entry made and chosen in that task, nothing written yet;
  // the directory written after the frame.
  const choix = await choisirPuis(page, null);
  assert.deepEqual({ choisi: choix.choisi, ecritures: choix.ecritures, stocke: choix.stocke }, { choisi: true, ecritures: 0, stocke: false });
  await page.waitForFunction((cle) => window.__ecritures[cle] === 1, CLE);
  const stockes = () => page.evaluate((cle) => JSON.parse(window.__reglages.get(cle)).map((f) => f.nom), CLE);
  assert.deepEqual(await stockes(), [choix.nom]);
  // Another chosen, then in the same task the window closed, the quote
  // changed or the page left: written by then.
  const noms = [choix.nom];
  for (const facon of ['fermeture', 'devis', 'beforeunload', 'pagehide']) {
    if (!await page.$('#cmdOverlay')) await ouvrirDemande(page);
    const r = await choisirPuis(page, facon);
    assert.ok(!noms.includes(r.nom), `${facon} : ${r.nom} offert encore`);
    noms.push(r.nom);
    assert.deepEqual({ choisi: r.choisi, stocke: r.stocke }, { choisi: true, stocke: true }, facon);
  }
  // Each written once: what was written at once is not written again after
  // the frame.
  const ecrites = await page.evaluate((cle) => new Promise((fin) => requestAnimationFrame(() =>
    setTimeout(() => setTimeout(() => fin(window.__ecritures[cle]), 0), 0))), CLE);
  assert.equal(ecrites, 5);
  assert.deepEqual(await stockes(), noms);
  assert.deepEqual(page.erreurs, []);
  await page.close();
});

test('répertoire plein : le fournisseur de la base n\'y entre pas depuis une demande, refus dit, liste revenue sur le choix d\'avant', async () => {
  const plein = Array.from({ length: 1000 }, (_, i) => ({ id: `f${i}`, nom: `Négoce ${i}`, adresse: '', contact: '', email: '', telephone: '' }));
  const page = await ouvrirEditeur(navigateur, serveur.url, { reglages: { quilvor_societe_v1: SOCIETE,
    [CLE]: JSON.stringify(plein), quilvor_fournisseurs_seed_v1: '1', quilvor_fournisseurs_sites_v1: '1' } });
  const boites = [];
  page.on('dialog', (d) => { boites.push(d.message()); d.accept(); });
  await ouvrirDemande(page);
  await page.selectOption('#cmdFournisseur', 'f7');
  const nom = await page.evaluate(() => {
    const liste = document.getElementById('cmdFournisseur');
    const option = liste.querySelector('optgroup[label="Connus de la base de prix"] option');
    liste.value = option.value;
    liste.dispatchEvent(new Event('change', { bubbles: true }));
    return option.textContent;
  });
  assert.deepEqual(boites, ['Fournisseur non ajouté : le répertoire compte déjà 1\u202F000 fournisseurs : 1\u202F000 au plus '
    + '(un bureau travaille avec quelques dizaines de fournisseurs ; au-delà, le répertoire ne répondrait plus).']);
  const apres = await page.evaluate((nom) => ({ choisi: document.getElementById('cmdFournisseur').value,
    taille: window.QUILVOR_APP.etat().fournisseurs.length,
    present: window.QUILVOR_APP.etat().fournisseurs.some((f) => f.nom === nom) }), nom);
  assert.deepEqual(apres, { choisi: 'f7', taille: 1000, present: false });
  assert.deepEqual(page.erreurs, []);
  await page.close();
});
