// Finding a group line's article again in its source base: the data folder, the keys that
// recognise it, the newest issue of a downloaded base, the checks of a discount-coded base and its
// discount file, the seek, and the article's own calculation sheet.
#include "bases/groups/GroupSourceLookup.h"

#include "bases/Log.h"
#include "bases/articles/ArticleSheetFile.h"
#include "bases/articles/DiscountRule.h"
#include "bases/articles/Wendrix_ArticleNames.h"
#include "bases/files/ForMainOnly_DatedBases.h"
#include "bases/groups/ListGroupMatrix_Private.h"
#include "core/Globals.h"
#include "core/Wendrix_Fields.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"

#include <algorithm>
#include <cmath>

using namespace groupwindow;

namespace {

// The article fields of the keys, in the content sheet's order.
const char* const kKeyFields[5] = {"Description", "Reference", "Familly", "Supplier", "UserDefinedField"};
// The fields of an article that its record in the transfer file carries.
const QStringList kRecordFields = {
    QStringLiteral("Description"), QStringLiteral("Reference"),  QStringLiteral("Familly"),
    QStringLiteral("UserDefinedField"), QStringLiteral("Supplier"), QStringLiteral("Unit"),
    QStringLiteral("Currencies"), QStringLiteral("SupplyKind"), QStringLiteral("WorkTime"),
    QStringLiteral("KindOfWork"), QStringLiteral("HardPrice"), QStringLiteral("PriceOff"),
    QStringLiteral("BaseDate"), QStringLiteral("AlterDate"), QStringLiteral("SellingPriceForced")};
// These run parallel to kKeyFields: name i belongs to the index whose first field is key i.
// ChosenIndex returns a number that selects both a name here and a row of kIndexOrder, so the
// three tables must be reordered together.
const char* const kIndexNames[5] = {"IndexOnDescription", "IndexOnReference", "IndexOnFamilly", "IndexOnSupplier",
                                    "IndexOnUserDefinedKey"};
// The field order of each of the five article indexes.
const int kIndexOrder[5][5] = {
    {0, 1, 3, 2, 4}, // IndexOnDescription: Description, Reference, Supplier, Familly, UserDefinedField
    {1, 0, 3, 2, 4}, // IndexOnReference
    {2, 0, 1, 3, 4}, // IndexOnFamilly
    {3, 0, 1, 2, 4}, // IndexOnSupplier
    {4, 0, 1, 3, 2}, // IndexOnUserDefinedKey
};

// The range is tested before rounding: 9.6 gives folder 10, whereas 10.2 and 0.7 are out of range
// and fall back to folder 1. The result ends in a backslash, so callers can append a file name
// directly.
QString Folder(double path) {
    const int n = path >= 1 && path <= 10 ? int(std::lround(path)) : 1;
    QString folder = DataPaths[size_t(n)].trimmed();
    if (!folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('\\');
    return folder;
}

// Must follow the same rule as Folder. Locate takes the directory from one and the path number
// that decides on the web checks from the other, and the two have to agree.
int PathNumber(double path) {
    return path >= 1 && path <= 10 ? int(std::lround(path)) : 1;
}

} // namespace

// Names are compared without regard to case and the first match wins. A field the record did not
// carry gives an invalid QVariant rather than an error.
QVariant GroupSourceLookup::Result::Field(const char* name) const {
    const QLatin1String wanted(name);
    for (const auto& [field, value] : fields)
        if (field.compare(wanted, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

namespace {

// The reset stands outside the try, so the handle is let go even when Close fails. Destructors
// come through here, and a basic::Error leaving one of them would end the program.
template <typename Handle> void CloseQuietly(Handle& handle) {
    try {
        if (handle)
            handle->Close();
    } catch (const basic::Error&) {
    }
    handle.reset();
}

} // namespace

void GroupSourceBases::Close(Base& b) {
    // The statements and the read lock before their base.
    b.finders.reset();
    // The table goes before the base it was opened from.
    CloseQuietly(b.articles);
    CloseQuietly(b.base);
}

GroupSourceBases::~GroupSourceBases() {
    for (Base& b : bases_)
        Close(b);
}

// A hold exists only once FindPrepared has searched that base, hence the two tests. Releasing is
// temporary, as the next search calls Hold again.
void GroupSourceBases::ReleaseReads() {
    for (Base& b : bases_)
        if (b.finders && b.finders->hold)
            b.finders->hold->Release();
}

// Meant to be called often from a long walk: it does nothing until kEventsEveryMs has passed since
// the last time. The first call finds the timer not yet started and runs the events at once. The
// return value tells whether events did run, after which a caller can no longer count on unchanged
// state.
bool GroupSourceBases::LetEventsRun(bool withoutUserInput) {
    if (sinceEvents_.isValid() && sinceEvents_.elapsed() < kEventsEveryMs)
        return false;
    // Handlers may run for long or touch the same bases, so no read hold is kept across them.
    ReleaseReads();
    if (withoutUserInput)
        ui::DoEventsExceptUserInput();
    else
        ui::DoEvents();
    // Restarted after the handlers, so that their own running time does not use up the next
    // interval.
    sinceEvents_.start();
    return true;
}

GroupSourceLookup::GroupSourceLookup(const std::array<bool, 5>& recognise, bool checkMode,
                                     GroupSourceBases* kept)
    : recognise_(recognise), checkMode_(checkMode), kept_(kept) {}

GroupSourceLookup::~GroupSourceLookup() {
    Close();
}

// Two endings: a base that belongs to the kept list stays open there and only this object's
// references go, while a base of its own is really closed. The prepared statements are dropped
// first in both cases.
void GroupSourceLookup::ReleaseBase() {
    finders_.reset();
    if (kept_ && base_) {
        // The table handle is shared with the kept entry and keeps whichever index was last set on
        // it, so the entry has to learn its number. If it still said 0 while the table stood on
        // index 1, a later seek by description would skip SetIndex and search the references.
        for (GroupSourceBases::Base& b : kept_->bases_)
            if (b.base == base_)
                b.articlesIndex = articlesIndex_;
        articles_.reset();
        base_.reset();
        return;
    }
    CloseQuietly(articles_);
    CloseQuietly(base_);
}

// Clearing openPath_ makes the next Locate open and check its base again, even for the same file.
// Clearing discountFileOpen_ likewise makes CheckWebBase reopen the discount file.
void GroupSourceLookup::Close() {
    CloseQuietly(discountTable_);
    CloseQuietly(discountBase_);
    ReleaseBase();
    discountFileOpen_ = false;
    openPath_.clear();
    openFileName_.clear();
}

// The name is appended to a data folder, so anything that could lead elsewhere is refused:
// separators, a drive colon, and two dots in a row wherever they stand, even inside a name such as
// "a..b".
bool GroupSourceLookup::IsBareName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char(':')) && !name.contains(QStringLiteral(".."));
}

// Only a letter at the very start or straight after white space is raised: "2ND FLOOR-A.X" becomes
// "2nd Floor-a.x". The digit uses up the start of the first word, and the hyphen does not begin a
// new one.
QString GroupSourceLookup::ProperCase(const QString& text) {
    QString out = text.toLower();
    bool start = true;
    for (QChar& c : out) {
        if (start && c.isLetter())
            c = c.toUpper();
        start = c.isSpace();
    }
    return out;
}

// Only folders 9 and 10 with a name of dated shape are searched for a newer issue; any other name
// comes back untouched.
QString GroupSourceLookup::ResolveIssue(const QString& folder, int path, const QString& fileName) {
    if ((path != 9 && path != 10) || !ForMainOnly::HasDatedShape(fileName))
        return fileName;
    // A line saved with "~WEB" in place of its issue names its family only.
    QString probe = fileName.trimmed();
    // The brackets stay and just the four characters between them are exchanged, so "ABC[~WEB].x"
    // is searched as "ABC[0100].x". The last occurrence is the one replaced.
    const qsizetype web = probe.toUpper().lastIndexOf(QStringLiteral("[~WEB]"));
    if (web >= 0)
        probe.replace(web + 1, 4, QStringLiteral("0100"));
    // Getting the probe itself back means the search offered no other issue. The name is then
    // returned as the line saved it, so a probe made up from "~WEB" is not passed on as a file to
    // open.
    const QString newest = ForMainOnly::FindLatestDatedBase(folder + probe, probe);
    return newest == probe ? fileName : newest;
}

// The first key that is not blank decides, in the order description, reference, family, supplier.
// With only a reference and a family given the answer is 1. The user-defined index is the
// fallback, also when all keys are blank.
int GroupSourceLookup::ChosenIndex(const std::array<QString, 5>& keys) {
    for (int i = 0; i < 4; ++i)
        if (!keys[size_t(i)].trimmed().isEmpty())
            return i;
    return 4;
}

// The base stays open between calls, so consecutive lines from one base pay for the opening and
// its checks once. The order matters: the name is checked before it is joined to a folder, the
// issue is resolved before paths are compared, and the web checks come before the seek because
// they decide whether a discount is looked up.
GroupSourceLookup::Result GroupSourceLookup::Locate(const Request& request) {
    Result result;
    // Belongs to one line only; without this the text of an earlier line would be reported again.
    discountReport_.clear();
    result.pathNumber = PathNumber(request.path);
    const QString folder = Folder(request.path);
    const QString name = request.baseName.trimmed();
    const bool dated = ForMainOnly::HasDatedShape(name);
    std::array<QString, 5> keys;
    // A base with a dated name is recognised by its reference alone, whatever boxes were chosen in
    // recognise_. Keys not in use become empty, which SeekArticle reads as not given.
    for (size_t i = 0; i < 5; ++i) {
        const bool used = dated ? i == 1 : recognise_[i];
        keys[i] = used ? request.keys[i].trimmed() : QString();
    }
    if (!IsBareName(name)) {
        result.status = T("INVALIDE OU MANQUANT");
        result.report = T("Article invalide ou manquant");
        return result;
    }
    const QString chosen = ResolveIssue(folder, result.pathNumber, name);
    // Trimmed and in capitals, like the key OpenBase builds, so a change of case alone does not
    // reopen the base.
    const QString fullPath = (folder + chosen).trimmed().toUpper();
    if (fullPath != openPath_) {
        // OpenBase has already cleared openPath_, so after a failure the next line naming this
        // base tries again.
        if (!OpenBase(folder + chosen, result))
            return result;
        openFileName_ = chosen;
        // The checks of a downloaded base with discount codes, once per base and transfer.
        if (result.pathNumber == 9 && dated) {
            CheckWebBase(result);
            // Leaving before openPath_ is set means that a further call would repeat the opening
            // and the checks.
            if (result.outcome == Outcome::Abandon)
                return result;
        } else {
            // OpenBase set this flag from the field count alone. Outside folder 9, or without a
            // dated name, no discount file applies.
            usesDiscountFile_ = false;
        }
        openPath_ = fullPath;
    }
    result.openedFileName = ProperCase(openFileName_);
    result.forcedPriceBase = forcedPriceBase_;
    // Kept aside because the seek writes its own status and report over them. When the seek fails,
    // its text stands and only the webProblem flag remains from the check.
    const bool problem = result.webProblem;
    const QString problemStatus = result.status, problemReport = result.report;
    if (!SeekArticle(keys, result))
        return result;
    if (problem) {
        // The line is still sought and written; the question of the walk is asked once.
        result.outcome = Outcome::Unresolved;
        result.webProblem = true;
        result.status = problemStatus;
        result.report = problemReport;
    }
    return result;
}

// Leaves base_, articles_ and finders_ ready for SeekArticle and returns true, or fills in status
// and report and returns false. A kept base is taken over without touching the disk; a newly
// opened one joins the kept list only after it has proved readable and not empty.
bool GroupSourceLookup::OpenBase(const QString& path, Result& result) {
    ReleaseBase();
    openPath_.clear();
    const QString key = path.trimmed().toUpper();
    if (kept_) {
        std::vector<GroupSourceBases::Base>& kept = kept_->bases_;
        const auto it = std::find_if(kept.begin(), kept.end(),
                                     [&](const GroupSourceBases::Base& b) { return b.key == key; });
        if (it != kept.end()) {
            // Moves the hit to the front and shifts the others back by one: with A, B, C kept, a
            // hit on C gives C, A, B. The last entry is thus the one unused for longest, which is
            // the one dropped when the list is full.
            std::rotate(kept.begin(), it, it + 1);
            const GroupSourceBases::Base& b = kept.front();
            base_ = b.base;
            articles_ = b.articles;
            articlesIndex_ = b.articlesIndex;
            finders_ = b.finders;
            // SeekArticle compares this pointer by address alone. Left standing, it could match a
            // new recordset created at the same address and apply the field positions of the old
            // one.
            fieldsOf_ = nullptr;
            forcedPriceBase_ = b.forcedPriceBase;
            usesDiscountFile_ = b.fieldCount < 26;
            return true;
        }
    }
    try {
        // Nothing is written into a source base: read-only opening, which a read-only file or
        // folder allows too.
        base_ = Workspace()->OpenDatabase(path, false, true);
        articles_ = base_->OpenRecordset(QStringLiteral("Articles"), db::dbOpenTable);
        // No index has been set yet, so the first table seek must call SetIndex.
        articlesIndex_ = -1;
        fieldsOf_ = nullptr;
        const bool empty = articles_->BOF() && articles_->EOF_();
        const int fieldCount = articles_->FieldCount();
        // Both conditions count: exactly 25 fields, one of them SellingPriceForced.
        forcedPriceBase_ = fieldCount == 25 && articles_->HasField(QStringLiteral("SellingPriceForced"));
        if (empty) {
            articles_->Close();
            articles_.reset();
            result.status = T("BASE VIDE");
            result.report = T("La base est vide");
            base_->Close();
            base_.reset();
            return false;
        }
        // Fewer than 26 fields: an ordinary base or a downloaded one without price lists.
        usesDiscountFile_ = fieldCount < 26;
        // Collects the names as the table spells them, in table order, for the SELECT that
        // FindPrepared builds. The sheet column is only noted, since its content is not wanted
        // there.
        finders_ = std::make_shared<GroupSourceFinders>();
        for (int i = 0; i < fieldCount; ++i) {
            const QString& field = articles_->Fields(i).Name();
            if (field.compare(QLatin1String("SpreadSheet"), Qt::CaseInsensitive) == 0)
                finders_->hasSheet = true;
            else if (kRecordFields.contains(field, Qt::CaseInsensitive))
                finders_->fields << field;
        }
        if (kept_) {
            std::vector<GroupSourceBases::Base>& kept = kept_->bases_;
            // Makes room before the insertion, so the list does not grow past kMostKept.
            if (kept.size() >= GroupSourceBases::kMostKept) {
                GroupSourceBases::Close(kept.back());
                kept.pop_back();
            }
            kept.insert(kept.begin(), GroupSourceBases::Base{key, base_, articles_, -1, fieldCount,
                                                             forcedPriceBase_, finders_});
        }
        return true;
    } catch (const basic::Error& e) {
        qCInfo(lcBases) << "group line: source base not opened:" << path << e.what();
        base_.reset();
        result.status = T("INVALIDE OU MANQUANT");
        result.report = T("Article invalide ou manquant");
        return false;
    }
}

// Works on the flag OpenBase left. A base with 26 fields or more, or with no usable header, passes
// as ordinary with the discount file off. A wrong type, unknown supplier or mismatched name sets
// webProblem but lets the line go on; a discount file that is missing or unreadable gives Abandon.
void GroupSourceLookup::CheckWebBase(Result& result) {
    // Read and switched off at once, so that each early return below leaves the discount file
    // unused.
    const bool fewFields = usesDiscountFile_;
    usesDiscountFile_ = false;
    if (!fewFields)
        return;
    QString type, code, ownName;
    try {
        const db::RecordsetPtr header = base_->OpenRecordset(QStringLiteral("Header"), db::dbOpenTable);
        if (header->BOF() && header->EOF_()) {
            header->Close();
            return;
        }
        header->MoveFirst();
        type = TextOf(header->Fields(QStringLiteral("DatabaseType")).Value()).toUpper();
        code = TextOf(header->Fields(QStringLiteral("SupplierCode")).Value()).trimmed().toUpper();
        ownName = TextOf(header->Fields(QStringLiteral("DatabaseName")).Value()).trimmed().toUpper();
        header->Close();
    } catch (const basic::Error&) {
        // No header: an ordinary base.
        return;
    }
    if (!type.contains(QStringLiteral("CODE REMISE"))) {
        result.webProblem = true;
        result.status = T("CHEMIN INCORRECT");
        result.report = T("Le chemin est incorrect");
        return;
    }
    if (DiscountRule::DiscountFilePath().isEmpty()) {
        result.outcome = Outcome::Abandon;
        result.status = T("REMISES INTROUVABLES");
        result.report = T("Le fichier remises.rem ou la table de remises est introuvable");
        return;
    }
    // Taken before the test of the open file: the discount file can still be open from an earlier
    // base, but the code belongs to this one.
    supplierCode_ = code;
    usesDiscountFile_ = true;
    if (discountFileOpen_)
        return;
    try {
        discountBase_ = Workspace()->OpenDatabase(DiscountRule::DiscountFilePath(), false, true);
        db::RecordsetPtr header = discountBase_->OpenRecordset(QStringLiteral("Header"), db::dbOpenTable);
        header->SetIndex(QStringLiteral("FABIndex"));
        header->Seek(QStringLiteral("="), code);
        if (header->NoMatch()) {
            // In check mode nothing may stop the walk with a dialog; the status and report carry
            // the message instead.
            if (!checkMode_)
                ui::MsgBox(T("Le code fabricant : ") + code + T(" est introuvable dans la table des remises."),
                           ui::vbCritical);
            result.webProblem = true;
            result.status = T("CODE FAB INTROUVABLE");
            result.report = T("Code fabricant introuvable");
        } else if (TextOf(header->Fields(QStringLiteral("DatabaseName")).Value()).trimmed().toUpper() != ownName) {
            // The discount file's entry for this supplier names a different database from the
            // base's own header. As with the unknown code, the table is still opened below, so the
            // line can be sought and its discount looked up.
            result.webProblem = true;
            result.status = T("MAUVAISE DATE REMISES");
            result.report = T("La date d'actualisation des remises associée ne correspond pas");
        }
        header->Close();
        discountTable_ = discountBase_->OpenRecordset(QStringLiteral("remises"), db::dbOpenTable);
        discountTable_->SetIndex(QStringLiteral("MainIndex"));
        discountFileOpen_ = true;
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "group line: discount file not read:" << e.what();
        // Undoes a half-finished opening, so that no later line looks up a discount in a table
        // that is not there. A webProblem noted before the failure is withdrawn, as Abandon
        // replaces it.
        discountTable_.reset();
        discountBase_.reset();
        discountFileOpen_ = false;
        usesDiscountFile_ = false;
        result.webProblem = false;
        result.outcome = Outcome::Abandon;
        result.status = T("REMISES INACCESSIBLES");
        result.report = T("Fichier remises inaccessible");
    }
}

// Tries up to three routes, quickest first: the prepared statement, the table's own seek, and an
// SQL query for keys that do not lead an index. On success the fields are filled, with the sheet's
// results or the file's discount where they apply; on failure outcome, status and report say why.
bool GroupSourceLookup::SeekArticle(const std::array<QString, 5>& keys, Result& result) {
    const int index = ChosenIndex(keys);
    // The keys that are given, compared without regard to case (the text columns' collation),
    // in the order of the chosen index; the first such record is the article. When the given
    // keys lead the index, its seek is that very query; otherwise the query is made.
    QStringList where, order;
    QVariantList params, prefix;
    // Example with index 0, whose order is description, reference, supplier: description and
    // reference given make prefix and params both 2 long, so a seek will do. Description and
    // supplier leave a gap at the reference; the supplier then empties prefix, 0 against 2, and
    // the query is used.
    bool leading = true;
    for (int k = 0; k < 5; ++k) {
        const int f = kIndexOrder[index][k];
        const QString field = QString::fromLatin1(kKeyFields[f]);
        order << field;
        if (!keys[size_t(f)].isEmpty()) {
            where << field + QStringLiteral(" = ?");
            params << keys[size_t(f)];
            if (leading)
                prefix << keys[size_t(f)];
            else
                prefix.clear();
        } else {
            leading = false;
        }
    }
    const bool bySeek = !params.isEmpty() && prefix.size() == params.size() && articles_;
    const auto notFound = [&] {
        result.outcome = Outcome::Unresolved;
        result.status = T("ARTICLE INTROUVABLE");
        result.report = T("Article introuvable");
        return false;
    };
    try {
        if (bySeek) {
            // Three answers: true or false settles the search, while no value means the statement
            // could not serve and the table seek below has to do it.
            if (const std::optional<bool> found = FindPrepared(index, prefix, result)) {
                if (!*found)
                    return notFound();
                result.outcome = Outcome::Found;
                result.status = T("Ok ! article trouvé");
                if (usesDiscountFile_ && discountFileOpen_)
                    LookUpFileDiscount(result);
                return true;
            }
        }
        db::RecordsetPtr query;
        db::Recordset* rs = nullptr;
        if (bySeek) {
            if (articlesIndex_ != index) {
                articles_->SetIndex(QString::fromLatin1(kIndexNames[index]));
                articlesIndex_ = index;
            }
            articles_->Seek(QStringLiteral("="), prefix);
            if (articles_->NoMatch())
                return notFound();
            rs = articles_.get();
        } else {
            QString sql = QStringLiteral("SELECT * FROM Articles");
            if (!where.isEmpty())
                sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
            sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", ")) + QStringLiteral(" LIMIT 1");
            query = base_->OpenRecordset(sql, db::dbOpenSnapshot, params);
            if (query->EOF_()) {
                query->Close();
                return notFound();
            }
            rs = query.get();
        }
        // The fields a record carries, found once per recordset.
        if (rs != fieldsOf_) {
            fieldsOf_ = rs;
            ordinals_.clear();
            sheetOrdinal_ = -1;
            for (int i = 0; i < rs->FieldCount(); ++i) {
                const QString& name = rs->Fields(i).Name();
                if (name.compare(QLatin1String("SpreadSheet"), Qt::CaseInsensitive) == 0)
                    sheetOrdinal_ = i;
                else if (kRecordFields.contains(name, Qt::CaseInsensitive))
                    ordinals_.emplace_back(i, name);
            }
        }
        // Filled before the sheet is evaluated and before the discount lookup, which reads the
        // family out of these fields.
        result.fields.reserve(ordinals_.size());
        for (const auto& [ordinal, name] : ordinals_)
            result.fields.emplace_back(name, rs->Fields(ordinal).Value());
        result.outcome = Outcome::Found;
        result.status = T("Ok ! article trouvé");
        // An empty sheet column counts as no sheet, and the article is then used with its stored
        // values.
        const bool hasSheet = sheetOrdinal_ >= 0 && rs->Fields(sheetOrdinal_).FieldSize() > 0;
        const bool evaluated = !hasSheet || EvaluateCalcSheet(*rs, result);
        if (query) {
            query->Close();
            // The query's recordset ends with this function, so its address must not stay behind
            // as the owner of the cached positions.
            fieldsOf_ = nullptr;
        }
        if (!evaluated)
            return false;
    } catch (const basic::Error& e) {
        qCInfo(lcBases) << "group line: article not sought:" << e.what();
        return notFound();
    }
    // A calculated article brings its own discount, so the discount file is asked only for the
    // others.
    if (!result.fromCalcSheet && usesDiscountFile_ && discountFileOpen_)
        LookUpFileDiscount(result);
    return true;
}

// Gives no value when there is nothing to prepare on, when the index has fewer fields than keys
// were given, or when the article found has a calculation sheet, which needs the full record from
// the table.
std::optional<bool> GroupSourceLookup::FindPrepared(int index, const QVariantList& prefix, Result& result) {
    if (!finders_ || !base_)
        return std::nullopt;
    GroupSourceFinders& f = *finders_;
    // One statement per index and number of keys: index 2 with two keys uses slot 18. There are at
    // most five keys, so the step of 8 keeps the slots of different indexes apart.
    std::unique_ptr<db::Statement>& statement = f.statements[index * 8 + int(prefix.size())];
    if (!statement) {
        // The order of the index the table's seek walks, its first keys those given, and the
        // first such record as the seek lands on it.
        const QStringList order = base_->TableDefs()[QStringLiteral("Articles")]
                                      ->Indexes()[QString::fromLatin1(kIndexNames[index])]
                                      .FieldNames();
        if (order.size() < prefix.size())
            return std::nullopt;
        QStringList fields, where, sort;
        for (const QString& field : f.fields)
            fields << QLatin1Char('"') + field + QLatin1Char('"');
        // Asks for the sheet's length, so its content is not fetched. A constant 0 stands in when
        // the column is absent, which keeps this value at the position straight after the fields,
        // where the reader expects it.
        fields << (f.hasSheet ? QStringLiteral("length(\"SpreadSheet\")") : QStringLiteral("0"));
        for (qsizetype k = 0; k < order.size(); ++k) {
            const QString field = QLatin1Char('"') + order[k] + QLatin1Char('"');
            if (k < prefix.size())
                where << field + QStringLiteral(" = ?%1").arg(k + 1);
            sort << field;
        }
        // Settles ties between records that are alike in all the index fields.
        sort << QStringLiteral("\"_rid\"");
        statement = std::make_unique<db::Statement>(
            *base_, QStringLiteral("SELECT ") + fields.join(QLatin1Char(',')) +
                        QStringLiteral(" FROM \"Articles\" WHERE ") + where.join(QStringLiteral(" AND ")) +
                        QStringLiteral(" ORDER BY ") + sort.join(QLatin1Char(',')) +
                        QStringLiteral(" LIMIT 1"));
    }
    // The statement is reused from line to line, so each parameter is bound anew; positions count
    // from 1.
    for (qsizetype k = 0; k < prefix.size(); ++k)
        statement->SetText(int(k) + 1, prefix[k].toString());
    // Only kept bases are held for reading between searches. Hold is called each time because
    // ReleaseReads may have let go in the meantime.
    if (kept_) {
        if (!f.hold)
            f.hold = std::make_unique<db::ReadHold>(*base_);
        f.hold->Hold();
    }
    bool found = false;
    bool sheet = false;
    statement->Read([&](const db::RowView& row) {
        found = true;
        const int count = int(f.fields.size());
        sheet = row.Number(count) > 0;
        // With a sheet present the fields are left alone: the table route appends them itself, and
        // filling them here too would list each one twice.
        if (!sheet) {
            result.fields.reserve(size_t(count));
            for (int i = 0; i < count; ++i)
                result.fields.emplace_back(f.fields[i], row.Value(i));
        }
        return false;
    });
    if (sheet)
        return std::nullopt;
    return found;
}

bool GroupSourceLookup::EvaluateCalcSheet(const db::Recordset& article, Result& result) {
    // Created at the first article with a sheet and reused for the later ones.
    if (!calcBook_)
        calcBook_ = std::make_unique<sheet::Workbook>();
    const auto results = ArticleSheetFile::Evaluate(*calcBook_, const_cast<db::Recordset&>(article));
    if (!results) {
        result.outcome = Outcome::Unresolved;
        result.status = T("ERREUR / CALC. ETENDU");
        result.report = T("Erreur du calcul calcul étendu de l'article");
        return false;
    }
    // Tells SeekArticle to leave the discount file aside.
    result.fromCalcSheet = true;
    result.calcPrice = results->price;
    result.calcDiscount = results->discount;
    result.calcTime = results->time;
    return true;
}

// Needs the discount table open and result.fields already filled, as the family is read from
// there; both callers test the flags first.
void GroupSourceLookup::LookUpFileDiscount(Result& result) {
    result.discountFromFile = true;
    const DiscountRule::Result found = DiscountRule::Look(*discountTable_, supplierCode_, result.Field("Familly"));
    result.fileDiscount = found.discount;
    // The discount has been stored by now whatever the outcome; from here on it is only a matter
    // of warning the user.
    if (found.outcome == DiscountRule::Outcome::Found || stopDiscountWarnings_)
        return;
    if (checkMode_) {
        discountReport_ = T("Remise non spécifiée dans les fichier remises.rem");
        return;
    }
    const int answer = ui::MsgBox(T("La remise de l'article courant n'est pas présente dans le fichier 'Remises.rem'") +
                                      kCrLf + T("L'article va être importé avec une remise zéro.") + kCrLf + kCrLf +
                                      T("Voulez vous continuer à être averti de ce type d'erreurs jusqu'à la fin "
                                        "de l'import du groupe ?"),
                                  ui::vbYesNo | ui::vbCritical);
    // From then on each missing discount ends at the test above, in silence.
    if (answer == ui::vbNo)
        stopDiscountWarnings_ = true;
}
