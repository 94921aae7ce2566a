#pragma once
#include <QDialog>
#include <array>

class QCloseEvent;
class QLabel;
namespace ui {
class CheckBox;
class CommandButton;
} // namespace ui

// The choice that the build-up view's anomaly search asks for before it runs: which anomalies to
// stop on (bits 1 to 64 of AnomalyCheckFlags, one box each) and over which scope (1024, the open
// build-up sheet only). It answers "OK" in DialogText1 when a search is to run, "" otherwise; the
// flags stay for the program's session, so that it opens with the boxes last used.
class TroubleShootings : public QDialog {
    Q_OBJECT

public:
    explicit TroubleShootings(QWidget* parent = nullptr);

    // The boxes in the order of their bits 1, 2, 4, 8, 16, 32, 64.
    std::array<ui::CheckBox*, 7> Check1{};
    // 0 "&Minute seule", 1 "&Tout le devis" (the default), 2 "&Annuler" (Escape).
    std::array<ui::CommandButton*, 3> Command1{};
    QLabel* Label1 = nullptr;

    void Command1_Click(int index);
    // The scope bit of the open build-up sheet.
    static constexpr int kOnlyThisMinute = 1024;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    int TickedBits() const;
};
