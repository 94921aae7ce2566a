/*
 * Shows the print settings of one sheet on four tabs and stores them on OK. The constructor fills
 * the controls from the sheet's current setup; accept() reads the setup again, overwrites what the
 * controls cover and passes the result to the workbook. Margins are held in inches but edited in
 * centimetres, so they are converted both ways with care for rounding. An unchanged setup is not
 * written and does not mark the workbook as modified. A refusal by the workbook is shown and keeps
 * the dialog open.
 */
#include "platform/ui/sheetcontrol/dialogs/PageSetupDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/print/PaperSizes.h"

namespace ui {

namespace {

constexpr double kCmPerInch = 2.54;

// Takes inches and shows centimetres rounded to two decimals: 0.7 inches is 1.778 cm and appears
// as 1.78. That rounding is why accept() compares before converting back. Values outside 0..50 cm
// are clamped.
QDoubleSpinBox* Margin(double inches, QWidget* parent) {
    auto* s = new QDoubleSpinBox(parent);
    s->setRange(0, 50);
    s->setDecimals(2);
    s->setSuffix(QStringLiteral(" cm"));
    s->setValue(inches * kCmPerInch);
    return s;
}

QCheckBox* Check(const QString& text, bool on, QWidget* parent) {
    auto* c = new QCheckBox(text, parent);
    c->setChecked(on);
    return c;
}

// The range must be set before the value: a new QSpinBox goes up to 99, so a scale of 150 set
// first would be cut to 99.
QSpinBox* Spin(int lo, int hi, int value, QWidget* parent) {
    auto* s = new QSpinBox(parent);
    s->setRange(lo, hi);
    s->setValue(value);
    return s;
}

} // namespace

// The setup is read by reference just to fill the controls; no copy is kept for accept().
PageSetupDialog::PageSetupDialog(sheet::Workbook& book, int sheet, QWidget* parent)
    : QDialog(parent), book_(book), sheet_(sheet) {
    setObjectName(QStringLiteral("PageSetupDialog"));
    setWindowTitle(QStringLiteral("Mise en page"));
    const sheet::PageSetup& ps = book.Print().Page(sheet);
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    layout->addWidget(tabs);

    auto* page = new QWidget(tabs);
    auto* pf = new QFormLayout(page);
    Paper = new QComboBox(page);
    // Each paper's code travels as item data, so the order of the list carries no meaning and
    // entries can be moved.
    const std::pair<int, const char*> papers[] = {
        {PaperA4, "A4"}, {PaperA3, "A3"}, {PaperA5, "A5"}, {PaperLetter, "Lettre US"}, {5, "Légal US"}};
    for (const auto& [code, name] : papers)
        Paper->addItem(QString::fromUtf8(name), code);
    // A paper code not in the list gets an entry of its own. Without it findData would give -1, no
    // entry would be current, and OK would store paper 0 in place of the sheet's own.
    if (Paper->findData(ps.paperSize) < 0)
        Paper->addItem(QStringLiteral("Format %1").arg(ps.paperSize), ps.paperSize);
    Paper->setCurrentIndex(Paper->findData(ps.paperSize));
    // Both buttons share a parent, which makes them exclusive, so accept() need only look at
    // Landscape.
    Portrait = new QRadioButton(QStringLiteral("Portrait"), page);
    Landscape = new QRadioButton(QStringLiteral("Paysage"), page);
    (ps.landscape ? Landscape : Portrait)->setChecked(true);
    // A stored scale outside 10..400 is shown at the nearer limit, and OK then stores that limit.
    Scale = Spin(10, 400, ps.scale, page);
    Scale->setSuffix(QStringLiteral(" %"));
    // The box is not tied to the scale or the page counts: all of them stay editable and are
    // stored whatever its state.
    Fit = Check(QStringLiteral("Ajuster"), ps.fitToPage, page);
    // Zero is a permitted page count here and is passed on unchanged, whereas the first page
    // number starts at 1.
    FitWidth = Spin(0, 32767, ps.fitWidth, page);
    FitHeight = Spin(0, 32767, ps.fitHeight, page);
    FirstPage = Spin(1, 32767, ps.firstPageNumber, page);
    pf->addRow(QStringLiteral("Format du papier :"), Paper);
    pf->addRow(Portrait);
    pf->addRow(Landscape);
    pf->addRow(QStringLiteral("Réduire/agrandir à :"), Scale);
    pf->addRow(Fit);
    pf->addRow(QStringLiteral("Pages en largeur :"), FitWidth);
    pf->addRow(QStringLiteral("Pages en hauteur :"), FitHeight);
    pf->addRow(QStringLiteral("Commencer la numérotation à :"), FirstPage);
    tabs->addTab(page, QStringLiteral("Page"));

    auto* margins = new QWidget(tabs);
    auto* mf = new QFormLayout(margins);
    Top = Margin(ps.topMargin, margins);
    Bottom = Margin(ps.bottomMargin, margins);
    Left = Margin(ps.leftMargin, margins);
    Right = Margin(ps.rightMargin, margins);
    HeaderMargin = Margin(ps.headerMargin, margins);
    FooterMargin = Margin(ps.footerMargin, margins);
    CenterH = Check(QStringLiteral("Centrer horizontalement"), ps.centerHorizontally, margins);
    CenterV = Check(QStringLiteral("Centrer verticalement"), ps.centerVertically, margins);
    mf->addRow(QStringLiteral("Haut :"), Top);
    mf->addRow(QStringLiteral("Bas :"), Bottom);
    mf->addRow(QStringLiteral("Gauche :"), Left);
    mf->addRow(QStringLiteral("Droite :"), Right);
    mf->addRow(QStringLiteral("En-tête :"), HeaderMargin);
    mf->addRow(QStringLiteral("Pied de page :"), FooterMargin);
    mf->addRow(CenterH);
    mf->addRow(CenterV);
    tabs->addTab(margins, QStringLiteral("Marges"));

    auto* texts = new QWidget(tabs);
    auto* tf = new QFormLayout(texts);
    Header = new QLineEdit(ps.header, texts);
    Footer = new QLineEdit(ps.footer, texts);
    tf->addRow(QStringLiteral("En-tête :"), Header);
    tf->addRow(QStringLiteral("Pied de page :"), Footer);
    tabs->addTab(texts, QStringLiteral("En-tête/Pied de page"));

    auto* sheetPage = new QWidget(tabs);
    auto* sf = new QFormLayout(sheetPage);
    PrintArea = new QLineEdit(ps.printArea, sheetPage);
    PrintTitles = new QLineEdit(ps.printTitles, sheetPage);
    GridLines = Check(QStringLiteral("Quadrillage"), ps.printGridLines, sheetPage);
    Headings = Check(QStringLiteral("En-têtes de ligne et de colonne"), ps.printHeadings, sheetPage);
    BlackAndWhite = Check(QStringLiteral("Noir et blanc"), ps.blackAndWhite, sheetPage);
    // Checked corresponds to leftToRight being true, so the flag is taken over without inversion.
    AcrossThenDown = Check(QStringLiteral("De gauche à droite, puis vers le bas"), ps.leftToRight, sheetPage);
    sf->addRow(QStringLiteral("Zone d'impression :"), PrintArea);
    sf->addRow(QStringLiteral("Titres à imprimer :"), PrintTitles);
    sf->addRow(GridLines);
    sf->addRow(Headings);
    sf->addRow(BlackAndWhite);
    sf->addRow(AcrossThenDown);
    tabs->addTab(sheetPage, QStringLiteral("Feuille"));

    auto* box = new QDialogButtonBox(this);
    OkButton = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    CancelButton = box->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
}

// Starts from the sheet's present setup, so settings without a control survive, and the old
// margins are still in ps when they are needed for comparison below.
void PageSetupDialog::accept() {
    sheet::PageSetup ps = book_.Print().Page(sheet_);
    ps.paperSize = Paper->currentData().toInt();
    ps.landscape = Landscape->isChecked();
    ps.scale = Scale->value();
    ps.fitToPage = Fit->isChecked();
    ps.fitWidth = FitWidth->value();
    ps.fitHeight = FitHeight->value();
    ps.firstPageNumber = FirstPage->value();
    // Centimetres shown to two decimals: an untouched margin keeps its exact inches.
    auto inches = [](QDoubleSpinBox* s, double was) {
        // Half a displayed step is the limit. A margin of 0.7 inches shows as 1.78 cm, which
        // differs from 1.778 by 0.002, so 0.7 is returned rather than 0.7008. Changed to 2.00 cm,
        // it becomes 2 / 2.54, about 0.787 inches.
        return std::abs(s->value() - was * kCmPerInch) < 0.005 ? was : s->value() / kCmPerInch;
    };
    // The old value is read as an argument before the assignment replaces it, so each field can
    // serve as its own reference.
    ps.topMargin = inches(Top, ps.topMargin);
    ps.bottomMargin = inches(Bottom, ps.bottomMargin);
    ps.leftMargin = inches(Left, ps.leftMargin);
    ps.rightMargin = inches(Right, ps.rightMargin);
    ps.headerMargin = inches(HeaderMargin, ps.headerMargin);
    ps.footerMargin = inches(FooterMargin, ps.footerMargin);
    ps.centerHorizontally = CenterH->isChecked();
    ps.centerVertically = CenterV->isChecked();
    // Header and footer keep their outer spaces; the print area and titles below are trimmed.
    ps.header = Header->text();
    ps.footer = Footer->text();
    ps.printArea = PrintArea->text().trimmed();
    ps.printTitles = PrintTitles->text().trimmed();
    ps.printGridLines = GridLines->isChecked();
    ps.printHeadings = Headings->isChecked();
    ps.blackAndWhite = BlackAndWhite->isChecked();
    ps.leftToRight = AcrossThenDown->isChecked();
    // Thanks to the exact inches kept above, opening the dialog and confirming compares equal and
    // closes without a write.
    if (ps == book_.Print().Page(sheet_)) {
        QDialog::accept();
        return;
    }
    try {
        // The workbook may refuse the setup by throwing; the controls then keep what was typed for
        // another try.
        book_.Print().SetPageSetup(ps, sheet_);
    } catch (const basic::Error& e) {
        MsgBox(e.Description(), vbExclamation);
        return;
    }
    // Reached only after the setup has been stored, so a refused one does not mark the workbook.
    book_.SetModified(true);
    QDialog::accept();
}

bool ShowPageSetupDialog(sheet::Workbook& book, int sheet, QWidget* parent) {
    // This has to be a copy: a reference would follow the stored setup, and the comparison after
    // the dialog would find no change.
    const sheet::PageSetup before = book.Print().Page(sheet);
    PageSetupDialog d(book, sheet, parent);
    return ShowModal(d) == QDialog::Accepted && !(before == book.Print().Page(sheet));
}

} // namespace ui
