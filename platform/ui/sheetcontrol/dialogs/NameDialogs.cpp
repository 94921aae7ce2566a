/*
 * Edits the workbook's defined names and moves the selection to a reference or a name. Adding and
 * deleting write to the workbook at once, and the list is refilled from it after each success, so
 * closing the define dialog undoes nothing. Definitions show a leading equals sign in the edit
 * field but go to the workbook without it. A refusal by the workbook arrives as a basic::Error, is
 * shown in a message box and leaves the dialog open. The go-to dialog only collects text;
 * resolving and moving is done by a free function that works without any dialog.
 */
#include "platform/ui/sheetcontrol/dialogs/NameDialogs.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/print/AreaText.h"

namespace ui {

namespace {

// Drops one equals sign after trimming, so " =Feuil1!$A$1" gives "Feuil1!$A$1"; text without the
// sign comes back merely trimmed.
QString WithoutEquals(const QString& text) {
    const QString t = text.trimmed();
    return t.startsWith(u'=') ? t.mid(1) : t;
}

// The workbook numbers its names from 1, hence the inclusive upper bound.
void FillNames(QListWidget* list, const sheet::Workbook& book) {
    list->clear();
    for (int i = 1; i <= book.DefinedNames().NameCount(); ++i)
        list->addItem(book.DefinedNames().NameAt(i));
}

} // namespace

DefineNameDialog::DefineNameDialog(sheet::Workbook& book, QWidget* parent) : QDialog(parent), book_(book) {
    setObjectName(QStringLiteral("DefineNameDialog"));
    setWindowTitle(QStringLiteral("Définir un nom"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Noms dans le classeur :"), this));
    Name = new QLineEdit(this);
    layout->addWidget(Name);
    Names = new QListWidget(this);
    layout->addWidget(Names, 1);
    layout->addWidget(new QLabel(QStringLiteral("Fait référence à :"), this));
    // Only the first range of the selection is proposed, and front() needs the selection to hold
    // at least one.
    const sheet::Range sel = book.Selections().Selection().front();
    RefersTo = new QLineEdit(QStringLiteral("=") + book.SheetName() + u'!' + AreaText(sel), this);
    // Replaces the plain proposal with a quoted one when the sheet name cannot stand bare, giving
    // the form ='name'!area.
    if (!sheet::SheetNameNeedsNoQuotes(book.SheetName()))
        RefersTo->setText(QStringLiteral("='") + book.SheetName() + QStringLiteral("'!") + AreaText(sel));
    layout->addWidget(RefersTo);
    auto* box = new QDialogButtonBox(this);
    OkButton = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    CloseButton = box->addButton(QStringLiteral("Fermer"), QDialogButtonBox::RejectRole);
    AddButton = box->addButton(QStringLiteral("Ajouter"), QDialogButtonBox::ActionRole);
    DeleteButton = box->addButton(QStringLiteral("Supprimer"), QDialogButtonBox::ActionRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(AddButton, &QPushButton::clicked, this, [this] { AddName(); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteName(); });
    // Selecting a name loads it for editing. The signal also comes with an empty text when the
    // list loses its current item, as on a refill, and the check then keeps what the fields hold.
    connect(Names, &QListWidget::currentTextChanged, this, [this](const QString& name) {
        if (name.isEmpty() || !book_.DefinedNames().HasName(name))
            return;
        Name->setText(name);
        RefersTo->setText(QStringLiteral("=") + book_.DefinedNames().DefinedName(name));
    });
    layout->addWidget(box);
    Refill();
}

void DefineNameDialog::Refill() {
    FillNames(Names, book_);
}

// Stores the typed pair under the trimmed name. The changed flag is set only once the workbook has
// accepted it, so a refused attempt does not count as a change.
bool DefineNameDialog::AddName() {
    try {
        book_.DefinedNames().SetDefinedName(Name->text().trimmed(), WithoutEquals(RefersTo->text()));
    } catch (const basic::Error& e) {
        MsgBox(e.Description(), vbExclamation);
        return false;
    }
    changed_ = true;
    Refill();
    return true;
}

// Deletes the name in the edit field, which need not be the one selected in the list.
bool DefineNameDialog::DeleteName() {
    const QString name = Name->text().trimmed();
    try {
        book_.DefinedNames().DeleteDefinedName(name);
    } catch (const basic::Error& e) {
        MsgBox(e.Description(), vbExclamation);
        return false;
    }
    changed_ = true;
    // If the deleted name stayed here, a following OK would no longer find it in the workbook and
    // would define it again.
    Name->clear();
    Refill();
    return true;
}

void DefineNameDialog::accept() {
    // OK defines what is typed, as Add would, unless it is exactly what the workbook has.
    const QString name = Name->text().trimmed();
    // With no name typed, OK simply closes and the definition field is ignored.
    if (!name.isEmpty()) {
        const bool same = book_.DefinedNames().HasName(name) &&
                          book_.DefinedNames().DefinedName(name) == WithoutEquals(RefersTo->text());
        // A refused definition keeps the dialog open so that the text can be corrected.
        if (!same && !AddName())
            return;
    }
    QDialog::accept();
}

// A defined name is looked up before the text is parsed as a reference, so a name wins over a
// reference spelt the same. Its definition then goes through the same parser, and one that is no
// area makes the call fail.
bool GotoReference(sheet::Workbook& book, const QString& input) {
    QString text = WithoutEquals(input);
    if (book.DefinedNames().HasName(text))
        text = book.DefinedNames().DefinedName(text);
    const auto ref = ParseAreaRef(text);
    if (!ref)
        return false;
    if (!ref->sheetName.isEmpty()) {
        // Index 0 means there is no such sheet. Both failure exits come before the first change,
        // which is what leaves everything in place on false.
        const int s = book.SheetIndex(ref->sheetName);
        if (s == 0)
            return false;
        // The sheet is switched first because the selection and scroll calls below name no sheet.
        book.SetSheet(s);
    }
    const sheet::Range& r = ref->range;
    book.Selections().SetSelection(r.row1, r.col1, r.row2, r.col2);
    book.Display().SetTopLeft(r.row1, r.col1);
    return true;
}

GotoDialog::GotoDialog(sheet::Workbook& book, QWidget* parent) : QDialog(parent), book_(book) {
    setObjectName(QStringLiteral("GotoDialog"));
    setWindowTitle(QStringLiteral("Atteindre"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Atteindre :"), this));
    Names = new QListWidget(this);
    FillNames(Names, book);
    layout->addWidget(Names, 1);
    layout->addWidget(new QLabel(QStringLiteral("Référence :"), this));
    Reference = new QLineEdit(this);
    layout->addWidget(Reference);
    // A selected name is copied as it stands; it is resolved to an area only on OK.
    connect(Names, &QListWidget::currentTextChanged, Reference, &QLineEdit::setText);
    auto* box = new QDialogButtonBox(this);
    OkButton = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    CancelButton = box->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
}

void GotoDialog::accept() {
    if (!GotoReference(book_, Reference->text())) {
        MsgBox(QStringLiteral("Référence incorrecte."), vbExclamation);
        return;
    }
    QDialog::accept();
}

// Returns the changed flag rather than the dialog result, since names added or deleted before
// closing with "Fermer" are already in the workbook.
bool ShowDefineNameDialog(sheet::Workbook& book, QWidget* parent) {
    DefineNameDialog d(book, parent);
    ShowModal(d);
    return d.Changed();
}

// Acceptance implies the move succeeded, because accept() closes the dialog only after that.
bool ShowGotoDialog(sheet::Workbook& book, QWidget* parent) {
    GotoDialog d(book, parent);
    return ShowModal(d) == QDialog::Accepted;
}

} // namespace ui
