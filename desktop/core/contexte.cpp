/*
 * Builds the shell's fixed context and the scripts it injects into the page. contexteCoquille
 * fills the identity from the version macro, one main window, the policy taken from the asset
 * table, the application's folders under the system folders with the file scope they allow, and
 * the update settings. The bridge script, made from its template by scriptInitialisationPont,
 * defines the internal object that posts every call with the key, and the public bridge object;
 * each service script then adds one frozen namespace to that bridge and does nothing unless both
 * objects exist, so it must run after the bridge script.
 */
#include "core/contexte.h"

#include <cstdlib>

#include "core/construction.h"

namespace qv::coquille {

namespace {

// Reads the run of digits at i and leaves i on the first non-digit; no digit gives 0 with i
// unmoved.
int lireEntier(const std::string& s, std::size_t& i) {
  int v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0');
  return v;
}

// An empty folder gives the name alone, and a folder already ending in "/" gets no second one:
// "/a/" and "x" give "/a/x".
std::string joindre(const std::string& dossier, const std::string& nom) {
  if (dossier.empty()) return nom;
  return dossier.back() == '/' ? dossier + nom : dossier + "/" + nom;
}

// The internal bridge: the one object that carries every call to the shell.
// The key stays in this closure; the page reaches the services through the
// script bridge `__QUILVOR__` that the services' scripts fill.
constexpr const char* kGabaritPont = R"JS((function () {
  'use strict';
  if (window.top !== window || location.protocol !== 'quilvor:' || location.host !== 'localhost') return;
  if (Object.prototype.hasOwnProperty.call(window, '__QUILVOR_INTERNE__')) return;
  var CLE = '@CLE@';
  var PONT = 'quilvor-ipc://localhost/';
  async function invoquer(commande, args, octets, entetes) {
    var h = { 'X-Quilvor-Cle': CLE };
    var corps;
    if (octets !== undefined) {
      corps = octets;
      h['Content-Type'] = 'application/octet-stream';
      for (var k in (entetes || {})) h[k] = entetes[k];
    } else {
      corps = JSON.stringify(args === undefined ? {} : args);
      h['Content-Type'] = 'application/json';
    }
    var rep;
    try {
      rep = await fetch(PONT + commande, { method: 'POST', headers: h, body: corps });
    } catch (e) {
      throw new Error('Pont de QUILVOR injoignable : ' + (e && e.message ? e.message : e));
    }
    if (!rep.ok) throw new Error(await rep.text());
    var type = rep.headers.get('Content-Type') || '';
    if (type.indexOf('application/json') === 0) return rep.json();
    if (type.indexOf('application/octet-stream') === 0) return new Uint8Array(await rep.arrayBuffer());
    return rep.text();
  }
  var fige = function (o) { return Object.freeze(o); };
  Object.defineProperty(window, '__QUILVOR_INTERNE__', {
    value: fige({ os: 'linux', invoquer: invoquer }), enumerable: false, configurable: false, writable: false });
  var BaseDirectory = fige({ AppConfig: 'AppConfig', AppData: 'AppData', AppLocalData: 'AppLocalData',
    AppCache: 'AppCache', AppLog: 'AppLog' });
  var pont = {};
  Object.defineProperty(window, '__QUILVOR__', { value: pont, enumerable: false, configurable: false, writable: false });
  Object.defineProperty(pont, 'path', { enumerable: true, value: fige({
    BaseDirectory: BaseDirectory,
    resolveDirectory: function (d) { return invoquer('path/resolve_directory', { directory: String(d) }); },
    appLocalDataDir: function () { return invoquer('path/resolve_directory', { directory: 'AppLocalData' }); }
  }) });
  Object.defineProperty(pont, 'app', { enumerable: true, value: fige({
    getName: function () { return invoquer('app/name'); },
    getVersion: function () { return invoquer('app/version'); },
    getIdentifier: function () { return invoquer('app/identifier'); }
  }) });
})();
)JS";

// Writes send the bytes as the body, with the path URI-encoded and the options as JSON in headers,
// since the body cannot also carry them; every other call sends JSON arguments. writeTextFile
// turns its text into UTF-8 bytes first. The early return when fs exists keeps a second run from
// redefining it, which would throw because the property is not configurable.
constexpr const char* kScriptFs = R"JS((function () {
  'use strict';
  var I = window.__QUILVOR_INTERNE__, Q = window.__QUILVOR__;
  if (!I || !Q || Q.fs) return;
  var o = function (x) { return x && typeof x === 'object' ? x : {}; };
  var ecrire = function (commande, path, octets, options) {
    return I.invoquer(commande, undefined, octets, {
      'X-Quilvor-Chemin': encodeURIComponent(String(path)), 'X-Quilvor-Options': JSON.stringify(o(options)) });
  };
  Object.defineProperty(Q, 'fs', { enumerable: true, value: Object.freeze({
    BaseDirectory: Q.path.BaseDirectory,
    exists: function (path, options) { return I.invoquer('fs/exists', { path: String(path), options: o(options) }); },
    mkdir: function (path, options) { return I.invoquer('fs/mkdir', { path: String(path), options: o(options) }); },
    readTextFile: function (path, options) { return I.invoquer('fs/read_text_file', { path: String(path), options: o(options) }); },
    readFile: function (path, options) { return I.invoquer('fs/read_file', { path: String(path), options: o(options) }); },
    writeTextFile: function (path, text, options) { return ecrire('fs/write_text_file', path, new TextEncoder().encode(String(text)), options); },
    writeFile: function (path, data, options) { return ecrire('fs/write_file', path, data, options); },
    remove: function (path, options) { return I.invoquer('fs/remove', { path: String(path), options: o(options) }); },
    readDir: function (path, options) { return I.invoquer('fs/read_dir', { path: String(path), options: o(options) }); },
    rename: function (oldPath, newPath, options) { return I.invoquer('fs/rename', { oldPath: String(oldPath), newPath: String(newPath), options: o(options) }); },
    copyFile: function (fromPath, toPath, options) { return I.invoquer('fs/copy_file', { fromPath: String(fromPath), toPath: String(toPath), options: o(options) }); }
  }) });
})();
)JS";

// alert and confirm stay the page's own functions: the shell answers them
// with native modal boxes, so they keep holding the script until closed.
constexpr const char* kScriptDialog = R"JS((function () {
  'use strict';
  var I = window.__QUILVOR_INTERNE__, Q = window.__QUILVOR__;
  if (!I || !Q || Q.dialog) return;
  var boite = function (message, options, boutons) {
    var x = typeof options === 'string' ? { title: options } : (options || {});
    return I.invoquer('dialog/message', { message: String(message), kind: x.kind || 'info', buttons: boutons });
  };
  Object.defineProperty(Q, 'dialog', { enumerable: true, value: Object.freeze({
    message: function (m, o) { return boite(m, o, 'Ok'); },
    ask: function (m, o) { return boite(m, o, 'OkCancel'); },
    confirm: function (m, o) { return boite(m, o, 'OkCancel'); },
    open: function (o) { return I.invoquer('dialog/open', { options: o || {} }); },
    save: function (o) { return I.invoquer('dialog/save', { options: o || {} }); }
  }) });
})();
)JS";

// Only load is offered; its options go through unchanged, or as {} when absent.
constexpr const char* kScriptStore = R"JS((function () {
  'use strict';
  var I = window.__QUILVOR_INTERNE__, Q = window.__QUILVOR__;
  if (!I || !Q || Q.store) return;
  Object.defineProperty(Q, 'store', { enumerable: true, value: Object.freeze({
    load: function (path, options) { return I.invoquer('store/load', { path: String(path), options: options || {} }); }
  }) });
})();
)JS";

// check gives null when the shell answers with nothing; otherwise it adds downloadAndInstall to
// that answer, which sends back the answer's own rid so the install concerns the update just
// checked.
constexpr const char* kScriptUpdater = R"JS((function () {
  'use strict';
  var I = window.__QUILVOR_INTERNE__, Q = window.__QUILVOR__;
  if (!I || !Q || Q.updater) return;
  Object.defineProperty(Q, 'updater', { enumerable: true, value: Object.freeze({
    check: async function () {
      var r = await I.invoquer('updater/check', {});
      if (!r) return null;
      r.downloadAndInstall = function () { return I.invoquer('updater/download_and_install', { rid: r.rid }); };
      return r;
    }
  }) });
})();
)JS";

// exit sends 0 when called without a code and Number(code) otherwise, so "3" becomes 3.
constexpr const char* kScriptProcess = R"JS((function () {
  'use strict';
  var I = window.__QUILVOR_INTERNE__, Q = window.__QUILVOR__;
  if (!I || !Q || Q.process) return;
  Object.defineProperty(Q, 'process', { enumerable: true, value: Object.freeze({
    exit: function (code) { return I.invoquer('process/exit', { code: code === undefined ? 0 : Number(code) }); },
    restart: function () { return I.invoquer('process/restart', {}); }
  }) });
})();
)JS";

}  // namespace

// Maps the names of the bridge's BaseDirectory object to the matching folders of d; any other name
// gives nullptr. The pointer is into d, so it is valid only while d lives.
const std::string* dossierDeBase(const DossiersApplication& d, const std::string& nom) {
  if (nom == "AppConfig") return &d.config;
  if (nom == "AppData") return &d.donnees;
  if (nom == "AppLocalData") return &d.donneesLocales;
  if (nom == "AppCache") return &d.cache;
  if (nom == "AppLog") return &d.journaux;
  return nullptr;
}

Contexte contexteCoquille(const TableActifs& actifs, const RepertoiresSysteme& systeme) {
  Contexte c;
  Identite& id = c.identite;
  id.nomProduit = "QUILVOR";
  id.version = QV_VERSION;
  std::size_t i = 0;
  // Version parsing: "2.14.3" gives 2, 14, 3; "2.14" leaves i at the end so correctif stays 0;
  // each '.' is skipped only when present.
  id.majeure = lireEntier(id.version, i);
  if (i < id.version.size() && id.version[i] == '.') ++i;
  id.mineure = lireEntier(id.version, i);
  if (i < id.version.size() && id.version[i] == '.') ++i;
  id.correctif = lireEntier(id.version, i);
  id.identifiant = QV_IDENTIFIANT;
  id.editeur = "VELMARK INTERNATIONAL";

  ReglagesFenetre f;
  f.etiquette = "main";
  f.page = "index.html";
  f.titre = "QUILVOR";
  f.largeur = 1440;
  f.hauteur = 900;
  f.largeurMin = 1100;
  f.hauteurMin = 700;
  c.fenetres.push_back(f);

  // A table without a policy header gives an empty policy.
  c.politique = actifs.entetePolitique ? actifs.entetePolitique : "";
  c.directivesInchangees = {"style-src"};

  DossiersApplication& d = c.dossiers;
  d.config = joindre(systeme.config, id.identifiant);
  d.donnees = joindre(systeme.donnees, id.identifiant);
  // Local data is built from the same system folder as data, so both always hold the same path.
  d.donneesLocales = joindre(systeme.donnees, id.identifiant);
  d.cache = joindre(systeme.cache, id.identifiant);
  // Logs sit in a "logs" folder under the local data folder.
  d.journaux = joindre(d.donneesLocales, "logs");
  // Several grants bring the same folder: each counts once.
  for (const std::string* p : {&d.config, &d.donnees, &d.donneesLocales, &d.cache, &d.journaux}) {
    bool deja = false;
    for (const auto& a : c.portee.autorises) deja = deja || a == *p;
    if (!deja) c.portee.autorises.push_back(*p);
  }
  c.portee.interdits.push_back(d.webview());

  c.miseAJour.adresses = {QV_MAJ_FLUX};
  c.miseAJour.clePublique = QV_MAJ_CLE;
  c.miseAJour.modeInstallation = "passive";
  c.miseAJour.plateforme = "linux-x86_64";
  // Only the table's address is kept, so the table must outlive the returned context.
  c.actifs = &actifs;
  return c;
}

const std::vector<Service>& servicesEnregistres() {
  // Built once on the first call, even under concurrent first calls, and returned by reference
  // every time after; the order is fs, dialog, store, updater, process.
  static const std::vector<Service> services = {
      {"fs", kScriptFs},
      {"dialog", kScriptDialog},
      {"store", kScriptStore},
      {"updater", kScriptUpdater},
      {"process", kScriptProcess},
  };
  return services;
}

std::string scriptInitialisationPont(const std::string& cle) {
  std::string s = kGabaritPont;
  // The key replaces only the first "@CLE@", the five characters of the placeholder, landing
  // between the quotes of CLE; every call then sends it in the key header.
  std::size_t k = s.find("@CLE@");
  // A template missing the placeholder stops the process rather than yielding a script with no key
  // in it.
  if (k == std::string::npos) std::abort();
  s.replace(k, 5, cle);
  return s;
}

}  // namespace qv::coquille
