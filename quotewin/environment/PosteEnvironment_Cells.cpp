#include "quotewin/environment/PosteEnvironment.h"

#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "quotewin/Log.h"
#include "quotewin/shell/Poste.h"

#include <algorithm>

namespace {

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
    QString letters;
    for (; col > 0; col = (col - 1) / 26)
        letters.prepend(QChar(u'A' + (col - 1) % 26));
    return letters;
}

// A sheet name as a formula refers to it.
QString SheetReference(const QString& name) {
    const bool plain = !name.isEmpty() && std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return c.isLetterOrNumber() || c == u'_';
    });
    return plain ? name
                 : QLatin1Char('\'') + QString(name).replace(u'\'', QStringLiteral("''")) + QLatin1Char('\'');
}

// The row's coefficient computed again from its margin, as the environment sets it up.
void RestoreAutomaticCoefficient(sheet::Workbook& book, int sheetIndex, int row, const CoeffColumns& c) {
    const QString r = QString::number(row);
    const QString general = SheetReference(book.SheetName(2)) + QStringLiteral("!");
    const auto cell = [&](int col) { return ColumnLetter(col) + r; };
    book.SetNumberSRC(sheetIndex, row, c.margin, 100);
    book.FormatRange(sheetIndex, sheet::Range::Cell(row, c.margin), [&](sheet::CellFormat& f) {
        f.fill.pattern = 1;
        f.fill.foreground = book.MakeColor(InputFill);
    });
    book.SetFormulaSRC(sheetIndex, row, c.coeff,
                       QStringLiteral("IF(%1<>0,%2/%1,%3C10)").arg(cell(3), cell(c.price), general));
    book.FormatRange(sheetIndex, sheet::Range::Cell(row, c.coeff), [&](sheet::CellFormat& f) {
        f.fill.pattern = 1;
        f.fill.foreground = book.MakeColor(LightGreen);
        f.font.name = QStringLiteral("Arial");
        f.font.size20 = 200;
        f.font.color = book.MakeColor(0);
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

void PosteEnvironment::EC_Clear() {
    sheet::Workbook& book = Book();
    window_.SetNeedToSave();
    if (book.SelectedRangeCount() == 0)
        return;
    const int active = book.Sheet();
    const sheet::Range selection = book.Selection().front();
    const int row = book.Row();
    const int col = book.Col();
    const CoeffColumns* columns = active == LabourSheet   ? &LabourColumns
                                  : active == SupplySheet ? &SupplyColumns
                                                          : nullptr;
    if (window_.PVMode == 1 && columns && col == columns->coeff && row >= FirstKindRow &&
        row <= LastKindRow) {
        const int first = std::max(FirstKindRow, selection.row1);
        const int last = std::min(LastKindRow, selection.row2);
        const bool protectedBefore = book.Protected();
        book.SetProtected(false);
        for (int r = std::min(first, row); r <= std::max(last, row); ++r)
            RestoreAutomaticCoefficient(book, active, r, *columns);
        book.FormatSelection([&](sheet::CellFormat& f) {
            f.fill.pattern = 1;
            f.fill.foreground = book.MakeColor(LightGreen);
        });
        book.SetProtected(protectedBefore);
        return;
    }
    try {
        book.ClearCells(active, selection, sheet::ClearKind::Contents, true);
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "environment: the selection was not cleared:" << e.what();
        ui::MsgBox(Localize::TranslateText(QStringLiteral("Il est impossible d'effacer des")) +
                       QStringLiteral("\r") +
                       Localize::TranslateText(QStringLiteral("cellules verrouillées.")),
                   ui::vbExclamation, QString());
        window_.EGiveFocusToGrid();
        return;
    }
    book.FormatRange(active, selection, [](sheet::CellFormat& f) { f.locked = false; });
    if (window_.isVisible())
        window_.EGiveFocusToGrid();
}
