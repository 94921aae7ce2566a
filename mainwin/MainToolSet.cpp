/*
 * Holds the menus, toolbars and tool properties of the main window as one block of text and hands
 * it to the toolbar library, which fills a registry from it. Build is the way in: it converts the
 * text and passes it on together with the caller's registry. The constant text is the one thing
 * kept here. The tool ids tie it to the rest of the program: the load of the main window looks for
 * ID_Mode, ID_Font or ID_KeyOne in exactly this spelling, and logs a combo it cannot find and
 * leaves it without its list. An id changed here has to be changed there too.
 */
#include "mainwin/MainToolSet.h"

#include "platform/ui/toolbars/ToolDesign.h"

namespace MainToolSet {

namespace {

// Each line is one item. Indented lines belong to the band, menu or list opened above them, and a
// lone dash separates groups. An id contains no blank: in "ID_Open... &Ouvrir devis" it is
// ID_Open... with its dots, and the rest is the caption, where & marks the access key. An id can
// be an entry and also head a menu: ID_Ligne stands under ID_Format and has its own menu of three
// entries. Tools such as ID_Cut recur in several menus with their caption, so a new wording
// belongs in each place. Lines starting with # are part of the string, not C++ comments.
const char* const design = R"zx6(
check ID_Bold ID_Italic ID_Underline ID_AlignLeft ID_Center ID_AlignRight ID_Fusionneretcentrer
check ID_Total_Unite ID_Force ID_Variante ID_Bold_Minutes ID_Italic_Minutes ID_Underline_Minutes
check ID_Afficherlagrille ID_MarquageauStabilo ID_PremiereLigne ID_RemoveNonValuedRows ID_Modeligne
check ID_Masquerledétaildesgroupes
combo ID_Font ID_Size ID_Zoom... ID_Mode ID_KeyOne ID_KeyTwo ID_SelectTheTree ID_Bookmark ID_GroupedStatus
band Menu menubar
  ID_Fichier
  ID_Fichierminutes
  ID_Fichierenvironnement
  ID_EditionBDR
  ID_Editionminutes
  ID_Editionenvironnement
  ID_EditionNOM
  ID_Organisation
  ID_Calcul
  ID_Format
  ID_DonnéesMDI
  ID_Données
  ID_Donnéesminutes
  ID_Options
  ID_Outils
  ID_OutilsMDI
  ID_Ecran
  ID_Help
  ID_PopUpEditBordereau
  ID_PopUpEditMinutes
  ID_PopUpEditEnvironnement
  ID_PopUpEditArborescence
  ID_PopUpEditCatalog
band General top
  ID_NouveauDevis
  ID_Open...
  ID_Save
  -
  ID_Aperçuavantimpression
  ID_Imprimer
  ID_Generateuretats
  ID_Zoned'impression
  ID_Miseenpage
  -
  ID_AccessData
  ID_FindCurrentArticle
  ID_ReplaceByReference
  -
  ID_DocumentMsWord
  ID_WorkSheetMsExcel
  ID_Exportverssystèmedecommande
  -
  ID_Cut
  ID_ButtonCopy
  ID_ButtonPaste
  ID_Annuler
  ID_Rechercher
  -
  ID_Partage
  ID_Simulation
  ID_MentionsspécTVAEURO
  -
  ID_Somme
  ID_SommePRPV
  ID_SommePR
  ID_SommePV
  ID_Statistiques
  ID_Modificationsautomatiques
  -
  ID_SPKinds
  ID_WFKinds
  ID_Currencies
  ID_Chargerparamètres
  -
  ID_Réindexerledevis
band Poste top
  ID_Font
  ID_Size
  -
  ID_Bold
  ID_Italic
  ID_Underline
  -
  ID_AlignLeft
  ID_Center
  ID_AlignRight
  -
  ID_Fusionneretcentrer
  -
  ID_Currency
  ID_Percent
  ID_Virgule
  ID_Date
  ID_Bordure
  ID_Protectiondescellules...
  ID_SpreadsheetGrid
  ID_FindReplace
  -
  ID_Remplissage
  ID_Couleurdecaractères
  -
  ID_Nouveauposte
  ID_Nouveausous-poste
  ID_Détruireposte
  ID_Couperunposteouunebranche
  ID_Copierunposteouunebranche
  ID_Collerunposteouunebranche
  -
  ID_Total_Unite
  ID_Force
  ID_Variante
  -
  ID_MarquageauStabilo
  -
  ID_Insérer_minutes_Button
  ID_InsérerAvant
  ID_Détruireligne_Minutes
  -
  ID_Glossaire
  ID_PremiereLigne
  ID_PresMinutes
  ID_Masquerledétaildesgroupes
  -
  ID_Bold_Minutes
  ID_Italic_Minutes
  ID_Underline_Minutes
  -
  ID_Bookmark
  ID_AddBookmark
  ID_RemoveBookmark
  -
  ID_KeyOne
  ID_KeyTwo
  ID_RefreshNOM
  ID_Reporterlesvaleurs
  ID_RemoveNonValuedRows
  ID_Modeligne
  ID_GroupedStatus
  ID_SelectTheTree
  -
  ID_Chart
  ID_InsertCheckBox
  ID_InsertListBox
  ID_Mode
band Marqueurs top
  ID_GommeStabilo
  ID_Jaune
  ID_Vert
  ID_Bleu
  ID_Rose
  ID_Orange
  ID_Mauve
menu ID_Fichier &Fichier
  ID_NouveauDevis &Nouveau Devis
  ID_Open... &Ouvrir devis
  ID_Fermerdevis &Fermer devis
  ID_Save &Enregistrer
  ID_SAVE_AS En&registrer sous ...
  -
  ID_Imprimer &Imprimer
  ID_Generateuretats &Générateur d'états...
  ID_Zoned'impression &Zone d'impression
  ID_Impressiondestitres &Impression des titres
  ID_Miseenpage &Mise en page
  ID_Configurerl'imprimante C&onfigurer l'imprimante
  -
  ID_RecentFile1 RecentFile1
  ID_RecentFile2 RecentFile2
  ID_RecentFile3 RecentFile3
  ID_RecentFile4 RecentFile4
  -
  ID_Quitter &Quitter
menu ID_Données &Données
  ID_Actualisertoutledevis &Actualiser tout le devis
  ID_Générerbasespécifique &Générer base spécifique
  -
  ID_AccessData Accès aux b&ases...
  -
  ID_UpdateBaseWeb &Mise à jour des bases via le Web...
  ID_GestionRemises Gestion des &remises pour bases Web...
  ID_AdressesWeb &Adresses web
  -
  ID_Conversionenbased'articles Conver&sion en base d'articles
  -
  ID_Trismultiples &Tris et nomenclatures sur devis multiples...
  -
  ID_DocumentMsWord Document Ms &Word renseigné...
  ID_WorkSheetMsExcel E&xport Ms Excel...
menu ID_Help &?
  ID_Aide &Manuel utilisateur
  ID_OnLineUserManual Manuel utilisateur en ligne
  ID_Formation Manuels de fomation en ligne
  -
  ID_What'sNew &What's New
  ID_MiseAjourWEB... &Mise à jour ZX via le Web...
  ID_Aproposde &Information et support...
menu ID_Organisation &Organisation
  ID_Annuler &Annuler
  -
  ID_Couperunposteouunebranche Couper un poste ou une &branche
  ID_Copierunposteouunebranche Copier un poste ou une b&ranche
  ID_Collerunposteouunebranche Coller un poste ou une bra&nche
  ID_RenumAllTasks Ré&numéroter tous les postes
  -
  ID_Nouveauposte &Nouveau poste
  ID_Nouveausous-poste Nouveau &sous-poste
  ID_Détruireposte &Détruire po&ste ou branche
  -
  ID_Développertouteslesbranches Dé&velopper toutes les branches
  ID_Supprimertouteslesoptions... Su&pprimer toutes les options ...
  ID_Supprimertouslesprixforcés... &Supp&rimer tous les prix forcés...
  -
  ID_Simulation Scénarii sur quantités...
  ID_Partage Partage des tâches...
menu ID_Supprimertouslesprixforcés... &Supp&rimer tous les prix forcés...
  ID_Danslebordereau Dans le &bordereau
  ID_Danslesminutes Dans les &minutes
menu ID_Calcul &Calcul
  ID_Somme &Recalculer
  ID_SommePR Recalculer les P&R
  ID_SommePV Recalculer les P&V
  ID_SommePRPV Recalculer les P&V
  ID_Statistiques &Récapitulatifs...
  ID_Total_Unite Mode unitaire/total
  ID_Iteration Calculs, itérations...
  -
  ID_Modificationsautomatiques &Modifications automatiques
  -
  ID_Rechercherdesanomalies Re&chercher des anomalies
  ID_Reportersurtoutledevis Re&porter sur tout le devis
  -
  ID_Colonnesàdonnéesspécifiques C&olonnes à données spécifiques
  ID_MentionsspécTVAEURO &Mentions spéciales TVA, EURO...
menu ID_Format Fo&rmat
  ID_Alignement &Alignement
  ID_Police &Police ...
  ID_Bordure &Bordure ...
  ID_Remplissage &Remplissage
  ID_Formatnombre &Format nombre ...
  ID_Appliquerdespolices Appliquer des polices...
  ID_Policesdespostes Polices des postes
  ID_Alignementdespostes Alignement des postes
  -
  ID_Largeurdecolonne &Largeur de colonne ...
  ID_Ligne &Hauteur de ligne
  ID_Hauteurenviron Hauteur de ligne...
  -
  ID_Protectiondescellules... &Protection des cellules ...
  ID_SpreadsheetGrid Grille du ta&bleur...
  -
  ID_Zoom... &Zoom...
menu ID_Ligne &Hauteur de ligne
  ID_Hauteur... &Hauteur...
  ID_Ajustementautomatique Aj&ustement automatique
  ID_Ajustementmanuel Aj&ustement manuel
menu ID_Options O&ptions
  ID_OPTCalcs Options de c&alcul...
  ID_OPTColors &Couleurs du bordereau...
  ID_OPTRound Options d'a&rrondi...
  ID_OPTTree A&ffichage d'arborescence...
  ID_OPTData Options de &données...
  ID_OPTEnv Options d'en&vironnement...
  ID_OPTMethod Mét&hode de calcul...
  ID_OPTSafety Options de séc&urité...
  ID_OPTUpgrade Options de mise à &jour...
  ID_OPTDirectory Répertoires par dé&faut...
  -
  ID_PresMinutes Présentation des minutes
menu ID_Outils O&utils
  ID_Gestiondesdevis... &Gestion des devis ...
  ID_Réinitialiserlagestion &Réinitialiser la gestion
  -
  ID_Variablesd'environnement &Variables d'environnement
  -
  ID_Marchésaubordereau &Marchés au bordereau ...
  ID_Construireunebasemarché &Construire une base marché
  ID_Coefficientsbordereau &Coefficients bordereau ...
  -
  ID_Réindexerledevis Réin&dexer le devis
  ID_Optimiserledeviscourant Optimiser le devis courant
  ID_Optimiserundevisouunebase... Op&timiser un devis ou une base...
  ID_ZipFile &Outils de compression
  ID_Réparerundevisouunebase... Ré&parer un devis ou une base ...
  ID_KillDvOrBs &Détruire un devis ou une base...
  -
  ID_ExportsSuivi Exports, suivi de chantier...
  ID_Generateuretats &Générateur d'états...
  -
  ID_Performances &Performances et sécurité...
  ID_Recover &Récupérer un devis...
  ID_NewQuotationParms Paramètres des nouveaux devis...
  ID_Chargerparamètres &Charger paramètres à partir d'un devis...
  -
  ID_Pennat Outils &Pennat
  ID_BasesKordanex &Bases Kordanex
  ID_Helvo &Helvo - Les Marchés Publics
  -
  ID_Personnaliser &Personnaliser...
menu ID_Ecran Fe&nêtre
  ID_Cascade &Cascade
  ID_Horizontal &Horizontal
  ID_Vertical &Vertical
  ID_Réorganiserlesicônes &Réorganiser les icônes
  ID_Pleinécran &Plein écran
  -
  ID_Afficherlagrille Affi&chage de la grille
  ID_Masquerledétaildesgroupes Masquer/Afficher le détail des groupes
  -
  ID_Figerlesvolets Figer les volets
  ID_Libérerlesvolets Libérer les volets
menu ID_DonnéesMDI &Données
  ID_AccessData Accès aux b&ases...
  -
  ID_UpdateBaseWeb &Mise à jour des bases via le Web...
  ID_GestionRemises Gestion des &remises pour bases Web...
  ID_AdressesWeb &Adresses web
  -
  ID_Conversionenbased'articles Conver&sion en base d'articles
  -
  ID_Trismultiples &Tris et nomenclatures sur devis multiples...
menu ID_Fichierminutes &Fichier
  ID_NouveauDevis &Nouveau Devis
  ID_Open... &Ouvrir devis
  ID_Fermerdevis &Fermer devis
  ID_Save &Enregistrer
  ID_SAVE_AS En&registrer sous ...
  -
  ID_Configurerl'imprimante C&onfigurer l'imprimante
  ID_Imprimer &Imprimer
  ID_Generateuretats &Générateur d'états...
  ID_Sortiefichier &Sortie fichier
  -
  ID_RecentFile1 RecentFile1
  ID_RecentFile2 RecentFile2
  ID_RecentFile3 RecentFile3
  ID_RecentFile4 RecentFile4
  -
  ID_Quitter &Quitter
menu ID_Editionminutes &Edition
  ID_Annuler &Annuler
  ID_Cut Couper
  ID_Copy &Copier
  ID_Paste Co&ller
  ID_CopyCell Copier cellule
  ID_PasteCell Coller cellule
  -
  ID_InsérerAvant Insérer avant
  ID_Détruireligne_Minutes &Détruire ligne(s)
  ID_Recopierverslebas &Recopier vers le bas
  ID_Glossaire &Glossaire
  ID_Premierelignedubordereau &Première ligne du bordereau
  -
  ID_Grouperàl'impression Grou&per à l'impression
  ID_Sépareràl'impression &Séparer à l'impression
  -
  ID_Sélectionnertout &Sélectionner &tout
  ID_Rechercher &Rechercher
  ID_AddBookmark Ajouter un signet
  ID_RemoveBookmark Supprimer un signet
  ID_Graphiqueétendu Grap&hique étendu
  ID_Texteétendu &Texte étendu
  ID_Calculétendu Calcul éte&ndu
  -
  ID_Editerletexte &Editer le texte
menu ID_Donnéesminutes &Données
  ID_AccessData Accès aux b&ases...
  ID_FindCurrentArticle Retrou&ver la ligne courante dans sa base
  ID_ReplaceByReference Remplacer par l'article d&ont la référence est spécifiée
  ID_SetPrefix Dé&finir des préfixes de recherche...
  ID_Enregistrerarticle(s)senbase &Enregistrer article(s)s en base
  ID_Actualiserarticle(s)enbase Ac&tualiser article(s) en base
  ID_Mettreàjourligne(s) &Mettre à jour ligne(s)
  ID_InsertXLArticles &Insérer une trame d'articles Excel
  -
  ID_UpdateBaseWeb &Mise à jour des bases via le Web...
  ID_GestionRemises Gestion des &remises pour bases Web...
  ID_AdressesWeb &Adresses web
  -
  ID_Enregistrerungroupe &Enregistrer un groupe
  -
  ID_Conversionenbased'articles Conver&sion en base d'articles
  -
  ID_Trismultiples &Tris et nomenclatures sur devis multiples...
menu ID_Fichierenvironnement &Fichier
  ID_NouveauDevis &Nouveau Devis
  ID_Open... &Ouvrir devis
  ID_Fermerdevis &Fermer devis
  ID_Save &Enregistrer
  ID_SAVE_AS En&registrer sous ...
  -
  ID_Chargerfeuillecomplète &Charger feuille complète
  -
  ID_Imprimer &Imprimer
  ID_Zoned'impression &Zone d'impression
  ID_Aperçuavantimpression &Aperçu avant impression
  ID_Impressiondestitres &Impression des titres
  ID_Miseenpage &Mise en page
  ID_Configurerl'imprimante C&onfigurer l'imprimante
  -
  ID_WorkSheetMsExcel E&xport Ms Excel...
  ID_ImportEnviron Im&porter à partir de Ms Excel...
  -
  ID_RecentFile1 RecentFile1
  ID_RecentFile2 RecentFile2
  ID_RecentFile3 RecentFile3
  ID_RecentFile4 RecentFile4
  -
  ID_Quitter &Quitter
menu ID_Editionenvironnement &Edition
  ID_Cut Couper
  ID_Copy &Copier
  ID_Paste Co&ller
  ID_Effacer &Effacer
  ID_EffacerToutENV Effacer Tout
  -
  ID_InsererCLC &Insérer cellule(s), ligne(s) ou colonne(s)...
  ID_KillCLC Détruire cellule(s), ligne(s) ou colonne(s)...
  -
  ID_Rechercher &Rechercher
  ID_Allerà... &Aller à ...
  ID_Définirunnom... Dé&finir un nom ...
  ID_Collerunnom... Coller un &nom ...
  -
  ID_Chart Graphique paramétré
  ID_InsertCheckBox Case à cocher
  ID_InsertListBox Liste défilante
menu ID_EditionBDR &Edition
  ID_Cut Couper
  ID_Copy &Copier
  ID_Paste Co&ller
  ID_Effacer &Effacer
  ID_EffacerTout E&ffacer Tout
  -
  ID_Insérer &Insérer ligne(s) ou colonne(s)
  ID_Détruire &Détruire ligne(s) ou colonne(s)
  -
  ID_Rechercher &Rechercher
  ID_Allerà... &Aller à ...
menu ID_Pennat Outils &Pennat
  ID_Exporterpennat &Exporter
  ID_Importerpennat &Importer
  ID_Commanderuneprestation &Commander une prestation ...
  ID_Tendrel Tendrel (Services Marchés publics)
menu ID_OutilsMDI O&utils
  ID_ZipFile &Outils de compression
  ID_Optimiserundevisouunebase... Op&timiser un devis ou une base...
  ID_Réparerundevisouunebase... Ré&parer un devis ou une base ...
  ID_KillDvOrBs &Détruire un devis ou une base...
  -
  ID_Performances &Performances et sécurité...
  ID_Recover &Récupérer un devis...
  ID_NewQuotationParms Paramètres des nouveaux devis...
  -
  ID_Pennat Outils &Pennat
  ID_BasesKordanex &Bases Kordanex
  ID_Helvo &Helvo - Les Marchés Publics
  -
  ID_Personnaliser &Personnaliser...
menu ID_PopUpEditMinutes PopUpEditMinutes
  ID_Gestionnairedeposte &Arborescence
  ID_Reorganiser Réorganisation
  ID_Bordereau &Bordereau
  ID_Minutes &Minutes
  ID_Nomenclatures &Nomenclatures
  ID_Feuilled'environnement &Environnement
  -
  ID_Masquerledétaildesgroupes Masquer/Afficher le détail des groupes
  ID_Annuler &Annuler
  -
  ID_Cut Couper
  ID_Copy &Copier
  ID_Paste Co&ller
  -
  ID_Insérer_minutes_Button &Insérer ligne(s)
  ID_Détruireligne_Minutes &Détruire ligne(s)
  ID_InsérerAvant Insérer avant
  ID_Premierelignedubordereau &Première ligne du bordereau
  -
  ID_Grouperàl'impression Grou&per à l'impression
  ID_Sépareràl'impression &Séparer à l'impression
menu ID_PopUpEditEnvironnement PopUpEditEnvironnement
  ID_Gestionnairedeposte &Arborescence
  ID_Reorganiser Réorganisation
  ID_Bordereau &Bordereau
  ID_Minutes &Minutes
  ID_Nomenclatures &Nomenclatures
  ID_Feuilled'environnement &Environnement
  -
  ID_Cut Couper
  ID_Copy &Copier
  ID_Paste Co&ller
  ID_Effacer &Effacer
  -
  ID_InsererCLC &Insérer cellule(s), ligne(s) ou colonne(s)...
  ID_KillCLC Détruire cellule(s), ligne(s) ou colonne(s)...
menu ID_PopUpEditCatalog PopUpEditCatalog
  ID_Gestionnairedeposte &Arborescence
  ID_Reorganiser Réorganisation
  ID_Bordereau &Bordereau
  ID_Minutes &Minutes
  ID_Nomenclatures &Nomenclatures
  ID_Feuilled'environnement &Environnement
menu ID_ZipFile &Outils de compression
  ID_Compresserundevis &Compresser un devis
  ID_Décompresserundevis &Décompresser un devis
menu ID_PopUpEditArborescence PopUpEditArborescence
  ID_Gestionnairedeposte &Arborescence
  ID_Reorganiser Réorganisation
  ID_Bordereau &Bordereau
  ID_Minutes &Minutes
  ID_Nomenclatures &Nomenclatures
  ID_Feuilled'environnement &Environnement
  -
  ID_Couperunposteouunebranche Couper un poste ou une &branche
  ID_Copierunposteouunebranche Copier un poste ou une b&ranche
  ID_Collerunposteouunebranche Coller un poste ou une bra&nche
  -
  ID_Nouveauposte &Nouveau poste
  ID_Nouveausous-poste Nouveau &sous-poste
  ID_Détruireposte &Détruire po&ste ou branche
  -
  ID_RenumAllTasks Ré&numéroter tous les postes
  -
  ID_Statistiques &Récapitulatifs...
menu ID_PopUpEditBordereau PopUpEditBordereau
  ID_Gestionnairedeposte &Arborescence
  ID_Reorganiser Réorganisation
  ID_Bordereau &Bordereau
  ID_Minutes &Minutes
  ID_Nomenclatures &Nomenclatures
  ID_Feuilled'environnement &Environnement
  -
  ID_Cut Couper
  ID_Copy &Copier
  ID_Paste Co&ller
  ID_Effacer &Effacer
  -
  ID_Insérer &Insérer ligne(s) ou colonne(s)
  ID_Détruire &Détruire ligne(s) ou colonne(s)
  -
  ID_Alignement &Alignement
  ID_Police &Police ...
  ID_Bordure &Bordure ...
  ID_Remplissage &Remplissage
  ID_Formatnombre &Format nombre ...
  ID_Appliquerdespolices Appliquer des polices...
  -
  ID_MentionsspécTVAEURO &Mentions spéciales TVA, EURO...
menu ID_Policesdespostes Polices des postes
  ID_Policesdespostessimples Polices des postes simples
  ID_Policesdessoustotaux Polices des sous totaux
  ID_Policesdutotalgénéral Polices du total général
menu ID_Alignementdespostes Alignement des postes
  ID_Alignementdessoustotaux Alignement des sous totaux
  ID_Alignementdutotalgénéral Alignement du total général
menu ID_EditionNOM &Edition
  ID_RemoveNonValuedRows &Supprimer les lignes non valorisées
  ID_Modeligne Lignes des minutes seulement (pas de totaux)
  -
  ID_Reporterlesvaleurs Reporter les valeurs
  ID_RefreshNOM &Rafraîchir
  -
  ID_Modificationsautomatiques &Modifications automatiques
  ID_Trismultiples &Tris et nomenclatures sur devis multiples...
  ID_PresMinutes Présentation des minutes
  -
  ID_WorkSheetMsExcel E&xport Ms Excel...
  ID_Exportverssystèmedecommande Export vers système de commande...
  -
  ID_Rechercher &Rechercher
unplaced
  ID_Posteprécédent Poste &précédent
  ID_Postesuivant Poste &suivant
  ID_Dimensionsdelafeuille... &Dimensions de la feuille ...
  ID_Réindexerundevis &Réindexer un devis
  ID_Insérercolonne I&nsérer colonne(s)
  ID_Détruirecolonne Dé&truire colonne(s)
  ID_Effacerlagrille &Effacer la grille
  ID_French Français
  ID_English English
  ID_German Deutch
  ID_Spanish Español
  ID_Sautdepage &Saut de page
  ID_Presentationdesminutes Présentation des minutes
  ID_Arbredespostes+minutes &Arbre des postes + minutes
  ID_DispSum SUM

caption ID_GroupedStatus GroupedStatus
tip ID_GroupedStatus Mode d'affichage
caption ID_SelectTheTree Sélection d'arborescence
tip ID_SelectTheTree Permet l'affichage de nomenclatures partielles (sur des branches)
caption ID_Mode Mode
tip ID_Mode Choisir le mode de calcul
caption ID_Bookmark Bookmark
tip ID_Bookmark Atteindre un signet
caption ID_KeyOne KeyOne
tip ID_KeyOne Clé de classement primaire
caption ID_KeyTwo KeyTwo
tip ID_KeyTwo Clé de classement secondaire
caption ID_Font &Font
tip ID_Font Choix des polices
caption ID_Size Font &Size
tip ID_Size Taille de la police
caption ID_Zoom... &Zoom...
tip ID_Zoom... Zoom
editable ID_Font
editable ID_Size
editable ID_Zoom...
alias ID_Zoom ID_Zoom...
# The tools of the toolbars that no menu names.
caption ID_Bold &Gras
caption ID_Italic &Italique
caption ID_Underline &Souligné
caption ID_AlignLeft &Align Left
caption ID_Center &Center
caption ID_AlignRight &Align Right
caption ID_Fusionneretcentrer &Fusionner et centrer
caption ID_Force Force
caption ID_Variante Variante
caption ID_Bold_Minutes &Gras
caption ID_Italic_Minutes &Italique
caption ID_Underline_Minutes &Souligné
caption ID_MarquageauStabilo Marqueurs
caption ID_PremiereLigne PremiereLigne
caption ID_ButtonCopy ButtonCopy
caption ID_ButtonPaste ButtonPaste
caption ID_SPKinds Types de fournitures...
caption ID_WFKinds Types de main d'oeuvre...
caption ID_Currencies Monnaies...
caption ID_Currency Currency
caption ID_Percent Percent
caption ID_Virgule Virgule
caption ID_Date Date
caption ID_FindReplace Recherc&her / Remplacer
caption ID_Couleurdecaractères Couleur de caractères
caption ID_GommeStabilo Gomme à marqueur
caption ID_Jaune Marqueur jaune
caption ID_Vert Marqueur vert
caption ID_Bleu Marqueur bleu
caption ID_Rose Marqueur rose
caption ID_Orange Marqueur orange
caption ID_Mauve Marqueur mauve
# A cell has one alignment: pressing one of the three releases the others.
group ID_AlignLeft Alignement
group ID_Center Alignement
group ID_AlignRight Alignement
# The file menus' entries and the editing tools from the keyboard.
shortcut ID_NouveauDevis Ctrl+N
shortcut ID_Open... Ctrl+O
shortcut ID_Fermerdevis Ctrl+W
shortcut ID_Save Ctrl+S
shortcut ID_SAVE_AS Ctrl+Shift+S
shortcut ID_Imprimer Ctrl+P
shortcut ID_Quitter Ctrl+Q
shortcut ID_Annuler Ctrl+Z
shortcut ID_Cut Ctrl+X
shortcut ID_Copy Ctrl+C
shortcut ID_Paste Ctrl+V
shortcut ID_Rechercher Ctrl+F
shortcut ID_Aide F1
category ID_RecentFile1 Appel
category ID_RecentFile2 Appel
category ID_RecentFile3 Appel
category ID_RecentFile4 Appel
hidden
  ID_Afficherqu'uneminute
  ID_Affichertouteslesminutes
  ID_Calculatrice
  ID_ConvertirenZexora3.x(16bits)
  ID_ConvertirenZexora4.x(32bits)
  ID_Détruireenvironnement
  ID_Fermerl'environnement
  ID_Fermerlaminute
  ID_Fusionner
  ID_HelpBordereau
  ID_Importerdeslignes
  ID_InsertXLGroups
  ID_Insérerenvironnement
  ID_Language
  ID_Nouveauposte_Minutes
)zx6";

} // namespace

// Fills the caller's registry in place and returns nothing; an error raised while the text is
// loaded is not caught here and reaches the caller. The combos are declared in the text without
// items. The load of the main window supplies these by id: FillPricingModeCombo for ID_Mode,
// FillComboLists for ID_Font, ID_Zoom..., ID_GroupedStatus, ID_KeyOne, ID_KeyTwo and
// ID_SelectTheTree. The tools must therefore exist before those two methods run. ID_Size and
// ID_Bookmark are declared as combos as well, but neither method gives them a list.
void Build(ui::ToolRegistry& registry) {
    // The text must be decoded as UTF-8 because ids as well as captions contain accents, for
    // example ID_Données or ID_Détruireposte. In UTF-8 the letter é takes two bytes; read as
    // Latin-1 it would become two characters, the id would no longer equal the one used elsewhere,
    // and a lookup by that id would fail while plain ones such as ID_Mode still worked. For the
    // same reason this source has to stay saved and compiled as UTF-8.
    ui::LoadToolDesign(registry, QString::fromUtf8(design));
}

} // namespace MainToolSet
