-- Schema of the local company service, version 4 (PRAGMA user_version).
-- Times are milliseconds since the epoch of the service's clock.

-- Accounts of the identity provider.
CREATE TABLE utilisateurs (
  id TEXT PRIMARY KEY,                 -- the token's sub (UUID)
  email TEXT NOT NULL UNIQUE,          -- trimmed, lower case
  nom TEXT NOT NULL DEFAULT '',
  mdp TEXT NOT NULL,                   -- Argon2id (libsodium crypto_pwhash_str)
  statut TEXT NOT NULL,                -- UNCONFIRMED, CONFIRMED, FORCE_CHANGE_PASSWORD
  mdp_expire_le INTEGER,               -- expiry of a temporary password
  cree_le INTEGER NOT NULL
);

-- Confirmation and password-reset codes: one live code per user and kind.
CREATE TABLE codes (
  utilisateur_id TEXT NOT NULL REFERENCES utilisateurs(id) ON DELETE CASCADE,
  sorte TEXT NOT NULL,                 -- confirmation, reinitialisation
  empreinte TEXT NOT NULL,             -- BLAKE2b of the code
  expire_le INTEGER NOT NULL,
  essais INTEGER NOT NULL DEFAULT 0,
  epuise_le INTEGER,                   -- when the attempts were spent (a lock-out of 15 minutes)
  PRIMARY KEY (utilisateur_id, sorte)
);

-- Sessions of the NEW_PASSWORD_REQUIRED challenge.
CREATE TABLE defis (
  empreinte TEXT PRIMARY KEY,
  utilisateur_id TEXT NOT NULL REFERENCES utilisateurs(id) ON DELETE CASCADE,
  expire_le INTEGER NOT NULL
);

-- Refresh tokens (only their BLAKE2b digest is kept).
CREATE TABLE jetons_rafraichissement (
  empreinte TEXT PRIMARY KEY,
  utilisateur_id TEXT NOT NULL REFERENCES utilisateurs(id) ON DELETE CASCADE,
  expire_le INTEGER NOT NULL,
  revoque INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX jetons_par_utilisateur ON jetons_rafraichissement(utilisateur_id);

-- Companies and their members.
CREATE TABLE organisations (
  id TEXT PRIMARY KEY,
  nom TEXT NOT NULL,
  pays TEXT NOT NULL,
  cgu_version TEXT,
  cgu_acceptees_le INTEGER,
  cgu_acceptees_par TEXT,
  cree_le INTEGER NOT NULL
);

CREATE TABLE membres (
  org_id TEXT NOT NULL REFERENCES organisations(id),
  utilisateur_id TEXT NOT NULL REFERENCES utilisateurs(id),
  role TEXT NOT NULL,                  -- admin, membre
  statut TEXT NOT NULL,                -- invite, actif, retire
  ordre INTEGER NOT NULL,
  PRIMARY KEY (org_id, utilisateur_id)
);
CREATE INDEX membres_par_utilisateur ON membres(utilisateur_id);

-- Quotes: their list entry and current version; the document itself is
-- the row of that version in `versions` (written once per save).
CREATE TABLE projets (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES organisations(id),
  version TEXT NOT NULL,
  revision INTEGER NOT NULL,
  numero TEXT NOT NULL DEFAULT '',
  objet TEXT NOT NULL DEFAULT '',
  client TEXT NOT NULL DEFAULT '',
  statut TEXT NOT NULL DEFAULT '',
  date_devis TEXT NOT NULL DEFAULT '',
  total_ht REAL,
  montant_tva REAL,
  total_ttc REAL,
  maj_le INTEGER NOT NULL,
  maj_par_id TEXT NOT NULL,
  maj_par_nom TEXT NOT NULL
);
CREATE INDEX projets_par_org ON projets(org_id);

-- Stored versions of each quote, the current one included (the latest
-- ones are kept): the document as it was read. A version is found by its
-- revision (the number its tag starts with) and checked by its tag: one
-- index, so that a save writes as few pages as it can.
CREATE TABLE versions (
  projet_id TEXT NOT NULL,
  version TEXT NOT NULL,
  revision INTEGER NOT NULL,
  donnees TEXT NOT NULL,
  maj_le INTEGER NOT NULL,
  maj_par_id TEXT NOT NULL,
  maj_par_nom TEXT NOT NULL
);
CREATE INDEX versions_par_revision ON versions(projet_id, revision);

-- Edit locks, held until expire_le.
CREATE TABLE verrous (
  projet_id TEXT PRIMARY KEY,
  utilisateur_id TEXT NOT NULL,
  nom TEXT NOT NULL,
  expire_le INTEGER NOT NULL
);

-- Company settings: each value is JSON text.
CREATE TABLE reglages (
  org_id TEXT NOT NULL REFERENCES organisations(id),
  cle TEXT NOT NULL,
  valeur TEXT NOT NULL,
  version TEXT NOT NULL,
  PRIMARY KEY (org_id, cle)
);

-- Yearly quote counter per company.
CREATE TABLE compteurs (
  org_id TEXT NOT NULL REFERENCES organisations(id),
  annee INTEGER NOT NULL,
  dernier INTEGER NOT NULL,
  PRIMARY KEY (org_id, annee)
);

-- Files of the company (content kept in the database).
CREATE TABLE fichiers (
  id TEXT PRIMARY KEY,
  org_id TEXT NOT NULL REFERENCES organisations(id),
  nom TEXT NOT NULL,
  type TEXT NOT NULL,
  taille INTEGER NOT NULL,
  jeton_depot TEXT,                    -- BLAKE2b of the one-time upload token
  contenu BLOB,
  cree_le INTEGER NOT NULL
);

-- Service parameters (the token signing key).
CREATE TABLE parametres (
  cle TEXT PRIMARY KEY,
  valeur TEXT NOT NULL
);
