/*
 * Runs one compression job behind a small frameless window that shows its steps and progress. The
 * request arrives in the global dialog strings: Form_Load reads them to choose the captions, and
 * the timer's tick reads source and archive again, runs the job and writes the result into
 * DialogText5. The job runs inside that tick, and its callbacks pump events so that the window
 * repaints and the stop button answers. Until Unload sets unloading_, attempts to close the window
 * are refused with a beep.
 */
#include "quotefile/forms/ZipUnzip.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/ProgressBar.h"
#include "platform/ui/metrics/Twips.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

using Localize::KeepLiteral;
using Localize::TranslateText;

namespace {

QString T(const char* text) {
    return TranslateText(QString::fromUtf8(text));
}

} // namespace

ZipUnzip::ZipUnzip(QWidget* parent, bool reportArchive) : QDialog(parent), reportArchive_(reportArchive) {
    setObjectName(QStringLiteral("ZipUnzip"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(T("Compression de devis"));

    auto* layout = new QVBoxLayout(this);
    OldFormCaption = new QLabel(this);
    QFont bold = OldFormCaption->font();
    bold.setBold(true);
    OldFormCaption->setFont(bold);
    Label1 = new QLabel(this);
    Label2 = new QLabel(this);
    Label5 = new QLabel(T("Vers :"), this);
    Label3 = new QLabel(this);
    Label4 = new QLabel(this);
    MajorStatusCTRL = new ui::ProgressBar(this);
    Command1 = new ui::CommandButton(T("&Stopper la compression"), this);
    for (QWidget* w : std::initializer_list<QWidget*>{OldFormCaption, Label1, Label2, Label5, Label3, Label4,
                                                      MajorStatusCTRL, Command1})
        layout->addWidget(w);
    // The job starts from a tick and not from the constructor, so the modal window can appear
    // before the work occupies this thread.
    Timer1 = new ui::Timer(QStringLiteral("Timer1"), 250, true, this);
    connect(Timer1, &ui::Timer::Tick, this, &ZipUnzip::Timer1_Timer);
    connect(Command1, &ui::CommandButton::Click, this, &ZipUnzip::Command1_Click);
    Form_Load();
}

ZipUnzip::~ZipUnzip() {
    // A window closed in the middle of a job still gives the pointer back.
    ui::SetBusyCursor(false);
}

void ZipUnzip::Form_Load() {
    // The comparison is exact. Without this word the stop button is hidden and disabled, and the
    // window is 480 twips lower.
    const bool extended = DialogText8 == KeepLiteral(QStringLiteral("EXTENDED"));
    Command1->setVisible(extended);
    Command1->setEnabled(extended);
    const int heightTwips = extended ? 2175 : 1695;
    const int widthTwips = 6000;
    resize(ui::ToPixels(widthTwips), ui::ToPixels(heightTwips));
    stop_ = false;

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        try {
            // The window sits 1000 twips above and left of the centre, but never off the screen's
            // edge: a centred top of 600 gives -400, which becomes 0.
            const int top = Wendrix::GetCenteredTop(0, ui::ToTwips(area.height()), heightTwips) - 1000;
            const int left = Wendrix::GetCenteredLeft(0, ui::ToTwips(area.width()), widthTwips) - 1000;
            move(area.left() + ui::ToPixels(std::max(0, left)), area.top() + ui::ToPixels(std::max(0, top)));
        } catch (const basic::Error&) {
            // A screen beyond the twips range keeps the window where the system puts it.
        }
    }
    ui::SetBusyCursor(true);

    // Replaces the whole request, target included, so a target has to be set after the
    // constructor, as Run does.
    request_ = {DialogText5, DialogText6, DialogText7};
    // The report window has a fixed job, so its mode wins over whatever DialogText7 holds.
    if (reportArchive_)
        request_.mode = Compression::kReportArchiveMode;
    const QString& mode = request_.mode;
    // The kind chooses the captions only. With None the window shows an error title, and the timer
    // still runs the request to get its answer.
    switch (Compression::KindOf(request_)) {
    case Compression::JobKind::Compress:
        OldFormCaption->setText(mode == KeepLiteral(QStringLiteral("ZIPCURRENTFILE"))
                                    ? T("Compression du cache vers l'emplacement d'origine...")
                                    : T("Compression au même emplacement..."));
        Label1->setText(T("Compression de :"));
        break;
    case Compression::JobKind::Expand:
        OldFormCaption->setText(mode == KeepLiteral(QStringLiteral("DEZIPINCACHE"))
                                    ? T("Décompression de l'emplacement d'origine vers le cache...")
                                    : T("Décompression au même emplacement..."));
        Label1->setText(T("Décompression :"));
        break;
    case Compression::JobKind::ReportArchive:
        OldFormCaption->setText(T("Compression..."));
        Label1->setText(T("Compression de :"));
        break;
    case Compression::JobKind::None:
        OldFormCaption->setText(T("Erreur"));
        break;
    }
}

void ZipUnzip::Timer1_Timer() {
    // Off before anything else: the job's callbacks pump events, and another tick would start the
    // job a second time.
    Timer1->SetEnabled(false);
    // Source and archive are taken afresh at the tick, while the mode and target stay as set
    // before.
    request_.source = DialogText5;
    request_.archive = DialogText6;
    DialogText5.clear();
    DialogText6.clear();
    Compression::JobProgress progress;
    progress.step = [this](const QString& action, const QString& from, const QString& to) {
        ShowStep(action, from, to);
    };
    progress.progress = [this](const QString& status, int percent) { ShowProgress(status, percent); };
    // The job watches the flag through this pointer. It stays valid because RunJob returns before
    // the window goes.
    progress.stopRequested = &stop_;
    DialogText5 = Compression::RunJob(request_, progress).Word();
    ui::SetBusyCursor(false);
    Unload();
}

void ZipUnzip::Unload() {
    // Set before done, so that a close event or a reject raised by the closing is let through.
    unloading_ = true;
    done(QDialog::Accepted);
}

// Escape in a QDialog ends up here. Closing during the job would end the modal call before
// DialogText5 holds the result.
void ZipUnzip::reject() {
    if (unloading_) {
        QDialog::reject();
        return;
    }
    ui::Beep();
}

// Follows the same rule as reject for a close asked of the window itself.
void ZipUnzip::closeEvent(QCloseEvent* event) {
    if (unloading_) {
        event->accept();
        return;
    }
    ui::Beep();
    event->ignore();
}

// Only leaves a request: the window stays until the job notices stop_ and returns. The button is
// disabled so that it is pressed once, and the events are pumped to show the new caption at once.
void ZipUnzip::Command1_Click() {
    Command1->setEnabled(false);
    Command1->SetCaption(T("Un instant SVP..."));
    stop_ = true;
    ui::DoEvents();
}

void ZipUnzip::ShowStep(const QString& action, const QString& from, const QString& to) {
    Label1->setText(action);
    Label2->setText(from);
    // No target while an archive is checked.
    Label5->setText(to.isEmpty() ? QString() : T("Vers :"));
    Label3->setText(to);
    ui::DoEvents();
}

void ZipUnzip::ShowProgress(const QString& status, int percent) {
    // Label and bar are touched only when their value changes, which spares repaints when calls
    // come often.
    if (status != Label4->text())
        Label4->setText(status);
    // With a bar from 0 to 100, a reported 104 shows as 100.
    percent = std::clamp(percent, MajorStatusCTRL->Min(), MajorStatusCTRL->Max());
    if (percent != MajorStatusCTRL->Value())
        MajorStatusCTRL->SetValue(percent);
    // The stop button must stay usable while the archive layer works.
    ui::DoEvents();
}

QString ZipUnzip::Run(QWidget* owner, const QString& expansionTarget) {
    ZipUnzip window(owner);
    // Comes after construction, since Form_Load overwrites the request, and before the modal loop
    // in which the timer fires.
    window.request_.target = expansionTarget;
    ui::ShowModal(window);
    return DialogText5;
}

QString ZipUnzip::RunReportArchive(QWidget* owner) {
    ZipUnzip window(owner, true);
    ui::ShowModal(window);
    return DialogText5;
}
