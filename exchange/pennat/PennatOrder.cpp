/*
 * Shows an order form in a sheet control, keeps the user's entries in a file and prints them. A
 * builder sets the labels, open cells and borders, and a separate step writes the result into the
 * program folder when no file is there yet. Opening the dialog only starts a timer; its handler
 * reads the user's copy if there is one, otherwise the shipped form, and then reveals the sheet.
 * Entries reach the user's copy only through the print button, so cancelling drops them. The
 * shipped file has to exist before the dialog opens, even for a user who already has a copy.
 */
#include "exchange/pennat/PennatOrder.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "exchange/Log.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/print/Printer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/sheetcontrol/SheetControlDialogs.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// Extent of the form, used by the builder and again after loading: the lowest box ends at row 54
// and the remarks box spans all four columns.
constexpr int kRows = 55;
constexpr int kCols = 4;

} // namespace

// Folder and name are joined as they stand, so the folder globals must end with a separator.
QString PennatOrder::ShippedFormPath() {
    return ProgramFolder + FormName();
}

QString PennatOrder::UserFormPath() {
    return SystemFolder + FormName();
}

// The row numbers have to agree in three places: the section title, its labels starting two rows
// lower, and the range opened for input. The eleven client labels fill rows 15 to 25 and the eight
// order labels rows 31 to 38, so one more label means widening its range and checking what
// follows.
void PennatOrder::BuildForm(sheet::Workbook& book) {
    book.ClearWorkbook();
    book.SetMaxRow(kRows);
    book.SetMaxCol(kCols);
    book.Layout().SetColWidthTwips(1, 1, 3200);
    book.Layout().SetColWidthTwips(2, 2, 5200);
    book.Layout().SetColWidthTwips(3, 4, 1800);
    book.SetTextRC(2, 1, T("BON DE COMMANDE PENNAT"));
    book.Formats().FormatRange(0, sheet::Range::Cell(2, 1), [](sheet::CellFormat& f) {
        f.font.bold = true;
        f.font.size20 = 320;
    });
    book.SetTextRC(4, 1, T("Prestation de mise à disposition de dossiers d'appels d'offres"));
    book.SetTextRC(6, 1, T("A retourner complété et signé au service PENNAT."));
    const char* sections[][2] = {{"13", "Le client"}, {"29", "La prestation commandée"}, {"45", "Observations"}};
    for (const auto& s : sections) {
        const int row = QString::fromLatin1(s[0]).toInt();
        book.SetTextRC(row, 1, T(s[1]));
        book.Formats().FormatRange(0, sheet::Range::Cell(row, 1), [](sheet::CellFormat& f) { f.font.bold = true; });
    }
    const char* fields[] = {"Société", "Adresse", "", "Code postal", "Ville", "Téléphone", "Télécopie", "Courriel",
                            "Nom du contact", "Fonction", "N° de client"};
    int row = 15;
    for (const char* field : fields)
        book.SetTextRC(row++, 1, T(field));
    const char* order[] = {"Maître d'ouvrage", "Objet de l'appel d'offres", "Lieu des travaux", "Lot(s) demandé(s)",
                           "Date limite de remise", "Nombre de dossiers", "Format (papier ou fichier)",
                           "Date de la commande"};
    row = 31;
    for (const char* field : order)
        book.SetTextRC(row++, 1, T(field));
    book.SetTextRC(52, 1, T("Signature et cachet"));
    // The cells the user fills in: the whole second column of the two blocks and the remarks.
    const auto open = [&](const sheet::Range& range) {
        // Unlocking matters because the sheet is protected at the end: cells outside these ranges
        // stay closed to typing.
        book.Formats().FormatRange(0, range, [](sheet::CellFormat& f) { f.locked = false; });
        sheet::BorderChange borders;
        borders.outline = 1;
        borders.insideHorizontal = 1;
        book.Formats().SetRangeBorders(0, range, borders);
    };
    open(sheet::Range{15, 2, 25, 2});
    open(sheet::Range{31, 2, 38, 2});
    open(sheet::Range{46, 1, 50, kCols});
    open(sheet::Range{52, 2, 54, 2});
    // The page settings are read, changed and set back, so those not named here keep their values.
    sheet::PageSetup page = book.Print().Page();
    page.printGridLines = false;
    page.printHeadings = false;
    page.centerHorizontally = true;
    book.Print().SetPageSetup(page);
    book.Display().SetGridLines(false);
    book.Protection().SetProtected(true);
    book.SetActiveCell(15, 2);
}

// An existing file is left alone, so a change to BuildForm does not reach a program folder that
// already holds the form.
void PennatOrder::LayOutForm(const QString& programFolder) {
    const QString path = programFolder + FormName();
    if (fs::FileExists(path))
        return;
    sheet::Workbook book;
    BuildForm(book);
    book.Write(path, sheet::FileType::SpreadsheetV5);
}

PennatOrder::PennatOrder(QWidget* parent)
    : QDialog(parent), F1Book1(new ui::SheetControl(this)), Command1(new QPushButton(T("&Imprimer"), this)),
      Command2(new QPushButton(T("&Annuler"), this)), Timer1(new QTimer(this)) {
    setObjectName(QStringLiteral("PennatOrder"));
    setWindowTitle(T("Passer une commande à PENNAT"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    F1Book1->setObjectName(QStringLiteral("F1Book1"));
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2->setObjectName(QStringLiteral("Command2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(F1Book1, 1);
    layout->addLayout(buttons);
    resize(760, 640);
    // The empty sheet stays out of sight until Timer1_Timer has read a form into it.
    F1Book1->hide();
    connect(Command1, &QPushButton::clicked, this, &PennatOrder::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    // Loading waits for the event loop, because the handler may call reject(), which ends the
    // dialog only once it is running modally.
    Timer1->setInterval(250);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &PennatOrder::Timer1_Timer);
    Timer1->start();
}

void PennatOrder::ShowOverMain() {
    core::MainWindowLink* main = core::MainWindow();
    // A new dialog for each call, so the form is read again from disk every time; without a main
    // window it has no parent.
    PennatOrder window(main ? main->Window() : nullptr);
    ui::ShowModal(window);
}

void PennatOrder::Timer1_Timer() {
    Timer1->stop();
    // The form is read once per dialog; a second read would overwrite what the user has typed.
    if (loaded_)
        return;
    loaded_ = true;
    const QString shipped = ShippedFormPath();
    if (!fs::FileExists(shipped)) {
        ui::MsgBox(T("Le fichier ") + shipped + T(" est introuvable !"), ui::vbCritical);
        reject();
        return;
    }
    sheet::Workbook& book = F1Book1->Book();
    try {
        const QString own = UserFormPath();
        // The user's own copy wins over the shipped form as soon as it exists.
        book.Read(fs::FileExists(own) ? own : shipped);
        // Size, cursor and protection are set again here, whatever the file that was read says
        // about them.
        book.SetMaxRow(kRows);
        book.SetMaxCol(kCols);
        book.SetActiveCell(15, 2);
        book.Protection().SetProtected(true);
    } catch (const basic::Error& e) {
        qCWarning(lcExchange) << "order form not read:" << e.what();
        ui::MsgBox(T("Le fichier ") + shipped + T(" est endommagée !"), ui::vbCritical);
        reject();
        return;
    }
    F1Book1->show();
    F1Book1->setFocus();
}

// Page setup, saving and printing each catch their own error, so a failed step does not hold back
// the next one. The dialog stays open afterwards and the user can correct and print again.
void PennatOrder::Command1_Click() {
    sheet::Workbook& book = F1Book1->Book();
    sheet::PageSetup page = book.Print().Page();
    page.scale = 200;
    // The form is fitted to one page wide and one page high.
    page.fitToPage = true;
    page.fitWidth = 1;
    page.fitHeight = 1;
    page.topMargin = page.bottomMargin = 1.1;
    page.headerMargin = page.footerMargin = 0.85;
    page.printGridLines = false;
    page.printHeadings = false;
    page.centerHorizontally = true;
    try {
        book.Print().SetPageSetup(page);
    } catch (const basic::Error& e) {
        qCWarning(lcExchange) << "order form page setup:" << e.what();
    }
    // The entries are the user's own: kept in his copy, the shipped form left as it came.
    const QString own = UserFormPath();
    // Saved before the print dialog opens, so the entries are kept even if printing is cancelled
    // or fails.
    try {
        book.Write(own, sheet::FileType::SpreadsheetV5);
    } catch (const basic::Error& e) {
        ui::MsgBox(T("Impossible d'enregistrer le fichier ") + own + QStringLiteral("\r\r") + e.Description(),
                   ui::vbCritical);
    }
    try {
        F1Book1->Dialogs().PrintDialog(ui::ThePrinter());
    } catch (const basic::Error& e) {
        qCWarning(lcExchange) << "order form not printed:" << e.what();
        ui::MsgBox(T("Impossible d'imprimer le bon de commande.") + QStringLiteral("\r\r") + e.Description(),
                   ui::vbCritical);
    }
    F1Book1->update();
}
