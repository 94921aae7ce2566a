// The states each view leaves on the menus and tools of the main window's control. Data only: the
// engine (GestionSSMenu.cpp) gives the letters their meaning.
#include "mainwin/ToolStateTables.h"

namespace GestionSSMenu {

namespace {

// clang-format off
constexpr ToolStateRow Rows[] = {
    //                                          X     A     T     B     M     N     E
    // The menus of the menu bar and the five context menus.
    {"ID_Fichier",                           {"V-", "V-", "V-", "V-", "H-", "H-", "H-"}},
    {"ID_Fichierminutes",                    {"H-", "H-", "H-", "H-", "V-", "VE", "H-"}},
    {"ID_Fichierenvironnement",              {"H-", "H-", "H-", "H-", "H-", "H-", "V-"}},
    {"ID_EditionBDR",                        {"H-", "V-", "H-", "V-", "H-", "H-", "H-"}},
    {"ID_Editionminutes",                    {"H-", "H-", "H-", "H-", "V-", "H-", "H-"}},
    {"ID_Editionenvironnement",              {"H-", "H-", "H-", "H-", "H-", "H-", "V-"}},
    {"ID_EditionNOM",                        {"H-", "H-", "H-", "H-", "H-", "VE", "H-"}},
    {"ID_Organisation",                      {"H-", "V-", "H-", "V-", "H-", "H-", "H-"}},
    {"ID_Calcul",                            {"H-", "VE", "HD", "VE", "VE", "HE", "VE"}},
    {"ID_Format",                            {"H-", "HD", "HD", "VE", "HD", "HD", "VL"}},
    {"ID_Alignement",                        {"--", "-E", "-E", "-E", "-E", "-E", "-L"}},
    {"ID_Ligne",                             {"--", "--", "--", "V-", "--", "--", "H-"}},
    {"ID_DonnéesMDI",                        {"V-", "H-", "H-", "H-", "H-", "H-", "H-"}},
    {"ID_Données",                           {"H-", "V-", "H-", "V-", "H-", "H-", "H-"}},
    {"ID_Donnéesminutes",                    {"H-", "H-", "H-", "H-", "V-", "H-", "H-"}},
    {"ID_Options",                           {"V-", "V-", "H-", "V-", "V-", "H-", "V-"}},
    {"ID_Outils",                            {"H-", "V-", "H-", "V-", "V-", "H-", "V-"}},
    {"ID_OutilsMDI",                         {"V-", "H-", "H-", "H-", "H-", "H-", "H-"}},
    {"ID_Ecran",                             {"H-", "V-", "V-", "V-", "V-", "VE", "V-"}},
    {"ID_Help",                              {"V-", "V-", "V-", "V-", "V-", "VE", "V-"}},
    {"ID_PopUpEditArborescence",             {"H-", "H-", "H-", "H-", "H-", "H-", "H-"}},
    {"ID_PopUpEditBordereau",                {"H-", "H-", "H-", "H-", "H-", "H-", "H-"}},
    {"ID_PopUpEditMinutes",                  {"H-", "H-", "H-", "H-", "H-", "H-", "H-"}},
    {"ID_PopUpEditEnvironnement",            {"H-", "H-", "H-", "H-", "H-", "H-", "H-"}},
    {"ID_PopUpEditCatalog",                  {"H-", "H-", "H-", "H-", "H-", "H-", "H-"}},

    // The view switches: the view shown is the one that cannot be chosen.
    {"ID_Gestionnairedeposte",               {"-D", "-D", "-E", "-E", "-E", "-E", "-E"}},
    {"ID_Reorganiser",                       {"-D", "-E", "-D", "-E", "-E", "-E", "-E"}},
    {"ID_Bordereau",                         {"-D", "-E", "-E", "-D", "-E", "-E", "-E"}},
    {"ID_Minutes",                           {"-D", "-E", "-E", "-E", "-D", "-E", "-E"}},
    {"ID_Nomenclatures",                     {"-D", "-E", "-E", "-E", "-E", "-D", "-E"}},
    {"ID_Feuilled'environnement",            {"-D", "-E", "-E", "-E", "-E", "-E", "-D"}},

    // The option dialogs.
    {"ID_OPTCalcs",                          {"-D", "-E", "-E", "-E", "-E", "-E", "-E"}},
    {"ID_OPTColors",                         {"-D", "-E", "-E", "-E", "-E", "-E", "-E"}},
    {"ID_OPTRound",                          {"-D", "-E", "-E", "-E", "-E", "-E", "-E"}},
    {"ID_OPTTree",                           {"-D", "-E", "-E", "-E", "-E", "-E", "-E"}},
    {"ID_OPTData",                           {"-D", "-E", "-E", "-E", "-E", "-E", "-E"}},
    {"ID_OPTEnv",                            {"-D", "-E", "-E", "-E", "-E", "-E", "-E"}},
    {"ID_OPTMethod",                         {"-D", "-E", "-E", "-E", "-E", "-E", "-E"}},
    {"ID_OPTSafety",                         {"-D", "-E", "-E", "-E", "-E", "-E", "-E"}},
    {"ID_OPTUpgrade",                        {"-E", "-E", "-E", "-E", "-E", "-E", "-E"}},
    {"ID_PresMinutes",                       {"H-", "H-", "H-", "H-", "V-", "V-", "H-"}},

    // Files, printing and exports.
    {"ID_NouveauDevis",                      {"--", "--", "--", "--", "--", "-E", "--"}},
    {"ID_Open...",                           {"--", "--", "--", "--", "--", "-E", "--"}},
    {"ID_Fermerdevis",                       {"-D", "-E", "-E", "-E", "-E", "-E", "-E"}},
    {"ID_Save",                              {"-D", "-W", "-D", "-W", "-W", "-W", "-W"}},
    {"ID_SAVE_AS",                           {"-D", "-E", "-D", "-E", "-E", "-E", "-E"}},
    {"ID_Imprimer",                          {"VD", "VE", "HD", "VE", "VE", "VE", "VE"}},
    {"ID_Generateuretats",                   {"VD", "VE", "HD", "VE", "VE", "HD", "VE"}},
    {"ID_Aperçuavantimpression",             {"H-", "H-", "H-", "V-", "H-", "H-", "V-"}},
    {"ID_Zoned'impression",                  {"H-", "HE", "HE", "VE", "HE", "HE", "VL"}},
    {"ID_Impressiondestitres",               {"H-", "H-", "H-", "V-", "H-", "H-", "H-"}},
    {"ID_Miseenpage",                        {"H-", "HE", "HE", "VE", "HE", "HE", "VL"}},
    {"ID_Configurerl'imprimante",            {"H-", "H-", "H-", "V-", "V-", "V-", "V-"}},
    {"ID_Sortiefichier",                     {"H-", "H-", "H-", "H-", "H-", "H-", "H-"}},
    {"ID_DocumentMsWord",                    {"H-", "VE", "VD", "VE", "VD", "VD", "VD"}},
    {"ID_WorkSheetMsExcel",                  {"H-", "VE", "VD", "VE", "VE", "VE", "VE"}},
    {"ID_Exportverssystèmedecommande",       {"H-", "H-", "H-", "H-", "H-", "VE", "H-"}},
    {"ID_ExportsSuivi",                      {"-D", "-E", "-D", "-E", "-E", "-E", "-E"}},

    // The tools menu and the data commands.
    {"ID_Réindexerledevis",                  {"H-", "VE", "HE", "VE", "VE", "HD", "VE"}},
    {"ID_Réparerundevisouunebase...",        {"V-", "V-", "V-", "V-", "V-", "V-", "V-"}},
    {"ID_Pennat",                            {"V-", "V-", "V-", "V-", "V-", "V-", "V-"}},
    {"ID_Chargerparamètres",                 {"H-", "V-", "H-", "V-", "V-", "H-", "V-"}},
    {"ID_SPKinds",                           {"H-", "V-", "H-", "V-", "V-", "H-", "V-"}},
    {"ID_WFKinds",                           {"H-", "V-", "H-", "V-", "V-", "H-", "V-"}},
    {"ID_Currencies",                        {"H-", "V-", "H-", "V-", "V-", "H-", "V-"}},
    {"ID_Marchésaubordereau",                {"--", "-E", "--", "-E", "--", "--", "--"}},
    {"ID_Construireunebasemarché",           {"--", "VE", "--", "VE", "VD", "VD", "VD"}},
    {"ID_Coefficientsbordereau",             {"--", "-C", "--", "-C", "-C", "-D", "-C"}},
    {"ID_Modificationsautomatiques",         {"H-", "V-", "H-", "V-", "V-", "V-", "V-"}},
    {"ID_Trismultiples",                     {"--", "--", "--", "V-", "--", "--", "--"}},
    {"ID_FindCurrentArticle",                {"H-", "H-", "H-", "H-", "V-", "H-", "H-"}},
    {"ID_ReplaceByReference",                {"H-", "H-", "H-", "H-", "V-", "H-", "H-"}},

    // The window menu.
    {"ID_Afficherlagrille",                  {"--", "V-", "H-", "V-", "H-", "H-", "H-"}},
    {"ID_Masquerledétaildesgroupes",         {"H-", "H-", "H-", "H-", "V-", "H-", "H-"}},
    {"ID_Figerlesvolets",                    {"--", "H-", "H-", "F-", "F-", "H-", "H-"}},
    {"ID_Libérerlesvolets",                  {"--", "H-", "H-", "F-", "F-", "H-", "H-"}},

    // Editing and the clipboard.
    {"ID_Annuler",                           {"H-", "H-", "H-", "H-", "V-", "H-", "H-"}},
    {"ID_Cut",                               {"HD", "HD", "HD", "VE", "VE", "HD", "VE"}},
    {"ID_Copy",                              {"HD", "VE", "HD", "VE", "VE", "VE", "VE"}},
    {"ID_Paste",                             {"HD", "VE", "HD", "VE", "VE", "VE", "VE"}},
    {"ID_ButtonCopy",                        {"HD", "VE", "HD", "VE", "VE", "VE", "VE"}},
    {"ID_ButtonPaste",                       {"HD", "VE", "HD", "VE", "VE", "VE", "VE"}},
    {"ID_CopyCell",                          {"H-", "H-", "H-", "H-", "VE", "H-", "H-"}},
    {"ID_PasteCell",                         {"H-", "H-", "H-", "H-", "VE", "H-", "H-"}},
    {"ID_Effacer",                           {"HD", "VE", "HD", "VE", "VE", "HD", "VE"}},
    {"ID_EffacerTout",                       {"H-", "H-", "H-", "V-", "H-", "H-", "V-"}},
    {"ID_EffacerToutENV",                    {"--", "-E", "-E", "-E", "-E", "-E", "-L"}},
    {"ID_Rechercher",                        {"H-", "V-", "H-", "V-", "V-", "VE", "V-"}},
    {"ID_Allerà...",                         {"H-", "H-", "H-", "V-", "H-", "H-", "H-"}},
    {"ID_Définirunnom...",                   {"--", "-D", "-D", "-D", "-D", "-D", "-L"}},
    {"ID_Collerunnom...",                    {"--", "-D", "-D", "-D", "-D", "-D", "-L"}},
    {"ID_Insérer",                           {"-D", "HD", "HD", "VE", "VE", "HD", "VL"}},
    {"ID_Détruire",                          {"-D", "HD", "HD", "VE", "VE", "HE", "VL"}},

    // The task tree.
    {"ID_Nouveauposte",                      {"--", "VE", "VD", "VE", "H-", "H-", "H-"}},
    {"ID_Nouveausous-poste",                 {"--", "VE", "VD", "VE", "H-", "H-", "H-"}},
    {"ID_Détruireposte",                     {"--", "VE", "VD", "VE", "H-", "H-", "H-"}},
    {"ID_Couperunposteouunebranche",         {"--", "VE", "VD", "VE", "H-", "H-", "H-"}},
    {"ID_Copierunposteouunebranche",         {"--", "VE", "VD", "VE", "H-", "H-", "H-"}},
    {"ID_Collerunposteouunebranche",         {"--", "VE", "VD", "VE", "H-", "H-", "H-"}},
    {"ID_Partage",                           {"H-", "V-", "H-", "H-", "H-", "H-", "H-"}},
    {"ID_Simulation",                        {"H-", "V-", "H-", "H-", "H-", "H-", "H-"}},

    // Calculation.
    {"ID_Somme",                             {"H-", "H-", "H-", "H-", "V-", "H-", "V-"}},
    {"ID_SommePR",                           {"H-", "SE", "H-", "SE", "SE", "H-", "SE"}},
    {"ID_SommePV",                           {"H-", "SE", "H-", "SE", "SE", "H-", "SE"}},
    {"ID_SommePRPV",                         {"H-", "SE", "H-", "SE", "SE", "H-", "SE"}},
    {"ID_Statistiques",                      {"H-", "V-", "H-", "V-", "V-", "H-", "H-"}},
    {"ID_Total_Unite",                       {"--", "V-", "H-", "V-", "V-", "H-", "H-"}},
    {"ID_Iteration",                         {"-D", "-D", "-D", "-D", "-D", "-D", "-L"}},
    {"ID_Rechercherdesanomalies",            {"--", "H-", "V-", "H-", "V-", "V-", "H-"}},
    {"ID_Reportersurtoutledevis",            {"--", "H-", "V-", "H-", "VK", "V-", "HK"}},
    {"ID_Colonnesàdonnéesspécifiques",       {"--", "H-", "H-", "V-", "H-", "H-", "H-"}},
    {"ID_MentionsspécTVAEURO",               {"H-", "H-", "H-", "V-", "H-", "H-", "H-"}},
    {"ID_Mode",                              {"HD", "VD", "HD", "VD", "VD", "HD", "VE"}},
    {"ID_Force",                             {"--", "V-", "H-", "V-", "H-", "H-", "H-"}},
    {"ID_Variante",                          {"--", "V-", "H-", "V-", "H-", "H-", "H-"}},
    {"ID_MarquageauStabilo",                 {"H-", "VE", "HD", "VE", "VE", "HE", "HE"}},

    // Formats.
    {"ID_Font",                              {"--", "HE", "HE", "VE", "HE", "HE", "VL"}},
    {"ID_Size",                              {"--", "HE", "HE", "VE", "HE", "HE", "VL"}},
    {"ID_Bold",                              {"--", "HE", "HE", "VE", "HE", "HE", "VL"}},
    {"ID_Italic",                            {"--", "HE", "HE", "VE", "HE", "HE", "VL"}},
    {"ID_Underline",                         {"--", "HE", "HE", "VE", "HE", "HE", "VL"}},
    {"ID_AlignLeft",                         {"--", "HE", "HE", "VE", "HE", "HE", "VL"}},
    {"ID_Center",                            {"--", "HE", "HE", "VE", "HE", "HE", "VL"}},
    {"ID_AlignRight",                        {"--", "HE", "HE", "VE", "HE", "HE", "VL"}},
    {"ID_Fusionneretcentrer",                {"--", "HE", "HE", "VE", "HE", "HE", "VL"}},
    {"ID_Currency",                          {"--", "HE", "HE", "VE", "HE", "HE", "VL"}},
    {"ID_Percent",                           {"--", "HE", "HE", "VE", "HE", "HE", "VL"}},
    {"ID_Virgule",                           {"--", "HE", "HE", "VE", "HE", "HE", "VL"}},
    {"ID_Date",                              {"--", "HE", "HE", "VE", "HE", "HE", "VL"}},
    {"ID_Bordure",                           {"--", "HE", "HE", "VE", "HE", "HE", "VL"}},
    {"ID_Remplissage",                       {"--", "HE", "HE", "VE", "HE", "HE", "VL"}},
    {"ID_Couleurdecaractères",               {"--", "HE", "HE", "VE", "HE", "HE", "VL"}},
    {"ID_Formatnombre",                      {"--", "-E", "-E", "-E", "-E", "-E", "-L"}},
    {"ID_Police",                            {"--", "-E", "-E", "-E", "-E", "-E", "-L"}},
    {"ID_Protectiondescellules...",          {"H-", "HQ", "HQ", "VQ", "HQ", "HQ", "VP"}},
    {"ID_SpreadsheetGrid",                   {"H-", "HE", "HE", "HE", "HE", "HE", "GL"}},
    {"ID_FindReplace",                       {"H-", "HE", "HE", "HE", "HE", "HE", "GL"}},
    {"ID_Appliquerdespolices",               {"--", "--", "--", "V-", "--", "--", "H-"}},
    {"ID_Policesdespostes",                  {"--", "--", "--", "V-", "--", "--", "H-"}},
    {"ID_Alignementdespostes",               {"--", "--", "--", "V-", "--", "--", "H-"}},
    {"ID_Hauteur...",                        {"--", "--", "--", "VR", "--", "--", "H-"}},
    {"ID_Hauteurenviron",                    {"--", "--", "--", "H-", "--", "--", "V-"}},
    {"ID_Ajustementautomatique",             {"--", "--", "--", "R-", "--", "--", "--"}},
    {"ID_Ajustementmanuel",                  {"--", "--", "--", "R-", "--", "--", "--"}},

    // The build-up sheets.
    {"ID_InsérerAvant",                      {"--", "H-", "H-", "H-", "V-", "H-", "H-"}},
    {"ID_Insérer_minutes_Button",            {"--", "H-", "H-", "H-", "V-", "H-", "H-"}},
    {"ID_Détruireligne_Minutes",             {"--", "H-", "H-", "H-", "V-", "H-", "H-"}},
    {"ID_Recopierverslebas",                 {"--", "--", "--", "--", "-K", "--", "-K"}},
    {"ID_Glossaire",                         {"--", "H-", "H-", "H-", "V-", "H-", "H-"}},
    {"ID_PremiereLigne",                     {"--", "H-", "H-", "H-", "V-", "H-", "H-"}},
    {"ID_Bold_Minutes",                      {"--", "H-", "H-", "H-", "V-", "H-", "H-"}},
    {"ID_Italic_Minutes",                    {"--", "H-", "H-", "H-", "V-", "H-", "H-"}},
    {"ID_Underline_Minutes",                 {"--", "H-", "H-", "H-", "V-", "H-", "H-"}},
    {"ID_Bookmark",                          {"H-", "H-", "H-", "H-", "V-", "H-", "H-"}},
    {"ID_AddBookmark",                       {"H-", "H-", "H-", "H-", "V-", "H-", "H-"}},
    {"ID_RemoveBookmark",                    {"H-", "H-", "H-", "H-", "V-", "H-", "H-"}},

    // The nomenclatures.
    {"ID_SelectTheTree",                     {"H-", "H-", "H-", "H-", "H-", "V-", "H-"}},
    {"ID_KeyOne",                            {"H-", "H-", "H-", "H-", "H-", "V-", "H-"}},
    {"ID_KeyTwo",                            {"H-", "H-", "H-", "H-", "H-", "V-", "H-"}},
    {"ID_GroupedStatus",                     {"--", "H-", "H-", "H-", "H-", "VN", "H-"}},
    {"ID_Modeligne",                         {"H-", "H-", "H-", "H-", "H-", "V-", "H-"}},
    {"ID_RemoveNonValuedRows",               {"H-", "H-", "H-", "H-", "H-", "V-", "H-"}},
    {"ID_RefreshNOM",                        {"H-", "H-", "H-", "H-", "H-", "V-", "H-"}},
    {"ID_Reporterlesvaleurs",                {"H-", "H-", "H-", "H-", "H-", "V-", "H-"}},

    // The environment.
    {"ID_Chart",                             {"H-", "HE", "HE", "HE", "HE", "HE", "VL"}},
    {"ID_InsertCheckBox",                    {"H-", "HE", "HE", "HE", "HE", "HE", "VL"}},
    {"ID_InsertListBox",                     {"H-", "HE", "HE", "HE", "HE", "HE", "VL"}},
    {"ID_InsererCLC",                        {"--", "-E", "-E", "-E", "-E", "-E", "-L"}},
    {"ID_KillCLC",                           {"--", "-E", "-E", "-E", "-E", "-E", "-L"}},
    {"ID_ImportEnviron",                     {"--", "-E", "-E", "-E", "-E", "-E", "-L"}},
    {"ID_Chargerfeuillecomplète",            {"--", "-E", "-E", "-E", "-E", "-E", "-L"}},
};
// clang-format on

// The tools whose routine of these views only records its call for now.
// clang-format off
constexpr PendingToolRow Pending[] = {
    // The bill's specific columns.
    {"ID_Colonnesàdonnéesspécifiques",       "B"},
    // Data and parameters.
    {"ID_Générerbasespécifique",             "AB"},
};
// clang-format on

} // namespace

// Gives out the table for all the views at once; the column of one view is found by the position
// of its letter in ViewCodes. B stands at index 3, so ID_Imprimer has "VE" there, shown and
// enabled, while T at index 2 gives "HD", hidden and disabled. A dash makes the result depend on
// the view before: ID_Ligne has "V-" for B, "H-" for E and "--" for A, so going from B to A leaves
// it shown and going from E to A leaves it hidden. Replacing a dash by a letter ends that
// carry-over.
std::span<const ToolStateRow> ToolStateRows() {
    // The span refers to the array itself, which lasts as long as the program, so a caller may
    // keep the span and the pointers in its rows. Its length follows the initialiser, and an added
    // row needs no count changed. The cells are less forgiving: a row with more than seven does
    // not compile, but one with fewer does, and its last cells are then null pointers instead of
    // text. A new view therefore needs its letter in ViewCodes, both array sizes raised and a cell
    // at the same position in every row.
    return Rows;
}

// Kept apart from the state rows so that a row can already hold its final letters while the
// routine is still to come. ID_Colonnesàdonnéesspécifiques has "V-" for B in its row and "B" here:
// the bill shows the tool, but it stays disabled. The other views hide it or keep its visibility,
// and they are not named here. When the routine of a view arrives, its letter goes from `views`,
// or the whole entry if that was the last one; the state row can stay as it is.
std::span<const PendingToolRow> PendingToolRows() {
    // The text in `views` is a set of view codes, one letter per view, and not a pair of
    // visibility and enabled state as in the cells of a state row: "AB" for
    // ID_Générerbasespécifique means the tasks view and the bill. That tool has no state row at
    // all, so this entry is the only thing these tables say about it. The ids are matched as UTF-8
    // text with their accents, so an id changed in the design has to be changed here and, where it
    // has a row, in the state rows too. The span stays valid for the whole run, like that of the
    // rows.
    return Pending;
}

} // namespace GestionSSMenu
