#pragma once
#include "platform/db/DBEngine.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

class QCloseEvent;
class QLabel;
class QPushButton;

namespace ui {
class OptionButton;
class SheetControl;
class Timer;
} // namespace ui

// The rules by which the tree editor writes its list back: apart from the form, so that any list
// of codes and labels is saved the same way.
namespace TreeEditorRules {

struct Row {
    QString code;
    QString label;
};

// The longest code and labels the two tables keep.
inline constexpr int kCodeLength = 20;
inline constexpr int kFamilyLabelLength = 250;
inline constexpr int kGroupLabelLength = 254;

// The list as it is saved: each code and label trimmed, rows without a code left out, codes and
// labels too long for their fields cut; `cut` names the grid rows (as given in `firstRow` + the
// place in `grid`) that lost characters, with their codes as typed.
struct Prepared {
    std::vector<Row> rows;
    QStringList cut;
};
Prepared Prepare(const std::vector<Row>& grid, int labelLength, int firstRow);

// The family tree `TreeTable` rewritten from the list in one transaction of `ws`: every listed
// code keeps or takes its row with the label (a code listed twice keeps the last label), the
// families no longer listed go, and the special row is written last with `codeField` (a
// MarkerField number). On failure nothing is changed and the error reaches the caller.
void SaveFamilies(db::Workspace& ws, db::Database& base, const std::vector<Row>& rows, int codeField);
// The group tree `TreeGroupsTable` replaced by the list in one transaction: one folder row per
// entry, MasterGroupIndex -1, an empty unit and a price of 0.
void SaveGroupTree(db::Workspace& ws, db::Database& base, const std::vector<Row>& rows);

} // namespace TreeEditorRules

// The tree editor: a base's flat tree table as a list of codes and labels, the family tree of an
// article base (family mode, with the choice of the article field that holds the family code) or
// the group tree of a group base (group mode: DialogText9 "GROUPS" when it opens). Whatever the
// table holds is listed, and the list always ends with an empty row to type a new entry in. After
// a save DialogText1 holds "OK" and, in family mode, the caller learns the chosen field.
class EditTheTree : public QDialog {
    Q_OBJECT

public:
    // The caller's base and the workspace it was opened in; `setCodeField` receives the
    // MarkerField number saved in family mode.
    struct Source {
        db::WorkspacePtr workspace;
        db::DatabasePtr base;
        std::function<void(int)> setCodeField;
    };
    explicit EditTheTree(Source source, QWidget* parent = nullptr);
    ~EditTheTree() override;

    // The first row of the list; rows 1 and 2 are headings.
    static constexpr int kFirstRow = 3;

    ui::SheetControl* F1Book1 = nullptr;
    std::array<ui::OptionButton*, 4> Option1{};
    QLabel* Label1 = nullptr;
    QPushButton* Command3 = nullptr; // "&Valider"
    QPushButton* Command = nullptr;  // "&Annuler"
    ui::Timer* Timer1 = nullptr;
    ui::Timer* Timer2 = nullptr;

    bool GroupMode() const { return groups_; }
    // The option that says where the family code is, 0..3.
    int SelectedOption() const;

    void Timer1_Timer();
    void Timer2_Timer();
    void Option1_Click(int index);
    void Command3_Click();
    void Command_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void FormatList();
    std::vector<TreeEditorRules::Row> GridRows() const;
    void SetWorking(bool working);

    Source source_;
    bool groups_ = false;
};
