#pragma once
#include <QDialog>
#include <array>

class QPushButton;
class QTimer;
class QWidget;

namespace ui {
class SheetControl;
}

// The marking window of a tender bill: the file shown as a protected sheet with one column per
// tree level, where the user decides which last-level runs go into the build-up sheets. Opened
// modally by the conversion window with DialogText1 naming the .ZXS file; it leaves DialogText1
// holding the marked copy's path on "&Convertir", "CANCELED" otherwise. The sheet's rules are
// PennatSheet's; the window holds the buttons, the messages and the once-only warning.
class DisplayPennat : public QDialog {
    Q_OBJECT

public:
    explicit DisplayPennat(QWidget* parent = nullptr);

    ui::SheetControl* F1Book1 = nullptr;
    QWidget* SSPanel1 = nullptr;
    // Command1 .. Command6 at indexes 1 to 6.
    std::array<QPushButton*, 7> Command{};
    QTimer* Timer1 = nullptr;

    // Loads and marks the file once, 100 ms after the window opens.
    void Timer1_Timer();
    void Command_Click(int index);
    void NormalizeLevels();
    void MarkAllRows(bool toMinutes);

    bool MinutesWarningShown() const { return minutesWarned_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    bool Load(const QString& path);
    void WarnMinutesOnce();
    void PlaceSelection(bool toMinutes);
    void Cancel();

    bool minutesWarned_ = false;
    bool loaded_ = false;
};
