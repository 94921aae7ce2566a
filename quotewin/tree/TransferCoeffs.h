#pragma once
#include "platform/db/DBEngine.h"

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>

class Poste;
class QLabel;
namespace sheet {
class Workbook;
}
namespace ui {
class CommandButton;
class Outline;
} // namespace ui

// Carries the five bill coefficients of the coefficient dialog over to every task of a branch the
// user picks in an outline of the quotation: each task stores the labels and values, and its bill
// row shows their product. It stays open, so that several branches can be treated in turn.
class TransferCoeffs : public QDialog {
    Q_OBJECT

public:
    // coefficients: the coefficient dialog's sheet, labels in B2:B6 and values in C2:C6.
    TransferCoeffs(Poste& window, const sheet::Workbook& coefficients, QWidget* parent = nullptr);
    ~TransferCoeffs() override;

    ui::Outline* Outline = nullptr;
    // Shown instead of the outline while a branch is treated.
    QLabel* Label1 = nullptr;
    // 0 "&Reporter", 1 "&Terminer".
    std::array<ui::CommandButton*, 2> Command1{};

    void Command1_Click(int index);
    // The coefficients into the task of key Index and every task under it; Depth is the task's
    // indent in the outline.
    void CopyCoeffsToBranch(const QString& Index, int16_t Depth);

private:
    // The task of the selected item, refused when the positions do not follow each other.
    void Choose();

    Poste& window_;
    const sheet::Workbook& coefficients_;
    // The dialog's own cursor on the task table, on the window's connection so that its writes
    // share the window's transactions.
    db::RecordsetPtr rs_;
};
