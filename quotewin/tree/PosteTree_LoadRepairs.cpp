#include "quotewin/tree/PosteTree.h"

#include "quotewin/shell/Poste.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/Localize.h"
#include "platform/basic/Strings.h"
#include "platform/db/Collation.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Values.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "quotewin/Log.h"
#include "quotewin/bill/PosteBill.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace {

using Localize::TranslateText;

const QString RepairCR = QStringLiteral("\r");

// A box of the load, shown with the usual pointer: the load keeps its busy pointer otherwise.
int LoadRepairBox(const QString& text, int flags, std::optional<QString> title = std::nullopt) {
    const bool busy = ui::IsBusyCursor();
    ui::SetBusyCursor(false);
    const int answer = ui::MsgBox(text, flags, std::move(title));
    ui::SetBusyCursor(busy);
    return answer;
}

// One row of the task table as the checks see it. Rows marked for deletion stay in the walks until
// the repairs are written, as they stay in the table.
struct CheckedTaskRow {
    qint64 rowId = 0;
    QString index;
    int position = 0;
    QString label;
    QString thirdLines;
    bool doomed = false;
    bool indexCleared = false;
    std::optional<int> newPosition;
};

// The order of the index on (WPRIndex, WPRPosOnScreen), ties in storage order.
bool MasterOrder(const CheckedTaskRow* a, const CheckedTaskRow* b) {
    const int c = db::compareText(a->index, b->index);
    if (c != 0)
        return c < 0;
    return a->position != b->position ? a->position < b->position : a->rowId < b->rowId;
}

// The order of the index on (WPRPosOnScreen, WPRIndex).
bool ScreenOrder(const CheckedTaskRow* a, const CheckedTaskRow* b) {
    if (a->position != b->position)
        return a->position < b->position;
    const int c = db::compareText(a->index, b->index);
    return c != 0 ? c < 0 : a->rowId < b->rowId;
}

// Rows whose index starts so are left over from a branch move that did not finish.
bool IsBranchMoveLeftover(const QString& index) {
    return index.startsWith(QLatin1String("ZZ")) || index.startsWith(QLatin1String("FF"));
}

// The index with every level after the first "00" level set to "00", when one was not; a short
// index counts as padded with zeros.
std::optional<QString> WithLevelsClearedAfterFirstGap(const QString& index) {
    QString levels = index.leftJustified(16, QLatin1Char('0'), true);
    bool gap = false;
    bool cleared = false;
    for (int at = 0; at < 16; at += 2) {
        const bool empty = levels.mid(at, 2) == QLatin1String("00");
        if (empty)
            gap = true;
        else if (gap) {
            levels.replace(at, 2, QStringLiteral("00"));
            cleared = true;
        }
    }
    return cleared ? std::optional<QString>(levels) : std::nullopt;
}

// Only the first anomaly of a load is told; the user may refuse the repair there.
class AnomalyNotice {
public:
    // False when the user declined the repair.
    bool Tell(const CheckedTaskRow& row, const QString& sentence) {
        if (told_)
            return true;
        told_ = true;
        const QString prompt =
            TranslateText(QStringLiteral(
                "Zexora va tenter de réparer le devis. Il vous faudra vérifier que votre arborescence n'a "
                "pas été altérée par l'opération. Il est probable que des postes soient détruits.")) +
            RepairCR + RepairCR +
            TranslateText(
                QStringLiteral("Pressez 'Annuler' pour abandonner l'ouverture de ce devis et pouvoir ainsi "
                               "isoler manuellement le fichier avant de le réparer ou 'Ok' pour réparer tout de suite."));
        const QString title =
            TranslateText(QStringLiteral("Poste : ")) + row.label + QStringLiteral("  ") + row.thirdLines;
        return LoadRepairBox(TranslateText(sentence) + RepairCR + RepairCR + prompt,
                             ui::vbOKCancel | ui::vbCritical | ui::vbDefaultButton2, title) != ui::vbCancel;
    }

private:
    bool told_ = false;
};

std::vector<CheckedTaskRow> ReadCheckedTaskRows(db::Database& database) {
    std::vector<CheckedTaskRow> rows;
    const db::RecordsetPtr rs = database.OpenRecordset(
        QStringLiteral("SELECT rowid, WPRIndex, WPRPosOnScreen, WPRLabel, WPRThirdLines FROM WordProc"),
        db::dbOpenSnapshot);
    const auto text = [&](int field) {
        const QVariant v = rs->Fields(field).Value();
        return db::IsNull(v) ? QString() : v.toString();
    };
    for (; !rs->EOF_(); rs->MoveNext()) {
        CheckedTaskRow row;
        row.rowId = rs->Fields(0).Value().toLongLong();
        row.index = text(1);
        row.position = rs->Fields(2).Value().toInt();
        row.label = text(3);
        row.thirdLines = text(4);
        rows.push_back(std::move(row));
    }
    rs->Close();
    return rows;
}

std::vector<CheckedTaskRow*> InOrder(std::vector<CheckedTaskRow>& rows,
                                     bool (*order)(const CheckedTaskRow*, const CheckedTaskRow*)) {
    std::vector<CheckedTaskRow*> ordered;
    ordered.reserve(rows.size());
    for (CheckedTaskRow& row : rows)
        ordered.push_back(&row);
    std::sort(ordered.begin(), ordered.end(), order);
    return ordered;
}

// The index checks, pass after pass in index order until a pass clears no level. False when the
// user declined the repair.
bool CheckTaskIndexes(std::vector<CheckedTaskRow>& rows, AnomalyNotice& notice, int64_t fileKilobytes) {
    bool sizeTold = false;
    for (bool again = true; again;) {
        again = false;
        QString previous;
        int duplicates = 0;
        for (CheckedTaskRow* row : InOrder(rows, MasterOrder)) {
            if (basic::Trim(row->index).isEmpty())
                continue;
            if (IsBranchMoveLeftover(row->index)) {
                row->doomed = true;
                previous = row->index;
                continue;
            }
            if (!row->index.startsWith(QLatin1String("01"))) {
                if (!notice.Tell(*row, QStringLiteral("Une anomalie a été rencontrée. Un poste se trouve au "
                                                      "niveau du total du devis.")))
                    return false;
                row->doomed = true;
            } else if (const std::optional<QString> cleared = WithLevelsClearedAfterFirstGap(row->index)) {
                if (!notice.Tell(*row,
                                 QStringLiteral("Une anomalie a été rencontrée dans la logique "
                                                "d'apparition des postes (00 mal placé dans WprIndex)")))
                    return false;
                row->index = *cleared;
                row->indexCleared = true;
                again = true;
                break;
            }
            if (!previous.isEmpty() && db::compareText(row->index, previous) == 0) {
                row->doomed = true;
                // A single pair is repaired without a word; a second one in the pass is told.
                if (++duplicates == 2 &&
                    !notice.Tell(*row,
                                 QStringLiteral("Une anomalie a été rencontrée dans la logique "
                                                "d'apparition des postes (doublon rencontré dans WprIndex)")))
                    return false;
            }
            previous = row->index;
        }
        // Told once: the passes that follow a repair would only repeat it.
        if (!sizeTold) {
            sizeTold = true;
            if (int64_t(rows.size()) * 200 + 10000 < fileKilobytes)
                LoadRepairBox(
                    TranslateText(
                        QStringLiteral("La taille du fichier devis que vous ouvrez est très importante.")) +
                        QStringLiteral("\r\n") +
                        TranslateText(QStringLiteral(
                            "Peut-être avez vous une quantité importante de 'photos' stockées dans le "
                            "générateur d'états...")) +
                        QStringLiteral("\r\n\r\n") +
                        TranslateText(QStringLiteral(
                            "Fermez le devis et optimisez avec la fonction 'Optimiser' du menu 'Outils' !")),
                    ui::vbExclamation, QString());
        }
    }
    return true;
}

// The rows that stay, in screen order, must be numbered 0, 1, 2... False when the user declined
// the repair; `renumbered` tells whether they were not.
bool CheckTaskPositions(std::vector<CheckedTaskRow>& rows, AnomalyNotice& notice, bool& renumbered) {
    std::vector<CheckedTaskRow*> kept = InOrder(rows, ScreenOrder);
    kept.erase(std::remove_if(kept.begin(), kept.end(), [](const CheckedTaskRow* r) { return r->doomed; }),
               kept.end());
    renumbered = false;
    for (size_t n = 0; n < kept.size(); ++n) {
        if (kept[n]->position == int(n))
            continue;
        if (!renumbered &&
            !notice.Tell(*kept[n],
                         QStringLiteral("Une anomalie a été rencontrée dans la logique d'apparition "
                                        "des postes (suite incorrecte dans WprPosOnScreen) !")))
            return false;
        renumbered = true;
        kept[n]->newPosition = int(n);
    }
    return true;
}

// Rows that only move: those going down in order first, then those going up from the last, so that
// no row ever takes a position that another row of the same index still holds.
std::vector<const CheckedTaskRow*> PositionWrites(const std::vector<CheckedTaskRow>& rows) {
    std::vector<const CheckedTaskRow*> down, up;
    for (const CheckedTaskRow& row : rows)
        if (!row.doomed && row.newPosition)
            (*row.newPosition < row.position ? down : up).push_back(&row);
    const auto byNew = [](const CheckedTaskRow* a, const CheckedTaskRow* b) {
        return *a->newPosition < *b->newPosition;
    };
    std::sort(down.begin(), down.end(), byNew);
    std::sort(up.begin(), up.end(),
              [&](const CheckedTaskRow* a, const CheckedTaskRow* b) { return byNew(b, a); });
    down.insert(down.end(), up.begin(), up.end());
    return down;
}

// The lone total's content goes to a new first task under it, and the total starts empty; its
// build-up lines follow the content.
void MoveTotalIntoFirstTask(db::Database& database) {
    static const QString firstTask = QStringLiteral("0101000000000000");
    const db::RecordsetPtr rs = database.OpenRecordset(QStringLiteral("WordProc"), db::dbOpenTable);
    rs->MoveFirst();
    const QString formerIndex = rs->Fields(QStringLiteral("WPRIndex")).Value().toString();
    const QString memo = BillTaskMemos::ReadTaskMemo(*rs);
    std::vector<std::pair<int, QVariant>> values;
    for (int f = 2; f < rs->FieldCount(); ++f) {
        const QString& name = rs->Fields(f).Name();
        if (name.compare(QLatin1String("WPRFullPath"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("WPRDataMemo"), Qt::CaseInsensitive) == 0)
            continue;
        values.emplace_back(f, rs->Fields(f).Value());
    }
    // The total first, so that the new task never meets an index the table still holds.
    rs->Edit();
    rs->Fields(QStringLiteral("WPRIndex")) = QStringLiteral("0100000000000000");
    rs->Fields(QStringLiteral("WPRPosOnScreen")) = 0;
    for (const char* name : {"WPRLabel", "WPRUnit", "WPRThirdLines", "WPRDataMemo"})
        rs->Fields(QString::fromLatin1(name)) = QString();
    rs->Fields(QStringLiteral("WPRQuantity")) = 1;
    for (const char* name : {"WPRPricePerUnit", "WPRTotalPrice", "WPRCoeff"})
        rs->Fields(QString::fromLatin1(name)) = 0;
    for (const char* name : {"WPRIsAMinute", "WPRByTotal", "WPRForcedMode"})
        rs->Fields(QString::fromLatin1(name)) = false;
    for (const char* name : {"WPRForcedPricePerUnit", "WPRForcedTotalPrice", "WPRForcedCoeff"})
        rs->Fields(QString::fromLatin1(name)) = QVariant();
    rs->Update();
    rs->AddNew();
    rs->Fields(QStringLiteral("WPRIndex")) = firstTask;
    rs->Fields(QStringLiteral("WPRPosOnScreen")) = 1;
    for (const auto& [field, value] : values)
        rs->Fields(field) = value;
    BillTaskMemos::WriteTaskMemo(*rs, memo);
    rs->Update();
    rs->Close();
    if (db::compareText(formerIndex, firstTask) == 0)
        return;
    // Lines under the new task's index belong to no task any more; they would stand in the way.
    database.Execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?1"), {firstTask});
    database.Execute(QStringLiteral("UPDATE Minute SET TaskIndex = ?1 WHERE TaskIndex = ?2"),
                     {firstTask, formerIndex});
}

} // namespace

PosteTree::LoadRepairs PosteTree::CheckAndRepairTaskTable() {
    LoadRepairs repairs;
    const QuotationSlot* slot = window_.OwnSlot();
    if (state_.Quitting || !slot || slot->QuotationFilePaths.isEmpty())
        return repairs;
    const QString path = slot->QuotationFilePaths;
    const int64_t kilobytes = std::llround(double(fs::FileLen(path)) / 1024.0);
    const db::WorkspacePtr workspace = window_.MyWorkspace();
    const db::DatabasePtr database = workspace->OpenDatabase(path, false, false);
    // Nothing is written before every check has run: a declined repair leaves the file as it was.
    std::vector<CheckedTaskRow> rows = ReadCheckedTaskRows(*database);
    AnomalyNotice notice;
    if (!CheckTaskIndexes(rows, notice, kilobytes) ||
        !CheckTaskPositions(rows, notice, repairs.positionsRenumbered)) {
        database->Close();
        repairs.abandoned = true;
        return repairs;
    }
    const auto kept =
        std::count_if(rows.begin(), rows.end(), [](const CheckedTaskRow& r) { return !r.doomed; });
    repairs.firstTaskAdded = kept == 1;
    repairs.written = repairs.positionsRenumbered || repairs.firstTaskAdded ||
                      std::any_of(rows.begin(), rows.end(),
                                  [](const CheckedTaskRow& r) { return r.doomed || r.indexCleared; });
    if (!repairs.written) {
        database->Close();
        return repairs;
    }
    workspace->BeginTrans();
    try {
        // The deletions first: a cleared index may equal the index of a row that goes.
        for (const CheckedTaskRow& row : rows)
            if (row.doomed)
                database->Execute(QStringLiteral("DELETE FROM WordProc WHERE rowid = ?1"), {row.rowId});
        for (const CheckedTaskRow& row : rows)
            if (!row.doomed && row.indexCleared)
                database->Execute(QStringLiteral("UPDATE WordProc SET WPRIndex = ?1 WHERE rowid = ?2"),
                                  {row.index, row.rowId});
        if (repairs.positionsRenumbered) {
            for (const CheckedTaskRow* row : PositionWrites(rows))
                database->Execute(QStringLiteral("UPDATE WordProc SET WPRPosOnScreen = ?1 WHERE rowid = ?2"),
                                  {*row->newPosition, row->rowId});
            // Every price is computed again from its build-up.
            database->Execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = -1"));
            ForMainOnly::MarkMinutesForRecalc(*database);
        }
        if (repairs.firstTaskAdded)
            MoveTotalIntoFirstTask(*database);
        workspace->CommitTrans();
    } catch (...) {
        // Nothing of the repairs stays: the load fails with the error, the file as it was.
        qCWarning(lcQuotewin) << "loading: the task table could not be repaired";
        if (workspace->InTransaction())
            workspace->Rollback();
        database->Close();
        throw;
    }
    database->Close();
    return repairs;
}

void PosteTree::RepairTaskTableBeforeLoading() {
    const LoadRepairs repairs = CheckAndRepairTaskTable();
    if (repairs.abandoned) {
        LoadRepairBox(TranslateText(QStringLiteral("Le devis n'a pas été ouvert et n'a pas été modifié.")),
                      ui::vbExclamation);
        throw Poste::LoadStopped(basic::err::CancelChosen,
                                 QStringLiteral("repair of the task table declined"));
    }
    if (repairs.positionsRenumbered) {
        // The prices and the bill are not to be trusted until recalculated and reindexed.
        state_.ErrorWhileLoadingIt = true;
        window_.GlobalPVIsWrong = true;
    }
    // The working copy now differs from the quotation's file, which receives the repairs when saved.
    state_.TaskTableRepairedAtLoad = repairs.written || repairs.positionsRenumbered;
    if (repairs.written)
        window_.SetNeedToSave();
}
