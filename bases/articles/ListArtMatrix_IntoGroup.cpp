// Articles of the window dropped on the content sheet of a group window: the chosen articles go
// through the transfer file as for a build-up sheet, and come back as new lines of the group, each
// a pointer to its article (data path, base file name, keys) with its quantity; the group window
// then records the group. A group keeps no copy of the article: it is read again from its base
// each time the group is inserted, which is why a dated downloaded base is named by its family.
#include "bases/articles/ListArtMatrixTransfer.h"

#include "bases/Log.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrixSelection.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "bases/articles/ListArtVirtual.h"
#include "bases/groups/GroupWindowCalc.h"
#include "bases/groups/GroupWindowContent.h"
#include "bases/groups/GroupWindowList.h"
#include "bases/groups/ListGroupMatrix.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

using namespace ListArtMatrixTables;

namespace {

// A name holding "[" with "]" five characters after it: the four between are the issue, which
// "~WEB" replaces so that the group always reaches the newest issue of the base.
QString FamilyName(const QString& name) {
    const qsizetype open = name.indexOf(QLatin1Char('['));
    if (open < 0 || name.indexOf(QLatin1Char(']'), open) != open + 5)
        return name;
    QString family = name;
    return family.replace(open + 1, 4, QStringLiteral("~WEB"));
}

ListGroupMatrix* GroupWindowOfSlot(int slot) {
    if (slot < 0 || size_t(slot) >= GroupBaseSlots.size() || !GroupBaseSlots[size_t(slot)].GroupWindowInUse)
        return nullptr;
    return qobject_cast<ListGroupMatrix*>(GroupBaseSlots[size_t(slot)].GroupBaseWindows);
}

} // namespace

std::array<QVariant, 11> ListArtMatrixTransfer::GroupContentRow(const TransferFile::Block& block,
                                                                const GroupRowOrigin& origin) {
    const TransferFile::BlockKind kind =
        origin.virtualBase ? TransferFile::BlockKind::Virtual : TransferFile::BlockKind::Standard;
    const TransferFile::Record r = TransferFile::ParseBlock(block, kind);
    int path = origin.pathNumber;
    QString name = origin.baseFileName;
    if (origin.virtualBase)
        TransferFile::ParseSourceLine(r.source, path, name);
    return {r.quantity,
            r.description,
            r.reference,
            r.familly,
            r.supplier,
            r.userField,
            path,
            FamilyName(name),
            QStringLiteral("OUI"),
            origin.priceList ? QVariant(r.quantity) : QVariant(),
            origin.groupIndex};
}

void ListArtMatrixTransfer::InsertArticleInGroup(int PassedID, int TheRowInGroup) {
    ListGroupMatrix* group = GroupWindowOfSlot(PassedID);
    if (!group)
        return;
    group->show();
    group->raise();
    group->activateWindow();
    GroupWindowState& g = group->State();
    if (g.SharedModeEdit != ListGroupMatrix::ModeEdit) {
        ui::MsgBox(T("Placez la base de groupes en mode 'Edition' pour pouvoir y insérer des articles SVP !"),
                   ui::vbExclamation, T("Base en lecture seule"));
        return;
    }
    const QString path = TransferFile::Path();
    try {
        if (fs::FileExists(path))
            fs::Kill(path);
    } catch (const basic::Error& e) {
        qCDebug(lcBases) << "insertion into a group: the former transfer file stays:" << e.what();
    }
    if (w_.ItsAVirtualDatabase)
        w_.Virtual().TransferVirtualArticles(0, true, false);
    else
        TransferArticles(0, true, false);
    if (s_.unloaded_ || g.unloaded_ || !fs::FileExists(path))
        return;
    bool nomatch = false;
    group->List().ConforGroupRecordsetToGrid(nomatch);
    if (nomatch) {
        ui::Beep();
        return;
    }
    if (g.EmptyDatabase) {
        ui::MsgBox(T("La base de groupe est vide. Ajoutez un groupe avant d'insérer des articles SVP !"),
                   ui::vbCritical, T("Base vide"));
        return;
    }
    int32_t groupIndex = 0;
    try {
        groupIndex = g.GroupRecordset ? g.GroupRecordset->Fields(QStringLiteral("MasterGroupIndex")).Value().toInt() : 0;
    } catch (const basic::Error& e) {
        qCDebug(lcBases) << "insertion into a group: no current group:" << e.what();
    }
    if (groupIndex <= 0) {
        ui::Beep();
        return;
    }
    // The whole file is read before the sheet changes: a file cut short or damaged inserts nothing.
    TransferFile::Contents contents;
    const TransferFile::BlockKind kind =
        w_.ItsAVirtualDatabase ? TransferFile::BlockKind::Virtual : TransferFile::BlockKind::Standard;
    if (!TransferFile::Read(path, kind, contents) || !contents.wellFormed) {
        qCWarning(lcBases) << "insertion into a group: the transfer file could not be read back";
        return;
    }
    const int n = contents.count;
    if (n <= 0)
        return;
    if (int(contents.blocks.size()) < n) {
        qCWarning(lcBases) << "insertion into a group: the transfer file holds" << contents.blocks.size()
                           << "of its" << n << "articles";
        return;
    }

    sheet::Workbook& book = group->Content().ContentBook();
    const int s = group->Content().ArticleSheet();
    const int first = group->Content().FirstArticleRow();
    const int after = std::max(TheRowInGroup, first - 1);
    const bool repaint = book.RepaintOn();
    book.SetRepaint(false);
    try {
        const int lastBefore = book.MaxRow(s);
        book.Ranges().InsertCells(s, sheet::Range::Rows(after + 1, after + n), sheet::Shift::Down);
        book.SetMaxRow(std::max(lastBefore, after) + n, s);
        const sheet::Range added{after + 1, 1, after + n, sheet::kMaxCols};
        if (after == first - 1 && g.IntelliGroup && lastBefore > after) {
            // The new first lines look like the former first line.
            book.Ranges().CopyCells(s, added, book, s, sheet::Range{after + n + 1, 1, after + n + 1, sheet::kMaxCols},
                                    sheet::CopyKind::Formats);
            book.Ranges().ClearCells(s, added, sheet::ClearKind::Contents);
        } else if (after == 0) {
            book.Ranges().ClearCells(s, added, sheet::ClearKind::All);
        } else {
            book.Ranges().ClearCells(s, added, sheet::ClearKind::Contents);
        }
        const GroupRowOrigin origin{w_.ItsAVirtualDatabase, w_.MyPathNum, Wendrix::GetFileNameOfPath(w_.ZeFullBaseName),
                                    w_.ThisIsAKordanexOne, groupIndex};
        for (int k = 1; k <= n; ++k) {
            const std::array<QVariant, 11> cells = GroupContentRow(contents.blocks[size_t(k - 1)], origin);
            const int r = after + k;
            // Article lines show no row number, as the group's display lays them.
            book.Display().SetRowHeadingText(r, QStringLiteral(" "), s);
            for (int c = 1; c <= 11; ++c) {
                const QVariant& v = cells[size_t(c - 1)];
                if (v.isNull())
                    continue;
                if (v.typeId() == QMetaType::QString)
                    book.SetTextSRC(s, r, c, v.toString());
                else
                    book.SetNumberSRC(s, r, c, v.toDouble());
            }
        }
        // The rows around them were fitted when the group was shown: only the new ones change.
        book.Layout().SetRowHeightAuto(after + 1, 2, after + n, 6, true, s);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "insertion into a group: the content sheet refused the lines:" << e.what();
        ui::MsgBox(e.Description(), ui::vbCritical, T("ERREUR"));
    }
    book.SetRepaint(repaint);
    g.BooklWasChanged = true;
    g.DoNotEnableAnyWay = true;
    const bool recorded = group->Content().RecordTheCurrentGroupShown(false);
    if (recorded && g.IntelliGroup)
        group->Calc().RecordTheSpreadsheet();
    g.DoNotEnableAnyWay = false;
    group->EnableDisable(true, false);
    w_.Selection().DeselectAllBmks();
}
