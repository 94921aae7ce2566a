// Another group base in the same window: the base picked in the chooser is tested before this
// window lets go of its own, so that a base that cannot be opened leaves the window as it was;
// the window then loads again in place, with its MyID, mode and place, on the new base.
#include "bases/groups/ListGroupMatrix.h"

#include "bases/files/ForMainOnly_DatabaseWindows.h"
#include "bases/files/GetDataF.h"
#include "bases/files/Wendrix_BaseChecks.h"
#include "bases/groups/GroupWindowBase.h"
#include "bases/groups/GroupWindowContent.h"
#include "bases/groups/GroupWindowLongCommand.h"
#include "bases/groups/GroupWindowState.h"
#include "bases/groups/ListGroupMatrix_Private.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/Strings.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"

using namespace groupwindow;

void ListGroupMatrix::ChooseAnotherBase() {
    Content().SetUndoPoint(QString());
    if (state_.SharedModeEdit == ModeEdit)
        return;
    BaseKindFilter = QStringLiteral("GRP");
    DialogText9.clear();
    const bool chosen = GetDataF::Choose(this);
    DialogText9.clear();
    ui::DoEvents();
    if (state_.unloaded_)
        return;
    bool number = false;
    const int path = DialogText3.trimmed().toInt(&number);
    if (!chosen || DialogText1.isEmpty() || DialogText2.isEmpty())
        return;
    // A name from the chooser stays inside its data folder.
    if (!number || !ForMainOnly::IsBaseFileNameInFolder(DialogText1, path))
        return;
    // Every refusal below gives the window back as it was.
    GroupWindowLongCommand command(*this, false);
    QString folder = DialogText2;
    if (!folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('\\');
    const QString file = DialogText1;
    const QString base = folder + file;
    // The new base is opened and checked while this one is still open.
    if (!Wendrix::CheckGroupDatabase(base))
        return;
    if (basic::ProperCase(base.trimmed()) == state_.ZeFullBaseName) {
        ui::Beep();
        ui::MsgBox(T("La base : ") + file + T(" est déjà ouverte dans le présent gestionnaire !"), ui::vbExclamation,
                   T("Base déjà ouverte"));
        return;
    }
    const QString wanted = basic::ProperCase(base.trimmed());
    for (const GroupBaseSlot& slot : GroupBaseSlots) {
        QWidget* other = slot.GroupBaseWindows;
        if (!slot.GroupWindowInUse || !other || other == this ||
            other->property("ZeFullBaseName").toString() != wanted)
            continue;
        if (!ForMainOnly::SecondInstanceWanted(other, base))
            return;
    }
    SaveWindowState();
    BaseToOpen = base;
    ForMainOnly::ClearSoughtKeys();
    DialogNumber7 = path;
    state_.RestoringInPlace_ = true;
    SaveShownGroupAndClose("before another base");
    DialogText10.clear();
    command.Dismiss();
    state_.DoNotEnableAnyWay = false;
    // The opening that the load arms ends the reload in place.
    Form_Load();
}
