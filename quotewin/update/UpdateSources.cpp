// The source base of a build-up line: its data folder and bare file name, the newest issue of a
// dated web base, the examination of a base before its articles are searched, and the discount
// file of the Internet bases. Bases and the discount file are opened shared and read-only: an
// update only ever writes into the quotation.
#include "quotewin/update/LineUpdate.h"

#include "bases/files/ForMainOnly_DatedBases.h"
#include "bases/files/Temporary.h"
#include "core/Localize.h"
#include "platform/basic/DateTime.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/DBEngine.h"
#include "platform/db/DbError.h"
#include "platform/fs/FileSystem.h"
#include "quotewin/Log.h"

#include <chrono>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

db::WorkspacePtr BasesWorkspace() {
    // A workspace of its own: the quotation's transaction never spans the bases it reads.
    static db::WorkspacePtr workspace = db::DBEngine().CreateWorkspace(QStringLiteral("LineUpdate"));
    return workspace;
}

bool IsBareName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char(':')) && !name.contains(QStringLiteral(".."));
}

// Another process holds the file: the engine's own lock or the file layer's.
bool HeldElsewhere(const basic::Error& e) {
    switch (e.Number()) {
    case db::err::FileInUse:
    case db::err::OpenedByOtherUser:
    case db::err::CannotLock:
    case db::err::Locked:
    case db::err::LockedByUser:
    case db::err::CannotOpenForWriting:
    case 70:
        return true;
    default:
        return false;
    }
}

void CloseQuietly(db::RecordsetPtr& rs) {
    try {
        if (rs)
            rs->Close();
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "line update: a table was not closed:" << e.what();
    }
    rs.reset();
}

void CloseQuietly(db::DatabasePtr& d) {
    try {
        if (d)
            d->Close();
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "line update: a base was not closed:" << e.what();
    }
    d.reset();
}

const char* const kArticleFieldNames[LineUpdateDetail::ArticleFieldCount] = {
    "Description", "Reference", "Familly",  "Supplier",   "UserDefinedField",   "Unit",      "Currencies",
    "SupplyKind",  "KindOfWork", "WorkTime", "HardPrice", "PriceOff", "SellingPriceForced", "AlterDate", "SpreadSheet"};

// Long enough that the statements of a few lines share one hold, short enough that a program
// writing a base meanwhile waits less than its busy wait.
constexpr qint64 kHoldMs = 40;

qint64 SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString Trimmed(const QVariant& v) {
    return v.isNull() ? QString() : v.toString().trimmed();
}

} // namespace

std::optional<LineUpdate::Source> LineUpdate::SourceOf(const QString& databaseSource, const QString& name,
                                                       bool hasFallback, int fallbackPath,
                                                       const std::array<QString, 11>& dataPaths) {
    Source s;
    if (databaseSource.trimmed().isEmpty()) {
        s.pathNumber = hasFallback ? fallbackPath : 1;
    } else {
        bool ok = false;
        s.pathNumber = databaseSource.left(2).trimmed().toInt(&ok);
        if (!ok)
            s.pathNumber = 1;
    }
    if (s.pathNumber < 1 || s.pathNumber > 10)
        s.pathNumber = 1;
    s.folder = dataPaths[size_t(s.pathNumber)];
    s.name = name.trimmed();
    // A source is a bare file name of its data folder: a stored "..\" or a folder of its own
    // would reach files outside the bases.
    if (!IsBareName(s.name))
        return std::nullopt;
    return s;
}

QString LineUpdate::NewestIssue(int pathNumber, const QString& folder, const QString& name) {
    if (pathNumber != 9 && pathNumber != 10)
        return {};
    if (pathNumber == 10 && name.size() <= 11)
        return {};
    // The lines of a web base come in runs: the last answer of each path is kept.
    auto& last = lastNewest_[size_t(pathNumber - 9)];
    if (last && last->first == name)
        return last->second;
    const auto own = ForMainOnly::ParseDatedBaseName(name);
    if (!own)
        return {};
    auto& table = newest_[size_t(pathNumber - 9)];
    if (!table) {
        table.emplace();
        QStringList files;
        try {
            for (QString f = fs::Dir(folder + QStringLiteral("*.ZXB")); !f.isEmpty(); f = fs::Dir())
                files << f;
        } catch (const basic::Error& e) {
            qCInfo(lcQuotewin) << "line update: web folder not listed:" << folder << e.what();
        }
        for (const QString& f : files) {
            const QString file = basic::ProperCase(f.trimmed());
            if (file.size() <= 11)
                continue;
            const auto dated = ForMainOnly::ParseDatedBaseName(file);
            if (!dated)
                continue;
            auto row = std::find_if(table->begin(), table->end(),
                                    [&](const LineUpdateDetail::WebIssue& w) { return w.family == dated->family; });
            if (row == table->end())
                table->push_back({dated->family, file, dated->IssueValue()});
            else if (dated->IssueValue() > row->issue)
                *row = {dated->family, file, dated->IssueValue()};
        }
    }
    QString newest;
    for (const auto& row : *table)
        if (row.family == own->family) {
            newest = row.fileName;
            break;
        }
    last.emplace(name, newest);
    return newest;
}

namespace {
const char* const kSheetCalls = "line update of the build-up sheet";
} // namespace

std::unique_ptr<KeptBases> KeptBases::TakeIdle() {
    // The workspace the bases are open in outlives the holding.
    (void)BasesWorkspace();
    std::unique_ptr<KeptBases> taken = KeptOpen::TakeAs<KeptBases>(kSheetCalls);
    if (!taken)
        return std::make_unique<KeptBases>();
    taken->ForgetWhatMayHaveChanged();
    return taken;
}

void KeptBases::KeepIdle(std::unique_ptr<KeptBases> bases) {
    // The workspace the bases are open in outlives the holding.
    (void)BasesWorkspace();
    KeptOpen::Keep(kSheetCalls, std::move(bases), kIdleMs);
}

void KeptBases::ForgetWhatMayHaveChanged() {
    for (auto it = bases_.begin(); it != bases_.end();) {
        Base& b = *it->second;
        if (b.file == std::pair<quint64, quint64>{} || KeptOpen::FileOf(b.base->Name()) != b.file) {
            CloseQuietly(b.articles);
            CloseQuietly(b.base);
            it = bases_.erase(it);
            continue;
        }
        b.headerRead = b.header = false;
        b.type.clear();
        b.code.clear();
        b.ownName.clear();
        ++it;
    }
    CloseQuietly(remises);
    CloseQuietly(discountFile);
    checkedSuppliers.clear();
}

KeptBases::~KeptBases() {
    for (auto& [key, base] : bases_) {
        CloseQuietly(base->articles);
        CloseQuietly(base->base);
    }
    CloseQuietly(remises);
    CloseQuietly(discountFile);
}

KeptBases::Base* KeptBases::Find(const QString& key) {
    for (auto& [k, base] : bases_)
        if (k == key)
            return base.get();
    return nullptr;
}

KeptBases::Base& KeptBases::Keep(const QString& key, Base base) {
    bases_.emplace_back(key, std::make_unique<Base>(std::move(base)));
    return *bases_.back().second;
}

// Examines the base and, when it is fit, makes it the one open for searching. A failure
// describes itself in `problem`.
std::optional<UpdateProblemInfo> LineUpdate::CheckBase(const QString& folder, const QString& name, int pathNumber,
                                                       bool web, UpdateProblemInfo problem) {
    CloseBase();
    const QString path = folder + name;
    const QString key = path.toUpper();
    KeptBases::Base* base = kept_->Find(key);
    if (!base) {
        // A base is opened outside any hold of the others, as when it is opened alone.
        ReleaseReads();
        KeptBases::Base opened;
        try {
            opened.base = BasesWorkspace()->OpenDatabaseInFolder(folder, name, false, true);
            opened.file = KeptOpen::FileOf(opened.base->Name());
            opened.articles = opened.base->OpenRecordset(QStringLiteral("Articles"), db::dbOpenTable);
            opened.forcedPrices =
                Temporary::KindOfFieldCount(opened.articles->FieldCount()) == Temporary::ArticleKind::ForcedPrice;
            for (int f = 0; f < LineUpdateDetail::ArticleFieldCount; ++f) {
                const QString fieldName = QString::fromLatin1(kArticleFieldNames[f]);
                opened.ordinal[size_t(f)] = -1;
                for (int i = 0; i < opened.articles->FieldCount(); ++i)
                    if (db::SameName(opened.articles->Fields(i).Name(), fieldName))
                        opened.ordinal[size_t(f)] = i;
            }
        } catch (const basic::Error& e) {
            qCInfo(lcQuotewin) << "line update: base not opened:" << path << e.what();
            CloseQuietly(opened.articles);
            CloseQuietly(opened.base);
            problem.kind = HeldElsewhere(e) ? UpdateProblem::BaseInUse : UpdateProblem::UnreadableBase;
            return problem;
        }
        base = &kept_->Keep(key, std::move(opened));
    }
    fromDiscountFile_ = false;
    QString message;
    if (web && pathNumber == 9) {
        if (!base->headerRead) {
            base->headerRead = true;
            try {
                db::RecordsetPtr h = base->base->OpenRecordset(QStringLiteral("Header"), db::dbOpenTable);
                if (!(h->BOF() && h->EOF_())) {
                    h->MoveFirst();
                    base->type = Trimmed(h->Fields(QStringLiteral("DatabaseType")).Value()).toUpper();
                    base->code = Trimmed(h->Fields(QStringLiteral("SupplierCode")).Value()).toUpper();
                    base->ownName = Trimmed(h->Fields(QStringLiteral("DatabaseName")).Value()).toUpper();
                    base->header = true;
                }
                CloseQuietly(h);
            } catch (const basic::Error& e) {
                qCInfo(lcQuotewin) << "line update: no header in" << path << e.what();
            }
        }
        if (!base->header)
            message = T("La base ") + folder + name + T(" n'a pas le format 'base Web' attendu. Pas de header !");
        else if (!base->type.contains(QStringLiteral("CODE REMISE")))
            message = T("Vous avez placé dans le chemin 9 une base qui provient d'intranet et non d'internet.");
        if (message.isEmpty()) {
            fromDiscountFile_ = true;
            OpenDiscountFile(base->code, base->ownName, message);
        }
    }
    if (message.isEmpty()) {
        current_ = base;
        openPath_ = key;
        ++basesOpened_;
        return std::nullopt;
    }
    fromDiscountFile_ = false;
    problem.message = message;
    problem.kind = UpdateProblem::WebBase;
    return problem;
}

void LineUpdate::OpenDiscountFile(const QString& supplierCode, const QString& baseOwnName, QString& message) {
    const QString folder = c_.dataPaths[9];
    const QString missing = T("Le fichier remises.rem contenant les remises externes est introuvable.");
    if (!kept_->discountFile) {
        QString found;
        try {
            found = fs::Dir(folder + QStringLiteral("remises.rem"));
        } catch (const basic::Error& e) {
            qCInfo(lcQuotewin) << "line update: folder 9 not listed:" << e.what();
        }
        if (found.isEmpty()) {
            message = missing;
            CloseDiscountFile();
            return;
        }
        try {
            kept_->discountFile = BasesWorkspace()->OpenDatabaseInFolder(folder, found, false, true);
        } catch (const basic::Error& e) {
            qCInfo(lcQuotewin) << "line update: discount file not opened:" << e.what();
            // A file that cannot be read says nothing of its own: the base cannot take its discounts.
            message = missing;
            CloseDiscountFile();
            return;
        }
    }
    // Once the call reached the table, a further base only brings its supplier code.
    if (remises_) {
        supplierCode_ = supplierCode;
        return;
    }
    // What the header says of a supplier and a base's name does not change while the file is open.
    const QString checkKey = supplierCode + QLatin1Char('\n') + baseOwnName;
    auto checked = std::find_if(kept_->checkedSuppliers.begin(), kept_->checkedSuppliers.end(),
                                [&](const auto& c) { return c.first == checkKey; });
    if (checked == kept_->checkedSuppliers.end()) {
        QString said;
        try {
            db::RecordsetPtr header = kept_->discountFile->OpenRecordset(QStringLiteral("Header"), db::dbOpenTable);
            header->SetIndex(QStringLiteral("FABIndex"));
            header->Seek(QStringLiteral("="), supplierCode);
            if (header->NoMatch())
                said = T("Le code fabricant : ") + supplierCode + T(" est introuvable dans la table des remises.");
            else if (Trimmed(header->Fields(QStringLiteral("DatabaseName")).Value()).toUpper() != baseOwnName)
                said = T("La date de remises dans la table ne correspond pas à celle de la base");
            CloseQuietly(header);
        } catch (const basic::Error& e) {
            qCInfo(lcQuotewin) << "line update: discount header not read:" << e.what();
            said = missing;
        }
        kept_->checkedSuppliers.emplace_back(checkKey, said);
        checked = kept_->checkedSuppliers.end() - 1;
    }
    message = checked->second;
    if (!message.isEmpty()) {
        CloseDiscountFile();
        return;
    }
    try {
        if (!kept_->remises) {
            kept_->remises = kept_->discountFile->OpenRecordset(QStringLiteral("remises"), db::dbOpenTable);
            kept_->remises->SetIndex(QStringLiteral("MainIndex"));
        }
        remises_ = kept_->remises.get();
        supplierCode_ = supplierCode;
    } catch (const basic::Error& e) {
        qCInfo(lcQuotewin) << "line update: discount table not opened:" << e.what();
        message = missing;
        CloseDiscountFile();
    }
}

QVariant LineUpdate::ArticleValue(LineUpdateDetail::ArticleField field) const {
    const int i = current_->ordinal[size_t(field)];
    return i < 0 ? QVariant() : current_->articles->Fields(i).Value();
}

void LineUpdate::HoldReads() {
    if (holding_)
        return;
    const db::WorkspacePtr& workspace = BasesWorkspace();
    // Another user of the workspace's transaction keeps its own.
    if (workspace->InTransaction())
        return;
    workspace->BeginTrans();
    holding_ = true;
    heldSinceMs_ = SteadyMs();
}

double LineUpdate::HoldTime() {
    if (!holdTime_ || !holding_)
        holdTime_ = basic::Now();
    return *holdTime_;
}

void LineUpdate::ReleaseReads() {
    holdTime_.reset();
    if (!holding_)
        return;
    holding_ = false;
    const db::WorkspacePtr& workspace = BasesWorkspace();
    try {
        workspace->CommitTrans();
    } catch (const basic::Error& e) {
        // Nothing was written: letting go of the reads cannot lose anything.
        qCInfo(lcQuotewin) << "line update: the hold on the bases was not let go, rolled back:" << e.what();
        try {
            if (workspace->InTransaction())
                workspace->Rollback();
        } catch (const basic::Error& again) {
            qCWarning(lcQuotewin) << "line update: the hold on the bases was not rolled back:" << again.what();
        }
    }
}

void LineUpdate::ReleaseReadsIfOld() {
    if (holding_ && SteadyMs() - heldSinceMs_ >= kHoldMs)
        ReleaseReads();
}

// The bases stay open with the kept ones: only the search lets go of the current one.
void LineUpdate::CloseBase() {
    current_ = nullptr;
    openPath_.clear();
}

void LineUpdate::CloseDiscountFile() {
    remises_ = nullptr;
}
