// The editing tools of the content sheet: each tool with the label of the undo point it records
// and its operation on the workbook, the refusals on locked cells, the paste special of the
// quantities sheet, and which tools a context leaves enabled.
#include "bases/Log.h"
#include "bases/groups/GroupWindowContent.h"
#include "bases/groups/GroupWindowState.h"
#include "bases/groups/ListGroupMatrix.h"
#include "bases/groups/ListGroupMatrix_Private.h"
#include "core/Globals.h"
#include "core/PasteSpecial.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Events.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/print/Printer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"

using namespace groupwindow;

namespace {

using Control = ui::SheetControl;

// Which protection an operation needs lifted: the cut, the erase and the paste must meet it so
// that locked cells refuse them.
enum class Lift { No, Yes };

// What an operation can change: the look of the selection alone lets the undo point keep that
// look instead of a copy of the workbook.
enum class Reach { Workbook, Look };

// One row of the tool table: RunSheetTool looks a row up by `id`, records the undo point from
// `undoLabel` and `reach`, lifts the sheet's protection if `lift` asks for it, then calls
// `operation`. A new tool needs a row here to run, and an entry in kQuantityTools or
// kAlwaysAvailable for SheetToolStates to give it a state.
struct SheetToolDef {
    const char* id;
    const char* undoLabel; // "" records an empty undo point
    Lift lift;
    Reach reach;
    // A plain function pointer, so the lambdas of the table can't capture anything: whatever an
    // operation needs must come through these four parameters.
    void (*operation)(GroupWindowContent& area, Control& control, sheet::Workbook& book, ui::Tool& tool);
};

// The member pointer picks which flag of the change is set, so bold, italic and underline share
// this code and each assigns its own flag alone.
void Style(sheet::Workbook& book, ui::Tool& tool, std::optional<bool> sheet::FontChange::*flag) {
    sheet::FontChange change;
    // The button's state decides, not the present font of the cells: state 1 writes true and any
    // other state writes an explicit false, which takes the style off again.
    change.*flag = tool.State() == 1;
    book.Formats().SetFont(change);
}

// `horizontal` is the engine's alignment code. The table passes 2 for ID_AlignLeft, 3 for
// ID_Center, 4 for ID_AlignRight and 7 for ID_Fusionneretcentrer.
void Align(sheet::Workbook& book, int horizontal) {
    // Wrapping, vertical alignment and orientation stay as the selection has them.
    book.Formats().SetAlignment(horizontal, -1, -1, -1);
}

// Widens each selected range to full rows or full columns before inserting or deleting, so a
// selection of a few cells acts on the complete lines it touches. As many are inserted as the
// range spans: with rows 3 to 5 selected, three rows go in and the old row 3 becomes row 6.
void Whole(sheet::Workbook& book, bool rows, bool insert) {
    for (const sheet::Range& r : book.Selections().Selection()) {
        if (rows) {
            if (insert)
                book.Ranges().InsertRange(r.row1, 1, r.row2, sheet::kMaxCols, sheet::Shift::Down, true);
            else
                book.Ranges().DeleteRange(r.row1, 1, r.row2, sheet::kMaxCols, sheet::Shift::Up, true);
        } else if (insert) {
            // For columns it is the row bounds that are stretched, 1 to kMaxRows, while the range
            // keeps its own columns; the cells to the right make room.
            book.Ranges().InsertRange(1, r.col1, sheet::kMaxRows, r.col2, sheet::Shift::Right, true);
        } else {
            book.Ranges().DeleteRange(1, r.col1, sheet::kMaxRows, r.col2, sheet::Shift::Left, true);
        }
    }
}

// The order here is the order SheetToolIds returns. Cut, erase and paste keep Lift::No because
// their refusal on locked cells depends on the protection still being on when they run; with
// Lift::Yes their warnings would not be reached for that reason.
const SheetToolDef kSheetTools[] = {
    {"ID_Couper", "Couper", Lift::No, Reach::Workbook,
     [](GroupWindowContent& a, Control&, sheet::Workbook&, ui::Tool&) { a.WarnLockedCut(); }},
    {"ID_Copier", "Copier", Lift::No, Reach::Workbook,
     [](GroupWindowContent&, Control& c, sheet::Workbook&, ui::Tool&) { c.Clipboard().EditCopy(); }},
    {"ID_Coller", "Coller", Lift::No, Reach::Workbook,
     [](GroupWindowContent& a, Control&, sheet::Workbook&, ui::Tool&) { a.PasteSpecial(); }},
    {"ID_Erase", "Effacer tout", Lift::No, Reach::Workbook,
     [](GroupWindowContent& a, Control&, sheet::Workbook&, ui::Tool&) { a.WarnLockedErase(); }},
    {"ID_Bold", "Gras", Lift::Yes, Reach::Look,
     [](GroupWindowContent&, Control&, sheet::Workbook& b, ui::Tool& t) {
         Style(b, t, &sheet::FontChange::bold);
     }},
    {"ID_Italic", "Italique", Lift::Yes, Reach::Look,
     [](GroupWindowContent&, Control&, sheet::Workbook& b, ui::Tool& t) {
         Style(b, t, &sheet::FontChange::italic);
     }},
    {"ID_Underline", "Souligné", Lift::Yes, Reach::Look,
     [](GroupWindowContent&, Control&, sheet::Workbook& b, ui::Tool& t) {
         Style(b, t, &sheet::FontChange::underline);
     }},
    {"ID_Filling", "Remplissage", Lift::Yes, Reach::Look,
     [](GroupWindowContent&, Control& c, sheet::Workbook&, ui::Tool&) { c.Dialogs().PatternDialog(); }},
    {"ID_CharColor", "Couleur de caractères", Lift::Yes, Reach::Look,
     [](GroupWindowContent&, Control& c, sheet::Workbook&, ui::Tool&) { c.Dialogs().FontDialog(); }},
    {"ID_InsertRows", "Insèrer lignes", Lift::Yes, Reach::Workbook,
     [](GroupWindowContent&, Control&, sheet::Workbook& b, ui::Tool&) { Whole(b, true, true); }},
    {"ID_InsertCols", "Insèrer colonnes", Lift::Yes, Reach::Workbook,
     [](GroupWindowContent&, Control&, sheet::Workbook& b, ui::Tool&) { Whole(b, false, true); }},
    {"ID_RemoveRows", "Détruire lignes", Lift::Yes, Reach::Workbook,
     [](GroupWindowContent&, Control&, sheet::Workbook& b, ui::Tool&) { Whole(b, true, false); }},
    {"ID_RemoveCols", "Détruire colonnes", Lift::Yes, Reach::Workbook,
     [](GroupWindowContent&, Control&, sheet::Workbook& b, ui::Tool&) { Whole(b, false, false); }},
    {"ID_Hauteurdeligne...", "Ajuster hauteur de lignes", Lift::Yes, Reach::Look,
     [](GroupWindowContent&, Control& c, sheet::Workbook&, ui::Tool&) { c.Dialogs().RowHeightDialog(); }},
    {"ID_Largeurdescolonnes...", "Ajuster largeur de colonnes", Lift::Yes, Reach::Look,
     [](GroupWindowContent&, Control& c, sheet::Workbook&, ui::Tool&) { c.Dialogs().ColumnWidthDialog(); }},
    {"ID_CellsProtection", "Protection des cellules", Lift::Yes, Reach::Look,
     [](GroupWindowContent&, Control& c, sheet::Workbook&, ui::Tool&) { c.Dialogs().ProtectionDialog(); }},
    {"ID_Alignment", "Alignement", Lift::Yes, Reach::Look,
     [](GroupWindowContent&, Control& c, sheet::Workbook&, ui::Tool&) { c.Dialogs().AlignmentDialog(); }},
    {"ID_AlignLeft", "Aligner à gauche", Lift::Yes, Reach::Look,
     [](GroupWindowContent&, Control&, sheet::Workbook& b, ui::Tool&) { Align(b, 2); }},
    {"ID_Center", "Centrer", Lift::Yes, Reach::Look,
     [](GroupWindowContent&, Control&, sheet::Workbook& b, ui::Tool&) { Align(b, 3); }},
    {"ID_AlignRight", "Aligner à droite", Lift::Yes, Reach::Look,
     [](GroupWindowContent&, Control&, sheet::Workbook& b, ui::Tool&) { Align(b, 4); }},
    {"ID_Fusionneretcentrer", "Fusionner et centrer", Lift::Yes, Reach::Look,
     [](GroupWindowContent&, Control&, sheet::Workbook& b, ui::Tool&) { Align(b, 7); }},
    {"ID_NumberFormat", "Format nombre", Lift::Yes, Reach::Look,
     [](GroupWindowContent&, Control& c, sheet::Workbook&, ui::Tool&) {
         c.Dialogs().NumberFormatDialog();
         c.update();
     }},
    {"ID_Border", "Format bordure", Lift::Yes, Reach::Look,
     [](GroupWindowContent&, Control& c, sheet::Workbook&, ui::Tool&) {
         c.Dialogs().BorderDialog();
         c.update();
     }},
    {"ID_PrintArea", "Zone d'impression", Lift::No, Reach::Workbook,
     [](GroupWindowContent&, Control&, sheet::Workbook& b, ui::Tool&) {
         // The print area is taken from the selection as a reference text, so the user must select
         // the cells before using the tool.
         b.Print().SetPrintArea(b.Selections().SelectionReference());
     }},
    {"ID_PrintPreview", "", Lift::No, Reach::Workbook,
     [](GroupWindowContent&, Control& c, sheet::Workbook&, ui::Tool&) { c.Dialogs().PrintPreviewDialog(); }},
    {"ID_Print", "", Lift::No, Reach::Workbook,
     [](GroupWindowContent&, Control& c, sheet::Workbook&, ui::Tool&) {
         c.Dialogs().PrintDialog(ui::ThePrinter());
     }},
    {"ID_PageSetup", "", Lift::No, Reach::Workbook,
     [](GroupWindowContent&, Control& c, sheet::Workbook&, ui::Tool&) { c.Dialogs().PageSetupDialog(); }},
};

// The tools enabled on the quantities sheet of a calculation group, and nowhere else but for the
// few of kAlwaysAvailable.
const char* const kQuantityTools[] = {
    "ID_Size", "ID_Font", "ID_PrintArea", "ID_PrintPreview", "ID_Print", "ID_PageSetup", "ID_Couper", "ID_Copier",
    "ID_Coller", "ID_Erase", "ID_Bold", "ID_Italic", "ID_Underline", "ID_Filling", "ID_CharColor", "ID_InsertRows",
    "ID_InsertCols", "ID_RemoveRows", "ID_RemoveCols", "ID_Hauteurdeligne...", "ID_Largeurdescolonnes...",
    "ID_CellsProtection", "ID_GridSettings", "ID_FindReplace", "ID_PasteName", "ID_WriteVar", "ID_UnitQtyShown",
    "ID_Alignment", "ID_AlignLeft", "ID_Center", "ID_AlignRight", "ID_Fusionneretcentrer", "ID_NumberFormat",
    "ID_Border", "ID_InsertCheckBox", "ID_InsertListBox"};
// SheetToolStates applies this list when the quantities sheet is not the active one, and even then
// these tools need a group shown and a base that is not empty.
const char* const kAlwaysAvailable[] = {"ID_KillArticles", "ID_PrintArea", "ID_PrintPreview", "ID_Print",
                                        "ID_PageSetup", "ID_Copier", "ID_Coller"};

// Exact, case-sensitive match on the id. Null means the tool has no operation here, as for ID_Font
// or ID_FindReplace, which kQuantityTools enables but the table does not hold. The pointer refers
// to the static table and stays valid.
const SheetToolDef* FindSheetTool(const QString& id) {
    for (const SheetToolDef& t : kSheetTools)
        if (id == QLatin1String(t.id))
            return &t;
    return nullptr;
}

} // namespace

// The ids come from the table itself, so a row added there is listed without a change here.
QStringList GroupWindowContent::SheetToolIds() {
    QStringList ids;
    for (const SheetToolDef& t : kSheetTools)
        ids << QString::fromLatin1(t.id);
    return ids;
}

// Works from the context alone, without touching the window. The map is filled in layers where a
// later write replaces an earlier one, so the order of the steps below matters.
std::map<QString, bool> GroupWindowContent::SheetToolStates(const SheetToolContext& c) {
    std::map<QString, bool> states;
    // The two conditions differ: `available` asks for a base that is not empty, while `quantities`
    // does not look at the base but needs a calculation group with its quantities sheet active.
    const bool available = c.groupShown && !c.baseEmpty;
    const bool quantities = c.calculation && c.quantitiesActive && c.groupShown;
    // Disabled tools get an entry too: UpdateSheetTools sets only the ids found in the map, so an
    // id left out would keep its previous state on the toolbar.
    for (const char* id : kQuantityTools)
        states[QString::fromLatin1(id)] = quantities;
    // ID_KillArticles is not in kQuantityTools, so it needs its own false here; that value stands
    // while the quantities sheet is active.
    states[QStringLiteral("ID_KillArticles")] = false;
    states[QStringLiteral("ID_CalcEditor")] = c.calculation && c.mode == ListGroupMatrix::ModeEdit;
    // Overrides some of the values set above. For a simple group shown in a base that is not
    // empty, ID_Copier goes from false to true here, while ID_Bold stays false.
    if (!quantities)
        for (const char* id : kAlwaysAvailable)
            states[QString::fromLatin1(id)] = available;
    return states;
}

void GroupWindowContent::UpdateSheetTools(bool NoGroup) {
    // The caption kNoBranchGroup counts as no group whatever the caller passed; the parameter can
    // be turned to true here but never back to false.
    if (window_.Label4->Caption() == kNoBranchGroup)
        NoGroup = true;
    sheet::Workbook& book = ContentBook();
    const SheetToolContext context{state_.SharedModeEdit, state_.IntelliGroup,
                                   state_.IntelliGroup && book.Sheet() != ArticleSheet(), !NoGroup,
                                   state_.EmptyDatabase};
    // Every click of a sheet tool comes here: the states of each of the few contexts are worked
    // out once.
    static std::map<int, std::vector<std::pair<QString, bool>>> statesOf;
    // Packs the context into one number: the four flags add up to 30 at most, below the 32 that
    // one step of `mode` adds, so two contexts can't share a key. Mode 1 with a calculation group,
    // its quantities sheet, a group shown and a base not empty gives 32 + 16 + 8 + 4 = 60. A field
    // added to SheetToolContext must enter the key as well, or contexts that differ would share
    // their states.
    const int key = context.mode * 32 + int(context.calculation) * 16 + int(context.quantitiesActive) * 8 +
                    int(context.groupShown) * 4 + int(context.baseEmpty) * 2;
    auto it = statesOf.find(key);
    if (it == statesOf.end()) {
        std::vector<std::pair<QString, bool>> states;
        // HasCommand is asked when a context is first met and its answer is kept in the static
        // map, shared by all windows until the program ends. A tool without a command is stored as
        // disabled.
        for (const auto& [id, enabled] : SheetToolStates(context))
            states.emplace_back(id, enabled && ListGroupMatrix::HasCommand(id));
        it = statesOf.emplace(key, std::move(states)).first;
    }
    ui::ToolBarsControl& bars = *window_.SSActiveToolBars1;
    for (const auto& [id, enabled] : it->second)
        bars.SetEnabled(id, enabled);
}

// Runs one tool of the table: refuse what can't apply, record the undo point, lift the protection
// if needed, operate, restore the protection, then refresh the tools and return the focus. An id
// that is not in the table does nothing and leaves the undo point alone.
void GroupWindowContent::RunSheetTool(const QString& id) {
    const SheetToolDef* tool = FindSheetTool(id);
    if (!tool)
        return;
    Control& control = *window_.F1BookGROUP[1];
    sheet::Workbook& book = ContentBook();
    const bool rowHeight = id == QLatin1String("ID_Hauteurdeligne...");
    const bool colWidth = id == QLatin1String("ID_Largeurdescolonnes...");
    // This test comes before SetUndoPoint, so a refused command leaves the previous undo point in
    // place. Only the first range of the selection is looked at.
    if ((rowHeight || colWidth) && !book.Selections().Selection().empty()) {
        const sheet::Range r = book.Selections().Selection().front();
        const bool wholeColumns = r.row1 == 1 && r.row2 == sheet::kMaxRows;
        const bool wholeRows = r.col1 == 1 && r.col2 == sheet::kMaxCols;
        // A height can't be set on whole columns nor a width on whole rows. Columns 2 to 3
        // selected from row 1 to kMaxRows refuse the row height but accept the column width.
        if ((rowHeight && wholeColumns) || (colWidth && wholeRows)) {
            ui::MsgBox(T("Affectation impossible à la sélection !"), ui::vbExclamation);
            FocusContentSheet();
            return;
        }
    }
    // Must come before the protection is lifted and the operation runs, so that the undo point
    // holds the state from before the tool.
    SetUndoPoint(T(tool->undoLabel), tool->reach == Reach::Look);
    // The sheet number and its protection are read once, before the operation, so that the
    // restoring below reaches the same sheet even if another one has become active.
    const int sheet = book.Sheet();
    const bool wasProtected = book.Protection().Protected(sheet);
    try {
        if (tool->lift == Lift::Yes)
            book.Protection().SetProtected(false, sheet);
        tool->operation(*this, control, book, window_.SSActiveToolBars1->Tools(id));
    } catch (const basic::Error& e) {
        // The error goes no further than the log, so the protection is put back below even when
        // the operation failed halfway. WarnLockedCut, WarnLockedErase and PasteSpecial catch
        // their own errors first, to tell the user.
        qCDebug(lcBases) << "group window: the sheet tool" << id << "failed:" << e.what();
    }
    book.Protection().SetProtected(wasProtected, sheet);
    if (id == QLatin1String("ID_Print") || id == QLatin1String("ID_PrintPreview") || id == QLatin1String("ID_PageSetup"))
        for (Control* c : window_.F1BookGROUP)
            c->raise();
    // Set for any tool that gets this far, including copy and print and those whose operation
    // failed.
    state_.BooklWasChanged = true;
    RefreshSheetTools();
    FocusContentSheet();
}

// Performs the cut, in spite of its name: the warning appears only when the engine throws. The
// cells are not tested beforehand, which is why RunSheetTool must leave the protection on.
void GroupWindowContent::WarnLockedCut() {
    try {
        window_.F1BookGROUP[1]->Clipboard().EditCut();
    } catch (const basic::Error&) {
        ui::MsgBox(T("Vous ne pouvez couper les données présentes dans des cellules verrouillées."), ui::vbExclamation);
    }
}

// Clears the selected ranges one after the other and warns if the engine throws. The loop ends at
// the range that is refused; ranges cleared before it stay cleared, and the undo point
// RunSheetTool took beforehand covers them.
void GroupWindowContent::WarnLockedErase() {
    sheet::Workbook& book = ContentBook();
    try {
        for (const sheet::Range& r : book.Selections().Selection())
            book.Ranges().ClearCells(0, r, sheet::ClearKind::All, true);
    } catch (const basic::Error&) {
        ui::MsgBox(T("Vous ne pouvez effacer les données présentes dans des cellules verrouillées."), ui::vbExclamation);
    }
}

// Chooses the kind of paste by the sheet: the quantities sheet of a calculation group asks the
// user through a dialog, the article sheet pastes without asking. Both share the one catch, so a
// refusal gives the same message.
void GroupWindowContent::PasteSpecial() {
    Control& control = *window_.F1BookGROUP[1];
    sheet::Workbook& book = ContentBook();
    try {
        if (state_.IntelliGroup && book.Sheet() != ArticleSheet()) {
            // The dialog's choice is read from this global, so it is emptied first: a choice left
            // from an earlier use can't be taken for the answer when the user picks nothing.
            DialogText2.clear();
            DialogText3.clear();
            {
                ::PasteSpecial dialog(&window_);
                ui::ShowModal(dialog, window_);
            }
            // No value means no kind was chosen, and then nothing is pasted. The text is converted
            // before the global is cleared again.
            const std::optional<sheet::CopyKind> kind = ::PasteSpecial::ChosenKind(DialogText2);
            DialogText2.clear();
            if (kind) {
                // The engine's copy carries the formulas with their own references; those to
                // another workbook are dropped as they are pasted.
                book.Calc().SetAutoRecalc(true);
                control.Clipboard().EditPasteSpecial(*kind);
            }
            return;
        }
        // While a cell is being edited the ordinary paste is used; otherwise the clipboard goes
        // into the selected cells as formulas and values.
        if (CellEditInProgress_)
            control.Clipboard().EditPaste();
        else
            // The article rows keep their own formats.
            control.Clipboard().EditPasteSpecial(sheet::CopyKind::FormulasAndValues);
    } catch (const basic::Error&) {
        ui::MsgBox(T("Vous ne pouvez coller des données dans des cellules verrouillées."), ui::vbExclamation);
    }
}

// RunSheetTool ends here, also after its refusal message, so that the keyboard goes back to the
// sheet from the toolbar or the message box.
void GroupWindowContent::FocusContentSheet() {
    window_.ReinitTimer10();
    window_.F1BookGROUP[1]->setFocus();
}
