#pragma once
#include "printing/RecapSums.h"

#include <QDialog>
#include <QString>
#include <memory>

class QTimer;
namespace db {
class Database;
}
namespace ui {
class CommandButton;
class MouseWheel;
class Panel3D;
class PictureBox;
class SheetControl;
} // namespace ui

// What the recap dialog is given by the quotation window that opens it: the task to recap and
// how it shows in the window, the view's line range and selling price, and the connections and
// rates it reads. The dialog writes nothing into the quotation.
struct RecapInput {
    std::shared_ptr<db::Database> minute;
    std::shared_ptr<db::Database> tasks;
    const QuotationSlot* slot = nullptr;
    RecapRequest request;
    // The task as the window shows it: its position on screen (0 or less for the quotation's
    // total), its path text and bill label, its label, quantity, pricing by total and forced flag.
    int position = 0;
    QString pathText;
    QString billLabel;
    QString label;
    double quantity = 0;
    bool byTotal = false;
    bool forcedMode = false;
    QString quotationPath;
    QString money;
    // The build-up view: its line range applies, and its selling price shows when the
    // selling-price columns do.
    bool buildUpView = false;
    bool pvColumnsShown = false;
    double sellingPrice = 0;
    bool coeffsAutoSet = false;
    int pvMode = 0;
};

// The recap of a task, a branch or the whole quotation: the costs by supply kind, by labour kind
// with their hours, and by user-defined numeric column, laid out as a one-page sheet that can be
// printed or opened in the spreadsheet application.
class Recaps : public QDialog {
    Q_OBJECT

public:
    explicit Recaps(RecapInput input, QWidget* parent = nullptr);
    ~Recaps() override;
    // The recap dialog of `owner`, ready to show `input`: made once and kept hidden between
    // recaps while the owner lives, its sheet laid afresh for each.
    static Recaps& Prepared(RecapInput input, QWidget& owner);

    ui::SheetControl* F1Book1 = nullptr;
    ui::Panel3D* SSPanel1 = nullptr;
    ui::CommandButton* Command1 = nullptr;
    ui::CommandButton* Command2 = nullptr;
    ui::CommandButton* Command3 = nullptr;
    ui::PictureBox* Picture1 = nullptr;
    QTimer* Timer1 = nullptr;
    int MaxRow = 0;

    void Timer1_Timer();
    void ShowPVValidityInfo();
    void Command2_Click();
    void Command3_Click();
    // The export's file: a per-user file of the temporary folder.
    static QString ExportFile();
    // The sums the sheet shows, once computed.
    const RecapSums& Sums() const { return sums_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void reject() override;

private:
    // The sheet laid for `input`, the sums to come when the timer fires.
    void Start(RecapInput input);
    void MWheel1_WheelScrolled(int direction);
    RecapInput input_;
    RecapSums sums_;
    ui::MouseWheel* wheel_ = nullptr;
    // The hourglass is this dialog's, from its start to its sums or its closing.
    bool busy_ = false;
};
