/*
 * Builds the common picker dialog and routes every way of leaving it through ValidateChoice or
 * CancelChoice, which the derived class supplies. A derived constructor calls Bind to fill the
 * grid. Its two overrides record their answer and then call Answered, which closes the dialog.
 */
#include "management/RegisterPicker.h"

#include "core/Localize.h"
#include "management/Log.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/windows/WindowKinds.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

RegisterPicker::RegisterPicker(const QString& name, const QString& caption, QWidget* parent)
    : QDialog(parent) {
    setObjectName(name);
    setWindowTitle(caption);
    ui::ApplyBorderStyle(*this, ui::BorderStyle::FixedToolWindow, false, false);
    auto* layout = new QVBoxLayout(this);
    TDBGrid1 = new ui::DataGrid(this);
    TDBGrid1->setObjectName(QStringLiteral("TDBGrid1"));
    TDBGrid1->setMinimumSize(ui::ToPixels(QSize(9315, 3015)));
    layout->addWidget(TDBGrid1);
    auto* buttons = new QHBoxLayout;
    Command1 = new ui::CommandButton(Localize::TranslateText(QStringLiteral("&Valider")), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->SetDefault(true);
    Command2 = new ui::CommandButton(Localize::TranslateText(QStringLiteral("&Annuler")), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->SetCancel(true);
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    layout->addLayout(buttons);
    // The lambdas look up the virtual method when the signal arrives, by which time the derived
    // class is complete.
    connect(Command1, &ui::CommandButton::Click, this, [this] { ValidateChoice(); });
    connect(Command2, &ui::CommandButton::Click, this, [this] { CancelChoice(); });
    connect(TDBGrid1, &ui::DataGrid::DblClick, this, [this] { ValidateChoice(); });
    connect(TDBGrid1, &ui::DataGrid::KeyPress, this, [this](int& keyAscii) {
        // 13 is the character code of Enter. Writing 0 back through the reference marks the key as
        // used before the row is validated.
        if (keyAscii != 13)
            return;
        keyAscii = 0;
        ValidateChoice();
    });
}

void RegisterPicker::Bind(db::Database& gestion, const QString& sql,
                          std::vector<ui::DataGridColumn> columns) {
    TDBGrid1->SetColumns(std::move(columns));
    try {
        Data1 = gestion.OpenRecordset(sql, db::dbOpenSnapshot);
    } catch (const basic::Error& e) {
        qCWarning(lcManagement) << "picker: the register's list is unreadable:" << e.what();
        // An unreadable register does not stop the picker: the grid is bound to an empty pointer
        // and the dialog can still be cancelled.
        Data1.reset();
    }
    TDBGrid1->SetRecordset(Data1);
    adjustSize();
    ui::CenterOnScreen(*this);
}

int RegisterPicker::CurrentRow() const {
    return TDBGrid1->Row();
}

void RegisterPicker::reject() {
    // Esc and the close box arrive here. Without an answer yet, they become a cancellation, so the
    // derived class can reset its result. Once answered_ is set, the call goes to QDialog, which
    // keeps CancelChoice from overwriting a choice already made.
    if (answered_) {
        QDialog::reject();
        return;
    }
    CancelChoice();
}

void RegisterPicker::Answered() {
    answered_ = true;
    done(QDialog::Accepted);
}
