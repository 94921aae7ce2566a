#pragma once
#include "platform/ui/Timer.h"
#include "quotefile/MinuteLayoutWork.h"

#include <QDialog>
#include <array>

class MinuteLayoutStore;
class MinutesAttrib;
class QCheckBox;
class QPushButton;
namespace ui {
class SheetControl;
}

// "Editeur de formules": the formula of one free column typed into a sheet laid out as the
// build-up sheet (DialogText8 holds the column's two-digit number), or, with "PREVIEW" in
// DialogText8, the layout being edited shown as a build-up sheet with its profiles saved and
// loaded. It works on its own copy of the layout dialog's work layout.
class FormulaEditor : public QDialog {
    Q_OBJECT

public:
    FormulaEditor(MinutesAttrib& layout, MinuteLayoutStore& store, QWidget* parent = nullptr);

    // The editor's copy of the layout: FormulaEditorColumns and the rows, zone colour and font.
    MinuteLayoutWork Copy;
    ui::SheetControl* F1Book1 = nullptr;
    QPushButton* Command1 = nullptr; // "&Ok" of formula mode
    QPushButton* Command2 = nullptr; // "&Annuler" of formula mode
    QPushButton* Command3 = nullptr; // "&Ok" / "A&ppliquer" of preview mode
    QPushButton* Command4 = nullptr; // "&Annuler" of preview mode
    QPushButton* Command5 = nullptr; // "&Charger un profil..."
    QPushButton* Command6 = nullptr; // "&Enregister le profil..."
    QPushButton* Command7 = nullptr; // "&Information"
    QCheckBox* SSCheck1 = nullptr;   // total at the bottom of the column
    ui::Timer Timer1{QStringLiteral("Timer1"), 250, false};

    bool PreviewMode() const { return preview_; }
    // The sheet column of the edited free column, 0 when the layout does not show it.
    int EditColumn() const { return editColumn_; }
    // What a sheet column shows once laid: a field 0..95, 1000 + a kind code, -1 nothing.
    int16_t FieldOfColumn(int col) const { return col >= 0 && col < 256 ? fieldOfColumn_[size_t(col)] : int16_t(-1); }
    int UsedColumns() const { return usedColumns_; }
    bool Editing() const { return editing_; }

    // Lays the sheet out from the copy, as the build-up sheet's binding lays it.
    void BuildTheCols();

    void Command1_Click();
    void Command3_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click();
    void Timer1_Timer();

private:
    void SetCaptionFromFile(const QString& path);
    bool AskProfilePath(bool save, QString& path);
    bool ReadsAHiddenColumn(const QString& formula) const;

    MinutesAttrib& layout_;
    MinuteLayoutStore& store_;
    bool preview_ = false;
    int number_ = 0;
    int editColumn_ = 0;
    bool editing_ = false;
    bool loaded_ = false;
    int usedColumns_ = 4;
    // What each sheet column shows: a field, 1000 + a kind for a block's column, -1 nothing.
    std::array<int16_t, 256> fieldOfColumn_{};
    std::array<int8_t, 256> subOfColumn_{};
    std::array<int8_t, 256> rowOfColumn_{};
};
