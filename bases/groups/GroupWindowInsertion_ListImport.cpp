// The import of a list of groups: a spreadsheet file picked by the user, read by the list
// dialog into the transfer file "XLGrp.TMP", whose groups are then marked with their quantities.
#include "bases/groups/GroupWindowInsertion.h"

#include "bases/Log.h"
#include "bases/groups/GroupWindowState.h"
#include "bases/groups/ListGroupMatrix.h"
#include "bases/groups/ListGroupMatrix_Private.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/dialogs/CommonDialog.h"

using namespace groupwindow;

QString GroupWindowInsertion::GroupListFile() {
    return TempFolder + QStringLiteral("XLGrp.TMP");
}

void GroupWindowInsertion::ImportGroupList() {
    if (!window_.ConfirmSelectionLoss(true)) {
        window_.GiveFocusToSSSheet();
        return;
    }
    ClearGroupSelection();
    const QString list = GroupListFile();
    try {
        if (fs::FileExists(list))
            fs::Kill(list);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "group window: the former list of groups stays:" << e.what();
        ui::MsgBox(T("Impossible de détuire ") + list, ui::vbCritical, T("Erreur"));
        window_.GiveFocusToSSSheet();
        return;
    }
    ui::CommonDialog dialog(&window_);
    dialog.DefaultExt = QStringLiteral("XLS");
    dialog.Filter = T("Fichiers EXCEL (*.xls)|*.xls");
    dialog.DialogTitle = T("Importer des pointeurs vers des groupes d'un fichier Ms EXCEL");
    dialog.FilterIndex = 1;
    if (LastImportFile_.isEmpty()) {
        dialog.InitDir = LastQuotationFolder;
        dialog.FileName = QStringLiteral("*.xls");
    } else {
        dialog.InitDir = Wendrix::GetDirectoryOfPath(LastImportFile_);
        dialog.FileName = Wendrix::GetFileNameOfPath(LastImportFile_);
    }
    dialog.Flags = ui::cdlOFNFileMustExist | ui::cdlOFNPathMustExist | ui::cdlOFNHideReadOnly;
    if (!dialog.ShowOpen())
        return;
    DialogText9 = dialog.FileName;
    if (!DialogText9.isEmpty())
        LastImportFile_ = DialogText9;
    window_.GetXLGroups();
    if (fs::FileExists(list))
        window_.SelectGroupsFromList();
    DialogText9.clear();
    window_.GiveFocusToSSSheet();
}
