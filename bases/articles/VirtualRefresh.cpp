/*
 * Brings the copy of an article held in a virtual base up to date from the base it came from, and
 * builds its transfer block. For each article, Refresh finds the source base and its newest issue,
 * opens or resumes it, searches the record, works out price, time and discount, compares, and
 * writes if the mode, the rights and the user allow it. Block then relies on what that Refresh
 * left in the run: the source record, price_, time_, discount_ and copyCurrent_. Writes gather in
 * one transaction, which is committed before a question or a problem. Sources are parked between
 * articles and handed to the next run by Close.
 */
#include "bases/articles/VirtualRefresh.h"

#include "bases/Log.h"
#include "bases/articles/ArticleSheetFile.h"
#include "bases/articles/ArticleWriteGate.h"
#include "bases/articles/DiscountRule.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "bases/articles/Wendrix_ArticleNames.h"
#include "bases/files/ForMainOnly_DatedBases.h"
#include "bases/files/KeptOpen.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "core/Wendrix_Fields.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/DBEngine.h"
#include "platform/db/DbError.h"
#include "platform/db/Values.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

using namespace ListArtMatrixTables;

namespace VirtualRefresh {

namespace {

// The upper bound for a price or time taken from a calculation sheet.
constexpr double kMaxFigure = 99999999999999.0;
// Records tried in each direction by the match walk, the starting record included: 100 neighbours
// on either side.
constexpr int kWalk = 101;
// Written as the source name of a copy that names none; Refresh treats it just like an empty name.
const QString kPlaceholder = QStringLiteral("X-X-X-X-X.zxb");

db::WorkspacePtr Workspace() {
    return TheWorkspace ? TheWorkspace : db::DBEngine().DefaultWorkspace();
}

// Where a field stands in a recordset the refresh reads, remembered: an article reads some eighty
// fields, and a lookup by name walks the table's fields. A remembered place is checked against the
// field's name, so a recordset made anew where an old one was is looked up afresh; a missing field
// is looked for each time.
int PlaceOf(db::Recordset& rs, const char* field) {
    using Key = std::pair<const void*, const char*>;
    struct Hash {
        size_t operator()(const Key& k) const {
            return std::hash<const void*>()(k.first) * 31 ^ std::hash<const void*>()(k.second);
        }
    };
    // Shared by all runs. The key holds two addresses, the recordset's and the field literal's, so
    // one name written in two places may take two entries, which costs only a second lookup.
    static std::unordered_map<Key, int, Hash> places;
    const Key key{&rs, field};
    const QLatin1StringView name(field);
    if (const auto it = places.find(key); it != places.end() && it->second < rs.FieldCount() &&
                                          rs.Fields(it->second).Name().compare(name, Qt::CaseInsensitive) == 0)
        return it->second;
    // Recordsets come and go while their addresses stay as keys: the table is emptied when it
    // grows too large, and places are then simply found again.
    if (places.size() > 4096)
        places.clear();
    for (int i = 0; i < rs.FieldCount(); ++i)
        if (rs.Fields(i).Name().compare(name, Qt::CaseInsensitive) == 0)
            return places[key] = i;
    return -1;
}

// A field the table does not have reads as an invalid value, which the callers take for a missing
// one. Bases without the newer fields can thus be read by the same code.
QVariant ValueOf(db::Recordset& rs, const char* field) {
    const int place = PlaceOf(rs, field);
    return place < 0 ? QVariant() : rs.Fields(place).Value();
}

QString Key(db::Recordset& rs, const char* field) {
    return TextOf(ValueOf(rs, field)).trimmed();
}

bool Empty(const QVariant& v) {
    return v.isNull() || !v.isValid() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// Goes by the stored type alone: a text made of digits is not numeric here.
bool Numeric(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Two stored values alike: no value on both sides, the same number (a missing number counts as
// 0, as every reader takes it), or the same text.
bool Same(const QVariant& a, const QVariant& b) {
    if (Empty(a) && Empty(b))
        return true;
    // Exactly one side is missing here. A missing value equals 0 but not 5, and not a text, even
    // "0".
    if (Empty(a) || Empty(b)) {
        const QVariant& other = Empty(a) ? b : a;
        return Numeric(other) && other.toDouble() == 0;
    }
    // A number and a text are compared as numbers when both convert, so 12 equals "12"; otherwise
    // the comparison falls through to the text.
    if (Numeric(a) || Numeric(b)) {
        bool okA = false, okB = false;
        const double x = a.toDouble(&okA), y = b.toDouble(&okB);
        if (okA && okB)
            return x == y;
    }
    // Compared through the day serials of the transfer file, so that a date and a date-time at
    // midnight of that day are equal.
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime)
        return TransferFile::Date(a) == TransferFile::Date(b);
    return a.toString() == b.toString();
}

// A field's value as good as written already: the same stored value, not merely alike as Same
// judges (an empty text is not a missing one, 0 is not Null).
bool Unchanged(const QVariant& stored, const QVariant& value) {
    if (db::IsNull(stored) || db::IsNull(value))
        return db::IsNull(stored) && db::IsNull(value);
    if (stored.typeId() == value.typeId())
        return stored == value;
    // The types may differ while the number is the same: an integer 3 and a double 3.0 need no
    // write.
    return Numeric(stored) && Numeric(value) && stored.toDouble() == value.toDouble();
}

// The currency as a code: an old base's line number read through the table.
QVariant CurrencyAsCode(const QVariant& v) {
    // A code is returned as it is, and a number outside the table stays a number.
    if (!Numeric(v))
        return v;
    const std::optional<QString> code = CurrencyCode(v.toInt());
    return code ? QVariant(*code) : v;
}

bool IsDatedName(const QString& name) {
    return ForMainOnly::ParseDatedBaseName(name).has_value();
}

QString Upper(const QString& s) {
    return s.trimmed().toUpper();
}

// Closes and empties the pointer even when closing fails, so that one broken base does not stop
// the others from being let go.
template <class P> void CloseQuietly(P& p) {
    if (!p)
        return;
    try {
        p->Close();
    } catch (const basic::Error&) {
    }
    p.reset();
}

// The name under which one run deposits its open bases and the next one asks for them.
const char* const kRuns = "transfer from a virtual base";
constexpr int kKeptMs = 1000;

} // namespace

// What a run leaves open for the next one: the source bases it found fit, with their tables of
// articles, and the discount file, each with the identity of its file (a file put in its place is
// opened anew). What the run read of them (their header, whether they hold articles, the supplier's
// line of the discount file) is read again by the next run.
struct Run::Kept : KeptOpen::Held {
    struct Base {
        db::DatabasePtr base;
        db::RecordsetPtr table;
        bool readOnly = false;
        std::pair<quint64, quint64> file;
    };
    std::map<QString, Base> bases; // by path in upper case
    db::DatabasePtr discountFile;
    std::pair<quint64, quint64> discountFileId;
    // Tables are closed before the base they belong to.
    ~Kept() override {
        for (auto& [path, b] : bases) {
            CloseQuietly(b.table);
            CloseQuietly(b.base);
        }
        CloseQuietly(discountFile);
    }
    static bool Same(const db::DatabasePtr& base, const std::pair<quint64, quint64>& file) {
        // The identity is read again from the base's path and compared with the one noted when it
        // was kept. An empty identity matches nothing, not even another empty one.
        return base && file != std::pair<quint64, quint64>{} && KeptOpen::FileOf(base->Name()) == file;
    }
};

// What the last run left is asked for once, at the first need. From then on the object exists even
// if nothing had been kept, so callers can search it without a null check; they move out what they
// use.
Run::Kept& Run::KeptFromLastRun() {
    if (!keptTaken_) {
        keptTaken_ = true;
        (void)Workspace();
        kept_ = KeptOpen::TakeAs<Kept>(kRuns);
    }
    if (!kept_)
        kept_ = std::make_unique<Kept>();
    return *kept_;
}

void Run::KeepForNextRun() {
    auto next = std::make_unique<Kept>();
    // Takes one base over into the set for the next run, or closes it with its table. Refused are
    // bases without a path, those that failed to open or hold no articles, and a second one under
    // a path already taken.
    const auto keep = [&](const QString& path, db::DatabasePtr& base, db::RecordsetPtr& table, bool fit,
                          bool readOnly) {
        if (path.isEmpty() || !fit || !base || !table || next->bases.count(path)) {
            CloseQuietly(table);
            CloseQuietly(base);
            return;
        }
        const std::pair<quint64, quint64> file = KeptOpen::FileOf(base->Name());
        next->bases[path] = {std::move(base), std::move(table), readOnly, file};
    };
    // Parked bases and the current one are two separate stores, and both must be emptied here, or
    // their files would stay open with the run.
    for (auto& [path, parked] : parked_)
        keep(path, parked.base, parked.table, parked.ok && !parked.empty, parked.readOnly);
    parked_.clear();
    keep(sourcePath_, source_, sourceTable_, sourceOk_ && !sourceEmpty_, readOnly_);
    source_.reset();
    sourceTable_.reset();
    // The discount table is closed first; only the file itself is handed on, since the next run
    // may need another supplier's line and opens the table again.
    CloseQuietly(remises_);
    if (discountFile_) {
        next->discountFileId = KeptOpen::FileOf(discountFile_->Name());
        next->discountFile = std::move(discountFile_);
    }
    // What the last run left and this one did not use is let go.
    kept_.reset();
    // Nothing is deposited when there is neither a source nor a discount file to keep.
    if (!next->bases.empty() || next->discountFile)
        KeptOpen::Keep(kRuns, std::move(next), kKeptMs);
}

std::optional<QString> CurrencyCode(int number) {
    static const char* const codes[] = {"EUR", "EUR", "FRF", "DEM", "ATS", "BEF", "ESP", "FIM", "NLG", "IEP", "ITL", "PTE"};
    // Numbers 0 and 1 both give "EUR", 2 gives "FRF" and 11 "PTE"; anything outside 0 to 11 has no
    // code.
    if (number < 0 || number > 11)
        return std::nullopt;
    return QString::fromLatin1(codes[number]);
}

Run::Run(db::DatabasePtr virtualBase, const QString& rights, bool fullRights, Mode mode, Prompts& prompts)
    : base_(std::move(virtualBase)), rights_(rights), fullRights_(fullRights), mode_(mode), prompts_(prompts) {}

Run::~Run() {
    Close();
}

void Run::Close() {
    // The pending updates are committed before any base or table is closed or handed on.
    CommitWrites();
    // The sources stay open a moment for the next run.
    KeepForNextRun();
    // The source has left the run, so an article refreshed after this must open its base anew. A
    // second Close, such as the destructor's, finds nothing to hand over.
    sourcePath_.clear();
}

// Opens the transaction at the first write and lets the following articles join it, so that a row
// of updates is committed together instead of one by one.
void Run::BeginWrites() {
    if (writes_)
        return;
    // The workspace of the window's base.
    writes_ = db::DBEngine().DefaultWorkspace();
    writes_->BeginTrans();
    // The level is read after BeginTrans and is thus that of the run's own transaction; EndWrites
    // needs it to know where to stop.
    writesLevel_ = writes_->TransactionLevel();
}

// Adopts a transaction begun by the caller, which the run will then commit as its own. Writes
// already pending are committed first, because only one workspace and level are remembered.
void Run::TakeWrites(db::WorkspacePtr workspace, int level) {
    CommitWrites();
    writes_ = std::move(workspace);
    writesLevel_ = level;
}

// Ends the transaction at the given level and any opened inside it, and leaves outer ones alone:
// with level 2 the loop goes on while the level is 2 or more and stops at 1. If a commit fails,
// the same levels are rolled back and the error goes on to the caller.
void Run::EndWrites(db::Workspace& ws, int level) {
    try {
        while (ws.InTransaction() && ws.TransactionLevel() >= level)
            ws.CommitTrans();
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "updates of the virtual base not committed:" << e.Number() << e.Description();
        try {
            while (ws.InTransaction() && ws.TransactionLevel() >= level)
                ws.Rollback();
        } catch (const basic::Error&) {
        }
        throw;
    }
}

void Run::CommitWrites() {
    if (!writes_)
        return;
    // writes_ is emptied before the commit, so that a call arriving while the error message is
    // shown finds nothing left to end, and the next BeginWrites starts afresh.
    const db::WorkspacePtr ws = std::move(writes_);
    writes_.reset();
    try {
        EndWrites(*ws, writesLevel_);
    } catch (const basic::Error& e) {
        changed_ = true;
        prompts_.Error(T("Les mises à jour de la base virtuelle n'ont pas pu être enregistrées.") + kCrLf + kCrLf +
                           e.Description(),
                       ArticleWriteGate::kWriteFailureTitle);
    }
}

// Lets the interface breathe without slowing the run: the first call runs the events, later ones
// only when kEventsEveryMs has gone by since the last time.
void Run::LetEventsRun() {
    if (sinceEvents_.isValid() && sinceEvents_.elapsed() < kEventsEveryMs)
        return;
    sinceEvents_.start();
    ui::DoEvents();
}

// The way to the prompts whenever the user must answer or read something: the transaction is
// committed first, so that it does not stay open for as long as the message does. Showing needs no
// answer and is called on prompts_ directly.
Prompts& Run::Asking() {
    CommitWrites();
    return prompts_;
}

// Commits too, because the caller is expected to put the problem to the user before it goes on.
Outcome Run::Problem(const QString& text) {
    CommitWrites();
    Outcome o;
    o.kind = Outcome::Kind::Problem;
    o.problem = text;
    return o;
}

void Run::Answered(const Outcome& problem, bool yes) {
    // Forgetting means emptying the path: the next Refresh then sees no current source, Park
    // closes the base instead of storing it, and it is opened again from its file.
    if ((yes && problem.forgetSourceOnYes) || (!yes && problem.forgetSourceOnNo))
        sourcePath_.clear();
}

QVariant Run::SourceValue(const char* field) const {
    return ValueOf(*sourceTable_, field);
}

// Gives the newest file of the same family in a data path, or the name itself when it is not dated
// or its family was not found. The path number indexes DataPaths directly; the caller passes 9 or
// 10.
QString Run::NewestIssue(int pathNumber, const QString& name) {
    const auto parsed = ForMainOnly::ParseDatedBaseName(name);
    if (!parsed)
        return name;
    auto scanned = editions_.find(pathNumber);
    if (scanned == editions_.end()) {
        // The entry is created before the listing, so a folder that cannot be listed is not tried
        // again for each article; families read before the failure remain usable.
        std::map<QString, std::pair<QString, int>>& table = editions_[pathNumber];
        try {
            for (QString f = fs::Dir(DataPaths[size_t(pathNumber)] + QStringLiteral("*.ZXB")); !f.isEmpty(); f = fs::Dir()) {
                const auto issue = ForMainOnly::ParseDatedBaseName(f);
                if (!issue)
                    continue;
                auto& entry = table[issue->family];
                // The higher issue value wins, and of two equal ones the first listed stays.
                if (entry.first.isEmpty() || issue->IssueValue() > entry.second)
                    entry = {basic::ProperCase(f.trimmed()), issue->IssueValue()};
            }
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "newest issues of data path" << pathNumber << "not listed:" << e.Description();
        }
        ui::DoEvents();
        // The first search ended at end(), so the new entry is looked up before it is read below.
        scanned = editions_.find(pathNumber);
    }
    const auto it = scanned->second.find(parsed->family);
    return it == scanned->second.end() ? name : it->second.first;
}

bool Run::OpenDiscountFile(const QString& baseDatabaseName, Outcome& problem) {
    // Set before anything can fail: one attempt serves the whole run, and later bases go by
    // discountsUsable_.
    discountsTried_ = true;
    const QString file = DiscountRule::DiscountFilePath();
    try {
        // A kept file is reused only if it is still the file it was and also the one the settings
        // name now; otherwise it is closed and the current one opened.
        Kept& kept = KeptFromLastRun();
        // The same file, still at the path the settings give.
        if (Kept::Same(kept.discountFile, kept.discountFileId) &&
            KeptOpen::FileOf(fs::ToNative(file)) == kept.discountFileId)
            discountFile_ = std::move(kept.discountFile);
        CloseQuietly(kept.discountFile);
        if (!discountFile_)
            discountFile_ = Workspace()->OpenDatabase(file, false, false);
        db::RecordsetPtr header = discountFile_->OpenRecordset(QStringLiteral("Header"), db::dbOpenTable);
        header->SetIndex(QStringLiteral("FABIndex"));
        header->Seek(QStringLiteral("="), supplierCode_);
        if (header->NoMatch()) {
            header->Close();
            problem = Problem(T("Le code fabricant : ") + supplierCode_ + T(" est introuvable dans la table des remises."));
            return false;
        }
        // The supplier's line must also name the base the article comes from, or its discounts
        // would belong to other articles.
        if (Upper(TextOf(header->Fields(QStringLiteral("DatabaseName")).Value())) != Upper(baseDatabaseName)) {
            header->Close();
            problem = Problem(T("La data de remises ne correspond pas !"));
            return false;
        }
        header->Close();
        remises_ = discountFile_->OpenRecordset(QStringLiteral("remises"), db::dbOpenTable);
        remises_->SetIndex(QStringLiteral("MainIndex"));
        // Reached only after both checks have passed and the table is open on its index; every
        // earlier exit leaves the flag as it was.
        discountsUsable_ = true;
        return true;
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "the discount file" << file << "is unreadable:" << e.Number() << e.Description();
        remises_.reset();
        discountFile_.reset();
        problem = Problem(T("Impossible d'accèder aux remises présentes dans le fichier 'Remises.rem'"));
        // endsRun marks this problem as one for the whole run rather than for a single article.
        problem.endsRun = true;
        return false;
    }
}

// Puts the current source aside with all its flags, the failed and empty ones included, so that a
// run moving back and forth between bases opens each of them once. It always leaves the run
// without a current source.
void Run::Park() {
    if (!sourcePath_.isEmpty()) {
        parked_[sourcePath_] = {sourceName_, sourcePathNumber_, source_, sourceTable_, sourceOk_, sourceEmpty_,
                                readOnly_, forcedPrice_, dated_, discountBase_, supplierCode_};
    } else {
        // A base forgotten after its problem is opened again when an article names it.
        CloseQuietly(sourceTable_);
        CloseQuietly(source_);
    }
    sourceTable_.reset();
    source_.reset();
    sourcePath_.clear();
}

// Makes a parked source current again. Its entry is erased, so that a base is either current or
// parked and KeepForNextRun does not meet it twice.
bool Run::Resume(const QString& path) {
    const auto it = parked_.find(path);
    if (it == parked_.end())
        return false;
    const Source& p = it->second;
    sourcePath_ = path;
    sourceName_ = p.name, sourcePathNumber_ = p.pathNumber, source_ = p.base, sourceTable_ = p.table;
    sourceOk_ = p.ok, sourceEmpty_ = p.empty, readOnly_ = p.readOnly, forcedPrice_ = p.forcedPrice;
    dated_ = p.dated, discountBase_ = p.discountBase, supplierCode_ = p.supplierCode;
    parked_.erase(it);
    return true;
}

bool Run::OpenSource(const QString& folder, const QString& name, int pathNumber, Outcome& problem) {
    sourceOk_ = sourceEmpty_ = readOnly_ = forcedPrice_ = dated_ = discountBase_ = false;
    sourceName_ = basic::ProperCase(name);
    sourcePathNumber_ = pathNumber;
    // Set before the opening is tried. A base that fails therefore stays current under its path,
    // and the next articles naming it get the same problem from Refresh without another attempt,
    // unless the answer makes the run forget it.
    sourcePath_ = Upper(folder + name);

    if (folder.isEmpty() || !fs::FileExists(folder + name)) {
        problem = Problem(T("Le fichier ") + folder + name + T(" est introuvable !"));
        // Both answers forget the source, so the next article looks for the file again.
        problem.forgetSourceOnYes = problem.forgetSourceOnNo = true;
        return false;
    }
    try {
        Kept& kept = KeptFromLastRun();
        if (auto k = kept.bases.find(sourcePath_); k != kept.bases.end()) {
            // Taken out of the kept set before the check. If the file was replaced, the old base
            // is closed just below and source_ stays empty, which leads to a normal opening.
            Kept::Base b = std::move(k->second);
            kept.bases.erase(k);
            if (Kept::Same(b.base, b.file)) {
                source_ = std::move(b.base);
                sourceTable_ = std::move(b.table);
                readOnly_ = b.readOnly;
                // Another user may have emptied it since.
                bool any = false;
                // One row is enough to tell whether the table still holds articles.
                source_->ReadRows(QStringLiteral("SELECT 1 FROM Articles LIMIT 1"), {},
                                  [&](const db::RowView&) { any = true; });
                sourceEmpty_ = !any;
            }
            CloseQuietly(b.table);
            CloseQuietly(b.base);
        }
        if (!source_) {
            try {
                source_ = Workspace()->OpenDatabaseInFolder(folder, name, false, false);
            } catch (const basic::Error& e) {
                // Held exclusively or not writable: read it without writing.
                if (e.Number() != db::err::CannotOpenForWriting && e.Number() != 3356 &&
                    e.Number() != db::err::FileInUse)
                    throw;
                source_ = Workspace()->OpenDatabaseInFolder(folder, name, false, true);
                readOnly_ = true;
            }
            sourceTable_ = source_->OpenRecordset(QStringLiteral("Articles"), db::dbOpenTable);
            // A table standing before its first and after its last record at once has no records.
            sourceEmpty_ = sourceTable_->BOF() && sourceTable_->EOF_();
        }
        sourceOk_ = true;
        // The kind by its fields: a price list's field 24 is its own price, never a forced one.
        forcedPrice_ = sourceTable_->HasField(QStringLiteral("SellingPriceForced"));
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "source base" << folder + name << "not opened:" << e.Number() << e.Description();
        // The failure is only noted here; it is turned into a problem after the part on dated
        // bases, which is skipped when the base is not open.
        sourceOk_ = false;
    }
    const bool datedPath = IsDatedName(name);
    // Data path 9 holds bases whose discounts come from a separate file. The header gives the
    // supplier code that leads to them.
    if (sourceOk_ && datedPath && pathNumber == 9) {
        QString type, databaseName;
        bool header = true;
        try {
            db::RecordsetPtr h = source_->OpenRecordset(QStringLiteral("Header"), db::dbOpenTable);
            h->MoveFirst();
            type = TextOf(h->Fields(QStringLiteral("DatabaseType")).Value()).toUpper();
            supplierCode_ = Upper(TextOf(h->Fields(QStringLiteral("SupplierCode")).Value()));
            databaseName = TextOf(h->Fields(QStringLiteral("DatabaseName")).Value());
            h->Close();
        } catch (const basic::Error&) {
            // Without a readable header the base is treated as an undated one: dated_ stays false
            // and the article's own PriceOff is used.
            header = false;
        }
        if (header) {
            dated_ = true;
            if (!type.contains(QLatin1String("CODE REMISE"))) {
                problem = Problem(T("Le chemin est incorrect !"));
                return false;
            }
            if (DiscountRule::DiscountFilePath().isEmpty()) {
                problem = Problem(T("Impossible de trouver les remises !"));
                return false;
            }
            // The discount file is opened for the first such base of the run; the following ones
            // take the result of that attempt.
            if (!discountsTried_) {
                if (!OpenDiscountFile(databaseName, problem))
                    return false;
            }
            discountBase_ = discountsUsable_;
        }
    } else if (sourceOk_ && datedPath && pathNumber == 10) {
        // Path 10 also narrows the search to the reference, but its discounts stand in the base
        // itself.
        dated_ = true;
    }
    if (!sourceOk_) {
        problem = Problem(T("Article invalide ou manquant !"));
        problem.forgetSourceOnYes = true;
        return false;
    }
    if (sourceEmpty_) {
        problem = Problem(T("La base de données est vide !"));
        problem.forgetSourceOnYes = true;
        return false;
    }
    return true;
}

// Evaluates the calculation sheet of the current source record. The stored bytes are loaded into
// the shared buffer book together with the article, then row 2 of the first sheet is read: column
// 1 is the price, column 3 the time. False when there is no book, the sheet cannot be read or a
// cell holds no usable figure; price and time are then untouched.
bool Run::Calculate(double& price, double& time) {
    sheet::Workbook* book = Wendrix::FormulaBufferBook ? Wendrix::FormulaBufferBook() : nullptr;
    if (!book)
        return false;
    try {
        // The stored bytes go straight into the book: no scratch file beside the transfer file to
        // create, share or leave behind.
        QByteArray bytes;
        try {
            bytes = Wendrix::FieldBytes(sourceTable_->Fields(QStringLiteral("SpreadSheet")));
        } catch (const basic::Error& e) {
            Asking().Error(e.Description(), QString());
            return false;
        }
        LetEventsRun();
        ArticleSheetFile::ReadForArticle(*book, bytes, *sourceTable_);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "calculation sheet of a source article not evaluated:" << e.Description();
        return false;
    }
    double values[3] = {0, 0, 0};
    for (int c = 1; c <= 3; ++c) {
        // Column 2 is tested like the others although its value goes nowhere: a text there that is
        // no number makes the whole calculation fail.
        const sheet::CellValue v = book->ValueSRC(0, 2, c);
        if (v.kind == sheet::CellKind::Number) {
            values[c - 1] = v.number;
        } else if (v.kind == sheet::CellKind::Empty) {
            values[c - 1] = 0;
        } else if (v.kind == sheet::CellKind::Text) {
            QString text = v.text.trimmed();
            if (text.isEmpty())
                text = QStringLiteral("0");
            if (!basic::TryParseNumber(text, values[c - 1]))
                return false;
        } else {
            // Any other kind of cell, such as one holding an error, is not turned into 0, which
            // would pass for a real price.
            return false;
        }
    }
    // Held in range before rounding: a result of -5 becomes 0. Prices keep two decimals, times
    // four.
    price = Wendrix::RoundValue(std::clamp(values[0], 0.0, kMaxFigure), 2);
    time = Wendrix::RoundValue(std::clamp(values[2], 0.0, kMaxFigure), 4);
    return true;
}

// Refreshes the article on which the recordset stands. A problem is returned for the caller to put
// to the user, while an article that names no usable source, or has no key, is reported here and
// gives a default Outcome. On success the source table stands on the matching record and must stay
// there until Block has read it.
Outcome Run::Refresh(db::Recordset& article) {
    // Cleared first, so that after any early return Block falls back to the stored copy instead of
    // using figures of the previous article.
    copyCurrent_ = false;
    const QString description = Key(article, "Description"), reference = Key(article, "Reference");

    // 1. The source of the article: a bare file name in one of the data paths.
    const QVariant storedPath = ValueOf(article, "DatabaseSourcePath");
    const QVariant storedName = ValueOf(article, "DatabaseSourceName");
    // Under "RWEP" the copy is not written even with full rights, because its prices could not
    // follow.
    const bool mayWrite = fullRights_ && rights_ != QLatin1String("RWEP");
    // A stored path of 0 is not missing, only Null is; a name made of blanks counts as missing.
    const bool missingPath = storedPath.isNull(), missingName = TextOf(storedName).trimmed().isEmpty();
    if ((missingPath || missingName) && mayWrite) {
        // The placeholders say at once, to the next reader, that the copy names no source.
        try {
            BeginWrites();
            article.Edit();
            if (missingPath)
                article.Fields(QStringLiteral("DatabaseSourcePath")).SetValue(0);
            if (missingName)
                article.Fields(QStringLiteral("DatabaseSourceName")).SetValue(kPlaceholder);
            if (ArticleWriteGate::UpdateArticle(article, rights_, true))
                changed_ = true;
        } catch (const basic::Error& e) {
            // A failure here is only logged: the placeholders are a help to later readers, and the
            // refresh goes on with the values already read.
            qCWarning(lcBases) << "placeholders of a virtual article not written:" << e.Description();
            try {
                article.CancelUpdate();
            } catch (const basic::Error&) {
            }
        }
    }
    const int n = missingPath ? 0 : storedPath.toInt();
    const QString name = missingName ? QString() : basic::ProperCase(TextOf(storedName).trimmed());
    // The name is joined to the folder as it stands, so a folder, a drive or ".." in it would lead
    // outside the data path.
    if (!name.isEmpty() && (!Wendrix::GetDirectoryOfPath(name).isEmpty() || name.contains(QLatin1String("..")) ||
                            name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
                            name.contains(QLatin1Char(':')))) {
        Asking().Error(T("La nom de base de l'article ") + description + QStringLiteral(" / ") + reference +
                           T(" est incorrect. L'article ne sera pas importé !"),
                       T("NOM DE BASE INVALIDE"));
        return {};
    }
    if (name.isEmpty() || name.compare(kPlaceholder, Qt::CaseInsensitive) == 0) {
        Asking().Error(T("La base de l'article ") + description + QStringLiteral(" / ") + reference +
                           T(" n'a pas été spécifiée. L'article ne sera pas importé !"),
                       T("BASE NON SPECIFIEE"));
        return {};
    }
    // A number outside 1 to 10 gives no folder, which OpenSource answers as a file not found.
    const QString folder = n >= 1 && n <= 10 ? DataPaths[size_t(n)] : QString();
    prompts_.Showing({description, reference, Key(article, "Familly"), Key(article, "Supplier"),
                      Key(article, "UserDefinedField")},
                     name, folder);
    LetEventsRun();

    // 2. A dated downloaded base is read in its newest issue.
    QString sourceName = name;
    if ((n == 9 || n == 10) && IsDatedName(name))
        sourceName = NewestIssue(n, name);

    // 3. The source base, kept open for the next article of the same base.
    const QString wanted = Upper(folder + sourceName);
    if (wanted != sourcePath_ || sourcePath_.isEmpty()) {
        Park();
        if (!Resume(wanted)) {
            Outcome problem;
            if (!OpenSource(folder, sourceName, n, problem))
                return problem;
        }
    }
    // Met when the base was already current or has just been resumed; a fresh opening that failed
    // has returned above.
    if (!sourceOk_ || sourceEmpty_) {
        // A problem met at the opening stays with the base for the articles that follow.
        Outcome problem = Problem(!sourceOk_ ? T("Article invalide ou manquant !") : T("La base de données est vide !"));
        problem.forgetSourceOnYes = true;
        return problem;
    }
    n_ = n;

    // 4. The keys, and the search.
    QString keys[5] = {description, reference, Key(article, "Familly"), Key(article, "UserDefinedField"),
                       Key(article, "Supplier")};
    // The original keys, for the messages: the next lines empty those that must not take part in
    // the search.
    const QString kept[5] = {keys[0], keys[1], keys[2], keys[3], keys[4]};
    // In a dated base the reference alone identifies the article, since the other texts may change
    // from one issue to the next.
    if (dated_)
        keys[0].clear(), keys[2].clear(), keys[3].clear(), keys[4].clear();
    // A description the user keeps may have been changed in the copy, so it cannot be used to find
    // the source.
    if (mode_.KeepsDescription())
        keys[0].clear();
    int index = -1;
    // The first key that is filled chooses the index, in the order description, reference, family,
    // supplier, user field. With an empty description and the reference "A12", index 1 is used.
    for (int k : {0, 1, 2, 4, 3})
        if (index < 0 && !keys[k].isEmpty())
            index = k;
    if (index < 0) {
        Asking().Error(T("Il n'y a pas de champ clé (Libellé, Référence, Famille, Fabricant, Champ utilisateur) qui "
                         "permettrait de retrouver l'article dans la base !"),
                       T("Pas de champ"));
        return {};
    }
    db::Recordset& src = *sourceTable_;
    try {
        // A change of index reads the current record again: only when the article needs another.
        if (const QString wantedIndex = QString::fromLatin1(kSortIndexes[size_t(index)]); src.Index() != wantedIndex)
            src.SetIndex(wantedIndex);
        // The probe follows the fields of the chosen index. With a description and a reference but
        // no further keys, only those two are sought.
        QVariantList seek;
        for (int f : kIndexFields[size_t(index)])
            seek << keys[f];
        // Empty keys at the end are left out of the probe: an empty text sorts after a missing
        // value, and the article whose last keys are missing would sort before its own probe.
        while (seek.size() > 1 && seek.last().toString().isEmpty())
            seek.removeLast();
        // An exact hit is not required: the seek only gives a place near the article, and the walk
        // decides.
        src.Seek(QStringLiteral(">="), seek);
        if (src.NoMatch())
            return Problem(T("L'article est introuvable dans sa base d'origine !"));
    } catch (const basic::Error&) {
        return Problem(T("L'article est introuvable dans sa base d'origine !"));
    }

    // 5. The match walk, backwards then forwards from the record found.
    auto matches = [&] {
        // Every filled key must agree, without regard to case or outer blanks; an empty key
        // accepts any value.
        for (int k = 0; k < 5; ++k)
            if (!keys[k].isEmpty() && Upper(Key(src, kKeyFields[size_t(k)])) != keys[k].toUpper())
                return false;
        return true;
    };
    bool found = false;
    try {
        // The place found is remembered, because the backward walk leaves it and the forward walk
        // must begin there again.
        const QString start = src.Bookmark();
        for (int i = 0; i < kWalk && !src.BOF() && !found; ++i) {
            // Moves only after a failed comparison, so the table is left on the match itself;
            // every later SourceValue reads from that record.
            found = matches();
            if (!found)
                src.MovePrevious();
        }
        if (!found) {
            src.SetBookmark(start);
            for (int i = 0; i < kWalk && !src.EOF_() && !found; ++i) {
                found = matches();
                if (!found)
                    src.MoveNext();
            }
        }
    } catch (const basic::Error&) {
        // An error during the walk counts as not found, since the table's position can no longer
        // be relied upon.
        found = false;
    }
    if (!found)
        return Problem(T("L'article est introuvable !"));

    // 6. Price and time.
    bool calculated = false;
    try {
        // An article with a stored sheet is a calculated one: its figures come from the sheet, not
        // from HardPrice and WorkTime.
        calculated = src.HasField(QStringLiteral("SpreadSheet")) && src.Fields(QStringLiteral("SpreadSheet")).FieldSize() > 0;
    } catch (const basic::Error&) {
        calculated = false;
    }
    if (calculated) {
        if (!Calculate(price_, time_))
            return Problem(T("Erreur de calcul interne à l'article (Calcul étendu) !"));
    } else {
        price_ = NumberOf(SourceValue("HardPrice"));
        time_ = Wendrix::RoundValue(NumberOf(SourceValue("WorkTime")), 4);
    }

    // 7. The stored copy: the row the article's recordset stands on, which the run has just
    // placed there and read.
    try {
        (void)article.Fields(0).Value();
        copyCurrent_ = true;
    } catch (const basic::Error&) {
        return Problem(T("L'article ") + kept[0] + QStringLiteral(" ; ") + kept[1] + T("n'a pas pu être inséré !"));
    }
    db::Recordset& copy = article;

    // 8. The supplier's discount.
    discount_ = NumberOf(SourceValue("PriceOff"));
    // The discount file replaces the article's own discount, also when the family is not found
    // there: the result is then taken as Look returns it, after a warning.
    if (discountBase_ && remises_) {
        const QVariant family = SourceValue("Familly");
        const DiscountRule::Result r = DiscountRule::Look(*remises_, supplierCode_, family);
        discount_ = r.discount;
        if (r.outcome != DiscountRule::Outcome::Found)
            Asking().Warning(T("La remise de l'article courant n'est pas présente dans le fichier 'Remises.rem'") + kCrLf +
                             T("L'article va être importé avec une remise 'zéro'"));
    }

    // 9. The difference test.
    static const char* const kFields[10] = {"Description", "Reference", "Familly", "UserDefinedField", "Supplier",
                                            "Unit", "Currencies", "SupplyKind", "WorkTime", "KindOfWork"};
    auto field = [&](db::Recordset& rs, int i) {
        const QVariant v = ValueOf(rs, kFields[i]);
        // Index 6 is the currency, compared as a code on both sides, so that the number 2 in an
        // old base equals "FRF".
        return i == 6 ? CurrencyAsCode(v) : v;
    };
    const bool bothForced = forcedPrice_ && copy.HasField(QStringLiteral("SellingPriceForced"));
    const bool sameName =
        TextOf(ValueOf(copy, "DatabaseSourceName")).trimmed().compare(sourceName_, Qt::CaseInsensitive) == 0;
    bool differs = !sameName;
    if (!differs) {
        // The bounds follow the order of kFields: starting at 1 skips the description, stopping at
        // 6 skips supply kind, time and kind of work. What the mode keeps must not count as a
        // difference, or the copy would look out of date every time.
        const int first = mode_.KeepsDescription() ? 1 : 0;
        const int last = mode_.KeepsTimesAndTypes() ? 6 : 9;
        for (int i = first; i <= last && !differs; ++i)
            differs = !Same(field(copy, i), field(*sourceTable_, i));
    }
    if (!differs)
        differs = !Same(ValueOf(copy, "PriceOff"), discount_);
    if (!differs)
        differs = !Same(ValueOf(copy, "BaseDate"), SourceValue("BaseDate")) ||
                  !Same(ValueOf(copy, "AlterDate"), SourceValue("AlterDate"));
    if (!differs)
        differs = !Same(ValueOf(copy, "HardPrice"), price_);
    if (!differs && bothForced && !mode_.KeepsForcedPrice())
        differs = !Same(ValueOf(copy, "SellingPriceForced"), SourceValue("SellingPriceForced"));
    // Looked at whatever the mode keeps, because it decides not whether to update but whether to
    // ask: without such a difference the copy is updated without a question.
    bool timesDiffer = false;
    if (sameName) {
        for (int i = 7; i <= 9 && !timesDiffer; ++i)
            timesDiffer = !Same(field(copy, i), field(*sourceTable_, i));
        if (!timesDiffer && bothForced)
            timesDiffer = !Same(ValueOf(copy, "SellingPriceForced"), SourceValue("SellingPriceForced"));
    }
    bool agreed = true;
    if (calculated) {
        // The result of a sheet can change without any stored field changing, so such an article
        // is always taken as different, and the user is not asked.
        differs = true;
    } else if (differs && mayWrite && timesDiffer) {
        agreed = Asking().AskUpdate(T("Pour l'article ") + description + QStringLiteral(" / ") + reference +
                                        T(", les données à importer sont différentes entre la base source et la base "
                                          "viruelle.") +
                                        QStringLiteral("\r\r") + T("Souhaitez vous mettre à jour la base virtuelle ?"),
                                    T("Mettre à jour la base virtuelle ?"));
    }

    Outcome done;
    done.kind = Outcome::Kind::Refreshed;
    if (!differs)
        return done;

    // 10. Only a copy of the same base, or of an older issue of it, is brought up to date.
    const QString copyName = TextOf(ValueOf(copy, "DatabaseSourceName")).trimmed();
    bool sameSource = false;
    if (IsDatedName(copyName)) {
        // The name up to and including the bracket identifies the base, whatever its issue.
        // Keeping the bracket prevents "Pump[" from matching "Pumps[".
        const QString head = copyName.left(copyName.indexOf(QLatin1Char('[')) + 1);
        sameSource = sourceName_.startsWith(head, Qt::CaseInsensitive);
    } else {
        sameSource = copyName.compare(sourceName_, Qt::CaseInsensitive) == 0;
    }

    // 11. The update. Under "RWEP" the copy's prices could not follow: it stays, and the block
    // comes from the source.
    if (!(sameSource && mayWrite && agreed)) {
        // The copy is left alone, but the block must still carry the new figures, so it is built
        // from the source record.
        done.from = BlockFrom::Source;
        return done;
    }
    try {
        BeginWrites();
        copy.Edit();
        // Only what differs is written: the copy's key fields, rewritten with their own values,
        // would have every index of the base rewritten for nothing.
        const auto put = [&](const QString& field, const QVariant& value) {
            db::Field& f = copy.Fields(field);
            if (!Unchanged(f.Value(), value))
                f.SetValue(value);
        };
        for (const char* f : {"Reference", "Familly", "UserDefinedField", "Supplier", "Unit"})
            put(QString::fromLatin1(f), SourceValue(f));
        const QVariant currency = SourceValue("Currencies");
        if (Numeric(currency)) {
            // A currency number without a code leaves the copy's currency as it is rather than
            // storing a number among codes.
            if (const std::optional<QString> code = CurrencyCode(currency.toInt()))
                put(QStringLiteral("Currencies"), *code);
        } else {
            put(QStringLiteral("Currencies"), currency);
        }
        if (!mode_.KeepsDescription())
            put(QStringLiteral("Description"), SourceValue("Description"));
        if (!mode_.KeepsTimesAndTypes()) {
            put(QStringLiteral("SupplyKind"), SourceValue("SupplyKind"));
            put(QStringLiteral("KindOfWork"), SourceValue("KindOfWork"));
            // The time worked out above, not the source's field: for a calculated article it comes
            // from the sheet.
            put(QStringLiteral("WorkTime"), time_);
        }
        if (!mode_.KeepsForcedPrice() && bothForced) {
            const QVariant forced = SourceValue("SellingPriceForced");
            put(QStringLiteral("SellingPriceForced"), forced.isNull() ? QVariant(0.0) : forced);
        }
        put(QStringLiteral("BaseDate"), SourceValue("BaseDate"));
        put(QStringLiteral("AlterDate"), SourceValue("AlterDate"));
        put(QStringLiteral("DatabaseSourcePath"), n);
        // For a dated base this is the newest issue's name, so the copy no longer refers to the
        // older one.
        put(QStringLiteral("DatabaseSourceName"), sourceName_);
        put(QStringLiteral("HardPrice"), price_);
        put(QStringLiteral("PriceOff"), discount_);
        // A refusal by the gate is raised as an error, so that it takes the same way out as a
        // failed write: edit cancelled, problem returned.
        if (!ArticleWriteGate::UpdateArticle(copy, rights_, true))
            db::Raise(db::err::ReadOnly, ArticleWriteGate::PriceRefusalText());
    } catch (const basic::Error& e) {
        try {
            // Cancelled only if an edit is still pending, since the failure may have come before
            // Edit or after the update had ended it.
            if (copy.EditMode() != db::dbEditNone)
                copy.CancelUpdate();
        } catch (const basic::Error&) {
        }
        return Problem(T("Impossible de mettre à jour l'article ") + kept[0] + QStringLiteral(" ; ") + kept[1] +
                       QStringLiteral("\r\r") + e.Description());
    }
    // The recordset stays on the row it wrote, holding the values written.
    changed_ = true;
    done.updated = true;
    return done;
}

// Builds the 17 lines of a virtual block. From the copy, it takes the values as they now stand;
// from the source, it combines the source record with the figures of the last Refresh and the
// values the mode keeps. It must be called for the same article before the next Refresh moves the
// source table or changes those figures.
TransferFile::Block Run::Block(db::Recordset& article, BlockFrom from, double quantity) {
    TransferFile::ArticleValues v;
    auto fill = [&](db::Recordset& rs) {
        v.description = ValueOf(rs, "Description");
        v.reference = ValueOf(rs, "Reference");
        v.familly = ValueOf(rs, "Familly");
        v.userDefinedField = ValueOf(rs, "UserDefinedField");
        v.supplier = ValueOf(rs, "Supplier");
        v.unit = ValueOf(rs, "Unit");
        v.currencies = ValueOf(rs, "Currencies");
        v.supplyKind = ValueOf(rs, "SupplyKind");
        v.workTime = ValueOf(rs, "WorkTime");
        v.kindOfWork = ValueOf(rs, "KindOfWork");
        v.hardPrice = ValueOf(rs, "HardPrice");
        v.priceOff = ValueOf(rs, "PriceOff");
        v.baseDate = ValueOf(rs, "BaseDate");
        v.alterDate = ValueOf(rs, "AlterDate");
        const QVariant forced = ValueOf(rs, "SellingPriceForced");
        v.sellingPriceForced = forced.isNull() ? QVariant(0.0) : forced;
    };
    v.quantity = quantity;
    // Also the way out when Refresh did not get as far as the copy: the source line is then the
    // one stored with the article, not the run's current source.
    if (from == BlockFrom::AsStored || !copyCurrent_) {
        fill(article);
        v.source = TransferFile::SourceLine(int(NumberOf(ValueOf(article, "DatabaseSourcePath"))),
                                            TextOf(ValueOf(article, "DatabaseSourceName")).trimmed());
        return TransferFile::ArticleBlock(v, TransferFile::BlockKind::Virtual);
    }
    fill(article);
    if (from == BlockFrom::Source) {
        db::Recordset& src = *sourceTable_;
        // The copy's values are set aside before the second fill overwrites them, since the mode
        // may ask for some of them back.
        const TransferFile::ArticleValues stored = v;
        fill(src);
        if (mode_.KeepsDescription())
            v.description = stored.description;
        if (mode_.KeepsTimesAndTypes()) {
            v.supplyKind = stored.supplyKind;
            v.workTime = stored.workTime;
            v.kindOfWork = stored.kindOfWork;
        } else {
            v.workTime = time_;
        }
        // The run's price and discount replace the raw fields, which may differ for a calculated
        // article or one with a separate discount file.
        v.hardPrice = price_;
        v.priceOff = discount_;
        // A kept forced price comes from the copy. Otherwise the source's own stands, or 0 when
        // the source has no such field.
        if (mode_.KeepsForcedPrice())
            v.sellingPriceForced = stored.sellingPriceForced;
        else if (!forcedPrice_)
            v.sellingPriceForced = 0.0;
    }
    // The run's source is named here, so a block built from a newer issue carries that issue's
    // name even if the copy was not updated.
    v.source = TransferFile::SourceLine(n_, sourceName_);
    return TransferFile::ArticleBlock(v, TransferFile::BlockKind::Virtual);
}

} // namespace VirtualRefresh
