// The guards that the edits of the environment ask first (the rate sheets locked for a quotation,
// the cells whose protection is fixed) and the pick list laid over the cells that take a time unit
// or a currency instead of free typing.
#include "quotewin/environment/PosteEnvironment.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Localize.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/Log.h"
#include "quotewin/environment/EnvironCellMap.h"
#include "quotewin/environment/TimeUnits.h"
#include "quotewin/shell/Poste.h"

#include <QScopeGuard>
#include <cmath>

namespace {

namespace map = EnvironCellMap;
constexpr int kMasterCurrencyRow = 4, kMasterCurrencyCol = 2;

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// Both ends count: with 5 and 8 as limits, 5 and 8 themselves are within.
bool Within(int value, int first, int last) {
    return value >= first && value <= last;
}

// The cells of the pick list: the unit and currency of a labour rate, and the master currency.
bool LabourListCell(int sheet, int row, int col) {
    // The first entry row is left out, so the list is offered from the row after it.
    return sheet == map::LabourSheet && Within(row, map::FirstEntryRow + 1, map::LastEntryRow) &&
           (col == map::LabourUnitCol || col == map::LabourCurrencyCol);
}
bool MasterCurrencyCell(int sheet, int row, int col) {
    return sheet == map::CurrencySheet && row == kMasterCurrencyRow && col == kMasterCurrencyCol;
}

// The label of a labour row without the units in square brackets that lead it (up to three).
QString BareLabel(QString text) {
    // Each pass drops the text up to and including the first closing bracket: "[a] [b] Pose"
    // becomes "[b] Pose", then "Pose", and the loop stops there because no bracket is left.
    for (int i = 0; i < 3 && text.contains(u']'); ++i)
        text = basic::Trim(text.mid(text.indexOf(u']') + 1));
    return text;
}

} // namespace

// True means refused. An empty refusal text is the sign that the sheet is open, and the quiet form
// gives the same answer without the message box.
bool PosteEnvironment::CheckRateSheetLocked(bool quiet) {
    const QString refusal = EnvironmentCommands::RateLockText(Book().Sheet(), Commands().Locks());
    if (refusal.isEmpty())
        return false;
    if (!quiet)
        ui::MsgBox(refusal, ui::vbCritical, T("Accès interdit"));
    return true;
}

// True means that the selection may not be edited, and having no selection counts as refused too.
// Only the first selected range is judged.
bool PosteEnvironment::CheckEnvironSelectionEditable() {
    const sheet::Workbook& book = Book();
    if (book.Selections().Selection().empty())
        return true;
    const sheet::Range sel = book.Selections().Selection().front();
    // A range can be held from its far corner: one running from row 9, column 5 to row 4, column 2
    // is judged as rows 4 to 9, columns 2 to 5.
    const sheet::Range ordered{std::min(sel.row1, sel.row2), std::min(sel.col1, sel.col2),
                               std::max(sel.row1, sel.row2), std::max(sel.col1, sel.col2)};
    // The zones alone: the locks of the rate sheets refuse the command itself, not the tool.
    return EnvironmentCommands::CellCommandVerdict(book.Sheet(), ordered, book.Col(), window_.PVMode,
                                                   EnvironmentCommands::CellCommand::Protect, {})
               .kind != EnvironmentCommands::CommandVerdict::Allowed;
}

void PosteEnvironment::ShowTimeUnitCombo() {
    ui::ComboBox* combo = window_.Combo1;
    if (!combo)
        return;
    // Asked quietly, because merely standing on a cell of a locked sheet should hide the list, not
    // raise a message.
    if (CheckRateSheetLocked(true)) {
        combo->setVisible(false);
        window_.FocusViewControl();
        return;
    }
    const sheet::Workbook& book = Book();
    const int s = book.Sheet(), r = book.Row(), c = book.Col();
    if (!LabourListCell(s, r, c) && !MasterCurrencyCell(s, r, c)) {
        combo->setVisible(false);
        return;
    }
    auto* grid = qobject_cast<ui::SheetControl*>(window_.F1Book1(1));
    if (!grid)
        return;
    bool visible = false;
    const QRect cell = grid->View().CellRectangle(r, c, &visible);
    if (!visible)
        return;
    // While this flag is up Combo1_Click ignores the list, so filling it is not taken for a pick
    // by the user. The scope guard lowers it on every way out.
    ComboFilling = true;
    const auto filled = qScopeGuard([this] { ComboFilling = false; });
    // Under the cell, from the cell's left.
    const QPoint at =
        grid->geometry().topLeft() + ui::ToPixels(QPoint(cell.left(), cell.top() + cell.height() + 50));
    combo->move(at);
    combo->Clear();
    // The sheet is tested along with the column, since the master currency cell also comes here
    // and must get the currency codes.
    if (c == map::LabourUnitCol && s == map::LabourSheet) {
        for (const TimeUnits::Unit& unit : TimeUnits::kUnits)
            combo->AddItem(T(unit.name));
    } else if (const QuotationSlot* slot = window_.OwnSlot()) {
        // Lines count from 1, so entry 0 is passed over. Requiring three characters keeps blank
        // lines out of the list.
        for (int line = 1; line <= 99; ++line) {
            const QString code = basic::Trim(slot->CurrencyCodes[size_t(line)]);
            if (code.size() == 3)
                combo->AddItem(code.toUpper());
        }
    }
    // The cell's value chosen, when the list holds it.
    const QString current = book.TextSRC(s, r, c);
    combo->SetListIndex(combo->FindItem(basic::Trim(current)));
    // The starting text counts as the pick: leaving the list untouched then compares equal to the
    // cell and writes nothing.
    ComboPickedText = combo->Text();
    combo->setVisible(true);
    combo->raise();
}

// Remembers the cell the list was opened for, since Combo1_LostFocus writes to that cell and not
// to the one current by then. A labour row is accepted here in whatever column; the column is
// checked when the list is left.
void PosteEnvironment::Combo1_GotFocus() {
    const sheet::Workbook& book = Book();
    const int s = book.Sheet(), r = book.Row(), c = book.Col();
    if ((s == map::LabourSheet && Within(r, map::FirstEntryRow + 1, map::LastEntryRow)) ||
        MasterCurrencyCell(s, r, c)) {
        ComboCellRow = r;
        ComboCellColumn = c;
    }
}

void PosteEnvironment::Combo1_Click() {
    if (!ComboFilling && window_.Combo1)
        ComboPickedText = window_.Combo1->Text();
}

void PosteEnvironment::Combo1_KeyDown(int& keyCode, int /*shift*/) {
    ui::ComboBox* combo = window_.Combo1;
    if (!combo)
        return;
    // Enter only settles the pick and moves the focus; the writing is left to Combo1_LostFocus.
    if (keyCode == 13) {
        ComboPickedText = combo->Text();
        window_.FocusViewControl();
    } else if (keyCode == 27) {
        // Escape puts the cell's value back: leaving the list then writes nothing.
        const QString current = basic::Trim(Book().ActiveCellText());
        combo->SetListIndex(combo->FindItem(current));
        ComboPickedText = current;
        window_.FocusViewControl();
    }
}

// Carries out the pick on the remembered cell. A labour pick rewrites the rate through
// WriteLabourRate and is undone if that fails; a master currency pick must be a code of the
// quotation and be confirmed first.
void PosteEnvironment::Combo1_LostFocus() {
    ui::ComboBox* combo = window_.Combo1;
    if (!combo)
        return;
    sheet::Workbook& book = Book();
    const int s = book.Sheet();
    const QString pick = basic::Trim(ComboPickedText);
    if (LabourListCell(s, ComboCellRow, ComboCellColumn)) {
        const int r = ComboCellRow, c = ComboCellColumn;
        const QString old = book.TextSRC(s, r, c);
        // Case is ignored, so picking "EUR" over "eur" changes nothing.
        if (!pick.isEmpty() && pick.compare(basic::Trim(old), Qt::CaseInsensitive) != 0) {
            combo->setEnabled(false);
            const auto enabled = qScopeGuard([combo] { combo->setEnabled(true); });
            // Read before the rate is written, because the label is needed both to build the new
            // one and to put back after a failure.
            const QString label = BareLabel(book.TextSRC(s, r, map::LabourLabelCol));
            book.SetTextSRC(s, r, c, pick);
            const bool unitPicked = c == map::LabourUnitCol;
            QString unit, currency;
            double hours = 0;
            if (unitPicked) {
                // A new unit brings its own default hours, and a row without a currency takes the
                // master one, so that the rate is written with both.
                hours = TimeUnits::DefaultHours(pick);
                if (basic::Trim(book.TextSRC(s, r, map::LabourCurrencyCol)).isEmpty())
                    book.SetTextSRC(s, r, map::LabourCurrencyCol, window_.MasterMoney);
                unit = pick;
                currency = book.TextSRC(s, r, map::LabourCurrencyCol).toUpper();
            } else {
                unit = basic::Trim(book.TextSRC(s, r, map::LabourUnitCol));
                currency = pick.toUpper();
                // A new currency leaves the unit and its hours as the row has them.
                hours = book.NumberSRC(s, r, map::LabourHoursCol);
            }
            int16_t failed = 0;
            double inBase = 0;
            // The unit travels inside the label: unit "x" and label "Pose" are passed as "[x]
            // Pose". The call reports through its first and last arguments, which are read just
            // below.
            WriteLabourRate(failed,
                            int32_t(std::lround(basic::Val(book.TextSRC(s, r, map::LabourNumberCol)))),
                            QStringLiteral("[") + unit + QStringLiteral("] ") + label, currency,
                            book.NumberSRC(s, r, map::LabourRateCol), hours, inBase);
            // On failure the picked cell gets its old text back and the label returns without its
            // unit.
            if (failed != 0) {
                book.SetTextSRC(s, r, c, old);
                book.SetTextSRC(s, r, map::LabourLabelCol, label);
            } else {
                // The computed amount is stored only once the rate is accepted. The hours are
                // written only for a unit pick, since otherwise they came from that very cell.
                book.SetNumberSRC(s, r, map::LabourInBaseCol, inBase);
                if (unitPicked)
                    book.SetNumberSRC(s, r, map::LabourHoursCol, hours);
            }
        }
    } else if (MasterCurrencyCell(s, ComboCellRow, ComboCellColumn) && !pick.isEmpty()) {
        const QuotationSlot* slot = window_.OwnSlot();
        // Without a slot the loop never runs, so the currency is reported as not found.
        bool found = false;
        for (int line = 1; slot && line <= 99 && !found; ++line)
            found = basic::Trim(slot->CurrencyCodes[size_t(line)]).compare(pick, Qt::CaseInsensitive) == 0;
        const QString master = book.TextSRC(s, kMasterCurrencyRow, kMasterCurrencyCol);
        if (!found) {
            ui::MsgBox(T("Impossible de trouver la monnaie spécifiée dans la liste."), ui::vbCritical,
                       T("Monnaie introuvable"));
        } else if (pick.compare(master, Qt::CaseInsensitive) != 0) {
            combo->setEnabled(false);
            const auto enabled = qScopeGuard([combo] { combo->setEnabled(true); });
            const int answer =
                ui::MsgBox(T("Etes-vous certain de vouloir modifier la monnaie de référence de ") + master +
                               T(" en ") + pick + QStringLiteral(" ?"),
                           ui::vbYesNoCancel | ui::vbDefaultButton2 | ui::vbQuestion,
                           T("Modifier la monnaie de référence ?"));
            // No and Cancel both leave the master currency alone, and the second button is the
            // default, so a hasty Enter does not change it.
            if (answer == ui::vbYes)
                ChangeMasterCurrency(pick.toUpper());
        }
    }
    // Reached whether or not something was written, so the list does not stay over the grid after
    // a refusal.
    combo->setVisible(false);
    window_.SheetSelectionChanged(1);
}
