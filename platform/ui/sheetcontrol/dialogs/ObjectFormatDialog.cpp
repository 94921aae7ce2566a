/*
 * Builds a tabbed form for one drawing object and writes the edited object back on OK. The
 * constructor copies the object and creates only the controls that suit its type, leaving the
 * other pointers null. On OK those pointers decide which fields are read, after the references
 * have been checked. The result is compared with the copy taken at the start, and the workbook is
 * touched only if they differ.
 */
#include "platform/ui/sheetcontrol/dialogs/ObjectFormatDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/sheet/Workbook.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/dialogs/ColorButton.h"

namespace ui {

namespace {

// Points the caller's form at the new page's layout, so the addRow calls that follow land on that
// page until the next call.
QWidget* Page(QTabWidget* tabs, const QString& title, QFormLayout*& form) {
    auto* page = new QWidget(tabs);
    form = new QFormLayout(page);
    tabs->addTab(page, title);
    return page;
}

} // namespace

// Checks the form only: an optional equals sign, an optional sheet name, one or two letters and
// one to five digits, with optional dollar signs and a second corner. "AB12345" matches, while
// "ABC1" and "A123456" do not. A sheet name containing ' ! : or $ does not match unquoted. Empty
// text gives false, so callers that allow an empty field test for that first.
bool IsReferenceText(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^=?(?:(?:'[^']+'|[^'!:$]+)!)?\\$?[A-Za-z]{1,2}\\$?[0-"
                                                      "9]{1,5}(?::\\$?[A-Za-z]{1,2}\\$?[0-9]{1,5})?$"));
    return re.match(text.trimmed()).hasMatch();
}

ObjectFormatDialog::ObjectFormatDialog(sheet::Workbook& book, int objectId, QWidget* parent)
    : QDialog(parent), book_(book), object_(book.Objects().Object(objectId)) {
    using T = sheet::ObjectType;
    setObjectName(QStringLiteral("ObjectFormatDialog"));
    setWindowTitle(QStringLiteral("Format de l'objet"));
    auto* layout = new QVBoxLayout(this);
    Tabs = new QTabWidget(this);
    layout->addWidget(Tabs);
    const T type = object_.type;
    // Check boxes and drop-downs get neither a line nor a fill page.
    const bool control = type == T::CheckBox || type == T::DropDown;
    QFormLayout* form = nullptr;

    if (type == T::Chart) {
        Page(Tabs, QStringLiteral("Graphique"), form);
        Title = new QLineEdit(object_.text, this);
        SourceRange = new QLineEdit(object_.sourceRange, this);
        form->addRow(QStringLiteral("Titre :"), Title);
        form->addRow(QStringLiteral("Plage de données :"), SourceRange);
    }
    if (control) {
        Page(Tabs, QStringLiteral("Contrôle"), form);
        Title = new QLineEdit(object_.text, this);
        LinkedCell = new QLineEdit(object_.linkedCell, this);
        form->addRow(QStringLiteral("Texte :"), Title);
        if (type == T::DropDown) {
            SourceRange = new QLineEdit(object_.sourceRange, this);
            // One entry a line; accept() splits the text the same way.
            Items = new QPlainTextEdit(object_.items.join(QLatin1Char('\n')), this);
            form->addRow(QStringLiteral("Plage d'entrée :"), SourceRange);
            form->addRow(QStringLiteral("Éléments :"), Items);
        }
        form->addRow(QStringLiteral("Cellule liée :"), LinkedCell);
    }
    if (!control) {
        Page(Tabs, QStringLiteral("Trait"), form);
        LineStyle = new QComboBox(this);
        // The index is stored as the style code, so the order of these entries must not change.
        LineStyle->addItems({QStringLiteral("Aucun"), QStringLiteral("Continu"), QStringLiteral("Tirets"),
                             QStringLiteral("Pointillés"), QStringLiteral("Tiret-point"),
                             QStringLiteral("Tiret-point-point")});
        // A style outside 0..5 is shown as the nearest entry, and OK stores that entry: 7 is shown
        // and written back as 5.
        LineStyle->setCurrentIndex(std::clamp(object_.lineStyle, 0, 5));
        LineColor = new ColorButton(object_.lineColor, this);
        LineWeight = new QSpinBox(this);
        LineWeight->setRange(1, 200);
        // The spin box also caps the value at 200, so a weight outside 1..200 is brought into the
        // range.
        LineWeight->setValue(std::max(1, object_.lineWeight));
        form->addRow(QStringLiteral("Style :"), LineStyle);
        form->addRow(QStringLiteral("Couleur :"), LineColor);
        form->addRow(QStringLiteral("Épaisseur :"), LineWeight);
    }
    // Types missing from this list, such as the two controls, leave FillPattern null, and accept()
    // then keeps their fill fields unchanged.
    if (type == T::Rectangle || type == T::Oval || type == T::Arc || type == T::Picture || type == T::Chart) {
        Page(Tabs, QStringLiteral("Remplissage"), form);
        FillPattern = new QComboBox(this);
        FillPattern->addItem(QStringLiteral("Aucun"));
        FillPattern->addItem(QStringLiteral("Plein"));
        // Together with the two entries above, this makes each index equal to its pattern number,
        // 0 to 18.
        for (int p = 2; p <= 18; ++p)
            FillPattern->addItem(QStringLiteral("Motif %1").arg(p));
        FillPattern->setCurrentIndex(std::clamp(object_.fillPattern, 0, 18));
        FillColor = new ColorButton(object_.fillColor, this);
        form->addRow(QStringLiteral("Motif :"), FillPattern);
        form->addRow(QStringLiteral("Couleur :"), FillColor);
    }
    Page(Tabs, QStringLiteral("Propriétés"), form);
    Name = new QLineEdit(object_.name, this);
    Visible = new QCheckBox(QStringLiteral("Visible"), this);
    Visible->setChecked(object_.visible);
    Printable = new QCheckBox(QStringLiteral("Imprimer l'objet"), this);
    Printable->setChecked(object_.printable);
    form->addRow(QStringLiteral("Nom :"), Name);
    form->addRow(Visible);
    form->addRow(Printable);

    auto* box = new QDialogButtonBox(this);
    OkButton = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    CancelButton = box->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    OkButton->setDefault(true);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
}

// All references are checked before anything is built or written, so a bad one leaves the object
// untouched and gets the focus.
void ObjectFormatDialog::accept() {
    // Either pointer may be null, depending on the object's type, and an empty field is accepted
    // as no reference.
    for (QLineEdit* ref : {SourceRange, LinkedCell}) {
        if (ref && !ref->text().trimmed().isEmpty() && !IsReferenceText(ref->text())) {
            MsgBox(QStringLiteral("La référence n'est pas valide."), vbExclamation, windowTitle());
            ref->setFocus();
            return;
        }
    }
    // Starting from the copy keeps the fields that have no control here.
    sheet::DrawingObject o = object_;
    // The style, colour and weight controls are created together, so testing one covers all three.
    if (LineStyle) {
        o.lineStyle = LineStyle->currentIndex();
        o.lineColor = LineColor->Value();
        o.lineWeight = LineWeight->value();
    }
    if (FillPattern) {
        o.fillPattern = FillPattern->currentIndex();
        o.fillColor = FillColor->Value();
        // A fill chosen over "no colour" needs one to show.
        if (o.fillPattern > 0 && o.fillColor < 0)
            o.fillColor = 0xFFFFFF;
    }
    // The text is kept exactly as typed, whereas references and the name are trimmed.
    if (Title)
        o.text = Title->text();
    if (SourceRange)
        o.sourceRange = SourceRange->text().trimmed();
    if (LinkedCell)
        o.linkedCell = LinkedCell->text().trimmed();
    // Empty lines are dropped, so "a", an empty line and "b" give two entries; a line holding only
    // spaces stays an entry.
    if (Items)
        o.items = Items->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    o.name = Name->text().trimmed();
    o.visible = Visible->isChecked();
    o.printable = Printable->isChecked();
    // Without a difference nothing is written and Changed() stays false.
    if (!(o == object_)) {
        book_.Objects().SetObject(o);
        changed_ = true;
    }
    QDialog::accept();
}

// Both tests are needed, since OK also accepts the dialog when nothing was edited.
bool ShowObjectFormatDialog(sheet::Workbook& book, int objectId, QWidget* parent) {
    ObjectFormatDialog d(book, objectId, parent);
    return ShowModal(d) == QDialog::Accepted && d.Changed();
}

} // namespace ui
