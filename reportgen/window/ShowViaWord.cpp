/*
 * Copies an area of the export book into a document that already exists, as a table or as tabbed
 * text, behind a progress window. The first timer tick calls Run, which opens the document, reads
 * the area named in DialogText8, appends it and saves. Pending input is handled before each step,
 * so a stop request takes effect between two steps. Saving comes last: a stop or failure before it
 * never reaches Save.
 */
#include "reportgen/window/ShowViaWord.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/fs/Path.h"
#include "platform/sheet/DocumentFile.h"
#include "platform/sheet/SheetTypes.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "reportgen/window/ReportGen.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <memory>

using Localize::TranslateText;

namespace {

const QString kWordCanceled = QStringLiteral(":CANCELED");

QString WordErrorText(const std::exception& e) {
    if (const auto* b = dynamic_cast<const basic::Error*>(&e))
        return b->Description();
    return QString::fromUtf8(e.what());
}

} // namespace

ShowViaWord::ShowViaWord(ReportGen& owner, const QString& document, const QString& master)
    : QDialog(&owner, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Label2(new QLabel(this)), ProgressBar1(new QProgressBar(this)),
      Label1(new QPushButton(TranslateText(QStringLiteral("&Arrêter")), this)),
      Timer1(new ui::Timer(QStringLiteral("Timer1"), 250, true, this)), owner_(owner), document_(document),
      master_(master) {
    setObjectName(QStringLiteral("ShowViaWord"));
    setWindowTitle(QStringLiteral("Zexora V6"));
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
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    DialogText2.clear();
    StopState.clear();
    Label2->setText(TranslateText(QStringLiteral("Export en cours vers Microsoft® Word")));
    connect(Label1, &QPushButton::clicked, this, [this] { Label1_Click(); });
    connect(Timer1, &ui::Timer::Tick, this, &ShowViaWord::Timer1_Timer);
}

QString ShowViaWord::MasterCopyFailedMessage(const QString& master, const QString& document) {
    return TranslateText(QStringLiteral("Impossible de copier le fichier ")) + master +
           TranslateText(QStringLiteral(" dans le fichier ")) + document + QStringLiteral(" !\r\r") +
           TranslateText(QStringLiteral("Si Winword n'est pas visible dans la barre des tâches, il se peut qu'il soit "
                                        "présent dans la liste des tâches. Arrêtez le alors en pressant CTRL+ALT+SUPPR."));
}

// Accepts two corners joined by a colon, such as "A1:H52", which gives row 1, column 1, row 52,
// column 8. A lone "A1", or corners in reverse order as in "H52:A1", are refused. The outputs may
// have been written even when the result is false, so they count only after true.
bool ShowViaWord::ParseArea(const QString& text, int& row1, int& col1, int& row2, int& col2) {
    // Seven digits at most keep toInt within the range of an int; the row limit itself is checked
    // at the end.
    static const QRegularExpression area(QStringLiteral("^([A-Za-z]{1,2})([0-9]{1,7}):([A-Za-z]{1,2})([0-9]{1,7})$"));
    const QRegularExpressionMatch m = area.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    col1 = sheet::ColumnFromLetters(m.captured(1));
    row1 = m.captured(2).toInt();
    col2 = sheet::ColumnFromLetters(m.captured(3));
    row2 = m.captured(4).toInt();
    // A single cell written as "B2:B2" passes, since equal corners are allowed. Row 0 matches the
    // pattern and is refused here.
    return col1 >= 1 && col2 >= col1 && row1 >= 1 && row2 >= row1 && row2 <= sheet::kMaxRows;
}

void ShowViaWord::Label1_Click() {
    StopState = kWordCanceled;
    DialogText2 = kWordCanceled;
    Label1->setText(TranslateText(QStringLiteral("Arrêt en cours...")));
    Label1->setEnabled(false);
    // Lets the new caption be painted before the work goes on.
    ui::DoEvents();
}

void ShowViaWord::closeEvent(QCloseEvent* e) {
    // Run may be pumping events further up the call stack, so the window has to stay until its
    // work is over.
    if (!done_) {
        // The close box asks to stop; the window goes at its next pass.
        if (Label1->isEnabled())
            Label1_Click();
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void ShowViaWord::Timer1_Timer() {
    // Run pumps events, and a second tick during them would start a second export inside the
    // first.
    Timer1->SetEnabled(false);
    if (done_)
        return;
    ui::SetBusyCursor(true);
    Run();
    ui::SetBusyCursor(false);
    // Set before accept(), so that closeEvent lets the window go.
    done_ = true;
    accept();
}

void ShowViaWord::Run() {
    std::unique_ptr<sheet::DocumentFile> document;
    sheet::DocumentFile::Area area;
    // Worked out outside the steps, where no handler would catch an exception: it would leave Run
    // and skip the cursor reset and accept() in Timer1_Timer. A failed conversion therefore gives
    // an empty path.
    const QString native = [&] {
        try {
            return fs::ToNative(document_);
        } catch (const std::exception&) {
            return QString();
        }
    }();
    // The steps share document and area by reference and depend on their order: each uses what the
    // ones before it prepared.
    const std::vector<std::function<void()>> steps{
        [&] {
            // Caught here and not in the loop, so that the user gets the message naming both files
            // instead of the general export error.
            try {
                document = std::make_unique<sheet::DocumentFile>(native);
            } catch (const std::exception&) {
                // The copy is no document: the master it came from is damaged or of another kind.
                failed_ = true;
                ui::MsgBox(MasterCopyFailedMessage(master_, document_), ui::vbCritical, QString());
            }
        },
        [&] {
            int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
            // A wrong area is raised as an error, which the loop below catches and shows with the
            // text of the area.
            if (!ParseArea(DialogText8, r1, c1, r2, c2))
                basic::Raise(sheet::err::InvalidArgument,
                             TranslateText(QStringLiteral("Zone à exporter incorrecte : ")) + DialogText8);
            area = sheet::DocumentFile::ReadArea(*owner_.Book[0], 1, {r1, c1, r2, c2});
        },
        [&] {
            // The caller chooses the form through DialogNumber8: -1 gives tabbed text, any other
            // value a table.
            if (DialogNumber8 == -1)
                document->AppendTabText(area);
            else
                document->AppendTable(area);
        },
        [&] {
            // Reset only after the step above has read it.
            DialogNumber8 = 0;
            document->Save();
        },
    };
    for (const auto& step : steps) {
        const int v = ProgressBar1->value();
        // Six points a step from 0, so the four steps show 6, 12, 18 and 24. Above 94 the gauge
        // goes straight to 100.
        ProgressBar1->setValue(v > 94 ? 100 : v + 6);
        ui::DoEvents();
        if (StopState == kWordCanceled) {
            // The request is used up here, while DialogText2 keeps the answer for the caller.
            StopState.clear();
            DialogText2 = kWordCanceled;
            return;
        }
        try {
            step();
        } catch (const std::exception& e) {
            failed_ = true;
            ui::MsgBox(TranslateText(QStringLiteral("Erreur d'export (problème de dialogue avec Ms Word).")) +
                           QStringLiteral("\r\r") + WordErrorText(e),
                       ui::vbCritical, TranslateText(QStringLiteral("ERREUR D'EXPORT")));
        }
        // Covers both kinds of failure: the one the first step reports itself and the one caught
        // just above.
        if (failed_)
            return;
    }
    ui::DoEvents();
}
