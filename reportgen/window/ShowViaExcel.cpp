#include "reportgen/window/ShowViaExcel.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/Worksheet.h"
#include "platform/ui/Events.h"
#include "platform/ui/Timer.h"
#include "reportgen/window/ReportGen.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <vector>

using Localize::TranslateText;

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
    Label2->setText(TranslateText(DialogText1 == QStringLiteral(":FORXLPRINT")
                                      ? QStringLiteral("Impression en cours via Microsoft® Excel")
                                      : QStringLiteral("Export en cours vers Microsoft® Excel")));
    StopState.clear();
    connect(Label1, &QPushButton::clicked, this, [this] { Label1_Click(); });
    connect(Timer1, &ui::Timer::Tick, this, &ShowViaExcel::Timer1_Timer);
}

void ShowViaExcel::Label1_Click() { StopState = QStringLiteral(":CANCELED"); }

void ShowViaExcel::closeEvent(QCloseEvent* e) {
    if (!done_) {
        // The close box asks to stop; the window goes at its next pass.
        Label1_Click();
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void ShowViaExcel::Timer1_Timer() {
    Timer1->SetEnabled(false);
    if (done_)
        return;
    sheet::Workbook& book = *owner_.Book[0];
    const sheet::Workbook& report = *owner_.Book[1];
    const sheet::PageSetup rp = report.Page(1);
    sheet::PageSetup page;
    const std::vector<std::function<void()>> steps{
        [&] {
            page = book.Page(1);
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
        [&] {
            page.centerHorizontally = rp.centerHorizontally;
            page.centerVertically = rp.centerVertically;
        },
        [&] {
            page.scale = std::clamp(rp.scale, 10, 400);
            page.fitToPage = false;
            page.fitWidth = 0;
            page.fitHeight = 0;
            book.SetPageSetup(page, 1);
        },
        [&] {
            book.SetGridLines(false, 1);
            book.SetZoom(std::clamp(rp.scale, 10, 400), 1);
            if (owner_.ShowOnlyTheMinutes)
                book.CopyPaletteFrom(report);
        },
        [&] { book.Write(workbook_, sheet::FileType::SpreadsheetV5); },
    };
    ProgressBar1->setRange(0, int(steps.size()));
    for (size_t i = 0; i < steps.size(); ++i) {
        ui::DoEvents();
        if (StopState == QStringLiteral(":CANCELED")) {
            DialogText2 = StopState;
            break;
        }
        try {
            steps[i]();
        } catch (const basic::Error& e) {
            failure_ = e.Description();
            break;
        } catch (const std::exception& e) {
            failure_ = QString::fromUtf8(e.what());
            break;
        }
        ProgressBar1->setValue(int(i) + 1);
    }
    done_ = true;
    accept();
}
