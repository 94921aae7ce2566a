// The group window itself: its toolbar, the load, the three modes and their layouts, the window
// reduced to a bar, enabling and focus, and the tools that are the window's own.
#include "bases/groups/ListGroupMatrix.h"

#include "bases/Log.h"
#include "bases/SheetGrid.h"
#include "bases/files/ForMainOnly_DatabaseWindows.h"
#include "bases/groups/GroupWindowBase.h"
#include "bases/groups/GroupWindowCalc.h"
#include "bases/groups/GroupWindowChecks.h"
#include "bases/groups/GroupWindowContent.h"
#include "bases/groups/GroupWindowInsertion.h"
#include "bases/groups/GroupWindowList.h"
#include "bases/groups/GroupWindowState.h"
#include "bases/groups/GroupWindowTree.h"
#include "bases/groups/ListGroupMatrix_Private.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/DrawingObject.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/ui/toolbars/ToolDesign.h"
#include "quotefile/QuotationFileWindow.h"

#include <QPushButton>
#include <QToolBar>
#include <set>

using namespace groupwindow;

namespace {

// The tools of the window. Those that reach far are first on "OnlyOne", so that a window reduced
// to a bar still shows them.
const char* const kToolDesign = R"zx6(
check ID_Reduced ID_Large ID_EditMode ID_Tree ID_Bold ID_Italic ID_Underline
check ID_AlignLeft ID_Center ID_AlignRight ID_Fusionneretcentrer
combo ID_Font ID_Size
band OnlyOne top
  ID_Ehance Agrandir
  ID_Disconnected Reconnecter
  ID_Reduce Réduire
  -
  ID_Reduced Taille ré&duite
  ID_Large Taille &normale
  ID_EditMode Mode éd&ition
  -
  ID_Tree Arborescence
  ID_EditTree Edition de l'arborescence
  ID_Base Base...
  -
  ID_NewGroup Nouveau groupe
  ID_KillGroup Supprimer le groupe
  ID_KillArticles Supprimer l'article
  ID_Optimize Optimiser
  ID_CheckGroup Vérifier
  -
  ID_CreateCalcul Créer un calcul
  ID_CalcEditor Editer le calcul
  ID_KillCalcul Détruire le calcul
  -
  ID_ExportExcel E&xporter le calcul vers Excel
  ID_ImportExcel &Importer un calcul d'Excel
  ID_ImportXLFrame Importer une liste
  ID_WholeExport Exporter la base
  -
  ID_InsertGroup Insérer
  ID_InsertGroupAndReplace Remplacer
  ID_CancelSelection Annuler la sélection
  ID_FromBaseToGroup Retrouver l'article
band Editing top
  ID_Cancel &Annuler
  -
  ID_Couper &Couper
  ID_Copier C&opier
  ID_Coller Co&ller
  ID_Erase E&ffacer tout
  -
  ID_Font &Police
  ID_Size &Taille
  ID_Bold &Gras
  ID_Italic &Italique
  ID_Underline &Souligné
  -
  ID_AlignLeft &Align Left
  ID_Center &Center
  ID_AlignRight &Align Right
  ID_Fusionneretcentrer &Fusionner et centrer
  ID_Currency Monétaire
  ID_Percent Pourcentage
  ID_Border &Bordure...
  ID_Filling &Couleur de fond
  ID_CharColor &Couleur de caractères
  -
  ID_InsertRows &Insérer des lignes
  ID_RemoveRows &Détruire lignes
  ID_InsertCols Insé&rer des colonnes
  ID_RemoveCols Détr&uire colonnes
  ID_Hauteurdeligne... &Hauteur de ligne...
  ID_Largeurdescolonnes... &Largeur des colonnes...
  ID_CellsProtection &Protection des cellules...
  ID_Alignment &Alignement...
  ID_NumberFormat &Format nombres
  -
  ID_PasteName Coller un &nom...
  ID_WriteVar In&scrire une variable...
  ID_UnitQtyShown &Unité et quantité apparentes...
  ID_InsertCheckBox Case à cocher
  ID_InsertListBox Liste défilante
  ID_GridSettings Taille visible
  ID_FindReplace Rechercher
  -
  ID_PrintArea &Zone d'impression
  ID_Print Im&primer...
  ID_PageSetup &Mise en page...
  ID_PrintPreview &Aperçu avant impression...
menu ID_Edition &Edition
  ID_Couper
  ID_Copier
  ID_Coller
  ID_Erase
hidden
  ID_Quitter Quitter
group ID_Reduced Modes
group ID_Large Modes
group ID_EditMode Modes
shortcut ID_InsertGroup F7
shortcut ID_InsertGroupAndReplace F8
shortcut ID_CancelSelection F9
tip ID_Ehance Agrandit la fenêtre
tip ID_Disconnected Agrandit la fenêtre
tip ID_Reduce Réduit la fenêtre sans fermer la base
tip ID_Reduced Affichage réduit
tip ID_Large Affichage normal
tip ID_EditMode Affichage pour édition
tip ID_Tree Affiche / Cache l'arborescence
tip ID_EditTree Edite l'arborescence...
tip ID_Base Sélectionner la base de groupes...
tip ID_Optimize Optimise la base et supprime les éventuels doublons
tip ID_CheckGroup Vérifie l'intégrité du groupe sélectionné ou de l'ensemble de la base...
tip ID_NewGroup Ajoute un groupe à la base...
tip ID_KillGroup Supprime le groupe sélectionné de la base...
tip ID_ImportXLFrame Importe une liste de groupes au format Ms Excel...
tip ID_WholeExport Exporte la base complète vers Ms Excel
tip ID_InsertGroup Insére le groupe sélectionné dans les minutes (F7)
tip ID_InsertGroupAndReplace Insére le groupe sélectionné à la place de l'article sous le curseur ou des articles sélectionnés (F8)
tip ID_CancelSelection Annule la sélection en cours (F9)
tip ID_FromBaseToGroup Retrouve dans sa base, l'article sur lequel se trouve le curseur...
tip ID_ExportExcel Exporte le groupe courant vers Ms Excel
tip ID_ImportExcel Importer un calcul à partir de Ms Excel...
tip ID_CreateCalcul Insère une feuille de calcul dans le groupe sélectionné
tip ID_KillCalcul Détruit la feuille de calcul du groupe...
tip ID_CalcEditor Editer le calcul dans le tableur intégré
tip ID_KillArticles Supprime l'article sélectionné du groupe
tip ID_InsertCheckBox Insère une case à cocher
tip ID_InsertListBox Insère une liste défilante
tip ID_GridSettings Définit la taille visible
tip ID_FindReplace Recherche et remplace des données
tip ID_UnitQtyShown Définit les unités et quantités apparentes
tip ID_WriteVar Inscrit une variable...
tip ID_PasteName Colle un nom...
tip ID_Cancel Annuler
tip ID_Quitter Ferme le gestionnaire d'articles
tip ID_Currency Format monaitaire
tip ID_Percent Style de pourcentage
tip ID_Font Choix des polices
tip ID_Size Taille de la police
)zx6";

// Visible and enabled per mode, indexed by the mode's number: normal, edit, reduced-size (the
// layout's table). `onlyWhenFull` enables the tool in a base that holds groups only.
struct ToolRule {
    const char* id;
    std::array<bool, 3> visible;
    std::array<bool, 3> enabled;
    bool onlyWhenFull;
};

// Read ID_KillGroup as an example: visible in normal and edit mode, enabled in edit mode alone,
// and not in a base without groups. ID_CalcEditor is disabled in all three columns, so whatever
// enables it has to run after ApplyToolTable or be overwritten.
const ToolRule kToolRules[] = {
    {"ID_FromBaseToGroup", {true, true, false}, {false, true, false}, false},
    {"ID_Base", {true, true, true}, {true, false, true}, false},
    {"ID_ImportXLFrame", {true, true, false}, {true, true, true}, true},
    {"ID_WholeExport", {false, false, false}, {true, true, true}, true},
    {"ID_ExportExcel", {true, true, false}, {true, true, true}, false},
    {"ID_ImportExcel", {true, true, false}, {true, true, true}, false},
    {"ID_NewGroup", {true, true, false}, {false, true, false}, false},
    {"ID_KillGroup", {true, true, false}, {false, true, false}, true},
    {"ID_KillArticles", {false, true, false}, {false, true, false}, true},
    {"ID_Optimize", {true, true, false}, {false, true, false}, true},
    {"ID_CheckGroup", {true, true, false}, {true, true, true}, true},
    {"ID_CreateCalcul", {false, true, false}, {false, true, false}, true},
    {"ID_CalcEditor", {true, true, false}, {false, false, false}, false},
    {"ID_KillCalcul", {false, true, false}, {false, true, false}, true},
    {"ID_Reduce", {true, false, true}, {true, true, true}, false},
};

// The group list's columns at design: widths in the sheet's character units.
constexpr int kListRowHeadingWidth = 500;
// Used in normal and edit mode; the reduced-size layout sets a lower heading of 255 instead.
constexpr int kListColHeadingHeight = 512;

// Sizes in twips. ApplyDetailsSwitch holds heights worked out from kNormalHeight as plain numbers,
// so a change here has to be carried over there.
constexpr int kNormalWidth = 12990;
constexpr int kNormalHeight = 7365;
constexpr int kReducedModeHeight = 5750;
constexpr int kBarWidth = 2930;
constexpr int kCascade = 250;

} // namespace

// The tools are loaded from the design text and attached before their states are set, since
// SetVisible and SetEnabled look them up by ID. The "Editing" band starts hidden and is shown by
// LayoutWindow in edit mode.
void ListGroupMatrix::BuildToolbar() {
    SSActiveToolBars1 = new ui::ToolBarsControl(this);
    ui::LoadToolDesign(*SSActiveToolBars1, QString::fromUtf8(kToolDesign));
    SSActiveToolBars1->Attach(*this);
    SSActiveToolBars1->ToolbarSetVisible(QStringLiteral("Editing"), false);
    for (const char* id : {"ID_Ehance", "ID_Disconnected", "ID_InsertGroup", "ID_InsertGroupAndReplace"})
        SSActiveToolBars1->SetVisible(QString::fromLatin1(id), false);
    // A tool with no entry in the command table would do nothing when clicked, so it is disabled
    // from the start. ApplyToolTable repeats the same test whenever it enables a tool.
    for (const auto& tool : SSActiveToolBars1->AllTools())
        if (!HasCommand(tool->ID()))
            tool->SetEnabled(false);
    // Enabled by the first undo point.
    SSActiveToolBars1->SetEnabled(QStringLiteral("ID_Cancel"), false);
}

// --- Geometry ---------------------------------------------------------------------------------

void ListGroupMatrix::Place(QWidget* control, int left, int top, int width, int height) {
    // Takes twips and converts them to pixels. Several callers subtract fixed amounts from the
    // window's size, and in a small window that can fall below zero, so width and height are held
    // at 0 or more.
    control->setGeometry(ui::ToPixels(QRect(left, top, std::max(0, width), std::max(0, height))));
}

// formTwips_ is the size and place the layout code works from, so it is written before the widget
// is moved. The flag keeps moveEvent from replacing these exact twips with values read back from
// whole pixels.
void ListGroupMatrix::SetFormTwips(const QRect& twips) {
    formTwips_ = twips;
    settingGeometry_ = true;
    ui::SetGeometryTwips(*this, twips);
    settingGeometry_ = false;
    PlaceToolbars();
}

// There is no separate flag for the bar: the height alone decides. ReducedHeight_ is set in
// Form_Load, so the answer has no meaning before that.
bool ListGroupMatrix::IsReduced() const {
    return formTwips_.height() <= ReducedHeight_;
}

// Takes over only the position, and only for moves that did not come from SetFormTwips. Comparing
// in pixels avoids a false move caused by rounding twips.
void ListGroupMatrix::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Where the user put the window is where the state file finds it next time.
    if (!settingGeometry_ && ui::ToPixels(formTwips_.topLeft()) != ui::ToPixels(ui::GeometryTwips(*this).topLeft()))
        formTwips_.moveTopLeft(ui::GeometryTwips(*this).topLeft());
}

void ListGroupMatrix::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceToolbars();
}

// Stacks the visible bands from the top and gives the rest to Client. With bands 30 and 28 pixels
// high in a window of 400, Client starts at 58 and is 342 high.
void ListGroupMatrix::PlaceToolbars() {
    int y = 0;
    for (const char* band : {"OnlyOne", "Editing"}) {
        // A resize can arrive before BuildToolbar has run, so a null toolbar control counts as no
        // bar, and Client then takes the whole window.
        QToolBar* bar = SSActiveToolBars1 ? SSActiveToolBars1->ToolBar(QString::fromLatin1(band)) : nullptr;
        if (!bar || !SSActiveToolBars1->Bands(QString::fromLatin1(band)).Visible())
            continue;
        const int h = bar->sizeHint().height();
        bar->setGeometry(0, y, width(), h);
        y += h;
    }
    Client->setGeometry(0, y, width(), std::max(0, height() - y));
}

// --- Load -------------------------------------------------------------------------------------

void ListGroupMatrix::Form_Load() {
    // Also runs for a window that is already open, when ChooseAnotherBase reloads it. The state of
    // the former base is therefore reset step by step below rather than assumed to be new.
    if (state_.WindowClosing_)
        return;
    state_.unloaded_ = false;
    // The timers are stopped first, so that no tick works on a window that is half reset.
    Timer1->SetEnabled(false);
    Timer4->SetEnabled(false);
    Timer10->SetEnabled(false);
    state_.IdleTicks_ = 0;
    SetIdleDelay();
    state_.Disconnected_ = false;
    SSActiveToolBars1->SetVisible(QStringLiteral("ID_Ehance"), false);
    SSActiveToolBars1->SetVisible(QStringLiteral("ID_Disconnected"), false);

    Timer8->SetEnabled(false);
    // The order of this call and the flag matters. EnableDisable returns at once while
    // DoNotEnableAnyWay is set, so the controls are disabled first and then locked. The enabling
    // at the end of LayoutWindow has no effect during the load for the same reason.
    EnableDisable(false, false);
    state_.DoNotEnableAnyWay = true;
    for (ui::SheetControl* sheet : F1BookGROUP) {
        sheet->setEnabled(false);
        sheet->hide();
        sheet->Display().SetBorderStyle(0);
    }
    Text1->setEnabled(false);
    TreeView1->setEnabled(false);
    TreeView1->setFrameShape(QFrame::NoFrame);
    Frame7->hide();
    // Makes Check1_Click ignore the change of value on the next line. The load leaves the flag
    // raised.
    state_.DetailsCheckBusy_ = true;
    Check1->SetValue(ui::vbUnchecked);
    Command2->hide();
    TreeView1->hide();
    state_.EmptyDatabase = false;
    SSPanel3->hide();
    state_.FilterHistory_.clear();
    Label3->SetCaption(T("Chargement des groupes d'articles en cours..."));
    Wendrix::MeasureCaptionAndToolbars(this);
    // Needs CaptionHeight, which the measuring call just before provides. It must be set before
    // Timer8_Timer and LayoutWindow, which both ask IsReduced.
    ReducedHeight_ = CaptionHeight + 360;
    state_.ListLoaded_ = false;
    state_.OpeningComplete_ = false;
    state_.NextFillRow_ = -1;
    for (ui::Label* picture : Image1)
        picture->hide();
    // Raised around the refill, which changes the entries and the selected index by code and not
    // by a choice of the user.
    state_.FilterComboBusy_ = true;
    Combo1->Clear();
    Combo1->AddItem(kAllGroups);
    Combo1->SetListIndex(0);
    state_.FilterComboBusy_ = false;
    // Called directly to bring the insertion tools up to date. OpeningComplete_ is false at this
    // point, so the call does not start the timer again.
    Timer8_Timer();
    TreeView1->SetHideSelection(false);

    // Held between 1 and 10: a value of 0 becomes 1, and 12 becomes 10.
    state_.MyPathNum = std::clamp(int(DialogNumber7), 1, 10);
    // The number is handed over once and then reset to -1, so the next window cannot take it
    // again. When none is waiting, as in a reload in place, the window keeps its MyID.
    if (NextGroupWindowId >= 0) {
        state_.MyID = NextGroupWindowId;
        NextGroupWindowId = -1;
    }
    // The same trim and proper case are applied in ChooseAnotherBase before it compares names, so
    // two spellings of one path that differ in case alone count as the same base.
    state_.ZeFullBaseName = basic::ProperCase(BaseToOpen.trimmed());
    // The window opens the file by its real name; the proper case is for showing it.
    state_.BaseFolder_ = Wendrix::GetDirectoryOfPath(BaseToOpen.trimmed());
    state_.BaseFileName_ = Wendrix::GetFileNameOfPath(BaseToOpen.trimmed());
    LoadWindowState();

    sheet::Workbook& list = F1BookGROUP[0]->Book();
    F1BookGROUP[0]->SetRepaint(false);
    list.Display().SetHeadingSizes(kListColHeadingHeight, kListRowHeadingWidth);
    const int widths[5] = {1500, 6500, 3250, 1750, 3500};
    for (int c = 1; c <= 5; ++c)
        list.Layout().SetColWidth(c, c, widths[c - 1]);
    const char* const headings[5] = {"Qté", "Libellé", "Référence", "Unité", "\nPrix de vente Forcé"};
    for (int c = 1; c <= 5; ++c)
        list.Display().SetColHeadingText(c, T(headings[c - 1]));
    // The fifth column, the forced selling price, has its width and heading ready but stays
    // outside the sheet until LayoutWindow raises the limit to 5 in edit mode.
    list.SetMaxCol(4);
    F1BookGROUP[0]->SetRepaint(true);
    TreeView1->SetImageList(&Tree().Images());

    // LayoutWindow comes first because it settles the size of the window for the mode, and
    // PlaceWindow needs that size to centre it and test whether it fits. A reload in place skips
    // the placing and stays where the user had it.
    LayoutWindow();
    if (!state_.RestoringInPlace_)
        PlaceWindow();
    // The rest of the opening is left to this timer, so Form_Load returns before the list is
    // loaded.
    Timer4->SetInterval(50);
    Timer4->SetEnabled(true);
}

// Uses the saved place if both coordinates are non-zero and the window fits there, and the centre
// of the screen otherwise. It is then shifted away from the other group windows, and the result
// goes through SetFormTwips once, at the end.
void ListGroupMatrix::PlaceWindow() {
    const int screenW = ui::ScreenWidthTwips();
    const int screenH = ui::ScreenHeightTwips();
    QRect r = formTwips_;
    const auto centre = [&] {
        r.moveTo(Wendrix::GetCenteredLeft(0, screenW, r.width()), Wendrix::GetCenteredTop(0, screenH, r.height()));
    };
    const auto fits = [&] { return r.top() + r.height() <= screenH && r.left() + r.width() <= screenW; };
    if (SavedTop_ != 0 && SavedLeft_ != 0) {
        r.moveTo(SavedLeft_, SavedTop_);
        if (!fits())
            centre();
    } else {
        centre();
    }
    for (const GroupBaseSlot& slot : GroupBaseSlots) {
        auto* other = qobject_cast<ListGroupMatrix*>(slot.GroupBaseWindows);
        if (!slot.GroupWindowInUse || !other || other == this)
            continue;
        // Top and left are tested separately. With another window at top 1000 and left 500, a
        // window meant for the same place goes to 1250 and 750. A further slot at 1250 would push
        // it on to 1500.
        if (other->FormTwips().top() == r.top()) {
            r.moveTop(r.top() + kCascade);
            SavedTop_ = r.top();
        }
        if (other->FormTwips().left() == r.left()) {
            r.moveLeft(r.left() + kCascade);
            SavedLeft_ = r.left();
        }
    }
    // The shifts can push the window past the right or bottom edge. It is then centred, even if
    // that puts it over another one.
    if (!fits())
        centre();
    SetFormTwips(r);
}

// --- Layout -----------------------------------------------------------------------------------

bool ListGroupMatrix::IsOrderLabel(const char* label) const {
    // The caption is the stored state of the order, so both sides go through T. The three labels
    // must stay different from each other in every translation, or two orders could not be told
    // apart.
    return Label2->Caption() == T(label);
}

void ListGroupMatrix::SetOrderLabel(const char* label) {
    Label2->SetCaption(T(label));
}

// Column 2 holds the name and column 3 the reference. The tree order counts as a reference order.
int ListGroupMatrix::SortColumn() const {
    return IsOrderLabel(kByName) ? 2 : 3;
}

// Works in one direction: the mode fixes the columns and the wanted size, SetFormTwips applies
// that size, and the controls are then placed from it. Tool states, details and enabling come last
// because they depend on the mode and places just set. It may be called again at any time to
// restore the window from its bar.
void ListGroupMatrix::LayoutWindow() {
    state_.CommandBusy_ = true;
    // Clears the flag if something throws. A normal run clears it by hand near the end. Either way
    // it is down on return, even when the caller had raised it.
    ScopeExit notBusy([this] { state_.CommandBusy_ = false; });
    Timer8_Timer();
    ui::ToolBarsControl& bars = *SSActiveToolBars1;
    bars.SetRepaint(false);
    EnableDisable(false, false);
    for (ui::SheetControl* sheet : F1BookGROUP) {
        // A cell still being edited is closed before its column is resized or hidden. An error
        // from one sheet does not stop the layout.
        try {
            if (sheet->Editing().EditInProgress())
                sheet->Editing().FinishCellEdit();
        } catch (const basic::Error&) {
        }
    }
    sheet::Workbook& list = F1BookGROUP[0]->Book();
    const bool nameOrder = IsOrderLabel(kByName);
    const bool treeOrder = IsOrderLabel(kByTree);
    int listWidth = 5805;
    // A working copy: the branches below change it, and the window itself moves only once, when
    // SetFormTwips is called after the switch.
    QRect form = formTwips_;
    const auto setWidths = [&list](int name, int reference, int unit) {
        list.Layout().SetColWidth(2, 2, name);
        list.Layout().SetColWidth(3, 3, reference);
        list.Layout().SetColWidth(4, 4, unit);
    };
    SetMode(state_.SharedModeEdit);
    switch (state_.SharedModeEdit) {
    case ModeEdit: {
        // Done on the first edit layout alone, so the font and size chosen later are not reset
        // each time edit mode comes back. Without a main window, or without a font list in it, the
        // window's own list is kept.
        if (firstEditLayout_) {
            firstEditLayout_ = false;
            core::MainWindowLink* main = core::MainWindow();
            auto* mainBars = main && main->Window() ? main->Window()->findChild<ui::ToolBarsControl*>() : nullptr;
            if (mainBars && mainBars->Exists(QStringLiteral("ID_Font")))
                bars.ComboSetList(QStringLiteral("ID_Font"), mainBars->Tools(QStringLiteral("ID_Font")).List());
            if (bars.Tools(QStringLiteral("ID_Font")).ListCount() > 0)
                bars.ComboSetIndex(QStringLiteral("ID_Font"), 0);
            if (bars.Tools(QStringLiteral("ID_Size")).ListCount() > 0)
                bars.ComboSetIndex(QStringLiteral("ID_Size"), 0);
        }
        EditToolbarHeight_ = 430;
        Check1->setEnabled(false);
        bars.ToolbarSetVisible(QStringLiteral("Editing"), true);
        setWidths(9250, 3750, 2250);
        list.Layout().SetColHidden(1, 1, true);
        list.Layout().SetColHidden(2, 5, false);
        list.SetMaxCol(5);
        // Nearly the whole screen: on 1920 by 1080 pixels at 15 twips each, that is 28800 by 16200
        // twips and gives a window of 28600 by 14650.
        form = QRect(100, 1200, ui::ScreenWidthTwips() - 200, ui::ScreenHeightTwips() - 800 - 750);
        Label5->show();
        Frame5->show();
        Combo1->show();
        // Until the list is loaded there is no group to show, so the content sheet stays hidden.
        if (state_.ListLoaded_)
            F1BookGROUP[1]->show();
        Frame4->show();
        break;
    }
    // In name or reference order a single column stays visible: 2 by name, 3 by reference. It is
    // fitted to the narrow list. The window takes its width from the list, not the other way
    // round.
    case ModeReduced: {
        EditToolbarHeight_ = 0;
        Check1->setEnabled(true);
        bars.ToolbarSetVisible(QStringLiteral("Editing"), false);
        Frame4->hide();
        list.Layout().SetColWidth(4, 4, 1750);
        list.Layout().SetColHidden(1, 5, false);
        if (treeOrder) {
            listWidth = 4975;
            List().FitListColumn(2);
        } else if (nameOrder) {
            listWidth = 4975;
            list.Layout().SetColWidth(2, 2, 11000);
            list.Layout().SetColWidth(3, 3, 3250);
            list.Layout().SetColHidden(1, 1, true);
            list.Layout().SetColHidden(3, 5, true);
            List().FitListColumn(2);
        } else {
            listWidth = 2830;
            list.Layout().SetColWidth(2, 2, 6500);
            list.Layout().SetColWidth(3, 3, 5750);
            list.Layout().SetColHidden(1, 2, true);
            list.Layout().SetColHidden(4, 5, true);
            List().FitListColumn(3);
        }
        list.SetMaxCol(4);
        // By reference this gives 2830 + 100 = 2930, the same width as the window reduced to a
        // bar. By name or in the tree it gives 4975 + 100 = 5075.
        form.setSize(QSize(listWidth + 100, kReducedModeHeight));
        break;
    }
    default: {
        EditToolbarHeight_ = 0;
        Check1->setEnabled(true);
        bars.ToolbarSetVisible(QStringLiteral("Editing"), false);
        Frame4->show();
        setWidths(6500, 3250, 1750);
        list.Layout().SetColHidden(1, 4, false);
        list.Layout().SetColHidden(5, 5, true);
        list.SetMaxCol(4);
        form.setSize(QSize(kNormalWidth, kNormalHeight));
        if (state_.ListLoaded_)
            F1BookGROUP[1]->show();
        Frame5->show();
        Combo1->show();
        Label5->show();
        break;
    }
    }
    SetFormTwips(form);

    // Caption and the places that follow the window's size.
    const int w = form.width();
    const int h = form.height();
    // How far the caption and editing toolbar exceed 420 twips, taken off the heights and places
    // below. With a caption of 420 it is 0 in normal mode and 430 in edit mode.
    const int x = CaptionHeight + EditToolbarHeight_ - 420;
    const QString path = Wendrix::GetDirectoryOfPath(state_.ZeFullBaseName) +
                         Wendrix::GetFileNameOfPath(state_.ZeFullBaseName);
    // Up to 50 characters the path is shown whole. A longer one keeps its first 3 and last 47
    // characters around the dots, which makes 53 in all.
    WindowTitle_ = T("Base de groupes : ") + (path.size() < 51 ? path : path.left(3) + QStringLiteral("...") + path.right(47));
    const int listTop = state_.SharedModeEdit == ModeReduced ? 0 : 320;
    int listHeight = 0;
    int commandHeight = 0;
    if (state_.SharedModeEdit == ModeReduced) {
        // Shows what follows the last backslash. Without one, lastIndexOf gives -1 and the title
        // is taken whole from position 0.
        setWindowTitle(WindowTitle_.mid(WindowTitle_.lastIndexOf(QLatin1Char('\\')) + 1));
        list.Display().SetHeadingSizes(255, kListRowHeadingWidth);
        commandHeight = 255;
        Place(Command2, 0, 0, listWidth, commandHeight);
        listHeight = h - 1590 - x + 470;
        Place(Frame6, 0, h - 1295 - x + 70, w - 15, 375);
        Place(Text1, 0, 30, listWidth, 315);
        Place(Shape1, w - 370, 90, 195, 195);
        Label5->hide();
        Frame1->hide();
        // Moved 1000 twips past the right edge, so these pictures are out of sight in this mode
        // even if something shows them.
        for (ui::Label* picture : Image1)
            Place(picture, w + 1000, 60, 255, 255);
    } else {
        list.Display().SetHeadingSizes(kListColHeadingHeight, kListRowHeadingWidth);
        commandHeight = 530;
        Place(Command2, 0, 320, listWidth, commandHeight);
        setWindowTitle(WindowTitle_ + (state_.SharedModeEdit == ModeEdit ? T(" (Lecture/Ecriture)")
                                                                         : T(" (Lecture seule)")));
        Label5->show();
        Frame1->show();
        Place(Frame6, 0, h - 1295 - x, w - 15, 375);
        Place(Label2, 60, 60, 1500, 255);
        Place(Shape1, 5480, 90, 195, 195);
        Place(Text1, 1590, 30, 4160, 315);
        Place(Frame1, 5805, 30, 650, 315);
        Place(Label5, 0, 30, 650, 255);
        Place(Combo1, 6465, 30, w - 7455, 315);
        for (ui::Label* picture : Image1)
            Place(picture, w - 625, 60, 255, 255);
        Place(Frame5, listWidth + 10, 0, w - 5900, 320);
        Place(Label4, 0, 40, w - 5900, 255);
        // As wide as its caption needs in the font of the screen.
        const int checkWidth = std::max(850, Check1->sizeHint().width() * ui::TwipsPerPixel);
        // Placed from the right: its right edge stays 50 twips short of w - 5900, the width given
        // to Frame5, however wide the translated caption is.
        Place(Check1, w - 5900 - checkWidth - 50, 20, checkWidth, 255);
        // In normal mode with x at 0 this is 7365 - 1590 = 5775 twips.
        listHeight = h - 1590 - x;
    }
    Place(Frame4, 0, 0, listWidth, 320);
    Place(Label3, 60, 40, listWidth - 120, 255);
    Place(F1BookGROUP[0], 0, listTop, listWidth, listHeight);
    const int treeTop = state_.SharedModeEdit == ModeReduced ? 270 : 840;
    const int treeExtra = state_.SharedModeEdit == ModeEdit      ? 440
                          : state_.SharedModeEdit == ModeReduced ? -20
                                                                 : 80;
    // The heading button's height is taken off, since the tree starts below it. In normal mode
    // with x at 0 the height is 5775 - 530 + 80 = 5325.
    Place(TreeView1, 0, treeTop, listWidth, listHeight - commandHeight - x + treeExtra);

    // The content sheet and the details under it.
    const bool details = Check1->Value() == ui::vbChecked && state_.SharedModeEdit != ModeEdit;
    // The two cases differ by 3390 - 1590 = 1800 twips, which is the height of Frame7: the content
    // sheet gives up exactly the room the details take.
    const int contentHeight = details ? h - 3390 - x : h - 1590 - x;
    Place(F1BookGROUP[1], listWidth + 10, 320, w - 5925, contentHeight);
    Place(Frame7, listWidth + 10, details ? h - 3135 - x : h - 3150 - x, w - 5950, 1800);
    Place(Label53, 60, 60, w - 6070, 255);
    Place(Label54, 60, 330, 3000, 255);
    Place(Label55, 3120, 330, 1500, 255);
    Place(Label56, 4680, 330, 1500, 255);
    Place(Label6, 60, 660, 4000, 255);
    Place(Label10, 60, 660, w - 6070, 900);
    // Three boxes to a row. The box with index 4 is in column 1 of row 1, so its left is 60 + 2200
    // = 2260 and its top 960 + 300 = 1260.
    for (size_t i = 0; i < SSCheck1.size(); ++i)
        Place(SSCheck1[i], 60 + int(i % 3) * 2200, 960 + int(i / 3) * 300, 2150, 255);
    if (details)
        Frame7->raise();
    ApplyDetailsSwitch();
    F1BookGROUP[1]->raise();

    switch (state_.SharedModeEdit) {
    case ModeEdit:
        List().FitListColumn(3);
        list.Protection().SetProtected(false);
        // Column 1 is hidden in edit mode, so the selection is put in column 2. The row is at
        // least 1 even when the sheet has no current row.
        F1BookGROUP[0]->SetSelection(std::max(1, F1BookGROUP[0]->Row()), 2, std::max(1, F1BookGROUP[0]->Row()), 2);
        SSPanel3->hide();
        break;
    case ModeReduced:
        Label5->hide();
        F1BookGROUP[1]->hide();
        Frame5->hide();
        Frame7->hide();
        Combo1->hide();
        list.Protection().SetProtected(true);
        break;
    default:
        List().FitListColumn(3);
        list.Protection().SetProtected(true);
        break;
    }
    // The panel shows the quantity marked on the current row. It is emptied here and filled again
    // by UpdateSelectionState. Edit mode hides the quantity column and has no use for it.
    if (state_.SharedModeEdit != ModeEdit) {
        Place(SSPanel3, 20, listTop + 20, 500, state_.SharedModeEdit == ModeReduced ? 205 : 255);
        SSPanel3->SetBevelOuter(ui::bevNone);
        SSPanel3->SetBackColor(Qt::black);
        SSPanel3->SetForeColor(Qt::white);
        QFont bold = SSPanel3->font();
        bold.setBold(true);
        bold.setPointSize(8);
        SSPanel3->SetCaptionFont(bold);
        SSPanel3->SetCaption(QString());
        UpdateSelectionState();
    }
    ApplyToolTable();
    bars.SetRepaint(true);
    Place(SSPanel1, (w - 4000) / 2, (h - 1500) / 2, 4000, 1500);
    Place(SSPanel2, 0, 0, w, h);
    // In the narrow reduced-size window the centring would be negative, as with (2930 - 4500) / 2
    // = -785, so the left side is held at 0.
    Place(Frame9, std::max(0, (w - 4500) / 2), (h - 2000) / 2 - 500, 4500, 2000);
    F1BookGROUP[0]->View().SetLeftColumn(1);

    // A change of mode can make the window grow past the right or bottom edge; it is then centred
    // with its new size. A reload in place does not move the window.
    if (!state_.RestoringInPlace_) {
        const QRect r = formTwips_;
        if (r.bottom() > ui::ScreenHeightTwips() || r.right() > ui::ScreenWidthTwips())
            SetFormTwips(QRect(QPoint(Wendrix::GetCenteredLeft(0, ui::ScreenWidthTwips(), r.width()),
                                      Wendrix::GetCenteredTop(0, ui::ScreenHeightTwips(), r.height())),
                               r.size()));
    }
    if (IsOrderLabel(kByTree)) {
        try {
            bool nomatch = false;
            List().ConforGroupRecordsetToGrid(nomatch);
            // Row 0 is no row of the list, so Timer1_Timer treats the current group as not yet
            // shown. An error here leaves the layout standing.
            state_.LastShownListRow_ = 0;
            Content().Timer1_Timer();
        } catch (const basic::Error&) {
        }
    }
    Content().ShowDetails();
    Content().RefreshSheetTools();
    // The flag goes down before the controls are enabled and take the focus, not at the end of the
    // scope. From here on the guard has nothing left to do and is dismissed.
    notBusy.Dismiss();
    state_.CommandBusy_ = false;
    EnableDisable(true, false);
    GiveFocusToSSSheet();
}

// Concerns the toolbar alone and leaves SharedModeEdit as it is. The tool of the current mode is
// pressed and disabled, the other two can be clicked. The names must stay in the order of the mode
// numbers: normal 0, edit 1, reduced 2.
void ListGroupMatrix::SetMode(int mode) {
    ui::ToolBarsControl& bars = *SSActiveToolBars1;
    const char* const tools[3] = {"ID_Large", "ID_EditMode", "ID_Reduced"};
    for (int m = 0; m < 3; ++m) {
        const QString id = QString::fromLatin1(tools[m]);
        bars.SetEnabled(id, m != mode);
        if (m == mode)
            bars.SetState(id, 1);
    }
}

void ListGroupMatrix::ApplyToolTable() {
    ui::ToolBarsControl& bars = *SSActiveToolBars1;
    // The mode serves as an array index, so it is held within the three columns.
    const size_t column = size_t(std::clamp(state_.SharedModeEdit, 0, 2));
    const bool treeOrder = IsOrderLabel(kByTree);
    // ID_CancelSelection passes its own enabled state back through here, because that depends on
    // the marked groups and is decided in UpdateSelectionState, not by the mode.
    const auto set = [&](const QString& id, bool visible, bool enabled) {
        bars.SetVisible(id, visible);
        bars.SetEnabled(id, enabled && HasCommand(id));
    };
    // In edit mode on an empty base, ID_KillGroup thus stays visible but disabled.
    for (const ToolRule& rule : kToolRules)
        set(QString::fromLatin1(rule.id), rule.visible[column],
            rule.enabled[column] && (!rule.onlyWhenFull || !state_.EmptyDatabase));
    set(QStringLiteral("ID_CancelSelection"), true, bars.Tools(QStringLiteral("ID_CancelSelection")).Enabled());
    set(QStringLiteral("ID_EditTree"), state_.SharedModeEdit != ModeReduced,
        state_.SharedModeEdit == ModeEdit && !state_.EmptyDatabase && treeOrder);
    set(QStringLiteral("ID_Tree"), true, !state_.EmptyDatabase);
    if (state_.EmptyDatabase)
        bars.SetState(QStringLiteral("ID_Tree"), 0);
    // Hidden by the reduction or the idle timer.
    if (IsReduced())
        bars.SetVisible(QStringLiteral("ID_Reduce"), false);
}

// Works out its measures again from formTwips_, so that a click on the box can run it alone,
// without a whole new layout. LayoutWindow calls it too, after placing the same controls.
void ListGroupMatrix::ApplyDetailsSwitch() {
    const int x = CaptionHeight + EditToolbarHeight_ - 420;
    const int w = formTwips_.width();
    const int h = formTwips_.height();
    // Read back from the list sheet, whose width depends on the mode, and turned from pixels into
    // twips.
    const int listWidth = F1BookGROUP[0]->geometry().width() * ui::TwipsPerPixel;
    if (Check1->Value() == ui::vbChecked || state_.SharedModeEdit == ModeEdit) {
        // Details already on show need nothing. Edit mode passes this test every time, since it
        // always hides the frame and gives the sheet the full height.
        if (Frame7->isVisible() && state_.SharedModeEdit != ModeEdit)
            return;
        if (state_.SharedModeEdit == ModeNormal) {
            // 4395 is kNormalHeight 7365 - 3390 + 420, so the sheet gets the same height as
            // LayoutWindow gives it with details shown.
            Place(F1BookGROUP[1], listWidth + 10, 320, w - 5925, 4395 - CaptionHeight - EditToolbarHeight_);
            Frame7->show();
        } else if (state_.SharedModeEdit == ModeEdit) {
            Frame7->hide();
            Place(F1BookGROUP[1], listWidth + 10, 320, w - 5925, h - 1590 - x);
            Place(Frame7, listWidth + 10, h - 3150 - x, w - 5950, 1800);
        }
    } else {
        if (!Frame7->isVisible())
            return;
        Frame7->hide();
        if (state_.SharedModeEdit == ModeNormal) {
            // 6195 is 7365 - 1590 + 420: the height LayoutWindow uses when the details are hidden.
            Place(F1BookGROUP[1], listWidth + 10, 320, w - 5925, 6195 - CaptionHeight - EditToolbarHeight_);
            Place(Frame7, listWidth + 10, 4650 - CaptionHeight - EditToolbarHeight_, w - 5950, 1800);
        }
    }
    F1BookGROUP[1]->raise();
}

void ListGroupMatrix::Check1_Click() {
    // Ignores changes of the box made by code, such as the one in Form_Load.
    if (state_.DetailsCheckBusy_)
        return;
    ReinitTimer10();
    ApplyDetailsSwitch();
}

// --- Enabling and focus -----------------------------------------------------------------------

void ListGroupMatrix::EnableDisable(bool Toggle, bool Light) {
    ReinitTimer10();
    // While the lock is on, neither enabling nor disabling has any effect. A second full disabling
    // is skipped as well. Calls are not counted: after two disablings a single enabling opens the
    // window again.
    if (state_.DoNotEnableAnyWay || (state_.ControlsDisabled_ && !Toggle && !Light))
        return;
    state_.ControlsDisabled_ = !Toggle;
    // A light call leaves the toolbar as it is and changes the other controls only.
    if (!Light)
        SSActiveToolBars1->SetEnabled(Toggle);
    // These boxes do not follow Toggle: the mode and KordanexTablePresent_ decide.
    for (ui::CheckBox* box : SSCheck1)
        box->setEnabled(state_.SharedModeEdit != ModeReduced && !state_.KordanexTablePresent_);
    Text1->setEnabled(Toggle);
    // Without groups, the sheets and the tree stay disabled even when the window is enabled.
    if (state_.EmptyDatabase) {
        for (ui::SheetControl* sheet : F1BookGROUP)
            sheet->setEnabled(false);
        TreeView1->setEnabled(false);
    } else {
        F1BookGROUP[0]->setEnabled(Toggle);
        TreeView1->setEnabled(Toggle);
        F1BookGROUP[1]->setEnabled(Toggle && state_.SharedModeEdit != ModeReduced);
    }
    for (QWidget* control : {static_cast<QWidget*>(Label2), static_cast<QWidget*>(Label3),
                             static_cast<QWidget*>(Label4), static_cast<QWidget*>(Command2), Frame7})
        control->setEnabled(Toggle);
    // The filter has no place in the tree order, and the details box none in edit mode, so
    // enabling the window does not enable them there.
    if (Toggle && state_.SharedModeEdit != ModeReduced) {
        const bool filter = !IsOrderLabel(kByTree);
        Combo1->setEnabled(filter);
        Label5->setEnabled(filter);
        Check1->setEnabled(state_.SharedModeEdit != ModeEdit);
    } else {
        Check1->setEnabled(false);
        Combo1->setEnabled(false);
        Label5->setEnabled(false);
    }
}

// The visible tree has priority over the list. If the list has become shorter than its current
// row, the row is first brought back to the last one, or to 1 when there are no rows.
void ListGroupMatrix::GiveFocusToSSSheet() {
    ReinitTimer10();
    if (TreeView1->isVisible()) {
        TreeView1->setFocus();
        return;
    }
    ui::SheetControl& list = *F1BookGROUP[0];
    const int last = list.Book().MaxRow();
    if (list.Row() > last) {
        list.SetRepaint(false);
        list.SetRow(std::max(1, last));
        list.SetRepaint(true);
    }
    list.setFocus();
}

// Shrinks the window to a bar without closing the base. The new size comes first, because
// Timer8_Timer asks IsReduced when it hides the insertion tools. Controls are disabled directly,
// so ControlsDisabled_ is not changed. LayoutWindow brings the full window back.
void ListGroupMatrix::ReduceWindow() {
    SetFormTwips(QRect(formTwips_.topLeft(), QSize(kBarWidth, ReducedHeight_)));
    {
        ui::RepaintSuspension suspended(*SSActiveToolBars1);
        SSActiveToolBars1->SetVisible(QStringLiteral("ID_Reduce"), false);
        SSActiveToolBars1->SetVisible(QStringLiteral("ID_Ehance"), true);
    }
    Timer8_Timer();
    for (ui::SheetControl* sheet : F1BookGROUP)
        sheet->setEnabled(false);
    TreeView1->setEnabled(false);
    Text1->setEnabled(false);
    Combo1->setEnabled(false);
    setWindowTitle(WindowTitle_.mid(WindowTitle_.lastIndexOf(QLatin1Char('\\')) + 1));
    // The idle count starts again from zero when the window becomes a bar.
    state_.IdleTicks_ = 0;
    Timer10->SetEnabled(true);
    ui::DoEvents();
}

// The cell in column 7 of the total row counts the marked groups. When it is zero there is nothing
// to lose and the answer is yes without a question. The parameter changes the wording alone. No is
// the default button, so pressing Enter keeps the selection.
bool ListGroupMatrix::ConfirmSelectionLoss(bool forFunction) {
    if (state_.TotalRow_ <= 0 || F1BookGROUP[0]->Book().NumberRC(state_.TotalRow_, 7) <= 0)
        return true;
    const QString text =
        forFunction ? T("L'appel de cette fonction va entraîner la perte de la sélection courante.") + kCrLf +
                          kCrLf + T("Désirez vous tout de même accèder à cette fonction ?")
                    : T("La modification du classement va entraîner la perte de la sélection courante.") +
                          kCrLf + kCrLf + T("Désirez vous tout de même changer le classement ?");
    return ui::MsgBox(text, ui::vbQuestion | ui::vbYesNo | ui::vbDefaultButton2, T("Perte de sélection ?")) ==
           ui::vbYes;
}

// Brings the cancel tool and the quantity panel in line with the marks in the list. Before the
// total row exists there is nothing to read. The tree order has no marks, so both are switched off
// there.
void ListGroupMatrix::UpdateSelectionState() {
    if (state_.TotalRow_ <= 0)
        return;
    ui::ToolBarsControl& bars = *SSActiveToolBars1;
    if (IsOrderLabel(kByTree)) {
        bars.SetEnabled(QStringLiteral("ID_CancelSelection"), false);
        SSPanel3->hide();
        return;
    }
    // The former value is restored at the end, because LayoutWindow calls this while it is busy
    // itself and must stay so.
    const bool busy = state_.CommandBusy_;
    state_.CommandBusy_ = true;
    sheet::Workbook& list = F1BookGROUP[0]->Book();
    // With automatic recalculation on, the marks already counted themselves as they were made.
    if (!list.Calc().AutoRecalc())
        list.Calc().Recalc();
    bars.SetEnabled(QStringLiteral("ID_CancelSelection"),
                    list.NumberRC(state_.TotalRow_, 7) > 0 &&
                        HasCommand(QStringLiteral("ID_CancelSelection")));
    state_.CommandBusy_ = busy;
    if (state_.SharedModeEdit == ModeEdit)
        return;
    // The panel follows the current row: the text of its quantity column is shown, and an empty
    // one hides the panel.
    const QString quantity = List().ListText(F1BookGROUP[0]->Row(), 1).trimmed();
    if (!quantity.isEmpty()) {
        SSPanel3->SetCaption(quantity);
        SSPanel3->show();
        SSPanel3->raise();
        F1BookGROUP[0]->setFocus();
    } else {
        SSPanel3->hide();
    }
}

// Shows the insertion tools while GetWhereAmI gives "M", and hides them in edit mode, on an empty
// base or when the window is a bar. It is the timer's tick, and other methods also call it
// directly after changing one of these conditions.
void ListGroupMatrix::Timer8_Timer() {
    if (state_.WindowClosing_)
        return;
    // Stopped while the work runs, so that ticks do not overlap. The guard starts it again on each
    // way out, provided the opening is complete and the window is not closing.
    Timer8->SetEnabled(false);
    ScopeExit restart([this] {
        if (state_.OpeningComplete_ && !state_.WindowClosing_)
            Timer8->SetEnabled(true);
    });
    ui::ToolBarsControl& bars = *SSActiveToolBars1;
    const QString insert = QStringLiteral("ID_InsertGroup");
    const QString replace = QStringLiteral("ID_InsertGroupAndReplace");
    const auto hideBoth = [&] {
        // One tool answers for both, as they are shown and hidden together here.
        if (!bars.Tools(insert).Visible())
            return;
        for (const QString& id : {insert, replace}) {
            bars.SetEnabled(id, false);
            bars.SetVisible(id, false);
        }
    };
    if (state_.EmptyDatabase) {
        hideBoth();
        bars.SetEnabled(QStringLiteral("ID_CancelSelection"), false);
    } else if (ForMainOnly::GetWhereAmI() != QLatin1String("M") || state_.SharedModeEdit == ModeEdit) {
        hideBoth();
    } else if (IsReduced()) {
        hideBoth();
    } else if (!bars.Tools(insert).Visible()) {
        // Reached only when the tools go from hidden to visible. Later ticks leave their enabled
        // state alone, so it can be changed elsewhere without being overwritten. In the tree order
        // they need a group node, not a folder.
        const bool group = !IsOrderLabel(kByTree) || Tree().TreeNodeIsGroup(TreeView1->SelectedItem());
        for (const QString& id : {insert, replace}) {
            bars.SetVisible(id, true);
            bars.SetEnabled(id, group && HasCommand(id));
        }
    }
    if (IsOrderLabel(kByTree))
        bars.SetEnabled(QStringLiteral("ID_CancelSelection"), false);
}

// --- Tools ------------------------------------------------------------------------------------

const ListGroupMatrix::CommandTable& ListGroupMatrix::Commands() {
    // What each tool needs before its action: the undo point cleared, the tree order left (the
    // records are edited in the list), the edit mode.
    using W = ListGroupMatrix;
    // Built on the first call and then shared by all windows of this class, so the actions receive
    // their window as a parameter and must not keep one. emplace does not replace an entry: where
    // a sheet tool has the ID of a window command, the window command wins.
    static const CommandTable table = [] {
        CommandTable commands = WindowCommands();
        for (const QString& id : GroupWindowContent::SheetToolIds())
            commands.emplace(id, ToolCommand{false, false, false,
                                             [](W& w, const QString& tool) { w.Content().RunSheetTool(tool); }});
        return commands;
    }();
    return table;
}

ListGroupMatrix::CommandTable ListGroupMatrix::WindowCommands() {
    using W = ListGroupMatrix;
    // The three flags stand for clearing the undo point, leaving the tree order and requiring edit
    // mode. ID_NewGroup, with false, true, true, keeps the undo point, leaves the tree first and
    // works in edit mode alone.
    return {
        {QStringLiteral("ID_Reduce"), {false, false, false, [](W& w, const QString&) {
             if (!w.IsReduced()) {
                 w.ReduceWindow();
                 // Once reduced, the window hands the focus back to the current quotation window,
                 // if there is one.
                 if (ForMainOnly::GetWhereAmI() != QLatin1String("X"))
                     if (QuotationFileWindow* window = CurrentQuotationFileWindow())
                         window->GiveFocusTOActiveControl();
             } else {
                 // From the bar the same command works the other way and restores the full window.
                 w.EnableDisable(true, false);
                 w.LayoutWindow();
             }
         }}},
        // The reconnection of the dispatch is their whole work.
        {QStringLiteral("ID_Ehance"), {false, false, false, [](W&, const QString&) {}}},
        {QStringLiteral("ID_Disconnected"), {false, false, false, [](W&, const QString&) {}}},
        {QStringLiteral("ID_Large"), {false, false, false, [](W& w, const QString&) { w.ChangeWindowMode(ModeNormal); }}},
        {QStringLiteral("ID_Reduced"), {false, false, false, [](W& w, const QString&) { w.ChangeWindowMode(ModeReduced); }}},
        {QStringLiteral("ID_EditMode"), {false, false, false, [](W& w, const QString&) { w.ChangeWindowMode(ModeEdit); }}},
        {QStringLiteral("ID_Tree"), {true, false, false, [](W& w, const QString&) { w.ToggleTree(); }}},
        {QStringLiteral("ID_EditTree"), {true, false, false, [](W& w, const QString&) {
             if (w.IsOrderLabel(kByTree))
                 w.Tree().EditGroupTree();
             else
                 w.GiveFocusToSSSheet();
         }}},
        {QStringLiteral("ID_Optimize"), {false, false, false, [](W& w, const QString&) {
             w.CompactBase();
             // The window can be gone after the work on its base, so unloaded_ is checked before
             // any control is touched.
             if (!w.state_.unloaded_)
                 w.GiveFocusToSSSheet();
         }}},
        {QStringLiteral("ID_Base"), {false, false, false, [](W& w, const QString&) { w.ChooseAnotherBase(); }}},
        {QStringLiteral("ID_FromBaseToGroup"), {false, false, false, [](W& w, const QString&) { w.ShowSourceArticle(); }}},
        {QStringLiteral("ID_CheckGroup"), {true, false, false, [](W& w, const QString&) { w.Checks().CheckGroups(); }}},
        {QStringLiteral("ID_NewGroup"), {false, true, true, [](W& w, const QString&) { w.List().AddNewGroup(); }}},
        {QStringLiteral("ID_KillGroup"), {false, true, true, [](W& w, const QString&) {
             w.List().DeleteGroup();
             if (!w.state_.unloaded_)
                 w.GiveFocusToSSSheet();
         }}},
        {QStringLiteral("ID_WholeExport"), {false, false, false, [](W& w, const QString&) {
             if (w.state_.EmptyDatabase) {
                 ui::MsgBox(T("La base est vide !"), ui::vbExclamation, T("Base vide"));
                 w.GiveFocusToSSSheet();
                 return;
             }
             ui::MsgBox(T("En cours de développement..."), ui::vbExclamation);
         }}},
        {QStringLiteral("ID_CalcEditor"), {false, false, true, [](W& w, const QString&) {
             try {
                 w.F1BookGROUP[1]->Dialogs().WorkbookDesigner();
             } catch (const basic::Error& e) {
                 qCDebug(lcBases) << "group window: the workbook designer failed:" << e.what();
             }
             // Raised whether or not the designer was opened or changed anything. The calculation
             // is then saved with the controls disabled, and the reset row makes Timer1_Timer show
             // the group again from the base.
             w.state_.BooklWasChanged = true;
             w.Calc().EnsureTwoSheets();
             w.EnableDisable(false, false);
             w.Calc().RecordTheSpreadsheet();
             w.state_.LastShownListRow_ = 0;
             w.Content().Timer1_Timer();
             w.AfterSheetCommand();
         }}},
        {QStringLiteral("ID_GridSettings"), {false, false, false, [](W& w, const QString&) {
             // These globals tell the dialog who called it and for which window, so they are
             // filled before it is built.
             DialogText7 = QStringLiteral("FROMGROUPS");
             DialogNumber10 = w.state_.MyID;
             SheetGrid dialog(&w);
             ui::ShowModal(dialog, w);
         }}},
        {QStringLiteral("ID_InsertCheckBox"), {false, false, false, [](W& w, const QString&) {
             // The sheet counts as changed from the moment the insertion begins, even if no object
             // is placed in the end.
             w.F1BookGROUP[1]->Objects().BeginObjectInsertion(sheet::ObjectType::CheckBox);
             w.state_.BooklWasChanged = true;
         }}},
        {QStringLiteral("ID_InsertListBox"), {false, false, false, [](W& w, const QString&) {
             w.F1BookGROUP[1]->Objects().BeginObjectInsertion(sheet::ObjectType::DropDown);
             w.state_.BooklWasChanged = true;
         }}},
        {QStringLiteral("ID_KillArticles"), {false, false, true, [](W& w, const QString&) {
             w.Content().KillArticleLine();
         }}},
        {QStringLiteral("ID_InsertGroup"), {true, false, false, [](W& w, const QString&) { w.InsertGroups(false); }}},
        {QStringLiteral("ID_InsertGroupAndReplace"), {true, false, false, [](W& w, const QString&) { w.InsertGroups(true); }}},
        {QStringLiteral("ID_CancelSelection"), {true, false, false, [](W& w, const QString&) {
             // The tree order has no marks to clear, so only the focus is set there.
             if (!w.IsOrderLabel(kByTree))
                 w.Insertion().ClearGroupSelection();
             w.GiveFocusToSSSheet();
         }}},
        {QStringLiteral("ID_ExportExcel"), {false, false, false, [](W& w, const QString&) {
             // The controls are off during the exchange. AfterSheetCommand is the other half of
             // the pair and has to follow on each path, or they would stay disabled.
             w.EnableDisable(false, false);
             w.ExportGroupToExcel();
             w.AfterSheetCommand();
         }}},
        {QStringLiteral("ID_ImportExcel"), {false, false, false, [](W& w, const QString&) {
             w.EnableDisable(false, false);
             w.ImportGroupFromExcel();
             w.AfterSheetCommand();
         }}},
        {QStringLiteral("ID_ImportXLFrame"), {true, false, false, [](W& w, const QString&) {
             w.Insertion().ImportGroupList();
         }}},
        {QStringLiteral("ID_CreateCalcul"), {false, false, false, [](W& w, const QString&) {
             w.EnableDisable(false, false);
             w.Calc().CreateGroupCalc();
             w.AfterSheetCommand();
         }}},
        {QStringLiteral("ID_KillCalcul"), {false, false, false, [](W& w, const QString&) {
             w.EnableDisable(false, false);
             w.Calc().DeleteGroupCalc();
             w.AfterSheetCommand();
         }}},
        {QStringLiteral("ID_WriteVar"), {true, false, false, [](W& w, const QString&) { w.Calc().DefineSheetVariable(); }}},
        {QStringLiteral("ID_PasteName"), {false, false, false, [](W& w, const QString&) {
             // The undo point is set before the formula changes, so that ID_Cancel can go back to
             // the state before the name.
             w.Content().SetUndoPoint(T("Coller un nom"));
             w.Calc().InsertNameInFormula();
         }}},
        {QStringLiteral("ID_UnitQtyShown"), {false, false, false, [](W& w, const QString&) { w.Calc().ShowApparentQtyCells(); }}},
        {QStringLiteral("ID_FindReplace"), {false, false, false, [](W& w, const QString&) { w.Calc().FindAndReplace(); }}},
        {QStringLiteral("ID_Cancel"), {false, false, true, [](W& w, const QString&) {
             // The undo point is cleared whether the undo worked or not, so the tool goes back a
             // single step and cannot be repeated on the same point.
             try {
                 w.Content().ContentBook().Undo();
             } catch (const basic::Error& e) {
                 qCWarning(lcBases) << "group window: the undo failed:" << e.what();
             }
             w.Content().SetUndoPoint(QString());
             w.Content().RefreshSheetTools();
             w.F1BookGROUP[1]->setFocus();
         }}},
    };
}

// The spreadsheet exchanges are their areas', the list dialog the program's.
void ListGroupMatrix::ExportGroupToExcel() {
    Content().ExportGroupToExcel();
}

void ListGroupMatrix::ImportGroupFromExcel() {
    Content().ImportGroupFromExcel();
}

void ListGroupMatrix::GetXLGroups() {
    // A replaceable function: when none is set, the request is only logged.
    if (GetXLGroupsForm)
        GetXLGroupsForm(*this);
    else
        qCInfo(lcBases) << "group window: the reading of a list of groups from a spreadsheet file is not available";
}

void ListGroupMatrix::SelectGroupsFromList() {
    Insertion().SelectGroupsFromList();
}

bool ListGroupMatrix::HasCommand(const QString& id) {
    return Commands().count(id) > 0;
}

// The path of every tool click: reconnect, look up the command, check the mode, clear the undo
// point, leave the tree, act. A click that arrives while a command runs is dropped. The edit mode
// is checked before the tree question, so the user is not asked about a command that would be
// refused anyway.
void ListGroupMatrix::SSActiveToolBars1_ToolClick(ui::Tool& tool) {
    if (state_.CommandBusy_)
        return;
    state_.CommandBusy_ = true;
    // The idle countdown starts afresh once the command has ended, however it ended. A window that
    // was unloaded by its own command is left alone.
    ScopeExit done([this] {
        state_.CommandBusy_ = false;
        if (!state_.unloaded_)
            ReinitTimer10();
    });
    bool failed = false;
    // Done before the command is looked up, so any tool brings back a window that was
    // disconnected, including those whose action is empty.
    Base().Reconnect(failed);
    // A base that could not be reopened has closed the window.
    if (state_.unloaded_)
        return;
    const auto command = Commands().find(tool.ID());
    if (command == Commands().end())
        return;
    const ToolCommand& c = command->second;
    if (c.editOnly && state_.SharedModeEdit != ModeEdit)
        return;
    if (c.clearUndo)
        Content().SetUndoPoint(QString());
    if (c.leaveTree && !LeaveTreeOrder())
        return;
    c.action(*this, tool.ID());
}

// Answers whether the command may go on. Each refusal sets the focus and leaves the order as it
// was.
bool ListGroupMatrix::LeaveTreeOrder() {
    if (!IsOrderLabel(kByTree))
        return true;
    if (ui::MsgBox(T("Vous devez sortir de l'affichage arborescent pour créer un nouveau groupe, pour détruire un "
                     "groupe ou pour importer une liste Excel.") +
                       kCrLf + kCrLf + T("Voulez vous le faire maintenant ?"),
                   ui::vbQuestion | ui::vbYesNo, T("Changer le mode de classement ?")) != ui::vbYes) {
        F1BookGROUP[1]->setFocus();
        return false;
    }
    if (!ConfirmSelectionLoss(false)) {
        GiveFocusToSSSheet();
        return false;
    }
    List().ChangeSortMode();
    // The label is read again instead of assuming success, since the command may go on only if the
    // order has really changed.
    return !IsOrderLabel(kByTree);
}

// A click flips the button by itself, so each path on which the order does not change has to set
// it back. SortModeCode_ tells which way to go. A base without a tree table is offered one, in
// edit mode alone.
void ListGroupMatrix::ToggleTree() {
    ui::ToolBarsControl& bars = *SSActiveToolBars1;
    const QString tree = QStringLiteral("ID_Tree");
    const auto release = [&](int pressed) {
        bars.SetState(tree, pressed);
    };
    if (!ConfirmSelectionLoss(false)) {
        // The button goes back to the order still in force: pressed in the tree, released in the
        // list.
        release(state_.SortModeCode_ == SortByTree ? 1 : 0);
        GiveFocusToSSSheet();
        return;
    }
    if (state_.SortModeCode_ == SortByTree) {
        List().ChangeSortMode();
        release(0);
        return;
    }
    const auto toTree = [&] {
        // The change of order goes from the reference order to the tree.
        SetOrderLabel(kByReference);
        List().ChangeSortMode();
    };
    if (state_.HasTreeTable_) {
        toTree();
        return;
    }
    if (state_.SharedModeEdit != ModeEdit) {
        ui::MsgBox(T("Cette base ne comporte pas encore de structure arborescente. Pour en créer une, vous devez au "
                     "préalable passer en mode 'Edition' !"),
                   ui::vbExclamation, T("Pas d'arborescence"));
        release(0);
        return;
    }
    if (ui::MsgBox(T("Cette base ne comporte pas encore de structure arborescente.") + kCrLf + kCrLf +
                       T("Désirez vous en créer une ?"),
                   ui::vbQuestion | ui::vbYesNo | ui::vbDefaultButton2, T("Créer une arborescence ?")) == ui::vbYes) {
        EnableDisable(false, false);
        Tree().CreateTreeGroupsTable();
        EnableDisable(true, false);
        // Read again after the creation: if there is still no table, the button is released and
        // the order stays.
        if (state_.HasTreeTable_) {
            toTree();
            return;
        }
    }
    release(0);
}

void ListGroupMatrix::InsertGroups(bool replace) {
    bool insertFailed = false;
    EnableDisable(false, false);
    Insertion().InsertSelectedGroups(replace, insertFailed);
    // The insertion can end with the window unloaded; enabling and focus are then skipped.
    if (!state_.unloaded_) {
        EnableDisable(true, false);
        F1BookGROUP[0]->setFocus();
    }
}

// Closes what a command opened with EnableDisable(false, false): the controls come back and the
// content sheet takes the focus, unless the window was unloaded meanwhile.
void ListGroupMatrix::AfterSheetCommand() {
    if (state_.unloaded_)
        return;
    EnableDisable(true, false);
    F1BookGROUP[1]->setFocus();
}

// Goes in a fixed order: save, lock the controls, reopen the base if its access changes, set the
// mode, then lay out and show the group again. SharedModeEdit changes only after the reopening, so
// that everything before it still sees the old mode.
void ListGroupMatrix::ChangeWindowMode(int mode) {
    if (mode != ModeEdit) {
        if (!Content().RecordTheCurrentGroupShown(true)) {
            // The click has already pressed the button of the new mode. When the group cannot be
            // recorded, the toolbar is set back to the mode that stays.
            SetMode(state_.SharedModeEdit);
            return;
        }
        Calc().RecordTheSpreadsheet();
    }
    Content().SetUndoPoint(QString());
    // Disabled first and locked after, because EnableDisable does nothing while the lock is on.
    // Nothing called during the reopening can then enable the controls. The guard lifts the lock
    // on the early returns.
    EnableDisable(false, false);
    state_.DoNotEnableAnyWay = true;
    ScopeExit enable([this] { state_.DoNotEnableAnyWay = false; });
    bool failed = false;
    if (mode == ModeEdit) {
        Base().OpenGroupBase(true, failed);
        if (state_.unloaded_)
            return;
        // If the base could not be opened for writing, the window keeps its former mode, and the
        // layout below puts the toolbar right.
        if (!failed)
            state_.SharedModeEdit = ModeEdit;
    } else {
        // Normal and reduced mode use the base in the same way, so only leaving edit mode reopens
        // it.
        if (state_.SharedModeEdit == ModeEdit) {
            Base().OpenGroupBase(false, failed);
            if (state_.unloaded_)
                return;
        }
        state_.SharedModeEdit = mode;
    }
    SaveWindowState();
    // The lock must be lifted before LayoutWindow, whose last step enables the controls; with the
    // lock still on they would stay disabled.
    enable.Dismiss();
    state_.DoNotEnableAnyWay = false;
    // The reopened recordset goes back to the current group, which is shown again: its sheet's
    // permissions and icon follow the mode, and changes made outside edit mode are dropped.
    bool nomatch = false;
    List().ConforGroupRecordsetToGrid(nomatch);
    state_.LastShownListRow_ = 0;
    // What the sheet holds was saved above or must not be: the display reads the base again.
    state_.BooklWasChanged = false;
    LayoutWindow();
    if (state_.ListLoaded_)
        Content().Timer1_Timer();
}
