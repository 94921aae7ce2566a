/*
 * Runs a tender import from start to end inside one modal dialog. A timer opens the marking
 * window, the marked copy is read into the hidden second sheet, a target file is asked for, and
 * PennatConversion then works through the sheet while callbacks update the label and the progress
 * sheet. DialogText1 carries the path in, the marked copy's path between the steps and the result
 * out. The conversion runs inside the timer's handler, so a click on the stop button is noticed
 * when a callback lets events run.
 */
#include "exchange/pennat/EvolState.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/Wendrix.h"
#include "exchange/Log.h"
#include "exchange/pennat/DisplayPennat.h"
#include "exchange/pennat/PennatConversion.h"
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/fs/FileLock.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotefile/CacheFolders.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

const QString kCanceled = QStringLiteral("CANCELED");

// One positive answer is enough, and AskTarget then asks for another name.
bool HeldElsewhere(const QString& path) {
    return ForMainOnly::IsOpenQuotationFile(path) || fs::IsInUse(path) || db::DBEngine().IsInUse(path);
}

} // namespace

EvolState::EvolState(QWidget* parent)
    : QDialog(parent), Frame1(new QWidget(this)), Label1(new QLabel(Frame1)),
      Command1(new QPushButton(T("&Stopper la conversion"), this)), Timer1(new QTimer(this)) {
    setObjectName(QStringLiteral("EvolState"));
    setWindowTitle(T("Conversion en cours..."));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    for (size_t i = 0; i < F1Book1.size(); ++i) {
        F1Book1[i] = new ui::SheetControl(this);
        F1Book1[i]->setObjectName(QStringLiteral("F1Book1_%1").arg(i));
    }
    F1Book1[1]->hide();
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Command1->setObjectName(QStringLiteral("Command1"));
    auto* frame = new QVBoxLayout(Frame1);
    frame->addWidget(Label1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addWidget(F1Book1[0], 1);
    layout->addWidget(Command1);
    resize(760, 360);
    // Headings sit on row 2 and ShowTaskRows fills rows 3 to 10, so the two must change together.
    // Column 2 is widened because it takes the labels.
    sheet::Workbook& progress = F1Book1[0]->Book();
    const char* headings[] = {"N° poste", "Libellé", "Unité", "Quantité"};
    for (int col = 1; col <= 4; ++col)
        progress.SetTextRC(2, col, T(headings[col - 1]));
    progress.Layout().SetColWidthTwips(2, 2, 6000);
    connect(Command1, &QPushButton::clicked, this, &EvolState::Command1_Click);
    Timer1->setInterval(250);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &EvolState::Timer1_Timer);
    Timer1->start();
}

// The dialog lives on the stack and ShowModal returns once it is closed, so started_ can still be
// read afterwards. The outcome is in DialogText1, not in a return value.
void EvolState::ShowOverDialogText1() {
    core::MainWindowLink* main = core::MainWindow();
    EvolState window(main ? main->Window() : nullptr);
    ui::ShowModal(window);
    // A window closed before its start leaves the caller a definite answer.
    if (!window.started_)
        DialogText1 = kCanceled;
}

// Just raises a flag. The conversion looks at it through observer.row, which pass 1 calls before
// anything is written; a click after that pass no longer changes the outcome.
void EvolState::Command1_Click() {
    stop_ = true;
    Command1->setText(T("Demande d'arrêt prise en compte. Un instant SVP..."));
    Command1->setEnabled(false);
}

// Uses accept() for a cancel as well, so callers must look at DialogText1 and not at the dialog's
// result code.
void EvolState::Finish(const QString& result) {
    DialogText1 = result;
    ui::SetBusyCursor(false);
    accept();
}

void EvolState::Timer1_Timer() {
    Timer1->stop();
    if (started_)
        return;
    started_ = true;
    // Kept aside because the marking window overwrites DialogText1, while AskTarget may still need
    // the original name and folder.
    tender_ = DialogText1;
    if (!tender_.toUpper().endsWith(QLatin1String("ZXS"))) {
        Finish(kCanceled);
        return;
    }
    ui::SetBusyCursor(true);
    DialogText7.clear();
    {
        // The inner block destroys the marking window before the copy it wrote is read.
        DisplayPennat marking(this);
        ui::ShowModal(marking, *this);
    }
    if (DialogText7 == kCanceled) {
        Finish(kCanceled);
        return;
    }
    const QString marked = DialogText1;
    sheet::Workbook& book = F1Book1[1]->Book();
    try {
        book.Read(marked);
        // The flag tells whether the extra row and level columns of a marked copy have to be
        // removed.
        PennatConversion::ShapeConversionSheet(book, marked.toUpper().endsWith(QLatin1String(".ZSB")));
    } catch (const basic::Error& e) {
        qCWarning(lcExchange) << "marked copy not read:" << marked << e.what();
        ui::SetBusyCursor(false);
        ui::MsgBox(T("Le fichier ") + marked +
                       T(" n'est pas au format PENNAT attendu ou est ouvert par un autre utilisateur."),
                   ui::vbCritical, T("ERREUR AU CHARGEMENT"));
        DialogText7 = kCanceled;
        Finish(kCanceled);
        return;
    }
    DialogText1 = marked;
    ConvertPennatFile();
}

// Repeats until a usable path is given or the user cancels; each round builds a new dialog with
// its starting folder and name set afresh.
QString EvolState::AskTarget() {
    while (true) {
        ui::CommonDialog dialog(core::MainWindow() ? core::MainWindow()->Window() : this);
        dialog.DefaultExt = Localize::KeepLiteral(QStringLiteral("DEV"));
        dialog.Filter = T("Fichiers DEVIS (*.dev)") + Localize::KeepLiteral(QStringLiteral("|*.dev"));
        dialog.FilterIndex = 1;
        dialog.DialogTitle = T("Nouveau devis");
        if (!QuotationFolder.trimmed().isEmpty()) {
            dialog.InitDir = QuotationFolder;
            dialog.FileName = Localize::KeepLiteral(QStringLiteral("*.dev"));
        } else {
            dialog.InitDir = Wendrix::GetDirectoryOfPath(tender_);
            const QString name = Wendrix::GetFileNameOfPath(tender_);
            // Timer1_Timer has checked the three-letter extension, so cutting 3 characters is
            // enough: Lot3.zxs gives Lot3.DEV.
            dialog.FileName = name.left(name.size() - 3) + QStringLiteral("DEV");
        }
        dialog.Flags = ui::cdlOFNCreatePrompt | ui::cdlOFNOverwritePrompt | ui::cdlOFNNoReadOnlyReturn |
                       ui::cdlOFNHideReadOnly | ui::cdlOFNPathMustExist;
        ui::SetBusyCursor(false);
        if (!dialog.ShowSave())
            return {};
        QString path = dialog.FileName.trimmed();
        if (path.isEmpty())
            return {};
        if (!Wendrix::ValidateFilePath(path, QStringLiteral(".DEV")))
            continue;
        // An existing file may be chosen, as the overwrite prompt covers that; one in use may not,
        // since Convert finally replaces the target.
        if (fs::FileExists(path) && HeldElsewhere(path)) {
            ui::MsgBox(T("Le fichier que vous souhaitez créer existe") + QStringLiteral("\r") +
                           T("déjà et est actuellement employé par ailleurs !") + QStringLiteral("\r") +
                           T("Donnez un autre nom au nouveau fichier."),
                       ui::vbExclamation);
            continue;
        }
        return path;
    }
}

void EvolState::ShowTaskRows(int first, int last) {
    sheet::Workbook& progress = F1Book1[0]->Book();
    const sheet::Workbook& book = F1Book1[1]->Book();
    // Eight rows are cleared first, so a short task does not leave lines of the one before. With
    // first 12 and last 14, sheet rows 12 to 14 land on rows 3 to 5.
    progress.Ranges().ClearRange(3, 1, 10, 4, sheet::ClearKind::Contents);
    for (int r = first; r <= last && r - first < 8; ++r)
        for (int col = 1; col <= 4; ++col)
            progress.SetValueSRC(0, 3 + r - first, col,
                                 book.ValueSRC(0, r, PennatConversion::kItem + col - 1));
}

void EvolState::ConvertPennatFile() {
    const QString target = AskTarget();
    if (target.isEmpty()) {
        Finish(kCanceled);
        return;
    }
    ui::SetBusyCursor(true);
    Label1->setText(T("Création du fichier..."));
    ui::DoEvents();
    sheet::Workbook& book = F1Book1[1]->Book();
    // Checked before Convert, so no file is created for such a bill.
    if (!PennatConversion::HasMainLevel(book)) {
        ui::SetBusyCursor(false);
        ui::MsgBox(T("Un devis doit comporter au moins un niveau princial et un sous niveau !"), ui::vbCritical);
        Finish(kCanceled);
        return;
    }
    Label1->setText(T("Ouverture du fichier..."));
    PennatConversion::Observer observer;
    // DoEvents lets a pending click on the stop button reach Command1_Click before stop_ is read;
    // returning false ends pass 1.
    observer.row = [this](int row, int last) {
        Label1->setText(T("Traitement ligne ") + QString::number(row) + QStringLiteral("/") + QString::number(last));
        ui::DoEvents();
        return !stop_;
    };
    observer.task = [this](int first, int last) { ShowTaskRows(first, last); };
    observer.stage = [this](const QString& text) {
        Label1->setText(text);
        ui::DoEvents();
    };
    const PennatConversion::Result result = PennatConversion::Convert(book, DialogText1, target, observer);
    ui::SetBusyCursor(false);
    // Done is the one outcome that hands back the target; the others meet at the Finish below. A
    // stop asked for by the user needs no message.
    switch (result.kind) {
    case PennatConversion::Result::Kind::Done:
        Finish(target);
        return;
    case PennatConversion::Result::Kind::Refused:
        ui::MsgBox(result.message, ui::vbCritical);
        break;
    case PennatConversion::Result::Kind::Failed:
        qCWarning(lcExchange) << "tender conversion failed:" << result.message;
        ui::MsgBox(T("La conversion a échoué :") + QStringLiteral(" ") + result.message, ui::vbCritical);
        break;
    case PennatConversion::Result::Kind::Stopped:
        break;
    }
    Finish(kCanceled);
}
