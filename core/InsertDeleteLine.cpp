#include "core/InsertDeleteLine.h"

#include "core/Localize.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TextBox.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <limits>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

} // namespace

InsertDeleteLine::InsertDeleteLine(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("InsertDeleteLine"));
    Label1 = new ui::Label(T("Nombre de lignes"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    TextBox = new ui::TextBox(this);
    TextBox->setObjectName(QStringLiteral("TextBox"));
    // Five digits hold any number of lines a build-up sheet has room for.
    TextBox->SetMaxLength(5);
    TextBox->SetDigitsOnly(true);
    TextBox->SetText(QStringLiteral("1"));
    auto* row = new QHBoxLayout;
    row->addWidget(Label1);
    row->addWidget(TextBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(ui::AddDialogButtons(*this, Command1, T("&Valider"), Command2, T("&Annuler")));
    connect(Command1, &ui::CommandButton::Click, this, &InsertDeleteLine::Command1_Click);
    connect(Command2, &ui::CommandButton::Click, this, &InsertDeleteLine::Command2_Click);
    adjustSize();
}

void InsertDeleteLine::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    TextBox->setFocus();
    TextBox->selectAll();
}

void InsertDeleteLine::Command1_Click() {
    // Only digits reach the box, but a pasted text may bring anything: what does not read as a
    // whole number counts as blank.
    bool ok = false;
    const qlonglong n = TextBox->Text().trimmed().toLongLong(&ok);
    InsertDeleteLineCount =
        ok && n > 0 ? int32_t(std::min<qlonglong>(n, std::numeric_limits<int32_t>::max())) : 0;
    accept();
}

void InsertDeleteLine::Command2_Click() {
    reject();
}

void InsertDeleteLine::reject() {
    InsertDeleteLineCount = 0;
    QDialog::reject();
}
