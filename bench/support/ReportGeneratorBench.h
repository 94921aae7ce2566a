#pragma once
// The report window on a quotation as the real road leaves it: the quotation open in its window,
// the hand-over and the bill written by the window's own writer with valid selling prices (as after
// the recalculation the generator would ask for), the generator started on them and its first
// build run, as the window's timer runs it after the load.
#include "bench/support/PricedQuotation.h"
#include "core/Globals.h"
#include "platform/ui/Events.h"
#include "printing/ReportHandOver.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/ReportHandOverWriter.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/ReportGen.h"
#include "tests/support/ProgramUnderTest.h"

#include <QApplication>
#include <QPointer>

namespace benchsupport {

// The hand-over of the quotation open in its window, written into the program folder by the
// window's own writer, its selling prices valid.
inline void WriteHandOver(Poste& quotation) {
    PassThroughReportGen::ReportHandOver h = PassThroughReportGen::CollectReportHandOver(quotation, CurrentQuotationSlot);
    h.GlobalPVIsWrong = false;
    h.EnvirWord = 0x2000;
    h.ForcedPriceHasToBeCompensated = false;
    PassThroughReportGen::WriteHandOverFiles(ProgramFolder, h, quotation.BillWorkbook());
}

class ReportGeneratorBench {
public:
    // `reportType`: the index of the report type the timed builds lay; `priced`: the quotation is
    // recalculated globally first, so that its bill holds selling prices.
    ReportGeneratorBench(testsupport::ProgramUnderTest& program, const QString& path, int reportType,
                         bool priced = false) {
        quotation_ = program.OpenFile(path);
        if (!quotation_ || (priced && !PriceGlobally(program)))
            return;
        WriteHandOver(*quotation_);
        // A window another case holds open is not this one.
        QList<ReportGen*> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<ReportGen*>(w))
                open.append(r);
        if (!PassThroughReportGen::Main({}))
            return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<ReportGen*>(w); r && r->isVisible() && !open.contains(r))
                report_ = r;
        if (!report_)
            return;
        report_->Timer1_Timer();
        report_->Build().SetReportTypeFlags(reportType);
    }
    ~ReportGeneratorBench() {
        delete report_;
        FinishedFileNumber.Release();
        if (quotation_) {
            quotation_->State().NeedToSave = 0;
            quotation_->MnuFileItem_Click(3);
            ui::DoEvents();
        }
    }
    ReportGeneratorBench(const ReportGeneratorBench&) = delete;
    ReportGeneratorBench& operator=(const ReportGeneratorBench&) = delete;
    ReportGen* operator->() const { return report_; }
    ReportGen& Window() const { return *report_; }
    explicit operator bool() const { return report_ != nullptr; }

private:
    Poste* quotation_ = nullptr;
    QPointer<ReportGen> report_;
};

} // namespace benchsupport
