#pragma once
// The real report generator started on a real quotation, as the quotation window hands it over:
// the hand-over files written, the program's entry run, its window found and its first build
// done.
#include "core/Globals.h"
#include "platform/db/Database.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/winsys/LaunchHook.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/ReportHandOverWriter.h"
#include "quotewin/tree/PosteTree.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/ExportWhat.h"
#include "reportgen/window/Preview.h"
#include "reportgen/window/ReportGen.h"
#include "reportgen/window/ReportOutputs.h"
#include "tests/support/OpenQuotationFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QPointer>
#include <functional>

namespace testsupport {

class ReportWindowFixture : public OpenQuotationFixture {
protected:
    // The open quotation handed over (its hand-over changed by `change` when given) and the
    // generator started on it.
    void StartReportGen(const std::function<void(PassThroughReportGen::ReportHandOver&)>& change = {}) {
        PassThroughReportGen::ReportHandOver h = PassThroughReportGen::CollectReportHandOver(*Current(), CurrentQuotationSlot);
        if (change)
            change(h);
        // The leaf marks of the tree sheet, as the quotation window's hand-off writes them.
        ui::TreeView& tree = *Current()->Tree().CatalogTree;
        for (int k = 0; tree.Exists(PosteTree::NodeKey(k)); ++k)
            Current()->BillWorkbook().SetNumberSRC(1, k + 3, 253, tree.Children(PosteTree::NodeKey(k)) == 0 ? -1 : 0);
        PassThroughReportGen::WriteHandOverFiles(ProgramFolder, h, Current()->BillWorkbook());
        ASSERT_TRUE(PassThroughReportGen::Main({}));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<ReportGen*>(w); r && r->isVisible())
                g_ = r;
        ASSERT_NE(g_.data(), nullptr);
        clock_.Advance(250);
        ui::TestScript::ClearLog();
    }
    // A quotation of that content built and opened in its window.
    void OpenBuilt(const QString& path, const QuotationContent& content) {
        BuildQuotation(path, content);
        Open(path);
        ASSERT_EQ(OpenCount(), 1) << ScriptLog();
    }
    // A realistic quotation of that shape built, opened and handed over, the generator started.
    void StartOnQuotation(const QString& path, QuotationShape shape) {
        OpenBuilt(path, RealisticContent(shape));
        if (HasFatalFailure())
            return;
        StartReportGen();
    }
    // The generator started on a minute-oriented quotation whose prices are current (valid
    // selling prices, no forced price to compensate, no build-up waiting for its recalculation),
    // with the pricing bits `envirWord` besides.
    void StartPriced(int envirWord = 0) {
        StartReportGen([envirWord](PassThroughReportGen::ReportHandOver& h) {
            h.GlobalPVIsWrong = false;
            h.ForcedPriceHasToBeCompensated = false;
            h.EnvirWord = int16_t(0x2000 | envirWord);
        });
        if (g_)
            g_->QuotationDatabase->Execute(
                QStringLiteral("UPDATE Minute SET Unit = '' WHERE LineNumber = 0"));
    }
    // The whole report printed by the print dialog's standard print, every page, as the user
    // asks it with prices that need no recalculation.
    void PrintEveryPage() {
        ui::TestScript::AnswerFormAs<Preview>([](Preview& p) {
            p.Timer1_Timer();
            p.Command1->click();
            ui::TestScript::Answer(ui::vbOK);
            p.Command11->click();
        });
        PassedGlobalPVIsWrong = false;
        g_->Outputs().PrintCommand(false);
    }
    // The report exported as a workbook, its first choice of the export dialog left off, with
    // prices that need no recalculation.
    void ExportAsWorkbook() {
        ui::TestScript::AnswerFormAs<ExportWhat>([](ExportWhat& d) {
            if (d.Check6->isChecked())
                d.Check6->click();
            d.Command4->click();
        });
        PassedGlobalPVIsWrong = false;
        g_->Outputs().ExportCommand(false);
    }
    // The detail stopped by a sheet that could not hold it: the overflow message alone, the
    // pagination blocked, the window left usable.
    void ExpectDetailOverflowTold() {
        const auto messages = ui::TestScript::Messages();
        ASSERT_EQ(messages.size(), 1u) << ScriptLog();
        EXPECT_EQ(messages[0].text,
                  QStringLiteral("Votre devis comporte trop de lignes pour le générateur d'états (Plus de "
                                 "65536 lignes). Vous ne pouvez éditer les minutes dans cet état.\n\n"
                                 "utilisez un état de type Crystal Reports si vous souhaitez éditer les "
                                 "minutes."));
        EXPECT_TRUE(g_->PaginationBlocked);
        EXPECT_TRUE(g_->SSActiveToolBars1->Tools(QStringLiteral("ID_Fermer")).Enabled());
    }
    void TearDown() override {
        winsys::SetLaunchInterceptor(nullptr);
        PassedGlobalPVIsWrong = false;
        delete g_.data();
        FinishedFileNumber.Release();
        OpenQuotationFixture::TearDown();
    }

    QPointer<ReportGen> g_;
};

} // namespace testsupport
