#pragma once
#include "core/SelectTreeIndex.h"

#include <QDialog>
#include <QString>
#include <memory>

class QCloseEvent;
class ReportGen;
namespace ui {
class CommandButton;
class ImageList;
class Timer;
class TreeView;
} // namespace ui

// "Arborescence à imprimer...": the quotation's task tree, in which the user folds the branches
// the bill report prints as one line, or, in minutes mode (DialogText1 ":FORMINUTES" when shown),
// picks the branch whose build-up sheets the minutes-only report prints. The tree comes from the
// report's working copy of the quotation, the fold marks from the bill book's tree sheet. The
// answers: DialogText1 "OK" when confirmed; DialogText2 the chosen branch's index prefix, or in
// folding mode "NOCOLLASPE" when nothing is folded. The fold marks are written into the bill
// book's tree sheet and the template's parameter sheet.
// (The main program's branch picker is another form of the same name; this one is the report
// generator's own, named apart in the code.)
class ReportSelectTree : public QDialog {
    Q_OBJECT
public:
    explicit ReportSelectTree(ReportGen& window, QWidget* parent = nullptr);
    ~ReportSelectTree() override;

    ui::TreeView* TreeView1 = nullptr;
    std::unique_ptr<ui::ImageList> ImageList1;
    // "&Ok" (default; "&Sélectionner" in minutes mode), "&Annuler" (Escape), "&Déployer tout".
    ui::CommandButton* Command1 = nullptr;
    ui::CommandButton* Command2 = nullptr;
    ui::CommandButton* Command3 = nullptr;
    ui::Timer* Timer1 = nullptr;
    bool ForMinutes = false;

    void Timer1_Timer();
    void TreeView1_Collapse(const QString& key);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    // The index prefix of a task index: completed with "0" to 16 characters and cut before the
    // first "00" at an odd position (the root gives "01").
    static QString BranchPrefix(const QString& index);

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void EnableButtons(bool enabled);
    // The nodes closed as the bill book's fold marks say.
    void OpenBranches();
    void ApplyFoldMarks();
    // The answer of folding mode: the marks of every node written into both sheets.
    void StoreFoldMarks();

    ReportGen& w_;
};
