// Catalogue articles of lots 6 to 10.
export default function lots6a10({ A, k, u, L }) {
  // ---- 6. MACONNERIE ET CLOISONS
  const l6 = L[6];
  for (const [key, ep, mo, etu] of [['bloc10', 10, 0.7, true], ['bloc15', 15, 0.8, true], ['bloc20', 20, 0.9, true], ['bloc25', 25, 1.05, false]]) {
    A(l6, `MUR EN PARPAINGS CREUX (ep. ${ep} cm)`, 'm²', [k(key, 10), k('montage', +(0.25 + ep / 100).toFixed(2))], [k('M008', 0.04)],
      [k('P004', mo), k('P009', +(mo * 0.6).toFixed(2))], { etudie: etu });
  }
  A(l6, 'MUR EN PARPAINGS CREUX 20 x 25 (ep. 20 cm)', 'm²', [k('bloc20h25', 8), k('montage', 0.4)], [k('M008', 0.04)], [k('P004', 0.85), k('P009', 0.5)], { etudie: true });
  A(l6, 'MUR EN BLOCS A BANCHER (ep. 20 cm) REMPLIS DE BETON', 'm²', [k('blocbancher', 10), k('c2025', 0.13)], [k('M007', 0.016)], [k('P004', 1), k('P009', 0.8)], { etudie: true });
  A(l6, 'MUR EN BETON CELLULAIRE (ep. 20 cm)', 'm²', [k('cellulaire', 6.4), u('Colle pour beton cellulaire, sac 25 kg', 'SAC', 0.2, 14.9)], [], [k('P004', 0.75), k('P009', 0.4)]);
  for (const [key, ep, n, mo] of [['briq15', 15, 10, 0.8], ['briq20', 20, 6.4, 0.75], ['briq30', 30, 8, 0.85], ['monomur', 37.5, 16, 1]]) {
    A(l6, `MUR EN BRIQUES TERRE CUITE (ep. ${ep.toString().replace('.', ',')} cm)`, 'm²',
      [k(key, n), u('Mortier colle joint mince, sac 25 kg', 'SAC', 0.12, 15.5)], [], [k('P004', mo), k('P009', +(mo * 0.5).toFixed(2))]);
  }
  A(l6, 'MUR EN BRIQUES PLEINES (ep. 22 cm)', 'm²', [k('briqpleine', 160), k('batard', 2.2)], [k('M008', 0.1)], [k('P004', 3.2), k('P009', 1.6)], { perte: 0.08 });
  A(l6, 'PAREMENT EN BRIQUES DE FACADE (1/2 brique)', 'm²', [k('parement', 72), k('batard', 1.2)], [k('M008', 0.05)], [k('P004', 1.8), k('P009', 0.9)], { perte: 0.08 });
  A(l6, 'CLOISON EN BRIQUES PLATRIERES (ep. 5 cm)', 'm²', [k('platriere', 10), k('platre', 0.25)], [], [k('P015', 0.55), k('P009', 0.25)], { perte: 0.08 });
  for (const [nom, pl, rail, mo, pu] of [['72/48', 2, 0.8, 0.45, 3.9], ['98/48', 4, 0.8, 0.55, 3.9], ['98/48 HYDROFUGE (H1)', 4, 0.8, 0.6, 5.6],
    ['140/90 (deux parements doubles)', 4, 1.6, 0.75, 3.9]]) {
    A(l6, `CLOISON DE DISTRIBUTION EN PLAQUES DE PLATRE ${nom}`, 'm²',
      [u('Plaque de platre BA13', 'm²', pl, pu), k('r48', rail), u('Montant metallique M48', 'ml', 2, 1.65), u('Bande, enduit et vis', 'm²', 1, 1.2)], [],
      [k('P015', mo), k('P009', +(mo * 0.3).toFixed(2))]);
  }
  A(l6, 'DOUBLAGE COLLE PLATRE + PSE 10+80', 'm²', [k('doublage', 0.32), u('Mortier adhesif MAP, sac 25 kg', 'SAC', 0.1, 12.5)], [], [k('P015', 0.4), k('P009', 0.15)]);
  A(l6, 'DOUBLAGE SUR OSSATURE METALLIQUE + LAINE DE VERRE 100 mm', 'm²',
    [u('Plaque de platre BA13', 'm²', 1, 3.9), k('f530', 1), k('lv100', 0.15), u('Appuis intermediaires et vis', 'ENS', 1, 1.8)], [],
    [k('P015', 0.55), k('P009', 0.2)]);
  A(l6, 'FAUX PLAFOND EN PLAQUES DE PLATRE BA13 SUR OSSATURE', 'm²',
    [u('Plaque de platre BA13', 'm²', 1, 3.9), k('f530', 1.1), u('Suspentes et vis', 'ENS', 1, 2.2)], [], [k('P015', 0.65), k('P009', 0.25)]);
  for (const [ep, pu, mo] of [[10, 15.8, 0.6]]) {
    A(l6, `CLOISON EN CARREAUX DE PLATRE (ep. ${ep} cm)`, 'm²', [u(`Carreau de platre plein ep. ${ep} cm`, 'm²', 1, pu), u('Colle a carreaux de platre', 'kg', 1.5, 0.9)], [],
      [k('P015', mo), k('P009', 0.2)]);
  }
  A(l6, 'ENDUIT CIMENT DRESSE (2 couches)', 'm²', [k('cim425', 0.35), k('sable04bb', 0.035)], [k('M008', 0.02)], [k('P004', 0.6), k('P009', 0.3)], { perte: 0.1 });
  A(l6, 'ENDUIT PLATRE INTERIEUR (ep. 15 mm)', 'm²', [k('platre', 0.55)], [k('M020', 0.02)], [k('P015', 0.45), k('P009', 0.2)], { perte: 0.1 });
  A(l6, 'CHAINAGE EN BLOCS U (ferraille et coule)', 'ml', [k('blocU', 2), k('c2025', 0.025), k('ha10', 0.67)], [k('M008', 0.02)], [k('P004', 0.4), k('P009', 0.2)]);
  A(l6, "BOUCHEMENT DE BAIE EN PARPAINGS (baie jusqu'a 2 m2)", 'FORFAIT', [k('bloc20', 20), k('montage', 0.9), k('ha6', 0.6)], [], [k('P004', 2.4), k('P009', 1.2)]);
  A(l6, 'OUVERTURE DE BAIE DANS CLOISON NON PORTEUSE', 'U', [u('Huisserie metallique et raccords', 'ENS', 1, 45)], [], [k('P015', 3), k('P009', 1.5)], { perte: 0 });
  A(l6, 'CONDUIT DE FUMEE EN BOISSEAUX (diam. 180 mm)', 'ml', [u('Boisseau beton isole diam. 180', 'U', 3, 24), k('batard', 0.2)], [], [k('P004', 1.2)]);
  A(l6, 'MORTIER BATARD CONFECTIONNE SUR CHANTIER', 'm³', [k('cim325', 7), k('nhl35', 3), k('sable04v', 1.1)], [k('M008', 0.5)], [k('P009', 3)], { perte: 0.1 });
  A(l6, 'BETON DE REMPLISSAGE DOSE A 350 kg/m3 (confection chantier)', 'm³', [k('cim325', 10), k('sable04v', 0.45), k('grav1020v', 0.8)], [k('M008', 0.5)], [k('P008', 3), k('P009', 3)]);
  A(l6, 'MACONNERIE DE MOELLONS HOURDES AU MORTIER DE CHAUX', 'm³', [u('Moellons calcaires', 't', 2.2, 68), k('nhl35', 6), k('sable04v', 0.3)], [k('M008', 0.5)],
    [k('P004', 14), k('P009', 7)], { perte: 0.1 });
  A(l6, 'MACONNERIE DE BRIQUES PLEINES (au m3)', 'm³', [k('briqpleine', 720), k('batard', 10)], [k('M008', 0.5)], [k('P004', 15), k('P009', 7)], { perte: 0.08 });
  A(l6, 'REPRISE EN SOUS-OEUVRE EN BETON (par passes alternees)', 'm³', [k('c2530', 1.05), u('Acier HA faconne', 'kg', 40, 1.45), k('etai', 1)], [k('M001', 0.2)],
    [k('P004', 10), k('P009', 10)]);
  A(l6, 'MORTIER PRET A GACHER (fourniture et gachage, au sac)', 'SAC', [k('batard', 1)], [], [k('P009', 0.1)], { perte: 0 });
  A(l6, 'CARROTTAGE / TRAVERSEE DE MUR (diam. 100 a 150 mm)', 'U', [u('Couronne diamant (usure)', 'U', 0.05, 180)], [k('M028', 0.1)], [k('P004', 1)], { perte: 0 });
  A(l6, 'SCELLEMENTS DIVERS AU MORTIER', 'U', [k('scellement', 0.1)], [], [k('P004', 0.3)], { perte: 0 });
  A(l6, 'HABILLAGE DE GAINE TECHNIQUE EN PLAQUES DE PLATRE (h 2,50 m)', 'ENS', [u('Plaque de platre BA13', 'm²', 5, 3.9), k('f530', 3)], [], [k('P015', 2)]);
  A(l6, 'ENCADREMENT DE BAIE EN MORTIER (tableaux et voussures, par baie)', 'U', [k('batard', 1.5)], [], [k('P004', 3)]);
  A(l6, 'SOUCHE DE CHEMINEE EN BRIQUES (h 1,20 m)', 'ENS', [k('parement', 180), k('batard', 3), u('Mitre beton', 'U', 1, 45)], [k('M018', 0.5)],
    [k('P004', 8), k('P009', 4)], { perte: 0.08 });
  A(l6, 'REBOUCHAGES ET CALFEUTREMENTS APRES PASSAGE DES RESEAUX', 'FORFAIT', [k('platre', 2), k('batard', 2)], [], [k('P004', 6)]);
  A(l6, 'HABILLAGE DE BAIGNOIRE EN CARREAUX DE PLATRE HYDROFUGES', 'ENS', [u('Carreau de platre hydrofuge ep. 7 cm', 'm²', 1.5, 14.5), u('Colle a carreaux de platre', 'kg', 3, 0.9)], [],
    [k('P015', 2)]);
  A(l6, 'POTEAU EN BLOCS POTEAUX (rempli beton arme)', 'ml', [k('blocpoteau', 5), k('c2025', 0.02), k('ha10', 0.67)], [], [k('P004', 0.7), k('P009', 0.3)]);

  // ---- 7. PEINTURE ET RAVALEMENT
  const l7 = L[7];
  const outilsPeinture = u('Petit materiel de peinture (rouleaux, bachage)', 'ENS', 1, 0.6);
  A(l7, 'PEINTURE ACRYLIQUE MATE SUR MURS (impression + 2 couches)', 'm²',
    [u("Peinture d'impression acrylique", 'L', 0.12, 7.5), u('Peinture acrylique mate', 'L', 0.25, 9.8)], [outilsPeinture], [k('P014', 0.3)], { perte: 0.1, etudie: true });
  A(l7, 'PEINTURE ACRYLIQUE SUR PLAFONDS (impression + 2 couches)', 'm²',
    [u("Peinture d'impression acrylique", 'L', 0.12, 7.5), u('Peinture plafond mate', 'L', 0.25, 8.6)], [outilsPeinture], [k('P014', 0.36)], { perte: 0.1 });
  A(l7, 'PEINTURE GLYCEROPHTALIQUE SUR BOISERIES', 'm²', [u('Sous-couche bois', 'L', 0.1, 11), u('Laque glycero satinee', 'L', 0.2, 16.5)], [], [k('P014', 0.55)]);
  A(l7, 'PEINTURE SUR METAUX (antirouille + laque)', 'm²', [u('Primaire antirouille', 'L', 0.12, 14), u('Laque metaux', 'L', 0.2, 18)], [], [k('P014', 0.6)]);
  A(l7, 'ENDUIT DE LISSAGE ET PONCAGE AVANT PEINTURE', 'm²', [u('Enduit de lissage en pate', 'kg', 0.6, 2.1)], [], [k('P014', 0.35)], { perte: 0.1 });
  A(l7, "PEINTURE COMPLETE D'UNE PIECE (murs + plafond, piece de 12 m2)", 'ENS',
    [u("Peinture d'impression acrylique", 'L', 5, 7.5), u('Peinture acrylique mate', 'L', 11, 9.8)], [outilsPeinture], [k('P014', 14)], { perte: 0.1 });
  A(l7, "PEINTURE D'ESCALIER (limons, marches et rampe)", 'ENS', [u('Sous-couche bois', 'L', 2, 11), u('Laque glycero satinee', 'L', 3, 16.5)], [], [k('P014', 12)]);
  A(l7, 'REBOUCHAGE ET PREPARATION DES SUPPORTS (logement)', 'FORFAIT', [u('Enduit de rebouchage', 'kg', 10, 2.4)], [], [k('P014', 8)]);
  A(l7, 'NETTOYAGE DE FACADE HAUTE PRESSION', 'm²', [u('Produit de nettoyage facade', 'L', 0.1, 6.5)], [k('M011', 1), u('Nettoyeur haute pression (location)', 'J', 0.01, 85)],
    [k('P014', 0.2)], { perte: 0 });
  A(l7, 'ENDUIT MONOCOUCHE DE FACADE FINITION GRATTEE', 'm²', [k('oc2', 1)], [k('M011', 1), k('M020', 0.05)], [k('P004', 0.45), k('P009', 0.25)]);
  A(l7, 'PEINTURE DE FACADE PLIOLITE (2 couches)', 'm²', [u('Peinture facade pliolite', 'L', 0.35, 12.5)], [k('M011', 1)], [k('P014', 0.35)]);
  A(l7, 'PEINTURE DE RADIATEUR (laque special radiateur)', 'U', [u('Laque radiateur', 'L', 0.3, 21)], [], [k('P014', 1.2)]);
  A(l7, 'TRAITEMENT DE FISSURES DE FACADE (ouverture, calfeutrement, entoilage)', 'ml',
    [u('Mastic acrylique et bande d\'entoilage', 'ml', 1, 4.2)], [], [k('P014', 0.35)]);
  A(l7, 'PEINTURE DE PORTE INTERIEURE (2 faces)', 'U', [u('Laque acrylique satinee', 'L', 0.6, 15.9)], [], [k('P014', 1.5)]);

  // ---- 8. REVETEMENT DES MURS ET DES SOLS
  const l8 = L[8];
  A(l8, 'CHAPE CIMENT (ep. 5 cm)', 'm²', [k('cim325', 0.45), k('sable04v', 0.055)], [k('M008', 0.02)], [k('P013', 0.3), k('P009', 0.2)], { etudie: true });
  A(l8, 'CHAPE FLUIDE ANHYDRITE (au m3)', 'm³', [u('Chape fluide anhydrite livree', 'm³', 1.03, 215)], [u('Pompe a chape (forfait)', 'ENS', 1, 24)], [k('P013', 2.4)]);
  A(l8, 'RAGREAGE AUTOLISSANT (ep. 3 mm)', 'm²', [u('Ragreage autolissant P3, sac 25 kg', 'SAC', 0.2, 19.5), u('Primaire d\'accrochage', 'L', 0.15, 7.8)], [], [k('P013', 0.15)], { etudie: true });
  for (const [fmt, pu, mo, perte] of [['30 x 30', 16, 0.6, 0.08], ['45 x 45', 19.5, 0.55, 0.08], ['60 x 60', 26, 0.6, 0.1], ['60 x 120', 38, 0.75, 0.1],
    ['20 x 120 IMITATION PARQUET', 32, 0.8, 0.1], ['10 x 10 ANTIDERAPANT R11', 29, 0.9, 0.08]]) {
    A(l8, `CARRELAGE GRES CERAME ${fmt} POSE COLLE`, 'm²',
      [u(`Carreau gres cerame ${fmt.split(' ').slice(0, 3).join(' ')}`, 'm²', 1, pu), k('colleC2', 0.2), u('Joint carrelage', 'kg', 0.5, 2.4)], [],
      [k('P013', mo), k('P009', 0.15)], { perte, etudie: fmt === '60 x 60' });
  }
  A(l8, 'DALLES GRES CERAME EXTERIEUR (ep. 2 cm) SUR PLOTS', 'm²', [u('Dalle gres cerame 60 x 60 ep. 20 mm', 'm²', 1, 42), u('Plots reglables', 'U', 5, 2.1)], [],
    [k('P013', 0.5)], { perte: 0.06 });
  for (const [fmt, pu, mo] of [['20 x 20', 14, 0.65], ['25 x 40', 17, 0.6], ['30 x 60', 23, 0.65], ['METRO 7,5 x 15', 21, 0.95]]) {
    A(l8, `FAIENCE MURALE ${fmt} POSEE COLLEE`, 'm²', [u(`Faience ${fmt}`, 'm²', 1, pu), u('Colle faience en pate', 'kg', 2.5, 1.6), u('Joint fin', 'kg', 0.3, 2.6)], [],
      [k('P013', mo)], { perte: 0.1 });
  }
  A(l8, 'PLINTHES CARRELAGE ASSORTIES (h 8 cm)', 'ml', [u('Plinthe gres cerame h 8 cm', 'ml', 1, 4.5), k('colleC2', 0.02)], [], [k('P013', 0.2)], { perte: 0.1 });
  A(l8, 'PLINTHES BOIS MDF A PEINDRE (h 7 cm)', 'ml', [u('Plinthe MDF h 70 mm', 'ml', 1, 2.6), u('Colle et pointes', 'ml', 1, 0.3)], [], [k('P012', 0.12)], { perte: 0.1 });
  A(l8, 'NEZ DE MARCHE ALUMINIUM ANTIDERAPANT (par marche)', 'U', [u('Nez de marche aluminium', 'ml', 0.9, 14.5)], [], [k('P013', 0.3)], { perte: 0.05 });
  A(l8, 'BARRE DE SEUIL ALUMINIUM', 'U', [u('Barre de seuil aluminium 0,93 m', 'U', 1, 12.5)], [], [k('P013', 0.25)], { perte: 0 });
  A(l8, 'PARQUET CONTRECOLLE CHENE (ep. 14 mm) POSE FLOTTANTE', 'm²', [u('Parquet contrecolle chene 14 mm', 'm²', 1, 42), u('Sous-couche acoustique', 'm²', 1.05, 3.2)],
    [], [k('P012', 0.35)], { perte: 0.08 });
  A(l8, 'PARQUET MASSIF CHENE (ep. 14 mm) POSE COLLEE', 'm²', [u('Parquet massif chene 14 mm', 'm²', 1, 58), u('Colle parquet', 'kg', 1.1, 6.8)], [],
    [k('P012', 0.65)], { perte: 0.1 });
  A(l8, 'SOL STRATIFIE (classe 32) POSE FLOTTANTE', 'm²', [u('Sol stratifie AC4 8 mm', 'm²', 1, 16.5), u('Sous-couche', 'm²', 1.05, 1.9)], [], [k('P012', 0.25)], { perte: 0.08 });
  A(l8, 'SOL PVC EN LES (U2S P3) POSE COLLEE', 'm²', [u('Revetement PVC en les', 'm²', 1, 18.5), u('Colle acrylique', 'kg', 0.35, 5.2)], [], [k('P013', 0.3)], { perte: 0.08 });
  A(l8, 'MOQUETTE AIGUILLETEE POSEE TENDUE', 'm²', [u('Moquette aiguilletee', 'm²', 1, 9.5), u('Adhesif double face', 'ml', 0.5, 0.8)], [], [k('P013', 0.2)], { perte: 0.08 });
  A(l8, 'SYSTEME D\'ETANCHEITE LIQUIDE SOUS CARRELAGE (SPEC)', 'm²', [u('SPEC en resine + bande d\'angle', 'm²', 1, 14.5)], [], [k('P013', 0.25)]);
  A(l8, 'REVETEMENTS DE SALLE DE BAINS (sol + faience, piece de 5 m2)', 'ENS',
    [u('Carreau gres cerame 30 x 60', 'm²', 5.5, 26), u('Faience 25 x 40', 'm²', 14, 17), k('colleC2', 2), u('Joint carrelage', 'kg', 5, 2.4)], [],
    [k('P013', 16), k('P009', 3)], { perte: 0.1 });
  A(l8, 'CREDENCE ET SOL DE CUISINE (piece de 8 m2)', 'ENS', [u('Carreau gres cerame 45 x 45', 'm²', 8.5, 19.5), u('Carreau mural decor', 'm²', 2, 35), k('colleC2', 2)], [],
    [k('P013', 8)], { perte: 0.1 });
  A(l8, 'PREPARATION DES SUPPORTS AVANT REVETEMENT (logement)', 'FORFAIT', [u('Primaire et mortier de ragreage', 'ENS', 1, 85)], [], [k('P013', 6)]);
  A(l8, 'PROTECTION ET NETTOYAGE DES REVETEMENTS EN FIN DE CHANTIER', 'FORFAIT', [u('Carton de protection et produits', 'ENS', 1, 60)], [], [k('P009', 6)]);
  A(l8, 'PAPIER PEINT INTISSE POSE', 'm²', [u('Papier peint intisse', 'm²', 1.15, 6.5), u('Colle intisse', 'kg', 0.15, 6.2)], [], [k('P014', 0.28)], { perte: 0.1 });
  A(l8, 'SEUIL DE PORTE EN PIERRE NATURELLE', 'U', [u('Seuil pierre 100 x 20 cm', 'U', 1, 39), k('batard', 0.2)], [], [k('P013', 0.8)]);
  A(l8, 'TAPIS DE PROPRETE ENCASTRE (cadre aluminium)', 'U', [u('Tapis brosse 80 x 60 + cadre', 'U', 1, 89)], [], [k('P013', 1)]);
  A(l8, 'HABILLAGE DE CONTREMARCHE EN CARRELAGE', 'U', [u('Contremarche gres', 'U', 1, 8.5), k('colleC2', 0.03)], [], [k('P013', 0.35)], { perte: 0.1 });
  A(l8, 'DEPOSE DE CARRELAGE EXISTANT ET EVACUATION', 'm²', [u('Sacs a gravats et evacuation', 'm²', 1, 2.5)], [], [k('P009', 0.6)], { perte: 0 });
  A(l8, 'REFECTION DES JOINTS DE CARRELAGE', 'm²', [u('Joint carrelage', 'kg', 0.5, 2.4)], [], [k('P013', 0.4)]);
  A(l8, 'CREDENCE EN CARRELAGE MURAL', 'm²', [u('Carreau mural decor', 'm²', 1, 35), u('Colle et joint', 'm²', 1, 4.5)], [], [k('P013', 0.9)], { perte: 0.1 });
  A(l8, 'CARRELAGE DE MARCHES ET CONTREMARCHES', 'U', [u('Marche + contremarche gres', 'U', 1, 28), k('colleC2', 0.1)], [], [k('P013', 1)], { perte: 0.1 });
  A(l8, 'CORNIERE D\'ANGLE ALUMINIUM POUR CARRELAGE', 'U', [u('Profile d\'angle aluminium L.2,50 m', 'U', 1, 7.9)], [], [k('P013', 0.2)], { perte: 0 });
  A(l8, 'SOUS-COUCHE ISOLANTE PHONIQUE SOUS CARRELAGE', 'm²', [u('Sous-couche acoustique 3 mm', 'm²', 1.05, 6.9)], [], [k('P013', 0.08)]);
  A(l8, 'PLAN DE VASQUE CARRELE', 'U', [u('Panneau support hydrofuge', 'U', 1, 38), u('Carreaux et colle', 'ENS', 1, 45)], [], [k('P013', 3)], { perte: 0.08 });
  A(l8, 'CARRELAGE DE TERRASSE SCELLE SUR CHAPE', 'm²', [u('Carreau gres cerame exterieur R11', 'm²', 1, 29), k('batard', 0.8)], [k('M008', 0.02)],
    [k('P013', 0.9), k('P009', 0.3)], { perte: 0.08 });

  // ---- 9. ELECTRICITE
  const l9 = L[9];
  const cable = (q) => u('Cable electrique 3G2,5mm2', 'ml', q, 1.2);
  const cable15 = (q) => u('Cable electrique 3G1,5mm2', 'ml', q, 0.85);
  const gaine = (q) => u('Gaine ICTA diam. 20', 'ml', q, 0.45);
  A(l9, 'POINT ELECTRIQUE - PRISE DE COURANT SIMPLE (encastree)', 'U',
    [u('Prise de courant 2P+T encastree (mecanisme + boitier)', 'U', 1, 8), cable(5)], [], [k('P011', 0.8)], { perte: 0.05, etudie: true });
  A(l9, 'POINT ELECTRIQUE - PRISE DE COURANT DOUBLE (encastree)', 'U',
    [u('Prise de courant double 2P+T (mecanisme + boitier)', 'U', 1, 14.5), cable(5), gaine(5)], [], [k('P011', 0.9)], { etudie: true });
  A(l9, 'POINT ELECTRIQUE - SORTIE DE CABLE 32 A (plaque de cuisson)', 'U',
    [u('Sortie de cable 32 A', 'U', 1, 9.5), u('Cable electrique 3G6mm2', 'ml', 8, 3.4), u('Disjoncteur 32 A', 'U', 1, 12)], [], [k('P011', 1.2)], { etudie: true });
  A(l9, 'POINT ELECTRIQUE - PRISE SPECIALISEE 20 A (lave-linge, four)', 'U',
    [u('Prise 20 A 2P+T', 'U', 1, 9), cable(8), u('Disjoncteur 20 A', 'U', 1, 9.5)], [], [k('P011', 1)], { etudie: true });
  A(l9, 'POINT ELECTRIQUE - PRISE ETANCHE EXTERIEURE IP55', 'U', [u('Prise etanche IP55 saillie', 'U', 1, 14), cable(8), gaine(8)], [], [k('P011', 1)]);
  A(l9, 'POINT LUMINEUX - SIMPLE ALLUMAGE', 'U', [u('Interrupteur simple allumage + boitier', 'U', 1, 7.5), u('Point de centre DCL', 'U', 1, 4.2), cable15(8)], [],
    [k('P011', 0.9)], { etudie: true });
  A(l9, 'POINT LUMINEUX - VA-ET-VIENT', 'U', [u('Interrupteurs va-et-vient + boitiers', 'U', 2, 7.5), u('Point de centre DCL', 'U', 1, 4.2), cable15(14)], [],
    [k('P011', 1.3)], { etudie: true });
  A(l9, 'POINT LUMINEUX - BOUTONS POUSSOIRS ET TELERUPTEUR', 'U',
    [u('Bouton poussoir + boitier', 'U', 3, 7.9), u('Telerupteur modulaire', 'U', 1, 24), cable15(22)], [], [k('P011', 1.8)]);
  A(l9, 'SPOT LED ENCASTRE (plafond plaque de platre)', 'U', [u('Spot LED encastrable 7 W', 'U', 1, 16), cable15(2)], [], [k('P011', 0.35)]);
  A(l9, 'APPLIQUE MURALE LED FOURNIE ET POSEE', 'U', [u('Applique LED 12 W', 'U', 1, 32)], [], [k('P011', 0.5)], { perte: 0 });
  A(l9, 'HUBLOT EXTERIEUR LED IP65', 'U', [u('Hublot LED IP65', 'U', 1, 26), cable15(6)], [], [k('P011', 0.6)]);
  A(l9, 'DETECTEUR DE MOUVEMENT INFRAROUGE', 'U', [u('Detecteur de mouvement 180 degres', 'U', 1, 29)], [], [k('P011', 0.6)], { perte: 0 });
  A(l9, 'PRISE RJ45 CATEGORIE 6', 'U', [u('Prise RJ45 cat. 6 + boitier', 'U', 1, 12.5), u('Cable FTP cat. 6', 'ml', 12, 0.75)], [], [k('P011', 0.8)]);
  A(l9, 'PRISE TELEVISION (coaxiale)', 'U', [u('Prise TV/SAT + boitier', 'U', 1, 11), u('Cable coaxial 17 VATC', 'ml', 12, 0.9)], [], [k('P011', 0.7)]);
  A(l9, 'VISIOPHONE COULEUR (platine de rue + moniteur)', 'ENS', [u('Kit visiophone couleur', 'ENS', 1, 189), u('Cable 2 fils', 'ml', 20, 0.5)], [], [k('P011', 3)], { perte: 0 });
  A(l9, 'DETECTEUR AUTONOME AVERTISSEUR DE FUMEE (DAAF)', 'U', [u('Detecteur de fumee NF', 'U', 1, 19)], [], [k('P011', 0.3)], { perte: 0 });
  for (const [r, pu, mo] of [[1, 165, 4], [2, 285, 7], [3, 420, 10], [4, 560, 13]]) {
    A(l9, `TABLEAU ELECTRIQUE ${r} RANGEE${r > 1 ? 'S' : ''} EQUIPE (differentiels + disjoncteurs)`, 'ENS',
      [u(`Coffret ${r} rangee${r > 1 ? 's' : ''} 13 modules equipe`, 'ENS', 1, pu), u('Peignes et accessoires', 'ENS', 1, 15 * r)], [], [k('P011', mo)], { perte: 0, etudie: r === 2 });
  }
  A(l9, 'GAINE TECHNIQUE LOGEMENT (GTL) EQUIPEE', 'ENS', [u('Goulotte GTL 13 modules', 'ENS', 1, 95), u('Tableau de communication', 'U', 1, 85)], [], [k('P011', 3)], { perte: 0 });
  A(l9, 'MISE A LA TERRE (piquet, barrette, conducteur)', 'FORFAIT',
    [u('Piquet de terre 1,50 m + barrette', 'ENS', 1, 38), u('Conducteur cuivre nu 25 mm2', 'ml', 10, 3.9)], [], [k('P011', 2)], { perte: 0 });
  A(l9, 'LIAISON EQUIPOTENTIELLE DE SALLE D\'EAU', 'ENS', [u('Conducteur 4 mm2 vert-jaune + colliers', 'ml', 12, 0.65)], [], [k('P011', 1.5)]);
  A(l9, 'GOULOTTE PVC 60 x 40 AVEC COUVERCLE (longueur 2 m)', 'U', [u('Goulotte PVC 60 x 40', 'ml', 2, 7.5)], [], [k('P011', 0.6)]);
  A(l9, 'CABLE U1000 R2V 3G2,5 SOUS FOURREAU ENTERRE', 'ml', [u('Cable U1000 R2V 3G2,5', 'ml', 1.05, 1.6), u('Gaine TPC diam. 40', 'ml', 1, 0.95)], [], [k('P011', 0.08)]);
  A(l9, 'CHEMIN DE CABLES EN TOLE PERFOREE 100 mm', 'ml', [u('Chemin de cables 100 mm + supports', 'ml', 1, 11)], [], [k('P011', 0.35)]);
  for (const [w, pu] of [[1000, 189], [1500, 229], [2000, 269]]) {
    A(l9, `RADIATEUR ELECTRIQUE A INERTIE ${w} W`, 'U', [u(`Radiateur a inertie ${w} W`, 'U', 1, pu), cable(6)], [], [k('P011', 1.5)], { perte: 0 });
  }
  A(l9, 'VMC SIMPLE FLUX HYGROREGLABLE (logement T3)', 'ENS',
    [u('Groupe VMC hygro B', 'U', 1, 215), u('Bouches d\'extraction et entrees d\'air', 'ENS', 1, 95), u('Gaine souple isolee diam. 80', 'ml', 12, 3.5)], [],
    [k('P011', 6)], { perte: 0.02 });
  A(l9, 'ATTESTATION DE CONFORMITE CONSUEL', 'FORFAIT', [u('Attestation Consuel', 'U', 1, 180)], [], [k('P011', 2)], { perte: 0 });
  A(l9, 'INSTALLATION ELECTRIQUE COMPLETE LOGEMENT T3 (NF C 15-100)', 'ENS',
    [u('Tableau electrique 2 rangees equipe', 'ENS', 1, 285), u('Prises de courant 2P+T (mecanisme + boitier)', 'U', 22, 8),
      u('Interrupteurs et boutons poussoirs', 'U', 12, 7.5), u('Points de centre DCL', 'U', 10, 4.2), u('Cable electrique 3G1,5mm2', 'ml', 150, 0.85),
      u('Cable electrique 3G2,5mm2', 'ml', 180, 1.2), u('Cable electrique 3G6mm2', 'ml', 10, 3.4), u('Gaine ICTA diam. 20', 'ml', 250, 0.45),
      u('Boites d\'encastrement et de derivation', 'U', 45, 0.9), u('Detecteur de fumee NF', 'U', 2, 19), u('Tableau de communication', 'U', 1, 85)],
    [], [k('P011', 40)], { perte: 0.05, fige: true });
  A(l9, 'ALIMENTATION DE CHANTIER DEPUIS LE TABLEAU (cable 3G10)', 'FORFAIT', [u('Cable 3G10mm2', 'ml', 20, 7.8)], [], [k('P011', 3)]);

  // ---- 10. PLOMBERIE
  const l10 = L[10];
  const raccord = u('Raccords, flexibles et joints', 'ENS', 1, 25);
  A(l10, 'WC SUSPENDU (bati-support + cuvette + plaque)', 'ENS', [u('Bati-support WC autoportant', 'U', 1, 185), u('Cuvette suspendue + abattant', 'U', 1, 165), u('Plaque de commande', 'U', 1, 35), raccord], [],
    [k('P010', 4)], { perte: 0, etudie: true });
  A(l10, 'WC AU SOL A SORTIE HORIZONTALE', 'ENS', [u('Pack WC au sol', 'U', 1, 175), raccord], [], [k('P010', 2.5)], { perte: 0, etudie: true });
  A(l10, 'LAVABO SUR COLONNE AVEC MITIGEUR', 'ENS', [u('Lavabo + colonne ceramique', 'U', 1, 95), u('Mitigeur lavabo', 'U', 1, 58), u('Siphon et bonde', 'U', 1, 12), raccord], [],
    [k('P010', 2.5)], { perte: 0, etudie: true });
  A(l10, 'MEUBLE VASQUE 80 cm AVEC MIROIR', 'ENS', [u('Meuble vasque 80 cm + miroir', 'ENS', 1, 390), u('Mitigeur lavabo', 'U', 1, 58), raccord], [], [k('P010', 3)], { perte: 0 });
  A(l10, 'EVIER INOX 2 BACS SUR MEUBLE', 'ENS', [u('Evier inox 2 bacs + egouttoir', 'U', 1, 125), u('Meuble sous-evier 120 cm', 'U', 1, 145), u('Mitigeur evier', 'U', 1, 65), raccord], [],
    [k('P010', 3)], { perte: 0, etudie: true });
  A(l10, 'RECEVEUR DE DOUCHE 90 x 90 EXTRA-PLAT', 'ENS', [u('Receveur acrylique 90 x 90', 'U', 1, 145), u('Bonde de douche', 'U', 1, 18), raccord], [], [k('P010', 3)], { perte: 0, etudie: true });
  A(l10, 'DOUCHE A L\'ITALIENNE (receveur a carreler + siphon de sol)', 'ENS',
    [u('Receveur a carreler 120 x 90', 'U', 1, 320), u('Siphon de sol extra-plat', 'U', 1, 65), u('Natte d\'etancheite', 'm²', 3, 22), raccord], [], [k('P010', 4), k('P013', 3)], { perte: 0.05 });
  A(l10, 'BAIGNOIRE ACRYLIQUE 170 x 70 AVEC TABLIER', 'ENS', [u('Baignoire acrylique 170 x 70', 'U', 1, 220), u('Tablier + vidage', 'ENS', 1, 85), raccord], [], [k('P010', 4)], { perte: 0 });
  A(l10, 'PAROI DE DOUCHE FIXE VERRE SECURIT 90 cm', 'U', [u('Paroi fixe 90 cm verre 8 mm', 'U', 1, 245)], [], [k('P010', 1.5)], { perte: 0 });
  A(l10, 'MITIGEUR LAVABO CHROME', 'U', [u('Mitigeur lavabo', 'U', 1, 58), u('Flexibles', 'U', 2, 6)], [], [k('P010', 0.75)], { perte: 0 });
  A(l10, 'MITIGEUR EVIER BEC ORIENTABLE', 'U', [u('Mitigeur evier', 'U', 1, 65), u('Flexibles', 'U', 2, 6)], [], [k('P010', 0.75)], { perte: 0 });
  A(l10, 'MITIGEUR THERMOSTATIQUE DE DOUCHE', 'U', [u('Mitigeur thermostatique', 'U', 1, 115)], [], [k('P010', 1)], { perte: 0 });
  A(l10, 'COLONNE DE DOUCHE THERMOSTATIQUE', 'U', [u('Colonne de douche thermostatique', 'U', 1, 239)], [], [k('P010', 1.5)], { perte: 0 });
  for (const [v, pu, mo] of [[100, 290, 3], [150, 340, 3.5], [200, 395, 4]]) {
    A(l10, `CHAUFFE-EAU ELECTRIQUE ${v} L VERTICAL MURAL`, 'U', [u(`Chauffe-eau electrique ${v} L`, 'U', 1, pu), u('Groupe de securite + siphon', 'U', 1, 28), raccord], [],
      [k('P010', mo)], { perte: 0, etudie: v === 200 });
  }
  A(l10, 'CHAUFFE-EAU THERMODYNAMIQUE 200 L', 'U', [u('Chauffe-eau thermodynamique 200 L', 'U', 1, 1590), u('Groupe de securite + siphon', 'U', 1, 28), raccord], [],
    [k('P010', 6)], { perte: 0 });
  A(l10, 'CHAUDIERE GAZ A CONDENSATION 25 kW (murale)', 'ENS',
    [u('Chaudiere gaz condensation 25 kW', 'U', 1, 1890), u('Ventouse et accessoires', 'ENS', 1, 210), raccord], [], [k('P010', 12)], { perte: 0, etudie: true });
  A(l10, 'POMPE A CHALEUR AIR/EAU 8 kW (fourniture et pose)', 'ENS',
    [u('Pompe a chaleur air/eau monobloc 8 kW', 'U', 1, 2650), u('Kit hydraulique et accessoires de raccordement', 'ENS', 1, 203.33)], [], [k('P010', 12)], { perte: 0, fige: true });
  A(l10, 'RADIATEUR ACIER PANNEAU 1000 W (eau chaude)', 'U', [u('Radiateur acier type 22 - 1000 W', 'U', 1, 145), u('Robinet thermostatique + te de reglage', 'ENS', 1, 38)], [],
    [k('P010', 2)], { perte: 0 });
  A(l10, 'SECHE-SERVIETTES ELECTRIQUE 500 W', 'U', [u('Seche-serviettes 500 W', 'U', 1, 189)], [], [k('P010', 1.5)], { perte: 0 });
  A(l10, 'PLANCHER CHAUFFANT BASSE TEMPERATURE (hors chape)', 'm²',
    [u('Tube PER diam. 16 pour plancher chauffant', 'ml', 7, 0.85), u('Panneau isolant a plots', 'm²', 1.05, 14.5), u('Bande peripherique', 'ml', 0.8, 0.9)], [],
    [k('P010', 0.35)], { perte: 0.05 });
  for (const [d, pu, mo] of [[16, 0.95, 0.2], [20, 1.35, 0.22]]) {
    A(l10, `TUBE PER GAINE DIAM. ${d} (alimentation)`, 'ml', [u(`Tube PER gaine diam. ${d}`, 'ml', 1, pu), u('Raccords a sertir', 'U', 0.2, 4.5)], [], [k('P010', mo)]);
  }
  for (const [d, pu, mo] of [[16, 1.9, 0.22], [20, 2.6, 0.25], [26, 4.2, 0.3]]) {
    A(l10, `TUBE MULTICOUCHE DIAM. ${d}`, 'ml', [u(`Tube multicouche diam. ${d}`, 'ml', 1, pu), u('Raccords a sertir', 'U', 0.25, 5.5)], [], [k('P010', mo)]);
  }
  for (const [d, pu, mo] of [[14, 6.9, 0.3], [16, 8.5, 0.32], [22, 12.9, 0.38]]) {
    A(l10, `TUBE CUIVRE ECROUI DIAM. ${d} (brase)`, 'ml', [u(`Tube cuivre diam. ${d}`, 'ml', 1, pu), u('Raccords et brasure', 'ENS', 1, 1.8)], [k('M016', 0.02)], [k('P010', mo)]);
  }
  for (const [d, pu, mo] of [[32, 2.1, 0.2], [40, 2.6, 0.22], [100, 6.9, 0.35]]) {
    A(l10, `EVACUATION PVC DIAM. ${d} (colle)`, 'ml', [u(`Tube PVC evacuation diam. ${d}`, 'ml', 1, pu), u('Raccords, colle et colliers', 'ENS', 1, d / 40)], [], [k('P010', mo)]);
  }
  A(l10, 'NOURRICE / COLLECTEUR 4 DEPARTS', 'U', [u('Collecteur laiton 4 departs', 'U', 1, 65), u('Vannes d\'isolement', 'U', 4, 9)], [], [k('P010', 1.5)], { perte: 0 });
  A(l10, 'ROBINET D\'ARRET GENERAL ET CLAPET ANTI-RETOUR', 'U', [u('Robinet d\'arret 1/4 de tour', 'U', 1, 22), u('Clapet anti-retour', 'U', 1, 14)], [], [k('P010', 1)], { perte: 0 });
  A(l10, 'ALIMENTATION ET EVACUATION DE LAVE-LINGE', 'U', [u('Robinet machine a laver', 'U', 1, 9.5), u('Siphon machine a laver', 'U', 1, 11), raccord], [], [k('P010', 1.5)], { perte: 0 });
  A(l10, 'ROBINET DE PUISAGE EXTERIEUR ANTIGEL', 'U', [u('Robinet de puisage incongelable', 'U', 1, 49)], [], [k('P010', 1.5)], { perte: 0 });
  A(l10, 'REDUCTEUR DE PRESSION AVEC MANOMETRE', 'U', [u('Reducteur de pression 3/4', 'U', 1, 69)], [], [k('P010', 1)], { perte: 0 });
  A(l10, 'ADOUCISSEUR D\'EAU 20 L (by-pass et mise en service)', 'ENS', [u('Adoucisseur 20 L', 'U', 1, 690), u('Kit by-pass', 'ENS', 1, 45), raccord], [], [k('P010', 4)], { perte: 0 });
  A(l10, 'ALIMENTATION GENERALE EAU FROIDE DEPUIS COMPTEUR', 'FORFAIT', [u('Tube PE diam. 25 + raccords', 'ml', 15, 3.2)], [], [k('P010', 6)]);
  A(l10, 'ESSAIS, RINCAGE ET MISE EN SERVICE DES INSTALLATIONS', 'FORFAIT', [u('Produits de rincage et desinfection', 'ENS', 1, 35)], [], [k('P010', 4)], { perte: 0, etudie: true });
  A(l10, 'MISE EN SERVICE DE CHAUFFAGE ET EQUILIBRAGE', 'FORFAIT', [], [], [k('P010', 5)], { perte: 0 });
  A(l10, 'CALORIFUGEAGE DES TUYAUTERIES EN CHAUFFERIE', 'FORFAIT', [u('Manchon isolant 13 mm', 'ml', 30, 1.6)], [], [k('P010', 2.5)]);
  A(l10, "RACCORDEMENT AU RESEAU D'EVACUATION EXISTANT", 'FORFAIT', [u('Raccords PVC, manchons de reprise', 'ENS', 1, 45)], [], [k('P010', 3)]);
  A(l10, 'SIPHON DE SOL INOX 200 x 200', 'U', [u('Siphon de sol inox', 'U', 1, 88)], [], [k('P010', 1.5)], { perte: 0 });
  A(l10, 'VIDANGE ET DEPOSE D\'APPAREILS SANITAIRES EXISTANTS', 'FORFAIT', [], [], [k('P010', 1.5), k('P009', 1)], { perte: 0 });
  A(l10, 'BALLON TAMPON ET VASE D\'EXPANSION (chauffage)', 'ENS', [u('Vase d\'expansion 18 L', 'U', 1, 48), u('Ballon tampon 50 L', 'U', 1, 310), raccord], [], [k('P010', 4)], { perte: 0 });
  A(l10, 'COLONNE D\'EVACUATION PVC DIAM. 100 (par niveau)', 'ENS', [u('Tube PVC evacuation diam. 100', 'ml', 3, 6.9), u('Culotte, manchons et colliers', 'ENS', 1, 28)], [],
    [k('P010', 2.5)]);
  A(l10, 'LAVE-MAINS D\'ANGLE AVEC ROBINET', 'ENS', [u('Lave-mains d\'angle ceramique', 'U', 1, 65), u('Robinet eau froide', 'U', 1, 28), raccord], [], [k('P010', 2)], { perte: 0 });
}
