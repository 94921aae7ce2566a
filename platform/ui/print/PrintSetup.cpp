#include "platform/ui/print/PrintSetup.h"

#include "platform/ui/Modal.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/print/PaperSizes.h"
#include "platform/ui/print/Printer.h"

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace ui {
namespace {

PrintDialogHook gHook;

// Carries what a Qt dialog changed on the device back into the printer's own settings.
void TakeFromDevice(Printer& printer, QPrinter& device) {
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
    if (code)
        printer.SetPaperSize(code);
}

bool Scripted(Printer& printer, PrintRequest* request, const QString& title, int flags) {
    DialogRecord record;
    record.kind = DialogKind::Printer;
    record.text = title;
    record.flags = flags;
    record.defaultText = printer.DeviceName();
    const ScriptAnswer answer = TestScript::Take(record);
    if (answer.type != ScriptAnswer::Type::Value)
        return false;
    ApplyPrintAnswer(answer.value.toMap(), &printer, request);
    return true;
}

} // namespace

void ApplyPrintAnswer(const QVariantMap& answer, Printer* printer, PrintRequest* request) {
    if (printer) {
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
        const bool ranged = answer.value(QStringLiteral("pageRange")).toBool();
        if (ranged && !(request->flags & printflags::NoPageNums)) {
            request->fromPage = std::max(request->minPage,
                                         answer.value(QStringLiteral("fromPage"), request->minPage).toInt());
            request->toPage =
                std::min(request->maxPage, answer.value(QStringLiteral("toPage"), request->maxPage).toInt());
            request->flags |= printflags::PageNums;
        } else {
            request->flags &= ~printflags::PageNums;
        }
    }
}

bool AskPrint(Printer& printer, PrintRequest& request) {
    if (TestScript::IsActive())
        return Scripted(printer, &request, QStringLiteral("Imprimer"), request.flags);
    if (gHook)
        return gHook(printer, request);
    QPrinter& device = printer.Device();
    device.setCopyCount(request.copies);
    QPrintDialog dialog(&device);
    dialog.setMinMax(request.minPage, request.maxPage);
    if (request.fromPage > 0)
        dialog.setFromTo(request.fromPage, std::max(request.fromPage, request.toPage));
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintShowPageSize;
    if (!(request.flags & printflags::NoPageNums))
        options |= QAbstractPrintDialog::PrintPageRange;
    if (!(request.flags & printflags::NoSelection))
        options |= QAbstractPrintDialog::PrintSelection;
    dialog.setOptions(options);
    if (ShowModal(dialog) != QDialog::Accepted)
        return false;
    request.copies = device.copyCount();
    if (dialog.printRange() == QAbstractPrintDialog::PageRange) {
        request.fromPage = dialog.fromPage();
        request.toPage = dialog.toPage();
        request.flags |= printflags::PageNums;
    } else {
        request.flags &= ~printflags::PageNums;
    }
    TakeFromDevice(printer, device);
    return true;
}

bool AskPrinterSetup(Printer& printer) {
    if (TestScript::IsActive())
        return Scripted(printer, nullptr, QStringLiteral("Configuration de l'impression"),
                        printflags::PrintSetup);
    PrintRequest request;
    request.flags = printflags::PrintSetup;
    if (gHook)
        return gHook(printer, request);
    QPageSetupDialog dialog(&printer.Device());
    if (ShowModal(dialog) != QDialog::Accepted)
        return false;
    TakeFromDevice(printer, printer.Device());
    return true;
}

void SetPrintDialogHook(PrintDialogHook hook) {
    gHook = std::move(hook);
}

} // namespace ui
