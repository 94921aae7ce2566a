#pragma once
#include "tests/quotewin/editing/EditingFixture.h"

#include "core/Globals.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Regional.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/print/PrintSetup.h"
#include "platform/ui/print/Printer.h"
#include "printing/FramePrint.h"

#include <QDir>
#include <functional>

namespace testsupport {

// The quotation window on screen with its print dialog at hand: printouts go to the PDF printer
// with recording on, under a French locale; the report list is the one the test writes.
class PrintFixture : public EditingFixture {
protected:
    void SetUp() override {
        DecimalSeparator = QStringLiteral(",");
        EditingFixture::SetUp();
        ui::Printer::SetPdfIsDefault(true);
        ui::ThePrinter().Select(ui::Printer::PdfPrinterName);
        ui::ThePrinter().SetRecording(true);
        ui::ThePrinter().ClearRecorded();
        QDir().mkpath(fs::ToNative(ProgramFolder));
        fs::WriteTextLines(ProgramFolder + QStringLiteral("ZXFrames.INI"),
                           {QStringLiteral("; états"), QStringLiteral("ETAT.ZXR;Etat des tâches;2")});
    }
    void TearDown() override {
        ui::ThePrinter().SetRecording(false);
        ui::ThePrinter().ClearRecorded();
        EditingFixture::TearDown();
        DecimalSeparator = QStringLiteral(".");
    }

    // The print tool in the current view; `act` gets the dialog once its list is filled, and the
    // dialog is closed afterwards when `act` left it open.
    void WithPrintDialog(const std::function<void(FramePrint&)>& act) {
        bool shown = false;
        ui::TestScript::AnswerFormAs<FramePrint>([&](FramePrint& d) {
            shown = true;
            clock_.Advance(250);
            if (d.isVisible())
                act(d);
            if (d.isVisible())
                d.Command2->click();
        });
        Click(QStringLiteral("ID_Imprimer"));
        EXPECT_TRUE(shown) << ScriptLog();
    }
    static QStringList Items(const ui::ListBox& list) {
        QStringList items;
        for (int i = 0; i < list.ListCount(); ++i)
            items << list.List(i);
        return items;
    }
    static void Choose(FramePrint& d, int item) { d.List1->SetListIndex(item); }
    // The printer dialog answered with the PDF printer and a number of copies.
    static void AnswerPrinter(int copies = 1) {
        ui::PrinterChoice choice;
        choice.printerName = ui::Printer::PdfPrinterName;
        choice.copies = copies;
        ui::TestScript::AnswerValue(choice.ToVariant());
    }
    static QStringList Recorded() { return ui::ThePrinter().Recorded(); }

    basic::ScopedRegional french_{basic::RegionalSettings::French()};
};

} // namespace testsupport
