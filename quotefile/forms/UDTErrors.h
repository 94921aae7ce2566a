#pragma once
#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

// "Liste des erreurs": the report UDTERROR.TMP of the temporary folder, shown as it was written,
// read-only, over the window that asks for it (the quotation's update, the group check).
class UDTErrors : public QDialog {
    Q_OBJECT

public:
    explicit UDTErrors(QWidget* parent = nullptr);

    // The report's place: the temporary folder's UDTERROR.TMP.
    static QString ReportPath();
    // The report's text as the window shows it; empty when the file cannot be read.
    QString Text() const;

    QPlainTextEdit* RichTextBox1 = nullptr;
    QPushButton* Command1 = nullptr; // "&Fermer"

private:
    void Form_Load();
};
