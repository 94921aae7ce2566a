#pragma once
#include "core/SelectTreeIndex.h"

#include <QDialog>
#include <QString>
#include <cstdint>

class Poste;
class QCloseEvent;
namespace ui {
class CommandButton;
class Timer;
class TreeView;
} // namespace ui

// The branch of the quotation that the nomenclature lists, picked in a tree of its tasks: its OK
// keeps the task's index in the window's TheNomTreeSelector ("" for the whole quotation)
// and shows the choice in the main toolbar's list tool ID_SelectTheTree. The tree is built on the
// first tick of its timer, the buttons disabled and the close box refused until it is ready.
class SelectTree : public QDialog {
    Q_OBJECT

public:
    explicit SelectTree(Poste& window, QWidget* parent = nullptr);

    // The rules the report generator's branch picker shares.
    static int16_t Dec(const QString& text) { return SelectTreeIndex::Dec(text); }
    static int16_t GetIndexDepth(const QString& index) { return SelectTreeIndex::GetIndexDepth(index); }

    // The most nodes the tree shows.
    static constexpr int kMostNodes = 20000;

    ui::TreeView* TreeView1 = nullptr;
    // "&Ok" (default), "&Annuler" (Escape), "&Déployer tout".
    ui::CommandButton* Command1 = nullptr;
    ui::CommandButton* Command2 = nullptr;
    ui::CommandButton* Command3 = nullptr;
    ui::Timer* Timer1 = nullptr;

    void Timer1_Timer();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The nodes from the task table in screen order; false when the table could not be read.
    void FillTree();
    void EnableButtons(bool enabled);

    Poste& window_;
};
