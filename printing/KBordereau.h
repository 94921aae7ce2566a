#pragma once
#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>

namespace sheet {
class Workbook;
}
namespace ui {
class CommandButton;
class SheetControl;
} // namespace ui

// What the coefficient dialog needs of the quotation window that opens it: the five coefficients
// of the task it edits, numbered by the dialog's rows 2 to 6, the writing of their product, and
// the branch transfer. The window implements it, so that this library does not depend on the
// window's.
class KBordereauLink {
public:
    virtual ~KBordereauLink() = default;
    virtual void GetCoeffForBordereau(int16_t& p, double& value, QString& label) = 0;
    virtual void WriteCoeffForBordereau(int16_t& p, double& value, QString& label) = 0;
    virtual void WriteBordereauResult(double& k) = 0;
    virtual void SetNeedToSave() = 0;
    // The transfer to a branch, reading the five labels and values from the dialog's sheet.
    virtual void TransferCoeffs(const sheet::Workbook& coefficients) = 0;
    // One set of coefficients for the whole quotation, not one per task.
    virtual bool WholeQuotation() const = 0;
    // The quotation window, over which the dialog is placed.
    virtual QWidget* Owner() = 0;
};

// The five named coefficients of a bill-price contract, for the current task or for the whole
// quotation: labels in column B and values in column C of rows 2 to 6.
class KBordereau : public QDialog {
    Q_OBJECT

public:
    explicit KBordereau(KBordereauLink& link, QWidget* parent = nullptr);

    static constexpr int kFirstRow = 2;
    static constexpr int kLastRow = 6;
    static constexpr int kLabel = 2;
    static constexpr int kValue = 3;
    // The coefficients that may be given, both included.
    static constexpr double kLowest = 0.01;
    static constexpr double kHighest = 10;
    static constexpr int kLabelLength = 40;

    ui::SheetControl* F1Book1 = nullptr;
    // 0 "&Ok", 1 "&Annuler", 2 "&Copier", 3 "C&oller", 4 "&Reporter...".
    std::array<ui::CommandButton*, 5> Command1{};

    void Command1_Click(int index);
    // Checks the five rows, stopping at the first fault, which is told and selected; unless
    // CheckOnly, stores them, writes their product and closes.
    void ValidateAndStoreCoefficients(bool CheckOnly, bool& Failed);
    void C_Copy();
    void C_Paste();
    void C_Clear();
    void F1Book1_KeyDown(int index, int& keyCode, int shift);
    void F1Book1_KeyPress(int index, int& keyAscii);

private:
    void Form_Load();
    // Selects B2:C6, runs the clipboard step, and gives the selection back.
    template <class Step> void OnCoefficients(Step&& step);
    // A refused row: its message, its cell selected, the sheet focused.
    void Refuse(int row, int col, const QString& text);

    KBordereauLink& link_;
};
