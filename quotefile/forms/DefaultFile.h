#pragma once
#include "quotefile/NewQuotationDefaults.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QPushButton;

// "Paramètres des devis": the master quotation every new quotation copies and the management base
// new quotations are declared in, each with whether it is used. A choice changes the settings at
// once; OK keeps it and writes the settings file, Cancel and the window box put the old values
// back.
class DefaultFile : public QDialog {
    Q_OBJECT

public:
    explicit DefaultFile(QWidget* parent = nullptr);

    // A trimmed path of more than 35 characters shows as "..." and its last 32 characters.
    static QString ShownPath(const QString& path);

    void ChooseMasterQuotation();
    void ChooseManagementBase();
    void Command1_Click();
    void Command2_Click();

    QComboBox* Combo1;
    QComboBox* Combo2;
    QCheckBox* SSCheck1;
    QCheckBox* SSCheck2;
    QPushButton* Command1;
    QPushButton* Command2;

public slots:
    void reject() override;

private:
    void Form_Load();

    NewQuotationDefaults::Choice saved_;
    bool closing_ = false;
};
