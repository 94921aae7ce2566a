// The report window's toolbar control: its three bars with their tools, and the one click
// handler that runs every tool, each through the same entry steps and guards.
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/PasteNameGen.h"
#include "reportgen/window/ReportGen.h"

#include "core/Globals.h"
#include "core/Wendrix_Documents.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Timer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/ui/toolbars/ToolDesign.h"

#include <QApplication>

namespace {

// The tools in the order the control defines them, their kinds and tooltips, and their places.
const char* const kReportToolDesign = R"zx6(
check ID_Bold ID_Italic ID_Underline ID_AlignLeft ID_Center ID_AlignRight ID_Fusionneretcentrer
check ID_AddTotal ID_PRValid ID_PVValid ID_FirstPage ID_CommonPage ID_OptionPage ID_LastPage
check ID_ShowHideBord ID_Showgrouped ID_DisplayRef ID_MaskDetail ID_NoGroup ID_NSZero
combo ID_Type ID_PVPR ID_Font ID_Size
group ID_PRValid PRPV
group ID_PVValid PRPV
band Exporter top
  ID_Fermer Fermer
  -
  ID_LoadProfil Charger un profil
  ID_RecordProfil Enregistrer un profil
  -
  ID_Imprimer Imprimer
  ID_PrintPreview Aperçu
  ID_ConfPrinter Imprimante
  -
  ID_SendMail Envoyer
  ID_Word Word
  ID_Export Exporter
  ID_Macro Macro
  -
  ID_Type Type
  -
  ID_PVPR Données
band Edition top
  ID_Importergraphique Graphique
  ID_Collerunnom Coller un nom
  -
  ID_Cut Couper
  ID_Copy Copier
  ID_Paste Coller
  ID_Font Police
  ID_Size Taille
  ID_Bold Gras
  ID_Italic Italique
  ID_Underline Souligné
  -
  ID_AlignLeft Gauche
  ID_Center Centre
  ID_AlignRight Droite
  ID_Fusionneretcentrer Fusionner
  -
  ID_Bordure Bordure
  ID_Formatcellule Format
  -
  ID_MoreLines Ajouter une ligne
  ID_LessLines Supprimer une ligne
  ID_AddColumn Insérer une colonne
  ID_KillColumn Détruire la colonne
  -
  ID_Remplissage Remplissage
  ID_Couleurdecaractères Couleur
  -
  ID_SpecialData Données spéciales
  ID_FormatSpecial Format spécial
  ID_AddTotal Sous totaux
  ID_SeeAllCols Toutes les colonnes
  -
  ID_PRValid PR valides
  ID_PVValid PV valides
band Edition2 top
  ID_ZoomAvant Zoom avant
  ID_ZoomArrière Zoom arrière
  -
  ID_FirstPage Première page
  ID_CommonPage Chaque page
  ID_OptionPage Pages d'options
  ID_LastPage Dernière page
  -
  ID_Photo Photo
  ID_Album Album
  ID_ApplyCurrentValues Appliquer
  -
  ID_MatchTree Arborescence
  ID_Conformer Minute ou branche
  -
  ID_CalcPV Recalculer les PV
  -
  ID_InsertPageBreak Saut de page
  ID_Supprimertouslessauts Supprimer les sauts
  ID_Reinit Etat vierge
  ID_FormatMinutes Colonnes des minutes
  ID_ShowHideBord Lignes de bordereau
  ID_Showgrouped Détail des groupes
  -
  ID_DisplayRef Références
  ID_MaskDetail Masquer le détail
  ID_NoGroup Non groupé
  -
  ID_NSZero Zéros
  ID_Formatnombre Arrondis
  ID_Letters Montants en lettres
  -
  ID_DisplayColumn Colonnes
  ID_Percent % ou K
  ID_Help Aide
unplaced
  ID_Zoned'impression
  ID_Miseenpage
  ID_SommePRPV
list ID_Size 8|9|10|11|12|14|16|18|20|22|24|25|26|36|48|72
list ID_PVPR Prix de vente|Déboursé|Toutes données
tip ID_Fermer Retour au devis
tip ID_LoadProfil Charger un profil...
tip ID_RecordProfil Enregistrer un profil...
tip ID_Imprimer Imprimer...
tip ID_PrintPreview Aperçu avant impression...
tip ID_ConfPrinter Configurer l'imprimante...
tip ID_SendMail Envoyer une copie Ms Excel ne comportant que les valeurs via le système de messagerie...
tip ID_Word Export vers Microsoft Word
tip ID_Export Exporter...
tip ID_Macro Lancer un fichier Excel avec Macro
tip ID_Type Type d'édition
tip ID_PVPR Type de données
tip ID_Importergraphique Importer graphique...
tip ID_Collerunnom Colle un nom (variables d'environnement)
tip ID_Cut Couper
tip ID_Copy &Copier
tip ID_Paste Coller
tip ID_Font Choix des polices
tip ID_Size Taille de la police
tip ID_Bold &Gras
tip ID_Italic &Italique
tip ID_Underline &Souligné
tip ID_AlignLeft &Aligner à gauche
tip ID_Center &Centrer le texte
tip ID_AlignRight &Aligner à droite
tip ID_Fusionneretcentrer Fusionner et centrer
tip ID_Bordure Bordure
tip ID_Formatcellule Format cellules ou graphiques...
tip ID_MoreLines Ajouter une ligne (en bas s'il n'ya pas de sélection ou au niveau de la sélection)
tip ID_LessLines Supprimer une ligne (en bas s'il n'ya pas de sélection ou au niveau de la sélection)
tip ID_AddColumn Insérer une colonne au niveau de la colonne sélectionnée
tip ID_KillColumn Détruire la colonne sélectionnée et faire glisser celles qui se trouvent à sa droite
tip ID_Remplissage Remplissage
tip ID_Couleurdecaractères Couleur de caractères
tip ID_SpecialData Données de la colonne spéciale (données spécifiques)...
tip ID_FormatSpecial Format de la colonne spéciale...
tip ID_AddTotal Sous totaux dans la colonne spéciale
tip ID_SeeAllCols Voir toutes les colonnes
tip ID_PRValid N'imposer que des PR valides pour les colonnes spéciales de cet état
tip ID_PVValid Imposer des PV valides pour les colonnes spéciales de cet état
tip ID_ZoomAvant Zoom avant
tip ID_ZoomArrière Zoom arrière
tip ID_FirstPage Editer l'entête de première page ou définir des colonnes spéciales...
tip ID_CommonPage En tête de chaque page...
tip ID_OptionPage Entête des pages d'options...
tip ID_LastPage Mentions en dernière page...
tip ID_Photo Stocker l'image exacte de l'édition...
tip ID_Album Consulter l'album photos...
tip ID_ApplyCurrentValues Appliquer les données actuelles du devis à l'état...
tip ID_MatchTree Sélection de l'arborescence à imprimer...
tip ID_Conformer Afficher une minute ou une branche...
tip ID_CalcPV Recalculer les PV...
tip ID_InsertPageBreak Insérer un saut de page
tip ID_Supprimertouslessauts Supprimer tous les sauts de pages
tip ID_Reinit Rétablit un état vierge
tip ID_FormatMinutes Mise en forme des colonnes des minutes...
tip ID_ShowHideBord N'afficher qu'une ligne de bordereau ou toutes les lignes
tip ID_Showgrouped Masque/Affiche le détail des groupes
tip ID_DisplayRef Afficher les références des articles dans la première colonne (machés au bordereau)
tip ID_MaskDetail Masquer les prix de détail (les PV de niveau minute)
tip ID_NoGroup Détailler les groupes à l'impression (mode non groupé)
tip ID_NSZero Supprimer les zéros non significatifs dans les références
tip ID_Formatnombre Arrondis et alignement des nombres...
tip ID_Letters Montants en lettres...
tip ID_DisplayColumn Masquer ou afficher colonne(s)
tip ID_Percent Afficher les coefficients marché en % ou en K
tip ID_Help Accès à l'aide en ligne...
)zx6";

// The match is exact, letter case included. Candidates are decoded as UTF-8 because some ids carry
// accents, such as ID_ZoomArrière.
bool OneOf(const QString& id, std::initializer_list<const char*> ids) {
    for (const char* candidate : ids)
        if (id == QString::fromUtf8(candidate))
            return true;
    return false;
}

} // namespace

// The tools that LockMainBar and UnlockMainBar act on. Most editing tools, such as ID_Bold or
// ID_Cut, and the ID_Font and ID_Size combos aren't in it, so locking leaves their state as it
// was.
const QStringList& ReportGen::ReportToolIds() {
    // The literals are joined into one string and split on single spaces, so each piece but the
    // last must end with a space. Without it, ID_Conformer and ID_ShowHideBord would merge into
    // one unknown id.
    static const QStringList ids = QStringLiteral(
        "ID_Fermer ID_Export ID_SendMail ID_Word ID_Macro ID_Supprimertouslessauts ID_MatchTree ID_Conformer "
        "ID_ShowHideBord ID_Showgrouped ID_NSZero ID_Reinit ID_InsertPageBreak ID_CalcPV ID_Imprimer ID_PrintPreview "
        "ID_Photo ID_ApplyCurrentValues ID_Album ID_Letters ID_LoadProfil ID_DisplayRef ID_Percent ID_MaskDetail "
        "ID_NoGroup ID_RecordProfil ID_Help ID_ConfPrinter ID_Type ID_Formatnombre ID_PVPR ID_LastPage ID_CommonPage "
        "ID_OptionPage ID_FirstPage ID_ZoomAvant ID_ZoomArrière ID_DisplayColumn ID_FormatMinutes")
                                        .split(u' ');
    return ids;
}

// Does nothing before CreateReportToolbar has run. The previous mute is put back rather than
// cleared, because ID_Fermer calls this in the middle of a click, when the events are already
// muted and must stay so.
void ReportGen::LockMainBar() {
    if (!SSActiveToolBars1)
        return;
    const bool muted = ToolEventsMuted;
    ToolEventsMuted = true;
    {
        ui::RepaintSuspension quiet(*SSActiveToolBars1);
        for (const QString& id : ReportToolIds())
            SSActiveToolBars1->SetEnabled(id, false);
    }
    ToolEventsMuted = muted;
}

// Enables the whole list first, then narrows it by the state of the report. The order matters: an
// exception set before the loop would be overwritten by it. As in LockMainBar, the caller's mute
// is restored at the end.
void ReportGen::UnlockMainBar() {
    if (!SSActiveToolBars1)
        return;
    const bool muted = ToolEventsMuted;
    ToolEventsMuted = true;
    {
        ui::RepaintSuspension quiet(*SSActiveToolBars1);
        ui::ToolBarsControl& bars = *SSActiveToolBars1;
        // ID_ApplyCurrentValues keeps whatever state it had, so unlocking alone doesn't make it
        // available.
        for (const QString& id : ReportToolIds())
            if (id != QStringLiteral("ID_ApplyCurrentValues"))
                bars.SetEnabled(id, true);
        // The loop has enabled this tool, but it stays out of sight here; ShowToolsOfMode shows it
        // again for a minutes-only report.
        bars.SetVisible(QStringLiteral("ID_FormatMinutes"), false);
        // Recalculating is offered only while the selling prices are marked wrong.
        bars.SetEnabled(QStringLiteral("ID_CalcPV"), PassedGlobalPVIsWrong);
        // These three act on the minutes' detail, so they need a report that carries it or a
        // market bordereau.
        for (const char* id : {"ID_DisplayRef", "ID_MaskDetail", "ID_NoGroup"})
            bars.SetEnabled(QString::fromUtf8(id), WithMinutesDetail || MarketBordereau);
        bars.SetEnabled(QStringLiteral("ID_Percent"), !ShowOnlyTheMinutes);
        if (!Build().SellingPricesRequired()) {
            // The index is changed under the mute, so a ComboSelect raised by it would be dropped
            // by the handler and the columns would not be switched.
            ID_PVPR->setCurrentIndex(0);
            ID_PVPR->setEnabled(false);
        }
        // Kinds laid out as columns already show what the group detail would.
        if (TypesShownAsColumns) {
            // The flag, the enabling and the pressed state change together; otherwise the button
            // could look pressed while the report hides the group detail.
            ShowGrouped = false;
            bars.SetEnabled(QStringLiteral("ID_Showgrouped"), false);
            bars.SetState(QStringLiteral("ID_Showgrouped"), 0);
        }
    }
    // Still under the mute, so that clicks raised by the state changes don't run commands.
    UpdateToolStates();
    ToolEventsMuted = muted;
}

// The design is loaded first because the two ReportCombo objects wrap tools that it defines. The
// signals are connected last, so setting up the lists and the default size can't reach the
// handlers.
void ReportGen::CreateReportToolbar() {
    SSActiveToolBars1 = new ui::ToolBarsControl(this);
    ui::LoadToolDesign(*SSActiveToolBars1, QString::fromUtf8(kReportToolDesign));
    // Counted from zero, entry 2 of the list 8, 9, 10 and so on is size 10.
    SSActiveToolBars1->ComboSetIndex(QStringLiteral("ID_Size"), 2);
    SSActiveToolBars1->Attach(*this);
    ID_Type = std::make_unique<ReportCombo>(SSActiveToolBars1->Tools(QStringLiteral("ID_Type")));
    ID_PVPR = std::make_unique<ReportCombo>(SSActiveToolBars1->Tools(QStringLiteral("ID_PVPR")));
    // The control passes a pointer while the handler takes a reference, so a null tool is stopped
    // here. The same holds for ComboSelect below.
    connect(SSActiveToolBars1, &ui::ToolBarsControl::ToolClick, this, [this](ui::Tool* tool) {
        if (tool)
            SSActiveToolBars1_ToolClick(*tool);
    });
    connect(SSActiveToolBars1, &ui::ToolBarsControl::ComboSelect, this, [this](ui::Tool* tool) {
        if (tool)
            SSActiveToolBars1_ComboSelect(*tool);
    });
}

// True means the command must stop, and the user has already been told why, so the caller shows
// nothing more. Outside the header editor, or with no cells selected, nothing is refused.
bool ReportGen::HeaderZoneRefused() {
    if (!Headers().TemplateViewShown)
        return false;
    sheet::Workbook& templ = *Book[2];
    const int sheet = templ.Sheet();
    const auto& sel = templ.Selections().Selection(sheet);
    if (sel.empty())
        return false;
    // Only the first selected block is classified; the zone also depends on the minutes-only mode
    // and on the sheet's last row.
    const ReportHeaders::Zone zone =
        ReportHeaders::ZoneOf(sheet, sel.front(), ShowOnlyTheMinutes, templ.MaxRow(sheet));
    // This zone is refused on whatever sheet ZoneOf reports it; the test below concerns sheet 1
    // alone.
    if (zone == ReportHeaders::Zone::MinutesFilled) {
        ui::MsgBox(ReportHeaders::MinutesFilledMessage(), ui::vbExclamation);
        return true;
    }
    // Rows 1 to 6 of the first page define the columns: no editing command acts on them.
    if (sheet == 1 && zone != ReportHeaders::Zone::FreeHeader) {
        ui::MsgBox(QStringLiteral("Impossible d'éditer ou d'insérer dans la zone sélectionnée !"), ui::vbExclamation);
        return true;
    }
    return false;
}

// The entry point for clicks: it drops events raised while muted, checks that the header editor
// has cells to act on, refuses protected zones for the editing commands, then hands over to
// RunTool. Each return after the mute has to lift it first.
void ReportGen::SSActiveToolBars1_ToolClick(ui::Tool& tool) {
    if (ToolEventsMuted || ToolStatesUpdating)
        return;
    ToolEventsMuted = true;
    KeepMasked = false;
    const QString id = tool.ID();
    // Read before any command runs, since a command may change the tool states. For a check tool
    // this is the state after the click, so false means it was just released.
    const bool pressed = tool.State() == 1;
    // A drawn object selected in the header editor leaves no cells for a command to act on.
    sheet::Workbook& templ = *Book[2];
    if (Headers().TemplateViewShown && (templ.Objects().SelectedObjectCount(templ.Sheet()) > 0 ||
                                        templ.Selections().Selection(templ.Sheet()).empty())) {
        ui::Beep();
        if (id == QStringLiteral("ID_Copy"))
            ui::MsgBox(QStringLiteral("Il est impossible de copier un graphique dans les entêtes !"), ui::vbInformation);
        // The mute is lifted before the selection is reset, so the early return below leaves the
        // toolbar usable.
        ToolEventsMuted = false;
        templ.Objects().ClearObjectSelection(templ.Sheet());
        templ.Selections().SetSelection(1, 1, 1, 1, templ.Sheet());
        // The four tools that switch between page editors need no selected cell, so they go on;
        // the others end here.
        if (!OneOf(id, {"ID_FirstPage", "ID_LastPage", "ID_CommonPage", "ID_OptionPage"}))
            return;
        // Pending events left by the new selection are handled before the command starts, then the
        // mute is set again for RunTool.
        ui::DoEventsExceptUserInput();
        ToolEventsMuted = true;
    }
    // These commands act on the selected cells, so the zone is checked for them. ID_Font and
    // ID_Size aren't in the list because ComboSelect has its own guard.
    const bool editing = OneOf(id, {"ID_Collerunnom", "ID_Formatnombre", "ID_Importergraphique", "ID_Cut", "ID_Paste",
                                    "ID_Copy", "ID_Bold", "ID_Italic", "ID_Underline", "ID_AlignLeft", "ID_AlignRight",
                                    "ID_Center", "ID_Fusionneretcentrer", "ID_Bordure", "ID_Formatcellule",
                                    "ID_Remplissage", "ID_Couleurdecaractères"});
    if (editing && HeaderZoneRefused()) {
        ToolEventsMuted = false;
        return;
    }
    RunTool(id, pressed);
    ToolEventsMuted = false;
}

// Expects the caller to have muted the events and checked the zone. Many commands end with
// RemoveAllPageBreaks, which rebuilds the report, so the flags and texts they change are set
// before that call.
void ReportGen::RunTool(const QString& id, bool pressed) {
    const auto is = [&](const char* candidate) { return id == QString::fromUtf8(candidate); };
    // A command may read or change the report anywhere (print, export, the macros, the profile,
    // the page breaks, the columns): the bill's rows the pagination has not reached yet are laid
    // first. Zooming pages on from the screen as the walk does.
    if (!OneOf(id, {"ID_Fermer", "ID_ZoomAvant", "ID_ZoomArrière", "ID_Help"}))
        Build().LayWholeBill();
    // The two selection commands answer "OK" in DialogText1 when the user confirmed.
    const auto confirmed = [] { return DialogText1 == QStringLiteral("OK"); };
    const auto focusReport = [this] {
        if (ReportView && ReportView->isVisible())
            ReportView->setFocus();
    };
    if (is("ID_Fermer")) {
        // Override cursors are stacked by Qt, so each set needs its matching restore, here after
        // the window has been told to close.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        LockMainBar();
        close();
        QApplication::restoreOverrideCursor();
    } else if (is("ID_LoadProfil")) {
        LoadProfileCommand();
    } else if (is("ID_RecordProfil")) {
        Profiles().RecordProfile(false);
    } else if (is("ID_Imprimer") || is("ID_PrintPreview")) {
        Outputs().PrintCommand(is("ID_Imprimer"));
    } else if (is("ID_ConfPrinter")) {
        // DialogText1 is shared by several dialogs, so it is emptied before and after; a leftover
        // answer could otherwise be read by another command. Pending events run between the dialog
        // and the follow-up.
        DialogText1.clear();
        Outputs().ShowConfigPrinter();
        ui::DoEventsExceptUserInput();
        Outputs().AfterConfigPrinter();
        DialogText1.clear();
    } else if (is("ID_SendMail")) {
        Outputs().ExportCommand(true);
        // The mail is sent only when the export has left a file ready; otherwise the command ends
        // here.
        if (Outputs().ExportFileReady)
            SendReportByMail();
    } else if (is("ID_Export")) {
        Outputs().ExportCommand(false);
    } else if (is("ID_Word")) {
        // Export to Word starts from a rebuilt report, so that pending changes are in it.
        RebuildBeforeOutput();
        ExportToWord();
    } else if (is("ID_Macro")) {
        ShowMacroDialog();
    } else if (is("ID_ZoomAvant") || is("ID_ZoomArrière")) {
        ZoomReport(is("ID_ZoomAvant"));
    } else if (is("ID_FirstPage")) {
        // Leaving the first-page editor checks the special columns in the rebuild it starts.
        if (!pressed)
            CheckSpecialColumnsOnBuild = true;
        // The first argument is the opposite of the button: releasing the tool passes true,
        // pressing it passes false. The second tells which header is meant: 1 here, 0 for the
        // common page, 3 for the option pages.
        Headers().ToggleHeaderEditing(!pressed, 1);
        CheckSpecialColumnsOnBuild = false;
    } else if (is("ID_CommonPage")) {
        Headers().ToggleHeaderEditing(!pressed, 0);
    } else if (is("ID_OptionPage")) {
        Headers().ToggleHeaderEditing(!pressed, 3);
    } else if (is("ID_AddTotal")) {
        Headers().ToggleColumnTotals();
    } else if (is("ID_SpecialData")) {
        Headers().EditSpecialDataCell();
    } else if (is("ID_Photo")) {
        SnapshotCommand();
    } else if (is("ID_Album")) {
        // The text tells the snapshot window how it is opened, so it must be set before the window
        // shows and is cleared once it returns.
        DialogText9 = QStringLiteral("TOLOAD");
        ShowSnapshotWindow();
        focusReport();
        DialogText9.clear();
    } else if (is("ID_ApplyCurrentValues")) {
        ReapplyCurrentValues();
    } else if (is("ID_MatchTree")) {
        // Both texts are emptied so that an old OK can't pass for a confirmation.
        DialogText2.clear();
        DialogText1.clear();
        ShowBranchSelection();
        if (confirmed()) {
            // The odd spelling is the value compared, so it must stay the same as the one the
            // selection window writes. With any other text, even an empty one, the fold state is
            // kept.
            KeepFoldState = DialogText2 != QStringLiteral("NOCOLLASPE");
            Pages().RemoveAllPageBreaks();
        } else {
            focusReport();
        }
        DialogText2.clear();
    } else if (is("ID_Conformer")) {
        DialogText2.clear();
        // DialogText1 carries the request in and the answer out. If the window leaves it
        // unchanged, it isn't OK and the choice counts as cancelled.
        DialogText1 = QStringLiteral(":FORMINUTES");
        ShowBranchSelection();
        if (confirmed()) {
            // Taken before DialogText2 is emptied below, and before the rebuild that needs the
            // list.
            TheMinutesToPrint = DialogText2;
            Pages().RemoveAllPageBreaks();
        } else {
            focusReport();
        }
        DialogText1.clear();
        DialogText2.clear();
    } else if (is("ID_CalcPV")) {
        PassThroughReportGen::QuitAndRequestRecalc(false, false, false);
    } else if (is("ID_InsertPageBreak")) {
        // A minutes-only report awaiting its rebuild gets it instead of a break.
        if (TheReportGenIsLoaded && ShouldRepaginate && ShowOnlyTheMinutes) {
            Pages().RemoveAllPageBreaks();
            // The rebuild has just been done, so the next click inserts a break instead of
            // rebuilding again.
            ShouldRepaginate = false;
        } else {
            InsertManualPageBreak();
        }
    } else if (is("ID_Supprimertouslessauts")) {
        Pages().RemoveAllPageBreaks();
    } else if (is("ID_FormatMinutes")) {
        DialogText1 = QStringLiteral(":FROMTHEREPORTGEN");
        ShowMinuteLayoutDialog();
        // Here any answer but CANCELED counts as accepted, unlike the two selection commands,
        // which need an OK.
        if (DialogText1 != QStringLiteral("CANCELED")) {
            // The report is marked as not loaded and Timer5 is stopped before the rebuild, as
            // ID_Type_Choose does when it enters the minutes-only mode.
            TheReportGenIsLoaded = false;
            Timer5->SetEnabled(false);
            DialogText1.clear();
            Pages().RemoveAllPageBreaks();
        }
        DialogText1.clear();
    } else if (is("ID_ShowHideBord")) {
        // The flag follows the button, pressed meaning all the lines, and ShowToolsOfMode later
        // sets the button from the same flag.
        DisplayAllTheBordLines = pressed;
        Pages().RemoveAllPageBreaks();
    } else if (is("ID_Showgrouped")) {
        ShowGrouped = pressed;
        Pages().RemoveAllPageBreaks();
    } else if (is("ID_Formatnombre")) {
        PassThroughReportGen::QuitAndRequestRecalc(false, true, false);
    } else if (is("ID_Letters")) {
        // The answer is set to CANCELED beforehand, so a dialog that closes without writing
        // anything causes no rebuild.
        DialogText7 = QStringLiteral("CANCELED");
        ShowAmountsInWords();
        if (DialogText7 != QStringLiteral("CANCELED"))
            Pages().RemoveAllPageBreaks();
        DialogText7.clear();
    } else if (is("ID_DisplayColumn")) {
        Headers().DisplayColumn();
        // Showing or hiding columns can change which price view they amount to, so the ID_PVPR
        // combo is updated afterwards.
        UpdatePVPRCombo();
    } else if (is("ID_MoreLines")) {
        Headers().MoreLines();
    } else if (is("ID_LessLines")) {
        Headers().LessLines();
    } else if (is("ID_FormatSpecial")) {
        Headers().FormatSpecialColumn();
    } else if (is("ID_AddColumn")) {
        Headers().AddColumn();
    } else if (is("ID_KillColumn")) {
        Headers().KillColumn();
    } else if (is("ID_SeeAllCols")) {
        Headers().SeeAllCols();
    } else if (OneOf(id, {"ID_Bordure", "ID_Remplissage", "ID_Couleurdecaractères", "ID_Formatcellule"})) {
        Headers().FormatDialog(id);
    } else if (is("ID_Help")) {
        Wendrix::ShowHelpDocument();
    } else if (OneOf(id, {"ID_DisplayRef", "ID_MaskDetail", "ID_NoGroup", "ID_NSZero", "ID_Percent", "ID_PRValid",
                          "ID_PVValid", "ID_Reinit"})) {
        ReportOptionCommand(id, pressed);
    } else if (is("ID_Cut")) {
        Headers().C_Cut();
    } else if (is("ID_Copy")) {
        Headers().C_Copy();
    } else if (is("ID_Paste")) {
        Headers().C_Paste();
    } else if (OneOf(id, {"ID_Bold", "ID_Italic", "ID_Underline"})) {
        // The last argument picks the property: 0 for bold, 1 for italic, 2 for underline. The
        // combos use the same method with 3 and 4. Here pressed is the value to apply, and the
        // name and size are fillers.
        Headers().ApplyFontStyle(QString(), 0, pressed, is("ID_Bold") ? 0 : is("ID_Italic") ? 1 : 2);
    } else if (OneOf(id, {"ID_AlignLeft", "ID_Center", "ID_AlignRight", "ID_Fusionneretcentrer"})) {
        // The modes run from 0 to 3: left, centre, right, then merge and centre.
        Headers().ApplyAlignment(is("ID_AlignLeft") ? 0 : is("ID_Center") ? 1 : is("ID_AlignRight") ? 2 : 3);
    } else if (is("ID_Collerunnom")) {
        // The entry is compared before and after the dialog, so the header book is marked changed
        // only when a different text was really put in the active cell. The inner block destroys
        // the dialog before the second reading.
        const QString before = Book[2]->ActiveCellEntry();
        {
            PasteNameGen dialog(*Book[2], this);
            ui::ShowModal(dialog, *this);
        }
        if (Book[2]->ActiveCellEntry() != before)
            Headers().HeaderBookChanged = true;
    } else if (is("ID_Importergraphique")) {
        Headers().ImportGraphic();
    }
    // ID_LastPage runs the entry steps only; the combos have their own event, and the three
    // tools placed on no bar have no command.
}

// Shows the tools that suit the current mode, minutes-only or full report, and sets their states
// from the report's flags. Both handlers test ToolStatesUpdating as well as the mute, so nothing
// done here can start a command.
void ReportGen::ShowToolsOfMode() {
    if (!SSActiveToolBars1)
        return;
    const bool muted = ToolEventsMuted;
    ToolEventsMuted = true;
    ToolStatesUpdating = true;
    {
        ui::RepaintSuspension quiet(*SSActiveToolBars1);
        ui::ToolBarsControl& bars = *SSActiveToolBars1;
        const bool minutes = ShowOnlyTheMinutes;
        const auto show = [&](const char* id, bool on) { bars.SetVisible(QString::fromUtf8(id), on); };
        show("ID_FormatMinutes", minutes);
        bars.SetEnabled(QStringLiteral("ID_FormatMinutes"), minutes);
        show("ID_Letters", !minutes);
        // At most one of these two is visible: outside the minutes-only mode FamiliesWithBase
        // decides between them, and in that mode both are hidden.
        show("ID_DisplayRef", !minutes && !FamiliesWithBase);
        show("ID_NSZero", !minutes && FamiliesWithBase);
        bars.SetEnabled(QStringLiteral("ID_Percent"), !minutes);
        for (const char* id : {"ID_MaskDetail", "ID_NoGroup", "ID_PVPR", "ID_OptionPage", "ID_DisplayColumn", "ID_Photo",
                               "ID_ApplyCurrentValues", "ID_Album", "ID_MatchTree", "ID_Word"})
            show(id, !minutes);
        show("ID_Formatnombre", true);
        // The three tools below are the reverse of the loop above: they serve only the
        // minutes-only report.
        show("ID_Conformer", minutes);
        show("ID_ShowHideBord", minutes);
        show("ID_Showgrouped", minutes);
        if (minutes) {
            // The buttons are set from the flags, so that the next click toggles from what the
            // report really shows.
            bars.SetState(QStringLiteral("ID_ShowHideBord"), DisplayAllTheBordLines ? 1 : 0);
            bars.SetState(QStringLiteral("ID_Showgrouped"), ShowGrouped ? 1 : 0);
        }
        // ID_DisplayRef is hidden in this case, so the user couldn't switch the references on; the
        // flag is forced instead.
        if (FamiliesWithBase && !minutes)
            DisplayRefOn = true;
        bars.ToolbarSetVisible(QStringLiteral("Exporter"), true);
    }
    ToolStatesUpdating = false;
    ToolEventsMuted = muted;
}
