// The bill's format dialogs: each gated by where the user's format survives a rebuild, then the
// control's own dialog over the selection with the sheet's protection off while it is up.
#include "quotewin/bill/BillFormatCommands.h"

#include "quotewin/bill/PosteBill.h"
#include "quotewin/shell/PosteState.h"

#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/BillZones.h"
#include "quotewin/environment/EnvironGuards.h"
#include "quotewin/shell/Poste.h"

#include <cmath>
#include <optional>

namespace {

using namespace BillCells;

// A menu command first puts the selection and the bill's zone answer to its gate, and a refusal
// ends it with a message. Border, fill, number and protection then open the control's dialog
// directly on the selection. Font and alignment go through FormatDialog, which for designations
// lets the dialog work on one unlocked cell, reads the result and passes it to AssignFonts or
// ApplyAlignmentToSelection for the others. The gates sit in the menu commands alone; the methods
// that open the dialogs do not ask them.
QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// The cast gives null when the window's control is not a SheetControl, so callers test the result
// before use.
ui::SheetControl* BillGrid(Poste& window) {
    return qobject_cast<ui::SheetControl*>(window.F1Book1(0));
}

// A dialog of the bill control over its selection, the quotation marked modified first, with the
// sheet's protection off while it is up and back as it was afterwards whatever the dialog did.
template <typename Dialog> bool WithProtectionOff(Poste& window, sheet::Workbook& book, Dialog dialog) {
    ui::SheetControl* grid = BillGrid(window);
    if (!grid)
        return false;
    // The quotation is marked before the dialog opens, so it counts as modified even if the user
    // cancels.
    window.SetNeedToSave();
    window.SetNeedEnvirRefresh(true);
    EnvironGuards::ProtectionOff unprotected(book, true);
    return dialog(*grid);
}

// An empty selection answers false; otherwise the loop would accept it without having checked a
// range.
bool AllInColumn(const std::vector<sheet::Range>& selection, int col) {
    for (const sheet::Range& r : selection) {
        const sheet::Range o = BillZones::Ordered(r);
        if (o.col1 != col || o.col2 != col)
            return false;
    }
    return !selection.empty();
}

// Names are compared without regard to case and colours after Resolve, so two notations of one
// colour do not count as a change.
bool SameFont(const sheet::Workbook& book, const sheet::Font& a, const sheet::Font& b) {
    return a.name.compare(b.name, Qt::CaseInsensitive) == 0 && a.size20 == b.size20 && a.bold == b.bold &&
           a.italic == b.italic && a.underline == b.underline && a.strikeout == b.strikeout &&
           book.Formats().Resolve(a.color) == book.Formats().Resolve(b.color) && a.outline == b.outline && a.shadow == b.shadow;
}

// The selection and its active cell as they were, given back on every way out.
struct SelectionBack {
    sheet::Workbook& book;
    std::vector<sheet::Range> ranges;
    int row, col;
    // The state is copied on construction, but there is no destructor to give it back: a path that
    // has moved the selection must call Restore itself.
    explicit SelectionBack(sheet::Workbook& b) : book(b), ranges(b.Selections().Selection()), row(b.Row()), col(b.Col()) {}
    void Restore() {
        if (!ranges.empty())
            book.Selections().SetSelection(ranges);
        // The active cell is set after the ranges so that the saved cell has the last word, and is
        // held to at least row 1 and column 1.
        book.SetActiveCell(std::max(row, 1), std::max(col, 1));
    }
};

} // namespace

bool BillFormatCommands::GatePasses(Gate gate, const std::vector<sheet::Range>& selection, int zone) {
    if (selection.empty())
        return false;
    // Zone answer 1 opens every gate, and G2 accepts any answer other than 0. With answer 2, G2
    // passes at once while G1 and G3 still have to look at the columns.
    if (zone == 1 || (gate == Gate::G2 && zone != 0))
        return true;
    bool allFree = true;
    for (const sheet::Range& r : selection)
        allFree = allFree && BillZones::InFreeColumns(BillZones::Ordered(r));
    if (allFree)
        return true;
    // A selection wholly in the designation column with zone answer 0 therefore passes G3 and is
    // refused by G1 and G2.
    return gate == Gate::G3 && AllInColumn(selection, kDesignation);
}

// The names are the keys by which Passes finds its entry, so each must match the text its command
// passes. The table is built once, on the first call.
const std::vector<BillFormatCommands::GatedCommand>& BillFormatCommands::GatedCommands() {
    static const std::vector<GatedCommand> commands = {
        {"FontMnu_Click", Gate::G3, Refusal::R1},   {"AlignMnu_Click", Gate::G3, Refusal::R1},
        {"BorderMnu_Click", Gate::G1, Refusal::R1}, {"FillMnu_Click", Gate::G2, Refusal::R1},
        {"FmnNumberMnu_Click", Gate::G1, Refusal::R1}, {"ProtectMnu_Click", Gate::G1, Refusal::R2},
    };
    return commands;
}

void BillFormatCommands::ShowRefusal(Refusal refusal) {
    if (refusal == Refusal::R1) {
        ui::MsgBox(T("Cette fonction n'est pas applicable à la zone sélectionnée !"), ui::vbExclamation, QString());
        return;
    }
    ui::MsgBox(T("La protection des cellules de cette zone n'est pas accessible à l'utilisateur !") +
                   QStringLiteral("\r\r") +
                   T("Seule la zone libre se trouvant à partir de la colonne AA et la zone de commentaires peuvent être "
                     "affectées par cette fonction."),
               ui::vbExclamation, T("Zone protègée"));
}

namespace {

// The gate of a command on the bill's selection; false after its refusal and the focus back.
bool Passes(Poste& window, const char* command) {
    // A command name that is not in the table is refused without any message.
    PosteBill& bill = window.Bill();
    for (const BillFormatCommands::GatedCommand& c : BillFormatCommands::GatedCommands()) {
        if (qstrcmp(c.name, command) != 0)
            continue;
        if (BillFormatCommands::GatePasses(c.gate, bill.Book().Selections().Selection(), bill.InFreeArea()))
            return true;
        BillFormatCommands::ShowRefusal(c.refusal);
        // The focus is handed back here after R1 only; after R2 the command simply ends.
        if (c.refusal == BillFormatCommands::Refusal::R1)
            window.GiveFocusTOActiveControl();
        return false;
    }
    return false;
}

} // namespace

// The face, font and size shown on the format bar are read again after the dialog, and the focus
// goes back last.
void BillFormatCommands::FontMnu_Click() {
    state_.Journal(QStringLiteral("FontMnu_Click()"));
    if (!Passes(window_, "FontMnu_Click"))
        return;
    Police();
    UpdateFace();
    UpdateCBOFontAndSize();
    window_.GiveFocusTOActiveControl();
}

void BillFormatCommands::AlignMnu_Click() {
    state_.Journal(QStringLiteral("AlignMnu_Click()"));
    if (!Passes(window_, "AlignMnu_Click"))
        return;
    Alignement();
    UpdateAlignButtons();
    window_.GiveFocusTOActiveControl();
}

void BillFormatCommands::Police() {
    FormatDialog(true);
}

void BillFormatCommands::Alignement() {
    FormatDialog(false);
}

// Font and alignment share this path: decide whether the selection is designations, show the
// dialog, compare before and after, then spread the result if there is one to spread.
void BillFormatCommands::FormatDialog(bool font) {
    PosteBill& bill = window_.Bill();
    sheet::Workbook& book = bill.Book();
    ui::SheetControl* grid = BillGrid(window_);
    if (!grid || book.Selections().Selection().empty())
        return;
    window_.SetNeedToSave();
    window_.SetNeedEnvirRefresh(true);
    const int zone = bill.InFreeArea();
    // All three conditions are needed for the designation path. Any other selection is formatted
    // by the dialog itself, except with zone answer 2, which ends in a warning.
    const bool designation = book.Sheet() == EditionSheet && AllInColumn(book.Selections().Selection(), kDesignation) && zone == 0;
    if (!designation && zone == 2) {
        Wendrix::WarnSelectionOverlapsTotals();
        grid->update();
        return;
    }
    SelectionBack before(book);
    std::optional<RecallGuard> recall;
    if (designation) {
        // The dialog shows the first designation that may change; with none there is nothing to do.
        recall.emplace(state_.RunningRecall);
        const sheet::Range sel = BillZones::Ordered(book.Selections().Selection().front());
        // The search stops at the last used row. For a selection of 10 to 14 with rows 10 and 11
        // locked, the dialog opens on row 12.
        const int last = std::min(sel.row2, book.LastUsedRow(EditionSheet));
        int row = std::max(sel.row1, 1);
        while (row <= last && book.Formats().LockedSRC(EditionSheet, row, kDesignation))
            ++row;
        // The selection has not been moved yet, so this return has nothing to restore.
        if (row > last)
            return;
        book.Selections().SetSelection(row, kDesignation, row, kDesignation);
        book.SetActiveCell(row, kDesignation);
    }
    bool changed = false;
    {
        // The inner block ends the guard before the selection is restored and the choice is
        // spread, so protection is off only around the dialog.
        EnvironGuards::ProtectionOff unprotected(book, true);
        if (font) {
            // What the dialog returns is not used; a change is detected by comparing the font
            // before and after it.
            const sheet::Font was = book.Formats().GetFont();
            grid->Dialogs().FontDialog();
            changed = !SameFont(book, was, book.Formats().GetFont());
        } else {
            const sheet::Alignment was = book.Formats().GetAlignment();
            grid->Dialogs().AlignmentDialog();
            changed = !(was == book.Formats().GetAlignment());
        }
    }
    // Outside the designation column the dialog has already formatted the whole selection, so only
    // a repaint remains. An unchanged designation just gets its selection back.
    if (!changed || !designation) {
        if (designation)
            before.Restore();
        grid->update();
        return;
    }
    // What the dialog left on the cell goes to every unlocked designation of the selection.
    const sheet::Font chosen = book.Formats().GetFont();
    // Font and alignment are both read while the dialog's single cell is still selected; after
    // Restore they would be read from the user's own selection.
    const sheet::Alignment aligned = book.Formats().GetAlignment();
    before.Restore();
    // Kind 5 carries the whole font, with the size in whole points: 210 twentieths are passed as
    // 11.
    if (font)
        AssignFonts(chosen.name, int(std::lround(chosen.size20 / 20.0)), chosen.bold, chosen.italic,
                    chosen.underline, chosen.strikeout, book.Formats().Resolve(chosen.color), chosen.outline, chosen.shadow, 5);
    else
        ApplyAlignmentToSelection(aligned.horizontal, true, aligned.vertical, aligned.orientation);
    grid->update();
}

void BillFormatCommands::BorderMnu_Click() {
    state_.Journal(QStringLiteral("BorderMnu_Click()"));
    if (Passes(window_, "BorderMnu_Click"))
        WithProtectionOff(window_, window_.Bill().Book(), [](ui::SheetControl& grid) { return grid.Dialogs().BorderDialog(); });
}

void BillFormatCommands::FillMnu_Click() {
    state_.Journal(QStringLiteral("FillMnu_Click()"));
    // Fill has the G2 gate, so unlike border it is let through with zone answer 2 whatever the
    // columns.
    if (Passes(window_, "FillMnu_Click"))
        WithProtectionOff(window_, window_.Bill().Book(), [](ui::SheetControl& grid) { return grid.Dialogs().PatternDialog(); });
}

void BillFormatCommands::FmnNumberMnu_Click() {
    state_.Journal(QStringLiteral("FmnNumberMnu_Click()"));
    if (Passes(window_, "FmnNumberMnu_Click"))
        FormatNomber();
}

// Called directly, this opens the number dialog with no gate; the menu command above asks first.
void BillFormatCommands::FormatNomber() {
    WithProtectionOff(window_, window_.Bill().Book(), [](ui::SheetControl& grid) { return grid.Dialogs().NumberFormatDialog(); });
}

// G1 turns away the designation column when the zone answer is 0, so this menu does not reach
// there the lock flags by which Propagate chooses its cells.
void BillFormatCommands::ProtectMnu_Click() {
    state_.Journal(QStringLiteral("ProtectMnu_Click()"));
    if (Passes(window_, "ProtectMnu_Click"))
        ProtectCell();
}

void BillFormatCommands::ProtectCell() {
    WithProtectionOff(window_, window_.Bill().Book(), [](ui::SheetControl& grid) { return grid.Dialogs().ProtectionDialog(); });
}
