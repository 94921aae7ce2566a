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

#include "platform/ui/MsgBox.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include <QHash>
#include <QSet>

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
    // What each pointer asks for, trimmed and in one case: a name with its reference, a name
    // alone or a reference alone, each found at the first row of the list that holds it. The list
    // is read once, for the few keys asked rather than into a table of all its rows, and only
    // until every key asked has its row.
    const auto key = [](const QString& text) { return text.trimmed().toCaseFolded(); };
    const auto pair = [](const QString& name, const QString& reference) {
        return name + QChar(u'\n') + reference;
    };
    std::vector<std::pair<QString, QString>> asked;
    asked.reserve(pointers.size());
    QHash<QString, int> byName, byReference, byPair;
    QSet<QString> pairNames;
    for (const GroupListTransfer::Pointer& p : pointers) {
        const QString name = key(p.name), reference = key(p.reference);
        if (!name.isEmpty() && !reference.isEmpty()) {
            byPair.insert(pair(name, reference), 0);
            pairNames.insert(name);
        } else if (!name.isEmpty()) {
            byName.insert(name, 0);
        } else if (!reference.isEmpty()) {
            byReference.insert(reference, 0);
        }
        asked.emplace_back(name, reference);
    }
    qsizetype unfound = byName.size() + byReference.size() + byPair.size();
    const auto note = [&unfound](QHash<QString, int>& table, const QString& k, int row) {
        const auto it = table.find(k);
        if (it != table.end() && *it == 0) {
            *it = row;
            --unfound;
        }
    };
    for (int r = 1; r <= rows && unfound > 0; ++r) {
        const QString name = key(window_.List().ListText(r, 2));
        if (!byName.isEmpty())
            note(byName, name, r);
        const bool pairName = pairNames.contains(name);
        if (!pairName && byReference.isEmpty())
            continue;
        const QString reference = key(window_.List().ListText(r, 3));
        if (!byReference.isEmpty())
            note(byReference, reference, r);
        if (pairName)
            note(byPair, pair(name, reference), r);
    }
    int lastFound = 0;
    bool missing = false;
    // The marks of ToggleGroupMark, and the list's totals recalculated for the marked rows alone
    // and the sheet painted once for all of them.
    const bool repaint = book.RepaintOn();
    const bool automatic = book.Calc().AutoRecalc();
    book.SetRepaint(false);
    book.Calc().SetAutoRecalc(false);
    for (size_t i = 0; i < pointers.size(); ++i) {
        const GroupListTransfer::Pointer& p = pointers[i];
        const auto& [name, reference] = asked[i];
        int found = 0;
        if (!name.isEmpty() && !reference.isEmpty())
            found = byPair.value(pair(name, reference));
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
    // Turned back on, automatic recalculation recalculates what the marks changed; without it the
    // whole list is recalculated.
    book.Calc().SetAutoRecalc(automatic);
    if (!automatic)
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
