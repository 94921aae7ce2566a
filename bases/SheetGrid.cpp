/*
 * Shows how many rows and columns of a sheet are visible and writes new limits straight into its
 * workbook. The constructor settles, from the shared dialog globals, whether the sheet is a group
 * window's or the current quotation's, then fills the fields from what Target() finds. Those
 * globals must therefore be set before the dialog is constructed. Validating checks the row
 * number, looks the sheet up again and writes to it; cancelling writes nothing.
 */
#include "bases/SheetGrid.h"

#include "bases/Log.h"
#include "bases/groups/ListGroupMatrix.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/WindowKinds.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The literals hold accented letters, so they are decoded as UTF-8 before being translated.
QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

constexpr int kEnvironmentGrid = 1;
constexpr int kGroupContentSheet = 1;
constexpr int kMaxRows = 65536;
constexpr int kMaxCols = 256;
// The area beyond the last row and column the sheet shows.
constexpr int32_t kOutsideColor = 0xFFFFFF;

} // namespace

SheetGrid::SheetGrid(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SheetGrid"));
    setWindowTitle(T("Paramètres de grille"));
    Check1 = new ui::CheckBox(T("Afficher la grille"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Label1 = new ui::Label(T("Dernière ligne visible"), this);
    Text1 = new ui::TextBox(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->SetMaxLength(5);
    Text1->SetDigitsOnly(true);
    Label2 = new ui::Label(T("Dernière colonne visible"), this);
    Combo1 = new ui::ComboBox(ui::vbComboDropdownList, this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    QHBoxLayout* buttons = ui::AddDialogButtons(*this, Command1, T("&Valider"), Command2, T("&Annuler"));
    connect(Command1, &ui::CommandButton::Click, this, &SheetGrid::Command1_Click);
    connect(Command2, &ui::CommandButton::Click, this, &SheetGrid::Command2_Click);

    auto* grid = new QGridLayout;
    grid->addWidget(Check1, 0, 0, 1, 2);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(Text1, 1, 1);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(Combo1, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Entries go in column order: index 0 is column 1 (A), index 255 is column 256 (IV).
    // Command1_Click relies on index + 1 being the column.
    for (int col = 1; col <= kMaxCols; ++col)
        Combo1->AddItem(sheet::ColumnLetters(col));
    // Both members must be set before Target() is called, which chooses its sheet by them.
    fromGroups_ = DialogText7 == QLatin1String("FROMGROUPS");
    groupWindow_ = fromGroups_ ? int(std::lround(DialogNumber10)) : -1;
    Check1->setVisible(!fromGroups_);
    try {
        if (ui::SheetControl* control = Target()) {
            const sheet::Workbook& book = control->Book();
            // The clamp keeps the index inside the list: a limit of 0 selects index 0, one of 300
            // selects index 255.
            Combo1->SetListIndex(std::clamp(book.MaxCol(), 1, kMaxCols) - 1);
            Text1->SetText(QString::number(book.MaxRow()));
            Check1->SetValue(book.Display().View().gridLines ? 1 : 0);
        }
    } catch (const basic::Error& e) {
        // The dialog still opens; fields not reached before the failure keep their initial
        // content.
        qCDebug(lcBases) << "sheet grid: the settings were not read:" << e.what();
    }
    adjustSize();
    ui::CenterOnScreen(*this);
}

// Looks the control up afresh at each call instead of keeping a pointer, so a window closed in the
// meantime gives nullptr.
ui::SheetControl* SheetGrid::Target() const {
    if (fromGroups_) {
        if (groupWindow_ < 0 || size_t(groupWindow_) >= GroupBaseSlots.size())
            return nullptr;
        auto* window = qobject_cast<ListGroupMatrix*>(GroupBaseSlots[size_t(groupWindow_)].GroupBaseWindows);
        return window ? window->F1BookGROUP[kGroupContentSheet] : nullptr;
    }
    QuotationWindowLink* window = ForMainOnly::CurrentQuotationWindow();
    return window ? qobject_cast<ui::SheetControl*>(window->F1Book1(kEnvironmentGrid)) : nullptr;
}

void SheetGrid::Command1_Click() {
    bool ok = false;
    const int rows = Text1->Text().trimmed().toInt(&ok);
    // Five digits allow up to 99999, so the upper bound needs its own check. Empty text fails the
    // conversion. The dialog stays open for another try.
    if (!ok || rows < 1 || rows > kMaxRows) {
        ui::MsgBox(T("Nombre de lignes incorrect (1 à 65536) !"), ui::vbCritical, QString());
        Text1->setFocus();
        return;
    }
    const int cols = Combo1->ListIndex() + 1;
    try {
        if (ui::SheetControl* control = Target()) {
            sheet::Workbook& book = control->Book();
            book.SetMaxRow(rows);
            // With no column selected (index -1) cols is 0, and the column limit is left as it
            // was.
            if (cols >= 1)
                book.SetMaxCol(cols);
            if (fromGroups_) {
                auto* window =
                    qobject_cast<ListGroupMatrix*>(GroupBaseSlots[size_t(groupWindow_)].GroupBaseWindows);
                // Target() has just found its control through this same slot, so the window is not
                // null here.
                window->State().BooklWasChanged = true;
            } else {
                book.Display().SetGridLines(Check1->Value() != 0);
                control->Display().SetOutsideColor(kOutsideColor);
            }
        }
    } catch (const basic::Error& e) {
        // Settings written before the failure stay in the book, and the dialog still closes as
        // accepted.
        qCDebug(lcBases) << "sheet grid: the settings were not all written:" << e.what();
    }
    accept();
}

void SheetGrid::Command2_Click() {
    reject();
}
