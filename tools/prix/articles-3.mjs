// Catalogue articles of lots 11 to 16.
export default function lots11a16({ A, k, u, L }) {
  // ---- 11. MENUISERIE
  const l11 = L[11];
  const quinc = (pu) => u('Quincaillerie et visserie', 'ENS', 1, pu);
  const mousse = u('Mousse PU et joints de calfeutrement', 'ENS', 1, 9);
  for (const [l, pu, etu] of [[63, 118, true], [73, 122, true], [83, 126, false], [93, 134, false]]) {
    A(l11, `BLOC-PORTE INTERIEUR ISOPLANE ${l} x 204 cm`, 'ENS', [u(`Bloc-porte isoplane ${l} x 204 huisserie bois`, 'U', 1, pu), quinc(18)], [k('M015', 0.1)],
      [k('P012', 2)], { perte: 0, etudie: etu });
  }
  for (const [l, pu] of [[73, 189], [83, 196], [93, 208]]) {
    A(l11, `BLOC-PORTE INTERIEUR AME PLEINE ${l} x 204 cm`, 'ENS', [u(`Bloc-porte ame pleine ${l} x 204`, 'U', 1, pu), quinc(22)], [k('M015', 0.1)], [k('P012', 2.3)], { perte: 0 });
  }
  for (const [l, pu] of [[83, 560], [93, 610]]) {
    A(l11, `BLOC-PORTE COUPE-FEU EI30 ${l} x 204 cm`, 'ENS', [u(`Bloc-porte EI30 ${l} x 204 avec ferme-porte`, 'U', 1, pu)], [k('M015', 0.15)], [k('P012', 3.5)], { perte: 0 });
  }
  for (const [l, pu] of [[73, 420], [83, 445]]) {
    A(l11, `PORTE COULISSANTE A GALANDAGE ${l} x 204 cm`, 'ENS', [u(`Chassis a galandage + vantail ${l}`, 'U', 1, pu), u('Plaques de platre et bandes', 'ENS', 1, 35)], [],
      [k('P012', 5), k('P015', 2)], { perte: 0 });
  }
  for (const [mat, pu, mo, etu] of [['ACIER', 1290, 6, true], ['ALUMINIUM', 2350, 6, false], ['BOIS EXOTIQUE', 1890, 7, false]]) {
    A(l11, `PORTE D'ENTREE ${mat} ISOLEE 90 x 215 cm`, 'ENS', [u(`Porte d'entree ${mat.toLowerCase()} 90 x 215 serrure 3 points`, 'U', 1, pu), mousse], [k('M015', 0.3)],
      [k('P012', mo), k('P009', 2)], { perte: 0, etudie: etu });
  }
  A(l11, 'PORTE DE SERVICE PVC 90 x 205 cm', 'U', [u('Porte de service PVC 90 x 205', 'U', 1, 490), mousse], [], [k('P012', 4)], { perte: 0 });
  for (const [l, pu] of [[240, 1290], [300, 1590]]) {
    A(l11, `PORTE DE GARAGE SECTIONNELLE MOTORISEE ${l} x 200 cm`, 'ENS', [u(`Porte sectionnelle ${l} x 200 + moteur`, 'U', 1, pu)], [k('M015', 0.3)], [k('P012', 8), k('P009', 4)], { perte: 0 });
  }
  for (const [t, dims, pu, mo] of [['1 VANTAIL', '60 x 75', 189, 2.5], ['1 VANTAIL', '60 x 95', 205, 2.5], ['2 VANTAUX', '100 x 115', 319, 3],
    ['2 VANTAUX', '120 x 135', 365, 3.5], ['2 VANTAUX', '140 x 135', 399, 3.5]]) {
    A(l11, `FENETRE PVC ${t} ${dims} cm (double vitrage 4/16/4)`, 'U', [u(`Fenetre PVC ${t.toLowerCase()} ${dims}`, 'U', 1, pu), mousse], [], [k('P012', mo)], { perte: 0, etudie: dims === '120 x 135' });
  }
  for (const [dims, pu] of [['120 x 135', 690], ['140 x 135', 760]]) {
    A(l11, `FENETRE ALUMINIUM 2 VANTAUX ${dims} cm (rupture de pont thermique)`, 'U', [u(`Fenetre aluminium 2 vantaux ${dims}`, 'U', 1, pu), mousse], [], [k('P012', 4)], { perte: 0 });
  }
  for (const [dims, pu] of [['100 x 125', 720], ['120 x 135', 810]]) {
    A(l11, `FENETRE BOIS 2 VANTAUX ${dims} cm (pin lasure)`, 'U', [u(`Fenetre bois 2 vantaux ${dims}`, 'U', 1, pu), mousse], [k('M015', 0.2)], [k('P012', 4)], { perte: 0 });
  }
  for (const [mat, dims, pu] of [['PVC', '140 x 215', 690], ['PVC', '160 x 215', 760], ['ALUMINIUM', '140 x 215', 1190]]) {
    A(l11, `PORTE-FENETRE ${mat} 2 VANTAUX ${dims} cm`, 'ENS', [u(`Porte-fenetre ${mat.toLowerCase()} 2 vantaux ${dims}`, 'U', 1, pu), mousse], [], [k('P012', 4.5)], { perte: 0, etudie: mat === 'PVC' && dims === '140 x 215' });
  }
  for (const [dims, pu] of [['180 x 215', 1390], ['240 x 215', 1790]]) {
    A(l11, `BAIE COULISSANTE ALUMINIUM ${dims} cm`, 'ENS', [u(`Coulissant aluminium 2 vantaux ${dims}`, 'U', 1, pu), mousse], [k('M015', 0.2)], [k('P012', 5), k('P009', 2)], { perte: 0 });
  }
  A(l11, 'CHASSIS FIXE PVC 60 x 60 cm', 'U', [u('Chassis fixe PVC 60 x 60', 'U', 1, 129), mousse], [], [k('P012', 1.5)], { perte: 0 });
  A(l11, 'OEIL-DE-BOEUF PVC DIAM. 60 cm', 'U', [u('Oeil-de-boeuf PVC diam. 60', 'U', 1, 345), mousse], [], [k('P012', 3)], { perte: 0 });
  for (const [dims, pu] of [['100 x 115', 310], ['120 x 135', 355], ['140 x 215', 470], ['180 x 215', 560]]) {
    A(l11, `VOLET ROULANT ELECTRIQUE ${dims} cm (coffre tunnel)`, 'U', [u(`Volet roulant aluminium motorise ${dims}`, 'U', 1, pu), u('Cable et inverseur', 'ENS', 1, 28)], [],
      [k('P012', 2.5), k('P011', 1)], { perte: 0 });
  }
  A(l11, 'VOLET ROULANT MANUEL A SANGLE 100 x 115 cm', 'U', [u('Volet roulant PVC a sangle 100 x 115', 'U', 1, 165)], [], [k('P012', 2)], { perte: 0 });
  A(l11, 'VOLETS BATTANTS BOIS 2 VANTAUX 120 x 135 cm', 'U', [u('Paire de volets battants bois', 'U', 1, 420), quinc(45)], [k('M015', 0.2)], [k('P012', 3)], { perte: 0 });
  A(l11, 'VOLETS BATTANTS PVC 2 VANTAUX 120 x 135 cm', 'U', [u('Paire de volets battants PVC', 'U', 1, 365), quinc(45)], [], [k('P012', 3)], { perte: 0 });
  for (const [l, pu] of [[120, 289], [160, 349], [180, 389]]) {
    A(l11, `PLACARD COULISSANT 2 PORTES ${l} x 250 cm`, 'ENS', [u(`Facade coulissante ${l} x 250 + rails`, 'U', 1, pu)], [], [k('P012', 3)], { perte: 0 });
  }
  A(l11, 'AMENAGEMENT INTERIEUR DE PLACARD (etageres + penderie)', 'ENS', [u('Kit amenagement melamine', 'ENS', 1, 185)], [], [k('P012', 2.5)], { perte: 0 });
  A(l11, 'ESCALIER BOIS DROIT (hetre, 13 marches)', 'ENS', [u('Escalier droit hetre 13 marches + rampe', 'ENS', 1, 1690)], [k('M015', 1)], [k('P012', 10), k('P009', 4)], { perte: 0 });
  A(l11, 'ESCALIER BOIS QUART TOURNANT (hetre, 14 marches)', 'ENS', [u('Escalier 1/4 tournant hetre + rampe', 'ENS', 1, 2390)], [k('M015', 1)], [k('P012', 14), k('P009', 6)], { perte: 0 });
  A(l11, 'GARDE-CORPS ACIER BARREAUDE (h 1,00 m)', 'ml', [u('Garde-corps acier thermolaque', 'ml', 1, 145), k('goujon12', 2)], [k('M017', 0.1)], [k('P016', 1.2)], { perte: 0 });
  A(l11, 'GARDE-CORPS ALUMINIUM ET VERRE FEUILLETE', 'ml', [u('Garde-corps aluminium + verre 44.2', 'ml', 1, 290), k('goujon12', 2)], [], [k('P016', 1.5)], { perte: 0 });
  A(l11, 'MAIN COURANTE BOIS SUR CONSOLES (L.3,00 m)', 'U', [u('Main courante hetre + consoles', 'ml', 3, 32)], [], [k('P012', 1.5)], { perte: 0.05 });
  A(l11, 'TABLETTE D\'APPUI INTERIEURE MDF', 'U', [u('Tablette MDF 1,20 m', 'U', 1, 19)], [], [k('P012', 0.6)], { perte: 0.05 });
  A(l11, 'TRAPPE DE VISITE 30 x 30 cm', 'U', [u('Trappe de visite platre 30 x 30', 'U', 1, 22)], [], [k('P015', 0.5)], { perte: 0 });
  A(l11, 'ESCALIER ESCAMOTABLE D\'ACCES AUX COMBLES', 'U', [u('Escalier escamotable isole 70 x 120', 'U', 1, 289)], [], [k('P012', 4)], { perte: 0 });
  A(l11, 'SERRURE 3 POINTS EN APPLIQUE', 'U', [u('Serrure 3 points + cylindre', 'U', 1, 149)], [], [k('P012', 1.5)], { perte: 0 });
  A(l11, 'BEQUILLAGE SUR ROSACE (porte interieure)', 'U', [u('Ensemble bequilles sur rosaces', 'U', 1, 24)], [], [k('P012', 0.4)], { perte: 0 });
  A(l11, 'FERME-PORTE A BRAS COMPAS', 'U', [u('Ferme-porte force 3', 'U', 1, 59)], [], [k('P012', 0.75)], { perte: 0 });
  A(l11, 'GRILLE DE DEFENSE EN FER FORGE 100 x 120 cm', 'U', [u('Grille de defense acier', 'U', 1, 235), k('scellement', 0.2)], [k('M017', 0.2)], [k('P016', 2)], { perte: 0 });
  A(l11, 'PORTAIL ALUMINIUM 2 VANTAUX 350 x 150 cm', 'ENS', [u('Portail aluminium battant 3,50 m', 'U', 1, 1890), u('Piliers, gonds et butees', 'ENS', 1, 120)], [],
    [k('P016', 6), k('P009', 4)], { perte: 0 });
  A(l11, 'PORTILLON ALUMINIUM 100 x 150 cm', 'U', [u('Portillon aluminium', 'U', 1, 620)], [], [k('P016', 3)], { perte: 0 });
  A(l11, 'DOUBLE VITRAGE 4/16/4 FE ARGON (remplacement)', 'm²', [u('Double vitrage 4/16/4 FE argon', 'm²', 1, 68)], [], [k('P012', 1)], { perte: 0.05 });
  A(l11, 'MIROIR ARGENTE COLLE (ep. 5 mm)', 'm²', [u('Miroir argente 5 mm', 'm²', 1, 85), u('Colle miroir', 'U', 0.3, 12)], [], [k('P012', 0.8)], { perte: 0.05 });
  A(l11, 'BARDAGE BOIS A CLAIRE-VOIE (douglas)', 'm²', [u('Lames de bardage douglas', 'm²', 1, 38), u('Tasseaux et visserie inox', 'm²', 1, 6.5)], [k('M015', 0.05)],
    [k('P012', 0.9)], { perte: 0.1 });
  A(l11, 'PORTE DE PLACARD BATTANTE 60 x 250 cm', 'U', [u('Porte de placard battante 60 x 250', 'U', 1, 110)], [], [k('P012', 1.5)], { perte: 0 });
  A(l11, 'MOUSTIQUAIRE ENROULABLE POUR FENETRE', 'U', [u('Moustiquaire enroulable 120 x 140', 'U', 1, 69)], [], [k('P012', 1)], { perte: 0 });
  A(l11, 'STORE BANNE MOTORISE 4,00 x 3,00 m', 'ENS', [u('Store banne coffre integral 4,00 x 3,00', 'U', 1, 1490), k('tige12', 4)], [], [k('P012', 6), k('P011', 1)], { perte: 0 });
  A(l11, 'CUISINE EQUIPEE - MEUBLES BAS ET HAUTS (lineaire 3 m)', 'ENS', [u('Meubles bas et hauts 3 m', 'ENS', 1, 1690), u('Plan de travail stratifie', 'ml', 3, 65)],
    [k('M015', 0.5)], [k('P012', 12)], { perte: 0 });
  A(l11, 'HABILLAGE DE TABLEAUX ET VOUSSURES EN MDF', 'U', [u('Habillage MDF prefabrique', 'U', 1, 39)], [], [k('P012', 1)], { perte: 0.05 });
  A(l11, 'COUVRE-JOINTS ET CHAMBRANLES BOIS', 'U', [u('Jeu de chambranles 2 faces', 'U', 1, 28)], [], [k('P012', 0.6)], { perte: 0.05 });
  A(l11, 'PLINTHES BOIS MASSIF A VERNIR (h 10 cm)', 'U', [u('Plinthe chene massif L.2,40 m', 'U', 1, 19)], [], [k('P012', 0.3)], { perte: 0.05 });
  A(l11, 'BLOC-PORTE DE SALLE DE BAINS AVEC CONDAMNATION 73 x 204 cm', 'U', [u('Bloc-porte isoplane 73 x 204 + condamnation', 'U', 1, 142)], [k('M015', 0.1)],
    [k('P012', 2)], { perte: 0 });
  A(l11, 'PORTE VITREE INTERIEURE 83 x 204 cm', 'U', [u('Bloc-porte vitre 83 x 204', 'U', 1, 295)], [k('M015', 0.1)], [k('P012', 2.5)], { perte: 0 });
  A(l11, 'VERRIERE D\'ATELIER ACIER 120 x 100 cm', 'U', [u('Verriere acier + vitrage', 'U', 1, 690)], [], [k('P016', 3)], { perte: 0 });
  A(l11, 'VOLET ROULANT SOLAIRE 120 x 135 cm', 'U', [u('Volet roulant solaire 120 x 135', 'U', 1, 590)], [], [k('P012', 2.5)], { perte: 0 });
  A(l11, 'FENETRE PVC OSCILLO-BATTANTE 80 x 115 cm', 'U', [u('Fenetre PVC oscillo-battante 80 x 115', 'U', 1, 289), mousse], [], [k('P012', 3)], { perte: 0 });
  A(l11, 'CHASSIS DE DESENFUMAGE (ouvrant en facade)', 'U', [u('Chassis de desenfumage + treuil', 'U', 1, 1190)], [], [k('P012', 5)], { perte: 0 });
  A(l11, 'BOITE AUX LETTRES NORMALISEE', 'U', [u('Boite aux lettres NF', 'U', 1, 79)], [], [k('P012', 1)], { perte: 0 });
  A(l11, 'PLAN DE TRAVAIL STRATIFIE (ep. 38 mm)', 'U', [u('Plan de travail stratifie 3,00 m', 'U', 1, 149)], [], [k('P012', 2)], { perte: 0.05 });
  A(l11, 'DRESSING SUR MESURE (ossature melamine)', 'ENS', [u('Modules dressing melamine', 'ENS', 1, 890)], [k('M015', 0.5)], [k('P012', 8)], { perte: 0.02 });
  A(l11, 'CLAUSTRA BOIS INTERIEUR (module 1,00 x 2,50 m)', 'U', [u('Tasseaux bois rabotes', 'ml', 14, 2.6), u('Rails et fixations', 'ENS', 1, 12)], [k('M015', 0.1)],
    [k('P012', 2)], { perte: 0.1 });
  A(l11, 'PORTE DE CAVE ISOPLANE (huisserie metallique)', 'U', [u('Bloc-porte isoplane huisserie metallique', 'U', 1, 159)], [], [k('P012', 2)], { perte: 0 });
  A(l11, 'TRAPPE D\'ACCES AUX COMBLES ISOLEE 60 x 60 cm', 'U', [u('Trappe isolee 60 x 60', 'U', 1, 95)], [], [k('P012', 1.5)], { perte: 0 });

  // ---- 12. VRD
  const l12 = L[12];
  A(l12, 'FOUILLE EN TRANCHEE POUR CANALISATIONS', 'm³', [], [k('M001', 1)], [k('P018', 8)], { perte: 0, rM: 20, rMo: 20, etudie: true });
  A(l12, 'LIT DE POSE ET ENROBAGE EN SABLE', 'm³', [k('sableremblai', 1.15)], [k('M001', 0.05)], [k('P018', 1)], { etudie: true });
  A(l12, 'REMBLAI DE TRANCHEE EN GRAVE COMPACTEE', 'm³', [k('gnt', 1.1)], [k('M009', 0.1), k('M001', 0.05)], [k('P018', 1.2)]);
  A(l12, 'COUCHE DE FORME EN GRAVE NON TRAITEE 0/31,5', 'm³', [k('toutvenant', 1.2)], [k('M002', 1), k('M009', 1)], [k('P018', 8)], { rM: 30, rMo: 30, etudie: true });
  A(l12, 'COUCHE DE BASE EN GRAVE-CIMENT', 'm³', [k('gravecim', 1.1)], [k('M002', 1), k('M009', 1)], [k('P018', 8)], { rM: 25, rMo: 25 });
  A(l12, 'BETON DE VOIRIE C30/37 XF1 (dalle exterieure)', 'm³', [k('c2530xf1', 1.05)], [k('M007', 0.125)], [k('P008', 2), k('P009', 2)]);
  A(l12, 'ENROBAGE BETON DE CANALISATIONS', 'm³', [k('c1620', 1.05)], [k('M007', 0.125)], [k('P008', 1.5), k('P018', 1.5)]);
  A(l12, 'TERRE VEGETALE D\'APPORT REGALEE', 'm³', [k('terreveg', 1.15)], [k('M002', 1)], [k('P018', 8)], { perte: 0.05, rM: 30, rMo: 30 });
  A(l12, 'DEBLAI EN TERRAIN ROCHEUX AU BRISE-ROCHE', 'm³', [], [k('M003', 1), u('Brise-roche hydraulique (location)', 'J', 1, 180)], [k('P018', 8)], { perte: 0, rM: 6, rMo: 6 });
  A(l12, 'SUBSTITUTION DE SOL EN REMBLAI TECHNIQUE 0/80', 'm³', [k('remblai080', 1.2)], [k('M003', 1), k('M009', 1)], [k('P018', 8)], { rM: 40, rMo: 40 });
  A(l12, 'LIT DE SABLE STABILISE SOUS PAVES', 'm³', [k('stabilise', 1.6)], [k('M009', 0.1)], [k('P018', 2)]);
  for (const [d, pu, mo, etu] of [[125, 7.9, 0.28, true], [160, 11.5, 0.32, true], [200, 17.9, 0.4, false]]) {
    A(l12, `CANALISATION PVC CR8 DN ${d} (assainissement)`, 'ml', [u(`Tube PVC CR8 DN ${d}`, 'ml', 1.02, pu), u('Manchons et colle', 'ENS', 1, d / 60)], [],
      [k('P018', mo)], { perte: 0.02, etudie: etu });
  }
  A(l12, 'CANALISATION PEHD EAU POTABLE DIAM. 32', 'ml', [u('Tube PEHD PN16 diam. 32', 'ml', 1.02, 2.4), u('Grillage avertisseur bleu', 'ml', 1, 0.25)], [], [k('P018', 0.15)], { perte: 0.02 });
  for (const [dims, pu, mo] of [['30 x 30', 28, 1.5], ['40 x 40', 45, 2], ['50 x 50', 69, 2.5], ['60 x 60', 98, 3]]) {
    A(l12, `REGARD BETON ${dims} cm AVEC TAMPON`, 'U', [u(`Regard beton ${dims} + tampon fonte`, 'U', 1, pu), k('betsac', 2)], [], [k('P018', mo)], { perte: 0 });
  }
  A(l12, 'BOITE DE BRANCHEMENT EAUX USEES DIAM. 315', 'U', [u('Boite de branchement PVC diam. 315', 'U', 1, 165), k('betsac', 3)], [k('M001', 0.05)], [k('P018', 3)], { perte: 0 });
  A(l12, 'CANIVEAU A GRILLE POLYMERE (classe C250)', 'ml', [u('Caniveau polymere + grille fonte', 'ml', 1, 58), k('c2530', 0.05)], [], [k('P018', 0.8)], { perte: 0 });
  A(l12, 'BORDURE BETON T2 POSEE SUR BETON', 'ml', [u('Bordure beton T2', 'ml', 1, 7.9), k('c1620', 0.04)], [k('M001', 0.01)], [k('P018', 0.4)], { perte: 0.02 });
  A(l12, 'ENROBE A CHAUD BBSG 0/10 (ep. 6 cm)', 'm²', [u('Enrobe BBSG 0/10 livre', 't', 0.145, 98), u('Emulsion d\'accrochage', 'kg', 0.3, 1.2)],
    [u('Finisseur et compacteur (forfait au m2)', 'm²', 1, 2.9)], [k('P018', 0.12)]);
  A(l12, 'REVETEMENT BICOUCHE GRAVILLONNE', 'm²', [u('Emulsion de bitume', 'kg', 2.5, 0.9), k('grav410v', 0.012)], [u('Repandeuse (forfait au m2)', 'm²', 1, 1.5)], [k('P018', 0.06)]);
  A(l12, 'PAVES BETON AUTOBLOQUANTS (ep. 8 cm)', 'm²', [u('Paves beton 8 cm', 'm²', 1, 22), k('sable04v', 0.04)], [k('M009', 0.02)], [k('P018', 0.7)], { etudie: true });
  A(l12, 'DALLE EN BETON DESACTIVE (ep. 12 cm)', 'm²', [k('desactive', 0.126), k('tsdallage', 0.08)], [k('M007', 0.016)], [k('P008', 0.5), k('P009', 0.3)]);
  A(l12, 'RACCORDEMENT AU RESEAU PLUVIAL EXISTANT', 'FORFAIT', [u('Raccords et manchons de reprise PVC', 'ENS', 1, 65), k('sableremblai', 1)], [k('M001', 0.25)], [k('P018', 4)]);
  A(l12, 'MISE A LA COTE DE TAMPON DE REGARD EXISTANT', 'U', [k('scellement', 1), u('Rehausse beton', 'U', 1, 18)], [], [k('P018', 1.5)]);
  A(l12, 'CLOTURE EN PANNEAUX RIGIDES (h 1,50 m)', 'ml', [u('Panneau rigide 2,50 x 1,53 m', 'U', 0.4, 39), u('Poteau + fixations', 'U', 0.4, 22), k('betsac', 0.8)], [],
    [k('P018', 0.6)], { perte: 0.02 });
  A(l12, 'PORTAIL COULISSANT ALUMINIUM MOTORISE 4,00 m', 'ENS', [u('Portail coulissant aluminium 4,00 m + motorisation', 'ENS', 1, 2390), u('Rail et massif', 'ENS', 1, 180)],
    [k('M001', 0.25)], [k('P016', 6), k('P011', 2), k('P009', 3)], { perte: 0 });
  for (const [res, pu, mo] of [['EAU POTABLE', 380, 8], ['ELECTRICITE (coffret en limite)', 420, 8], ['GAZ', 310, 6], ['TELECOMMUNICATIONS', 180, 5], ['EAUX USEES AU RESEAU PUBLIC', 520, 10]]) {
    A(l12, `BRANCHEMENT ${res}`, 'FORFAIT', [u(`Fournitures de branchement ${res.toLowerCase()}`, 'ENS', 1, pu)], [k('M001', 0.5)], [k('P018', mo)], { perte: 0 });
  }
  for (const [v, pu] of [[3000, 890], [5000, 1290]]) {
    A(l12, `FOSSE TOUTES EAUX ${v} L (fourniture et pose)`, 'ENS', [u(`Fosse toutes eaux ${v} L + prefiltre`, 'U', 1, pu), k('sableremblai', 3)], [k('M001', 1)],
      [k('P018', 8), k('P009', 8)], { perte: 0 });
  }
  A(l12, 'PUISARD D\'INFILTRATION (buses beton diam. 1,00 m)', 'U', [u('Buses beton diam. 1000 + couvercle', 'ENS', 1, 420), k('drainant', 4)], [k('M001', 0.5)], [k('P018', 6)], { perte: 0 });
  A(l12, 'CUVE DE RECUPERATION DES EAUX PLUVIALES 3000 L', 'ENS', [u('Cuve PEHD 3000 L enterree + kit', 'ENS', 1, 1490), k('sableremblai', 3)], [k('M001', 1)],
    [k('P018', 8), k('P010', 3)], { perte: 0 });
  A(l12, 'ENGAZONNEMENT (preparation, semis, roulage)', 'm²', [u('Semences gazon', 'kg', 0.035, 8.5), u('Engrais de fond', 'kg', 0.05, 1.9)], [], [k('P018', 0.05)]);
  A(l12, 'REGARD DE VISITE BETON DIAM. 1000 (h 1,50 m)', 'U', [u('Elements de regard diam. 1000 + tampon fonte', 'ENS', 1, 690), k('c2025', 0.3)], [k('M001', 0.5)],
    [k('P018', 8), k('P009', 4)], { perte: 0 });
  A(l12, 'MURET DE SOUTENEMENT EN BLOCS A BANCHER (h 1,00 m)', 'ml', [k('blocbancher', 10), k('c2530', 0.13), k('ha12', 0.8)], [k('M007', 0.016)],
    [k('P004', 1.2), k('P009', 1)]);
  A(l12, 'MASSIF BETON POUR POTEAU OU CANDELABRE', 'U', [k('betsac', 6), k('ha8', 0.5)], [], [k('P018', 1.5)], { perte: 0 });
  A(l12, 'CANDELABRE D\'ECLAIRAGE EXTERIEUR LED (h 3,50 m)', 'U', [u('Candelabre LED h 3,50 m', 'U', 1, 590), u('Cable U1000 R2V 3G2,5', 'ml', 15, 1.6)], [], [k('P011', 4)], { perte: 0 });
  A(l12, 'NIVELLEMENT ET REGLAGE DES TERRES DU SITE', 'm²', [], [k('M002', 1)], [k('P018', 8)], { perte: 0, rM: 45, rMo: 45 });

  // ---- 13. ETANCHEITE (prix etudies avec un sous-traitant)
  const l13 = L[13];
  const chal = (q) => k('M016', q);
  A(l13, 'PARE-VAPEUR BITUMINEUX SOUDE', 'm²', [u('Pare-vapeur bitume alu 3 mm', 'm²', 1.1, 6.8), u('Enduit d\'impregnation a froid', 'L', 0.3, 4.5)], [chal(0.02)], [k('P017', 0.1), k('P009', 0.05)], { etudie: true });
  for (const [ep, pu] of [[80, 14.5], [100, 17.9], [120, 21.5]]) {
    A(l13, `ISOLANT POLYURETHANE DE TOITURE TERRASSE (ep. ${ep} mm)`, 'm²', [u(`Panneau PU ${ep} mm parement alu`, 'm²', 1.03, pu), u('Fixations mecaniques', 'U', 4, 0.35)], [],
      [k('P017', 0.12), k('P009', 0.06)], { etudie: true });
  }
  A(l13, 'ETANCHEITE BICOUCHE ELASTOMERE SBS', 'm²', [u('Premiere couche SBS 3 mm', 'm²', 1.12, 6.5), u('Couche de surface SBS 4 mm', 'm²', 1.12, 8.9)], [chal(0.03)],
    [k('P017', 0.35), k('P009', 0.15)], { etudie: true });
  A(l13, 'ETANCHEITE BICOUCHE AUTOPROTEGEE ARDOISEE', 'm²', [u('Premiere couche SBS 3 mm', 'm²', 1.12, 6.5), u('Chape autoprotegee ardoisee 4 mm', 'm²', 1.12, 11.5)], [chal(0.03)],
    [k('P017', 0.38), k('P009', 0.15)], { etudie: true });
  A(l13, 'ETANCHEITE MONOCOUCHE ELASTOMERE (5 mm)', 'm²', [u('Membrane monocouche SBS 5 mm', 'm²', 1.12, 13.5)], [chal(0.03)], [k('P017', 0.25), k('P009', 0.1)], { etudie: true });
  A(l13, 'PROTECTION LOURDE EN GRAVILLONS ROULES (ep. 5 cm)', 'm²', [k('grav610bb', 0.085), u('Ecran de separation non tisse', 'm²', 1.1, 1.1)], [k('M018', 0.01)],
    [k('P009', 0.15)], { etudie: true });
  A(l13, 'DALLES SUR PLOTS POUR TERRASSE ACCESSIBLE', 'm²', [u('Dalle beton 50 x 50 gravillonnee', 'm²', 1, 24), u('Plots reglables', 'U', 4, 2.1)], [k('M018', 0.01)],
    [k('P017', 0.3), k('P009', 0.2)], { etudie: true });
  for (const [h, q] of [[20, 0.35], [30, 0.45], [50, 0.65]]) {
    A(l13, `RELEVE D'ETANCHEITE (h ${h} cm)`, 'ml', [u('Bande de releve SBS autoprotegee', 'm²', q, 13.5), u('Equerre de renfort', 'ml', 1.05, 2.2)], [chal(0.02)],
      [k('P017', 0.3 + h / 100), k('P009', 0.1)], { etudie: true });
  }
  A(l13, 'COUVERTINE ALUMINIUM LAQUE (developpe 40 cm)', 'ml', [u('Couvertine aluminium laque', 'ml', 1.05, 28), u('Pattes et eclisses', 'ENS', 1, 3.5)], [],
    [k('P017', 0.4)], { etudie: true });
  A(l13, 'BANDE DE SOLIN ALUMINIUM ET MASTIC', 'ml', [u('Bande de solin aluminium', 'ml', 1.05, 9.5), u('Mastic polyurethane', 'U', 0.1, 8.5)], [], [k('P017', 0.25)], { etudie: true });
  A(l13, 'NAISSANCE EP AVEC MOIGNON (diam. 100)', 'U', [u('Naissance EP plomb ou EPDM diam. 100', 'U', 1, 65), u('Platine d\'etancheite', 'U', 1, 18)], [chal(0.1)],
    [k('P017', 1.5)], { perte: 0, etudie: true });
  A(l13, 'TROP-PLEIN DE SECURITE', 'U', [u('Trop-plein a platine', 'U', 1, 48)], [chal(0.1)], [k('P017', 1)], { perte: 0, etudie: true });
  A(l13, 'CRAPAUDINE PAREE-FEUILLES', 'U', [u('Crapaudine inox diam. 100', 'U', 1, 12)], [], [k('P017', 0.2)], { perte: 0, etudie: true });
  A(l13, 'ETANCHEITE LIQUIDE RESINE POLYURETHANE (SEL) SUR BALCON', 'm²', [u('Resine PU d\'etancheite', 'kg', 2.2, 14.5), u('Primaire', 'kg', 0.2, 16)], [u('Petit materiel d\'application', 'ENS', 1, 1.2)],
    [k('P017', 0.5)], { etudie: true });
  A(l13, 'CUVELAGE PAR ENDUIT HYDROFUGE (parois enterrees)', 'm²', [u('Mortier de cuvelage a base de resine', 'kg', 6, 1.9)], [u('Malaxeur (forfait)', 'ENS', 1, 0.8)],
    [k('P017', 0.6), k('P009', 0.3)], { etudie: true });
  A(l13, 'ENDUIT BITUMINEUX DES MURS ENTERRES (2 couches)', 'm²', [u('Enduit bitumineux a froid', 'L', 0.6, 4.9)], [u('Petit materiel d\'application', 'ENS', 1, 0.4)],
    [k('P017', 0.15)], { etudie: true });
  A(l13, 'MEMBRANE A EXCROISSANCES DE PROTECTION DES MURS ENTERRES', 'm²', [u('Membrane PEHD a excroissances', 'm²', 1.1, 3.9), u('Profile de finition', 'ml', 0.3, 2.5)], [],
    [k('P017', 0.1)], { etudie: true });
  A(l13, "ETANCHEITE DE BALCON (forfait jusqu'a 10 m2)", 'FORFAIT', [u('Resine PU d\'etancheite', 'kg', 22, 14.5), u('Primaire', 'kg', 2, 16)], [],
    [k('P017', 6)], { etudie: true });
  A(l13, 'ETANCHEITE AUTOUR DE SOUCHE DE CHEMINEE', 'ENS', [u('Bandes de solin et bavette plomb', 'ENS', 1, 95)], [chal(0.25)], [k('P017', 3)], { etudie: true });
  A(l13, 'ESSAI D\'ETANCHEITE PAR MISE EN EAU (48 h)', 'FORFAIT', [], [u('Obturateurs et materiel de mise en eau', 'ENS', 1, 60)], [k('P017', 3)], { perte: 0, etudie: true });
  A(l13, 'ETANCHEITE DE TRAVERSEE DE TOITURE (gaines et crosses)', 'ENS', [u('Crosse et collerette EPDM', 'ENS', 1, 65)], [chal(0.15)], [k('P017', 2)], { etudie: true });
  A(l13, 'TOITURE VEGETALISEE EXTENSIVE (complexe + substrat)', 'm²',
    [u('Complexe drainant + filtrant', 'm²', 1.05, 12), u('Substrat allege (8 cm)', 'm³', 0.08, 140), u('Plants de sedum', 'm²', 1, 9.5)], [k('M018', 0.02)],
    [k('P017', 0.3), k('P009', 0.3)], { etudie: true });
  A(l13, 'JOINT DE DILATATION DE TOITURE TERRASSE', 'ml', [u('Profil de joint de dilatation', 'ml', 1.05, 38)], [chal(0.05)], [k('P017', 0.8)], { etudie: true });
  A(l13, 'TRAITEMENT DE POINT SINGULIER (traversee, ventilation)', 'U', [u('Platine et collerette d\'etancheite', 'U', 1, 35)], [chal(0.1)], [k('P017', 1.2)], { perte: 0, etudie: true });
  A(l13, 'LANTERNEAU FIXE POLYCARBONATE 100 x 100 cm', 'U', [u('Lanterneau + costiere isolee', 'U', 1, 690)], [chal(0.2)], [k('P017', 4), k('P009', 2)], { perte: 0, etudie: true });
  A(l13, 'CHAPEAU DE VENTILATION (sortie de toiture)', 'U', [u('Sortie de toiture diam. 125', 'U', 1, 85)], [chal(0.1)], [k('P017', 1.2)], { perte: 0, etudie: true });
  A(l13, 'REPRISE PONCTUELLE D\'ETANCHEITE EXISTANTE', 'FORFAIT', [u('Membranes et primaire', 'ENS', 1, 120)], [chal(1)], [k('P017', 6)], { perte: 0, etudie: true });
  A(l13, 'RECHERCHE DE FUITE ET DIAGNOSTIC DE TOITURE TERRASSE', 'FORFAIT', [], [u('Materiel de detection (forfait)', 'ENS', 1, 150)], [k('P017', 4)], { perte: 0, etudie: true });
  A(l13, 'ISOLANT LAINE DE ROCHE SOUS ETANCHEITE (ep. 120 mm)', 'm²', [u('Panneau laine de roche haute densite 120 mm', 'm²', 1.03, 24.5), u('Fixations mecaniques', 'U', 4, 0.35)], [],
    [k('P017', 0.15)], { etudie: true });
  A(l13, 'FORME DE PENTE EN BETON LEGER (au m3)', 'm³', [k('leger', 32)], [k('M020', 0.4)], [k('P004', 7), k('P009', 4)], { etudie: true });
  A(l13, 'ENTREE D\'EAU PLUVIALE EN FACADE (boite a eau)', 'U', [u('Boite a eau zinc + descente', 'U', 1, 95)], [chal(0.1)], [k('P017', 1.5)], { perte: 0, etudie: true });

  // ---- 14. ISOLATION
  const l14 = L[14];
  A(l14, 'LAINE DE VERRE SOUFFLEE EN COMBLES PERDUS (R = 7)', 'm²', [k('lvsouffler', 0.22), u('Pige de reperage', 'U', 0.02, 0.5)], [k('M027', 0.006)], [k('P020', 0.08)]);
  A(l14, 'OUATE DE CELLULOSE SOUFFLEE EN COMBLES (R = 7)', 'm²', [k('ouate', 0.6)], [k('M027', 0.008)], [k('P020', 0.1)]);
  A(l14, 'LAINE DE VERRE DEROULEE EN COMBLES (200 mm)', 'm²', [k('lv200', 0.29)], [], [k('P020', 0.12)]);
  A(l14, 'ISOLATION DES RAMPANTS EN LAINE DE VERRE (2 x 100 mm) + PARE-VAPEUR', 'm²',
    [k('lv100', 0.3), u('Membrane pare-vapeur', 'm²', 1.1, 1.6), u('Suspentes et fourrures', 'ENS', 1, 4.5)], [], [k('P020', 0.45)]);
  A(l14, 'ISOLATION THERMIQUE PAR L\'EXTERIEUR (PSE graphite 100 mm + enduit)', 'm²',
    [k('pseg100', 1.4), u('Colle-enduit de calage', 'kg', 6, 0.85), u('Treillis d\'armature', 'm²', 1.1, 1.4), u('Enduit de finition', 'kg', 3, 1.6)], [k('M011', 1)],
    [k('P020', 0.9), k('P009', 0.3)], { perte: 0.08 });
  A(l14, 'PANNEAUX DE LAINE DE ROCHE EN SOUS-FACE DE PLANCHER (100 mm)', 'm²', [k('lr100', 1.25), u('Chevilles a rosace', 'U', 5, 0.3)], [], [k('P020', 0.35)]);
  A(l14, 'PANNEAUX POLYURETHANE 60 mm EN DOUBLAGE DE MURS', 'm²', [k('pu60lot', 0.09), u('Mortier adhesif', 'kg', 2, 0.5)], [], [k('P020', 0.35)]);
  A(l14, 'ISOLATION DE PLANCHER BAS EN SOUS-FACE PAR PROJECTION', 'm²', [u('Isolant projete fibre minerale', 'kg', 4, 2.4)], [u('Machine de projection (forfait)', 'ENS', 1, 2.5)], [k('P020', 0.2)]);
  A(l14, 'MEMBRANE PARE-VAPEUR HYGROVARIABLE ET ADHESIFS', 'm²', [u('Membrane hygrovariable', 'm²', 1.1, 2.9), u('Adhesif d\'etancheite', 'ml', 0.5, 1.4)], [], [k('P020', 0.08)]);

  // ---- 15. OUVERTURE DE MURS PORTEURS
  const l15 = L[15];
  for (const [larg, prof, lg, h] of [['0,90', 'ipe160', 1.5, 14], ['1,20', 'ipe200', 1.8, 16], ['2,00', 'hea160', 2.6, 22], ['3,00', 'hea220', 3.6, 30]]) {
    A(l15, `OUVERTURE DANS MUR PORTEUR EN PARPAINGS (largeur ${larg} m)`, 'FORFAIT',
      [k(prof, lg * 2), k('etai', 4), k('scellement', 2), u('Evacuation des gravats', 'ENS', 1, 60)], [k('M028', 0.5)],
      [k('P004', h), k('P016', 4), k('P009', h / 2)], { perte: 0.02 });
  }
  for (const [larg, prof, lg, h] of [['1,00', 'heb120', 1.6, 20], ['2,00', 'heb160', 2.6, 30]]) {
    A(l15, `OUVERTURE DANS VOILE BETON ARME (largeur ${larg} m)`, 'FORFAIT',
      [k(prof, lg), k('etai', 4), k('scellement', 2)], [k('M028', 1)], [k('P004', h), k('P016', 4), k('P009', h / 2)], { perte: 0.02 });
  }
  A(l15, 'ETAIEMENT PROVISOIRE DE MUR PORTEUR (etais + chandelles)', 'U', [k('etai', 4), k('h20', 2), k('madrier', 1)], [], [k('P004', 3), k('P009', 3)], { perte: 0 });
  A(l15, 'DEMOLITION DE MACONNERIE PORTEUSE (au m3)', 'm³', [u('Evacuation et mise en decharge', 't', 2, 18)], [k('M028', 0.3)], [k('P004', 4), k('P009', 8)], { perte: 0 });
  A(l15, 'NOTE DE CALCUL ET PLAN D\'EXECUTION (bureau d\'etudes structure)', 'FORFAIT', [u('Honoraires du bureau d\'etudes', 'FORFAIT', 1, 650)], [], [], { perte: 0 });

  // ---- 16. OUVERTURE DE TREMIE
  const l16 = L[16];
  A(l16, 'TREMIE D\'ESCALIER DANS DALLE BETON (decoupe et renforts)', 'FORFAIT', [k('hea160', 4), k('etai', 6), k('scellement', 2)], [k('M028', 1)],
    [k('P004', 24), k('P016', 6), k('P009', 12)], { perte: 0.02 });
  A(l16, 'TREMIE DANS PLANCHER BOIS (chevetres et enchevetrures)', 'FORFAIT', [u('Solives sapin traite 75 x 225', 'ml', 12, 14.5), u('Etriers et visserie', 'ENS', 1, 45)], [],
    [k('P012', 12), k('P009', 6)], { perte: 0.05 });
  A(l16, 'CHEVETRE METALLIQUE DE TREMIE (UPN 140)', 'U', [k('upn140', 4), k('tige12', 2)], [k('M017', 0.3)], [k('P016', 4), k('P009', 2)], { perte: 0.02 });
}
