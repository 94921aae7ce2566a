/*
 * Builds the cell format dialog from the pages asked for and applies them to the workbook's
 * selection on OK. The Show functions all go through Run, which opens the dialog modally and uses
 * the workbook's modified flag to learn whether anything was changed. The constructor creates only
 * the requested pages and leaves the pointers of the others null, which accept() tests before it
 * uses a page. On OK, accept() first checks for locked cells and the number format, and only then
 * lets the pages write.
 */
#include "platform/ui/sheetcontrol/dialogs/FormatCellsDialog.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/basic/Error.h"
#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/dialogs/FormatPages.h"

namespace ui {

namespace {

struct PageInfo {
    const char* title;    // tab
    const char* caption;  // window title when the page is alone
    const char* formName; // how tests and logs know the dialog
};

// Indexed by the number of a FormatPage, so the rows must keep the order of that enum:
// FormatPage::Border is 3 and finds the fourth row.
const PageInfo kPages[] = {
    {"Nombre", "Format de nombre", "NumberFormatDialog"},
    {"Alignement", "Alignement", "AlignmentDialog"},
    {"Police", "Police", "FontDialog"},
    {"Bordure", "Bordure", "BorderDialog"},
    {"Motifs", "Motifs", "PatternDialog"},
    {"Protection", "Protection", "ProtectionDialog"},
};

// Clears the modified flag while the dialog is open, so that a flag found set afterwards comes
// from the dialog and not from earlier edits. The earlier state is then merged back: for a
// workbook already modified, OK without a change returns false but leaves the flag set.
bool Run(sheet::Workbook& book, const std::vector<FormatPage>& pages, FormatPage start, QWidget* parent) {
    FormatCellsDialog dialog(book, pages, start, parent);
    const bool wasModified = book.IsModified();
    book.SetModified(false);
    const bool ok = ShowModal(dialog) == QDialog::Accepted;
    const bool changed = ok && book.IsModified();
    book.SetModified(wasModified || changed);
    return changed;
}

} // namespace

FormatCellsDialog::FormatCellsDialog(sheet::Workbook& book, const std::vector<FormatPage>& pages,
                                     FormatPage start, QWidget* parent)
    : QDialog(parent), book_(book) {
    auto* layout = new QVBoxLayout(this);
    Tabs = new QTabWidget(this);
    layout->addWidget(Tabs);
    // Kept when `start` is not among the pages, so the dialog then opens on its first tab.
    int startIndex = 0;
    for (FormatPage p : pages) {
        QWidget* page = nullptr;
        switch (p) {
        case FormatPage::Number:
            page = Number = new NumberPage(book, Tabs);
            break;
        case FormatPage::Alignment:
            page = Alignment = new AlignmentPage(book, Tabs);
            break;
        case FormatPage::Font:
            page = Font = new FontPage(book, Tabs);
            break;
        case FormatPage::Border:
            page = Border = new BorderPage(book, Tabs);
            break;
        case FormatPage::Pattern:
            page = Pattern = new PatternPage(book, Tabs);
            break;
        case FormatPage::Protection:
            page = Protection = new ProtectionPage(book, Tabs);
            break;
        }
        const int index = Tabs->addTab(page, QString::fromUtf8(kPages[int(p)].title));
        if (p == start)
            startIndex = index;
    }
    Tabs->setCurrentIndex(startIndex);
    // A single page takes its own title and object name from the table, and the tab bar with one
    // tab is hidden.
    if (pages.size() == 1) {
        Tabs->tabBar()->hide();
        setWindowTitle(QString::fromUtf8(kPages[int(pages.front())].caption));
        setObjectName(QString::fromUtf8(kPages[int(pages.front())].formName));
    } else {
        setWindowTitle(QStringLiteral("Format de cellule"));
        setObjectName(QStringLiteral("FormatCellsDialog"));
    }
    auto* buttons = new QDialogButtonBox(this);
    OkButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    CancelButton = buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    OkButton->setDefault(true);
    // accept() is virtual, so this reaches the override below, which can refuse and keep the
    // dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void FormatCellsDialog::accept() {
    // Every range of the selection is tested, and one with locked cells refuses OK for the whole
    // dialog, whichever pages are shown and even if nothing was edited.
    for (const sheet::Range& r : book_.Selections().Selection())
        if (book_.Protection().RangeHasLockedCells(0, r)) {
            MsgBox(sheet::ErrorDescription(sheet::err::LockedCells), vbExclamation);
            return;
        }
    // Checked first, so that a wrong code changes nothing on the other pages either.
    try {
        if (Number)
            sheet::CheckNumberFormat(Number->Code->text());
    } catch (const basic::Error& e) {
        MsgBox(e.Description(), vbExclamation);
        return;
    }
    // Each page compares its fields with what it read when it was built and writes only on a
    // difference, so untouched pages leave the cells alone.
    try {
        if (Number)
            Number->Apply(book_);
        if (Alignment)
            Alignment->Apply(book_);
        if (Font)
            Font->Apply(book_);
        if (Border)
            Border->Apply(book_);
        if (Pattern)
            Pattern->Apply(book_);
        if (Protection)
            Protection->Apply(book_);
    } catch (const basic::Error& e) {
        MsgBox(e.Description(), vbExclamation);
        return;
    }
    QDialog::accept();
}

bool ShowFontDialog(sheet::Workbook& book, QWidget* parent) {
    return Run(book, {FormatPage::Font}, FormatPage::Font, parent);
}
bool ShowAlignmentDialog(sheet::Workbook& book, QWidget* parent) {
    return Run(book, {FormatPage::Alignment}, FormatPage::Alignment, parent);
}
bool ShowBorderDialog(sheet::Workbook& book, QWidget* parent) {
    return Run(book, {FormatPage::Border}, FormatPage::Border, parent);
}
bool ShowPatternDialog(sheet::Workbook& book, QWidget* parent) {
    return Run(book, {FormatPage::Pattern}, FormatPage::Pattern, parent);
}
bool ShowNumberFormatDialog(sheet::Workbook& book, QWidget* parent) {
    return Run(book, {FormatPage::Number}, FormatPage::Number, parent);
}
bool ShowProtectionDialog(sheet::Workbook& book, QWidget* parent) {
    return Run(book, {FormatPage::Protection}, FormatPage::Protection, parent);
}
bool ShowFormatCellsDialog(sheet::Workbook& book, FormatPage start, QWidget* parent) {
    // The order of this list is the order of the tabs; `start` only chooses which one is in front.
    return Run(book,
               {FormatPage::Number, FormatPage::Alignment, FormatPage::Font, FormatPage::Border,
                FormatPage::Pattern, FormatPage::Protection},
               start, parent);
}

} // namespace ui
