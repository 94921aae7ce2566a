#pragma once
#include <QDialog>
#include <QString>
#include <array>

class QLineEdit;
class QPushButton;

// The quotation-management window: the declaration of the current quotation (client, number,
// title, register) kept in the first row of its ManagementQuotationTable. For now it edits the
// fields the file commands need to create that declaration; the register's search and the cover
// letter come with the management subsystem.
class GestionForm : public QDialog {
    Q_OBJECT

public:
    explicit GestionForm(QWidget* parent = nullptr);

    // The fields shown, in this order: QUO-ClientNumber, QUO-QuotationNumber, QUO-Title,
    // QUO-Database.
    static const std::array<QString, 4>& FieldNames();
    std::array<QLineEdit*, 4> Text1{};
    QPushButton* Command1 = nullptr; // OK: writes the declaration and closes
    QPushButton* Command2 = nullptr; // Cancel

    // Reads the declaration of the current quotation into the fields.
    void Form_Load();
    void Command1_Click();

private:
    bool loaded_ = false;
};
