// The import of a list of groups: a spreadsheet file picked by the user, read by the list
// dialog into the transfer file "XLGrp.TMP", whose groups are then marked with their quantities.
#include "bases/groups/GroupWindowInsertion.h"

#include "bases/Log.h"
#include "bases/groups/GroupListTransfer.h"
#include "bases/groups/GroupWindowList.h"
#include "bases/groups/GroupWindowState.h"
#include "bases/groups/ListGroupMatrix.h"
#include "bases/groups/ListGroupMatrix_Private.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Conversions.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

#include <QHash>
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

void GroupWindowInsertion::SelectGroupsFromList() {
    const QString list = GroupListFile();
    if (!fs::FileExists(list))
        return;
    std::vector<GroupListTransfer::Pointer> pointers;
    try {
        pointers = GroupListTransfer::Read(list);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "group window: the list of groups was not read:" << e.what();
        ui::Beep();
        return;
    }
    sheet::Workbook& book = window_.F1BookGROUP[0]->Book();
    const int rows = state_.ListedGroupCount_;
    // The first row of each name, of each reference and of each pair, trimmed and in one case,
    // read once for every group asked.
    QHash<QString, int> byName, byReference, byPair;
    for (int r = rows; r >= 1; --r) {
        const QString name = window_.List().ListText(r, 2).trimmed().toCaseFolded();
        const QString reference = window_.List().ListText(r, 3).trimmed().toCaseFolded();
        byName.insert(name, r);
        byReference.insert(reference, r);
        byPair.insert(name + QChar(u'\n') + reference, r);
    }
    int lastFound = 0;
    bool missing = false;
    // The marks of ToggleGroupMark, the list's totals recalculated and the sheet painted once for
    // all of them.
    const bool repaint = book.RepaintOn();
    const bool automatic = book.Calc().AutoRecalc();
    book.SetRepaint(false);
    book.Calc().SetAutoRecalc(false);
    for (const GroupListTransfer::Pointer& p : pointers) {
        const QString name = p.name.trimmed().toCaseFolded(), reference = p.reference.trimmed().toCaseFolded();
        int found = 0;
        if (!name.isEmpty() && !reference.isEmpty())
            found = byPair.value(name + QChar(u'\n') + reference);
        else if (!name.isEmpty())
            found = byName.value(name);
        else if (!reference.isEmpty())
            found = byReference.value(reference);
        if (found == 0) {
            missing = true;
            if (ui::MsgBox(T("Le groupe : ") + p.name + QStringLiteral(" / ") + p.reference +
                               T(" est introuvable dans cette base.") + QStringLiteral("\r\n\r\n") +
                               T("Voulez vous néanmoins continuer ?"),
                           ui::vbQuestion | ui::vbYesNoCancel, T("Groupe introuvable")) != ui::vbYes)
                break;
            continue;
        }
        if (!RowMarked(found))
            SetMark(found);
        double quantity = 0;
        if (!basic::TryParseNumber(p.quantity.isEmpty() ? QStringLiteral("0") : p.quantity, quantity))
            quantity = 0;
        book.SetNumberSRC(1, found, 1, quantity);
        lastFound = found;
    }
    book.Calc().SetAutoRecalc(automatic);
    book.Calc().Recalc();
    book.SetRepaint(repaint);
    window_.UpdateSelectionState();
    if (lastFound > 0) {
        window_.F1BookGROUP[0]->SetActiveCell(lastFound, std::max(1, window_.F1BookGROUP[0]->CurrentColumn()));
        window_.F1BookGROUP[0]->View().ShowActiveCell();
        ui::MsgBox(missing ? T("Les groupes sont maintenant sélectionnés à l'exception de ceux mentionné comme "
                               "introuvables précédemment.")
                           : T("Les groupes sont maintenant sélectionnés."),
                   ui::vbInformation, T("Ok"));
    } else {
        ui::MsgBox(T("Aucun groupe n'a été sélectionné."), ui::vbExclamation, T("Ok"));
    }
}
