// QUILVOR — loader: the page's start-up sequence.
//
// Runs after the configuration script and before the application script,
// which it adds itself once the user is signed in: the script runs and its
// module is fetched, compiled and instantiated while the session and the
// company settings are read (the quote list too), and the module starts
// once the company is known and its settings are in memory: the list is
// shown first, the editor under it started and drawn once it is on screen.
// It creates the sign-in object, the screens layer and the storage
// adapter, publishes the global QUILVOR, and drives the open quote (lock,
// read-only state, list, team) through the editor's bridge QUILVOR_APP.
import { creerAuth } from '../cloud/auth.js';
import { creerStockage, creerFacadeReglages, tacheSuivante, erreurs as E } from '../cloud/stockage.js';
import { creerEcrans, dateHeureFr, messageErreur } from './ecrans.js';

window.QUILVOR = window.QUILVOR || {};
const Q = window.QUILVOR;

const SCRIPT_APPLICATION = 'app.js';
const MODULE_APPLICATION = 'app.wasm';
const DELAI_MODULE_MS = 30000;
const DELAI_PREMIER_DESSIN_MS = 1000;
const RENOUVELLEMENT_MS = 60000;
const RESUMES_PAR_PASSE = 25;
const CLE_ROUVRIR = 'quilvor_rouvrir_projet';
// Desktop program: once the quotes left since the page started add up to
// this much saved text (one quote of about 2,000 lines, or several smaller
// ones), leaving a saved quote starts the page again (recommencerPage).
const TAILLE_RECOMMENCER = 250000;
const CLE_PAYS = 'quilvor_pays_v1';
const CLE_PREINSCRIPTION = 'quilvor_preinscription_v1';
const MSG_REGLAGES_EN_ATTENTE = 'Réglages en attente d\'envoi : le service est injoignable, ils partiront dès qu\'il répondra';
const MSG_REGLAGES_ENVOYES = 'Réglages en attente envoyés au service';
const MSG_REPRISE = 'Vous pouvez de nouveau enregistrer ce devis.';
const MSG_REPRISE_RECHARGE = 'Vous pouvez de nouveau enregistrer ce devis : la version enregistrée entre-temps a été rechargée.';
const MSG_STATUT_RECHARGE = 'Version enregistrée entre-temps rechargée';

const estUne = (e, nom) => typeof E[nom] === 'function' && e instanceof E[nom];

// ------------------------------------------------------------ loader state

let auth = null;
let ecrans = null;
let stockage = null;
let bureau = false;
let appChargee = false;
let chargementScript = null;
let abonnementsBureau = false;
let liste = null; // the quote list last read (local summaries applied)
let equipe = null; // the members record last read
let minuterieVerrou = null;
let vue = null; // 'projets' | 'societe' | null
const resumesLocaux = new Map(); // id -> { version, resume }
let completionEnCours = false;
let rafraichissementSilencieux = null;
// Quotes left in this page with unsaved changes: their backups are offered
// at their next opening, not by the list shown right after leaving them.
const laissesIci = new Set();
let offreEnCours = false;

const app = () => window.QUILVOR_APP || null;
// The editor's helpers of the quote list (backups of quotes the list does
// not hold, checks of an import, money writer), beside its bridge.
const outilsListe = () => window.QUILVOR_APP_LISTE || null;
const listeA = (nom) => { const o = outilsListe(); return !!o && typeof o[nom] === 'function'; };

// The adapter's state record (a getter on the desktop cache).
function etatStockage() {
  const e = stockage && (typeof stockage.etat === 'function' ? stockage.etat() : stockage.etat);
  return e || { enLigne: true, synchroEnCours: false, attente: 0 };
}
const appA = (nom) => { const a = app(); return !!a && typeof a[nom] === 'function'; };

// Calls a bridge member whose failure does not matter.
// Opens a quote read from storage in the editor: from the document's JSON
// text when the storage had it as it came, else from the document. A
// tender's import may answer with a promise (the editor's module is still
// arriving): callers await it.
function chargerLu(a, lu) {
  if (lu && typeof lu.texte === 'string' && typeof a.loadFromText === 'function') return a.loadFromText(lu.texte);
  return a.loadFromData(lu && lu.data);
}

// The editor's code arrives with the module's second part, after the quote
// list: what opens or begins a quote awaits it first (settled at once when
// it is in; an older module without it is whole).
function editeurPret() {
  const a = app();
  return a && typeof a.editeurPret === 'function' ? Promise.resolve(a.editeurPret()) : Promise.resolve();
}

function appSur(nom, ...args) {
  try {
    return appA(nom) ? app()[nom](...args) : undefined;
  } catch (e) {
    return undefined;
  }
}

function notifier(message, type) {
  if (ecrans) ecrans.notifier(message, type);
  else console.warn('[QUILVOR] ' + message);
}

function nouvelId() {
  if (window.crypto && typeof window.crypto.randomUUID === 'function') return window.crypto.randomUUID();
  const o = window.crypto.getRandomValues(new Uint8Array(16));
  o[6] = (o[6] & 0x0f) | 0x40;
  o[8] = (o[8] & 0x3f) | 0x80;
  const h = Array.from(o, (b) => b.toString(16).padStart(2, '0')).join('');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

function lireLocal(cle) {
  try {
    const t = window.localStorage.getItem(cle);
    if (!t) return {};
    const v = JSON.parse(t);
    return v && typeof v === 'object' && !Array.isArray(v) ? v : {};
  } catch {
    return {};
  }
}

// ------------------------------------------------------------- start-up

async function demarrer() {
  const config = window.QUILVOR_CONFIG && typeof window.QUILVOR_CONFIG === 'object'
    ? window.QUILVOR_CONFIG : { mode: 'cloud', apiUrl: '' };
  try {
    auth = creerAuth({ config });
    ecrans = creerEcrans(config, actions);
    stockage = creerStockage({ config, auth, notifier: (m, t) => ecrans.notifier(m, t) });
    bureau = stockage.type === 'bureau';
  } catch (e) {
    console.error('[QUILVOR] démarrage :', e);
    if (!ecrans) ecrans = creerEcrans(config, actions);
    ecrans.afficherErreur({ titre: 'Application indisponible', message: messageErreur(e) });
    return;
  }

  Object.assign(Q, {
    config,
    auth,
    stockage,
    erreurs: E,
    reglages: creerFacadeReglages(stockage.reglages),
    session: null,
    courant: null,
    lectureSeuleRaison: null,
    version: typeof config.version === 'string' ? config.version : '',
    // The application's glue runs its long work in tasks of their own.
    tacheSuivante,
    ui: {
      notifier: (m, t) => ecrans.notifier(m, t),
      dialogueConflit: (p) => ecrans.dialogueConflit(p),
      bandeau: (m, t, a) => ecrans.bandeau(m, t, a),
      ouvrirProjets,
      projetsRecents,
      ouvrirProjet,
      nouveauDevis,
      fermerProjet,
      assurerVerrou,
      reprendreVerrou,
      importerFichiers,
      ouvrirSociete,
      verifierMiseAJour: verifierMiseAJourPeriodique,
      ecrans,
    },
  });

  window.addEventListener('pagehide', () => {
    const c = Q.courant;
    if (c && c.verrouPris) {
      try {
        Promise.resolve(stockage.projets.liberer(c.id, { keepalive: true })).catch(() => {});
      } catch { /* the lock lapses by itself */ }
    }
    try {
      Promise.resolve(stockage.reglages.vider({ keepalive: true })).catch(() => {});
    } catch { /* nothing more to do while leaving */ }
  });

  let utilisateur = null;
  try { utilisateur = auth.utilisateurCourant(); } catch { utilisateur = null; }
  if (utilisateur) apresConnexion();
  else ecrans.afficherConnexion({});
}

function sessionExpiree(e) {
  return estUne(e, 'ErreurAuth') || (estUne(e, 'ErreurApi') && e.status === 401);
}

async function apresConnexion() {
  prechargerApplication();
  ecrans.afficherChargement('Connexion à votre société…');
  let session;
  try {
    session = await stockage.session();
  } catch (e) {
    if (sessionExpiree(e)) {
      try { await auth.deconnecter(); } catch { /* already signed out */ }
      ecrans.afficherConnexion({ message: 'Votre session a expiré : reconnectez-vous.' });
      return;
    }
    ecrans.afficherErreur({ titre: 'Connexion au serveur impossible', message: messageErreur(e), reessayer: apresConnexion });
    return;
  }
  if (session && session.orgManquante) {
    const pre = lireLocal(CLE_PREINSCRIPTION);
    ecrans.afficherCreationSociete({
      user: session.user || null,
      nom: typeof pre.societe === 'string' ? pre.societe : '',
      pays: typeof pre.pays === 'string' ? pre.pays : '',
      cguVersion: typeof pre.cguVersion === 'string' ? pre.cguVersion : null,
    });
    return;
  }
  Q.session = session;
  // The list is read while the settings are, and while the module starts:
  // its script runs once both requests are out (its work on the page's
  // thread would hold back the answers it waits for).
  lireListeAuDemarrage();
  const reglages = stockage.reglages.charger();
  lancerScript();

  try {
    await reglages;
  } catch (e) {
    ecrans.afficherErreur({ titre: 'Réglages indisponibles', message: messageErreur(e), reessayer: apresConnexion });
    return;
  }
  suivreReglages();
  const pays = session && session.org && session.org.pays;
  if (stockage.reglages.lire(CLE_PAYS) == null && pays) stockage.reglages.ecrire(CLE_PAYS, pays);

  try {
    await chargerApplication();
  } catch (e) {
    ecrans.afficherErreur({ titre: 'Application indisponible', message: messageErreur(e), reessayer: apresConnexion });
    return;
  }

  verifierMiseAJourBureau();
  if (bureau) abonnerBureau();

  let rouvrir = null;
  try { rouvrir = window.sessionStorage.getItem(CLE_ROUVRIR); } catch { rouvrir = null; }
  if (rouvrir) {
    try { window.sessionStorage.removeItem(CLE_ROUVRIR); } catch { /* ignored */ }
    await rouvrirApresRechargement(rouvrir);
    if (Q.courant) return;
    if (ecrans.visible() && vue) {
      demanderPremierDessin();
      return;
    }
  }
  await ouvrirProjets();
  demanderPremierDessin();
}

// The editor under the quote list is started and drawn once the list is
// on screen (its first drawing is the blank quote of the start); a quote
// opened meanwhile has started and drawn it. A hidden page paints no frame:
// the drawing then comes after a while all the same.
let premierDessinDemande = false;
function demanderPremierDessin() {
  if (premierDessinDemande) return;
  premierDessinDemande = true;
  let fait = false;
  const dessiner = () => {
    if (fait) return;
    fait = true;
    appSur('premierDessin');
  };
  requestAnimationFrame(() => setTimeout(dessiner, 0));
  setTimeout(dessiner, DELAI_PREMIER_DESSIN_MS);
}

// The status line tells when company settings wait for the service, and
// when they have left once it answers again.
let reglagesSuivis = false;
function suivreReglages() {
  if (reglagesSuivis || !stockage.reglages || typeof stockage.reglages.surChangement !== 'function') return;
  reglagesSuivis = true;
  let enAttente = false;
  stockage.reglages.surChangement((ev) => {
    if (!ev) return;
    if (ev.type === 'attente') {
      enAttente = true;
      appSur('setSaveMsg', MSG_REGLAGES_EN_ATTENTE);
    } else if (ev.type === 'envoye' && enAttente) {
      const reste = typeof stockage.reglages.enAttente === 'function' ? stockage.reglages.enAttente().length : 0;
      if (reste === 0) {
        enAttente = false;
        appSur('setSaveMsg', MSG_REGLAGES_ENVOYES);
      }
    }
  });
}

// The application script and its module asked for as soon as the user is
// signed in, while the session and the settings are read: the module
// fetched and compiled here, handed to the script's glue through
// QUILVOR_MODULE_COMPILE (which fetches the module itself when this
// failed), and the script fetched ahead; it is added once the settings are
// asked for (lancerScript): it instantiates the module, then waits for
// QUILVOR_DEMARRAGE, settled once the settings are in
// (autoriserDemarrage), before the module's start, which reads them. Both
// are files of this origin, as the policy asks. A failure of the script
// or of the module is reported where it was before, once the settings are
// in (chargerApplication).
let prechargement = false;
let feuVert = null;
function prechargerApplication() {
  if (appChargee || prechargement) return;
  prechargement = true;
  window.QUILVOR_DEMARRAGE = new Promise((resolve) => { feuVert = resolve; });
  compilerModule();
  prechargerScript();
}

// The application script's bytes asked for at once; the script element
// added later takes them from the page's cache.
function prechargerScript() {
  const l = document.createElement('link');
  l.rel = 'preload';
  l.as = 'script';
  l.href = './' + SCRIPT_APPLICATION;
  document.head.appendChild(l);
}

// The module's start may run: the session and the settings are in. The
// quote list is shown first: the editor's first drawing waits for it.
function autoriserDemarrage() {
  if (feuVert) feuVert({ dessinApresListe: true });
}

function compilerModule() {
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.compile !== 'function' || typeof fetch !== 'function') return;
  const adresse = new URL('./' + MODULE_APPLICATION, import.meta.url).href;
  const compile = fetch(adresse, { credentials: 'same-origin' }).then((r) => {
    if (!r.ok) throw new Error('HTTP ' + r.status);
    const enOctets = (reponse) => reponse.arrayBuffer().then((o) => WebAssembly.compile(o));
    if (typeof WebAssembly.compileStreaming !== 'function') return enOctets(r);
    // An engine that refuses to compile the answer as it streams (its type
    // not application/wasm): the glue fetches the module again and
    // compiles it from its bytes (no copy of every answer kept for that).
    return WebAssembly.compileStreaming(r);
  });
  compile.catch(() => { /* the glue fetches the module itself */ });
  window.QUILVOR_MODULE_COMPILE = { adresse, module: compile };
}

// The application script added once (again after a failure): settled once
// it has run. Its failure, and its module's, are awaited by
// chargerApplication, after the settings.
function lancerScript() {
  if (!chargementScript) {
    chargementScript = ajouterScript().then(() => {
      const pret = window.QUILVOR_APP_PRET;
      if (pret && typeof pret.catch === 'function') pret.catch(() => { /* awaited by attendreModule */ });
    });
    chargementScript.catch(() => { /* awaited by chargerApplication */ });
  }
  return chargementScript;
}

// Adds the application script and waits until it has run.
let scriptApplication = null;
function ajouterScript() {
  return new Promise((resolve, reject) => {
    const s = document.createElement('script');
    scriptApplication = s;
    s.src = './' + SCRIPT_APPLICATION;
    s.async = false;
    s.onload = () => resolve();
    s.onerror = () => {
      s.remove();
      reject(new Error('Le script de l\'application (' + SCRIPT_APPLICATION + ') n\'a pas pu être chargé.'));
    };
    document.body.appendChild(s);
  });
}

async function attendreModule() {
  const pret = window.QUILVOR_APP_PRET;
  if (!pret || typeof pret.then !== 'function') return;
  let minuterie;
  const delai = new Promise((_, reject) => {
    minuterie = setTimeout(() => reject(new Error('Le module de l\'application n\'a pas démarré à temps.')), DELAI_MODULE_MS);
  });
  try {
    await Promise.race([pret, delai]);
  } finally {
    clearTimeout(minuterie);
  }
}

async function chargerApplication() {
  if (appChargee) return;
  autoriserDemarrage();
  try {
    await lancerScript();
    await attendreModule();
  } catch (e) {
    // « Réessayer » adds the script again: its glue fetches and compiles
    // the module anew when it failed.
    chargementScript = null;
    if (scriptApplication) scriptApplication.remove();
    throw e;
  }
  appChargee = true;
  document.documentElement.dataset.quilvor = 'pret';
  if (!window.QUILVOR_APP) {
    console.warn('[QUILVOR] passerelle window.QUILVOR_APP absente : le script principal n\'est pas celui attendu.');
  }
}

// Desktop: the cache's state and events, then its periodic synchronisation.
function abonnerBureau() {
  if (abonnementsBureau) return;
  abonnementsBureau = true;
  if (typeof stockage.surChangement === 'function') {
    stockage.surChangement((etat) => {
      ecrans.majSynchro(etat || etatStockage());
      afficherBandeauApp();
    });
  }
  if (typeof stockage.surEvenement === 'function') {
    stockage.surEvenement((ev) => {
      if (!ev) return;
      const c = Q.courant;
      if (ev.type === 'pousse' && c && ev.id === c.id) {
        c.version = ev.version;
      } else if (ev.type === 'conflit' && c && ev.id === c.id) {
        Q.courant = { id: ev.copieId, version: ev.copieVersion ?? null, verrouPris: false };
        // The editor's next save writes the copy: its title and its number.
        appSur('devenirCopie', ev.objet, ev.devisNumero);
        appSur('majTitreFichier');
      } else if (ev.type === 'synchro') {
        // Back online: the session read from the local copy gives way to the
        // service's, so the offline banner goes with it.
        const redessiner = () => { if (!Q.courant && ecrans.visible()) rafraichirProjets(); };
        if (Q.session && Q.session.horsLigne) {
          stockage.session().then((s) => {
            if (s && !s.horsLigne && !s.orgManquante && s.org) Q.session = s;
            if (Q.courant) ecrans.barreDevis(Q.session);
            redessiner();
          }, redessiner);
        } else {
          redessiner();
        }
      }
    });
  }
  if (typeof stockage.demarrer === 'function') {
    try { stockage.demarrer(); } catch (e) { console.warn('[QUILVOR] synchronisation :', e); }
  }
}

// ------------------------------------------------------------ update seam

// Updates are offered only inside the desktop shell, whose updater the page
// reaches through the shell's bridge: a question at start-up, then a card
// after each hourly check. Installing closes the open quote first.
const VERIFICATION_MAJ_MS = 3600000;
let verificationFaite = false;
let installationEnCours = false;
let minuterieMaj = null;

function updaterBureau() {
  const b = window.__QUILVOR__;
  return typeof window.__QUILVOR_INTERNE__ === 'object' && b && b.updater && typeof b.updater.check === 'function'
    ? b.updater : null;
}

// The offered update, or null (no shell, nothing newer, or a failed check).
async function demanderMiseAJour() {
  const u = updaterBureau();
  if (!u) return null;
  try {
    return (await u.check()) || null;
  } catch (e) {
    console.warn('[QUILVOR] vérification de mise à jour impossible :', e && e.message ? e.message : e);
    return null;
  }
}

async function verifierMiseAJourBureau() {
  if (verificationFaite || !updaterBureau()) return;
  verificationFaite = true;
  if (minuterieMaj === null) minuterieMaj = setInterval(verifierMiseAJourPeriodique, VERIFICATION_MAJ_MS);
  const maj = await demanderMiseAJour();
  if (!maj) return;
  const question = 'Une mise à jour de QUILVOR' + (maj.version ? ' (' + maj.version + ')' : '') +
    ' est disponible.\n\nL\'installer maintenant ? L\'application redémarrera.\n' +
    '(Annuler : elle vous sera reproposée dans une heure.)';
  if (window.confirm(question)) await installerMiseAJour(maj);
}

async function verifierMiseAJourPeriodique() {
  if (installationEnCours) return;
  const maj = await demanderMiseAJour();
  if (maj && !installationEnCours) ecrans.carteMiseAJour({ version: maj.version, installer: () => installerMiseAJour(maj) });
}

async function installerMiseAJour(maj) {
  if (installationEnCours) return;
  installationEnCours = true;
  const carte = { version: maj.version, installer: () => installerMiseAJour(maj) };
  try {
    ecrans.carteMiseAJour(null);
    if (Q.courant && !(await quitterDevisCourant())) {
      ecrans.carteMiseAJour(carte);
      return;
    }
    notifier('Téléchargement de la mise à jour…', 'info');
    try {
      await maj.downloadAndInstall();
    } catch (e) {
      notifier('Mise à jour impossible : ' + (e && e.message ? e.message : String(e)), 'erreur');
      if (!Q.courant && !ecrans.visible()) await afficherListe();
      ecrans.carteMiseAJour(carte);
    }
  } finally {
    installationEnCours = false;
  }
}

// ------------------------------------------------------- account actions

async function connecter({ email, motDePasse }) {
  let r;
  try {
    r = await auth.connecter({ email, motDePasse });
  } catch (e) {
    if (e && e.code === 'UserNotConfirmedException') { ecrans.afficherConfirmation({ email }); return; }
    if (e && e.code === 'PasswordResetRequiredException') { ecrans.afficherMotDePasseOublie({ email }); return; }
    throw e;
  }
  if (r && r.nouveauMotDePasseRequis) {
    const nom = r.attributs && typeof r.attributs.name === 'string' ? r.attributs.name : '';
    ecrans.afficherNouveauMotDePasse({ nom });
    return;
  }
  await apresConnexion();
}

async function inscrire({ email, motDePasse, nom, societe, pays, cguVersion }) {
  const r = await auth.inscrire({ email, motDePasse, nom });
  try {
    window.localStorage.setItem(CLE_PREINSCRIPTION, JSON.stringify({ societe, pays, cguVersion }));
  } catch { /* local storage unavailable */ }
  if (!r || r.confirmationRequise !== false) {
    ecrans.afficherConfirmation({ email });
    return;
  }
  await auth.connecter({ email, motDePasse });
  await apresConnexion();
}

async function confirmer({ email, code }) {
  await auth.confirmer({ email, code });
  ecrans.afficherConnexion({ email, message: 'Adresse confirmée : connectez-vous pour commencer.' });
}

async function terminerMotDePasseTemporaire(p) {
  await auth.terminerMotDePasseTemporaire(p);
  await apresConnexion();
}

async function creerSociete({ nom, pays, cguVersion }) {
  await stockage.organisations.creer({ nom, pays, cguVersion });
  await auth.rafraichir();
  try { window.localStorage.removeItem(CLE_PREINSCRIPTION); } catch { /* ignored */ }
  await apresConnexion();
}

// ------------------------------------------------------ lock and opening

function raisonVerrou(e) {
  const nom = (e && e.par && e.par.nom) || 'un autre utilisateur';
  let r = 'ce devis est en cours d\'édition par ' + nom;
  if (e && e.expireLe) r += ' (jusqu\'à ' + dateHeureFr(e.expireLe) + ')';
  return r;
}

async function prendreVerrou(id) {
  try {
    const r = await stockage.projets.verrouiller(id);
    if (r && r.horsLigne) return { pris: false, raison: null };
    return { pris: true, raison: null };
  } catch (e) {
    if (estUne(e, 'ErreurVerrou')) return { pris: false, raison: raisonVerrou(e) };
    if (estUne(e, 'ErreurReseau')) return { pris: false, raison: null };
    notifier('Verrou impossible : ' + messageErreur(e), 'alerte');
    return { pris: false, raison: null };
  }
}

function arreterRenouvellement() {
  if (minuterieVerrou) clearInterval(minuterieVerrou);
  minuterieVerrou = null;
}

function demarrerRenouvellement(id) {
  arreterRenouvellement();
  const minuterie = setInterval(async () => {
    const c = Q.courant;
    if (!c || c.id !== id) {
      clearInterval(minuterie);
      if (minuterieVerrou === minuterie) minuterieVerrou = null;
      return;
    }
    try {
      await stockage.projets.verrouiller(id);
    } catch (e) {
      if (!estUne(e, 'ErreurVerrou')) return;
      if (minuterieVerrou !== minuterie || !Q.courant || Q.courant.id !== id) return;
      arreterRenouvellement();
      Q.courant.verrouPris = false;
      Q.lectureSeuleRaison = 'ce devis est passé en édition chez ' + ((e.par && e.par.nom) || 'un autre utilisateur');
      afficherBandeauApp();
      notifier('Verrou perdu : ' + Q.lectureSeuleRaison + '.', 'alerte');
    }
  }, RENOUVELLEMENT_MS);
  minuterieVerrou = minuterie;
}

async function assurerVerrou() {
  const c = Q.courant;
  if (!c || c.verrouPris || Q.lectureSeuleRaison) return;
  const r = await prendreVerrou(c.id);
  if (r.pris && Q.courant === c) {
    c.verrouPris = true;
    demarrerRenouvellement(c.id);
  }
}

async function reprendreVerrou() {
  const c = Q.courant;
  if (!c) return;
  const r = await prendreVerrou(c.id);
  if (Q.courant !== c) return;
  if (r.pris) {
    c.verrouPris = true;
    Q.lectureSeuleRaison = null;
    demarrerRenouvellement(c.id);
    afficherBandeauApp();
    const recharge = await rechargerSiPlusRecent(c);
    if (Q.courant !== c) return;
    notifier(recharge ? MSG_REPRISE_RECHARGE : MSG_REPRISE, 'succes');
    if (recharge) appSur('setSaveMsg', MSG_STATUT_RECHARGE);
  } else if (r.raison) {
    Q.lectureSeuleRaison = r.raison;
    afficherBandeauApp();
    notifier('Toujours en lecture seule : ' + r.raison + '.', 'alerte');
  }
}

// After the lock is taken back: when the service holds a newer version than
// the one on screen and the quote has no unsaved change, that version is
// loaded (true). Unsaved changes are kept: the next save meets the conflict.
async function rechargerSiPlusRecent(c) {
  if (!app() || c.version === null || c.version === undefined) return false;
  let lu;
  try {
    lu = await stockage.projets.lire(c.id);
  } catch {
    return false;
  }
  if (Q.courant !== c || !lu || lu.nonModifie || lu.data === null || lu.data === undefined) return false;
  if (lu.version === null || lu.version === undefined || lu.version === c.version) return false;
  try {
    const a = app();
    if (a.serializeStateTexte() !== a.snapshot()) return false;
    try {
      await chargerLu(a, lu);
    } catch (e) {
      if (!(e && e.dceImporte === true)) return false;
    }
    c.version = lu.version;
    a.snapshotEnregistre(a.serializeStateTexte());
  } catch {
    return false;
  }
  appSur('majTitreFichier');
  return true;
}

function afficherBandeauApp() {
  if (!ecrans) return;
  if (!Q.courant) { ecrans.bandeau(null); return; }
  if (Q.lectureSeuleRaison) {
    ecrans.bandeau('Lecture seule : ' + Q.lectureSeuleRaison + '. Vos modifications ne pourront pas être enregistrées.',
      'lecture', { libelle: 'Réessayer', sur: reprendreVerrou });
    return;
  }
  const etat = bureau ? etatStockage() : null;
  if (etat && etat.enLigne === false) {
    ecrans.bandeau('Hors ligne : vos enregistrements seront envoyés à la reconnexion' +
      (etat.attente > 0 ? ' (' + etat.attente + ' en attente)' : '') + '.', 'horsligne');
    return;
  }
  ecrans.bandeau(null);
}

let texteQuitte = 0;

// Leaves the open quote; false when the user keeps it. `suite`: where the
// user goes, the list (null) or the quote of that id, for recommencerPage.
async function quitterDevisCourant(suite) {
  let lourd = false;
  if (app() && Q.courant) {
    appSur('autosave');
    let modifie = false;
    let taille = 0;
    try {
      const a = app();
      modifie = !!a.devisHasContent() && a.serializeStateTexte() !== a.snapshot();
      if (bureau) taille = String(a.snapshot() || '').length;
    } catch {
      modifie = false;
    }
    if (modifie) laissesIci.add(Q.courant.id);
    if (modifie && !window.confirm('Des modifications de ce devis ne sont pas enregistrées.\n\n' +
      'Quitter sans les enregistrer ?\n(Une sauvegarde automatique vous sera proposée à sa prochaine ouverture.)')) {
      laissesIci.delete(Q.courant.id);
      return false;
    }
    // Counted once the quote is really left (not when the user keeps it).
    texteQuitte += taille;
    lourd = bureau && suite !== undefined && !modifie && texteQuitte >= TAILLE_RECOMMENCER;
  }
  await fermerProjet();
  if (lourd) await recommencerPage(suite);
  return true;
}

// Desktop program: after large quotes the page starts again, reopening the
// quote named (or the list); the shell runs the reload in a new engine
// process, which gives back the memory the quotes held (the engine keeps
// much of it when that many elements are replaced). Never settles: the page
// is replaced.
async function recommencerPage(suite) {
  ecrans.afficherChargement(suite ? 'Ouverture du devis…' : 'Chargement…');
  try { if (suite) window.sessionStorage.setItem(CLE_ROUVRIR, suite); } catch { /* the list opens instead */ }
  try { await stockage.reglages.vider({ keepalive: false }); } catch { /* sent again when leaving */ }
  window.location.reload();
  await new Promise(() => {});
}

async function fermerProjet() {
  arreterRenouvellement();
  const c = Q.courant;
  Q.courant = null;
  Q.lectureSeuleRaison = null;
  // The windows of the quote left close with it.
  appSur('fermerFenetres');
  if (ecrans) ecrans.bandeau(null);
  if (c && c.verrouPris) {
    try { await stockage.projets.liberer(c.id); } catch { /* lapses by itself */ }
  }
}

async function libererSansAttendre(id) {
  try { await stockage.projets.liberer(id); } catch { /* lapses by itself */ }
}

async function ouvrirProjet(id) {
  if (!app()) return;
  if (Q.courant && !(await quitterDevisCourant(id))) return;
  vue = null;
  ecrans.afficherChargement('Ouverture du devis…');
  // The editor arrives while the lock and the quote are asked for.
  const editeur = editeurPret().then(() => null, (e) => e || new Error('éditeur indisponible'));
  const verrou = await prendreVerrou(id);
  let lu;
  try {
    lu = await stockage.projets.lire(id);
    const refus = await editeur;
    if (refus) throw refus;
  } catch (e) {
    notifier('Ouverture impossible : ' + messageErreur(e), 'erreur');
    if (verrou.pris) libererSansAttendre(id);
    await afficherListe();
    return;
  }
  Q.courant = { id, version: (lu && lu.version) ?? null, verrouPris: verrou.pris };
  Q.lectureSeuleRaison = verrou.raison;
  let avis = '';
  try {
    avis = (await chargerLu(app(), lu)) || '';
  } catch (e) {
    if (!(e && e.dceImporte === true)) {
      Q.courant = null;
      Q.lectureSeuleRaison = null;
      if (verrou.pris) libererSansAttendre(id);
      // A tender import that the user declined is a load that did not take
      // place, not a failure: back to the list without a message.
      if (!(e && e.dceDecline === true)) {
        notifier('Ce devis n\'a pas pu être chargé : ' + messageErreur(e), 'erreur');
      }
      await afficherListe();
      return;
    }
  }
  appSur('attribuerNumeroSiVide');
  try { app().snapshotEnregistre(app().serializeStateTexte()); } catch { /* ignored */ }
  appSur('majTitreFichier');
  ecrans.masquer();
  afficherBandeauApp();
  ecrans.barreDevis(Q.session);
  if (verrou.pris) demarrerRenouvellement(id);
  try {
    if (appA('tryRestoreAutosave')) await app().tryRestoreAutosave();
  } catch (e) {
    console.error('Sauvegarde automatique :', e);
  }
  const ouvert = Q.lectureSeuleRaison ? 'Devis ouvert en lecture seule' : 'Devis ouvert';
  appSur('setSaveMsg', typeof avis === 'string' && avis ? ouvert + ' — ' + avis : ouvert);
}

// The quote named before a reload (change of country). A quote that was
// never saved is not at the service: it starts again as a new quote under
// the same identity, so that the automatic backup written before the reload
// is offered (under the country it was written for) instead of two failures.
async function rouvrirApresRechargement(id) {
  let connu = true;
  try {
    liste = await lireListe();
    connu = liste.some((e) => e && e.id === id);
  } catch {
    connu = true;  // list unreadable: the ordinary opening reports it
  }
  if (connu) {
    await ouvrirProjet(id);
    return;
  }
  await nouveauDevis(id);
  try {
    if (appA('tryRestoreAutosave')) await app().tryRestoreAutosave();
  } catch (e) {
    console.error('Sauvegarde automatique :', e);
  }
}

async function nouveauDevis(idRepris) {
  if (!app()) return;
  if (Q.courant && !(await quitterDevisCourant())) return;
  try {
    ecrans.afficherChargement('Chargement…');
    await editeurPret();
  } catch (e) {
    notifier('Nouveau devis impossible : ' + messageErreur(e), 'erreur');
    await afficherListe();
    return;
  }
  vue = null;
  Q.courant = { id: typeof idRepris === 'string' && idRepris ? idRepris : nouvelId(), version: null, verrouPris: false };
  Q.lectureSeuleRaison = null;
  app().reinitialiserDevis();
  appSur('majTitreFichier');
  ecrans.masquer();
  afficherBandeauApp();
  ecrans.barreDevis(Q.session);
  app().setSaveMsg('Nouveau devis — il recevra son numéro au premier enregistrement');
}

async function importerFichiers(fichiers, options = {}) {
  const ouvrir = !!(options && options.ouvrir);
  const nouveaux = [];
  const rates = [];
  // The checks and the amounts of a quote are the editor's: each file is
  // refused with its message when the editor cannot come.
  try { await editeurPret(); } catch { /* verifierDevis throws below */ }
  for (const f of Array.from(fichiers || [])) {
    const nom = (f && f.name) || 'fichier';
    try {
      const texte = await f.text();
      const doc = JSON.parse(texte);
      if (!doc || typeof doc !== 'object' || Array.isArray(doc) ||
        !(Array.isArray(doc.sections) || 'schemaVersion' in doc)) {
        throw new Error('ce n\'est pas un devis QUILVOR');
      }
      // The checks of opening a quote: a file that could not be opened is
      // refused with the opening's message, and nothing is sent.
      if (listeA('verifierDevis')) {
        const refus = outilsListe().verifierDevis(doc);
        if (refus) throw new Error(refus);
      }
      if (appA('resumeDevis')) {
        try { doc.resume = app().resumeDevis(doc); } catch { /* amounts unknown */ }
      }
      const id = nouvelId();
      await stockage.projets.ecrire(id, doc, null);
      nouveaux.push(id);
    } catch (e) {
      rates.push(nom + ' (' + messageErreur(e) + ')');
    }
  }
  if (nouveaux.length) {
    notifier(nouveaux.length + ' devis importé' + (nouveaux.length > 1 ? 's' : '') + ' dans la société.', 'succes');
  }
  if (rates.length) notifier('Non importé : ' + rates.join(', '), 'erreur');
  if (ouvrir && nouveaux.length === 1) {
    await rafraichirSilencieux();
    await ouvrirProjet(nouveaux[0]);
  } else if (!Q.courant) {
    await rafraichirProjets();
  } else {
    await rafraichirSilencieux();
  }
  return nouveaux;
}

async function deconnecter() {
  if (Q.courant && !(await quitterDevisCourant())) return;
  try { await stockage.reglages.vider({ keepalive: false }); } catch { /* ignored */ }
  try { await auth.deconnecter(); } catch { /* ignored */ }
  Q.session = null;
  liste = null;
  window.location.reload();
}

// ------------------------------------------------------------ quote list

function statutsApp() {
  const s = appSur('statuts');
  return Array.isArray(s) && s.length ? s : null;
}

function deviseApp() {
  const d = appSur('devise');
  if (!(d && typeof d.sym === 'string' && Number.isInteger(d.dec))) return null;
  // Amounts written by the editor's own money writer.
  if (listeA('montant')) return { ...d, montant: (x) => outilsListe().montant(x) };
  return d;
}

const aMontant = (e) => typeof e.totalHT === 'number' && Number.isFinite(e.totalHT);

function appliquerResume(e) {
  const r = resumesLocaux.get(e.id);
  if (r && r.version === e.version && !aMontant(e)) return { ...e, ...r.resume };
  return e;
}

function dessinerListe() {
  ecrans.afficherProjets({
    session: Q.session,
    items: liste || [],
    etat: etatStockage(),
    bureau,
    statuts: statutsApp(),
    devise: deviseApp(),
    enChargement: liste === null,
  });
}

function redessinerListeSiVisible() {
  if (ecrans.visible() && !Q.courant && vue === 'projets') dessinerListe();
}

async function afficherListe() {
  vue = 'projets';
  // The list read at start-up already in: drawn once, with its rows (a
  // frame « loading » first would cost the page a drawing and a layout
  // for nothing). Still on its way, it is given until the next frame: an
  // answer in by then (its bytes often come while the module starts) is
  // drawn at once with its rows, and the « loading » frame, drawn right
  // before that frame otherwise, is painted when it would have been.
  if (!listeDemarrageRecue && listeDemarrage) await listeOuImageSuivante(listeDemarrage);
  if (!listeDemarrageRecue) dessinerListe();
  const lue = await rafraichirProjets();
  if (lue) await offrirSauvegardesHorsListe();
}

// Settled by the list's reading (answered or failed) or at the next
// animation frame, whichever comes first. A hidden page paints no frame: it
// waits for the list, and draws its « loading » frame once shown.
function listeOuImageSuivante(lecture) {
  return new Promise((resolve) => {
    lecture.then(() => resolve(), () => resolve());
    requestAnimationFrame(() => resolve());
  });
}

// Backups of this company's quotes that its list does not hold (quotes
// never saved, after a crash or a closing): each is offered with the restore
// question; accepted, it opens as a new quote with its content, declined, it
// is removed.
async function offrirSauvegardesHorsListe() {
  if (offreEnCours || Q.courant || vue !== 'projets' || !liste || !listeA('sauvegardesHorsListe')) return;
  offreEnCours = true;
  try {
    let ids = [];
    try {
      ids = outilsListe().sauvegardesHorsListe(liste.map((e) => e && e.id).filter((x) => typeof x === 'string'));
    } catch {
      ids = [];
    }
    // The restore question is the editor's.
    if (ids.length) {
      try { await editeurPret(); } catch { return; }
    }
    for (const id of ids) {
      if (laissesIci.has(id)) continue;
      if (Q.courant || vue !== 'projets') return;
      let choix = '';
      try { choix = outilsListe().proposerSauvegardeHorsListe(id); } catch { choix = ''; }
      if (choix !== 'restaurer') continue;
      await nouveauDevis(id);
      if (!Q.courant || Q.courant.id !== id) return;
      try {
        outilsListe().restaurerSauvegarde();
      } catch (e) {
        console.error('Sauvegarde automatique :', e);
      }
      return;
    }
  } finally {
    offreEnCours = false;
  }
}

async function ouvrirProjets() {
  if (Q.courant && !(await quitterDevisCourant(null))) return;
  await afficherListe();
}

// The list read at start-up, while the settings are read and the module
// starts: the first reading of the list takes it (a failed one is read
// again).
let listeDemarrage = null;
// True while that reading has answered and is not taken yet.
let listeDemarrageRecue = false;
function lireListeAuDemarrage() {
  const d = lireListeService();
  listeDemarrage = d;
  listeDemarrageRecue = false;
  d.then(() => { if (listeDemarrage === d) listeDemarrageRecue = true; }, () => { /* read again by lireListe */ });
}

function lireListe() {
  const d = listeDemarrage;
  listeDemarrage = null;
  listeDemarrageRecue = false;
  return d ? d.catch(() => lireListeService()) : lireListeService();
}

async function lireListeService() {
  const r = await stockage.projets.lister();
  const items = r && Array.isArray(r.items) ? r.items : (liste ? liste.map((e) => ({ ...e })) : []);
  return items.map(appliquerResume);
}

// True when the list was read.
async function rafraichirProjets() {
  let lue = false;
  try {
    liste = await lireListe();
    lue = true;
  } catch (e) {
    notifier('Liste des devis indisponible : ' + messageErreur(e), 'erreur');
    if (liste === null) liste = [];
  }
  prechargerEditeur();
  redessinerListeSiVisible();
  completerResumes();
  return lue;
}

// The editor's code (the module's second part) asked for once the list's
// answer is in: fetched and compiled away from the page's thread while the
// list is drawn, installed when a quote opens or after the list's first
// frame (an older module without it fetches it then).
function prechargerEditeur() {
  try {
    if (listeA('prechargerEditeur')) outilsListe().prechargerEditeur();
  } catch { /* asked again when the editor is needed */ }
}

function rafraichirSilencieux() {
  if (!rafraichissementSilencieux) {
    rafraichissementSilencieux = lireListe()
      .then((l) => { liste = l; })
      .catch(() => {})
      .finally(() => { rafraichissementSilencieux = null; });
  }
  return rafraichissementSilencieux;
}

async function completerResumes() {
  if (completionEnCours || !appA('resumeDevis') || liste === null) return;
  const manquants = liste.filter((e) => !aMontant(e) && !resumesLocaux.has(e.id)).slice(0, RESUMES_PAR_PASSE);
  if (!manquants.length) return;
  completionEnCours = true;
  let calcules = 0;
  try {
    // The amounts are the editor's.
    try { await editeurPret(); } catch { return; }
    for (const e of manquants) {
      try {
        const lu = await stockage.projets.lire(e.id);
        let resume = {};
        try { resume = app().resumeDevis(lu && lu.data) || {}; } catch { resume = {}; }
        resumesLocaux.set(e.id, { version: e.version, resume });
        calcules++;
      } catch {
        resumesLocaux.set(e.id, { version: e.version, resume: {} });
      }
    }
  } finally {
    completionEnCours = false;
  }
  if (calcules && liste) {
    liste = liste.map(appliquerResume);
    redessinerListeSiVisible();
  }
}

function projetsRecents(n) {
  const combien = Number.isInteger(n) && n >= 0 ? n : 3;
  if (liste === null) {
    rafraichirSilencieux();
    return [];
  }
  const ouvert = Q.courant && Q.courant.id;
  return liste.slice()
    .sort((a, b) => {
      const ma = String(a.majLe ?? ''), mb = String(b.majLe ?? '');
      return ma === mb ? 0 : (ma < mb ? 1 : -1);
    })
    .filter((e) => e.id !== ouvert)
    .slice(0, combien)
    .map((e) => ({ id: e.id, numero: e.numero, objet: e.objet, client: e.client, majLe: e.majLe }));
}

// ------------------------------------------------------------ team screen

function messageErreurSociete(e) {
  if (e && e.code === 'interdit') return 'Seul un administrateur de la société peut faire cette action.';
  return messageErreur(e);
}

function dessinerSociete() {
  ecrans.afficherSociete({ session: Q.session, equipe, enChargement: equipe === null });
}

function redessinerSocieteSiVisible() {
  if (ecrans.visible() && !Q.courant && vue === 'societe') dessinerSociete();
}

async function ouvrirSociete() {
  if (Q.courant && !(await quitterDevisCourant())) return;
  vue = 'societe';
  dessinerSociete();
  try {
    const s = await stockage.session();
    if (s && !s.orgManquante && s.org) Q.session = s;
  } catch { /* offline: the known session stays */ }
  try {
    equipe = await stockage.equipe.lister();
  } catch (e) {
    notifier('Équipe indisponible : ' + messageErreur(e), 'erreur');
  }
  redessinerSocieteSiVisible();
}

async function relireEquipe() {
  try { equipe = await stockage.equipe.lister(); } catch { /* caught up at the next reading */ }
  redessinerSocieteSiVisible();
}

async function inviter({ email, nom, role }) {
  try {
    await stockage.equipe.inviter({ email, nom, role });
  } catch (e) {
    throw new Error(messageErreurSociete(e));
  }
  notifier('Invitation envoyée à ' + email + '.', 'succes');
  await relireEquipe();
}

async function retirerMembre(userId) {
  try {
    await stockage.equipe.retirer(userId);
  } catch (e) {
    throw new Error(messageErreurSociete(e));
  }
  notifier('Accès retiré.', 'succes');
  await relireEquipe();
}

// ------------------------------------------------------------- actions

const actions = {
  connecter,
  inscrire,
  confirmer,
  renvoyerCode: (p) => auth.renvoyerCode(p),
  motDePasseOublie: (p) => auth.motDePasseOublie(p),
  nouveauMotDePasse: (p) => auth.nouveauMotDePasse(p),
  terminerMotDePasseTemporaire,
  creerSociete,
  ouvrirProjet,
  nouveauDevis,
  importerFichiers,
  deconnecter,
  ouvrirProjets,
  rafraichirProjets,
  ouvrirSociete,
  inviter,
  retirerMembre,
  synchroniser: () => (stockage && typeof stockage.synchroniser === 'function' ? stockage.synchroniser() : undefined),
};

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', demarrer);
else demarrer();
