/*
 * Finds and replaces text in a workbook's cells through free functions that the dialog drives.
 * HitsOf lists the matches of one sheet in search order; FindNext picks the first one after the
 * active cell, and ReplaceAll goes through them all. The active cell is the only search position
 * kept between clicks, so moving it moves the search. The dialog reads its fields into FindOptions
 * at each click and adds up the replacements, and that total decides what the caller is told at
 * the end.
 */
#include "platform/ui/sheetcontrol/dialogs/FindReplaceDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"

namespace ui {

namespace {

struct Hit {
    int row;
    int col;
};

// ReplaceActive passes 0 for `s` to mean the active sheet; the other callers pass a sheet number
// counted from 1.
bool Matches(const sheet::Workbook& book, int s, int row, int col, const QString& what,
             const FindOptions& o) {
    const QString text = o.inFormulas ? book.EntrySRC(s, row, col) : book.TextSRC(s, row, col);
    const Qt::CaseSensitivity cs = o.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return o.wholeCell ? text.compare(what, cs) == 0 : text.contains(what, cs);
}

// The matching cells of one sheet in search order; only cells that hold something are read.
std::vector<Hit> HitsOf(const sheet::Workbook& book, int s, const QString& what, const FindOptions& o) {
    std::vector<Hit> hits;
    const sheet::Worksheet& ws = book.SheetAt(s);
    // Row numbers count from 1 but Rows() is indexed from 0, so row 1 is read from Rows()[0].
    for (int r = 1; r <= ws.RowCount(); ++r)
        for (const sheet::CellRec& c : ws.Rows()[size_t(r - 1)].cells)
            if (ws.HasContents(c) && Matches(book, s, r, c.col, what, o))
                hits.push_back({r, int(c.col)});
    // The walk above gathers row by row, so only the column order needs a sort: hits (1,2), (2,1)
    // as row, column become (2,1), (1,2).
    if (o.byColumns)
        std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
            return a.col != b.col ? a.col < b.col : a.row < b.row;
        });
    return hits;
}

// Strict order: a cell is not before itself, so a search that starts on a match goes on to the
// next one instead of staying there.
bool Before(const Hit& a, const Hit& b, bool byColumns) {
    return byColumns ? (a.col != b.col ? a.col < b.col : a.row < b.row)
                     : (a.row != b.row ? a.row < b.row : a.col < b.col);
}

// The sheet is switched first because SetSelection names none and works on the active one.
void Select(sheet::Workbook& book, int s, const Hit& h) {
    if (book.Sheet() != s)
        book.SetSheet(s);
    book.Objects().ClearObjectSelection();
    book.Selections().SetSelection(h.row, h.col, h.row, h.col);
}

// The locked attribute counts only while the sheet is protected; on an unprotected sheet locked
// cells are editable too.
bool Editable(const sheet::Workbook& book, int s, int row, int col) {
    return !(book.Protection().Protected(s) && book.Formats().LockedSRC(s, row, col));
}

// Replaces in one cell; false when nothing changed.
bool ReplaceIn(sheet::Workbook& book, int s, int row, int col, const QString& what, const QString& by,
               const FindOptions& o) {
    if (!Editable(book, s, row, col))
        return false;
    if (o.wholeCell) {
        // The entry is read back and compared, so entering the text the cell already had does not
        // count as a replacement.
        const QString before = book.EntrySRC(s, row, col);
        try {
            book.SetEntrySRC(s, row, col, by, true);
        } catch (const basic::Error&) {
            // A replacement that is no valid entry keeps the cell as it was.
            return false;
        }
        return book.EntrySRC(s, row, col) != before;
    }
    return book.Ranges().ReplaceInRange(s, sheet::Range::Cell(row, col), what, by, o.matchCase) > 0;
}

} // namespace

// Searches in three steps: the rest of the active sheet, then the other sheets if the whole
// workbook is asked for, and last the active sheet again from its first match.
bool FindNext(sheet::Workbook& book, const QString& what, const FindOptions& o) {
    if (what.isEmpty())
        return false;
    const int s0 = book.Sheet();
    const Hit active{book.Row(), book.Col()};
    const std::vector<Hit> here = HitsOf(book, s0, what, o);
    for (const Hit& h : here)
        if (Before(active, h, o.byColumns)) {
            Select(book, s0, h);
            return true;
        }
    if (o.wholeWorkbook) {
        for (int k = 1; k < book.NumSheets(); ++k) {
            // Goes round the sheets, numbered from 1, without coming back to the active one: from
            // sheet 3 of 4, k = 1, 2, 3 gives 4, 1, 2.
            const int s = (s0 - 1 + k) % book.NumSheets() + 1;
            const std::vector<Hit> hits = HitsOf(book, s, what, o);
            if (!hits.empty()) {
                Select(book, s, hits.front());
                return true;
            }
        }
    }
    if (here.empty())
        return false;
    // Nothing lies after the active cell, so the search wraps. When the active cell is the only
    // match, it is selected again and the result is still true.
    Select(book, s0, here.front());
    return true;
}

bool ReplaceActive(sheet::Workbook& book, const QString& what, const QString& by, const FindOptions& o) {
    if (what.isEmpty() || !Matches(book, 0, book.Row(), book.Col(), what, o))
        return false;
    return ReplaceIn(book, book.Sheet(), book.Row(), book.Col(), what, by, o);
}

int ReplaceAll(sheet::Workbook& book, const QString& what, const QString& by, const FindOptions& o) {
    if (what.isEmpty())
        return 0;
    int changed = 0;
    const int first = o.wholeWorkbook ? 1 : book.Sheet();
    const int last = o.wholeWorkbook ? book.NumSheets() : book.Sheet();
    // The hits of a sheet are listed before any of them is replaced, so each cell is handled once,
    // even when the replacement contains the searched text, as with "a" replaced by "aa".
    for (int s = first; s <= last; ++s)
        for (const Hit& h : HitsOf(book, s, what, o))
            if (ReplaceIn(book, s, h.row, h.col, what, by, o))
                ++changed;
    return changed;
}

FindReplaceDialog::FindReplaceDialog(sheet::Workbook& book, bool replace, QWidget* parent)
    : QDialog(parent), book_(book) {
    setObjectName(QStringLiteral("FindReplaceDialog"));
    setWindowTitle(replace ? QStringLiteral("Remplacer") : QStringLiteral("Rechercher"));
    auto* layout = new QHBoxLayout(this);
    auto* form = new QFormLayout;
    What = new QLineEdit(this);
    // Created in both modes because the replace handlers read it; when only finding it gets no
    // form row and is hidden.
    ReplaceWith = new QLineEdit(this);
    MatchCase = new QCheckBox(QStringLiteral("Respecter la casse"), this);
    WholeCell = new QCheckBox(QStringLiteral("Totalité du contenu de la cellule"), this);
    LookIn = new QComboBox(this);
    LookIn->addItems({QStringLiteral("Formules"), QStringLiteral("Valeurs")});
    Within = new QComboBox(this);
    Within->addItems({QStringLiteral("Feuille"), QStringLiteral("Classeur")});
    Order = new QComboBox(this);
    Order->addItems({QStringLiteral("Par ligne"), QStringLiteral("Par colonne")});
    Status = new QLabel(this);
    form->addRow(QStringLiteral("Rechercher :"), What);
    if (replace)
        form->addRow(QStringLiteral("Remplacer par :"), ReplaceWith);
    else
        ReplaceWith->hide();
    form->addRow(QStringLiteral("Dans :"), Within);
    form->addRow(QStringLiteral("Sens :"), Order);
    form->addRow(QStringLiteral("Regarder dans :"), LookIn);
    form->addRow(MatchCase);
    form->addRow(WholeCell);
    form->addRow(Status);
    layout->addLayout(form, 1);
    auto* buttons = new QVBoxLayout;
    FindNextButton = new QPushButton(QStringLiteral("Suivant"), this);
    ReplaceButton = new QPushButton(QStringLiteral("Remplacer"), this);
    ReplaceAllButton = new QPushButton(QStringLiteral("Remplacer tout"), this);
    CloseButton = new QPushButton(QStringLiteral("Fermer"), this);
    FindNextButton->setDefault(true);
    for (QPushButton* b : {FindNextButton, ReplaceButton, ReplaceAllButton, CloseButton})
        buttons->addWidget(b);
    buttons->addStretch();
    ReplaceButton->setVisible(replace);
    ReplaceAllButton->setVisible(replace);
    layout->addLayout(buttons);
    connect(FindNextButton, &QPushButton::clicked, this, [this] { DoFindNext(); });
    connect(ReplaceButton, &QPushButton::clicked, this, &FindReplaceDialog::DoReplace);
    connect(ReplaceAllButton, &QPushButton::clicked, this, &FindReplaceDialog::DoReplaceAll);
    // The dialog result follows Changed(), but ShowFindReplaceDialog asks Changed() itself, so
    // replacements are reported however the dialog is closed.
    connect(CloseButton, &QPushButton::clicked, this, [this] { done(Changed() ? Accepted : Rejected); });
    // Replacing over formulas only: the texts shown are the results, which cannot be edited.
    connect(LookIn, &QComboBox::currentIndexChanged, this, [this, replace](int i) {
        ReplaceButton->setEnabled(replace && i == 0);
        ReplaceAllButton->setEnabled(replace && i == 0);
    });
}

FindOptions FindReplaceDialog::Options() const {
    FindOptions o;
    o.matchCase = MatchCase->isChecked();
    o.wholeCell = WholeCell->isChecked();
    // The comparisons below rely on the order in which the constructor filled the combo boxes;
    // reordering their items changes what is searched.
    o.inFormulas = LookIn->currentIndex() == 0;
    o.wholeWorkbook = Within->currentIndex() == 1;
    o.byColumns = Order->currentIndex() == 1;
    return o;
}

bool FindReplaceDialog::DoFindNext() {
    if (FindNext(book_, What->text(), Options())) {
        Status->clear();
        return true;
    }
    MsgBox(QStringLiteral("Impossible de trouver les données recherchées."), vbInformation, windowTitle());
    return false;
}

void FindReplaceDialog::DoReplace() {
    // The first click finds; each later one replaces the match in the active cell and goes on.
    if (ReplaceActive(book_, What->text(), ReplaceWith->text(), Options()))
        ++replaced_;
    // Runs whether or not something was replaced, so replacing the last match can end with the
    // message that nothing was found.
    DoFindNext();
}

void FindReplaceDialog::DoReplaceAll() {
    const int n = ReplaceAll(book_, What->text(), ReplaceWith->text(), Options());
    // Adds to the earlier replacements of this dialog, while the status text below shows this
    // run's count alone.
    replaced_ += n;
    if (n == 0)
        MsgBox(QStringLiteral("Impossible de trouver les données recherchées."), vbInformation,
               windowTitle());
    else
        Status->setText(QStringLiteral("%1 remplacement(s) effectué(s).").arg(n));
}

bool ShowFindReplaceDialog(sheet::Workbook& book, bool replace, QWidget* parent) {
    FindReplaceDialog d(book, replace, parent);
    ShowModal(d);
    return d.Changed();
}

} // namespace ui
