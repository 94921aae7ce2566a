/*
 * Asks for print or set-up choices and stores the confirmed answer on a Printer and, for the print
 * dialog, in the caller's request. AskPrint and AskPrinterSetup both branch on whether a test
 * script is active. The scripted path turns an answer map into settings through ApplyPrintAnswer;
 * the interactive path lets a Qt dialog change the printer's own QPrinter and then copies the
 * result back with TakeFromDevice. In both, the printer is selected before its paper and
 * orientation are set, since selecting another one discards the device.
 */
#include "platform/ui/print/PrintSetup.h"

#include "platform/ui/Modal.h"
#include "platform/ui/TestScript.h"

#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace ui {
namespace {

const QString kPrintTitle = QStringLiteral("Imprimer");
const QString kSetupTitle = QStringLiteral("Configuration de l'impression");

// Carries what a Qt dialog changed on the device back into the printer's own settings.
void TakeFromDevice(Printer& printer, QPrinter& device) {
    // Everything is read from the device before Select is called: choosing another printer
    // destroys the QPrinter that `device` refers to.
    const int copies = device.copyCount();
    const int code = PaperCodeOfPageSize(device.pageLayout().pageSize());
    const int orientation =
        device.pageLayout().orientation() == QPageLayout::Landscape ? vbPRORLandscape : vbPRORPortrait;
    const QString file = device.outputFileName();
    if (device.outputFormat() == QPrinter::PdfFormat) {
        printer.Select(Printer::PdfPrinterName);
        if (!file.isEmpty())
            printer.SetOutputFile(file);
    } else if (!device.printerName().isEmpty()) {
        printer.Select(device.printerName());
    }
    printer.SetCopies(copies);
    printer.SetOrientation(orientation);
    // Code 0 means the paper has no Windows code; the printer then keeps the paper code it had.
    if (code)
        printer.SetPaperSize(code);
}

// Runs the dialog through the test script: the request is recorded, and the answer is applied only
// if it is a value. Any other answer counts as cancel and leaves printer and request alone.
bool Scripted(Printer& printer, PrintRequest& request, bool setup) {
    DialogRecord record;
    record.kind = DialogKind::Printer;
    record.text = setup ? kSetupTitle : kPrintTitle;
    record.title = record.text;
    record.flags = request.flags;
    record.defaultText = printer.DeviceName();
    record.arguments = {QString::number(request.copies), QString::number(request.fromPage),
                        QString::number(request.toPage), QString::number(request.minPage),
                        QString::number(request.maxPage)};
    const ScriptAnswer answer = TestScript::Take(std::move(record));
    if (answer.type != ScriptAnswer::Type::Value)
        return false;
    // A set-up passes no request, so its answer reaches the printer alone.
    ApplyPrintAnswer(answer.value.toMap(), &printer, setup ? nullptr : &request);
    return true;
}

// One Qt dialog serves both: the set-up is the print dialog without the choice of what to print,
// since Qt's page set-up dialog cannot change the printer.
bool Interactive(Printer& printer, PrintRequest& request, QWidget* owner, bool setup) {
    QPrinter& device = printer.Device();
    device.setCopyCount(std::max(1, request.copies));
    QPrintDialog dialog(&device, owner);
    dialog.setWindowTitle(setup ? kSetupTitle : kPrintTitle);
    QAbstractPrintDialog::PrintDialogOptions options =
        QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintToFile;
    if (!setup) {
        // The caller's flags forbid a choice while Qt's options allow one, hence the negated
        // tests.
        if (!(request.flags & printflags::NoPageNums))
            options |= QAbstractPrintDialog::PrintPageRange;
        if (!(request.flags & printflags::NoSelection))
            options |= QAbstractPrintDialog::PrintSelection;
        // Keeps the range valid for odd input: a minimum and maximum of 0 become 1 to 1.
        const int low = std::max(1, request.minPage);
        dialog.setMinMax(low, std::max(low, request.maxPage));
        if (request.fromPage > 0) {
            // The last page is never below the first: from 5 with no last page (0) presets 5 to 5.
            dialog.setFromTo(request.fromPage, std::max(request.fromPage, request.toPage));
            if (request.flags & printflags::PageNums)
                dialog.setPrintRange(QAbstractPrintDialog::PageRange);
        }
    } else if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        // Confirming a set-up prints nothing: its button must not say so.
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("OK"));
    }
    dialog.setOptions(options);
    if (ShowModal(dialog) != QDialog::Accepted)
        return false;
    if (!setup) {
        request.copies = device.copyCount();
        // Both bits are cleared first so that a choice left from an earlier call does not survive;
        // printing everything leaves neither set.
        request.flags &= ~(printflags::PageNums | printflags::Selection);
        if (dialog.printRange() == QAbstractPrintDialog::PageRange) {
            request.fromPage = dialog.fromPage();
            request.toPage = dialog.toPage();
            request.flags |= printflags::PageNums;
        } else if (dialog.printRange() == QAbstractPrintDialog::Selection) {
            request.flags |= printflags::Selection;
        }
    }
    // Comes after the request has been filled, because it may replace the device the copy count
    // was read from.
    TakeFromDevice(printer, device);
    return true;
}

} // namespace

// Writes each key but an empty printer name, so an answer built from a default PrinterChoice keeps
// the printer yet still sets one copy, portrait and A4.
QVariant PrinterChoice::ToVariant() const {
    QVariantMap m;
    if (!printerName.isEmpty())
        m[QStringLiteral("printerName")] = printerName;
    m[QStringLiteral("copies")] = copies;
    m[QStringLiteral("pageRange")] = pageRange;
    m[QStringLiteral("selection")] = selection;
    m[QStringLiteral("fromPage")] = fromPage;
    m[QStringLiteral("toPage")] = toPage;
    m[QStringLiteral("orientation")] = orientation;
    m[QStringLiteral("paperSize")] = paperSize;
    return m;
}

void ApplyPrintAnswer(const QVariantMap& answer, Printer* printer, PrintRequest* request) {
    if (printer) {
        // The name is handled first: Select raises an error for an unknown printer, and then no
        // other value of the answer has been applied.
        const QString name = answer.value(QStringLiteral("printerName")).toString();
        if (!name.isEmpty())
            printer->Select(name);
        if (answer.contains(QStringLiteral("paperSize")))
            printer->SetPaperSize(answer.value(QStringLiteral("paperSize")).toInt());
        if (answer.contains(QStringLiteral("orientation")))
            printer->SetOrientation(answer.value(QStringLiteral("orientation")).toInt());
        if (answer.contains(QStringLiteral("copies")))
            printer->SetCopies(answer.value(QStringLiteral("copies")).toInt());
    }
    if (request) {
        if (answer.contains(QStringLiteral("copies")))
            request->copies = std::max(1, answer.value(QStringLiteral("copies")).toInt());
        request->flags &= ~(printflags::PageNums | printflags::Selection);
        // A page range wins over a selection when both are given and allowed. If page numbers are
        // barred by NoPageNums, the selection is still considered.
        if (answer.value(QStringLiteral("pageRange")).toBool() &&
            !(request->flags & printflags::NoPageNums)) {
            // Missing ends default to the limits, and given ones are held to them: with limits 1
            // to 10, an answer of 0 to 99 becomes 1 to 10.
            request->fromPage = std::max(request->minPage,
                                         answer.value(QStringLiteral("fromPage"), request->minPage).toInt());
            request->toPage =
                std::min(request->maxPage, answer.value(QStringLiteral("toPage"), request->maxPage).toInt());
            request->flags |= printflags::PageNums;
        } else if (answer.value(QStringLiteral("selection")).toBool() &&
                   !(request->flags & printflags::NoSelection)) {
            request->flags |= printflags::Selection;
        }
    }
}

bool AskPrint(Printer& printer, PrintRequest& request, QWidget* owner) {
    // A caller's leftover set-up bit would otherwise appear in the flags the script records for a
    // print dialog.
    request.flags &= ~printflags::PrintSetup;
    if (TestScript::IsActive())
        return Scripted(printer, request, false);
    return Interactive(printer, request, owner, false);
}

bool AskPrinterSetup(Printer& printer, QWidget* owner) {
    // A temporary request that only carries the current copy count and the flag into the dialog;
    // the user's choices end up on the printer.
    PrintRequest request;
    request.copies = printer.Copies();
    request.flags = printflags::PrintSetup;
    if (TestScript::IsActive())
        return Scripted(printer, request, true);
    return Interactive(printer, request, owner, true);
}

} // namespace ui
