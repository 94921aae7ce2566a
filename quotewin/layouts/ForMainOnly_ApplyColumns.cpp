/*
 * Shows the column layout dialog over a quotation window and brings its outcome to the grid. The
 * PosteLayouts methods serve as the dialog's store: they read the current layout from the window's
 * slot, write a validated one back and look up the names of kinds. ApplyColumnAttributes locks the
 * windows, runs the dialog and, unless DialogText1 comes back as "CANCELED", copies the column
 * settings to the build-up sheet or the nomenclature and rebinds the grid.
 */
#include "quotewin/layouts/ForMainOnly_ApplyColumns.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Strings.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Frames.h"
#include "quotefile/ForMainOnly_ColumnSets.h"
#include "quotefile/MainMenuLink.h"
#include "quotefile/forms/MinutesAttrib.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
#include "quotewin/layouts/PosteLayouts.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteState.h"

#include <QLabel>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// The windows locked while the layout is shown and applied, and given back on every way out.
struct LayoutWindowsLock {
    LayoutWindowsLock() { ForMainOnly::EnableAllWindows(false); }
    ~LayoutWindowsLock() { ForMainOnly::EnableAllWindows(true); }
    // A copy would give the windows back when it is destroyed, while the first lock still stands.
    LayoutWindowsLock(const LayoutWindowsLock&) = delete;
    LayoutWindowsLock& operator=(const LayoutWindowsLock&) = delete;
};

void ShowStatus(Poste& window, bool shown) {
    if (!window.SSPanel5)
        return;
    if (shown) {
        window.SSPanel5->setText(T("Application des attributs..."));
        window.SSPanel5->raise();
    }
    window.SSPanel5->setVisible(shown);
    // Painted at once, because the work that follows keeps the event loop from doing it.
    if (shown)
        window.SSPanel5->repaint();
}

void UpdateMenus() {
    if (MainMenuLink* menus = MainMenus())
        LogFailureOf("layout: the tools", [&] { menus->UpdateMenusForContext(false); });
}

} // namespace

// --- The quotation window as the layout dialog's store.

MinuteLayoutWork PosteLayouts::CurrentLayout() const {
    const QuotationSlot* slot = window_.OwnSlot();
    // Without a slot the dialog gets an empty layout rather than a failure.
    return slot ? MinuteLayoutWork::FromCurrent(*slot) : MinuteLayoutWork{};
}

void PosteLayouts::ValidateLayout(const MinuteLayoutWork& layout, bool withRows) {
    window_.SetNeedToSave();
    if (QuotationSlot* slot = window_.OwnSlot())
        layout.WriteToCurrent(*slot, withRows);
}

QString PosteLayouts::SupplyKindName(int kind) const {
    const QuotationSlot* slot = window_.OwnSlot();
    // Kinds run from 0 to 99; another number, or a window without a slot, gives an empty name.
    return slot && kind >= 0 && kind < 100 ? slot->SupplyKindNames[size_t(kind)] : QString();
}

QString PosteLayouts::LabourKindName(int kind) const {
    const QuotationSlot* slot = window_.OwnSlot();
    return slot && kind >= 0 && kind < 100 ? slot->HourlyRateNames[size_t(kind)] : QString();
}

void PosteLayouts::DefineRateNames(sheet::Workbook& book) {
    PosteBuildUp& buildUp = window_.BuildUp();
    // The book is only lent for this call: the pointer is set before the names are defined and
    // reset after, so that the build-up does not keep a workbook that belongs to the caller.
    buildUp.FormulaEditorBook = &book;
    buildUp.AssignDefinedNamesInTheBookMinutes(true);
    buildUp.FormulaEditorBook = nullptr;
}

QString PosteLayouts::QuotationPath() const {
    return ForMainOnly::GetQuotationPath(window_.QuotationID());
}

namespace ForMainOnly {

void ApplyColumnAttributes(Poste& window) {
    window.State().Journal(QStringLiteral("ApplyColumnAttributes()"));
    // Emptied before the dialog, so that a "CANCELED" left by an earlier one is not taken for this
    // one's answer.
    DialogText1.clear();
    LayoutWindowsLock locked;
    DialogText1.clear();
    {
        // The inner block destroys the dialog before the grid is touched.
        MinutesAttrib dialog(window.Layouts(), &window);
        ui::ShowModal(dialog);
    }
    DialogText2.clear();
    // Only this exact text skips the changes; an empty answer is applied like another.
    if (DialogText1 != QLatin1String("CANCELED")) {
        const bool nomenclature = window.TheWhereAmIStringValue == QLatin1String("N");
        ShowStatus(window, true);
        PosteBuildUp& buildUp = window.BuildUp();
        if (!nomenclature) {
            // The settings are copied before the grid is rebound, so the new layout is in place by
            // then.
            CopyColumnSettings(QStringLiteral("CURRENTTOMINUTE"));
            buildUp.DefineIfRowsShouldBeShown(false);
            RebindMinuteGrid(window);
            // The heading ends with the name of column 21, cut to its first ten characters and
            // then trimmed; only the fixed part goes through the translation.
            if (const QuotationSlot* slot = window.OwnSlot(); slot && window.Info[1])
                window.Info[1]->SetCaption(T("Qté globale   Description Famille Fabricant ") +
                                           basic::Trim(slot->MinuteColumns[21].name.left(10)));
            buildUp.DefineIfRowsShouldBeShown(false);
            ReloadMinuteGrid(window, 2, 4, false, 0, 0, QString());
            UpdateMenus();
            ShowStatus(window, false);
        } else {
            CopyColumnSettings(QStringLiteral("CURRENTTONOM"));
            buildUp.DefineIfRowsShouldBeShown(false);
            RebindMinuteGrid(window);
            UpdateMenus();
            ShowStatus(window, false);
            // Where the other branch reloads the grid itself, this one starts Timer11, whose
            // handler runs later from the event loop.
            window.Timer11->SetEnabled(true);
        }
    }
    DialogText1.clear();
    window.GiveFocusTOActiveControl();
}

void ApplyColumnAttributes() {
    // The cast gives null both when there is no current window and when it is not a Poste; nothing
    // is done then.
    if (auto* window = dynamic_cast<Poste*>(CurrentQuotationWindow()))
        ApplyColumnAttributes(*window);
}

} // namespace ForMainOnly
