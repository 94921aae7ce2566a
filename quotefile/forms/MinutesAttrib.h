#pragma once
#include "platform/ui/Timer.h"
#include "quotefile/MinuteLayoutWork.h"
#include "quotefile/forms/MinuteShownList.h"

#include <QDialog>
#include <QPoint>
#include <array>
#include <vector>

class MinuteLayoutStore;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace ui {
class ListView;
}

// "Définition de l'affichage des minutes": which columns the build-up sheets (or the nomenclature,
// with "NOMS" in DialogText2) show, in which order, with their titles, widths, alignments, formats,
// colours and formulas, the kinds shown as blocks of columns, and the sheet's zone colour and font.
// It edits a copy of the layout in force and hands it to its store only on "&Valider"; "A&nnuler",
// Escape and the close box answer "CANCELED" in DialogText1.
class MinutesAttrib : public QDialog {
    Q_OBJECT

public:
    MinutesAttrib(MinuteLayoutStore& store, QWidget* parent = nullptr);

    // The work copies the formula editor and the profiles read and replace while the dialog is open.
    MinuteLayoutWork Work;
    int16_t WereFromNoms = 0;

    ui::ListView* ListView1 = nullptr; // hidden columns
    ui::ListView* ListView2 = nullptr; // displayed columns and blocks
    ui::ListView* ListView3 = nullptr; // supply kinds
    ui::ListView* ListView4 = nullptr; // labour kinds
    QComboBox* Combo1 = nullptr;       // number format
    QComboBox* Combo2 = nullptr;       // alignment
    QComboBox* Combo3 = nullptr;       // font size
    QComboBox* Combo4 = nullptr;       // font name
    QLineEdit* Text1 = nullptr;        // width in mm
    QLineEdit* Text2 = nullptr;        // column name
    QLineEdit* Text3 = nullptr;        // formula
    QCheckBox* SSCheck1 = nullptr;     // "Masquer"
    QPushButton* Frame1 = nullptr;     // column colour
    QPushButton* Frame2 = nullptr;     // zone colour
    std::array<QPushButton*, 7> Command1{};
    QPushButton* Command2 = nullptr;
    ui::Timer Timer1{QStringLiteral("Timer1"), 250, false};

    // --- Handlers, named as the controls' events.
    void Command1_Click(int index);
    void Command2_Click();
    void ListView2_ItemClick(int index);
    void TypeList_ItemClick(int list);
    void Combo1_Click();
    void Combo2_Click();
    void Text1_Change();
    void SSCheck1_Click();
    void Text2_Click();
    void Text3_Click();
    void Frame1_Click();
    void Frame2_Click();
    void Timer1_Timer();
    // A drag from the displayed list (0-based entry) and its drop on an entry (-1: below them all).
    void ListView2_OLEStartDrag(int entry);
    void ListView2_OLEDragDrop(int target);
    // A drag from the hidden list (0-based entry) dropped on the displayed list.
    void ListView1_DropOnShown(int hiddenEntry, int target);

    // The collecting step of "&Valider": positions from the displayed list, attributes from the
    // swatch and the font lists.
    void CollectWorkSettings();
    // The hidden-columns list filled again from the work positions.
    void FillAvailableFields();
    // The displayed list rebuilt from the work layout.
    void RebuildShownList();
    const std::vector<MinuteShownList::Entry>& ShownEntries() const { return entries_; }
    // The entry of the displayed list selected, -1 when none.
    int SelectedShown() const;

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Set while the close box closes the dialog.
    bool closingByBox_ = false;
    void BuildForm();
    void Form_Load();
    void FillTypeLists();
    void EnableEditors(bool enabled);
    void ShowEntry(int index);
    void PaintSwatch(QPushButton* swatch, int32_t colour);
    void ShowWorkAttributes();
    void SelectShownByText(const QString& upperText);
    void FocusList(int list);
    QString KindName(bool supply, int kind) const;
    void Beep();
    void SetNeedToSaveAndValidate();
    bool ListDragEvent(QObject* watched, QEvent* event);
    void SetUpDrops();

    MinuteLayoutStore& store_;
    std::vector<MinuteShownList::Entry> entries_;
    std::vector<int> hiddenFields_;
    std::array<QLabel*, 7> labels_{};
    QGroupBox* property_ = nullptr;
    QGroupBox* supplyPanel_ = nullptr;
    QGroupBox* labourPanel_ = nullptr;
    bool fontChosen_ = false;

    int lastList_ = 0;     // 1..4
    int lastTypeList_ = 3; // 3 supply, 4 labour
    bool remarkConsidered_ = false;
    bool widthHasFocus_ = false;
    bool filling_ = true;
    bool selecting_ = false;
    bool ready_ = false;
    int16_t selectedBlockKind_ = 0;
    QString defaultWidthText_;
    // The drag under way: where the button went down and on which entry, the entry dragged (in the
    // displayed list, with its block's key and its text to select again; in the hidden list), and
    // whether it was dropped on the displayed list.
    struct Drag {
        QPoint pressAt;
        int pressEntry = -1;
        int entry = -1;
        QString key;
        QString text;
        int hidden = -1;
        bool droppedOnShown = false;
    } drag_;
    int32_t columnColour_ = 0;
    int32_t zoneColour_ = 0;

};
