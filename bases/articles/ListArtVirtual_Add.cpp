// Articles of another window added to a virtual base: the chosen articles written to the
// transfer file, read back and added as copies that remember their source base, in place of the
// copies the virtual base held of the same articles, in one transaction.
#include "bases/articles/ListArtVirtual.h"

#include "bases/Log.h"
#include "bases/articles/ArticleWriteGate.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrixEditing.h"
#include "platform/db/DbError.h"
#include "bases/articles/ListArtMatrixGrid.h"
#include "bases/articles/ListArtMatrixPanel.h"
#include "bases/articles/ListArtMatrixSelection.h"
#include "bases/articles/ListArtMatrixTransfer.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "bases/articles/TransferFile.h"
#include "bases/articles/VirtualRefresh.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Wendrix.h"
#include "platform/basic/DateTime.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/DBEngine.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

#include <QDateTime>

using namespace ListArtMatrixTables;

namespace {

// Null for a slot number out of range, and also for an empty slot or a window of another class,
// since qobject_cast yields null for both.
ListArtMatrix* WindowOfSlot(int slot) {
    if (slot < 0 || size_t(slot) >= ArticleBaseSlots.size())
        return nullptr;
    return qobject_cast<ListArtMatrix*>(ArticleBaseSlots[size_t(slot)].ArticleBaseWindows);
}

// A currency as the virtual base keeps it: a code of three characters.
QString CurrencyOfLine(const QString& line) {
    bool number = false;
    // The number test comes first, so three digits are taken as a currency number and not as a
    // code. A number unknown to CurrencyCode, or a text of another length such as "US", ends as
    // "EUR", while "USD" is kept.
    const int n = line.trimmed().toInt(&number);
    if (number)
        return VirtualRefresh::CurrencyCode(n).value_or(QStringLiteral("EUR"));
    return line.size() == 3 ? line : QStringLiteral("EUR");
}

QVariant DateOf(double serial) {
    // A serial of 0 stands for "no date" and is stored as null.
    return serial == 0 ? QVariant() : QVariant(basic::DateTimeFromSerial(serial));
}

// The values a copy already in the virtual base keeps for the new one.
struct Kept {
    // In the order of the columns read after _rid in InsertArticlesInVirtual, where the whole
    // struct is filled in one go.
    QVariant description, supplyKind, kindOfWork, workTime, sellingPriceForced;
};

// The copies of an article held already, found by its five keys as the base's indexes compare
// them, a key without a value matching a missing one or the empty text: a seek on the indexes
// rather than a walk through every copy of the base.
QString HeldCopyCondition(const QString (&keys)[5]) {
    QStringList terms;
    // The keys must come in the order of kKeyFields. Each key with a value adds one "?", an empty
    // one adds none: with a description alone, the condition has one placeholder and four tests
    // for null or empty.
    for (size_t k = 0; k < kKeyFields.size(); ++k) {
        const QString field = QLatin1Char('"') + QLatin1String(kKeyFields[k]) + QLatin1Char('"');
        terms << (keys[k].isEmpty() ? QLatin1Char('(') + field + QStringLiteral(" IS NULL OR ") + field +
                                          QStringLiteral(" = '')")
                                    : field + QStringLiteral(" = ?"));
    }
    return terms.join(QStringLiteral(" AND "));
}

// Must leave out the same empty keys as HeldCopyCondition, in the same order, or the values would
// be bound to the wrong placeholders.
QVariantList HeldCopyValues(const QString (&keys)[5]) {
    QVariantList values;
    for (const QString& key : keys)
        if (!key.isEmpty())
            values << key;
    return values;
}

} // namespace

// Runs in three stages: the checks on the target, the transfer file written by this window and
// read back, then the copies exchanged in one transaction and shown. PassedID is only read.
void ListArtVirtual::InsertArticlesInVirtual(int& PassedID) {
    ListArtMatrix* target = WindowOfSlot(PassedID);
    if (!target || !target->ItsAVirtualDatabase || target->State().unloaded_ || !target->ListArtArticleRecordset)
        return;
    target->raise();
    target->activateWindow();
    if (!target->Editing().CheckFullRights(false))
        return;
    const QString path = TransferFile::Path();
    // The old file goes first, so that finding one after the run means that the run wrote it.
    try {
        if (fs::FileExists(path))
            fs::Kill(path);
    } catch (const basic::Error&) {
    }
    // The target's own choice decides what its copies keep; the source window's list is merely
    // compared with it further down.
    const VirtualRefresh::Mode mode(target->Combo2->ListIndex());
    // The description is one of the five keys by which held copies are found, so a mode that keeps
    // the old one cannot be used for adding.
    if (mode.KeepsDescription()) {
        ui::MsgBox(T("Il est impossible d'insérer des articles dans une base virtuelle dont le libellé ne peut être "
                     "écrasé. Dans la liste 'Utiliser', optez pour une option prenant en compte le libellé !"),
                   ui::vbExclamation, T("Le libellé est une clé de classement"));
        return;
    }
    // Under "RWEP" the copies could carry no price: none is made.
    const QString rights = target->BaseRights();
    if (rights == QLatin1String("RWEP")) {
        ui::MsgBox(ArticleWriteGate::PriceRefusalText(), ui::vbExclamation, ArticleWriteGate::kRefusalTitle);
        return;
    }
    if (w_.ItsAVirtualDatabase) {
        if (VirtualRefresh::Mode(w_.Combo2->ListIndex()).Index() != mode.Index()) {
            ui::MsgBox(T("Le status des champs à utiliser est différent entre la base virtuelle source et la base "
                         "virtuelle cible. Mettez les en conformité SVP !"),
                       ui::vbExclamation, T("Status différent"));
            return;
        }
        // Both branches write the file alone, with nothing inserted in a build-up sheet.
        TransferVirtualArticles(0, true, false);
    } else {
        w_.Transfer().TransferArticles(0, true, false);
    }
    // Either window may have been unloaded during the transfer, so both are checked before the
    // target is used again.
    if (s_.unloaded_ || target->State().unloaded_)
        return;
    // Must follow the same test as the choice of the transfer above, since the block is parsed
    // according to its kind.
    const TransferFile::BlockKind kind =
        w_.ItsAVirtualDatabase ? TransferFile::BlockKind::Virtual : TransferFile::BlockKind::Standard;
    TransferFile::Contents file;
    // A file that is absent, unreadable, malformed or empty ends the call before the target is
    // changed.
    if (!fs::FileExists(path) || !TransferFile::Read(path, kind, file) || !file.wellFormed || file.count <= 0)
        return;

    db::Recordset& rs = *target->ListArtArticleRecordset;
    // Used further down as an index into kIndexFields, so it is held to 0 to 4: a value of 7 would
    // give 4.
    const int index = std::clamp(target->ActiveIndexArticles, 0, 4);
    const QString baseName = basic::ProperCase(Wendrix::GetFileNameOfPath(w_.ZeFullBaseName));
    // Taken once, so the copies of one run share the same AlterDate.
    const QVariant now = QDateTime::currentDateTime();
    // The keys of the last article added. Left empty, it tells the display code below that there
    // is nothing to look for.
    QStringList lastKeys;
    const db::WorkspacePtr ws = db::DBEngine().DefaultWorkspace();
    // Two levels: the inner handler rolls back on any exception and throws it on, the outer one
    // turns a basic::Error into a message. Other exceptions leave the method, but after the
    // rollback.
    try {
        ws->BeginTrans();
        try {
            for (const TransferFile::Block& block : file.blocks) {
                const TransferFile::Record r = TransferFile::ParseBlock(block, kind);
                // The order counts: the condition pairs these with kKeyFields by position, and the
                // display code picks from them by number.
                const QString keys[5] = {r.description, r.reference, r.familly, r.userField, r.supplier};
                // The copies held already, at most five, give what the mode keeps; a new copy
                // takes everything from its source. A key without a value matches the empty text.
                Kept kept{r.description, r.supplyKind, r.timeKind, r.timePerUnit, r.forcedPrice};
                std::vector<int64_t> held;
                // With several held copies the last row read decides what is kept, since each row
                // overwrites the one before. In mode 0 the rows serve only to collect the ids to
                // delete.
                target->ListArtArticleObject->ReadRows(
                    QStringLiteral("SELECT _rid, Description, SupplyKind, KindOfWork, WorkTime, SellingPriceForced "
                                   "FROM Articles WHERE ") + HeldCopyCondition(keys) + QStringLiteral(" LIMIT 5"),
                    HeldCopyValues(keys), [&](const db::RowView& row) {
                        held.push_back(int64_t(row.Number(0)));
                        if (mode.Index() != 0)
                            kept = {row.Text(1), row.Number(2), row.Number(3), row.Number(4), row.Number(5)};
                    });
                // The old copies go before the new one is added; the transaction brings them back
                // if a later step fails. A refusal is raised as an error so that it takes the same
                // way to the rollback.
                if (!held.empty() && !ArticleWriteGate::DeleteArticleRows(*target->ListArtArticleObject, held, rights, true))
                    db::Raise(db::err::ReadOnly, ArticleWriteGate::DeletionRefusalText());
                // A standard base is itself the source. A virtual one passes on the source written
                // in the block, so the new copy points to the original base and not to the virtual
                // one in between.
                int sourcePath = w_.MyPathNum;
                QString sourceName = baseName;
                if (kind == TransferFile::BlockKind::Virtual)
                    TransferFile::ParseSourceLine(r.source, sourcePath, sourceName);
                rs.AddNew();
                rs.Fields(QStringLiteral("Description")).SetValue(r.description);
                rs.Fields(QStringLiteral("Reference")).SetValue(r.reference);
                rs.Fields(QStringLiteral("Familly")).SetValue(r.familly);
                rs.Fields(QStringLiteral("UserDefinedField")).SetValue(r.userField);
                rs.Fields(QStringLiteral("Supplier")).SetValue(r.supplier);
                rs.Fields(QStringLiteral("Unit")).SetValue(r.unit);
                rs.Fields(QStringLiteral("Currencies")).SetValue(CurrencyOfLine(r.currency));
                // Without a held copy, `kept` still has the source's values, so both sides of the
                // choices below then give the same result.
                const bool keepTimes = mode.KeepsTimesAndTypes();
                rs.Fields(QStringLiteral("SupplyKind")).SetValue(keepTimes ? kept.supplyKind : QVariant(int(r.supplyKind)));
                rs.Fields(QStringLiteral("KindOfWork")).SetValue(keepTimes ? kept.kindOfWork : QVariant(int(r.timeKind)));
                rs.Fields(QStringLiteral("WorkTime")).SetValue(keepTimes ? kept.workTime : QVariant(r.timePerUnit));
                rs.Fields(QStringLiteral("SellingPriceForced"))
                    .SetValue(mode.KeepsForcedPrice() ? kept.sellingPriceForced : QVariant(r.forcedPrice));
                rs.Fields(QStringLiteral("BaseDate")).SetValue(DateOf(r.articleDate));
                rs.Fields(QStringLiteral("AlterDate")).SetValue(now);
                rs.Fields(QStringLiteral("DatabaseSourcePath")).SetValue(sourcePath);
                rs.Fields(QStringLiteral("DatabaseSourceName")).SetValue(sourceName);
                rs.Fields(QStringLiteral("HardPrice")).SetValue(r.price);
                rs.Fields(QStringLiteral("PriceOff")).SetValue(r.discount);
                // A refused write is raised as an error, so one refusal undoes the whole run and
                // not just this article.
                if (!ArticleWriteGate::UpdateArticle(rs, rights, true))
                    db::Raise(db::err::ReadOnly, ArticleWriteGate::PriceRefusalText());
                lastKeys = QStringList(std::begin(keys), std::end(keys));
            }
            ws->CommitTrans();
        } catch (...) {
            // An AddNew still pending is cancelled before the rollback. An error in doing so is
            // swallowed, so that the rollback still takes place.
            try {
                if (rs.EditMode() != db::dbEditNone)
                    rs.CancelUpdate();
            } catch (const basic::Error&) {
            }
            ws->Rollback();
            throw;
        }
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "articles not added to" << target->ZeFullBaseName << ":" << e.Description();
        ui::MsgBox(T("Impossible d'ajouter les articles à la base virtuelle.") + kCrLf + kCrLf + e.Description(),
                   ui::vbCritical, ArticleWriteGate::kWriteFailureTitle);
        // The articles were rolled back, so the display must not look for them; it falls back on
        // the start of the base.
        lastKeys.clear();
    }

    // The target shows the copies: without its filter, on the last article added.
    ListArtMatrixGrid& grid = target->Grid();
    grid.SetZeScroll();
    target->Selection().DeselectAllBmks();
    if (!target->ThePattern.isEmpty()) {
        target->ThePattern.clear();
        grid.SizeColumns();
    }
    db::Recordset& shown = *target->ListArtArticleRecordset;
    try {
        bool placed = false;
        if (!lastKeys.isEmpty()) {
            // The seek needs its values in the column order of the active index, so the keys are
            // rearranged through kIndexFields.
            QVariantList seek;
            for (int f : kIndexFields[size_t(index)])
                seek << lastKeys[f];
            shown.Seek(QStringLiteral(">="), seek);
            placed = !shown.NoMatch();
            // Goes back up to 25 records so that the article has neighbours above it in the filled
            // rows: from the 40th record the filling starts at the 15th. Near the start the walk
            // runs off the beginning, and the first record is taken instead.
            for (int i = 0; placed && i < 25 && !shown.BOF(); ++i)
                shown.MovePrevious();
            if (placed && shown.BOF())
                shown.MoveFirst();
        }
        if (!placed)
            shown.MoveFirst();
    } catch (const basic::Error&) {
        try {
            shown.MoveFirst();
        } catch (const basic::Error&) {
        }
    }
    grid.FillFivtyRows();
    ui::SheetControl& sheet = *target->F1BookART;
    // The previous setting is remembered and put back at the end, so a sheet whose painting was
    // already off stays so.
    const bool repaint = sheet.Repaint();
    sheet.SetRepaint(false);
    int row = 1;
    for (int r = 1; !lastKeys.isEmpty() && r <= ListArtMatrix::kRows; ++r) {
        const QStringList k = grid.RowKeys(r);
        // Compares description, reference and supplier; a row without a bookmark holds no article
        // and is passed over. If nothing matches, row 1 stays the current one.
        if (k.value(0) == lastKeys[0] && k.value(1) == lastKeys[1] && k.value(4) == lastKeys[4] &&
            !grid.RowBookmark(r).isEmpty()) {
            row = r;
            break;
        }
    }
    grid.SetCurrentRow(row);
    // About ten rows below the top, so that the rows around it show too.
    if (sheet.View().TopRow() < row - 10 || sheet.View().TopRow() > row)
        sheet.View().SetTopRow(std::max(1, row - 10));
    // Clears the selection of the source window, where the articles were chosen; the target's was
    // cleared earlier.
    w_.Selection().DeselectAllBmks();
    sheet.View().ShowActiveCell();
    sheet.SetRepaint(repaint);
    // Called last, when the current row and the painting are settled, so that the target's panel
    // follows the new row.
    target->Panel().F1BookART_SelChange();
}
