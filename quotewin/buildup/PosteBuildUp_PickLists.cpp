// The three rate pick lists over the build-up sheet (supply kinds, labour kinds, currencies) and
// the button under the open one: the keyboard and the mouse pick a line as if its number were typed
// into the cell, Escape, the right button and a click elsewhere leave the cell as it was, and the
// button leaves for the list's rate sheet of the environment, which its own button brings the user
// back from, to where the sheet stood.
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/Globals.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/environment/EnvironCellMap.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <functional>

namespace {

using namespace BuildUpFields;

constexpr int kRateRows = 99;
// The kinds of list the opening notes: currencies, labour kinds, supply kinds.
constexpr int16_t kCurrencyPick = 4, kLabourPick = 5, kSupplyPick = 6;
// Entry k of a rate table stands on row k + 4 of its sheet.
constexpr int kFirstEntryRowOffset = 5;

// The focus taken by the button is its press: a button has no event of its own for it.
class FocusTaken : public QObject {
public:
    FocusTaken(QObject* parent, std::function<void()> taken) : QObject(parent), taken_(std::move(taken)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusIn)
            taken_();
        return false;
    }

private:
    std::function<void()> taken_;
};

ui::SheetControl* BuildUpGrid(Poste& window) {
    return qobject_cast<ui::SheetControl*>(window.F1Book1(2));
}

void EndCellEdit(Poste& window) {
    LogFailureOf("build-up: the cell's edit ended", [&] {
        if (ui::SheetControl* grid = BuildUpGrid(window); grid && grid->Editing().EditInProgress())
            grid->Editing().FinishCellEdit();
    });
}

} // namespace

void PosteBuildUpPickLists::FillPickList(ui::ListBox*& list, const std::array<QString, 100>& names,
                                         int widthTwips) {
    if (!window_.EditButton) {
        window_.EditButton = new QPushButton(&window_);
        window_.EditButton->setObjectName(QStringLiteral("EditButton"));
        window_.EditButton->hide();
        window_.EditButton->installEventFilter(new FocusTaken(window_.EditButton, [this] { EditButton_GotFocus(); }));
    }
    if (!list) {
        list = new ui::ListBox(&window_);
        list->hide();
        ui::ListBox* made = list;
        QObject::connect(made, &ui::ListBox::KeyDown, made, [this](int& keyCode, int) { PickListKeyDown(keyCode); });
        QObject::connect(made, &ui::ListBox::Click, made, [this, made] { PickListDblClick(*made); });
        QObject::connect(made, &ui::ListBox::DblClick, made, [this, made] { PickListDblClick(*made); });
        QObject::connect(made, &ui::ListBox::KeyPress, made, [this, made](int& keyAscii) {
            PickListKeyPress(*made, keyAscii);
        });
        QObject::connect(made, &ui::ListBox::MouseDown, made,
                         [this, made](int button, int, int, int) { PickListMouseDown(*made, button); });
        QObject::connect(made, &ui::ListBox::LostFocus, made, [this, made] { PickListLostFocus(*made); });
        QWidget::setTabOrder(made, window_.EditButton);
    }
    if (widthTwips > 0)
        list->resize((widthTwips + 7) / 15, list->height());
    QStringList items;
    items.reserve(kRateRows);
    for (int i = 1; i <= kRateRows; ++i)
        items << KindCellText(i, basic::Trim(names[size_t(i)]));
    list->Clear();
    list->AddItems(items);
}

void PosteBuildUpPickLists::PickListKeyDown(int keyCode) {
    // Page up and down, end, home and the four arrows.
    if (keyCode >= 33 && keyCode <= 40)
        PickNavigationKey = true;
}

void PosteBuildUpPickLists::PickListDblClick(ui::ListBox& list) {
    // The line the opening preselects is no pick, nor is the item a right button lands on.
    if (window_.PickListOpening || list.isHidden() || (QApplication::mouseButtons() & Qt::RightButton))
        return;
    if (PickNavigationKey) {
        PickNavigationKey = false;
        return;
    }
    PickFromList(list);
}

void PosteBuildUpPickLists::PickFromList(ui::ListBox& list) {
    QString text = QString::number(list.currentRow() + 1);
    buildUp_.Pricing().StoreMinuteEntry(text, false);
    ClosePickList();
}

void PosteBuildUpPickLists::PickListKeyPress(ui::ListBox& list, int& keyAscii) {
    if (keyAscii == 27) {
        keyAscii = 0;
        ClosePickList();
    } else if (keyAscii == 13 || keyAscii == 32) {
        keyAscii = 0;
        PickFromList(list);
    } else if (keyAscii != 9) {
        // Tab goes on to the button under the list; any other key only beeps.
        keyAscii = 0;
        ui::Beep();
    }
}

void PosteBuildUpPickLists::PickListMouseDown(ui::ListBox& list, int button) {
    if (button == 2 && !list.isHidden())
        ClosePickList();
}

void PosteBuildUpPickLists::PickListLostFocus(ui::ListBox& list) {
    if (list.isHidden())
        return;
    // The button under the list takes the pick over.
    if (window_.EditButton && QApplication::focusWidget() == window_.EditButton) {
        list.setVisible(false);
        return;
    }
    ClosePickList();
}

void PosteBuildUpPickLists::ClosePickList() {
    // The focus a hidden list lets go of moves on: the button goes first, so that it never takes
    // it, and the list's own loss of the focus finds the close under way.
    static bool closing = false;
    if (closing)
        return;
    closing = true;
    const auto closed = qScopeGuard([] { closing = false; });
    if (window_.EditButton)
        window_.EditButton->setVisible(false);
    for (ui::ListBox* list : {SupplyList, CurrencyList, HoursList})
        if (list)
            list->setVisible(false);
    EndCellEdit(window_);
    window_.GiveFocusTOActiveControl();
}

void PosteBuildUpPickLists::EditButton_GotFocus() {
    if (!window_.EditButton || !window_.EditButton->isVisible())
        return;
    std::optional<ui::BusyCursor> hourglass(std::in_place);
    const int16_t kind = window_.PickListKind;
    ui::ListBox* list = kind == kCurrencyPick ? CurrencyList
                        : kind == kLabourPick ? HoursList
                        : kind == kSupplyPick ? SupplyList
                                              : nullptr;
    const int picked = list ? list->currentRow() : -1;
    const auto closed = [&] {
        window_.EditButton->setVisible(false);
        for (ui::ListBox* l : {SupplyList, CurrencyList, HoursList})
            if (l)
                l->setVisible(false);
        EndCellEdit(window_);
    };
    if (list) {
        QString text = QString::number(picked + 1);
        buildUp_.Pricing().StoreMinuteEntry(text, false);
    }
    if (kind == kCurrencyPick && (window_.SecondEnvirWord & 4)) {
        closed();
        ui::DoEvents();
        hourglass.reset();
        ui::MsgBox(T("La feuille d'entrée des monnaies n'est pas affichée. Utilisez le menu 'Option' / "
                     "'Environnement' pour l'afficher SVP."),
                   ui::vbExclamation, T("Feuille masquée"));
        window_.GiveFocusTOActiveControl();
        return;
    }
    closed();
    if (!list) {
        window_.GiveFocusTOActiveControl();
        return;
    }
    state_.TaskOpenBeforeEnviron = state_.TaskCurrentlyOpen;
    {
        const sheet::SheetView view = buildUp_.Book().Display().View();
        state_.MinutePositionBeforeEnviron = {view.topRow, view.leftCol, view.activeRow, view.activeCol};
    }
    if (QPushButton* back = window_.CommandX[5]) {
        back->setText(InNomenclature(window_) ? T("Revenir aux nomenclatures") : T("Revenir aux minutes"));
        back->setVisible(true);
    }
    PosteEnvironment& environment = window_.Environment();
    if (!environment.DataSheetIsLoaded) {
        environment.EmulateEnvironForm_Load();
        environment.EnvironForm_Activate();
    }
    namespace E = EnvironCellMap;
    const int sheet = kind == kCurrencyPick ? E::CurrencySheet : kind == kSupplyPick ? E::SupplySheet : E::LabourSheet;
    const QString caption = kind == kCurrencyPick ? T("Edition des monnaies...")
                            : kind == kSupplyPick ? T("Edition des types de fournitures...")
                                                  : T("Edition des types de personnels...");
    sheet::Workbook& rates = environment.Book();
    LogFailureOf("build-up: the rate sheet made active", [&] { rates.SetSheet(sheet); });
    LogFailureOf("build-up: the rate sheet's first column",
                 [&] { rates.Display().SetTopLeft(rates.Display().View().topRow, 1); });
    LogFailureOf("build-up: the rate sheet's line", [&] {
        rates.SetActiveCell(picked + kFirstEntryRowOffset, 2);
        rates.Selections().SetSelection(picked + kFirstEntryRowOffset, 2, picked + kFirstEntryRowOffset, 2);
    });
    LogFailureOf("build-up: the rate sheet's line shown", [&] {
        if (auto* grid = qobject_cast<ui::SheetControl*>(window_.F1Book1(1)))
            grid->View().ShowActiveCell();
    });
    window_.SSPanel5->setText(caption);
    window_.SSPanel5->setVisible(true);
    window_.SSPanel5->raise();
    window_.SSPanel5->repaint();
    window_.MenuStripKeepingWaitPanel(QStringLiteral("E"));
    window_.F1Book1(1)->setVisible(true);
    window_.SSPanel5->setVisible(false);
    hourglass.reset();
    environment.CommandX_Click(3);
    window_.GiveFocusTOActiveControl();
}

void PosteBuildUpPickLists::RestorePositionBeforeEnviron() {
    sheet::Workbook& book = buildUp_.Book();
    {
        NoRepaint hold(book);
        const std::array<int32_t, 4>& noted = state_.MinutePositionBeforeEnviron;
        const int lastRow = book.MaxRow(), lastCol = book.LastUsedColumn();
        const auto row = [&](int32_t r) { return r >= 1 && r <= lastRow; };
        const auto col = [&](int32_t c) { return c >= 1 && c <= lastCol; };
        const sheet::SheetView view = book.Display().View();
        LogFailureOf("build-up: the first row shown back", [&] {
            book.Display().SetTopLeft(row(noted[0]) ? noted[0] : view.topRow,
                                      col(noted[1]) ? noted[1] : view.leftCol);
        });
        LogFailureOf("build-up: the cursor back", [&] {
            const int r = row(noted[2]) ? noted[2] : book.Row();
            const int c = col(noted[3]) ? noted[3] : book.Col();
            book.SetActiveCell(r, c);
            book.Selections().SetSelection(r, c, r, c);
        });
    }
    LogFailureOf("build-up: the cursor's line followed", [&] { window_.F1Book1_SelChange(2); });
}
