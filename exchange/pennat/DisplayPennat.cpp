/*
 * Shows a tender sheet in a modal dialog, lets the user move rows between the bill and the
 * build-up sheets, and writes the result as a marked copy. A single-shot timer starts Load once
 * the dialog is up; Load takes either the original file or an earlier marked copy into the sheet
 * control's workbook, which the buttons then change in place. Two globals carry the outcome:
 * DialogText7 reads CANCELED from construction until the copy has been written, and DialogText1
 * goes from the input path to the copy's path, or to CANCELED.
 */
#include "exchange/pennat/DisplayPennat.h"

#include "core/ForMainOnly.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "exchange/Log.h"
#include "exchange/pennat/PennatSheet.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

const QString kCanceled = QStringLiteral("CANCELED");
const QString CRLF = QStringLiteral("\r\n");

} // namespace

DisplayPennat::DisplayPennat(QWidget* parent)
    : QDialog(parent), F1Book1(new ui::SheetControl(this)), SSPanel1(new QWidget(this)), Timer1(new QTimer(this)) {
    setObjectName(QStringLiteral("DisplayPennat"));
    setWindowTitle(T("Fichier PENNAT a convertir"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    F1Book1->setObjectName(QStringLiteral("F1Book1"));
    SSPanel1->setObjectName(QStringLiteral("SSPanel1"));
    const char* captions[] = {"",
                              "&Placer tous les postes de dernier niveau dans les minutes",
                              "&Placer tous les poste dans le bordereau (rien dans les minutes)",
                              "&Placer la sélection courante dans les minutes",
                              "&Placer la sélection courante dans le bordereau",
                              "&Convertir",
                              "&Annuler"};
    auto* grid = new QVBoxLayout(SSPanel1);
    auto* top = new QHBoxLayout;
    auto* bottom = new QHBoxLayout;
    grid->addLayout(top);
    grid->addLayout(bottom);
    // Slot 0 of Command and of captions is unused, so that an index equals the number in the
    // object name and in Command_Click. Buttons 1 to 4 go on the upper row, 5 and 6 on the lower.
    for (int i = 1; i <= 6; ++i) {
        Command[size_t(i)] = new QPushButton(T(captions[i]), SSPanel1);
        Command[size_t(i)]->setObjectName(QStringLiteral("Command%1").arg(i));
        (i <= 4 ? top : bottom)->addWidget(Command[size_t(i)]);
        connect(Command[size_t(i)], &QPushButton::clicked, this, [this, i] { Command_Click(i); });
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(F1Book1, 1);
    layout->addWidget(SSPanel1);
    resize(1000, 640);
    // Starts as cancelled, so closing the window before "&Convertir" succeeds reads as a cancel.
    // The sheet stays disabled until Load has filled it.
    DialogText7 = kCanceled;
    F1Book1->setEnabled(false);
    Timer1->setInterval(100);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &DisplayPennat::Timer1_Timer);
    Timer1->start();
}

void DisplayPennat::Timer1_Timer() {
    Timer1->stop();
    if (loaded_)
        return;
    // Set before loading, because the message boxes in Load let events run and a further call must
    // find the flag up.
    loaded_ = true;
    const QString path = DialogText1;
    // Another extension leaves the window open with its sheet disabled and the result still
    // CANCELED.
    if (!path.toUpper().endsWith(QLatin1String("ZXS")))
        return;
    ui::SetBusyCursor(true);
    const bool ok = Load(path);
    ui::SetBusyCursor(false);
    if (!ok) {
        DialogText7 = kCanceled;
        DialogText1 = kCanceled;
        reject();
        return;
    }
    F1Book1->setEnabled(true);
    F1Book1->setFocus();
}

// Returns false after telling the user why; the caller then closes the window. Two paths lead to
// true: a marked copy keeps the marks it was saved with, while a fresh file has its levels
// normalised and its rows placed in the bill.
bool DisplayPennat::Load(const QString& path) {
    sheet::Workbook& book = F1Book1->Book();
    const QString marked = PennatSheet::MarkedCopyPath(path);
    const auto caption = [&] {
        setWindowTitle(T("Fichier PENNAT - ") + ForMainOnly::ShortenText(path, width() * 15 / 100));
    };
    // The file the message names: the marked copy once it is the one being read.
    QString reading = path;
    try {
        if (fs::FileExists(marked) &&
            ui::MsgBox(T("Un fichier déjà paramétré a été détecté (.ZSB)") + CRLF + CRLF +
                           T("Désirez-vous le charger à la place du .ZXS ?"),
                       ui::vbQuestion | ui::vbYesNo) == ui::vbYes) {
            // The original is read as well, since CheckMarkedCopy is given both workbooks. A
            // basic::Error from either read or from the check ends in the handler below.
            sheet::Workbook tender;
            tender.Read(path);
            tender.SetSheet(1);
            reading = marked;
            book.Read(marked);
            PennatSheet::CheckMarkedCopy(book, tender);
            caption();
            PennatSheet::LayOutMarkedCopy(book);
            // From here Command_Click derives the output path from the marked copy rather than
            // from the .ZXS file.
            DialogText1 = marked;
            // A marked copy counts as warned, so WarnMinutesOnce stays silent for it.
            minutesWarned_ = true;
            return true;
        }
        book.Read(path);
        book.SetSheet(1);
        caption();
        PennatSheet::LayOut(book);
    } catch (const basic::Error& e) {
        if (e.Number() == sheet::err::UnsupportedOldFormat)
            ui::MsgBox(T("Le fichier ") + reading +
                           T(" est peut être dans l'ancien format de MS Excel (Excel 4). Zexora V6.12 ne peut plus "
                             "lire ces anciens fichiers.") +
                           CRLF +
                           T("Convertissez le au format Excel 5 ou plus en employant la fonction 'Enregistrer-sous "
                             "de Ms Excel'."),
                       ui::vbCritical, T("FORMAT DE FICHIER INVALIDE"));
        else
            ui::MsgBox(T("Le fichier ") + reading +
                           T(" n'est pas au format PENNAT attendu ou est ouvert par un autre utilisateur.") + CRLF +
                           CRLF + e.Description(),
                       ui::vbCritical, T("ERREUR AU CHARGEMENT"));
        return false;
    }
    NormalizeLevels();
    MarkAllRows(false);
    return true;
}

void DisplayPennat::NormalizeLevels() {
    PennatSheet::NormalizeLevels(F1Book1->Book());
}

// `where` is declared outside the try so that the handler can still name the rows reached when the
// error came. The error ends here: callers go on and the window stays open.
void DisplayPennat::MarkAllRows(bool toMinutes) {
    ui::SetBusyCursor(true);
    PennatSheet::MarkingRows where;
    try {
        PennatSheet::MarkAllRows(F1Book1->Book(), toMinutes, where);
    } catch (const basic::Error& e) {
        ui::SetBusyCursor(false);
        qCWarning(lcExchange) << "tender marking failed:" << e.what();
        ui::MsgBox(T("Erreur en ligne : ") + QStringLiteral(" %1").arg(where.outer) + T(" ou en ligne ") +
                       QStringLiteral(" %1").arg(where.inner),
                   ui::vbCritical);
    }
    ui::SetBusyCursor(false);
    F1Book1->setFocus();
}

void DisplayPennat::WarnMinutesOnce() {
    if (minutesWarned_)
        return;
    ui::MsgBox(T("ATTENTION : Le fait de placer des données dans les minutes rend l'export PENNAT impossible (pas de "
                 "compatibilité avec Dorvel 1) !"),
               ui::vbExclamation);
    minutesWarned_ = true;
}

// Passes on the cursor's row alone; which block it belongs to is left to PennatSheet, whose false
// answer brings up the message.
void DisplayPennat::PlaceSelection(bool toMinutes) {
    sheet::Workbook& book = F1Book1->Book();
    const int row = book.Row();
    const bool placed =
        toMinutes ? PennatSheet::PlaceBlockInMinutes(book, row) : PennatSheet::PlaceBlockInBill(book, row);
    if (!placed)
        ui::MsgBox(T("Impossible de modifier l'état de la zone dans laquelle se trouve le curseur !"),
                   ui::vbExclamation);
    F1Book1->setFocus();
}

void DisplayPennat::Command_Click(int index) {
    switch (index) {
    case 1:
        WarnMinutesOnce();
        MarkAllRows(true);
        break;
    case 2:
        MarkAllRows(false);
        break;
    case 3:
        WarnMinutesOnce();
        PlaceSelection(true);
        break;
    case 4:
        PlaceSelection(false);
        break;
    case 5: {
        // On a write error the window stays open with both globals untouched, so the user can try
        // again or cancel.
        const QString marked = PennatSheet::MarkedCopyPath(DialogText1);
        try {
            PennatSheet::WriteMarkedCopy(F1Book1->Book(), marked);
        } catch (const basic::Error& e) {
            qCWarning(lcExchange) << "marked copy not written:" << marked << e.what();
            ui::MsgBox(T("Impossible de sauvegarder le fichier ") + marked, ui::vbCritical);
            return;
        }
        DialogText1 = marked;
        // Cleared before accept(), as a value other than CANCELED tells EvolState that the marking
        // was confirmed.
        DialogText7.clear();
        accept();
        break;
    }
    case 6:
        Cancel();
        break;
    default:
        break;
    }
}

void DisplayPennat::Cancel() {
    DialogText7 = kCanceled;
    DialogText1 = kCanceled;
    QDialog::reject();
}

// Escape arrives here without passing through Cancel, so the path in DialogText1 has to be
// replaced here too.
void DisplayPennat::reject() {
    if (DialogText7 == kCanceled)
        DialogText1 = kCanceled;
    QDialog::reject();
}

void DisplayPennat::closeEvent(QCloseEvent* event) {
    if (DialogText7 == kCanceled)
        DialogText1 = kCanceled;
    QDialog::closeEvent(event);
}
