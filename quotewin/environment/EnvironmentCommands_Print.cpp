// The printout of the environment workbook: its header and footer, the standard page of the
// sheets that keep no page settings of their own, print or preview.
#include "quotewin/environment/EnvironmentCommands.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/basic/Clock.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/print/Printer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/Log.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"

namespace {

// The cast gives null when the window's control 1 is not a sheet control, so both callers test the
// result before using it.
ui::SheetControl* EnvironGrid(Poste& window) {
    return qobject_cast<ui::SheetControl*>(window.F1Book1(1));
}

// For sheets 1, 2 and 20 to 37 EmPrintEnviron replaces the footer, and the header only if it
// carries an old version mark. Sheets 19 and 38, for example, get the whole standard page instead.
bool KeepsOwnPage(int sheet) {
    return sheet == 1 || sheet == 2 || (sheet >= 20 && sheet <= 37);
}

} // namespace

// A path of up to 100 characters is printed whole. One of 120 is cut to its first 30 characters,
// seven dots and its last 50, 87 in all, which keeps the start of the path and the file name's
// end.
QString EnvironmentCommands::EnvironFooter(const QString& path, const QDateTime& now) {
    const QString shown = path.size() > 100 ? path.left(30) + QStringLiteral(".......") + path.right(50) : path;
    return QStringLiteral("&08 &B &C ") + shown + QString(20, QLatin1Char(' ')) +
           now.toString(QStringLiteral("dd/MM/yyyy  hh:mm:ss"));
}

void EnvironmentCommands::EmPrintEnviron(bool ForPreview) {
    sheet::Workbook& book = *state_.EnvironBook;
    try {
        const int s = book.Sheet();
        sheet::PageSetup page = book.Print().Page(s);
        // One match is enough, whatever its case, because the whole header text is replaced and
        // not just the mark.
        for (const char* old : {"V3", "V4", "V5"})
            if (page.header.contains(QLatin1String(old), Qt::CaseInsensitive)) {
                page.header = QStringLiteral("Zexora V6");
                break;
            }
        page.footer = EnvironFooter(ForMainOnly::GetQuotationPath(CurrentQuotationSlot), basic::Clock::Current().Now());
        if (!KeepsOwnPage(s)) {
            page.header = QStringLiteral("Zexora V6");
            page.bottomMargin = 1;
            page.footerMargin = 0.7;
            page.printGridLines = false;
            page.printHeadings = false;
            page.landscape = false;
            page.centerVertically = false;
            page.centerHorizontally = true;
            page.printTitles = QStringLiteral("A1:IV2");
            // The lower bound of 1 keeps the end of the area a real cell when the sheet reports no
            // used row or column.
            page.printArea = sheet::CellReference(1, 1) + u':' +
                             sheet::CellReference(std::max(1, book.LastUsedRow(s)), std::max(1, book.LastUsedColumn(s)));
            page.scale = 100;
            page.fitToPage = true;
            // The sheet is squeezed to one page across, while its rows may run over up to 100
            // pages.
            page.fitHeight = 100;
            page.fitWidth = 1;
        }
        // The changes above are made on a local page and reach the workbook only here. An error
        // before this call leaves the sheet's settings as they were, and the print or preview
        // still goes ahead.
        book.Print().SetPageSetup(page, s);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "environment print: the page settings were not all set:" << e.what();
    }
    if (!ForPreview) {
        EC_Print();
        return;
    }
    if (ui::SheetControl* grid = EnvironGrid(window_)) {
        try {
            grid->Dialogs().PrintPreviewDialog();
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "environment print: the preview failed:" << e.what();
        }
    }
}

void EnvironmentCommands::EC_Print() {
    window_.SetNeedToSave();
    ui::SheetControl* grid = EnvironGrid(window_);
    if (!grid)
        return;
    try {
        grid->Dialogs().PrintDialog(ui::ThePrinter());
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "environment print: the print failed:" << e.what();
        // A print that failed part way is dropped from the printer, so that no half-built document
        // stays pending.
        ui::ThePrinter().KillDoc();
    }
    grid->update();
}
