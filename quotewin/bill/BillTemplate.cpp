#include "quotewin/bill/BillTemplate.h"

#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"

#include <utility>

namespace BillTemplate {
namespace {

struct Column {
    const char* title;
    const char* subtitle;
    int twips;
};

// Columns A to I of both sheets: what the client reads.
constexpr Column kShownColumns[] = {
    {"N°", "", 900},
    {"Désignation", "", 5400},
    {"Unité", "", 700},
    {"Quantité", "", 1100},
    {"Prix", "unitaire", 1300},
    {"Montant", "H.T.", 1500},
    {"Incidence", "% PV", 900},
    {"P.V.", "unitaire", 1300},
    {"P.V.", "total", 1500},
};

void Header(sheet::Workbook& book, int sheetNumber) {
    for (int col = 1; col <= 9; ++col) {
        const Column& c = kShownColumns[col - 1];
        book.SetTextSRC(sheetNumber, 1, col, QString::fromUtf8(c.title));
        if (*c.subtitle)
            book.SetTextSRC(sheetNumber, 2, col, QString::fromUtf8(c.subtitle));
        book.Layout().SetColWidthTwips(col, col, c.twips, sheetNumber);
    }
    book.Formats().FormatRange(sheetNumber, sheet::Range{1, 1, 2, 9}, [](sheet::CellFormat& f) {
        f.font.bold = true;
        f.font.name = QStringLiteral("Arial");
        f.font.size20 = 160;
        f.alignment.horizontal = 3;
        f.alignment.vertical = 2;
    });
}

} // namespace

QString FileName() {
    return QStringLiteral("PstSheet.VTS");
}

void Build(sheet::Workbook& book) {
    sheet::Workbook made;
    made.SetNumSheets(2);
    made.SetSheetName(TaskSheet, QStringLiteral("Arborescence"));
    made.SetSheetName(EditionSheet, QStringLiteral("Edition"));
    made.Formats().SetDefaultFont(QStringLiteral("Arial"), 160);
    for (int s : {TaskSheet, EditionSheet}) {
        Header(made, s);
        made.Layout().SetRowHeight(1, 2, 300, s);
    }
    // The settings of the presentation sheet: manual row heights off, the tree panes beside the
    // task sheet, the bill and the build-up sheet, grid lines shown on both sheets.
    made.SetNumberSRC(EditionSheet, 1, 20, 0);
    made.SetNumberSRC(EditionSheet, 1, 21, 3000);
    made.SetNumberSRC(EditionSheet, 1, 22, 0);
    made.SetNumberSRC(EditionSheet, 1, 23, -1);
    made.SetNumberSRC(EditionSheet, 1, 24, -1);
    made.SetNumberSRC(EditionSheet, 2, 23, 3000);
    // Highlighter marks the user may place over the bill; printed unless printing says otherwise.
    for (int n = 1; n <= 6; ++n) {
        sheet::DrawingObject mark;
        mark.type = sheet::ObjectType::Rectangle;
        mark.name = QStringLiteral("Marque %1").arg(n);
        mark.row1 = mark.row2 = 1;
        mark.col1 = mark.col2 = 27 + n;
        mark.visible = false;
        made.Objects().AddObject(mark, EditionSheet);
    }
    made.SetSheet(TaskSheet);
    made.SetModified(false);
    book.RestoreFrom(made);
}

void Load(sheet::Workbook& book, const QString& programFolder) {
    const QString path = programFolder + FileName();
    if (!fs::FileExists(path)) {
        Build(book);
        return;
    }
    sheet::Workbook read;
    read.Read(path);
    book.RestoreFrom(read);
}

} // namespace BillTemplate
