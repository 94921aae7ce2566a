#pragma once
#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace sheet {
class Workbook;
}

namespace ui {

struct FindOptions {
    bool matchCase = false;
    // The whole content must equal the searched text, not merely contain it.
    bool wholeCell = false;
    // Search what the user would type (formulas with their "="); off: the texts shown.
    bool inFormulas = true;
    // Search every sheet from the active one on, not the active sheet alone.
    bool wholeWorkbook = false;
    // Walk column by column instead of row by row.
    bool byColumns = false;
};

// Looks for the next cell after the active one that matches, going round to the start (and,
// over the workbook, through the following sheets); the cell found becomes the active cell,
// alone selected, its sheet the active one. False when no cell matches.
bool FindNext(sheet::Workbook& book, const QString& what, const FindOptions& options);
// Replaces in the active cell when it matches; true when it changed. Locked cells of a protected
// sheet are left alone.
bool ReplaceActive(sheet::Workbook& book, const QString& what, const QString& by, const FindOptions& options);
// Replaces in every matching cell of the sheet (or the workbook); returns how many changed.
// Replacing happens in what the user typed: a formula whose names or references contain the text
// is entered again with the replacement.
int ReplaceAll(sheet::Workbook& book, const QString& what, const QString& by, const FindOptions& options);

// "Rechercher" / "Remplacer": finds and replaces over the active sheet or the workbook, inside
// formulas or in the texts shown. The dialog stays open across searches; Close ends it and
// reports through Changed() whether anything was replaced.
class FindReplaceDialog : public QDialog {
    Q_OBJECT
public:
    FindReplaceDialog(sheet::Workbook& book, bool replace, QWidget* parent = nullptr);

    QLineEdit* What;
    QLineEdit* ReplaceWith;
    QCheckBox* MatchCase;
    QCheckBox* WholeCell;
    QComboBox* LookIn; // 0 formulas, 1 values
    QComboBox* Within; // 0 the sheet, 1 the workbook
    QComboBox* Order;  // 0 by rows, 1 by columns
    QLabel* Status;
    QPushButton* FindNextButton;
    QPushButton* ReplaceButton;
    QPushButton* ReplaceAllButton;
    QPushButton* CloseButton;

    FindOptions Options() const;
    bool Changed() const { return replaced_ > 0; }
    int ReplacedCount() const { return replaced_; }

    bool DoFindNext();
    void DoReplace();
    void DoReplaceAll();

private:
    sheet::Workbook& book_;
    int replaced_ = 0;
};

// True when something was replaced.
bool ShowFindReplaceDialog(sheet::Workbook& book, bool replace = true, QWidget* parent = nullptr);

} // namespace ui
