#include "management/GestionForm.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/DBEngine.h"
#include "platform/ui/MsgBox.h"
#include "management/Log.h"
#include "quotefile/QuotationFileLink.h"
#include "quotefile/QuotationFileWindow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString L(const QString& text) {
    return Localize::KeepLiteral(text);
}

QString TableName() {
    return L(QStringLiteral("ManagementQuotationTable"));
}

// The window's connection to the working copy; the window of the current quotation keeps it open.
db::DatabasePtr Connection() {
    QuotationFileLink* link = CurrentQuotationFile();
    db::DatabasePtr d = link ? link->MinuteObject() : nullptr;
    if (!d || !d->IsOpen())
        basic::Raise(91, Localize::TranslateText(QStringLiteral("Le devis n'a pas de connexion ouverte.")));
    return d;
}

} // namespace

const std::array<QString, 4>& GestionForm::FieldNames() {
    static const std::array<QString, 4> names = {
        L(QStringLiteral("QUO-ClientNumber")), L(QStringLiteral("QUO-QuotationNumber")),
        L(QStringLiteral("QUO-Title")), L(QStringLiteral("QUO-Database"))};
    return names;
}

GestionForm::GestionForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("GestionForm"));
    setWindowTitle(Localize::TranslateText(QStringLiteral("Gestion des devis")));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    const QString labels[] = {QStringLiteral("N° client"), QStringLiteral("N° de devis"),
                              QStringLiteral("Titre"), QStringLiteral("Base de gestion")};
    for (size_t i = 0; i < Text1.size(); ++i) {
        Text1[i] = new QLineEdit(this);
        Text1[i]->setObjectName(QStringLiteral("Text1_%1").arg(i));
        form->addRow(Localize::TranslateText(labels[i]), Text1[i]);
    }
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    Command1 = new QPushButton(Localize::TranslateText(QStringLiteral("OK")), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(Localize::TranslateText(QStringLiteral("Annuler")), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    layout->addLayout(buttons);
    connect(Command1, &QPushButton::clicked, this, &GestionForm::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    Form_Load();
}

void GestionForm::Form_Load() {
    loaded_ = false;
    try {
        const db::RecordsetPtr r = Connection()->OpenRecordset(TableName(), db::dbOpenTable);
        if (!r->EOF_()) {
            r->MoveFirst();
            for (size_t i = 0; i < Text1.size(); ++i) {
                const QVariant v = r->Fields(FieldNames()[i]).Value();
                Text1[i]->setText(v.isNull() ? QString() : v.toString());
            }
        }
        r->Close();
        loaded_ = true;
    } catch (const basic::Error& e) {
        qCWarning(lcManagement) << "management window: the declaration cannot be read:" << e.what();
    }
}

void GestionForm::Command1_Click() {
    if (!loaded_) {
        reject();
        return;
    }
    try {
        const db::RecordsetPtr r = Connection()->OpenRecordset(TableName(), db::dbOpenTable);
        if (r->EOF_()) {
            r->AddNew();
        } else {
            r->MoveFirst();
            r->Edit();
        }
        for (size_t i = 0; i < Text1.size(); ++i)
            r->Fields(FieldNames()[i]) = basic::Trim(Text1[i]->text());
        r->Update();
        r->Close();
    } catch (const basic::Error& e) {
        // The declaration is the user's work: a failed write is told, and the window stays.
        ui::MsgBox(Localize::TranslateText(QStringLiteral("La gestion n'a pas pu être enregistrée.")) +
                       QStringLiteral("\r\r") + e.Description(),
                   ui::vbCritical);
        return;
    }
    if (QuotationFileWindow* window = CurrentQuotationFileWindow())
        window->MarkNeedToSave();
    accept();
}
