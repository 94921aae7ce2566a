/*
 * Creates the default calculation sheet of an article in a given folder when it is not there yet.
 * LayOut tests for the file, has Build fill a fresh workbook with three labelled columns and their
 * formulas, then writes it. A file already present is left alone, and a failure is only logged, so
 * the caller goes on without the template.
 */
#include "bases/articles/DefSheetTemplate.h"

#include "bases/Log.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"

namespace DefSheetTemplate {

QString FileName() {
    return QStringLiteral("DefSheet.VTS");
}

void Build(sheet::Workbook& book) {
    book.ClearWorkbook();
    book.SetMaxRow(2);
    book.SetMaxCol(6);
    const char* const labels[3] = {"Px unitaire", "Remise (%)", "Tps unitaire"};
    // The article's own figures until the user writes the calculation.
    const char* const results[3] = {"ART_PrixUnit", "ART_Remise/100", "ART_TempsUnit"};
    const char* const formats[3] = {"0.00", "0.00%", "0.0000"};
    // The three arrays are read by column: column c takes entry c - 1, its label in row 1 and its
    // formula in row 2.
    for (int c = 1; c <= 3; ++c) {
        book.SetTextRC(1, c, Localize::TranslateText(QString::fromUtf8(labels[c - 1])));
        book.SetFormulaRC(2, c, QString::fromLatin1(results[c - 1]));
        book.Layout().SetColWidthTwips(c, c, 1400);
        // SetNumberFormat is given no range and works on the selection, so the cell must be
        // selected first.
        book.Selections().SetSelection(2, c, 2, c);
        book.Formats().SetNumberFormat(QString::fromLatin1(formats[c - 1]));
    }
    const sheet::Color grey = book.Formats().MakeColor(0xE0E0E0);
    const sheet::Color black = book.Formats().MakeColor(0);
    // Only the label row becomes bold and grey; the borders below cover both rows.
    book.Formats().FormatRange(1, sheet::Range{1, 1, 1, 3}, [&](sheet::CellFormat& f) {
        f.font.bold = true;
        f.fill = {1, grey, grey};
        f.alignment.horizontal = 3;
    });
    book.Formats().FormatRange(1, sheet::Range{1, 1, 2, 3}, [&](sheet::CellFormat& f) {
        for (int side : {sheet::kLeft, sheet::kRight, sheet::kTop, sheet::kBottom})
            f.borders[side] = {1, black};
    });
    // The loop left the selection on the third column; it goes back to the first result. The
    // modified mark is cleared last, after every change.
    book.Selections().SetSelection(2, 1, 2, 1);
    book.SetModified(false);
}

void LayOut(const QString& folder) {
    // The name is appended directly, so folder must end with its separator.
    const QString path = folder + FileName();
    try {
        if (fs::FileExists(path))
            return;
        sheet::Workbook book;
        Build(book);
        book.Write(path);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "the template" << path << "was not laid out:" << e.Description();
    }
}

} // namespace DefSheetTemplate
