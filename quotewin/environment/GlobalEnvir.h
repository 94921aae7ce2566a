#pragma once
#include <QDialog>
#include <QString>
#include <array>

class QPushButton;
class QTimer;
class QKeyEvent;
namespace sheet {
class Workbook;
}
namespace ui {
class SheetControl;
}

// The environment variables of the current quotation: up to 100 named values (ENV_...) that the
// formulas of its environment workbook use by name. The user edits a copy; nothing reaches the
// quotation's arrays or workbook before Ok, and then only when every row passed.
class GlobalEnvir : public QDialog {
    Q_OBJECT

public:
    explicit GlobalEnvir(QWidget* parent = nullptr);
    ~GlobalEnvir() override;

    void Form_Load();
    // The grid filled from the quotation's variables, once, on the first tick.
    void Timer1_Timer();
    // 0 Ok, 1 Cancel.
    void Command1_Click(int index);

    // The grid of names (column A) and values (column B), entries 0 to 99 in rows 2 to 101.
    sheet::Workbook& Book() { return *book_; }
    ui::SheetControl* F1Book1 = nullptr;
    std::array<QPushButton*, 2> Command1{};
    QTimer* Timer1 = nullptr;

    // The dialog's fixed size in twips.
    static constexpr int WidthTwips = 5535;
    static constexpr int HeightTwips = 5610;

protected:
    void showEvent(QShowEvent* event) override;
    void F1Book1_KeyDown(int index, int& keyCode, int shift);

private:
    void WriteHeadings();
    // Puts the cursor on a row, scrolled so that the row is the eleventh shown when it is below.
    void GoToRow(int row);
    void Refuse(int row, const QString& message);
    sheet::Workbook* book_;
    bool loadDone_ = false;
};

namespace ForMainOnly {
// Shows the dialog of the environment variables of the current quotation, modally.
void ShowGlobalEnvir();
} // namespace ForMainOnly
