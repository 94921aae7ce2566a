/*
 * Lends the report's minute layout to an editing dialog and takes the result back. CurrentLayout
 * copies the state into a separate work object, so edits leave the report untouched until
 * ValidateLayout writes them to the same state. The kind names, hourly rates and quotation path
 * come from shared data outside the store, and are read at each call.
 */
#include "reportgen/window/ReportMinuteLayoutStore.h"

#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "quotefile/MinuteSheetColumns.h"
#include "reportgen/Log.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/engine/ReportGenState.h"

namespace {

// These names are the keys for both reading and writing in CurrentLayout; a column attribute
// missing here would not reach the work copy.
const char* const kAttributes[] = {"ShownFieldName", "PositionOfField", "HAlign", "NumberFormat",
                                   "Width",          "BackColor",       "ColumnFormula"};

} // namespace

// Copies 96 column positions, then for each row three values and four sub-entries of background,
// width and format. The result is returned by value.
MinuteLayoutWork ReportMinuteLayoutStore::CurrentLayout() const {
    MinuteLayoutWork work;
    for (int pos = 0; pos < 96; ++pos)
        for (const char* what : kAttributes) {
            const QString name = QString::fromLatin1(what);
            work.ASSIGNColumnDefinerWorkArray(pos, name, state_.RETURNColumnDefinerWorkArray(pos, name));
        }
    for (int row = 0; row < MinuteLayoutWork::Rows; ++row) {
        for (int value = 0; value < 3; ++value)
            work.ASSIGNDisplayInRowsWorkArray(row, value, state_.RETURNDisplayInRowsWorkArray(row, value));
        for (int sub = 0; sub < 4; ++sub) {
            work.ASSIGNDisplayInRowsBackWorkArray(row, sub, state_.RETURNDisplayInRowsBackWorkArray(row, sub));
            work.ASSIGNDisplayInRowsWidthWorkArray(row, sub, state_.RETURNDisplayInRowsWidthWorkArray(row, sub));
            work.ASSIGNDisplayInRowsFormatWorkArray(row, sub, state_.RETURNDisplayInRowsFormatWorkArray(row, sub));
        }
    }
    work.MinuteExtendColorWork = state_.MinuteExtendColorWork;
    work.MinuteFontNameWork = state_.MinuteFontNameWork;
    work.MinuteFontSizeWork = state_.MinuteFontSizeWork;
    return work;
}

// Without withRows the state keeps its four row arrays, while the columns, extend colour and font
// are still replaced.
void ReportMinuteLayoutStore::ValidateLayout(const MinuteLayoutWork& layout, bool withRows) {
    // The whole layout goes in one assignment of each array: a layout half-written by a failed
    // step cannot be left behind.
    state_.ColumnDefinerWorkArray = layout.ColumnDefinerWorkArray;
    if (withRows) {
        state_.DisplayInRowsWorkArray = layout.DisplayInRowsWorkArray;
        state_.DisplayInRowsBackWorkArray = layout.DisplayInRowsBackWorkArray;
        state_.DisplayInRowsWidthWorkArray = layout.DisplayInRowsWidthWorkArray;
        state_.DisplayInRowsFormatWorkArray = layout.DisplayInRowsFormatWorkArray;
    }
    state_.MinuteExtendColorWork = layout.MinuteExtendColorWork;
    state_.MinuteFontNameWork = layout.MinuteFontNameWork;
    state_.MinuteFontSizeWork = layout.MinuteFontSizeWork;
}

// Kinds run from 1 to 99 and index the table directly; 0, 100 or a negative kind gives an empty
// name instead of reading the table.
QString ReportMinuteLayoutStore::SupplyKindName(int kind) const {
    return kind >= 1 && kind <= 99 ? HandOver.SupplyKindNames[size_t(kind)] : QString();
}

QString ReportMinuteLayoutStore::LabourKindName(int kind) const {
    return kind >= 1 && kind <= 99 ? HandOver.HourlyRateNames[size_t(kind)] : QString();
}

// Clears the names the book already has, then has MinuteLayout define the rates afresh. The count
// is read before the loop because NameCount would shrink with the deletions.
void ReportMinuteLayoutStore::DefineRateNames(sheet::Workbook& book) {
    const int count = book.DefinedNames().NameCount();
    for (int i = 1; i <= count; ++i) {
        try {
            // Each deletion moves the next name to the first place.
            book.DefinedNames().DeleteDefinedName(book.DefinedNames().NameAt(1));
        } catch (const basic::Error& e) {
            // A name that cannot be deleted is logged and does not stop the definition of the
            // rates.
            qCDebug(lcReportgen) << "formula editor: a name stays:" << e.what();
        }
    }
    MinuteLayout::DefineRateNames(book, [](int k) {
        // Up to 15 significant digits, with a point as decimal mark: a rate of 12.5 gives "12.5".
        QString text = QString::number(HandOver.HourlyRatesInBase[size_t(k)], 'g', 15).trimmed();
        if (const int comma = text.indexOf(QLatin1Char(',')); comma >= 0)
            text[comma] = QLatin1Char('.');
        return text;
    });
}

QString ReportMinuteLayoutStore::QuotationPath() const {
    return QuotationDisplayPath;
}
