#pragma once
#include "printing/FramePrintLink.h"
#include "printing/PriceBreakdown.h"
#include "printing/ReportList.h"

#include <QDialog>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace basic {
class Error;
}
namespace ui {
class CommandButton;
class Frame3D;
class Label;
class ListBox;
class Printer;
class ReportRunner;
class Timer;
} // namespace ui

// "Impression": the print dialog of the quotation window. One list offers the printouts of the
// bill (as the view shows it), the administrative price breakdown and the report files of
// ZXFrames.INI; several printouts can run from it in turn. Its report files run through the
// program's report control after the prices are checked and the values they read are written
// into the quotation (FramePrint_Reports.cpp); the breakdown is drawn on the printer
// (FramePrint_Breakdown.cpp).
class FramePrint : public QDialog {
    Q_OBJECT

public:
    explicit FramePrint(QWidget* parent = nullptr);
    ~FramePrint() override;

    ui::Frame3D* SSFrame2 = nullptr;
    ui::ListBox* List1 = nullptr;
    ui::Label* Label1 = nullptr;
    ui::Label* Label2 = nullptr;
    // 0 "&Imprimer", 1 "&Annuler", 2 "A&perçu".
    std::array<ui::CommandButton*, 3> Button{};
    ui::CommandButton* Command2 = nullptr; // "&Annuler"
    ui::CommandButton* Gestion = nullptr;  // "&Gestion"
    ui::CommandButton* Command3 = nullptr; // "&Paramètres"
    ui::CommandButton* Command4 = nullptr; // "&Mise en page" of the bill printouts
    ui::CommandButton* Command1 = nullptr; // "&Mise en page" of the report files, never enabled
    ui::Timer* Timer1 = nullptr;
    ui::Timer* Timer2 = nullptr;

    // --- State of the dialog
    QString ChosenFile;
    int LastBillItem = -1;
    int BreakdownItem() const { return LastBillItem + 1; }
    int FirstReportItem() const { return LastBillItem + 2; }
    std::vector<ReportList::Entry> ReportEntries;
    int ReportMode = 0;
    bool PricesRedistributed = false;
    int BillActiveSheet = 1;
    bool SendToPrinter = false;
    bool BreakdownAllTasks = false;
    bool BreakdownCancelRequested = false;
    int SelectedTaskPosition = 0;
    int CurPage = 0;

    void Timer1_Timer();
    void Timer2_Timer();
    void List1_Click();
    void Button_Click(int index);
    void Command2_Click();
    void Gestion_Click();
    void Command3_Click();
    void Command4_Click();
    void SetBusy(bool busy);
    // --- FramePrint_Reports.cpp
    void PrintQuotationReport();
    // The print marks of the build-up lines (not for mode 2) and the paths of the tasks that a
    // report reads, in one transaction; false after telling the user when they could not be
    // written.
    bool WriteReportValues(int mode);
    // --- FramePrint_Breakdown.cpp
    void PrintPriceBreakdown();
    // The printer dialog of the breakdown; the page range is offered unless noPageRange.
    void AskPrinterSettings(int& copies, int& fromPage, int& toPage, bool& cancelled, bool noPageRange);

    // The program's report control, shared with the grouped print dialog.
    static ui::ReportRunner& Report1();
    // The messages of the printout that tests and callers compare.
    static QString ForcedStartMessage();
    static QString NotDefinedMessage();
    static QString PrintErrorMessage();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    // Carries the selling prices down into the build-up lines, through the recalculation window.
    void RedistributePrices();
    // The price work of a breakdown or of a report, when the first task or the quotation is out of date.
    bool FirstTaskIsWrong();
    void RecalculateForPrint(bool firstTaskWrong);
    // One sheet of the breakdown; false when the printout is to end.
    // `lines` are the task's, or nothing when they could not be read (`readError` tells why).
    bool PrintBreakdownSheet(ui::Printer& printer, const PriceBreakdown::BreakdownTask& task,
                             const std::optional<PriceBreakdown::TaskLines>& lines, const basic::Error* readError,
                             const PriceBreakdown::DecompositionSettings& settings,
                             const PriceBreakdown::Coefficients& coefficients);

    FramePrintLink* link_ = nullptr;
    // The user asked for a recalculation although none was due: not asked again in this opening.
    bool recalcAsked_ = false;
    // The breakdown's page is to be started before the next drawing.
    bool pageDue_ = false;
    // The moment of the footers and the quotation's path, taken once per printout.
    QString footer_;
    double x0_ = 0, y0_ = 0;
};

namespace ForMainOnly {
// The print dialog of the current quotation, modal; the task recordset's place is kept across it.
void ShowPrintDialog();
} // namespace ForMainOnly
