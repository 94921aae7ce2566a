#pragma once
#include <QDialog>
#include <QString>
#include <array>

class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace ui {
class SheetControl;
}

// The conversion window of a tender bill: it has the bill marked (DisplayPennat), asks for the
// new quotation's file and runs the conversion, showing the task being converted and honouring
// the stop button between rows. Opened modally with DialogText1 naming the .ZXS file; leaves
// DialogText1 holding the new quotation's path, or "CANCELED". The passes are PennatConversion's.
class EvolState : public QDialog {
    Q_OBJECT

public:
    explicit EvolState(QWidget* parent = nullptr);

    // The main window's import shows it through this, over DialogText1.
    static void ShowOverDialogText1();

    // F1Book1[0] the progress sheet, F1Book1[1] the hidden conversion sheet.
    std::array<ui::SheetControl*, 2> F1Book1{};
    QWidget* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* Command1 = nullptr;
    QTimer* Timer1 = nullptr;

    void Timer1_Timer();
    void Command1_Click();
    void ConvertPennatFile();

    bool StopRequested() const { return stop_; }

private:
    // The new quotation's path chosen and checked; "" when the user cancelled.
    QString AskTarget();
    void ShowTaskRows(int first, int last);
    void Finish(const QString& result);

    QString tender_;
    bool stop_ = false;
    bool started_ = false;
};
