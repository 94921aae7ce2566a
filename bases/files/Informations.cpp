/*
 * Shows the `Header` record of one article base as a two-column sheet, labels on the left and
 * values on the right. The constructor only lays out the labels and starts a short one-shot timer,
 * so the base is opened later, from the event loop. The timer then rejects the dialog when there
 * is no file name, or calls Fill, which opens the base, copies the fields and closes it again. A
 * basic::Error on the way becomes a message written in the same cells, so the dialog stays open
 * either way.
 */
#include "bases/files/Informations.h"

#include "bases/Log.h"
#include "bases/files/BaseFileNames.h"
#include "bases/files/Temporary.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Recordset.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

#include "platform/ui/windows/WindowKinds.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

constexpr int kValue = 2;

// The rows of the sheet: label, and the field of `Header` written beside it.
struct Row {
    int row;
    const char* label;
    const char* field;
    bool date;
};
// The missing numbers 4, 8, 11 and 16 leave blank rows between the groups. The last row must stay
// within kRows, and Fill recognises the manufacturer by row number 12, so moving that entry means
// changing the test there too.
constexpr Row kFields[] = {
    {1, "Nom de la base", "DatabaseName", false},
    {2, "Type de base", "DatabaseType", false},
    {3, "Service émetteur", "Origin", false},
    {5, "N° du tarif", "NumTarif", false},
    {6, "Catalogue associé", "NumCatalogue", false},
    {7, "Prochain tarif vers le", "ExpiryDate", true},
    {9, "Date d'émission base", "DataDate", true},
    {10, "Date d'acquisition de la base", "TransferDate", true},
    {12, "Nom du fabricant", "SupplierName", false},
    {13, "Adresse du fabricant", "Adresse", false},
    {14, "Téléphone", "Telephone", false},
    {15, "Télécopie", "Fax", false},
    {17, "Commentaires", "Comment", false},
};

// A null field reads as an empty string, so optional fields need no test by the caller.
QString TextOf(const QVariant& v) {
    return v.isNull() ? QString() : v.toString().trimmed();
}

} // namespace

// The name is trimmed here, so one made only of blanks counts as empty when Timer1_Timer tests it.
Informations::Informations(const QString& fileName, QWidget* parent)
    : QDialog(parent), F1Book1(new ui::SheetControl(this)), Command1(new QPushButton(T("&Ok"), this)),
      Timer1(new QTimer(this)), fileName_(fileName.trimmed()) {
    setObjectName(QStringLiteral("Informations"));
    setWindowTitle(T("Informations sur la base"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    F1Book1->setObjectName(QStringLiteral("F1Book1"));
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    F1Book1->setMinimumSize(560, 340);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(F1Book1);
    layout->addWidget(Command1);
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);

    sheet::Workbook& book = F1Book1->Book();
    book.SetMaxRow(kRows);
    book.SetMaxCol(kValue);
    for (const Row& r : kFields)
        book.SetTextRC(r.row, 1, T(r.label));
    // Only the label column is measured here; the value column is still empty and gets its width
    // at the end of Fill.
    book.Layout().SetColWidthAuto(1, 1, kRows, 1);

    adjustSize();
    ui::CenterOnScreen(*this);
    Timer1->setInterval(100);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &Informations::Timer1_Timer);
    Timer1->start();
}

QString Informations::Cell(int row, int col) const {
    return F1Book1->Book().TextRC(row, col);
}

double Informations::Number(int row, int col) const {
    return F1Book1->Book().NumberRC(row, col);
}

void Informations::Timer1_Timer() {
    Timer1->stop();
    if (fileName_.isEmpty()) {
        ui::Beep();
        reject();
        return;
    }
    Fill();
}

void Informations::Fill() {
    sheet::Workbook& book = F1Book1->Book();
    // A number outside 1 to 10 reads folder 1, for this call only: 0 and 11 both give
    // DataPaths[1], and CurrentPathNumber itself is left unchanged.
    const int n = CurrentPathNumber < 1 || CurrentPathNumber > 10 ? 1 : CurrentPathNumber;
    // Declared outside the try so that the closing after the catch can reach it; it is still null
    // when the opening failed.
    db::DatabasePtr base;
    try {
        // The folder gives the real name; the selected row may spell it in another case.
        if (ForMainOnly::PathInFolder(DataPaths[n], fileName_).isEmpty())
            throw basic::Error(basic::err::BadFileNameOrNumber);
        const QString real = fs::Dir(DataPaths[n] + fileName_);
        base = db::DBEngine().DefaultWorkspace()->OpenDatabaseInFolder(
            DataPaths[n], real.isEmpty() ? fileName_ : real, false, true);
        auto header = base->OpenRecordset(QStringLiteral("Header"));
        header->MoveFirst();
        for (const Row& r : kFields) {
            const QVariant v = header->Fields(QString::fromLatin1(r.field)).Value();
            if (r.date) {
                // A null date is written as the number 0, so the cell holds a number like the
                // other date cells.
                book.SetNumberRC(r.row, kValue, v.isNull() ? 0.0 : v.toDouble());
                // SetNumberFormat names no cell and works on the selection, so the cell has to be
                // selected before it is formatted.
                book.Selections().SetSelection(r.row, kValue, r.row, kValue);
                book.Formats().SetNumberFormat(QStringLiteral("dd/mm/yyyy"));
            } else if (r.row == 12) {
                // The name and the code share one cell: "ABC" with code "12" gives "ABC - [12]",
                // and two null fields give " - []".
                book.SetTextRC(r.row, kValue,
                               TextOf(v) + QStringLiteral(" - [") +
                                   TextOf(header->Fields(QStringLiteral("SupplierCode")).Value()) +
                                   QStringLiteral("]"));
            } else {
                book.SetTextRC(r.row, kValue, TextOf(v));
            }
        }
        header->Close();
    } catch (const basic::Error& e) {
        qCInfo(lcBases) << "no supplier description:" << fileName_ << e.what();
        // The message takes the place of the values in column 2; the labels in column 1 stay
        // beside it.
        book.SetTextRC(6, kValue, T("CETTE BASE DE DONNEES NE"));
        book.SetTextRC(7, kValue, T("COMPORTE PAS D'INFORMATIONS"));
        book.SetTextRC(8, kValue, T("SPECIFIQUES"));
        book.SetTextRC(10, kValue, T("IL NE S'AGIT PAS D'UNE BASE WEB"));
    }
    // Reached after success and after failure alike; CloseQuietly accepts the null left by a
    // failed opening.
    Temporary::CloseQuietly(base);
    // Brings the selection back to the first cell, since formatting the dates moved it.
    book.Selections().SetSelection(1, 1, 1, 1);
    book.Layout().SetColWidthAuto(1, kValue, kRows, kValue);
}
