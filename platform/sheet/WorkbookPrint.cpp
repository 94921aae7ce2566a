#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "platform/sheet/TextMetrics.h"
#include "platform/sheet/Workbook.h"

// Formats, palette, rows and columns, merges and page setup of the workbook.
namespace sheet {

// ---- page setup -------------------------------------------------------------------------------

namespace {

// A print area or print titles: references separated by "," or ";", each a cell, a range, whole
// rows ($1:$5) or whole columns ($A:$C), with an optional sheet prefix. Returns the text with ","
// between references, or nothing when a part is no reference.
std::optional<QString> NormalizedAreaList(const QString& text) {
    static const QRegularExpression part(QStringLiteral(
        "^(?:(?:'[^']+'|[^'!:,;]+)!)?(?:\\$?[A-Za-z]{1,2}\\$?[0-9]{1,5}(?::\\$?[A-Za-z]{1,2}\\$?[0-9]{1,5})?"
        "|\\$?[0-9]{1,5}:\\$?[0-9]{1,5}|\\$?[A-Za-z]{1,2}:\\$?[A-Za-z]{1,2})$"));
    static const QRegularExpression separator(QStringLiteral("[;,]"));
    QStringList out;
    for (const QString& p : text.split(separator)) {
        const QString t = p.trimmed();
        if (!part.match(t).hasMatch())
            return std::nullopt;
        out << t;
    }
    return out.join(u',');
}

} // namespace

void WorkbookPrint::SetPageSetup(const PageSetup& page, int sheet) {
    for (double m : {page.leftMargin, page.rightMargin, page.topMargin, page.bottomMargin, page.headerMargin,
                     page.footerMargin})
        if (!(m >= 0) || m > 100)
            Fail(err::BadPageMargins);
    if (page.scale < 10 || page.scale > 400 || page.fitWidth < 0 || page.fitHeight < 0)
        Fail(err::InvalidArgument);
    PageSetup p = page;
    for (QString* area : {&p.printArea, &p.printTitles})
        if (!area->isEmpty()) {
            auto n = NormalizedAreaList(*area);
            if (!n)
                Fail(err::InvalidPrintArea);
            *area = *n;
        }
    wb().SheetAt(sheet).page = p;
    wb().Dirty();
}

void WorkbookPrint::SetPrintArea(const QString& area, int sheet) {
    PageSetup p = Page(sheet);
    p.printArea = area;
    SetPageSetup(p, sheet);
}

void WorkbookPrint::SetPrintTitles(const QString& titles, int sheet) {
    PageSetup p = Page(sheet);
    p.printTitles = titles;
    SetPageSetup(p, sheet);
}

void WorkbookPrint::AddRowPageBreak(int row, int sheet) {
    wb().Check(row, 1);
    wb().SheetAt(sheet).rowBreaks.insert(row);
    wb().Dirty();
}

void WorkbookPrint::AddColPageBreak(int col, int sheet) {
    wb().Check(1, col);
    wb().SheetAt(sheet).colBreaks.insert(col);
    wb().Dirty();
}

void WorkbookPrint::RemoveRowPageBreak(int row, int sheet) {
    wb().SheetAt(sheet).rowBreaks.erase(row);
    wb().Dirty();
}

void WorkbookPrint::RemoveColPageBreak(int col, int sheet) {
    wb().SheetAt(sheet).colBreaks.erase(col);
    wb().Dirty();
}

void WorkbookPrint::ClearPageBreaks(int sheet) {
    wb().SheetAt(sheet).rowBreaks.clear();
    wb().SheetAt(sheet).colBreaks.clear();
    wb().Dirty();
}

WorkbookPrint::WorkbookPrint(Workbook& book) : wb_(book) {}

const PageSetup& WorkbookPrint::Page(int sheet) const {
    return wb().SheetAt(sheet).page;
}
} // namespace sheet
