#pragma once
#include <QDialog>
#include <array>

class QLabel;
class QPushButton;
class ReportGen;

// The ten macro slots: each runs its chain (profile, export, master workbook copied over the
// result, the result opened) or opens its definition window.
class Macro : public QDialog {
    Q_OBJECT
public:
    Macro(ReportGen& owner, QWidget* parent = nullptr);

    void LoadMacroNames();
    void DefineMacro(int slot);
    void RunMacro(int slot);

    std::array<QLabel*, 10> Label1{};
    std::array<QPushButton*, 10> Command1{};
    std::array<QPushButton*, 10> Command2{};
    QPushButton* Command3;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void SetControlsEnabled(bool on);

    ReportGen& owner_;
    bool running_ = false;
};
