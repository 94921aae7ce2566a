// The view switch as the window's menus need it: the view letter, the bill's sheet of the view,
// the layout, the tools of the view and the focus on its control.
#include "quotewin/shell/Poste.h"

#include "core/Globals.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/controls/TabStrip.h"
#include "quotefile/MainMenuLink.h"

void Poste::MenuStrip(const QString& view) {
    static const QString views = QStringLiteral("ATBMNE");
    if (view.size() != 1 || !views.contains(view) || view == TheWhereAmIStringValue ||
        QuotationIDValue != CurrentQuotationSlot)
        return;
    TheWhereAmIStringValue = view;
    // The task sheet shows in A and T, the bill of quantities in B.
    if (view == u'A' || view == u'T')
        state_.BillBook->SetSheet(1);
    else if (view == u'B')
        state_.BillBook->SetSheet(2);
    const int tab = TabStrip1[1]->IndexOf(view);
    if (tab > 0)
        TabStrip1[1]->setCurrentIndex(tab - 1);
    Form_Resize();
    if (MainMenuLink* menus = MainMenus()) {
        menus->RefreshMenus();
        menus->UpdateMenusForContext(false);
    }
    if (view == u'B')
        UpdateCBOFontAndSize();
    GiveFocusTOActiveControl();
}
