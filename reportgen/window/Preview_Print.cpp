// The print of the print dialog: all pages, the current page or a range of pages, each report page
// a print range fitted to one sheet of paper.
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Error.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/Worksheet.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/ui/print/Printer.h"
#include "platform/ui/sheetcontrol/print/SheetPrinter.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/Preview.h"
#include "reportgen/window/ReportGen.h"
#include "reportgen/window/ShowViaExcel.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <utility>

namespace {

using Localize::TranslateText;
constexpr int kReportSheet = 1;
// The most page ranges put into one print area. PrintRanges cuts a longer list into several areas,
// so 2500 ranges become areas of 1000, 1000 and 500.
constexpr size_t kRangesPerArea = 1000;
QString T(const QString& s) { return TranslateText(s); }

} // namespace

// Locks the dialog's controls while PrintPages works and gives them back afterwards.
void Preview::EnablePrintPanel(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{Command11, Command12, Command7, SSPanel2, Option1[0], Option1[1],
                                                      Option1[2], Label1[0], Label1[2], Text1[0], Text1[1]})
        w->setEnabled(on);
    // In print-only mode the current-page choice stays off even when the rest of the panel is
    // enabled again.
    if (on && printOnly_)
        Option1[1]->setEnabled(false);
}

// Turns the chosen pages into a list of cell ranges, one for each page, and hands it to
// PrintRanges or PrintViaExcel. The page numbers and the PDF file are settled first, since a
// return at that stage leaves the panel enabled and the dialog open. DisplayPage then rebuilds the
// sheet, and the ranges are read from that result.
void Preview::PrintPages(bool ViaExcel) {
    const QString letters = LastColumnLetters();
    const auto rangeText = [&](int32_t r1, int32_t r2) {
        return QStringLiteral("A%1:%2%3").arg(r1).arg(letters).arg(r2);
    };
    // The pages as the page breaks of a whole-report DisplayPage cut them.
    const auto pageBounds = [&] {
        std::vector<std::pair<int32_t, int32_t>> pages;
        // At least 1, so a sheet with no used row still yields one page instead of a range ending
        // at row 0.
        const int32_t last = std::max(1, book_->LastUsedRow(kReportSheet));
        int32_t start = 1;
        for (int b : book_->SheetAt(kReportSheet).rowBreaks) {
            // A break is the first row of a new page. One below 2 would make an empty first page
            // and one past the last used row would make a page outside the report. With last at
            // 120 and breaks at 41 and 81, the pages are 1-40, 41-80 and 81-120.
            if (b < 2 || b > last)
                continue;
            pages.emplace_back(start, b - 1);
            start = b;
        }
        pages.emplace_back(start, last);
        return pages;
    };

    if (Option1[2]->isChecked()) {
        // Text that is not a number converts to 0, so an empty or mistyped field is refused by the
        // same test as a zero, and the focus goes to the first field at fault.
        const int from = Text1[0]->text().toInt(), to = Text1[1]->text().toInt();
        if (from <= 0 || to <= 0) {
            // Said rather than closing without a word.
            ui::MsgBox(T(QStringLiteral("Les deux numéros de page doivent être supérieurs à 0 !")), ui::vbExclamation,
                       QString());
            Text1[from <= 0 ? 0 : 1]->setFocus();
            return;
        }
    }
    if (!ChoosePdfFile())
        return;
    printing_ = true;
    EnablePrintPanel(false);
    std::vector<QString> ranges;
    bool go = false;
    const int32_t lastRow = std::max(1, book_->LastUsedRow(kReportSheet));
    if (Option1[0]->isChecked()) {
        LocalPage = 1;
        firstPrintPage_ = 1;
        // The whole report has to be laid out before pageBounds is called, because that reads the
        // sheet's row breaks and last used row.
        DisplayPage(LocalPage, true);
        if (owner_.IntegrityCheckFailed) {
            printing_ = false;
            return;
        }
        if (!CanceledByUser) {
            for (const auto& [r1, r2] : pageBounds())
                ranges.push_back(rangeText(r1, r2));
            DialogText3 = rangeText(1, std::max(1, book_->LastUsedRow(kReportSheet)));
            DialogNumber4 = book_->LastUsedColumn(kReportSheet);
            go = true;
        }
    } else if (Option1[1]->isChecked()) {
        DisplayPage(LocalPage, false);
        if (owner_.IntegrityCheckFailed) {
            printing_ = false;
            return;
        }
        firstPrintPage_ = LocalPage;
        DialogText3 = book_->Print().Page(kReportSheet).printArea;
        // Without the dollar signs the area has the same form as the texts rangeText makes, such
        // as A1:H40.
        DialogText3.remove(QLatin1Char('$'));
        if (!CanceledByUser) {
            SetPrintScale();
            ranges.push_back(DialogText3);
            go = true;
        }
    } else if (Option1[2]->isChecked()) {
        int from = Text1[0]->text().toInt(), to = Text1[1]->text().toInt();
        // The bounds may be typed in either order: 7 to 3 prints pages 3 to 7.
        if (to < from)
            std::swap(from, to);
        LocalPage = 1;
        firstPrintPage_ = from;
        DisplayPage(LocalPage, true);
        if (owner_.IntegrityCheckFailed) {
            printing_ = false;
            return;
        }
        if (!CanceledByUser) {
            const auto pages = pageBounds();
            // These starting values cover the whole report. The end keeps the last used row when
            // the upper bound lies past the last page, as no page then matches it.
            int32_t firstRow = 1, lastPrinted = std::max(1, book_->LastUsedRow(kReportSheet));
            bool firstSeen = false, lastSeen = false;
            int taken = 0;
            for (int n = 1; n <= int(pages.size()); ++n) {
                if (n < from || n > to)
                    continue;
                ranges.push_back(rangeText(pages[n - 1].first, pages[n - 1].second));
                ++taken;
                if (n == from) {
                    firstRow = pages[n - 1].first;
                    firstSeen = true;
                }
                if (n == to) {
                    lastPrinted = pages[n - 1].second;
                    lastSeen = true;
                }
            }
            // A range past the end prints the report's last page.
            if (taken < to - from + 1 && (ranges.empty() || ranges.back() != rangeText(pages.back().first,
                                                                                       pages.back().second))) {
                // Reached when even the first page asked for is past the end: of 5 pages, 8 to 9
                // takes none, so page 5 is printed alone. Asking for 4 to 9 has already taken
                // pages 4 and 5, and the comparison above keeps page 5 from being added twice.
                ranges.push_back(rangeText(pages.back().first, pages.back().second));
                if (!firstSeen)
                    firstRow = pages.back().first;
            }
            (void)lastSeen;
            DialogText3 = rangeText(firstRow, lastPrinted);
            DialogNumber4 = book_->LastUsedColumn(kReportSheet);
            go = true;
        }
    }
    (void)lastRow;
    // A cancelled page build leaves go false, so nothing is printed and LastPrintAreas keeps its
    // earlier content.
    if (go) {
        LastPrintAreas.clear();
        if (ViaExcel) {
            PrintViaExcel(ranges);
        } else {
            PrintRanges(ranges);
        }
    }
    EnablePrintPanel(true);
    printing_ = false;
    done(QDialog::Accepted);
}

// Settles the output file before any page is built. A printer that writes no PDF needs none and
// passes at once. False means no usable file was chosen, and PrintPages then stops with the dialog
// still open.
bool Preview::ChoosePdfFile() {
    ui::Printer& printer = ui::ThePrinter();
    // A file the caller has named already is kept.
    if (!printer.IsPdf() || !printer.NextOutputFile().isEmpty())
        return true;
    ui::CommonDialog dialog(this);
    dialog.DialogTitle = T(QStringLiteral("Enregistrer le document PDF"));
    dialog.Filter = T(QStringLiteral("Documents PDF (*.pdf)")) + QStringLiteral("|*.pdf");
    dialog.DefaultExt = QStringLiteral("pdf");
    QString quotation = QuotationDisplayPath.trimmed();
    // If the lookup throws, the assignment does not take place and the trimmed display path is
    // used as it is.
    try {
        // The name as the user wrote it, which the display path may not keep.
        quotation = fs::ActualCase(quotation);
    } catch (const basic::Error&) {
    }
    if (!quotation.isEmpty()) {
        dialog.InitDir = Wendrix::GetDirectoryOfPath(quotation);
        // Only the last extension is replaced, so a quotation named Offer.v2.xlsx proposes
        // Offer.v2.pdf.
        dialog.FileName = QFileInfo(Wendrix::GetFileNameOfPath(quotation)).completeBaseName() + QStringLiteral(".pdf");
    } else {
        dialog.InitDir = FileDialogFolder;
        dialog.FileName = QStringLiteral("*.pdf");
    }
    dialog.Flags = ui::cdlOFNOverwritePrompt | ui::cdlOFNPathMustExist | ui::cdlOFNHideReadOnly |
                   ui::cdlOFNNoReadOnlyReturn;
    if (!dialog.ShowSave() || dialog.FileName.trimmed().isEmpty())
        return false;
    try {
        // A path the printer refuses with an error ends like a cancelled dialog.
        printer.SetOutputFile(fs::ToNative(dialog.FileName.trimmed()));
    } catch (const basic::Error&) {
        return false;
    }
    return true;
}

// Paints the ranges as one print job, even when they need several print areas. A failure on the
// way drops the open document, tells the user and returns false. An empty list paints nothing and
// returns true.
bool Preview::PrintRanges(const std::vector<QString>& ranges) {
    ui::Printer& printer = ui::ThePrinter();
    bool first = true;
    try {
        for (size_t at = 0; at < ranges.size(); at += kRangesPerArea) {
            QStringList batch;
            for (size_t i = at; i < std::min(ranges.size(), at + kRangesPerArea); ++i)
                batch << ranges[i];
            QString area = batch.join(QLatin1Char(';'));
            // The list separator the sheet accepts may be a semicolon or a comma, so the second is
            // tried when the first is refused. When neither is taken the job is dropped, including
            // pages painted from earlier batches.
            if (!SetAreaText(area)) {
                area.replace(QLatin1Char(';'), QLatin1Char(','));
                if (!SetAreaText(area)) {
                    if (printer.DocumentOpen())
                        printer.KillDoc();
                    ui::MsgBox(T(QStringLiteral("Impossible d'affecter la zone d'impression !")) + QStringLiteral("\r\r") +
                                   T(QStringLiteral("Essayez d'imprimer le document en plusieurs fois SVP et vérifiez que "
                                                    "votre séprateur de listes est bien un ';' ou une ',' !")),
                               ui::vbExclamation, std::nullopt);
                    return false;
                }
            }
            SetPrintScale();
            // By now area holds the separator that was accepted, so the text set again after the
            // scale is also the one recorded in LastPrintAreas.
            SetAreaText(area);
            LastPrintAreas << area;
            ui::SheetPrinter sp(*book_, kReportSheet);
            const sheet::PageSetup& ps = book_->Print().Page(kReportSheet);
            // Paper and orientation are set before the job's first page and then hold for the
            // later batches, whose pages join the same document.
            if (first) {
                printer.SetPaperSize(ps.paperSize);
                printer.SetOrientation(ps.landscape ? ui::vbPRORLandscape : ui::vbPRORPortrait);
            }
            // The corner of the printable area, in points, times 20 gives twips: a margin of 18
            // points becomes 360. Shifting the painter back by it puts the origin at the paper's
            // corner.
            const QPointF offset = printer.Device().pageLayout().paintRect(QPageLayout::Point).topLeft() * 20;
            for (int p = 0; p < sp.PageCount(); ++p) {
                // The flag lives outside the batch loop, so the first page of a second batch also
                // starts a new sheet.
                if (!first)
                    printer.NewPage();
                first = false;
                QPainter& painter = printer.Painter();
                // Saving and restoring keeps the shift from adding up from page to page.
                painter.save();
                painter.translate(-offset);
                sp.PaintPage(painter, p);
                painter.restore();
            }
        }
        if (printer.DocumentOpen()) {
            printer.EndDoc();
            if (printer.IsPdf())
                ui::MsgBox(T(QStringLiteral("Le document a été enregistré dans le fichier ")) + printer.OutputFile() +
                               QStringLiteral("."),
                           ui::vbInformation, std::nullopt);
        }
        return true;
    } catch (const std::exception&) {
        if (printer.DocumentOpen())
            printer.KillDoc();
        ui::MsgBox(T(QStringLiteral("Erreur d'impression, vérifiez l'état de l'imprimante et le papier disponible S.V.P.")),
                   ui::vbCritical, std::nullopt);
        return false;
    }
}

// Closes the frame at the foot of each framed page with a bottom border of style 2, and returns
// the rows changed with their former style for UndoPageEndBorders.
std::vector<std::pair<int32_t, int>> Preview::PageEndBorders() {
    std::vector<std::pair<int32_t, int>> changed;
    const int lastCol = std::max(1, book_->LastUsedColumn(kReportSheet));
    const int32_t last = book_->LastUsedRow(kReportSheet);
    // A page ends on the row above a separator, and the extra step to last + 1 takes in the
    // report's last row. With 50 rows and a separator at row 21, rows 20 and 50 are examined.
    // Starting at 2 keeps the row above at 1 or more.
    for (int32_t r = 2; r <= last + 1; ++r) {
        if (r <= last && !IsSeparator(r))
            continue;
        const int32_t row = r - 1;
        // The right border of the last column tells whether the row is framed; rows without style
        // 2 there are left alone.
        if (book_->Formats().BorderSRC(kReportSheet, row, lastCol, sheet::kRight).style != 2)
            continue;
        // Read before the border is overwritten. The style in column 1 stands for the whole row
        // when it is put back.
        changed.emplace_back(row, book_->Formats().BorderSRC(kReportSheet, row, 1, sheet::kBottom).style);
        // SetBorders is given no range and works on the selection, so the row is selected first.
        book_->Selections().SetSelection(row, 1, row, lastCol, kReportSheet);
        sheet::BorderChange change;
        change.bottom = 2;
        book_->Formats().SetBorders(change);
    }
    return changed;
}

void Preview::UndoPageEndBorders(const std::vector<std::pair<int32_t, int>>& changed) {
    const int lastCol = std::max(1, book_->LastUsedColumn(kReportSheet));
    for (const auto& [row, style] : changed) {
        book_->Selections().SetSelection(row, 1, row, lastCol, kReportSheet);
        sheet::BorderChange change;
        change.bottom = style;
        book_->Formats().SetBorders(change);
    }
}

// Prints through the modal ShowViaExcel window, which calls back for the page-end borders and for
// the printing itself. True means the window did not fail and DialogText2 does not report a
// cancel.
bool Preview::PrintViaExcel(const std::vector<QString>& ranges) {
    DialogText1 = QStringLiteral(":FORXLPRINT");
    std::vector<std::pair<int32_t, int>> changed;
    ShowViaExcel::PrintRoad road;
    // Taking the list out with exchange leaves it empty, so the undo after the window closes does
    // nothing if the borders have already been put back.
    road.pageEnds = [&](bool frame) {
        if (frame)
            changed = PageEndBorders();
        else
            UndoPageEndBorders(std::exchange(changed, {}));
    };
    // Capturing by reference works because the modal call returns before ranges and changed go out
    // of scope.
    road.print = [&] { return PrintRanges(ranges); };
    ShowViaExcel window(owner_, TempFolder + QStringLiteral("XLPtProc.xlsx"), std::move(road));
    ui::ShowModal(window, *this);
    // Whatever ended the window, the report keeps its own borders.
    UndoPageEndBorders(changed);
    DialogText1.clear();
    return !window.Failed() && DialogText2 != QStringLiteral(":CANCELED");
}
