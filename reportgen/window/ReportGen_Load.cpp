// The report window's load, its after-build check and layout timers, and its close.
#include "reportgen/window/ReportGen.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/Timer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "reportgen/Log.h"
#include "reportgen/engine/ReportGenEngine.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

const QStringList& ReportTypeEntries() {
    static const QStringList entries{
        QStringLiteral("Bordereau avec minutes"),
        QStringLiteral("Bordereau sans minutes"),
        QStringLiteral("Marchés au bordereau (lignes triées)"),
        QStringLiteral("Marchés au bordereau (lignes non triées)"),
        QStringLiteral("Marchés au bordereau (par familles)"),
        QStringLiteral("March. au bord. (par familles avec base)"),
        QStringLiteral("Minutes seulement"),
    };
    return entries;
}

} // namespace

void ReportGen::CreateReportControls() {
    // The controls are placed by ArrangeControls, at the places the window's size gives them.
    auto* central = new QWidget(this);
    ReportView = new ui::SheetControl(central);
    ReportView->setObjectName(QStringLiteral("Book1"));
    ReportView->SetWorkbook(Book[1].get());
    SSPanel1 = new QLabel(central);
    SSPanel1->setObjectName(QStringLiteral("SSPanel1"));
    SSPanel1->setAlignment(Qt::AlignCenter);
    SSPanel1->hide();
    setCentralWidget(central);

    CreateScrollBar();
    // The smallest window the report's controls fit in.
    setMinimumSize(ui::ToPixels(2500), ui::ToPixels(2000));
    Timer1 = new ui::Timer(QStringLiteral("Timer1"), 250, false, this);
    Timer4 = new ui::Timer(QStringLiteral("Timer4"), 250, false, this);
    Timer5 = new ui::Timer(QStringLiteral("Timer5"), 250, false, this);
    connect(Timer1, &ui::Timer::Tick, this, &ReportGen::Timer1_Timer);
    connect(Timer4, &ui::Timer::Tick, this, &ReportGen::Timer4_Timer);
    connect(Timer5, &ui::Timer::Tick, this, &ReportGen::Timer5_Timer);
}

bool ReportGen::Form_Load() {
    if (!Build().LoadQuotationData())
        return false;
    ShouldRepaginate = false;
    TheReportGenIsLoaded = false;
    TheMinutesToPrint.clear();
    ToolEventsMuted = true;
    ID_Type->setItems(ReportTypeEntries());
    ID_PVPR->setItems({QStringLiteral("Prix de vente"), QStringLiteral("Déboursé"), QStringLiteral("Toutes données")});
    ID_Type->setCurrentIndex(1);
    ID_PVPR->setCurrentIndex(0);
    // The header pages' font combo offers the system's fonts, in its own order.
    SSActiveToolBars1->Tools(QStringLiteral("ID_Font")).SetList(QFontDatabase::families());
    ToolEventsMuted = false;
    RestoringKeptLayout = false;
    KeepFoldState = true;
    Timer5->SetEnabled(false);
    SpecialColumnsWarningShown = false;
    CoeffAnomalyShown = false;
    ReportView->hide();
    KeepMasked = false;
    OptionsHeaderRow = 0;
    ReportDisplayedOnce = false;
    BuildFailed = false;
    ReportInitialised = false;
    TemplateReady = false;
    PageSep = QStringLiteral("  ");
    Timer1->SetEnabled(true);
    // The whole screen: at any smaller size the tool bars fold their tools, the report type and
    // price view among them, behind their overflow buttons.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize margin = ui::ToPixels(QSize(300, 300));
        resize(screen->availableGeometry().size() - margin);
    }
    setWindowState(windowState() | Qt::WindowMaximized);
    OptionsHeaderTitle = QStringLiteral("OPTIONS & VARIANTES");
    LockMainBar();
    setWindowTitle(T(QStringLiteral("Impression - Générateur d'états")));
    // Shown above the main program that started it; Timer6 lets it go after the first build.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    KeysBlocked = true;
    SheetEventsMuted = false;
    LoadMinuteFontDefaults();
    return true;
}

void ReportGen::Timer4_Timer() {
    Timer4->SetEnabled(false);
    if (Timer4Request == 2000) {
        const bool muted = ToolEventsMuted;
        ToolEventsMuted = true;
        ID_Type->setCurrentIndex(Build().ReportTypeIndex());
        ToolEventsMuted = muted;
    } else if (!WeReGettingAnOldOne) {
        const bool pricesWrong = PassedGlobalPVIsWrong;
        const bool applies = (ID_PVPR->currentText() != QStringLiteral("Déboursé") && pricesWrong) || PriceViewFree ||
                             MarketBordereau;
        if (applies && pricesWrong && (!ShowOnlyTheMinutes || PriceViewFree)) {
            bool yes = false;
            // A market report goes for the prices at once, but only once per hand-off: a main
            // program that could not bring them would otherwise be asked for them forever.
            if (MarketBordereau && HandOffRestarts == 0 && !SilentRecalcQuitDone) {
                SilentRecalcQuitDone = true;
                yes = true;
            } else {
                yes = ui::MsgBox(T(QStringLiteral("L'affichage courant nécessite un recalcul des PV.")) +
                                     QStringLiteral("\r\r") +
                                     T(QStringLiteral("Voulez-vous réaliser ce calcul maintenant ?")),
                                 ui::vbYesNo | ui::vbQuestion, QString()) == ui::vbYes;
            }
            if (yes) {
                Timer4Request = 0;
                Timer4IsOver = true;
                PassThroughReportGen::QuitAndRequestRecalc(false, false, false);
                return;
            }
        }
    }
    Timer4Request = 0;
    Timer4IsOver = true;
}

void ReportGen::Timer5_Timer() {
    Timer5->SetEnabled(false);
    if (!TheReportGenIsLoaded) {
        TheReportGenIsLoaded = true;
        if (ShowOnlyTheMinutes && LastLineMade < 100000)
            LastLineMade = 0;
        ArrangeControls();
    } else {
        ShouldRepaginate = false;
    }
    if (ReportView && ReportView->isVisible())
        ReportView->setFocus();
}

int ReportGen::VisibleReportRows() const {
    const int height = ReportView ? ReportView->height() : 0;
    // Offscreen or not laid out yet: a screen of a usual size.
    const int rows = height > 0 ? height / 17 : 0;
    return rows > 0 ? rows : 50;
}

void ReportGen::Form_Unload() {
    if (!BuildFailed && !GenericProfileSaved) {
        try {
            Profiles().RecordProfile(true);
            GenericProfileSaved = true;
        } catch (const basic::Error& e) {
            qCWarning(lcReportgen) << "unload: the generic profile was not kept:" << e.what();
        }
    }
    Timer1->SetEnabled(false);
    Timer4->SetEnabled(false);
    Timer5->SetEnabled(false);
    for (db::RecordsetPtr& lines : MinuteRecordsets)
        lines.reset();
    WPRRecordset.reset();
    if (QuotationDatabase) {
        try {
            QuotationDatabase->Close();
        } catch (const basic::Error& e) {
            qCDebug(lcReportgen) << "unload: closing the quotation:" << e.what();
        }
        QuotationDatabase.reset();
    }
    FinishedFileNumber.Release();
}

void ReportGen::closeEvent(QCloseEvent* e) {
    // A build pumps its progress: a close let in then would unload the books it is filling.
    if (BuildInProgress) {
        e->ignore();
        return;
    }
    // The profile kept at the unload holds the page being edited, with its widths.
    Headers().LeaveOpenPage();
    Form_Unload();
    e->accept();
}

void ReportGen::keyPressEvent(QKeyEvent* e) {
    // Keys typed while the report is being laid out would act on rows about to move.
    if (KeysBlocked || SheetEventsMuted) {
        e->accept();
        return;
    }
    QMainWindow::keyPressEvent(e);
}
