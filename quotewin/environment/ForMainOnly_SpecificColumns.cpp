// The analysis columns of the bill's presentation sheet: a column from AA on whose first row holds
// one of the codes below adds up, for each task, one amount of its build-up lines over the kinds
// its second row names ("ID:" and two digits a kind). The run prepares them once, collects the
// amounts line by line and writes one sum a column into each task's row.
#include "quotewin/environment/RecalcRun.h"

#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Strings.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/shell/Poste.h"

#include <QScopedValueRollback>
#include <optional>

namespace ForMainOnly::Recalc {

namespace {

using BillCells::EditionSheet;
using BillCells::TaskSheet;

// Column 27 is AA and 256 is IV; a code placed further right is not read.
constexpr int FirstColumn = 27;
constexpr int LastColumn = 256;
// The row of the presentation sheet that a task's row of the task sheet names, in its column L.
constexpr int EditionRowColumn = 12;

using BuildUpFields::T;

// The kind numbers of a descriptor: its characters from the fourth on, two at a time. A pair that
// is not a number 0 to 99 is left out and makes `valid` false.
std::vector<int> Kinds(const QString& descriptor, bool& valid) {
    std::vector<int> kinds;
    valid = true;
    // The first three characters are skipped without being compared: "ID:0112" leaves "0112" and
    // gives the kinds 1 and 12. An empty descriptor gives no kind and stays valid, so its column
    // sums to 0. A kind named twice is returned twice and counts twice in the sum.
    const QString pairs = basic::Mid(descriptor, 4);
    for (qsizetype i = 0; i < pairs.size(); i += 2) {
        const QString pair = pairs.mid(i, 2).trimmed();
        bool number = !pair.isEmpty();
        // QChar::isDigit also accepts the digits of other scripts, hence the bound to ASCII. A
        // sign is refused too, so a kind stays within 0 to 99 and can serve as an index into the
        // amounts.
        for (const QChar c : pair)
            number = number && c.isDigit() && c.unicode() < 128;
        if (!number) {
            valid = false;
            continue;
        }
        kinds.push_back(pair.toInt());
    }
    return kinds;
}

// The flag belongs to the caller and is set at the first message, so several bad columns bring up
// a single box, naming the first of them.
void ReportDescriptor(int column, bool& messageShown) {
    if (messageShown)
        return;
    messageShown = true;
    ui::MsgBox(T("Erreur rencontrée dans le descripteur de la colonne ") + Wendrix::GetColumnLetters(column) +
                   QStringLiteral(".\r\r") + T("Redéfinissez cette colonne !"),
               ui::vbCritical, QString());
}

} // namespace

// The result is the position in the list, or -1 for a heading that is no code. Prepare and Write
// use it as the index of the same arrays that Collect reaches through its Code values, so the list
// and that enumeration must keep the same order. Surrounding blanks are ignored, but case counts.
int SpecificColumns::CodeOf(const sheet::Workbook& book, int column) {
    static const char* const codes[CodeCount] = {"FO-PR", "FO-PV", "FO-QT", "FO-PF", "MO-PR", "MO-PV",
                                                 "MO-QT", "MO-PF", "MO-HR", "MN-PR", "MN-PV"};
    const QString heading = book.TextSRC(EditionSheet, 1, column);
    if (heading.isEmpty())
        return -1;
    const QString code = heading.trimmed();
    for (int i = 0; i < CodeCount; ++i)
        if (code == QLatin1String(codes[i]))
            return i;
    return -1;
}

// Comes before the lines are collected: it finds which codes the sheet uses, and Collect drops the
// amounts of the others. It also lays out the columns and checks their descriptors, so that a
// mistake is told before sums are written.
void SpecificColumns::Prepare(Poste& window, bool& messageShown) {
    present_.fill(false);
    any_ = false;
    sheet::Workbook& book = *window.State().BillBook;
    if (book.NumSheets() < EditionSheet)
        return;
    // The bill's handlers leave the sheets alone while the columns are laid out.
    QScopedValueRollback running(window.State().RunningRecall, true);
    const uint16_t twoDecimals = book.Styles().InternCode(QStringLiteral("0.00"));
    // Keeps the range at one row or more when the sheet holds no data below its headings.
    const int lastRow = std::max(BillCells::kFirstRow, book.LastDataRow(EditionSheet));
    const int lastColumn = std::min(LastColumn, book.LastDataColumn(EditionSheet));
    for (int c = FirstColumn; c <= lastColumn; ++c) {
        const int code = CodeOf(book, c);
        if (code < 0)
            continue;
        // Set before the descriptor is checked: a column with a bad pair is reported, yet its code
        // is still collected and Write sums the pairs that can be read.
        present_[size_t(code)] = true;
        any_ = true;
        bool valid = true;
        try {
            book.Formats().FormatRange(EditionSheet, sheet::Range{BillCells::kFirstRow, c, lastRow, c},
                                       [&](sheet::CellFormat& f) {
                                           f.locked = false;
                                           f.hidden = false;
                                           f.borders[sheet::kLeft] = {1, book.Formats().MakeColor(0)};
                                           f.borders[sheet::kRight] = {1, book.Formats().MakeColor(0)};
                                           f.numberFormat = twoDecimals;
                                           f.alignment.horizontal = 1;
                                           f.alignment.vertical = 3;
                                           f.alignment.wrap = false;
                                           f.font = sheet::Font{};
                                           f.font.name = QStringLiteral("Arial");
                                           f.font.size20 = 160;
                                           f.font.color = book.Formats().MakeColor(0);
                                           f.fill.pattern = 1;
                                           f.fill.foreground = book.Formats().MakeColor(0xE0E0E0);
                                       });
            // The outline closes the column above its first row and below its last.
            book.Formats().FormatRange(EditionSheet,
                                       sheet::Range{BillCells::kFirstRow, c, BillCells::kFirstRow, c},
                                       [&](sheet::CellFormat& f) {
                                           f.borders[sheet::kTop] = {1, book.Formats().MakeColor(0)};
                                       });
            book.Formats().FormatRange(EditionSheet, sheet::Range{lastRow, c, lastRow, c},
                                       [&](sheet::CellFormat& f) {
                                           f.borders[sheet::kBottom] = {1, book.Formats().MakeColor(0)};
                                       });
            Kinds(book.TextSRC(EditionSheet, 2, c), valid);
        } catch (const basic::Error&) {
            // An error while formatting or reading the column is reported in the same way as a bad
            // descriptor, and the loop goes on to the next column.
            valid = false;
        }
        if (!valid)
            ReportDescriptor(c, messageShown);
    }
}

// Must run before the lines of each task are collected, or the amounts of the previous task would
// be added to the next. The codes found by Prepare are kept.
void SpecificColumns::StartSheet() {
    for (PerKind& amounts : amounts_)
        amounts.fill(0);
}

// Adds one build-up line to the sums, per code and kind. The FO codes are filed under the line's
// supply kind, the MO codes under its time kind and the MN codes under its currency, so the
// numbers in a descriptor mean something different for each family. The kinds index the arrays
// directly and must lie within them.
void SpecificColumns::Collect(const StoredLine& line) {
    const auto add = [this](Code code, int kind, double amount) {
        if (present_[size_t(code)])
            amounts_[size_t(code)][size_t(kind)] += amount;
    };
    const int s = line.supplyKind;
    const int t = line.timeKind;
    const double forced = line.quantity * line.forcedPrice;
    add(FOPR, s, line.totalSupply);
    add(FOPV, s, line.kspForSupply * line.totalSupply);
    add(FOQT, s, line.quantity);
    // A forced amount goes whole to both families: quantity 2 at a forced price of 50 adds 100
    // under the supply kind and 100 under the time kind. A zero or negative product is left out.
    if (forced > 0) {
        add(FOPF, s, forced);
        add(MOPF, t, forced);
    }
    add(MOPR, t, line.totalAmountForTime);
    add(MOPV, t, line.kspForTime * line.totalAmountForTime);
    add(MOQT, t, line.quantity);
    add(MOHR, t, line.totalTime);
    add(MNPR, line.currency, line.totalCost);
    // Supplies and labour carry their own coefficients: 100 of supplies at 1.2 and 40 of labour at
    // 1.5 give 120 + 60 = 180.
    add(MNPV, line.currency,
        line.kspForSupply * line.totalSupply + line.kspForTime * line.totalAmountForTime);
}

// Runs once the task's lines have been collected. The codes and descriptors are read again from
// the sheet, while the amounts come from memory.
void SpecificColumns::Write(Poste& window, db::Recordset& task, const TaskFields& fields, bool& messageShown) {
    sheet::Workbook& book = *window.State().BillBook;
    const auto fail = [&] {
        // The run is cancelled at each failure, even when the flag already silences the message.
        window.State().GlobalCancel = true;
        if (messageShown)
            return;
        messageShown = true;
        ui::MsgBox(T("Erreur rencontrée à l'écritutes des colonnes spécifiques.") + QStringLiteral("\r\r") +
                       T("Vérifiez redéfinissez vos colonnes et réindexez éventuellement le devis."),
                   ui::vbCritical, T("PROBLEME SUR LES COLONNES SPECIFIQUES"));
    };
    // Stays empty when the fields cannot be read, or when the cell holds no number or one outside
    // the sheet; nothing is then written for the task.
    std::optional<int> row;
    double quantity = 0;
    bool byTotal = false;
    try {
        byTotal = BuildUpFields::NumberOf(task.Fields(fields.WPRByTotal)) != 0;
        quantity = BuildUpFields::NumberOf(task.Fields(fields.WPRQuantity));
        const int position = task.Fields(fields.WPRPosOnScreen).asInt();
        // WPRPosOnScreen counts from 0: position 3 is the row kFirstRow + 3 of the task sheet,
        // whose column L gives the row to write to.
        const std::optional<double> edition =
            book.TryNumberSRC(TaskSheet, position + BillCells::kFirstRow, EditionRowColumn);
        if (edition && *edition >= 1 && *edition <= book.MaxRow(EditionSheet))
            row = int(*edition);
    } catch (const basic::Error&) {
    }
    if (!row) {
        fail();
        return;
    }
    const int lastColumn = std::min(LastColumn, book.LastDataColumn(EditionSheet));
    for (int c = FirstColumn; c <= lastColumn; ++c) {
        try {
            const int code = CodeOf(book, c);
            if (code < 0)
                continue;
            bool valid = true;
            double value = 0;
            for (const int kind : Kinds(book.TextSRC(EditionSheet, 2, c), valid))
                value += amounts_[size_t(code)][size_t(kind)];
            // The sum covers the whole quantity, so a task priced by total gets it back per unit:
            // 300 for a quantity of 4 is written as 75. A quantity of 0 leaves the sum undivided.
            if (byTotal && quantity != 0)
                value /= quantity;
            book.SetNumberSRC(EditionSheet, *row, c, value);
        } catch (const basic::Error&) {
            // The loop goes on after a failure, so the remaining columns are still tried although
            // the run is already cancelled.
            fail();
        }
    }
}

} // namespace ForMainOnly::Recalc
