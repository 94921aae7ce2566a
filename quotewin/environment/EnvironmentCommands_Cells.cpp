// The cell commands of view E (copy, cut, paste, clear, sort, insert, delete, cell protection,
// paste a name) and the one verdict they all ask first: which sheets and cells the program
// maintains, and which rate sheets are locked for the quotation.
#include "quotewin/environment/EnvironmentCommands.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/PasteSpecial.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/Log.h"
#include "quotewin/environment/EnvironCellMap.h"
#include "quotewin/environment/EnvironGuards.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"

#include <QScopeGuard>
#include <algorithm>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

bool Within(int value, int first, int last) {
    return value >= first && value <= last;
}

// The sheets the user shapes freely: the two calculation sheets and the free sheets.
bool DesignSheet(int sheetNumber) {
    return sheetNumber == 1 || sheetNumber == 2 || Within(sheetNumber, 20, 37);
}

sheet::Range Ordered(const sheet::Range& r) {
    return {std::min(r.row1, r.row2), std::min(r.col1, r.col2), std::max(r.row1, r.row2),
            std::max(r.col1, r.col2)};
}

// Shows a refusal; true when the command must stop.
bool Refused(const EnvironmentCommands::CommandVerdict& verdict) {
    using Verdict = EnvironmentCommands::CommandVerdict;
    if (verdict.kind == Verdict::Refused)
        ui::MsgBox(verdict.text, verdict.icon, verdict.title);
    else if (verdict.kind == Verdict::Beep)
        ui::Beep();
    return verdict.kind == Verdict::Refused || verdict.kind == Verdict::Beep;
}

void Warn(const QString& text) {
    ui::MsgBox(text, ui::vbExclamation, QString());
}

constexpr int LabourSheet = 3;
constexpr int SupplySheet = 4;
constexpr int FirstKindRow = 4;
constexpr int LastKindRow = 103;
// The fill of the cells the user types into; its rendering is the engine's.
constexpr int32_t InputFill = -256;
constexpr int32_t LightGreen = 0xC0FFC0;

// The columns of a kind's row that its coefficient is computed from, on the labour and the supply
// sheets: the margin typed (I, G), the coefficient shown (J, H), the forced flag (O, M), the
// selling price (K, I) and the margin amount (L, J).
struct CoeffColumns {
    int margin, coeff, forced, price, amount;
};
constexpr CoeffColumns LabourColumns{9, 10, 15, 11, 12};
constexpr CoeffColumns SupplyColumns{7, 8, 13, 9, 10};

QString ColumnLetter(int col) {
    return sheet::ColumnLetters(col);
}

// A sheet name as a formula refers to it.
QString SheetReference(const QString& name) {
    return sheet::SheetNameNeedsNoQuotes(name)
               ? name
               : QLatin1Char('\'') + QString(name).replace(u'\'', QStringLiteral("''")) + QLatin1Char('\'');
}

// The row's coefficient computed again from its margin, as the environment sets it up.
void RestoreAutomaticCoefficient(sheet::Workbook& book, int sheetIndex, int row, const CoeffColumns& c) {
    const QString r = QString::number(row);
    const QString general = SheetReference(book.SheetName(2)) + QStringLiteral("!");
    const auto cell = [&](int col) { return ColumnLetter(col) + r; };
    book.SetNumberSRC(sheetIndex, row, c.margin, 100);
    book.Formats().FormatRange(sheetIndex, sheet::Range::Cell(row, c.margin), [&](sheet::CellFormat& f) {
        f.fill.pattern = 1;
        f.fill.foreground = book.Formats().MakeColor(InputFill);
    });
    book.SetFormulaSRC(sheetIndex, row, c.coeff,
                       QStringLiteral("IF(%1<>0,%2/%1,%3C10)").arg(cell(3), cell(c.price), general));
    book.Formats().FormatRange(sheetIndex, sheet::Range::Cell(row, c.coeff), [&](sheet::CellFormat& f) {
        f.fill.pattern = 1;
        f.fill.foreground = book.Formats().MakeColor(LightGreen);
        f.font.name = QStringLiteral("Arial");
        f.font.size20 = 200;
        f.font.color = book.Formats().MakeColor(0);
    });
    book.SetNumberSRC(sheetIndex, row, c.forced, 0);
    const QString amountColumn = ColumnLetter(c.amount);
    book.SetFormulaSRC(sheetIndex, row, c.price,
                       QStringLiteral("(%1*$%2$111)+%3").arg(cell(c.amount), amountColumn, cell(3)));
    // Just above 1, so that a coefficient of exactly 1 still leaves an amount.
    book.SetFormulaSRC(sheetIndex, row, c.amount,
                       QStringLiteral("%1*%2*(%3$C$10-1.0000001)").arg(cell(c.margin), cell(3), general));
}

} // namespace

PosteEnvironment& EnvironmentCommands::Env() {
    return window_.Environment();
}

QString EnvironmentCommands::RateLockText(int sheetNumber, const RateLocks& locks) {
    if (sheetNumber == LabourSheet && locks.labour)
        return T("L'accès aux types de main d'oeuvre a été verrouillé sur ce devis !");
    if (sheetNumber == SupplySheet && locks.supply)
        return T("L'accès aux types de fournitures a été verrouillé sur ce devis !");
    if (sheetNumber == EnvironCellMap::CurrencySheet && locks.currency)
        return T("L'accès à la définition des monnaies a été verrouillé sur ce devis !");
    return {};
}

EnvironmentCommands::RateLocks EnvironmentCommands::Locks() const {
    return {window_.WFKindIsLocked, window_.SPKindIsLocked, window_.CurrencyIsLocked};
}

EnvironmentCommands::CommandVerdict EnvironmentCommands::CellCommandVerdict(int s, const sheet::Range& sel,
                                                                      int activeCol, int mode,
                                                                      CellCommand command,
                                                                      const RateLocks& locks) {
    using Kind = CommandVerdict::Kind;
    if (command == CellCommand::Copy)
        return {};
    // A rate sheet locked for the quotation takes no change at all, whatever the command.
    if (const QString lock = RateLockText(s, locks); !lock.isEmpty())
        return {Kind::Refused, lock, ui::vbCritical, T("Accès interdit")};
    switch (command) {
    case CellCommand::Cut:
    case CellCommand::Paste: {
        // The kind sheets take only their coefficients from the clipboard.
        const bool outside =
            (s == SupplySheet && !Within(activeCol, 7, 8)) || (s == LabourSheet && !Within(activeCol, 9, 10));
        if (outside)
            return {Kind::Refused,
                    T(command == CellCommand::Cut ? "Impossible de couper directement dans cette colonne !"
                                                  : "Impossible de coller directement dans cette colonne !"),
                    ui::vbExclamation, T("Impossible de coller")};
        if (command == CellCommand::Paste && Within(s, 5, 19))
            return {Kind::Nothing, {}, 0, {}};
        return {};
    }
    case CellCommand::Insert:
    case CellCommand::Delete: {
        const QString lead = T(command == CellCommand::Insert ? "Il est impossible d'insèrer dans"
                                                              : "Il est impossible de détruire") +
                             QStringLiteral("\r");
        if (!DesignSheet(s))
            return {Kind::Refused, lead + T("cette feuille."), ui::vbExclamation, QString()};
        // The price summary of the second calculation sheet.
        if (s == EnvironCellMap::CalcSheet && sel.row1 < 12 && sel.col1 < 9)
            return {Kind::Refused, lead + T("cette zone."), ui::vbExclamation, QString()};
        return {};
    }
    case CellCommand::Protect: {
        bool refused = true;
        if (s == 1 || Within(s, 20, 37)) {
            refused = false;
        } else if (s == EnvironCellMap::CalcSheet) {
            const bool inside = (sel.row1 < 6 && sel.row2 < 6) ? false : sel.row1 < 12 && sel.col1 < 9;
            // The selling-price total C7 stays the user's to protect, but not in pricing mode 2.
            const bool c7 = sel == sheet::Range::Cell(7, 3);
            refused = mode == 2 ? inside : (c7 ? false : inside);
        } else if (s == LabourSheet || s == SupplySheet) {
            // The typed margins of the kinds keep their protection free.
            const int margins = s == LabourSheet ? LabourColumns.margin : SupplyColumns.margin;
            refused = !(sel.col1 == margins && sel.col2 == margins && sel.row1 >= FirstKindRow &&
                        sel.row2 <= LastKindRow);
        }
        if (refused)
            return {Kind::Refused,
                    T("Il est impossible de modifier les protections des cellules selectionnées."),
                    ui::vbExclamation, QString()};
        return {};
    }
    case CellCommand::PasteName:
        if (Within(s, 3, 19))
            return {Kind::Beep, {}, 0, {}};
        return {};
    default:
        return {};
    }
}

namespace {

// The verdict of a command on the environment's active sheet and selection.
EnvironmentCommands::CommandVerdict VerdictOn(const sheet::Workbook& book, int mode,
                                           EnvironmentCommands::CellCommand command,
                                           const EnvironmentCommands::RateLocks& locks) {
    const sheet::Range sel = book.Selections().Selection().empty()
                                 ? sheet::Range::Cell(book.Row(), book.Col())
                                 : Ordered(book.Selections().Selection().front());
    return EnvironmentCommands::CellCommandVerdict(book.Sheet(), sel, book.Col(), mode, command, locks);
}

} // namespace

void EnvironmentCommands::EC_Copy() {
    // A copy changes nothing: the quotation is not marked modified.
    Env().Control().Clipboard().EditCopy();
}

void EnvironmentCommands::EC_Cut() {
    sheet::Workbook& book = Env().Book();
    if (Refused(VerdictOn(book, window_.PVMode, CellCommand::Cut, Locks()))) {
        window_.EGiveFocusToGrid();
        return;
    }
    Env().MarkEnvironChanged(false);
    const int active = book.Sheet();
    const sheet::Range selection = Ordered(book.Selections().Selection().front());
    try {
        Env().Control().Clipboard().EditCut();
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "environment: the selection was not cut:" << e.what();
        Warn(T("Vous ne pouvez couper les données") + QStringLiteral("\r") + T("de cellules verrouillées."));
        return;
    }
    // The cut cells are the user's to fill again.
    book.Formats().FormatRange(active, selection, [](sheet::CellFormat& f) {
        f.locked = false;
        f.hidden = false;
    });
}

void EnvironmentCommands::EC_Paste() {
    sheet::Workbook& book = Env().Book();
    const CommandVerdict verdict = VerdictOn(book, window_.PVMode, CellCommand::Paste, Locks());
    if (Refused(verdict)) {
        window_.EGiveFocusToGrid();
        return;
    }
    Env().MarkEnvironChanged(false);
    const int active = book.Sheet();
    // On the kind sheets of the modes with coefficients only formulas and values are pasted: a
    // format or a whole cell would carry another row's protection and colours.
    const bool kindSheet = active == LabourSheet || active == SupplySheet;
    DialogText2 = !Within(active, 20, 37) && kindSheet && (window_.PVMode == 1 || window_.PVMode == 2)
                      ? QStringLiteral("LOCKENVIRON")
                      : QString();
    if (verdict.kind == CommandVerdict::Nothing)
        return;
    if (book.Selections().Selection().empty()) {
        window_.EGiveFocusToGrid();
        return;
    }
    DialogText3 = QStringLiteral("ALLOW");
    {
        PasteSpecial dialog(&window_);
        ui::ShowModal(dialog, window_);
    }
    const QString answer = DialogText2;
    // The protection is on again whichever way the paste ends.
    const auto protect = qScopeGuard([&book, active] { book.Protection().SetProtected(true, active); });
    struct Answer {
        const char* text;
        sheet::CopyKind kind;
    };
    static const Answer answers[] = {{"PasteAll", sheet::CopyKind::All},
                                     {"PasteFormulas", sheet::CopyKind::Formulas},
                                     {"PasteValues", sheet::CopyKind::Values},
                                     {"PasteFormat", sheet::CopyKind::Formats}};
    const bool general = answer == QLatin1String("PasteFromGeneralClip");
    const Answer* chosen = nullptr;
    for (const Answer& a : answers)
        if (answer == QLatin1String(a.text))
            chosen = &a;
    if (!general && !chosen) {
        window_.EGiveFocusToGrid();
        return;
    }
    try {
        // The engine's clipboard keeps the references to the workbook's own sheets: the paste
        // writes the pasted cells and nothing else.
        if (general)
            Env().Control().Clipboard().EditPaste();
        else
            Env().Control().Clipboard().EditPasteSpecial(chosen->kind);
        book.Formats().FormatRange(active, Ordered(book.Selections().Selection().front()),
                                   [](sheet::CellFormat& f) { f.locked = false; });
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "environment: the clipboard was not pasted:" << e.what();
        if (!general)
            Warn(T("Impossible de coller des données.") + QStringLiteral("\r\r") + e.Description());
    }
}

void EnvironmentCommands::EC_Clear() {
    sheet::Workbook& book = Env().Book();
    if (Refused(VerdictOn(book, window_.PVMode, CellCommand::Clear, Locks()))) {
        window_.EGiveFocusToGrid();
        return;
    }
    Env().MarkEnvironChanged(false);
    // Drawing objects selected instead of cells: they are what the user clears.
    if (book.Objects().SelectedObjectCount() > 0) {
        EnvironGuards::ProtectionOff unprotected(book, true);
        book.Objects().DeleteSelectedObjects();
        return;
    }
    if (book.Selections().SelectedRangeCount() == 0)
        return;
    const int active = book.Sheet();
    const sheet::Range selection = Ordered(book.Selections().Selection().front());
    const int row = book.Row();
    const int col = book.Col();
    const CoeffColumns* columns = active == LabourSheet   ? &LabourColumns
                                  : active == SupplySheet ? &SupplyColumns
                                                          : nullptr;
    if (window_.PVMode == 1 && columns && col == columns->coeff && row >= FirstKindRow &&
        row <= LastKindRow) {
        // Every selected row of the coefficient column goes back to the calculation: the whole
        // selection takes the computed coefficients' fill, so no row may stay forced under it.
        const int first = std::max(FirstKindRow, selection.row1);
        const int last = std::min(LastKindRow, selection.row2);
        for (int r = std::min(first, row); r <= std::max(last, row); ++r)
            RestoreAutomaticCoefficient(book, active, r, *columns);
        book.Formats().FormatSelection([&](sheet::CellFormat& f) {
            f.fill.pattern = 1;
            f.fill.foreground = book.Formats().MakeColor(LightGreen);
        });
        return;
    }
    try {
        book.Ranges().ClearCells(active, selection, sheet::ClearKind::Contents, true);
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "environment: the selection was not cleared:" << e.what();
        Warn(T("Il est impossible d'effacer des") + QStringLiteral("\r") + T("cellules verrouillées."));
        window_.EGiveFocusToGrid();
        return;
    }
    book.Formats().FormatRange(active, selection, [](sheet::CellFormat& f) { f.locked = false; });
    if (window_.isVisible())
        window_.EGiveFocusToGrid();
}

void EnvironmentCommands::EC_Sort(int16_t ascending) {
    sheet::Workbook& book = Env().Book();
    if (Refused(VerdictOn(book, window_.PVMode, CellCommand::Sort, Locks())))
        return;
    Env().MarkEnvironChanged(false);
    const int active = book.Sheet();
    const sheet::Range selection = Ordered(book.Selections().Selection().front());
    const int row = book.Row(), col = book.Col();
    // Whole rows and columns sort what they hold: the empty cells beyond stay where they are.
    const sheet::Range sorted{
        selection.row1, selection.col1,
        std::min(selection.row2, std::max(selection.row1, book.LastDataRow(active))),
        std::min(selection.col2, std::max(selection.col1, book.LastDataColumn(active)))};
    if (book.Protection().RangeHasLockedCells(active, sorted)) {
        Warn(T("Parmi les cellules sélectionnées,") + QStringLiteral("\r") +
             T("il en est qui sont verrouillées.") + QStringLiteral("\r") + T("Le tri est impossible."));
        return;
    }
    book.SetActiveCell(row, col);
    const int width = selection.Cols();
    const bool up = ascending == -1;
    const std::vector<sheet::SortKey> keys = {{selection.col1, up},
                                              {width >= 2 ? selection.col1 + 1 : selection.col1, up},
                                              {width >= 3 ? selection.col1 + 2 : selection.col1, up}};
    try {
        book.Ranges().Sort(active, sorted, true, keys, true);
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "environment: the selection was not sorted:" << e.what();
        Warn(e.Description());
    }
}

void EnvironmentCommands::ECopyMnu_Click() {
    state_.Journal(QStringLiteral("ECopyMnu_Click()"));
    EC_Copy();
}

void EnvironmentCommands::ECutMnu_Click() {
    state_.Journal(QStringLiteral("ECutMnu_Click()"));
    EC_Cut();
}

void EnvironmentCommands::EPasteMnu_Click() {
    state_.Journal(QStringLiteral("EPasteMnu_Click()"));
    EC_Paste();
}

void EnvironmentCommands::EDeleteMnu_Click() {
    state_.Journal(QStringLiteral("EDeleteMnu_Click()"));
    EC_Clear();
}

namespace {

// The shape of a selection decides what an insertion or a deletion moves.
enum class Move { Columns, Rows, Sideways, Vertically, Undecided };

Move MoveFor(const sheet::Range& selection, int maxRows, int maxCols) {
    const int rows = selection.Rows(), cols = selection.Cols();
    if (rows >= maxRows)
        return Move::Columns;
    if (cols >= maxCols)
        return Move::Rows;
    if (cols > rows)
        return Move::Sideways;
    if (cols < rows)
        return Move::Vertically;
    return Move::Undecided;
}

} // namespace

void EnvironmentCommands::InsertOrDeleteCells(bool insert) {
    sheet::Workbook& book = Env().Book();
    Env().MarkEnvironChanged(false);
    const int active = book.Sheet();
    const CommandVerdict verdict =
        VerdictOn(book, window_.PVMode, insert ? CellCommand::Insert : CellCommand::Delete, Locks());
    if (!DesignSheet(active) && Refused(verdict)) {
        book.Protection().SetProtected(true, active);
        return;
    }
    if (!insert && book.Objects().SelectedObjectCount() > 0) {
        EnvironGuards::ProtectionOff unprotected(book, true);
        book.Objects().DeleteSelectedObjects();
        return;
    }
    if (Refused(verdict))
        return;
    const sheet::Range selection = Ordered(book.Selections().Selection().front());
    EnvironGuards::ProtectionOff unprotected(book);
    const int maxRows = book.MaxRow(active), maxCols = book.MaxCol(active);
    sheet::Range range = selection;
    sheet::Shift shift = sheet::Shift::Down;
    switch (MoveFor(selection, maxRows, maxCols)) {
    case Move::Columns:
        if (insert && selection.Cols() >= maxCols)
            ui::MsgBox(QStringLiteral("Unable to insert when entire sheet is selected"));
        range = sheet::Range::Cols(selection.col1, selection.col2);
        shift = sheet::Shift::Right;
        break;
    case Move::Rows:
        range = sheet::Range::Rows(selection.row1, selection.row2);
        break;
    case Move::Sideways:
        shift = sheet::Shift::Right;
        break;
    case Move::Vertically:
        break;
    case Move::Undecided:
        Warn(T("Spéficiez, en sélectionnant des valeurs différentes de colonnes et de lignes, le sens de "
               "glissement des cellules SVP."));
        return;
    }
    try {
        // Nothing is deleted to make room: the workbook refuses an insertion that would push
        // cells holding something off the sheet.
        if (insert) {
            book.Ranges().InsertCells(active, range, shift, false);
            book.Formats().FormatRange(active, range, [](sheet::CellFormat& f) { f.locked = false; });
        } else {
            book.Ranges().DeleteCells(active, range, shift, false);
        }
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "environment: cells not inserted or deleted:" << e.what();
        ui::MsgBox(e.Description());
    }
    if (insert)
        window_.EGiveFocusToGrid();
}

void EnvironmentCommands::EInsertMnu_Click() {
    state_.Journal(QStringLiteral("EInsertMnu_Click()"));
    InsertOrDeleteCells(true);
}

void EnvironmentCommands::EKillMnu_Click() {
    state_.Journal(QStringLiteral("EKillMnu_Click()"));
    InsertOrDeleteCells(false);
}

void EnvironmentCommands::EProtectMnu_Click() {
    state_.Journal(QStringLiteral("EProtectMnu_Click()"));
    Env().MarkEnvironChanged(true);
    sheet::Workbook& book = Env().Book();
    if (Refused(VerdictOn(book, window_.PVMode, CellCommand::Protect, Locks()))) {
        window_.EGiveFocusToGrid();
        return;
    }
    EnvironGuards::ProtectionOff unprotected(book);
    Env().Control().Dialogs().ProtectionDialog();
}

void EnvironmentCommands::EpasteNameMnu_Click() {
    state_.Journal(QStringLiteral("EpasteNameMnu_Click()"));
    Env().MarkEnvironChanged(true);
    sheet::Workbook& book = Env().Book();
    if (!Refused(VerdictOn(book, window_.PVMode, CellCommand::PasteName, Locks()))) {
        if (book.Protection().Protected() && book.Formats().LockedSRC(0, book.Row(), book.Col()))
            Warn(T("Cellule protégée en écriture !"));
        else
            ShowPasteName();
    }
    window_.EGiveFocusToGrid();
}
