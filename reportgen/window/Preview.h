#pragma once
#include <QDialog>
#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/sheet/SheetTypes.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ReportGen;
namespace sheet {
class Workbook;
}
namespace ui {
class Printer;
class Timer;
} // namespace ui

// The print dialog of the report: the report's pages one at a time (preview) or the print options
// alone (print only, JustPrint of the window's outputs), all pages, the current page or a range
// printed one report page a sheet. It works on the report book itself and gives it back as it
// found it: palette, separator heights, selection, protection.
class Preview : public QDialog {
    Q_OBJECT
    ReportGen& owner_;

public:
    explicit Preview(ReportGen& owner);
    ~Preview() override;

    int32_t LocalPage = 1;
    bool CanceledByUser = false;
    int32_t LastPageIn = 10000;

    // ForPageRange false: the print area becomes page `page` and, in preview, it is drawn; true:
    // the whole report is prepared for a print of several pages.
    void DisplayPage(int32_t& page, bool ForPageRange);
    // Has no effect; kept for the callers of the page setup.
    int GraphicState(int, int) { return 0; }

    // The first count (250 ms after the load, once).
    void Timer1_Timer();
    void Timer2_Timer();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click();
    void Command11_Click();
    void Command12_Click();
    void Option1_Click(int index);

    // What the indicator shows ("1/4", or "3" while the count is not known).
    QString PageIndicator() const;
    // The picture of the page shown (null in print-only mode).
    const QImage& PagePicture() const { return pagePicture_; }
    bool PrintOnly() const { return printOnly_; }

    QFrame* Frame1;
    std::array<QLabel*, 3> Label1{};
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
    QPushButton* Command4;
    QPushButton* Command5;
    QPushButton* Command6;
    QFrame* SSPanel2;
    std::array<QRadioButton*, 3> Option1{};
    std::array<QLineEdit*, 2> Text1{};
    QLabel* Label20;
    QPushButton* Command11;
    QPushButton* Command7;
    QPushButton* Command12;
    QLabel* Picture1;
    QLabel* SSPanel1;
    ui::Timer* Timer1;
    ui::Timer* Timer2;

    // The page ranges of the last print ("A1:H40;A41:H80"), in batches of at most 1,000 ranges.
    QStringList LastPrintAreas;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetButtonStates(bool Busy);
    void PrintPages(bool ViaExcel);
    // On the PDF printer, the file the print goes into, asked with the quotation's folder and name
    // proposed; false when the user cancelled. Other printers need nothing.
    bool ChoosePdfFile();
    // The page-end border pass, our own rendering of the chosen pages, the pass undone.
    bool PrintViaExcel(const std::vector<QString>& ranges);
    bool IsSeparator(int32_t row) const;
    QString ProcessHeaderCode(QString text, bool footer, bool ForPageRange);
    void DrawPage();
    void ShowIntegrityMessage(int32_t row);
    // Gives the ranges to the report book as print areas, one batch each, and prints them in one
    // document; false when the print area was refused or the printer failed (said already).
    bool PrintRanges(const std::vector<QString>& ranges);
    // The medium bottom border under the last row of each page framed on its right; gives the
    // cells it changed, with their former style, to undo it.
    std::vector<std::pair<int32_t, int>> PageEndBorders();
    void UndoPageEndBorders(const std::vector<std::pair<int32_t, int>>& changed);
    bool SetAreaText(const QString& area);
    void SetPrintScale();
    void EnablePrintPanel(bool on);
    void Unload();
    // The letters of the report's last used column. Finding that column walks every row of the
    // sheet, so it is kept until the dialog's own pagination writes rows.
    QString LastColumnLetters() const;
    mutable QString lastColumnLetters_;

    sheet::Workbook* book_ = nullptr;
    bool printOnly_ = false;
    std::vector<sheet::Range> savedSelection_;
    bool savedProtected_ = false;
    int32_t lastSeparatorRow_ = 0;
    int32_t firstPrintPage_ = 0;
    bool wheelHooked_ = false;
    bool redrawPending_ = false;
    bool pageCountKnown_ = false;
    bool firstDisplayDone_ = false;
    bool counted_ = false;
    bool printing_ = false;
    bool unloaded_ = false;
    bool pumping_ = false;
    QImage pagePicture_;
    std::vector<int32_t> separatorRows_;
};
