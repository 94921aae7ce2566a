/*
 * Opens an article base for writing, sorts a refusal into its kinds and writes single articles
 * into it. OpenArticleBase hands back the open base or a refusal with nothing left open. A
 * CommandWrites object holds the outer transaction of a command, and WriteArticle nests its own
 * inside it, so one failed article is undone alone. Steps that depend on the articles wait in
 * CommandWrites until its commit has succeeded.
 */
#include "quotewin/basedata/ArticleBaseWrite.h"

#include "bases/articles/ArticleWriteGate.h"
#include "bases/files/Temporary.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "platform/db/Recordset.h"
#include "platform/fs/Path.h"
#include "platform/ui/MsgBox.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/BuildUpFields.h"

#include <QFileInfo>

using BuildUpFields::T;

namespace BaseData {

namespace {

bool HeldByAnother(int number) {
    switch (number) {
    case db::err::FileInUse:
    case db::err::OpenedByOtherUser:
    case db::err::CannotLock:
    case db::err::Locked:
    case db::err::LockedByUser:
    case 70:
        return true;
    default:
        return false;
    }
}

bool Writable(const QString& path) {
    try {
        const QFileInfo file(fs::ToNative(path));
        // The folder counts as well as the file: a writable file in a read-only folder gives
        // false, and so does a file that does not exist.
        return file.isWritable() && QFileInfo(file.absolutePath()).isWritable();
    } catch (const basic::Error&) {
        return false;
    }
}

} // namespace

// The cursor goes before the database it was opened on. Null pointers are accepted, so a
// half-opened base can be closed too.
void OpenedArticleBase::Close() {
    quotewin::CloseQuietly(articles);
    quotewin::CloseQuietly(base);
}

OpenedArticleBase OpenArticleBase(const QString& path) {
    OpenedArticleBase opened;
    try {
        opened.base = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
        opened.articles = opened.base->OpenRecordset(QStringLiteral("Articles"), db::dbOpenTable);
    } catch (const basic::Error& e) {
        qCInfo(lcQuotewin) << "article base not opened for writing:" << path << e.Description();
        // The base may be open already when its Articles table fails, so both are let go here.
        opened.Close();
        // The lock test comes first, so a base held by another program is reported as in use even
        // when its folder is read-only too.
        opened.refusal = HeldByAnother(e.Number())                                         ? OpenRefusal::InUse
                         : e.Number() == db::err::CannotOpenForWriting || !Writable(path) ? OpenRefusal::NoWriteRights
                                                                                          : OpenRefusal::Unrecognised;
        return opened;
    }
    // An opening that succeeds does not prove that writing will, so the rights are checked again
    // on the open base.
    if (!opened.base->Updatable() || !Writable(path)) {
        opened.Close();
        opened.refusal = OpenRefusal::NoWriteRights;
        return opened;
    }
    db::Recordset& a = *opened.articles;
    opened.fieldCount = a.FieldCount();
    // The count is tested first, so the first two fields exist when their sizes are read. Sizes of
    // 250 and 50 pass; 249 or 49 marks the old format.
    opened.oldFormat = opened.fieldCount < 2 || a.Fields(0).Size() < 250 || a.Fields(1).Size() < 50;
    opened.currencyIsText = a.HasField(QStringLiteral("Currencies")) &&
                            a.Fields(QStringLiteral("Currencies")).Type() == db::dbText;
    opened.hasSpreadSheet = a.HasField(QStringLiteral("SpreadSheet"));
    return opened;
}

bool HeaderReadable(db::Database& base) {
    try {
        db::RecordsetPtr header = base.OpenRecordset(QStringLiteral("Header"), db::dbOpenTable);
        // Both ends at once mean an empty table, where there is no record to move to. Such a
        // header still counts as readable.
        if (!(header->BOF() && header->EOF_()))
            header->MoveFirst();
        header->Close();
        return true;
    } catch (const basic::Error& e) {
        qCInfo(lcQuotewin) << "web base without a readable header:" << e.Description();
        return false;
    }
}

// Reads the current record, so the search must have left the recordset on the article in question.
bool HasExtendedCalculation(OpenedArticleBase& opened) {
    if (!opened.hasSpreadSheet)
        return false;
    const QVariant sheet = opened.articles->Fields(QStringLiteral("SpreadSheet")).Value();
    return !sheet.isNull() && !sheet.toByteArray().isEmpty();
}

CommandWrites::CommandWrites() : ws_(db::DBEngine().DefaultWorkspace()) {
    ws_->BeginTrans();
    open_ = true;
}

// Commits when the command ended without calling Finish. After an explicit Finish this finds
// nothing open and stays silent, so whoever called it has to report the refusal.
CommandWrites::~CommandWrites() {
    if (const std::optional<basic::Error> refused = Finish())
        ui::MsgBox(NotCommittedText(*refused), ui::vbCritical);
}

void CommandWrites::AfterCommit(std::function<void()> step) {
    afterCommit_.push_back(std::move(step));
}

std::optional<basic::Error> CommandWrites::Finish() {
    if (!open_)
        return std::nullopt;
    // Cleared before the commit, so a second call does nothing even if the commit or a later step
    // fails.
    open_ = false;
    // Taken out of the member first: after a refused commit they are dropped with this local and
    // cannot run later.
    std::vector<std::function<void()>> steps = std::move(afterCommit_);
    afterCommit_.clear();
    try {
        ws_->CommitTrans();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "data command: the articles were not committed:" << e.Description();
        try {
            ws_->Rollback();
        } catch (const basic::Error& again) {
            qCWarning(lcQuotewin) << "data command: the rollback failed too:" << again.Description();
        }
        // The commit's own error is returned; a rollback that fails as well is only logged.
        return e;
    }
    for (const std::function<void()>& step : steps)
        step();
    return std::nullopt;
}

QString NotCommittedText(const basic::Error& e) {
    return T("Les articles n'ont pu être enregistrés dans la base : ") + e.Description();
}

void WriteArticle(OpenedArticleBase& opened, bool found, bool editInPlace, const QString& rights,
                  const std::vector<MappedField>& fields, const std::function<void(const QString& field)>& tooLong) {
    db::Recordset& articles = *opened.articles;
    db::WorkspacePtr ws = db::DBEngine().DefaultWorkspace();
    // Opens a level inside the command's transaction when CommandWrites is active, so the rollback
    // below takes back this article only.
    ws->BeginTrans();
    try {
        if (found && editInPlace) {
            articles.Edit();
        } else {
            // Replacing deletes the old record and adds a new one. A refused delete throws inside
            // the try, so it is rolled back like any other failure.
            if (found && !ArticleWriteGate::DeleteArticle(articles, rights, true))
                throw basic::Error(3027, T("L'article ne peut être remplacé dans cette base."));
            articles.AddNew();
        }
        for (const MappedField& f : fields) {
            db::Field& field = articles.Fields(f.field);
            QVariant value = f.value;
            const bool key = f.field == QLatin1String("Reference") || f.field == QLatin1String("Description");
            // With a field of 50 characters, a Reference of 62 is announced through tooLong and
            // stored as its first 50. Only these two fields are cut; other values go to the engine
            // whole.
            if (key && field.Type() == db::dbText && value.toString().size() > field.Size()) {
                if (tooLong)
                    tooLong(f.field);
                value = value.toString().left(field.Size());
            }
            try {
                field.SetValue(value);
            } catch (const basic::Error& e) {
                // Keeps the engine's number and adds the field's name, which the message would
                // otherwise lack.
                throw basic::Error(e.Number(), T("Le champ ") + f.field + T(" refuse la valeur de la ligne.") +
                                                   QStringLiteral(" ") + e.Description());
            }
        }
        if (!ArticleWriteGate::UpdateArticle(articles, rights, true))
            throw basic::Error(3027, ArticleWriteGate::PriceRefusalText());
        ws->CommitTrans();
    } catch (...) {
        // The pending edit is dropped before the rollback, so the recordset is not left in edit
        // mode. The original error then goes on to the caller.
        if (articles.EditMode() != 0)
            articles.CancelUpdate();
        ws->Rollback();
        throw;
    }
}

Currency CurrencyOf(const OpenedArticleBase& opened, const LineValues& line) {
    Currency c{opened.currencyIsText, QString()};
    // A base that keeps numbers needs no code. A text base without a valid quotation slot gets an
    // empty one.
    if (!c.asText || CurrentQuotationSlot < 0 || CurrentQuotationSlot >= ForMainOnly::QuotationSlotCount())
        return c;
    const auto n = size_t(line.currency);
    const QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
    // The index is checked at both ends: with two codes, currency 2 leaves the code empty.
    if (line.currency >= 0 && n < slot.CurrencyCodes.size())
        c.code = slot.CurrencyCodes[n].trimmed().toUpper();
    return c;
}

QString ArticleLines(const LineValues& line, const QString& userFieldHeading) {
    const QString cr = QStringLiteral("\r");
    return T("Description : ") + line.keys[KeyDescription] + cr + T("Référence : ") + line.keys[KeyReference] + cr +
           T("Famille : ") + line.keys[KeyFamily] + cr + T("Fabricant : ") + line.keys[KeySupplier] + cr +
           userFieldHeading + QStringLiteral(" : ") + line.keys[KeyUserField];
}

} // namespace BaseData
