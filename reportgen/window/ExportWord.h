#pragma once
#include <QDialog>

class QCheckBox;
class QPushButton;

// The options of the export to the word processor, kept in ZXXPWORD.INI of the program folder: the
// table turned into tab-separated text, the totals left out, the document opened at once.
// "&Exporter" writes them and answers "EXPORT" in DialogText1; "&Annuler" empties it.
class ExportWord : public QDialog {
    Q_OBJECT
public:
    explicit ExportWord(QWidget* parent = nullptr);

    // The file's lines into the boxes; a line the box cannot take leaves it as designed.
    void LoadExportOptions();
    void Command4_Click();
    void Command5_Click();

    // The options file (Windows path).
    static QString OptionsFile();
    // The export's reading of the file: 0 off, any other number on, a missing or unreadable line
    // on.
    struct Options {
        bool asText = true;
        bool removeTotals = true;
        bool openDocument = true;
    };
    static Options ReadOptions();

    QCheckBox* Check1;
    QCheckBox* Check2;
    QCheckBox* Check3;
    QPushButton* Command4;
    QPushButton* Command5;

protected:
    void reject() override;
};
