// Reliability of saving between two colleagues, through the real page and
// the local service. Each session gives the two users of one company a
// quote and a run of actions drawn from the seed: open, type, save, leave
// (with the backup), reopen (restoring the backup), take the lock back, a
// save whose answer is lost, a save while offline and back. Alice types
// into the object, Bruno into the client, each time a new marker. At the
// end both leave the quote, and each user's last typed marker must be
// somewhere: on the service (the quote or a named copy of a conflict) or in
// a backup of that user's browser that the page offers. Conflicts are
// resolved by keeping one's version as a copy or by deciding later, never
// by dropping one's work. The counters: "basesPerimees" are saves sent from
// a version older than the service's, after a lost answer, an offline save
// or a restored backup; each must end as this page's own save or in the
// conflict choices.
//
//   const r = await fiabiliteEnregistrement({ sessions: 100, graine: 1 });
//   r.perdus must be 0 (r.pertes names them).
//
// Run briefly by tests/browser/saving/fiabilite.test.mjs, at length by
// benchmarks/saving/fiabilite.mjs. Needs dist/ and the built service.
import { performance } from 'node:perf_hooks';
import crypto from 'node:crypto';
import { demarrerService } from './service-local.mjs';
import { lancerNavigateur } from './navigateur.mjs';
import { creerHasard } from './hasard.mjs';
import {
  nouveauContexte, creerCompte, inviterCollegue, accepterInvitation, seConnecter, documentDevis, ecrireDevis, api,
} from '../browser/loader/outils.mjs';

const ACTIONS_PAR_SESSION = 12;
const ATTENTE_MS = 15000;

// Runs `sessions` sessions drawn from `graine`; `progres(n)` is told every
// ten sessions, `signaler(texte)` of every action that failed (an error of
// the run, not a loss). Returns the counters, the losses and the page
// errors.
export async function fiabiliteEnregistrement({ sessions = 100, graine = 1, progres = () => {}, signaler = () => {} } = {}) {
  const hasard = creerHasard(graine);
  const choisir = (l) => l[Math.floor(hasard() * l.length)];

  const compteurs = {
    actions: 0, saisies: 0, enregistrements: 0, basesPerimees: 0, enregistres: 0, conflits: 0, copies: 0, plusTard: 0,
    reponsesPerdues: 0, horsLigne: 0, departs: 0, restaurations: 0, reprises: 0, refusLectureSeule: 0,
  };

  const service = await demarrerService({ horloge: true });
  const navigateur = await lancerNavigateur();
  try {
    const debut = performance.now();
    const alice = await creerCompte(service, { email: 'alice@fiabilite.fr', nom: 'Alice', societe: 'Fiabilité BTP' });
    const tmp = await inviterCollegue(service, alice, { email: 'bruno@fiabilite.fr', nom: 'Bruno' });
    await accepterInvitation(navigateur, service, {
      email: 'bruno@fiabilite.fr', temporaire: tmp, motDePasse: 'Bruno-Secret-2024', attente: '.qe-liste', options: { fauxApp: false },
    });
    const bruno = { nom: 'Bruno', jetons: await seConnecter(service, 'bruno@fiabilite.fr', 'Bruno-Secret-2024') };

    // One browser context per user for the whole run (its local storage holds
    // that user's backups), the page's boxes all answered OK.
    async function utilisateur(u, champ) {
      const contexte = await nouveauContexte(navigateur, service, { fauxApp: false, jetons: u.jetons });
      const page = await contexte.newPage();
      page.on('dialog', (d) => (d.type() === 'beforeunload' ? d.accept() : d.accept()));
      page.erreurs = [];
      page.on('pageerror', (e) => page.erreurs.push(String(e)));
      await page.goto(service.url);
      await page.waitForSelector('.qe-liste');
      await page.evaluate(() => {
        window.__journal = [];
        new MutationObserver((ms) => {
          for (const m of ms) {
            for (const n of m.addedNodes) {
              if (n.classList && n.classList.contains('qe-toast')) window.__journal.push('toast:' + n.textContent);
            }
          }
        }).observe(document.body, { childList: true, subtree: true });
        const msg = document.getElementById('saveMsg');
        new MutationObserver(() => { if (msg.textContent) window.__journal.push('statut:' + msg.textContent); })
          .observe(msg, { childList: true, characterData: true, subtree: true });
      });
      return { ...u, contexte, page, champ, dernier: null, horsLigne: false };
    }
    const A = await utilisateur({ ...alice, nom: 'Alice' }, 'objet');
    const B = await utilisateur(bruno, 'clientNom');

    const ouvert = (u) => u.page.evaluate(() => !!(window.QUILVOR.courant && !document.getElementById('quilvor-ecrans').offsetParent));
    const journal = (u) => u.page.evaluate(() => window.__journal.length);
    const conflitOuvert = (u) => u.page.evaluate(() => {
      const d = document.getElementById('quilvor-dialogue');
      return !!(d && !d.hidden && d.querySelector('[data-choix]'));
    });

    // Waits for an outcome of a save: a status or a notification after `depuis`
    // in the page's journal, or the conflict dialog.
    async function issueEnregistrement(u, depuis) {
      const h = await u.page.waitForFunction((n) => {
        const d = document.getElementById('quilvor-dialogue');
        if (d && !d.hidden && d.querySelector('[data-choix]')) return 'conflit';
        const l = window.__journal.slice(n);
        const t = l.find((x) => /^statut:Devis enregistré|^toast:(Connexion impossible|Lecture seule|Enregistrement refusé|Enregistrement impossible|Numéro)/.test(x));
        return t || false;
      }, depuis, { timeout: ATTENTE_MS });
      return h.jsonValue();
    }

    async function ouvrir(u, id) {
      if (await ouvert(u)) {
        if (await u.page.evaluate((x) => window.QUILVOR.courant.id === x, id)) return;
        await partir(u);  // a copy, or a never-saved quote restored from the list
      }
      await u.page.click('text=⟳ Actualiser');
      await u.page.click(`tr[data-id="${id}"]`);
      await u.page.waitForFunction((x) => window.QUILVOR.courant && window.QUILVOR.courant.id === x &&
        !document.getElementById('quilvor-ecrans').offsetParent, id, { timeout: ATTENTE_MS });
      if (await u.page.evaluate(() => document.getElementById('saveMsg').textContent === 'Devis restauré depuis la sauvegarde automatique' ||
        window.__journal.slice(-3).includes('statut:Devis restauré depuis la sauvegarde automatique'))) compteurs.restaurations++;
    }

    async function saisir(u, session, k) {
      const marque = `${u.nom}-${session}-${k}-${crypto.randomBytes(3).toString('hex')}`;
      await u.page.fill('#' + u.champ, marque);
      u.dernier = marque;
      compteurs.saisies++;
    }

    async function enregistrer(u, { perdre = false } = {}) {
      const depuis = await journal(u);
      const id = await u.page.evaluate(() => window.QUILVOR.courant.id);
      if (perdre) {
        let fait = false;
        await u.page.route(`**/projets/${id}`, async (route) => {
          if (route.request().method() !== 'PUT' || fait) return route.continue();
          fait = true;
          await route.fetch().catch(() => {});
          await route.abort('failed');
        });
        compteurs.reponsesPerdues++;
      }
      // A save from a stale base version must meet the conflict choices.
      const etat = await u.page.evaluate(() => ({ version: window.QUILVOR.courant.version, lecture: !!window.QUILVOR.lectureSeuleRaison }));
      const surService = await api(service, alice.jetons, 'GET', '/projets/' + id);
      const perimee = !etat.lecture && surService.status === 200 && etat.version !== surService.corps.version;
      if (perimee) compteurs.basesPerimees++;
      await u.page.click('#btnFichier');
      await u.page.click('#menuFichier [data-mf="save"]');
      compteurs.enregistrements++;
      let issue = await issueEnregistrement(u, depuis);
      if (perdre) await u.page.unroute(`**/projets/${id}`);
      if (issue === 'conflit') {
        compteurs.conflits++;
        const choix = choisir(['copie', 'copie', 'annuler']);
        const apres = await journal(u);
        await u.page.click(`[data-choix="${choix}"]`);
        if (choix === 'copie') {
          compteurs.copies++;
          issue = await issueEnregistrement(u, apres);
        } else {
          compteurs.plusTard++;
        }
      }
      if (typeof issue === 'string' && issue.startsWith('statut:Devis enregistré')) compteurs.enregistres++;
      if (typeof issue === 'string' && issue.startsWith('toast:Lecture seule')) compteurs.refusLectureSeule++;
    }

    async function partir(u) {
      if (!(await ouvert(u))) return;
      await u.page.click('#quilvor-barre >> text=← Mes devis');
      await u.page.waitForSelector('.qe-liste', { timeout: ATTENTE_MS });
      compteurs.departs++;
    }

    async function reprendre(u) {
      if (!(await ouvert(u))) return;
      const lecture = await u.page.evaluate(() => !!window.QUILVOR.lectureSeuleRaison);
      if (!lecture) return;
      const depuis = await journal(u);
      await u.page.click('#quilvor-bandeau-action');
      await u.page.waitForFunction((n) => window.__journal.slice(n).some((x) => /^toast:(Vous pouvez|Toujours)/.test(x)), depuis, { timeout: ATTENTE_MS });
      compteurs.reprises++;
    }

    async function horsLigne(u) {
      await u.contexte.setOffline(true);
      compteurs.horsLigne++;
      try {
        await enregistrer(u);
      } finally {
        await u.contexte.setOffline(false);
      }
    }

    // Where a user's last marker may be: on the service (any quote of the
    // company) or in a backup of this user's browser that the page offers.
    async function retrouve(u, textesServeur) {
      if (!u.dernier) return true;
      if (textesServeur.some((t) => t.includes(u.dernier))) return true;
      const sauvegardes = await u.page.evaluate(() => {
        const l = [];
        for (let i = 0; i < localStorage.length; i++) {
          const k = localStorage.key(i);
          if (k.startsWith('quilvor_devis_autosave_v1_')) l.push([k, localStorage.getItem(k)]);
        }
        return l;
      });
      return sauvegardes.some(([k, t]) => {
        try {
          const r = JSON.parse(t);
          return k === 'quilvor_devis_autosave_v1_' + r.projetId && JSON.stringify(r.devis).includes(u.dernier);
        } catch {
          return false;
        }
      });
    }

    let perdus = 0;
    const pertes = [];
    for (let s = 1; s <= sessions; s++) {
      // The service's clock moves on: this script's own token is renewed.
      if (s % 10 === 1) alice.jetons = await seConnecter(service, 'alice@fiabilite.fr');
      const id = crypto.randomUUID();
      await ecrireDevis(service, alice.jetons, id, documentDevis({ numero: 'F-' + s, client: 'Client ' + s, objet: 'Objet ' + s }));
      A.dernier = null;
      B.dernier = null;
      const premier = hasard() < 0.5 ? A : B;
      await ouvrir(premier, id);
      await ouvrir(premier === A ? B : A, id);
      for (let k = 0; k < ACTIONS_PAR_SESSION; k++) {
        const u = hasard() < 0.5 ? A : B;
        const action = choisir(['saisir', 'saisir', 'saisir', 'enregistrer', 'enregistrer', 'enregistrer', 'partir',
          'rouvrir', 'rouvrir', 'reprendre', 'reprendre', 'perdre', 'horsligne']);
        compteurs.actions++;
        try {
          if (action !== 'rouvrir') await ouvrir(u, id);
          if (action === 'saisir') await saisir(u, s, k);
          else if (action === 'enregistrer') await enregistrer(u);
          else if (action === 'partir') await partir(u);
          else if (action === 'rouvrir') { await partir(u); await ouvrir(u, id); }
          else if (action === 'reprendre') await reprendre(u);
          else if (action === 'perdre') { await saisir(u, s, k); await enregistrer(u, { perdre: true }); }
          else if (action === 'horsligne') { await saisir(u, s, k); await horsLigne(u); }
        } catch (e) {
          signaler(`session ${s}, ${u.nom}, ${action} : ${e.message.split('\n')[0]}`);
        }
      }
      // Both leave: what is not saved is kept as a backup.
      for (const u of [A, B]) await partir(u).catch((e) => signaler(`session ${s}, ${u.nom}, départ : ${e.message}`));
      const items = (await api(service, alice.jetons, 'GET', '/projets')).corps.items;
      const textes = items.map((e) => `${e.objet} ${e.client}`);
      for (const u of [A, B]) {
        if (!(await retrouve(u, textes))) {
          perdus++;
          pertes.push(`session ${s} : ${u.nom} « ${u.dernier} »`);
        }
      }
      // The next session starts from a fresh clock minute; locks of a session
      // left open lapse.
      await service.avancerHorloge(130);
      if (s % 10 === 0) progres(s);
    }

    const duree = (performance.now() - debut) / 1000;
    const erreursPage = [...A.page.erreurs, ...B.page.erreurs];
    return { compteurs, perdus, pertes, erreursPage, duree };
  } finally {
    await navigateur.close();
    await service.arreter();
  }
}
