#pragma once
// Every cell of a report sheet with its value or formula, its format and its row's height, one
// line each, so that the reports of two builds of the program can be compared with `cmp`.
#include "platform/sheet/Workbook.h"

#include <QFile>
#include <QString>
#include <QTextStream>

namespace benchsupport {

inline void DumpReport(const sheet::Workbook& book, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QTextStream out(&file);
    const int rows = book.LastDataRow(1);
    const int cols = book.LastDataColumn(1);
    for (int r = 1; r <= rows; ++r) {
        out << "row " << r << " height " << book.Layout().RowHeight(r, 1) << " hidden " << book.Layout().RowHidden(r, 1) << '\n';
        for (int c = 1; c <= cols; ++c) {
            const QString formula = book.HasFormulaSRC(1, r, c) ? book.FormulaSRC(1, r, c) : QString();
            const QString text = book.TextSRC(1, r, c);
            const size_t style = qHash(book.Formats().FormatSRC(1, r, c));
            if (text.isEmpty() && formula.isEmpty() && style == qHash(sheet::CellFormat{}))
                continue;
            out << r << ',' << c << " [" << text << "] =" << formula << " #" << style << ' '
                << book.Formats().NumberFormatSRC(1, r, c) << '\n';
        }
    }
}

} // namespace benchsupport
