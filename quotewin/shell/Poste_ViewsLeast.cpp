// The environment's side of the view switch: entering E activates the environment workbook (which
// lays out its view), and leaving it keeps the sheet it was on until the pricing modes also write
// the coefficients into the tasks.
#include "quotewin/shell/Poste.h"

#include "platform/sheet/Workbook.h"
#include "platform/ui/controls/Frames.h"
#include "quotewin/environment/PosteEnvironment.h"

void Poste::ApplyEnvironCoeffsOnLeave() {
    // The coefficients of the environment's rate sheets are written into the tasks by the pricing
    // modes; the sheet the user was on is what the next entry shows again.
    environment_->CurrentTabVCI = int16_t(state_.EnvironBook->Sheet());
}

void Poste::SetupEnvironView() {
    environment_->EnvironForm_Activate();
    SSPanel3->setVisible(true);
    Frame6->setVisible(false);
}
