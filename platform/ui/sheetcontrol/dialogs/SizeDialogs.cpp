/*
 * Two modal dialogs that size or hide the selected columns or rows. Each constructor reads the
 * size and hidden state at the active cell, converts the size from the layout's integer units and
 * keeps both as a baseline. accept() compares the fields with that baseline and writes what
 * differs to each selected range, so Cancel leaves the workbook untouched.
 */
#include "platform/ui/sheetcontrol/dialogs/SizeDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QPushButton>
#include <cmath>

#include "platform/sheet/Workbook.h"
#include "platform/ui/Modal.h"

namespace ui {

namespace {

// The three buttons come back through the reference parameters. The standard button has the action
// role, which triggers neither accepted nor rejected: a click leaves the dialog open, and the
// caller connects what it does.
QDialogButtonBox* Buttons(QDialog* d, QPushButton*& ok, QPushButton*& cancel, QPushButton*& standard,
                          const QString& standardText) {
    auto* box = new QDialogButtonBox(d);
    ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    cancel = box->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    standard = box->addButton(standardText, QDialogButtonBox::ActionRole);
    ok->setDefault(true);
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return box;
}

} // namespace

ColumnWidthDialog::ColumnWidthDialog(sheet::Workbook& book, QWidget* parent) : QDialog(parent), book_(book) {
    setObjectName(QStringLiteral("ColumnWidthDialog"));
    setWindowTitle(QStringLiteral("Largeur de colonne"));
    // The layout counts in 1/256 of a character: 2560 shows as 10.00.
    width_ = book.Layout().ColWidth(book.Col()) / 256.0;
    hidden_ = book.Layout().ColHidden(book.Col());
    auto* form = new QFormLayout(this);
    Width = new QDoubleSpinBox(this);
    Width->setRange(0, 255);
    Width->setDecimals(2);
    Width->setValue(width_);
    Hide = new QCheckBox(QStringLiteral("Masquer"), this);
    Hide->setChecked(hidden_);
    form->addRow(QStringLiteral("Largeur (caractères) :"), Width);
    form->addRow(Hide);
    form->addRow(Buttons(this, OkButton, CancelButton, StandardButton, QStringLiteral("Largeur standard")));
    connect(StandardButton, &QPushButton::clicked, this, [this] {
        // Fills in the field and nothing more; the width reaches the columns through accept().
        Width->setValue(double(sheet::WorkbookLayout::kStandardColWidth) /
                        sheet::WorkbookLayout::kTwipsPerChar);
    });
}

void ColumnWidthDialog::accept() {
    const bool widthChanged = std::abs(Width->value() - width_) > 0.001;
    for (const sheet::Range& r : book_.Selections().Selection()) {
        // Back to 1/256 of a character, rounded: 10.5 becomes 2688.
        if (widthChanged)
            book_.Layout().SetColWidth(r.col1, r.col2, int(std::lround(Width->value() * 256)));
        // The hidden state is written when the box differs from the active column's initial state;
        // otherwise a selection mixing hidden and visible columns stays mixed.
        if (Hide->isChecked() != hidden_)
            book_.Layout().SetColHidden(r.col1, r.col2, Hide->isChecked());
    }
    QDialog::accept();
}

RowHeightDialog::RowHeightDialog(sheet::Workbook& book, QWidget* parent) : QDialog(parent), book_(book) {
    setObjectName(QStringLiteral("RowHeightDialog"));
    setWindowTitle(QStringLiteral("Hauteur de ligne"));
    // Row heights are stored in twentieths of a point: 255 shows as 12.75.
    height_ = book.Layout().RowHeight(book.Row()) / 20.0;
    hidden_ = book.Layout().RowHidden(book.Row());
    auto* form = new QFormLayout(this);
    Height = new QDoubleSpinBox(this);
    Height->setRange(0, 409.5);
    Height->setDecimals(2);
    Height->setValue(height_);
    Hide = new QCheckBox(QStringLiteral("Masquer"), this);
    Hide->setChecked(hidden_);
    form->addRow(QStringLiteral("Hauteur (points) :"), Height);
    form->addRow(Hide);
    form->addRow(Buttons(this, OkButton, CancelButton, StandardButton, QStringLiteral("Hauteur standard")));
    connect(StandardButton, &QPushButton::clicked, this,
            [this] { Height->setValue(sheet::WorkbookLayout::kStandardRowHeight / 20.0); });
}

void RowHeightDialog::accept() {
    // Twentieths of a point fit in two decimals, so the tolerance has just floating-point noise to
    // absorb. An untouched field leaves rows of different heights as they are, even when the
    // hiding changes.
    const bool heightChanged = std::abs(Height->value() - height_) > 0.001;
    for (const sheet::Range& r : book_.Selections().Selection()) {
        if (heightChanged)
            book_.Layout().SetRowHeight(r.row1, r.row2, int(std::lround(Height->value() * 20)));
        if (Hide->isChecked() != hidden_)
            book_.Layout().SetRowHidden(r.row1, r.row2, Hide->isChecked());
    }
    QDialog::accept();
}

bool ShowColumnWidthDialog(sheet::Workbook& book, QWidget* parent) {
    ColumnWidthDialog d(book, parent);
    // True means accept() ran and the dialog closed with OK, even if no value differed.
    return ShowModal(d) == QDialog::Accepted;
}

bool ShowRowHeightDialog(sheet::Workbook& book, QWidget* parent) {
    RowHeightDialog d(book, parent);
    return ShowModal(d) == QDialog::Accepted;
}

} // namespace ui
