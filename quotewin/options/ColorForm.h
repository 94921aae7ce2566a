#pragma once
#include <QDialog>
#include <cstdint>
#include <memory>
#include <optional>

namespace sheet {
class Workbook;
}
namespace ui {
class SheetControl;
}

// The colour picker: the 56 palette entries of the current quotation's environment workbook as a
// grid of 7 rows of 8 (the workbook engine's default palette when no quotation is open). A click
// answers the colour under it, also as the decimal text of its value in DialogText1; Escape
// answers none and leaves DialogText1 as it was. Black (0) is a colour like any other.
class ColorForm : public QDialog {
    Q_OBJECT

public:
    explicit ColorForm(QWidget* parent = nullptr);
    ~ColorForm() override;

    static constexpr int Rows = 7;
    static constexpr int Columns = 8;

    ui::SheetControl* Colors = nullptr;

    bool WasCanceled() const { return Canceled; }
    std::optional<int32_t> Chosen() const { return Answer; }
    // Shows the picker modally over `owner` and gives its answer.
    static std::optional<int32_t> Choose(QWidget* owner);

    void reject() override;

private:
    void CellClicked(int row, int col);

    std::unique_ptr<sheet::Workbook> Book;
    bool Canceled = false;
    std::optional<int32_t> Answer;
};
