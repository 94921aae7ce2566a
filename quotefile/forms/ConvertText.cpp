/*
 * Runs the one-time text conversion behind a small frameless progress window. The constructor
 * builds two labels, centres the window and starts a single-shot timer; when it fires after half a
 * second, Timer1_Timer does the whole job: backup, opening the file, converting with a running
 * count, stamping the version and closing. Because the timer starts during construction, the
 * caller must set FilePath and the backup callback before events are next processed. The window
 * ends with accept() on success and failure alike, so the outcome is read from ConvertTextFailed,
 * not from the dialog result.
 */
#include "quotefile/forms/ConvertText.h"

#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "quotefile/ForMainOnly_Options.h"
#include "quotefile/Log.h"
#include "quotefile/TaskTextConversion.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

using Localize::KeepLiteral;
using Localize::TranslateText;

ConvertText::ConvertText(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Tool), Label1(new QLabel(this)), Label2(new QLabel(this)),
      Timer1(new QTimer(this)) {
    setObjectName(QStringLiteral("ConvertText"));
    setWindowTitle(TranslateText(QStringLiteral("Conversion")));
    // 5790 by 795 twips at 15 twips a pixel.
    setFixedSize(386, 53);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto* inner = new QVBoxLayout(frame);
    for (QLabel* l : {Label1, Label2}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setAlignment(Qt::AlignCenter);
        inner->addWidget(l);
    }
    Label1->setText(
        TranslateText(QStringLiteral("Conversion des textes au format tableur. Veuillez patienter...")));
    QPalette pal = Label2->palette();
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Highlight));
    Label2->setPalette(pal);
    Timer1->setInterval(500);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &ConvertText::Timer1_Timer);
    Form_Load();
}

// The screen and window sizes are pixels, while the centring helpers are given twips, so values
// are multiplied by 15 going in and divided by 15 coming out: the height of 53 pixels goes in as
// 795. With no primary screen, or when a helper throws, the window is not moved, but the timer
// still starts.
void ConvertText::Form_Load() {
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect a = s->availableGeometry();
        try {
            const int top = Wendrix::GetCenteredTop(a.top() * 15.0, a.height() * 15.0, height() * 15.0);
            const int left = Wendrix::GetCenteredLeft(a.left() * 15.0, a.width() * 15.0, width() * 15.0);
            move(left / 15, top / 15);
        } catch (const basic::Error&) {
        }
    }
    Timer1->start();
}

void ConvertText::Timer1_Timer() {
    Timer1->stop();
    // Pending events are handled first so that the window can paint before the long work blocks
    // the event loop.
    ui::DoEvents();
    const QString path = FilePath;
    // A caller that already made the copy sets this flag beforehand and the callback is skipped. A
    // failed backup ends the run before the file is opened.
    if (!ConvertTextBackupDone) {
        bool failed = false;
        if (BackupBeforeConversion)
            BackupBeforeConversion(path, failed);
        if (failed) {
            ConvertTextFailed = true;
            accept();
            return;
        }
        ConvertTextBackupDone = true;
    }
    const bool wasBusy = ui::IsBusyCursor();
    ui::SetBusyCursor(true);
    Label2->setText(TranslateText(QStringLiteral("Conversion en version 6...")));
    db::DatabasePtr d;
    try {
        d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path, true);
        Label2->setText(TranslateText(QStringLiteral("Conversion des textes au format tableur... ")));
        TaskTextConversion::ConvertAllTasks(*d, [this](int counter) {
            Label2->setText(TranslateText(QStringLiteral("Conversion des textes au format tableur : ")) +
                            QString::number(counter));
            ui::DoEvents();
        });
        ConvertTextFailed = false;
    } catch (const basic::Error& e) {
        // The earlier cursor state comes back before the message box, which would otherwise wait
        // for the user under a busy cursor. The error number is padded to six digits, so 53 reads
        // 000053.
        ui::SetBusyCursor(wasBusy);
        ui::MsgBox(TranslateText(
                       QStringLiteral("Une erreur s'est produite durant la conversion des textes au format "
                                      "tableur, la conversion est impossible.")) +
                       QStringLiteral("\r\r") + TranslateText(QStringLiteral("Erreur N° : ")) +
                       QStringLiteral("%1").arg(e.Number(), 6, 10, QLatin1Char('0')) + QStringLiteral("\r") +
                       e.Description(),
                   ui::vbOKOnly | ui::vbCritical);
        ConvertTextFailed = true;
    }
    // The pointer is still null when the open itself threw, and then there is nothing to stamp or
    // close.
    if (d) {
        try {
            ForMainOnly::SetQuotationOptionIn(*d, KeepLiteral(QStringLiteral("VersionIdentifier")), 603);
            d->Close();
        } catch (const basic::Error& e) {
            qCWarning(lcQuotefile) << "task-text conversion: closing the file failed:" << e.what();
        }
    }
    ui::SetBusyCursor(wasBusy);
    Label2->clear();
    ui::DoEvents();
    accept();
}
