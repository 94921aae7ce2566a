// The recording of one proposal: its group written into the group base and the articles its lines
// lack into the article base, both in one transaction of the bases' workspace, so that a refusal or
// a failure anywhere leaves neither base changed; the lines' source changed only once it is kept.
#include "quotewin/basedata/GrpAutoBuild.h"

#include "bases/articles/ArticleWriteGate.h"
#include "bases/groups/GroupWriting.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/basic/DateTime.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "platform/db/Recordset.h"
#include "platform/db/Statement.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/TextBox.h"
#include "quotewin/Log.h"
#include "quotewin/basedata/GroupFromTask.h"
#include "quotewin/basedata/SourceBase.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/shell/Poste.h"

#include <QRandomGenerator>
#include <QTime>

namespace GrpAutoBuildParts {

// One build-up line held in memory, so that the checks and questions of a recording run without a
// read of the quotation being open. The texts stay as stored, blanks included; whoever compares or
// writes them as keys trims them first.
struct TaskLine {
    int32_t number = 0;
    double totalCost = 0;
    // Description, reference, family, supplier, user field, as stored.
    std::array<QString, 5> keys;
    double quantity = 0;
    QString databaseSource;
    double coeffOnPrice = 0;
    double coeffOnTime = 0;
    double pricePerUnit = 0;
    double timePerUnit = 0;
    double priceOff = 0;
    QString unit;
    // Read from LocalDouble. It is written as it is where the article base keeps its currency as a
    // number, and serves as a position in the quotation's currency codes where the base keeps a
    // text.
    double currency = 0;
    double supplyKind = 0;
    double timeKind = 0;
};

// Owns the two bases, their tables and the open transaction levels. The count is 1 while only the
// batch is open and 2 while a group is being written inside it. Whoever begins, commits or rolls
// back a level must keep the count in step, because destroying the object rolls back exactly that
// many levels.
struct OpenBases {
    db::DatabasePtr groups;
    db::RecordsetPtr groupTable;
    db::DatabasePtr articles;
    db::RecordsetPtr articleTable;
    bool currencyIsText = false;
    // The levels of the workspace's transaction begun for the recordings and still open.
    int levels = 0;
    // Destruction before a commit means giving the work up: the open levels are rolled back first,
    // then the tables are closed, then the bases they belong to. The count goes down even when a
    // rollback fails, so the loop ends, and each error is logged here because an exception leaving
    // a destructor would end the program.
    ~OpenBases() {
        for (; levels > 0; --levels) {
            try {
                db::DBEngine().DefaultWorkspace()->Rollback();
            } catch (const basic::Error& e) {
                qCWarning(lcQuotewin) << "group base from tasks: the rollback failed:" << e.Description();
            }
        }
        for (db::RecordsetPtr* rs : {&groupTable, &articleTable})
            if (*rs && (*rs)->IsOpen())
                try {
                    (*rs)->Close();
                } catch (const basic::Error& e) {
                    qCInfo(lcQuotewin) << "group base from tasks: a table did not close:" << e.Description();
                }
        for (db::DatabasePtr* d : {&groups, &articles})
            if (*d && (*d)->IsOpen())
                try {
                    (*d)->Close();
                } catch (const basic::Error& e) {
                    qCInfo(lcQuotewin) << "group base from tasks: a base did not close:" << e.Description();
                }
    }
};

void OpenBasesRelease::operator()(OpenBases* bases) const {
    delete bases;
}

// The five keys in the order of the Articles index: description, reference, supplier, family,
// user field.
constexpr size_t kIndexOrder[5] = {0, 1, 3, 2, 4};
// In the order of TaskLine::keys, not of the index: kIndexOrder must be applied to the column and
// to the key together, or a supplier would be compared with a family.
const char* const kArticleKeyFields[5] = {"Description", "Reference", "Familly", "Supplier", "UserDefinedField"};

std::vector<TaskLine> ReadTaskLines(db::Database& quotation, const QString& task);
// The quotation window's task recordset the walk moves on, when open (GrpAutoBuild.cpp).
db::Recordset* TasksOf(Poste& quotation);

// Whether the article base holds an article whose five keys, trimmed, equal the line's exactly
// (case counts). The candidates are the articles the index holds equal to the line's keys (its
// order ignores case), found through the index on the handle that writes the group's articles, so
// that an article added for an earlier line of the same group is found too; a key left empty
// matches an empty or missing field.
bool HoldsArticle(db::Database& base, const std::array<QString, 5>& keys) {
    QString where;
    QVariantList params;
    for (size_t k = 0; k < keys.size(); ++k) {
        const QString column = QLatin1String(kArticleKeyFields[kIndexOrder[k]]);
        const QString& key = keys[kIndexOrder[k]];
        if (!where.isEmpty())
            where += QStringLiteral(" AND ");
        // An empty key takes no parameter, so each placeholder is numbered from the parameters
        // added so far. With description "Cable", an empty reference and supplier "S", the text
        // begins "Description = ?1 AND (Reference = '' OR Reference IS NULL) AND Supplier = ?2".
        if (key.isEmpty()) {
            where += QStringLiteral("(%1 = '' OR %1 IS NULL)").arg(column);
        } else {
            params << key;
            where += QStringLiteral("%1 = ?%2").arg(column).arg(params.size());
        }
    }
    bool held = false;
    base.ReadRows(QStringLiteral("SELECT Description, Reference, Familly, Supplier, UserDefinedField FROM Articles "
                                 "WHERE ") +
                      where,
                  params, [&](const db::RowView& row) {
                      // The SELECT names its columns in the order of the keys array, so column k
                      // faces key k here without kIndexOrder. One equal row is enough, and later
                      // rows cannot undo it. The keys passed in must already be trimmed, since
                      // only the stored side is trimmed here.
                      bool same = true;
                      for (int k = 0; k < 5 && same; ++k)
                          same = basic::Trim(row.Text(k)) == keys[size_t(k)];
                      held = held || same;
                  });
    return held;
}

// A number drawn from 1 to 9,999,999 that neither a group nor a group line of the base carries.
int32_t FreshGroupIndex(db::Database& base) {
    // Seeded once, at the first call, from the time of day; later calls go on with the same
    // sequence instead of starting it again, so groups written within the same millisecond do not
    // begin with the same draw.
    static QRandomGenerator generator(quint32(QTime::currentTime().msecsSinceStartOfDay()));
    for (;;) {
        const auto index = int32_t(std::lround(9999999.0 * generator.generateDouble() + 1.0));
        bool used = false;
        // Both tables are asked because a number left on group lines alone would attach those
        // lines to the new group. The number is not reserved by this search: it counts as taken
        // only once the group is written.
        base.ReadRows(QStringLiteral("SELECT 1 FROM Groups WHERE MasterGroupIndex = ?1 UNION ALL "
                                     "SELECT 1 FROM ArticlesInGroup WHERE AuxGroupIndex = ?1 LIMIT 1"),
                      {index}, [&](const db::RowView&) { used = true; });
        if (!used)
            return index;
    }
}

std::vector<TaskLine> ReadTaskLines(db::Database& quotation, const QString& task) {
    std::vector<TaskLine> lines;
    // Line 0 is the sheet's header, never a line of the group.
    quotation.ReadRows(
        QStringLiteral("SELECT LineNumber, TotalCost, Description, Reference, Familly, Supplier, UserDefinedField, "
                       "Quantity, DatabaseSource, CoeffOnPrice, CoeffOnTime, PricePerUnit, TimePerUnit, PriceOff, Unit, "
                       "LocalDouble, SupplyKind, TimeKind FROM Minute WHERE TaskIndex = ?1 AND LineNumber >= 1 AND "
                       "LineNumber < 10000 ORDER BY LineNumber"),
        {task}, [&](const db::RowView& row) {
            TaskLine line;
            line.number = int32_t(row.Number(0));
            line.totalCost = row.Number(1);
            // The fields are read by position: columns 2 to 6 fill keys 0 to 4, and quantity
            // follows at 7. A column inserted in the SELECT shifts every position after it, here
            // and below.
            for (int k = 0; k < 5; ++k)
                line.keys[size_t(k)] = row.Text(2 + k);
            line.quantity = row.Number(7);
            line.databaseSource = row.Text(8);
            line.coeffOnPrice = row.Number(9);
            line.coeffOnTime = row.Number(10);
            line.pricePerUnit = row.Number(11);
            line.timePerUnit = row.Number(12);
            line.priceOff = row.Number(13);
            line.unit = row.Text(14);
            line.currency = row.Number(15);
            line.supplyKind = row.Number(16);
            line.timeKind = row.Number(17);
            lines.push_back(std::move(line));
        });
    return lines;
}

// Gives an empty text when no quotation slot is current or the position lies outside the slot's
// codes. The number is cut to a whole position counted from 0: with the codes "eur" and "usd ", 1
// gives "USD".
QString CurrencyCode(double currency) {
    if (CurrentQuotationSlot < 0 || CurrentQuotationSlot >= ForMainOnly::QuotationSlotCount())
        return {};
    const QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
    const auto n = size_t(currency);
    return currency >= 0 && n < slot.CurrencyCodes.size() ? basic::Trim(slot.CurrencyCodes[n]).toUpper() : QString();
}

} // namespace GrpAutoBuildParts


// A batch still held at this point is not committed: its deleter rolls it back and closes the
// bases.
GrpAutoBuild::~GrpAutoBuild() = default;

// Returns the proposal's own result, except that a failed commit turns a success into a refusal.
// Under batching_ the batch is left open, and committing it falls to whoever moves the walk on.
int GrpAutoBuild::BuildGroupFromTask() {
    const int result = RecordProposal();
    // The commit is tried after a refused proposal too: the refused group has already been taken
    // back, so what is committed is the groups recorded before it, and the bases do not stay open
    // while the user corrects the boxes. Without a batch, CommitBatch does nothing and succeeds.
    if (!batching_ && !CommitBatch())
        return -1;
    return result;
}

bool GrpAutoBuild::OpenBatch() {
    // Held locally until everything has succeeded, so that each early return below closes whatever
    // was opened and batch_ stays null.
    auto bases = std::make_unique<GrpAutoBuildParts::OpenBases>();
    db::WorkspacePtr ws = db::DBEngine().DefaultWorkspace();
    // The article base is opened first: the workspace commits its files in the order they were
    // opened, and a group's articles must be there before the group that points to them.
    bool articlesOpened = false;
    try {
        bases->articles = ws->OpenDatabase(articleBaseFile_, true);
        bases->articleTable = bases->articles->OpenRecordset(QStringLiteral("Articles"), db::dbOpenTable);
        bases->currencyIsText = bases->articleTable->HasField(QStringLiteral("Currencies")) &&
                                bases->articleTable->Fields(QStringLiteral("Currencies")).Type() == db::dbText;
        // A failure here is only noted, and is told after the group base has been tried. When
        // neither base opens, the user therefore gets the message on the group base alone.
        articlesOpened = true;
    } catch (const basic::Error& e) {
        qCInfo(lcQuotewin) << "group base from tasks: the article base is not opened:" << e.Description();
    }
    try {
        bases->groups = ws->OpenDatabase(groupBaseFile_, true);
        bases->groupTable = bases->groups->OpenRecordset(QStringLiteral("Groups"), db::dbOpenTable);
    } catch (const basic::Error& e) {
        qCInfo(lcQuotewin) << "group base from tasks: the group base is not opened:" << e.Description();
        Refuse(BuildUpFields::T("La base de groupe n'est pas dans un format reconnu ou est incaccessible en écriture !"),
               ui::vbCritical);
        return false;
    }
    if (!articlesOpened) {
        Refuse(BuildUpFields::T("La base d'articles n'est pas dans un format reconnu ou est incaccessible en écriture !"),
               ui::vbCritical);
        return false;
    }
    // RecordProposal looks for duplicate references through this index, so a base without it is
    // refused before any transaction begins.
    if (!bases->groups->IndexExists(QStringLiteral("Groups"), QStringLiteral("IndexOnGroupReference")) ||
        bases->groupTable->FieldCount() < 5) {
        Refuse(BuildUpFields::T("La base de groupe sélectionnée est dans une version ancienne. Ouvrez là au préalable avec "
                                "le gestionnaire de groupe qui effectuera la conversion !"),
               ui::vbExclamation);
        return false;
    }
    if (bases->groups->TableExists(QStringLiteral("Kordanex"))) {
        Refuse(BuildUpFields::T("La base de groupe sélectionnée est une base Kordanex. Vous ne pouvez l'employer pour "
                                "construire une base marché !"),
               ui::vbExclamation);
        return false;
    }
    try {
        ws->BeginTrans();
        // Set only once BeginTrans has returned: if it throws, the count stays at 0 and the
        // destructor does not roll back a transaction that was never begun.
        bases->levels = 1;
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "group base from tasks: no transaction:" << e.Description();
        Refuse(BuildUpFields::T("Continuation impossible, vérifiez la place sur le disque !"), ui::vbCritical);
        return false;
    }
    // An empty bookmark tells LoseBatch that there is no position to go back to; it is cleared
    // first so that the position of an earlier batch cannot be used by mistake.
    batchStart_.bookmark.clear();
    if (db::Recordset* tasks = GrpAutoBuildParts::TasksOf(quotation_))
        try {
            batchStart_.bookmark = tasks->Bookmark();
        } catch (const basic::Error& e) {
            qCInfo(lcQuotewin) << "group base from tasks: the task has no bookmark:" << e.Description();
        }
    batchStart_.task = task_;
    // The proposal took its number from the counter, which then went on by one.
    batchStart_.referenceCounter = referenceCounter_ - 1;
    batchStart_.automaticReference = automaticReference_;
    batchStart_.boxes = {GroupNameText->Text(), Text1->Text(), Text2->Text(), Text3->Text()};
    batchGroups_ = 0;
    pendingPoints_.clear();
    batchClock_.start();
    // From here a non-null batch_ means that both bases are open and the outer level is begun. The
    // start of the batch is noted before this, so LoseBatch has a state to restore as soon as
    // there is a batch to lose.
    batch_.reset(bases.release());
    return true;
}

// Either limit is enough: 500 groups after 0.4 seconds, or 3 groups after 1.2 seconds. It has a
// meaning only while a batch is open, since OpenBatch starts the clock and a commit does not stop
// it.
bool GrpAutoBuild::BatchDue() const {
    return batchGroups_ >= 500 || batchClock_.elapsed() >= 1000;
}

bool GrpAutoBuild::CommitBatch() {
    if (!batch_)
        return true;
    try {
        // The count goes down after CommitTrans returns, so a commit that throws leaves its level
        // counted, and LoseBatch rolls it back through the destructor of OpenBases.
        for (; batch_->levels > 0; --batch_->levels)
            db::DBEngine().DefaultWorkspace()->CommitTrans();
    } catch (const basic::Error& e) {
        // A failed commit leaves its level open: the rollback takes back what is not final yet.
        qCWarning(lcQuotewin) << "group base from tasks: the groups are not committed:" << e.Number() << e.Description();
        LoseBatch();
        Refuse(BuildUpFields::T("Continuation impossible, vérifiez la place sur le disque !"), ui::vbCritical);
        return false;
    }
    // Both bases are closed before the quotation is touched, and its lines are pointed only after
    // the commit: they never name an article whose recording could still be rolled back.
    batch_.reset();
    // The list is taken out of the member first, so that the dialog already stands without a batch
    // or pending lines while the quotation is being changed.
    const auto points = std::move(pendingPoints_);
    pendingPoints_.clear();
    batchGroups_ = 0;
    for (const auto& [task, lines] : points)
        PointLinesToArticleBase(task, lines);
    return true;
}

// Only a count of exactly 1 is committed. At 2 a group is half written, for instance while
// AddArticleUnlessHeld waits for an answer, and committing then would make part of a group final.
bool GrpAutoBuild::CommitBetweenGroups() {
    return !batch_ || batch_->levels != 1 || CommitBatch();
}

// The rollback comes first, then the dialog is put back to match the bases: every group of the
// batch has to be proposed again, not just the one that failed. Callers must not use the batch, or
// any reference into it, after this call.
void GrpAutoBuild::LoseBatch() {
    batch_.reset();
    pendingPoints_.clear();
    batchGroups_ = 0;
    alwaysRecord_ = false;
    // Requests made before the loss are dropped too, as they would carry the walk past the
    // proposal just restored.
    nextRequested_ = false;
    stopRequested_ = false;
    task_ = batchStart_.task;
    // The restored proposal already holds its number, so the counter stands one further: if it was
    // 8 when the batch began, 7 was noted and 8 comes back.
    referenceCounter_ = batchStart_.referenceCounter + 1;
    automaticReference_ = batchStart_.automaticReference;
    GroupNameText->SetText(batchStart_.boxes[0]);
    Text1->SetText(batchStart_.boxes[1]);
    Text2->SetText(batchStart_.boxes[2]);
    Text3->SetText(batchStart_.boxes[3]);
    if (db::Recordset* tasks = GrpAutoBuildParts::TasksOf(quotation_); tasks && !batchStart_.bookmark.isEmpty())
        try {
            tasks->SetBookmark(batchStart_.bookmark);
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "group base from tasks: the walk cannot go back:" << e.Description();
        }
}

int GrpAutoBuild::RecordProposal() {
    const auto refuse = [this](const QString& text, int icon, QWidget* focus = nullptr) {
        Refuse(text, icon, focus);
        return -1;
    };
    // Name and reference are checked before OpenBatch, so an empty box is refused without opening
    // any base. If a batch is already open, the refusal leaves it as it is for the caller to
    // commit.
    const QString name = basic::Trim(GroupNameText->Text());
    const QString reference = basic::Trim(Text1->Text());
    if (name.isEmpty())
        return refuse(BuildUpFields::T("ATTENTION : Ce groupe ne comporte pas de libellé !"), ui::vbCritical, GroupNameText);
    if (reference.isEmpty())
        return refuse(BuildUpFields::T("ATTENTION : Ce groupe ne comporte pas de référence !"), ui::vbCritical, Text1);
    // Under "Toujours enregistrer" the batch opened for an earlier group is used again; OpenBatch
    // has already shown its own message when it fails.
    if (!batch_ && !OpenBatch())
        return -1;
    GrpAutoBuildParts::OpenBases& bases = *batch_;
    db::WorkspacePtr ws = db::DBEngine().DefaultWorkspace();
    const QString diskMessage = BuildUpFields::T("Continuation impossible, vérifiez la place sur le disque !");

    std::vector<GrpAutoBuildParts::TaskLine> lines;
    try {
        // A reference already there wins over a name already there.
        db::Recordset& groups = *bases.groupTable;
        groups.SetIndex(QStringLiteral("IndexOnGroupReference"));
        groups.Seek(QStringLiteral("="), reference);
        if (!groups.NoMatch())
            return refuse(BuildUpFields::T("Un groupe comportant la référence spécifiée existe déjà dans cette base.") +
                              QStringLiteral("\r") +
                              BuildUpFields::T("Donnez une autre référence ou employez des références génériques !"),
                          ui::vbExclamation);
        groups.SetIndex(QStringLiteral("IndexOnGroupName"));
        groups.Seek(QStringLiteral("="), name);
        if (!groups.NoMatch()) {
            // A skipped duplicate counts as a success: 0 is returned, nothing is written, and
            // neither the number of groups nor the pending lines change.
            if (ignoreDuplicateNames_)
                return 0;
            // The question lets events run: the groups recorded so far are committed first.
            if (!CommitBatch())
                return -1;
            // The commit has destroyed the objects that bases and groups refer to, so both answers
            // return without using them. Yes skips this group and later namesakes without asking;
            // No, the default, ends the automatic recording and stays on this proposal.
            if (ui::MsgBox(BuildUpFields::T("Un groupe comportant le nom spécifié existe déjà dans cette base.") +
                               QStringLiteral("\r") + BuildUpFields::T("Donnez un autre nom ou passez au groupe suivant !") +
                               QStringLiteral("\r\r") +
                               BuildUpFields::T("Souhaitez vous toujours ignorer les groupes en doublons ?"),
                           ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2) == ui::vbYes) {
                ignoreDuplicateNames_ = true;
                return 0;
            }
            alwaysRecord_ = false;
            return -1;
        }
        // Without an open quotation database the list stays empty, and the proposal is refused
        // below like a task that has no lines.
        if (quotation_.State().MinuteObjectDatabase)
            lines = GrpAutoBuildParts::ReadTaskLines(*quotation_.State().MinuteObjectDatabase, task_.index);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "group base from tasks: the bases or the lines are not read:" << e.Description();
        LoseBatch();
        return refuse(diskMessage, ui::vbCritical);
    }
    if (lines.empty())
        return refuse(BuildUpFields::T("Le groupe affiché ne comporte aucune ligne de minute. Il ne peut constituer un groupe !"),
                      ui::vbCritical);

    // The options are read once, before the loop: a question asked on the way lets events run, and
    // all the lines of a group must follow the same choices.
    const bool costedOnly = SSCheck3->Value() == ui::vbChecked;
    const bool keepOtherSources = Option1->Value(1);
    const bool pointLines = SSCheck2->Value() == ui::vbChecked;
    std::vector<GroupWriting::Row> rows;
    std::vector<int32_t> pointed;
    // The group's own level inside the batch: a refusal takes back this group alone.
    const auto dropGroup = [&](const QString& text) {
        // Taking back a group brings the count from 2 to 1 and leaves the earlier groups in the
        // batch. If the rollback itself fails, the state of the inner level is unknown, so the
        // whole batch is given up.
        try {
            ws->Rollback();
            --bases.levels;
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "group base from tasks: the group is not taken back:" << e.Description();
            LoseBatch();
            return refuse(diskMessage, ui::vbCritical);
        }
        return refuse(text, ui::vbCritical);
    };
    try {
        ws->BeginTrans();
        ++bases.levels;
        for (const GrpAutoBuildParts::TaskLine& line : lines) {
            if (!GroupFromTask::LineKept(line.totalCost, line.keys, costedOnly))
                continue;
            GroupWriting::Row row;
            bool blank = true;
            for (size_t k = 0; k < row.keys.size(); ++k) {
                row.keys[k] = basic::Trim(line.keys[k]);
                blank = blank && row.keys[k].isEmpty();
            }
            // One kept line without any key refuses the whole group, as nothing would link that
            // line to an article. Lines that LineKept leaves out are not tested, so a blank line
            // among them does no harm.
            if (blank)
                return dropGroup(BuildUpFields::T("Le groupe affiché comporte au moins un article chiffré qui n'a ni "
                                                  "description, ni référence, ni famille, ni champ utilisateur, ni "
                                                  "fabricant. Il ne pourra être enregistré !"));
            row.quantity = GroupFromTask::LineQuantity(line.quantity, task_.byTotal, task_.quantity);
            // No source means that the line goes to the chosen article base. This happens for
            // every line unless the option to keep other sources is on, and even then for a line
            // whose source gives no base.
            const auto source = keepOtherSources
                                    ? BaseData::ReadSourceBase(line.databaseSource, BaseData::BlankPath::AsNone)
                                    : std::nullopt;
            if (source) {
                row.path = source->pathNumber;
                // Cut to 40 characters before trimming, so a cut that falls just after a blank
                // leaves no blank at the end.
                row.database = basic::Trim(source->fileName.left(40));
            } else {
                row.path = articleBasePathNumber_;
                row.database = articleBaseName_;
                AddArticleUnlessHeld(bases, line);
                if (pointLines)
                    pointed.push_back(line.number);
            }
            rows.push_back(std::move(row));
        }
        // Reached when the task has lines but LineKept has turned all of them down; a task with no
        // lines at all was refused before the group's level was begun.
        if (rows.empty())
            return dropGroup(BuildUpFields::T("Le groupe affiché ne comporte pas d'articles potentiels dans sa minute. Il "
                                              "ne peut constituer un groupe !"));
        const GroupWriting::Group group{name, reference, basic::Trim(Text2->Text()),
                                        GroupFromTask::ReadPrice(Text3->Text())};
        GroupWriting::WriteGroup(*bases.groups, group, rows, std::nullopt, GrpAutoBuildParts::FreshGroupIndex);
        // Closes the group's inner level only, from 2 back to 1. The group becomes final when
        // CommitBatch commits the outer level, and until then LoseBatch can still take it back.
        ws->CommitTrans();
        --bases.levels;
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "group base from tasks: the group is not written:" << e.Number() << e.Description();
        // Whatever the engine has kept of the batch goes: the walk takes it up again from its start.
        LoseBatch();
        return refuse(diskMessage, ui::vbCritical);
    }
    // Reached only by a group written in full. The list may be empty, when no line is to be
    // pointed, and PointLinesToArticleBase then does nothing.
    pendingPoints_.emplace_back(task_.index, std::move(pointed));
    ++batchGroups_;
    return 0;
}

void GrpAutoBuild::AddArticleUnlessHeld(GrpAutoBuildParts::OpenBases& bases, const GrpAutoBuildParts::TaskLine& line) {
    db::Recordset& articles = *bases.articleTable;
    std::array<QString, 5> keys;
    for (size_t k = 0; k < keys.size(); ++k)
        keys[k] = basic::Trim(line.keys[k]);
    // An article already held is left untouched: its price, time and dates are not brought up to
    // date from the line, and no question on coefficients is asked for it.
    if (GrpAutoBuildParts::HoldsArticle(*bases.articles, keys))
        return;
    // Articles added without their prices have no price for a coefficient to change.
    if (!articlesWithoutPrices_ && GroupFromTask::AsksCoefficient(line.coeffOnPrice) && !priceCoefficientsAsked_) {
        // Marked as asked before the box opens. The answer is kept by the dialog, so it holds for
        // every later article, in this group and the following ones. The group's level is still
        // open while the box waits.
        priceCoefficientsAsked_ = true;
        applyPriceCoefficients_ =
            ui::MsgBox(BuildUpFields::T("Des coefficients de négociation ont été spécifiés sur des lignes de minutes. Ces données sont "
                         "propres aux devis et ne peuvent être stockées dans les bases d'articles !") +
                           QStringLiteral("\r\r") +
                           BuildUpFields::T("Souhaitez vous que les prix unitaires stockés en base tiennent compte des coefficients "
                             "de négociation ?"),
                       ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2) == ui::vbYes;
    }
    // Asked apart from the prices, and also when articles are added without prices, since the
    // answer concerns the work time.
    if (GroupFromTask::AsksCoefficient(line.coeffOnTime) && !timeCoefficientsAsked_) {
        timeCoefficientsAsked_ = true;
        applyTimeCoefficients_ =
            ui::MsgBox(BuildUpFields::T("Des coefficients sur temps ont été spécifiés sur des lignes de minutes. Ces données sont "
                         "propres aux devis et ne peuvent être stockées dans les bases d'articles !") +
                           QStringLiteral("\r\r") +
                           BuildUpFields::T("Souhaitez vous que les temps unitaires stockés en base tiennent compte des coefficients "
                             "sur temps ?"),
                       ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2) == ui::vbYes;
    }
    // The moment kept in openingTime_, not the current one, so that all the articles added under
    // it carry the same creation and change dates.
    const double now = basic::DateSerialFromDateTime(openingTime_);
    const std::pair<const char*, QVariant> fields[] = {
        {"Description", line.keys[0]},
        {"Reference", line.keys[1]},
        {"Familly", line.keys[2]},
        {"UserDefinedField", line.keys[4]},
        {"Supplier", line.keys[3]},
        {"Unit", line.unit},
        {"Currencies", bases.currencyIsText ? QVariant(GrpAutoBuildParts::CurrencyCode(line.currency)) : QVariant(line.currency)},
        {"SupplyKind", line.supplyKind},
        {"KindOfWork", line.timeKind},
        {"WorkTime", GroupFromTask::WithCoefficient(line.timePerUnit, line.coeffOnTime, applyTimeCoefficients_, 4)},
        {"HardPrice", GroupFromTask::WithCoefficient(line.pricePerUnit, line.coeffOnPrice, applyPriceCoefficients_, 2)},
        {"PriceOff", line.priceOff},
        {"BaseDate", now},
        {"AlterDate", now}};
    const QString rights = articlesWithoutPrices_ ? QStringLiteral("RWEP") : QStringLiteral("RW");
    articles.AddNew();
    try {
        for (const auto& [field, value] : fields) {
            const QString name = QLatin1String(field);
            // Under rights that keep the prices, the article comes without them, as agreed.
            if (articlesWithoutPrices_ && ArticleWriteGate::PriceFields().contains(name, Qt::CaseInsensitive))
                continue;
            // A column the article base does not have is passed over, and the article is added
            // with the remaining fields.
            if (articles.HasField(name))
                articles.Fields(name).SetValue(value);
        }
        // A refusal is turned into an error so that it takes the same way as an engine failure: a
        // group must not be kept with a line whose article is absent.
        if (!ArticleWriteGate::UpdateArticle(articles, rights, true))
            throw basic::Error(3027, ArticleWriteGate::PriceRefusalText());
    } catch (...) {
        // A record left in edit mode would hinder the next use of this table, so it is cancelled
        // before the error goes on to RecordProposal, which gives the batch up. The test is needed
        // because the update may have ended the edit already.
        if (articles.EditMode() != 0)
            articles.CancelUpdate();
        throw;
    }
}

// Runs once the groups are final, so a failure here is logged and does not refuse anything. An
// empty list or a closed quotation returns early and does not mark the quotation as modified.
void GrpAutoBuild::PointLinesToArticleBase(const QString& task, const std::vector<int32_t>& lines) {
    const db::DatabasePtr& quotation = quotation_.State().MinuteObjectDatabase;
    if (lines.empty() || !quotation)
        return;
    const QString source = BaseData::SourceBaseText(articleBasePathNumber_, articleBaseName_);
    try {
        db::Statement point(*quotation, QStringLiteral("UPDATE Minute SET DatabaseSource = ?1 WHERE TaskIndex = ?2 "
                                                       "AND LineNumber = ?3"));
        point.SetText(1, source);
        point.SetText(2, task);
        for (int32_t line : lines) {
            // Only the line number changes from one run to the next; the source and the task stay
            // bound from before the loop.
            point.SetInteger(3, line);
            point.Run();
        }
    } catch (const basic::Error& e) {
        // The group and its articles are kept; only the lines' source stays as it was.
        qCWarning(lcQuotewin) << "group base from tasks: the lines' source is not changed:" << e.Description();
    }
    // Reached after an error as well, because lines updated before it may already carry the new
    // source.
    quotation_.SetNeedToSave();
}
