#pragma once
#include <QDialog>
#include <QStringList>
#include <optional>
#include <vector>

class QPushButton;

namespace ui {
class SheetControl;
class Timer;
} // namespace ui

// What the spreadsheet imports share: the file read (twice when needed) into the import sheet;
// each sheet prepared the first time it is shown, the file's rows moved down under a heading row
// that names the field each column holds; the headings chosen from the import's field chooser,
// one column per name; whole rows selected below the heading row and handed to the import itself.
// The heading row is remembered in the import's heading file at each import.
class HeadedImportDialog : public QDialog {
    Q_OBJECT

public:
    // The import's own words and files.
    struct Setup {
        QString caption;
        QString importCaption;      // Command1
        QStringList fieldNames;     // the chooser's list, and the default headings
        QString headingsFile;       // the remembered heading row
        QString readFailureHint;    // the line under the unreadable file's path
    };
    HeadedImportDialog(Setup setup, QWidget* parent = nullptr);
    ~HeadedImportDialog() override;

    ui::SheetControl* F1Book1 = nullptr;
    QPushButton* Command1 = nullptr; // import
    QPushButton* Command2 = nullptr; // "&Annuler"
    QPushButton* Command3 = nullptr; // "&Changer le nom de la colonne"
    ui::Timer* Timer1 = nullptr;

    // The file of DialogText9 read and its first sheet shown; an empty DialogText9 closes the
    // window at once.
    void Timer1_Timer();
    // The shown sheet prepared when not yet done, the cursor on A1, the chooser's button enabled.
    void ShowColumnFields();
    void F1Book1_SelChange();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

    // The heading row of the shown sheet, columns 1 to 256.
    QStringList HeadingRow() const;
    // The chosen name into the heading cell of the active column, after emptying every heading
    // cell that holds it ("" empties the active one).
    void PlaceHeading(const QString& name);
    bool SheetPrepared(int sheet) const;

protected:
    // The path read, before reading it.
    virtual void Loading(const QString& path);
    // The chooser, shown over the window; nullopt when cancelled.
    virtual std::optional<QString> ChooseField();
    // The whole-row selection below the heading row, as range text; true closes the window, false
    // leaves it open for another selection.
    virtual bool ImportSelection(const QString& selection) = 0;

    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void changeEvent(QEvent* event) override;

private:
    void PrepareSheet(int sheet);
    void SheetShown();
    void EnableButtons(bool import, bool cancel, bool rename);
    void SheetBack();
    void F1Book1_KeyDown(int& keyCode);
    void F1Book1_CellDblClick(int row);
    void WholeRows(bool on);

    Setup setup_;
    std::vector<bool> prepared_;
    int shownSheet_ = 0;
    bool wholeRows_ = false;
    bool inSelChange_ = false;
};
