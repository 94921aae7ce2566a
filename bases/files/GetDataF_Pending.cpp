// replaced by the chooser at the merge
#include "bases/files/GetDataF.h"

#include "core/Globals.h"

// Until the chooser is merged, no base can be picked: the opener sees a cancel and opens nothing.
bool GetDataF::Choose(QWidget*) {
    DialogText1.clear();
    DialogText2.clear();
    return false;
}
