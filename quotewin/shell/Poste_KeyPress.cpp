// The characters typed into the three sheets: on the bill the protection is put back (formatting
// commands switch it off), on the environment a letter picks from the combo over a list cell and,
// in the first pricing mode, a coefficient typed into becomes a forced one, on the build-up sheet
// a letter typed into a pick-list column opens that list instead of an edit.
#include "quotewin/shell/Poste.h"

#include "core/Globals.h"
#include "platform/sheet/Workbook.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/buildup/PosteBuildUpInput.h"
#include "quotewin/environment/PosteEnvironment.h"

void Poste::F1Book1_KeyPress(int index, int& keyAscii) {
    if (state_.Quitting || WindowsLocked) {
        keyAscii = 0;
        return;
    }
    switch (index) {
    case 0:
        state_.BillBook->Protection().SetProtected(true);
        break;
    case 1:
        environment_->KeyPressEnvironment(keyAscii);
        break;
    case 2:
        if (MinuteKeyDownBusy) {
            keyAscii = 0;
            return;
        }
        buildUp_->Input().KeyPress(keyAscii);
        break;
    default:
        break;
    }
}
