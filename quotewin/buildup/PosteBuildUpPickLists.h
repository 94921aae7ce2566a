#pragma once
#include "quotewin/buildup/PosteBuildUpPart.h"

#include <QString>
#include <array>

namespace ui {
class ListBox;
}

// The pick lists of the build-up sheet, owned by the build-up: the lists of the supply kinds,
// currencies and labour kinds filled from the rate names, a pick stored as if typed into the cell,
// and the button under an open list that leads to the environment's rate sheet and back
// (PosteBuildUp_PickLists.cpp).
class PosteBuildUpPickLists : public PosteBuildUpPart {
public:
    using PosteBuildUpPart::PosteBuildUpPart;

    // Refills a pick list with entries 1 to 99 of the names, "nn - name"; a list is made by its
    // first filling, a child of the window, as wide as the twips given then.
    void FillPickList(ui::ListBox*& list, const std::array<QString, 100>& names, int widthTwips = 0);
    // A pick in an open list stores its line as if typed into the cell; Enter and Space pick,
    // Escape closes without picking.
    void PickFromList(ui::ListBox& list);
    void PickListKeyPress(ui::ListBox& list, int& keyAscii);
    void ClosePickList();
    // The other events of the lists: a navigation key moves without picking, a click or a double
    // click picks (only clearing a navigation key's mark), the right button and the focus going
    // elsewhere close without picking.
    void PickListKeyDown(int keyCode);
    void PickListDblClick(ui::ListBox& list);
    void PickListMouseDown(ui::ListBox& list, int button);
    void PickListLostFocus(ui::ListBox& list);
    bool PickNavigationKey = false;
    // The button under the open list: the line picked is stored, then the environment's rate
    // sheet of the list shown on that line, with the way back to where the sheet stood; and the
    // way back, once the view is the build-up sheet's again.
    void EditButton_GotFocus();
    void RestorePositionBeforeEnviron();
    // The pick lists of the supply kinds, currencies and labour kinds.
    ui::ListBox* SupplyList = nullptr;
    ui::ListBox* CurrencyList = nullptr;
    ui::ListBox* HoursList = nullptr;
};
