// Catalogue articles of lots 1 to 5. Components: k(key or code, quantity)
// takes a price-base reference (a supply key of fournitures.mjs, or an M/P
// code), u(designation, unit, quantity, price) a free component.
export default function lots1a5({ A, k, u, L }) {
  // ---- 1. INSTALLATION DE CHANTIER
  const l1 = L[1];
  A(l1, 'AMENEE ET REPLI DU MATERIEL DE CHANTIER', 'FORFAIT', [], [k('M026', 1)], [k('P003', 8), k('P009', 16)], { perte: 0, etudie: true });
  A(l1, 'INSTALLATION DE CHANTIER (cloture, acces, raccordements provisoires)', 'FORFAIT',
    [u("Petites fournitures d'installation", 'ENS', 1, 250)], [k('M026', 1)], [k('P002', 4), k('P009', 16)], { perte: 0 });
  A(l1, 'BASE VIE - BUNGALOW DE CHANTIER (location mensuelle)', 'MOIS',
    [u('Raccordements et consommables base vie', 'ENS', 1, 45)], [k('M014', 1)], [k('P009', 1)], { perte: 0 });
  A(l1, 'BASE VIE - MONTAGE ET REPLI DES BUNGALOWS', 'FORFAIT', [u('Calages bois et raccords', 'ENS', 1, 80)], [k('M005', 0.5), k('M026', 1)], [k('P003', 4), k('P009', 8)], { perte: 0 });
  A(l1, 'BRANCHEMENTS PROVISOIRES EAU ET ELECTRICITE', 'FORFAIT',
    [u('Coffret electrique de chantier 32 A', 'U', 1, 480), u('Branchement provisoire eau (compteur + raccord)', 'ENS', 1, 350),
      u('Cable souple H07RN-F 5G6', 'ml', 25, 6.8)], [], [k('P011', 6), k('P010', 4)], { perte: 0.02 });
  A(l1, 'PALISSADE DE CHANTIER (HERAS + BACHE)', 'ml', [u('Bache occultante imprimee', 'ml', 1, 3.2)], [k('M024', 4)], [k('P009', 0.15)]);
  A(l1, 'PANNEAU DE CHANTIER REGLEMENTAIRE (permis de construire)', 'U',
    [u('Panneau de chantier 80 x 120 imprime', 'U', 1, 85), u('Poteaux bois et fixations', 'ENS', 1, 18)], [], [k('P009', 1)], { perte: 0 });
  A(l1, 'SIGNALISATION DE SECURITE ET CONSIGNES DE CHANTIER', 'ENS',
    [u('Panneaux de signalisation et consignes', 'ENS', 1, 120), u('Rubalise et balisage', 'ENS', 1, 25)], [], [k('P009', 2)], { perte: 0 });
  A(l1, 'GARDE-CORPS PROVISOIRES DE SECURITE', 'ml', [u('Colliers et fixations', 'ENS', 1, 0.6)], [k('M025', 6)], [k('P009', 0.2)], { perte: 0 });
  A(l1, 'ECHAFAUDAGE DE FACADE (montage, location 4 semaines, demontage)', 'm²', [u('Filet de protection de facade', 'm²', 1.05, 0.9)], [k('M011', 4)], [k('P003', 0.05), k('P009', 0.3)], { perte: 0 });
  A(l1, 'NACELLE ELEVATRICE (mise a disposition a la journee)', 'J',
    [u('Carburant et consommables', 'ENS', 1, 25)], [k('M010', 1)], [k('P009', 1)], { perte: 0 });
  A(l1, 'GRUE A TOUR - MONTAGE ET DEMONTAGE', 'FORFAIT',
    [u('Lest beton et massif provisoire', 'ENS', 1, 650)], [k('M004', 1), k('M005', 1)], [k('P007', 12), k('P009', 12)], { perte: 0 });
  A(l1, 'GROUPE ELECTROGENE DE CHANTIER (mise a disposition hebdomadaire)', 'ENS',
    [u('Gazole non routier', 'L', 60, 1.45)], [k('M013', 5)], [k('P009', 1)], { perte: 0 });
  A(l1, 'WC CHIMIQUE DE CHANTIER (location mensuelle + vidanges)', 'U',
    [u('Location WC chimique avec 4 vidanges', 'MOIS', 1, 165)], [], [], { perte: 0 });
  A(l1, 'BENNE A GRAVATS 10 m3 (location, enlevement et mise en decharge)', 'U',
    [u('Location benne 10 m3 et rotation', 'U', 1, 290), u('Mise en decharge gravats inertes', 't', 6, 18)], [], [], { perte: 0 });
  A(l1, 'NETTOYAGE DE FIN DE CHANTIER', 'FORFAIT', [u("Produits d'entretien et sacs a gravats", 'ENS', 1, 45)], [], [k('P009', 14)], { perte: 0 });
  A(l1, 'NETTOYAGE HEBDOMADAIRE DU CHANTIER', 'ENS', [u('Sacs et consommables', 'ENS', 1, 12)], [], [k('P009', 4)], { perte: 0 });
  A(l1, "IMPLANTATION DE L'OUVRAGE (piquetage, chaises, niveaux)", 'FORFAIT',
    [u('Piquets, chaises et cordeaux', 'ENS', 1, 60)], [u('Niveau laser de chantier (location)', 'J', 1, 45)], [k('P002', 4), k('P009', 8)], { perte: 0 });
  A(l1, "CONSTAT D'HUISSIER AVANT TRAVAUX", 'FORFAIT', [u("Constat d'huissier (honoraires)", 'FORFAIT', 1, 380)], [], [], { perte: 0 });
  A(l1, 'REFERE PREVENTIF / ETAT DES LIEUX DES AVOISINANTS', 'FORFAIT',
    [u("Honoraires de l'expert", 'FORFAIT', 1, 850)], [], [k('P001', 4)], { perte: 0 });
  A(l1, 'PROTECTION DES OUVRAGES EXISTANTS (film polyane, bache)', 'm²',
    [u('Film polyethylene 150 microns', 'm²', 1.1, 0.65), u('Adhesif de protection', 'ml', 0.5, 0.35)], [], [k('P009', 0.05)]);
  A(l1, "PPSPS ET PLAN D'INSTALLATION DE CHANTIER", 'FORFAIT', [], [], [k('P001', 8)], { perte: 0 });
  A(l1, 'CLOTURE DE CHANTIER RIGIDE (panneaux grillages sur plots beton, 50 ml)', 'FORFAIT',
    [u('Panneau grillage 3,50 x 2,00 m + plot (location)', 'U', 15, 12)], [], [k('P009', 6)], { perte: 0 });
  A(l1, 'PORTAIL DE CHANTIER 2 VANTAUX (location et pose)', 'U',
    [u('Portail de chantier 2 x 3,00 m (location)', 'U', 1, 140), u('Chaine et cadenas', 'ENS', 1, 28)], [], [k('P009', 2)], { perte: 0 });
  A(l1, "PISTE D'ACCES PROVISOIRE EN GRAVE (ep. 30 cm)", 'm²',
    [k('toutvenant', 0.33)], [k('M009', 0.05), k('M002', 0.02)], [k('P018', 0.05)]);
  A(l1, 'EXTINCTEURS ET TROUSSE DE SECOURS (mise a disposition)', 'ENS',
    [u('Extincteur 6 kg ABC (location)', 'U', 2, 18), u('Trousse de premiers secours', 'U', 1, 35)], [], [], { perte: 0 });
  A(l1, 'ECLAIRAGE PROVISOIRE DE CHANTIER', 'ENS',
    [u('Projecteur LED 50 W sur trepied', 'U', 4, 39), u('Rallonges et guirlande de chantier', 'ENS', 1, 85)], [], [k('P011', 3)], { perte: 0 });
  A(l1, 'ARMOIRE ELECTRIQUE DE CHANTIER (location mensuelle)', 'U',
    [u('Armoire de chantier 63 A (location)', 'MOIS', 1, 95)], [], [k('P011', 1)], { perte: 0 });
  A(l1, 'MONTE-MATERIAUX (installation et location hebdomadaire)', 'ENS', [u('Elingues et accessoires de levage', 'ENS', 1, 35)], [k('M018', 5)], [k('P003', 2), k('P009', 4)], { perte: 0 });
  A(l1, 'PROTECTION COLLECTIVE DES TREMIES ET BAIES', 'U', [u('Platelage bois et garde-corps', 'ENS', 1, 48)], [], [k('P009', 1.5)]);
  A(l1, 'AUTORISATION DE VOIRIE ET OCCUPATION DU DOMAINE PUBLIC', 'FORFAIT',
    [u('Droits de voirie (forfait mensuel)', 'FORFAIT', 1, 320)], [], [k('P001', 2)], { perte: 0 });
  A(l1, "REPLI DE L'INSTALLATION ET REMISE EN ETAT DES ABORDS", 'FORFAIT',
    [u('Terre vegetale et semences', 'ENS', 1, 120)], [k('M002', 0.5)], [k('P003', 4), k('P009', 12)]);

  // ---- 2. DEMOLITION
  const l2 = L[2];
  A(l2, 'DEMOLITION DE CLOISONS ET DOUBLAGES (evacuation comprise)', 'm²',
    [u('Sacs a gravats et protections', 'ENS', 1, 0.8)], [], [k('P009', 0.35)], { perte: 0, etudie: true });
  A(l2, 'DEMOLITION DE DALLAGE BETON (ep. 10 a 15 cm)', 'm²',
    [u('Mise en decharge des gravats', 't', 0.3, 18)], [u('Brise-beton electrique (location)', 'J', 0.05, 65), k('M002', 0.02)], [k('P018', 0.6)], { perte: 0 });
  A(l2, 'DEPOSE DE MENUISERIES EXTERIEURES EXISTANTES', 'U', [u('Mise en decharge', 'ENS', 1, 15)], [], [k('P012', 1), k('P009', 1)], { perte: 0 });

  // ---- 3. TERRASSEMENT
  const l3 = L[3];
  A(l3, 'DECAPAGE DE LA TERRE VEGETALE (ep. 20 cm)', 'm²', [], [k('M003', 1)], [k('P018', 8)], { perte: 0, rM: 40, rMo: 40, etudie: true });
  A(l3, 'FOUILLE EN PLEINE MASSE', 'm³', [], [k('M001', 1)], [k('P003', 8), k('P009', 16)], { perte: 0, rM: 45, rMo: 45, etudie: true });
  A(l3, 'FOUILLE EN RIGOLE POUR SEMELLES FILANTES', 'm³', [], [k('M001', 1)], [k('P018', 8)], { perte: 0, rM: 18, rMo: 18, etudie: true });
  A(l3, 'FOUILLE EN PUITS POUR SEMELLES ISOLEES', 'm³', [], [k('M001', 1)], [k('P018', 8)], { perte: 0, rM: 12, rMo: 12, etudie: true });
  A(l3, 'FOUILLE EN TRANCHEE POUR RESEAUX', 'ml', [], [k('M001', 1)], [k('P018', 8)], { perte: 0, rM: 30, rMo: 30, etudie: true });
  A(l3, 'TERRASSEMENT MANUEL EN TERRAIN ORDINAIRE', 'm³', [], [u('Petit outillage', 'ENS', 1, 2)], [k('P018', 5)], { perte: 0 });
  A(l3, 'REMBLAI COMPACTE EN TERRES DU SITE', 'm³', [], [k('M002', 1), k('M009', 1)], [k('P018', 8)], { perte: 0, rM: 35, rMo: 35, etudie: true });
  A(l3, 'REMBLAI EN GRAVE NON TRAITEE 0/20', 'm³', [k('gnt', 1.1)], [k('M009', 0.1)], [k('P018', 1.2)], { etudie: true });
  A(l3, 'EVACUATION DES DEBLAIS EN DECHARGE AGREEE', 'm³',
    [u('Redevance de mise en decharge (terres inertes)', 't', 1.8, 12)], [u('Camion 8x4 avec chauffeur', 'H', 0.1, 85)], [], { perte: 0, etudie: true });
  A(l3, 'CHARGEMENT ET TRANSPORT DES TERRES SUR LE SITE', 'm³', [], [k('M023', 1)], [k('P018', 1)], { perte: 0, rM: 8, rMo: 8 });
  A(l3, 'REGLAGE ET COMPACTAGE DU FOND DE FORME', 'm²', [], [k('M009', 1)], [k('P018', 8)], { perte: 0, rM: 40, rMo: 40 });
  A(l3, 'HERISSON EN PIERRES CASSEES 20/40 (au m3)', 'm³', [k('drainant', 1.5)], [k('M009', 0.1)], [k('P018', 1.2)]);
  A(l3, 'FOUILLE EN TERRAIN ROCHEUX AU BRISE-ROCHE', 'm³', [], [k('M003', 1), u('Brise-roche hydraulique (location)', 'J', 1, 180)], [k('P018', 8)], { perte: 0, rM: 6, rMo: 6 });
  A(l3, 'PURGE DE SOL ET SUBSTITUTION EN GRAVE', 'm³', [k('toutvenant', 1.2)], [k('M003', 1), k('M009', 1)], [k('P018', 8)], { rM: 30, rMo: 30 });
  A(l3, 'POMPAGE ET EPUISEMENT DES EAUX DE FOUILLE', 'FORFAIT', [],
    [u('Pompe vide-cave et tuyaux (location)', 'J', 5, 35), k('M013', 5)], [k('P009', 5)], { perte: 0 });
  A(l3, 'DICT ET PIQUETAGE DES RESEAUX EXISTANTS', 'FORFAIT', [u('Frais de DICT et marquage', 'ENS', 1, 180)], [], [k('P002', 3)], { perte: 0 });

  // ---- 4. FONDATION
  const l4 = L[4];
  A(l4, 'BETON DE PROPRETE DOSE A 250 kg/m3 (ep. 5 cm)', 'm²', [k('proprete', 0.055)], [], [k('P008', 0.15), k('P009', 0.1)], { etudie: true });
  A(l4, 'BETON DE PROPRETE EN FOND DE FOUILLE', 'm³', [k('proprete', 1)], [k('M007', 0.125)], [k('P008', 2), k('P009', 2)], { etudie: true });
  A(l4, 'GROS BETON DE REMPLISSAGE C8/10', 'm³', [k('grosbeton', 1)], [k('M007', 0.125)], [k('P008', 1.5), k('P009', 1.5)], { etudie: true });
  for (const [l, h, vol, fil, cad, mo] of [[40, 20, 0.08, 3, 0.5, 0.45], [50, 25, 0.125, 4, 0.6, 0.55], [60, 30, 0.18, 4, 0.7, 0.7],
    [80, 30, 0.24, 5, 0.9, 0.85]]) {
    A(l4, `SEMELLE FILANTE BETON ARME ${l} x ${h} cm`, 'ml',
      [k('c2530', vol), u('Armatures filantes HA 10 faconnees', 'kg', fil * 0.617, 1.45), u('Cadres HA 8 faconnes', 'kg', cad * 1.6, 1.55)],
      [k('M007', vol / 8)], [k('P004', mo), k('P009', mo)], { etudie: l <= 60 });
  }
  A(l4, 'SEMELLE FILANTE BETON ARME (au m3)', 'm³',
    [k('c2530', 1.05), u('Acier HA faconne (ratio 45 kg/m3)', 'kg', 45, 1.45)], [k('M007', 0.13)], [k('P004', 4), k('P006', 1.5), k('P009', 4)], { etudie: true });
  for (const [a, h, mo] of [[60, 30, 1.6], [80, 30, 2.2], [100, 40, 3.2], [120, 40, 4.2]]) {
    const v = (a / 100) * (a / 100) * (h / 100);
    A(l4, `SEMELLE ISOLEE BETON ARME ${a} x ${a} x ${h} cm`, 'U',
      [k('c2530', +(v * 1.05).toFixed(3)), u('Acier HA faconne (nappe inferieure + attentes)', 'kg', +(v * 55).toFixed(1), 1.45)],
      [k('M007', +(v / 8).toFixed(3))], [k('P004', mo), k('P009', mo)], { etudie: a <= 100 });
  }
  A(l4, 'SEMELLES ISOLEES BETON ARME (au m3)', 'm³',
    [k('c2530', 1.05), u('Acier HA faconne (ratio 55 kg/m3)', 'kg', 55, 1.45)], [k('M007', 0.13)], [k('P004', 5), k('P009', 5)]);
  A(l4, 'LONGRINES BETON ARME (au m3)', 'm³',
    [k('c2530', 1.05), u('Acier HA faconne (ratio 110 kg/m3)', 'kg', 110, 1.45), k('planche27', 4)], [k('M007', 0.13)], [k('P005', 8), k('P009', 5)]);
  for (const [l, h, mo] of [[20, 40, 1.1], [20, 50, 1.25]]) {
    const v = (l / 100) * (h / 100);
    A(l4, `LONGRINE BETON ARME ${l} x ${h} cm`, 'ml',
      [k('c2530', +(v * 1.05).toFixed(3)), u('Armatures HA faconnees', 'kg', +(v * 110).toFixed(1), 1.45), k('planche27', 0.4)],
      [k('M007', +(v / 8).toFixed(3))], [k('P005', mo), k('P009', mo * 0.6)], { etudie: h === 40 });
  }
  A(l4, 'AMORCES DE POTEAUX BETON ARME 20 x 20 cm (h 1,00 m)', 'U',
    [k('c2530', 0.045), k('ha12', 0.7), k('ha6', 0.6)], [], [k('P005', 1.2), k('P009', 0.6)]);
  A(l4, 'MUR DE SOUBASSEMENT EN PARPAINGS PLEINS 20 cm', 'm²',
    [k('blocplein', 10), k('montage', 0.5)], [k('M008', 0.05)], [k('P004', 0.9), k('P009', 0.6)], { etudie: true });
  A(l4, 'MUR DE SOUBASSEMENT EN BLOCS A BANCHER 20 cm (rempli beton)', 'm²',
    [k('blocbancher', 10), k('c2025', 0.13), k('ha10', 0.5)], [k('M007', 0.016)], [k('P004', 1), k('P009', 0.8)], { etudie: true });
  A(l4, 'ARASE ETANCHE EN MORTIER HYDROFUGE', 'ml',
    [u('Mortier hydrofuge dose a 500 kg', 'm³', 0.008, 210), u('Hydrofuge de masse', 'L', 0.2, 4.5)], [], [k('P004', 0.15)]);
  for (const [ep, mo, ts, etu] of [[12, 0.32, 'st25c', true], [15, 0.38, 'st25c', true]]) {
    A(l4, `DALLAGE BETON ARME SUR TERRE-PLEIN (ep. ${ep} cm)`, 'm²',
      [k('c2530', +(ep / 100 * 1.05).toFixed(3)), k(ts, 0.08)],
      [k('M007', +(ep / 800).toFixed(3))], [k('P004', mo), k('P009', mo)], { etudie: etu });
  }
  A(l4, 'DALLAGE BETON FIBRE (ep. 15 cm) FINITION TALOCHEE', 'm²',
    [k('fibre', 0.158)], [k('M007', 0.019), u('Talocheuse mecanique (location)', 'J', 0.01, 75)], [k('P004', 0.3), k('P009', 0.3)]);
  for (const [key, nom, etu] of [['pse40', 'PSE 40 mm', true], ['pse60', 'PSE 60 mm', true], ['pse80', 'PSE 80 mm', true], ['pse100', 'PSE 100 mm', true],
    ['xps40', 'XPS 40 mm', true], ['xps60', 'XPS 60 mm', false], ['xps80', 'XPS 80 mm', false], ['pu50', 'POLYURETHANE 50 mm', false]]) {
    const surf = key.startsWith('xps') ? 0.75 : 1.2;
    A(l4, `ISOLANT SOUS DALLAGE ${nom}`, 'm²', [k(key, +(1 / surf).toFixed(3))], [], [k('P009', 0.08)], { etudie: etu });
  }
  A(l4, 'DRAIN PERIPHERIQUE DE FONDATIONS PVC DN 100 AVEC ENROBAGE', 'ml',
    [u('Drain PVC annele DN 100 + chaussette', 'ml', 1.05, 2.1), k('drainant', 0.15), u('Geotextile 200 g/m2', 'm²', 1.5, 0.9)], [], [k('P018', 0.3)]);
  A(l4, 'ACIER HA POUR FONDATIONS (fourni, faconne et pose)', 'kg',
    [u('Acier HA B500B faconne', 'kg', 1, 1.3), u('Fil a ligaturer recuit', 'kg', 0.01, 3.2)], [], [k('P006', 0.018)], { etudie: true });
  A(l4, 'RADIER GENERAL BETON ARME (au m3)', 'm³',
    [k('c2530s4', 1.05), u('Acier HA faconne (ratio 80 kg/m3)', 'kg', 80, 1.45)], [k('M006', 0.016), k('M007', 0.13)],
    [k('P004', 2.4), k('P006', 1.2), k('P009', 2)], { etudie: true });
  A(l4, 'PUITS DE FONDATION EN GROS BETON', 'm³', [k('grosbeton', 1.1)], [k('M001', 0.05), k('M007', 0.14)], [k('P008', 1.8), k('P009', 1.8)]);

  // ---- 5. SUPERSTRUCTURE
  const l5 = L[5];
  for (const [nom, s, mo, etu] of [['20 x 20', 0.04, 1.3, true], ['25 x 25', 0.0625, 1.5, true], ['30 x 30', 0.09, 1.8, true],
    ['20 x 40', 0.08, 1.7, true]]) {
    A(l5, `POTEAU BETON ARME ${nom} cm (coffre, ferraille, coule)`, 'ml',
      [k('c2530', +(s * 1.05).toFixed(4)), u('Acier HA faconne (ratio 150 kg/m3)', 'kg', +(s * 150).toFixed(2), 1.45), k('cpfilme', 0.1)],
      [k('M004', 0.01)], [k('P005', mo), k('P009', mo * 0.5)], { etudie: etu });
  }
  A(l5, 'POTEAUX BETON ARME (au m3, ratio 150 kg/m3)', 'm³', [k('c2530', 1.05), u('Acier HA faconne', 'kg', 150, 1.45), k('cpfilme', 2.5)],
    [k('M004', 0.25)], [k('P005', 30), k('P009', 15)]);
  A(l5, 'POUTRES BETON ARME (au m3, ratio 130 kg/m3)', 'm³', [k('c2530', 1.05), u('Acier HA faconne', 'kg', 130, 1.45), k('cpfilme', 2)],
    [k('M004', 0.2)], [k('P005', 26), k('P009', 13)]);
  A(l5, 'LINTEAUX ET CHAINAGES BETON ARME (au m3)', 'm³', [k('c2530', 1.05), u('Acier HA faconne', 'kg', 110, 1.45), k('planche27', 6)],
    [k('M008', 1)], [k('P004', 20), k('P009', 10)], { rM: 4 });
  for (const [l, h, mo, etu] of [[20, 30, 1.5, true], [20, 40, 1.8, true], [20, 50, 2.1, true], [25, 50, 2.3, false]]) {
    const s = (l / 100) * (h / 100);
    A(l5, `POUTRE BETON ARME ${l} x ${h} cm (coffree, ferraillee, coulee)`, 'ml',
      [k('c2530', +(s * 1.05).toFixed(4)), u('Acier HA faconne (ratio 130 kg/m3)', 'kg', +(s * 130).toFixed(2), 1.45), k('cpfilme', 0.12)],
      [k('M004', 0.01)], [k('P005', mo), k('P009', mo * 0.5)], { etudie: etu });
  }
  for (const [nom, s, mo] of [['20 x 20', 0.04, 0.9], ['20 x 25', 0.05, 1]]) {
    A(l5, `LINTEAU BETON ARME ${nom} cm`, 'ml',
      [k('c2530', +(s * 1.05).toFixed(4)), k('ha10', 0.67), k('ha6', 0.8), k('planche27', 0.3)], [k('M008', 0.05)], [k('P004', mo), k('P009', mo * 0.5)], { etudie: true });
  }
  A(l5, 'CHAINAGE HORIZONTAL BETON ARME 20 x 20 cm', 'ml', [k('c2530', 0.042), k('chainage', 0.17)], [k('M008', 0.04)], [k('P004', 0.45), k('P009', 0.3)], { etudie: true });
  A(l5, 'FERRAILLAGE DE CHAINAGES EN ACIER HA (fourni, faconne et pose)', 'kg', [u('Acier HA B500B faconne', 'kg', 1, 1.35)], [], [k('P006', 0.025)], { etudie: true });
  for (const [nom, key, etu] of [['C25/30', 'c2530s4', true], ['C30/37', 'c3037', true], ['C35/45', 'c3545', true], ['AUTOPLACANT C25/30', 'bap', false]]) {
    A(l5, `VOILE BETON ARME BANCHE ${nom} (au m3, ratio 45 kg/m3)`, 'm³',
      [k(key, 1.05), k('tsvoile', 1.4), u('Acier HA de renfort faconne', 'kg', 30, 1.45)],
      [k('M012', 2.5)], [k('P005', 7), k('P009', 2.5)], { etudie: etu });
  }
  for (const [ep, mo, ts, etu] of [[12, 0.95, 'st25c', true], [14, 1, 'st25c', true], [16, 1.05, 'st35', true], [18, 1.1, 'st35', true],
    [20, 1.15, 'st40c', true]]) {
    A(l5, `DALLE PLEINE BETON ARME (ep. ${ep} cm)`, 'm²',
      [k('c2530', +(ep / 100 * 1.05).toFixed(4)), k(ts, 0.16), k('cpfilme', 0.08)],
      [k('M006', 0.003)], [k('P005', mo), k('P009', mo * 0.5)], { etudie: etu });
  }
  for (const [nom, key] of [['C25/30', 'c2530'], ['C30/37', 'c3037']]) {
    A(l5, `DALLE PLEINE BETON ARME ${nom} (au m3)`, 'm³', [k(key, 1.05), k('st35', 0.8), k('cpfilme', 0.4)], [k('M006', 0.02)], [k('P005', 6), k('P009', 3)]);
  }
  for (const [nom, ent, pout, beton, etu] of [['12+4', 'entrevous12', 'pout420', 0.055, true], ['16+4', 'entrevous16', 'pout480', 0.07, true],
    ['20+4', 'entrevous16', 'pout540', 0.08, true], ['15+5', 'entrevous16', 'pout420', 0.08, false], ['25+5', 'entrevous16', 'pouttreillis', 0.1, false]]) {
    A(l5, `PLANCHER POUTRELLES-ENTREVOUS ${nom}`, 'm²',
      [k(pout, 0.45), k(ent, 7.5), k('c2530', beton), k('tsdallage', 0.14)],
      [k('M004', 0.01)], [k('P004', 0.55), k('P009', 0.45)], { etudie: etu });
  }
  A(l5, 'PLANCHER POUTRELLES ET ENTREVOUS ISOLANTS PSE (Up 0,23)', 'm²',
    [k('pout480', 0.45), k('entrevouspse', 1.7), k('c2530', 0.06), k('tsdallage', 0.14)], [k('M004', 0.01)], [k('P004', 0.5), k('P009', 0.4)]);
  A(l5, 'PREDALLES BETON ARME + DALLE DE COMPRESSION (ep. 5 + 15 cm)', 'm²',
    [u('Predalle precontrainte ep. 5 cm', 'm²', 1, 38), k('c2530', 0.158), k('st25c', 0.08), k('etai', 0.03)],
    [k('M004', 0.015), k('M006', 0.003)], [k('P005', 0.5), k('P006', 0.12), k('P009', 0.4)]);
  A(l5, 'ESCALIER BETON ARME DROIT (14 marches, largeur 0,90 m)', 'U',
    [k('c2530', 1.3), u('Acier HA faconne', 'kg', 120, 1.45), k('cpfilme', 3), k('bastaing', 4), k('etai', 2)], [k('M004', 0.3)],
    [k('P005', 28), k('P006', 5), k('P009', 14)], { etudie: true });
  A(l5, 'ESCALIER BETON ARME QUART TOURNANT (15 marches)', 'U',
    [k('c2530', 1.6), u('Acier HA faconne', 'kg', 150, 1.45), k('cpfilme', 4), k('bastaing', 5), k('etai', 3)], [k('M004', 0.4)],
    [k('P005', 36), k('P006', 6), k('P009', 18)]);
  A(l5, 'BALCON BETON ARME EN PORTE-A-FAUX (ep. 18 cm)', 'm²',
    [k('c3037xc4', 0.19), u('Acier HA faconne', 'kg', 22, 1.45), k('rupteur', 0.8), k('cpfilme', 0.15)], [k('M004', 0.02)],
    [k('P005', 2.2), k('P006', 0.5), k('P009', 1)]);
  for (const [h, mo] of [[40, 0.9], [60, 1.1]]) {
    A(l5, `ACROTERE BETON ARME (h ${h} cm, ep. 15 cm)`, 'ml',
      [k('c3037xc4', +(0.15 * h / 100 * 1.05).toFixed(4)), k('ha8', 0.8), k('ha10', 0.7), k('cpfilme', 0.2)], [], [k('P005', mo), k('P009', mo * 0.5)]);
  }
  for (const [nom, key, etu] of [['C25/30 POUR VOILES', 'c2530s4', true], ['C25/30 POUR DALLES', 'c2530', true], ['C25/30 POUR POTEAUX ET POUTRES', 'c2530', true],
    ['C30/37 XC4 POUR OUVRAGES EXTERIEURS', 'c3037xc4', false], ['C35/45 POUR OUVRAGES FORTEMENT SOLLICITES', 'c3545', false],
    ['AUTOPLACANT C25/30 (BAP)', 'bap', false]]) {
    A(l5, `BETON ${nom} (mise en oeuvre a la pompe)`, 'm³', [k(key, 1.03)], [k('M006', 0.04), k('M007', 0.125)], [k('P004', 1.2), k('P009', 1.2)], { etudie: etu });
  }
  for (const [nom, mat, mo, etu] of [['ORDINAIRE DE VOILES', 0.1, 0.7, true], ['SOIGNE DE VOILES (parement fini)', 0.14, 0.95, false],
    ['DE POTEAUX', 0.12, 1.1, true], ['DE POUTRES ET RETOMBEES', 0.13, 1.2, true], ['DE DALLES (sous-face)', 0.1, 0.65, true]]) {
    A(l5, `COFFRAGE ${nom}`, 'm²', [k('cpfilme', mat), k('bastaing', 0.15), u('Huile de decoffrage', 'L', 0.1, 3.8)], [],
      [k('P005', mo), k('P009', mo * 0.3)], { perte: 0.1, etudie: etu });
  }
  for (const [nom, ratio, etu] of [['DIAM. 6 A 8', 0.028, true], ['DIAM. 10 A 12', 0.022, true], ['DIAM. 14 A 16', 0.018, true],
    ['DIAM. 20 A 25', 0.014, false], ['DIAM. 32', 0.012, false]]) {
    A(l5, `ACIER HA ${nom} FOURNI, FACONNE ET POSE`, 'kg',
      [u('Acier HA B500B faconne', 'kg', 1, 1.3), u('Fil a ligaturer recuit', 'kg', 0.01, 3.2)], [k('M021', 0.002)], [k('P006', ratio)], { etudie: etu });
  }
  A(l5, 'ACIER HA FACONNE - FOURNITURE SEULE', 'kg', [u('Acier HA B500B faconne', 'kg', 1, 1.3)], [], [], { fige: true });
  A(l5, 'CHARPENTE METALLIQUE ACIER S235 (fournie, peinte et posee)', 'kg',
    [u('Acier S235 profiles laminés', 'kg', 1, 1.65), u('Peinture antirouille', 'kg', 0.01, 9.5)], [k('M017', 0.004), k('M005', 0.0015)], [k('P016', 0.06)]);
  A(l5, "PLATINES ET PIECES METALLIQUES D'ASSEMBLAGE", 'kg', [u('Toles et plats acier S235', 'kg', 1, 1.9)], [k('M017', 0.01)], [k('P016', 0.12)]);
  for (const [key, nom, s, etu] of [['st10', 'ST10', 9.6, true], ['st15c', 'ST15C', 14.4, true], ['st20', 'ST20', 14.4, true], ['st25', 'ST25', 14.4, true],
    ['st25c', 'ST25C', 14.4, true], ['st35', 'ST35', 14.4, false], ['st40c', 'ST40C', 14.4, false], ['st50', 'ST50', 14.4, false]]) {
    A(l5, `TREILLIS SOUDE ${nom} FOURNI ET POSE (le panneau)`, 'U', [k(key, 1)], [], [k('P006', +(s * 0.05).toFixed(2))], { etudie: etu });
  }
  for (const [key, nom, lg, mo, etu] of [['ipe160', 'IPE 160', 3, 6, true], ['ipe200', 'IPE 200', 4, 8, true], ['ipe240', 'IPE 240', 5, 10, false],
    ['hea160', 'HEA 160', 4, 8, false], ['hea200', 'HEA 200', 5, 11, false], ['heb160', 'HEB 160', 4, 9, false]]) {
    A(l5, `POUTRE METALLIQUE ${nom} (L.${lg},00 m) FOURNIE ET POSEE`, 'U',
      [k(key, lg), k('platine200', 2), k('boulons50', 0.2)], [k('M005', 0.15), k('M017', 0.5)], [k('P016', mo), k('P009', mo / 2)], { perte: 0.02, etudie: etu });
  }
  A(l5, 'POTEAU METALLIQUE (kit galvanise L.2,50 m) FOURNI ET POSE', 'U',
    [k('kitpoteau', 1), k('goujon12', 4)], [], [k('P016', 2), k('P009', 1)], { perte: 0 });
  for (const [lg, pu] of [['1,40', 16.5], ['1,80', 21.9], ['2,40', 29.8]]) {
    A(l5, `PRELINTEAU BETON PRECONTRAINT L.${lg} m POSE`, 'U', [u(`Prelinteau beton precontraint L.${lg} m`, 'U', 1, pu), k('batard', 0.2)], [], [k('P004', 0.4), k('P009', 0.3)], { perte: 0.02 });
  }
  A(l5, 'RESERVATION DANS DALLE OU VOILE (fourreau ou mannequin)', 'U', [u('Fourreau PVC / mannequin polystyrene', 'U', 1, 6.5)], [], [k('P005', 0.4)], { perte: 0 });
  A(l5, 'ESCALIER BETON ARME HELICOIDAL (16 marches)', 'U',
    [k('c2530', 1.9), u('Acier HA faconne', 'kg', 190, 1.45), u('Coffrage helicoidal bois (fabrication)', 'ENS', 1, 420), k('etai', 4)], [k('M004', 0.5)],
    [k('P005', 32), k('P006', 6), k('P009', 14)]);
  A(l5, 'PALIER BETON PREFABRIQUE (1,00 x 1,20 m) POSE', 'U', [u('Palier beton prefabrique', 'U', 1, 185), k('calage', 1)],
    [k('M005', 0.1)], [k('P004', 2), k('P009', 2)]);
  A(l5, 'DALLE DE COMPRESSION SUR PREDALLES (ep. 5 cm)', 'm²', [k('c2530', 0.053), k('pafr', 0.15)], [], [k('P004', 0.25), k('P009', 0.2)]);
  A(l5, 'VOILE BETON ARME PARASISMIQUE (au m3, ratio 60 kg/m3)', 'm³',
    [k('c2530s4', 1.05), k('tsvoile', 1.5), u('Acier HA de renfort faconne', 'kg', 60, 1.45)], [k('M012', 2.5)],
    [k('P005', 8.5), k('P006', 2.2), k('P009', 3.5)]);
  A(l5, 'CORBEAU BETON ARME EN ENCORBELLEMENT', 'U', [k('c3037', 0.05), k('ha12', 1), k('ha8', 0.6), k('ctbx', 0.1)], [], [k('P005', 2.5), k('P009', 1)]);
  A(l5, 'SCELLEMENT CHIMIQUE D\'ACIERS EN ATTENTE HA 12', 'U', [u('Resine de scellement (cartouche 300 ml)', 'U', 0.08, 14.5), k('ha12', 0.1)],
    [u('Perforateur et soufflette', 'ENS', 1, 1.5)], [k('P006', 0.25)], { perte: 0.03 });
  A(l5, 'JOINT DE DILATATION EN POLYSTYRENE (ep. 2 cm)', 'm²', [u('Plaque polystyrene ep. 20 mm', 'm²', 1.05, 3.9)], [], [k('P004', 0.15)], { perte: 0.1 });
  A(l5, 'RAGREAGE ET RESSAGE DE BETON BRUT', 'm²', [u('Mortier de ragreage fibre', 'kg', 3, 0.95)], [], [k('P004', 0.3)]);
  A(l5, 'APPUI DE FENETRE BETON PREFABRIQUE L.1,20 m', 'U', [u('Appui beton prefabrique L.1,20 m', 'U', 1, 34), k('batard', 0.3)], [], [k('P004', 0.8), k('P009', 0.4)], { perte: 0.02 });
  A(l5, 'SEUIL BETON PREFABRIQUE L.1,00 m', 'U', [u('Seuil beton prefabrique L.1,00 m', 'U', 1, 28), k('batard', 0.3)], [], [k('P004', 0.7), k('P009', 0.3)], { perte: 0.02 });
  A(l5, 'POTEAU BETON PREFABRIQUE 25 x 25 cm (h 3,00 m) POSE', 'U', [u('Poteau beton prefabrique 25 x 25, h 3,00 m', 'U', 1, 285), k('calage', 1)],
    [k('M005', 0.12)], [k('P004', 2), k('P009', 2)], { perte: 0 });
  A(l5, 'POUTRE BETON PREFABRIQUEE 20 x 40 cm (L.5,00 m) POSEE', 'U', [u('Poutre beton prefabriquee 20 x 40, L.5,00 m', 'U', 1, 520), k('calage', 1)],
    [k('M005', 0.15)], [k('P004', 2.5), k('P009', 2.5)], { perte: 0 });
  A(l5, 'ETAIEMENT DE PLANCHER (location et mise en oeuvre)', 'm²', [k('etai', 0.05), k('h20', 0.4)], [], [k('P005', 0.15), k('P009', 0.1)], { perte: 0 });
  A(l5, 'TREMIE DANS DALLE BETON (chevetres et renforts)', 'U', [k('ha12', 2), k('ha8', 1.5), k('ctbx', 0.5)], [], [k('P005', 3), k('P006', 1)]);
  A(l5, 'MURETS BETON ARME (au m3)', 'm³', [k('c2530', 1.05), k('tsvoile', 0.8), k('cpfilme', 2.2)], [k('M008', 1)], [k('P005', 10), k('P009', 5)], { rM: 3 });
  A(l5, 'LINTEAU METALLIQUE 2 UPN 120 (portee 1,50 m) POSE', 'U', [k('upn120', 3.2), k('tige12', 1)], [k('M017', 0.2)], [k('P016', 2.5), k('P009', 1.5)], { perte: 0.02 });
  A(l5, 'PLANCHER COLLABORANT BAC ACIER + BETON (ep. 12 cm)', 'm²',
    [u('Bac acier collaborant 0,75 mm', 'm²', 1.05, 24.5), k('c2530', 0.1), k('paf10', 0.4)], [k('M004', 0.01)], [k('P016', 0.3), k('P004', 0.3), k('P009', 0.3)]);
}
