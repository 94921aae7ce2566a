#pragma once
#include "core/SpecificColumnCodes.h"

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QListWidget;
class QPushButton;
class QRadioButton;

// "Colonnes à données spécifiques": the code and type list of a specific-data column of the
// bill's free area. The caller puts the column's code in DialogText2 and its type list in
// DialogText3 and clears DialogText1; "&Valider" with at least one type chosen answers "OK" in
// DialogText1 with the new code and list, anything else answers nothing. The main program hides
// the check box of the division by the group quantity, which then always applies ("-" codes), and
// names the types after the open quotation. The report generator shows the box, reads and writes
// the "+" codes too, and names the types after the copies the hand-over gave it.
class ScriptInHeader : public QDialog {
    Q_OBJECT

public:
    // The name of type n (1 to 99) of a table, trimmed.
    using NameSource = std::function<QString(SpecificColumnCodes::Names, int)>;

    // Without names, those of the current quotation.
    explicit ScriptInHeader(QWidget* parent = nullptr, bool showCheckBox = false, NameSource names = {});

    std::array<QRadioButton*, 11> Option1{};
    QListWidget* List1 = nullptr; // the types of the option
    QListWidget* List2 = nullptr; // the types chosen
    QPushButton* MoveRight = nullptr; // ">>"
    QPushButton* MoveLeft = nullptr;  // "<<"
    QPushButton* Validate = nullptr;
    QPushButton* Close = nullptr;
    QCheckBox* Check1 = nullptr;

    void Option1_Click(int index);
    void MoveRight_Click();
    void MoveLeft_Click();
    void Validate_Click();
    void Close_Click();

    // The names of three tables, which must outlive the source.
    using Table = std::array<QString, 100>;
    static NameSource NamesOf(const Table& supply, const Table& labour, const Table& currency);
    // The labels of an option's 100 types, 00 first; without names, the current quotation's.
    static QStringList Labels(int option, const NameSource& names = {});

private:
    void Form_Load();
    bool Restore();
    int option_ = 0;
    bool reportVariant_ = false;
    NameSource names_;
};
