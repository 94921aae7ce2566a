#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

// The options of the spreadsheet export, kept in ZXXPRTWH.INI of the program folder: hidden
// columns removed, page headers removed, print settings transferred, the spreadsheet program
// started. "&Exporter" writes them and answers "EXPORT" in DialogText1; "&Annuler" empties it.
class ExportWhat : public QDialog {
    Q_OBJECT
public:
    explicit ExportWhat(QWidget* parent = nullptr);

    // The file's lines into the boxes; a line the box cannot take leaves it as it is.
    void LoadExportOptions();
    void Check4_Click();
    void Check6_Click();
    void Command4_Click();
    void Command5_Click();

    // The options file (Windows path).
    static QString OptionsFile();

    QCheckBox* Check2;
    QCheckBox* Check4;
    QCheckBox* Check6;
    QCheckBox* Check1;
    QLabel* Picture1;
    QPushButton* Command4;
    QPushButton* Command5;

protected:
    void reject() override;

private:
    bool loaded_ = false;
};
