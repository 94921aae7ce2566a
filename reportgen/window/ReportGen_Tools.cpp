// Commands of the report window's toolbar that the window carries out itself: the zoom, the
// price view read from the columns shown, and the keys of the report sheet that page on.
#include "reportgen/window/ReportGen.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/MouseWheel.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "reportgen/Log.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "quotefile/forms/MinutesAttrib.h"
#include "reportgen/window/EmulateListBox.h"
#include "reportgen/window/LettersSums.h"
#include "reportgen/window/ReportMinuteLayoutStore.h"
#include "reportgen/window/Macro.h"
#include "reportgen/window/Photo.h"
#include "reportgen/window/SelectTree.h"

#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

void ReportGen::SnapshotCommand() {
    if (!WeReGettingAnOldOne) {
        if (Outputs().OutputRefusedForPrices())
            return;
        // A snapshot keeps the whole report: the rest is paginated first, behind the panel.
        if (LastLineMade < 100000) {
            ReportView->hide();
            SSPanel1->setText(QStringLiteral("Pagination en cours..."));
            SSPanel1->show();
            VScroll1->hide();
            ui::DoEventsExceptUserInput();
            Pages().PositionPageBreaks(false, 65535, true, false);
            SSPanel1->hide();
            ReportView->show();
        }
    }
    DialogText9 = QStringLiteral("TORECORD");
    ShowSnapshotWindow();
    if (ReportView->isVisible())
        ReportView->setFocus();
    DialogText9.clear();
}

void ReportGen::SendReportByMail() {
    Outputs().SendReportByMail();
}

// The snapshot dialog in the mode DialogText9 names.
void ReportGen::ShowSnapshotWindow() {
    Photo photo(*this, this);
    ui::ShowModal(photo, *this);
}

// The commands whose windows come with their own work. Until then each entry receives what its
// tool passes and leaves the report as it is; the dialogs among them answer as cancelled, so
// that the caller rebuilds nothing.
void ReportGen::ExportToWord() {
    Outputs().ExportToWord();
}


void ReportGen::ShowMacroDialog() {
    Macro macro(*this, this);
    ui::ShowModal(macro, *this);
}

void ReportGen::ReapplyCurrentValues() {
    Pages().ReapplyCurrentValues();
}

void ReportGen::ShowBranchSelection() {
    ReportSelectTree dialog(*this, this);
    ui::ShowModal(dialog, *this);
}

void ReportGen::ShowAmountsInWords() {
    LettersSums dialog(*this, this);
    ui::ShowModal(dialog, *this);
}

void ReportGen::ShowMinuteLayoutDialog() {
    // The dialog edits this window's own copy of the layout; the quotation's stays as it is.
    ReportMinuteLayoutStore store(*this);
    MinutesAttrib dialog(store, this);
    ui::ShowModal(dialog);
}

void ReportGen::ReportOptionCommand(const QString& id, bool pressed) {
    // The tool's new state is not read: each option sets it from its flag.
    Q_UNUSED(pressed);
    Options().Command(id);
}

void ReportGen::InsertManualPageBreak() {
    Pages().InsertManualPageBreak();
}

void ReportGen::RebuildBeforeOutput() {
    if (TheReportGenIsLoaded && ShouldRepaginate && ShowOnlyTheMinutes) {
        Pages().RemoveAllPageBreaks();
        ShouldRepaginate = false;
    }
}

int ReportGen::ZoomedScale(int scale, bool zoomIn) {
    if (zoomIn)
        return scale > 399 ? 0 : std::min(400, basic::CLng(scale * 1.1));
    return scale <= 40 ? 0 : std::max(60, basic::CLng(scale / 1.1));
}

void ReportGen::ZoomReport(bool zoomIn) {
    RebuildBeforeOutput();
    sheet::Workbook& report = *Book[1];
    const int scale = ZoomedScale(report.Display().View(1).zoom, zoomIn);
    if (scale == 0) {
        ui::Beep();
    } else {
        report.Display().SetZoom(scale, 1);
        ui::DoEventsExceptUserInput();
        ArrangeControls();
        if (ReportSheetShown) {
            Pages().PositionPageBreaks(false, 0, false, false);
            ArrangeControls();
        } else {
            RepaginateAfterZoom = true;
        }
    }
    ZoomScale = report.Display().View(1).zoom;
}

void ReportGen::UpdatePVPRCombo() {
    if (!ID_PVPR)
        return;
    const bool muted = ToolEventsMuted;
    ToolEventsMuted = true;
    const sheet::Workbook& report = *Book[1];
    const auto shown = [&](int c) {
        return !report.Layout().ColHidden(c, 1) && report.Layout().ColWidthTwips(c, 1) > 98;
    };
    if (!Build().SellingPricesRequired()) {
        ID_PVPR->setCurrentIndex(1);
    } else {
        const bool cost = shown(5) || shown(6);
        const bool selling = shown(8) || shown(9);
        if (cost && selling)
            ID_PVPR->setCurrentIndex(2);
        else if (cost)
            ID_PVPR->setCurrentIndex(1);
        else if (selling)
            ID_PVPR->setCurrentIndex(0);
    }
    ToolEventsMuted = muted;
}

bool ReportGen::ReportSheetKey(int key, int shift) {
    if (SheetEventsMuted)
        return true;
    // The template's editing may have unlocked the report's cells: a key on the report never
    // changes them.
    Book[1]->Protection().SetProtected(true, 1);
    KeyHandlingFlag = true;
    // The flag falls 500 ms after the last key; a window closed meanwhile is left alone.
    if (!Timer2) {
        Timer2 = new QTimer(this);
        Timer2->setSingleShot(true);
        Timer2->setInterval(500);
        connect(Timer2, &QTimer::timeout, this, [this] { KeyHandlingFlag = false; });
    }
    Timer2->start();
    if (KeysBlocked)
        return true;
    // Ctrl+End would jump past the rows paginated so far.
    if (key == 35 && shift == 2)
        return true;
    // Page Down (34) and Down (40) page on; the sheet then moves as it would.
    if (key == 34 || key == 40)
        Pages().DownPage();
    return false;
}

void ReportGen::ReportSheetKeyUp() {
    if (!SSPanel1->isVisible() && !KeepMasked && !ReportView->isVisible() && !Headers().TemplateViewShown) {
        ReportSheetShown = true;
        ArrangeControls();
    }
}

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

} // namespace

void ReportGen::InstallReportSheetKeys() {
    // The keys reach the sheet's inner grid, which has the focus: they are taken from the control's
    // own key event, which a handler may consume before the grid moves.
    connect(ReportView, &ui::SheetControl::KeyDown, this, [this](int, int& keyCode, int shift) {
        if (ReportSheetKey(keyCode, shift))
            keyCode = 0;
    });
    connect(ReportView, &ui::SheetControl::KeyUp, this, [this](int, int&, int) { ReportSheetKeyUp(); });
    MWheel1 = new ui::MouseWheel(this);
    connect(MWheel1, &ui::MouseWheel::WheelMoved, this,
            [this](int direction, int, int, int) { ReportWheel(direction > 0 ? 120 : -120); });
}

void ReportGen::HookWheel(bool on) {
    if (MWheel1)
        MWheel1->SetTarget(on ? ReportView : nullptr);
}

void ReportGen::UpdateToolStates() {
    if (ID_PVPR)
        ID_PVPR->setEnabled(Build().SellingPricesRequired());
    ShowToolsOfMode();
    Options().ShowOptionStates();
}

// ---- The load-profile command ------------------------------------------------------------------

void ReportGen::LoadProfileCommand() {
    DialogText1.clear();
    {
        EmulateListBox list(this);
        ui::ShowModal(list, *this);
    }
    const QString answer = DialogText1;
    DialogText1.clear();
    if (answer.isEmpty())
        return;
    if (answer == QLatin1String(":CLEARPROFIL")) {
        const int yes = ui::MsgBox(
            T(QStringLiteral("Cette fonction supprime la liste historique des profils mais ne détruit pas les profils en "
                             "eux même.")) +
                QStringLiteral("\r\r") +
                T(QStringLiteral("Voulez vous effacer complètement l'historique des profils ?.")),
            ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, T(QStringLiteral("Détruire l'historique ?")));
        if (yes == ui::vbYes) {
            try {
                if (fs::FileExists(Profiles().ProfileListPath()))
                    fs::Kill(Profiles().ProfileListPath());
            } catch (const basic::Error& e) {
                qCDebug(lcReportgen) << "profiles: the list stays:" << e.what();
            }
        }
        return;
    }
    TheReportGenIsLoaded = false;
    Timer5->SetEnabled(false);
    bool errMet = false;
    QString path = answer == QLatin1String(":LOADPROFIL") ? QString() : answer;
    const bool loaded = Profiles().LoadProfile(false, errMet, path);
    if (errMet) {
        Profiles().AfterError();
        return;
    }
    if (!loaded)
        return; // the file dialog was cancelled
    if (answer == QLatin1String(":LOADPROFIL"))
        Profiles().AddToProfileList(ProfilePath);
}
