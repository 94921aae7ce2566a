/*
 * Runs the export or the print of the report as a list of small steps behind a progress window.
 * The constructor picks the road from DialogText1, and the first timer tick does all the work and
 * closes the window. RunSteps carries out both lists and lets pending input in before each step,
 * which is how a click on the stop button takes effect. The window is accepted whatever happened,
 * so a caller learns the outcome from DialogText2, Failed() and FailureText().
 */
#include "reportgen/window/ShowViaExcel.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/Worksheet.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "reportgen/window/ReportGen.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

using Localize::TranslateText;

namespace {

const QString kCanceled = QStringLiteral(":CANCELED");

// A basic::Error gives its own description; any other exception gives its what() text, read as
// UTF-8.
QString Description(const std::exception& e) {
    if (const auto* b = dynamic_cast<const basic::Error*>(&e))
        return b->Description();
    return QString::fromUtf8(e.what());
}

} // namespace

ShowViaExcel::ShowViaExcel(ReportGen& owner, const QString& workbook)
    : QDialog(&owner, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Label2(new QLabel(this)), ProgressBar1(new QProgressBar(this)),
      Label1(new QPushButton(TranslateText(QStringLiteral("&Arrêter")), this)),
      Timer1(new ui::Timer(QStringLiteral("Timer1"), 250, true, this)), owner_(owner), workbook_(workbook) {
    setObjectName(QStringLiteral("ShowViaExcel"));
    setWindowTitle(TranslateText(QStringLiteral("Export vers Ms Excel")));
    setStyleSheet(QStringLiteral("QDialog { background: white }"));
    QFont bold = Label2->font();
    bold.setPointSize(12);
    bold.setBold(true);
    Label2->setFont(bold);
    Label2->setAlignment(Qt::AlignCenter);
    auto* column = new QVBoxLayout(this);
    column->addWidget(Label2);
    column->addWidget(ProgressBar1);
    column->addWidget(Label1, 0, Qt::AlignCenter);
    DialogText2.clear();
    // Any other value of DialogText1 means export.
    printMode_ = DialogText1 == QStringLiteral(":FORXLPRINT");
    Label2->setText(TranslateText(printMode_ ? QStringLiteral("Impression en cours via Microsoft® Excel")
                                             : QStringLiteral("Export en cours vers Microsoft® Excel")));
    StopState.clear();
    connect(Label1, &QPushButton::clicked, this, [this] { Label1_Click(); });
    connect(Timer1, &ui::Timer::Tick, this, &ShowViaExcel::Timer1_Timer);
}

// Print mode needs this constructor: without a road both functions are empty, and calling an empty
// std::function throws. The mode itself still comes from DialogText1.
ShowViaExcel::ShowViaExcel(ReportGen& owner, const QString& workbook, PrintRoad road)
    : ShowViaExcel(owner, workbook) {
    road_ = std::move(road);
}

// Only records the request. The step under way runs to its end, and RunSteps sees the request
// before it starts the next one.
void ShowViaExcel::Label1_Click() {
    StopState = kCanceled;
    DialogText2 = kCanceled;
    Label1->setText(TranslateText(QStringLiteral("Arrêt en cours...")));
    Label1->setEnabled(false);
}

void ShowViaExcel::closeEvent(QCloseEvent* e) {
    // The close event can arrive from DoEvents while Timer1_Timer is still running on this object,
    // so it is refused until the work is over.
    if (!done_) {
        // The close box asks to stop; the window goes at its next pass.
        if (Label1->isEnabled())
            Label1_Click();
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void ShowViaExcel::Timer1_Timer() {
    // Stopped first, because the steps pump events and another tick would start the work a second
    // time inside the first.
    Timer1->SetEnabled(false);
    if (done_)
        return;
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(12);
    if (printMode_)
        RunPrint();
    else
        RunExport();
    // Set before accept(), so that closeEvent no longer holds the window back.
    done_ = true;
    accept();
}

// One step a pass: the gauge moves on, pending input runs (the stop area), a stop request ends the
// road before the next step. False after a stop or a failed step.
bool ShowViaExcel::RunSteps(const std::vector<std::function<void()>>& steps) {
    for (const auto& step : steps) {
        const int v = ProgressBar1->value();
        // Three points a step, starting from 12: the first step shows 15. Above 97 the gauge goes
        // straight to 100.
        ProgressBar1->setValue(v > 97 ? 100 : std::min(100, v + 3));
        ui::DoEvents();
        // Checked right after DoEvents, where a click on the stop button is handled.
        if (StopState == kCanceled) {
            DialogText2 = kCanceled;
            return false;
        }
        try {
            step();
        } catch (const std::exception& e) {
            failure_ = Description(e);
            failed_ = true;
            return false;
        }
        // A step can also fail without throwing, by setting failed_ itself after it has told the
        // user.
        if (failed_)
            return false;
    }
    return true;
}

void ShowViaExcel::RunExport() {
    sheet::Workbook& book = *owner_.Book[0];
    const sheet::Workbook& report = *owner_.Book[1];
    const sheet::PageSetup rp = report.Print().Page(1);
    // Built up over several steps and handed to the book in one go by SetPageSetup. A stop before
    // that leaves the book's page setup as it was.
    sheet::PageSetup page;
    RunSteps({
        [&] {
            // Starts from the export book's own setup, so fields that no later step sets keep
            // their values.
            page = book.Print().Page(1);
            page.paperSize = rp.paperSize;
            page.landscape = rp.landscape;
        },
        [&] { page.printArea = DialogText3; },
        [&] {
            page.leftMargin = rp.leftMargin;
            page.rightMargin = rp.rightMargin;
            page.topMargin = rp.topMargin;
            page.bottomMargin = rp.bottomMargin;
            page.headerMargin = rp.headerMargin;
            page.footerMargin = rp.footerMargin;
        },
        [&] { book.Display().SetZerosShown(false, 1); },
        [&] {
            page.centerHorizontally = rp.centerHorizontally;
            page.centerVertically = rp.centerVertically;
        },
        [&] {
            // Held between 10 and 400, so 5 becomes 10 and 450 becomes 400. Fitting to pages is
            // switched off below so that this scale is the one that counts.
            page.scale = std::clamp(rp.scale, 10, 400);
            page.fitToPage = false;
            page.fitWidth = 0;
            page.fitHeight = 0;
            book.Print().SetPageSetup(page, 1);
        },
        [&] {
            book.Display().SetGridLines(false, 1);
            book.Display().SetZoom(std::clamp(rp.scale, 10, 400), 1);
            if (owner_.ShowOnlyTheMinutes)
                book.Formats().CopyPaletteFrom(report);
        },
        [&] { book.Write(workbook_, sheet::FileType::SpreadsheetV5); },
    });
}

void ShowViaExcel::RunPrint() {
    try {
        // The previous print workbook must be gone before a new one is written. If it can't be
        // deleted, the run ends as a cancel: Failed() stays false and no step is run.
        if (fs::FileExists(workbook_))
            fs::Kill(workbook_);
    } catch (const std::exception&) {
        ui::MsgBox(TranslateText(QStringLiteral("Impossible de détruire ")) + workbook_ + QStringLiteral(" !"),
                   ui::vbCritical, QString());
        StopState = kCanceled;
        DialogText2 = kCanceled;
        return;
    }
    bool framed = false;
    // Can be called from several places: the flag makes sure the frames are taken away once, and
    // only if they were asked for.
    const auto unframe = [&] {
        if (!framed)
            return;
        framed = false;
        road_.pageEnds(false);
    };
    // True once the user has been told of a failure, so that the general message at the end is not
    // shown on top of it.
    bool said = false;
    RunSteps({
        [&] {
            // Set before the call, so that frames drawn only in part are removed too if pageEnds
            // throws.
            framed = true;
            road_.pageEnds(true);
        },
        [&] {
            try {
                owner_.Book[1]->Write(workbook_, sheet::FileType::SpreadsheetV5);
            } catch (const std::exception& e) {
                // The print workbook is what the printout is made from: without it, nothing prints.
                unframe();
                failed_ = true;
                failure_ = Description(e);
                said = true;
                ui::MsgBox(failure_, ui::vbCritical, TranslateText(QStringLiteral("ERREUR")));
            }
        },
        [&] {
            // The print function has already reported its own failure, so said is set along with
            // failed_, and RunSteps ends the road.
            if (!road_.print())
                failed_ = said = true;
        },
        [&] { unframe(); },
    });
    // Covers the ways out that skip the last step: a stop between steps, or a print that failed or
    // threw.
    unframe();
    if (failed_ && !said) {
        // A step failed on its own: the print stops and says so; the report has its borders back.
        ui::MsgBox(TranslateText(QStringLiteral("Erreur d'impression, vérifiez l'état de l'imprimante et le papier "
                                                "disponible S.V.P.")) +
                       QStringLiteral("\r\r") + failure_,
                   ui::vbCritical, TranslateText(QStringLiteral("ERREUR D'IMPRESSION")));
    }
}
