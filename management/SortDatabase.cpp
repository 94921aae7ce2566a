/*
 * Gathers the lines of several quotation files into one temporary sort database, then groups them
 * on request. Build checks each file first, copies the lines that StoreLine accepts inside a
 * single transaction, and adds the sorting indexes last. GroupLevelOne works later on the finished
 * database and fills one table of summed rows for the chosen order. The field order of TheFields
 * ties it together: SQL lists, parameter numbers and column numbers are derived from it. Inside
 * Build, a failure is shown where it is met and then thrown as Stopped, which ends the build.
 */
#include "management/SortDatabase.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix_System.h"
#include "management/Log.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/basic/Strings.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotefile/forms/ZipUnzip.h"

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace SortDatabase {

namespace {

using Localize::KeepLiteral;

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}
QString K(const char* text) {
    return KeepLiteral(QString::fromUtf8(text));
}

const QString CR = QStringLiteral("\r");

// The number is padded to six digits, so error 75 reads "000075" followed by its description.
QString ErrorNumber(int number, const QString& description) {
    return basic::Format(QVariant(number), QStringLiteral("000000")) + QLatin1Char(' ') + description;
}

// The most compressed files one build expands.
constexpr int kMostCompressed = 1001;
// The group titles kept: entries 0 to 10.
constexpr int kMostTitles = 11;

db::FieldLayout TextField(const char* name, int32_t size, bool zeroLength = true) {
    return {K(name), db::dbText, size, QString(), zeroLength, false};
}
db::FieldLayout NumberField(const char* name, int16_t type) {
    return {K(name), type, 0, QString(), false, false};
}

// The order is a contract. The first 29 fields are selected from Minute under these same names and
// copied by position; the last five are filled by StoreLine. Adding or moving a field shifts the
// parameter numbers, the 29 used in the line query and the positions of the two price columns
// after it.
std::vector<db::FieldLayout> TheFields() {
    using namespace db;
    return {TextField("TaskIndex", 16, false),
            NumberField("LineNumber", dbLong),
            TextField("Description", 255),
            TextField("Unit", 10),
            NumberField("Quantity", dbDouble),
            NumberField("PricePerUnit", dbDouble),
            NumberField("LocalDouble", dbInteger),
            NumberField("SupplyKind", dbInteger),
            NumberField("PriceOff", dbDouble),
            NumberField("CoeffOnPrice", dbDouble),
            NumberField("TotalSupply", dbDouble),
            NumberField("TimePerUnit", dbDouble),
            TextField("TimeUnit", 10),
            NumberField("TimeKind", dbInteger),
            NumberField("CoeffOnTime", dbDouble),
            NumberField("TotalTime", dbDouble),
            NumberField("TotalAmountForTime", dbDouble),
            NumberField("TotalCost", dbDouble),
            TextField("Supplier", 20),
            TextField("Reference", 50),
            TextField("Familly", 20),
            TextField("UserDefinedField", 20),
            NumberField("ArticleDate", dbDate),
            NumberField("AlterDate", dbDate),
            TextField("DatabaseSource", 40),
            TextField("FreeField", 10),
            NumberField("KSPForSupply", dbSingle),
            NumberField("KSPForTime", dbSingle),
            NumberField("LineSellingPrice", dbDouble),
            TextField("TextLibelle", 255),
            TextField("SupplyKindTexts", 50),
            TextField("DoubleTexts", 50),
            TextField("TimeKindTexts", 50),
            NumberField("PriceSellPerUnit", dbDouble)};
}

db::IndexLayout IndexOn(const char* name, std::initializer_list<const char*> fields) {
    db::IndexLayout index;
    index.name = K(name);
    for (const char* f : fields)
        index.fields << K(f);
    return index;
}

QString Joined(const QStringList& names, const QString& separator = QStringLiteral(", ")) {
    return names.join(separator);
}

// The fields multiplied by the task's internal quantity, in the order of the rules.
constexpr int kMultiplied[] = {fQuantity, fTotalSupply, fTotalAmountForTime, fTotalTime, fTotalCost};
// The fields a first-level row sums.
constexpr int kSummed[] = {fQuantity, fTotalSupply, fTotalTime, fTotalAmountForTime, fTotalCost};

// 0, -1 and -98765.4321 are markers for "no forced price" and are compared exactly; other values
// count as forced, negative ones included.
bool IsForced(double price) {
    return price != 0 && price != -1 && price != -98765.4321;
}

// The parameters are numbered from ?1 while the fields count from 0, so field f is bound at f + 1
// wherever this statement is filled.
QString InsertSql(const QString& table) {
    QStringList marks;
    for (int i = 1; i <= FieldCount; ++i)
        marks << QStringLiteral("?%1").arg(i);
    return QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
        .arg(table, Joined(FieldNames()), Joined(marks));
}

// The private folder of one build's decompressed copies, removed with everything in it.
class CopiesFolder {
public:
    CopiesFolder() = default;
    ~CopiesFolder() { Remove(); }
    CopiesFolder(const CopiesFolder&) = delete;
    CopiesFolder& operator=(const CopiesFolder&) = delete;

    // A path in the folder for the copy of `archive`, never used before in this build.
    QString NextCopy(const QString& archive) {
        // The folder is made on the first request, so a build without compressed files creates
        // none. A failure is raised as a basic error, which Build turns into a message.
        if (!dir_) {
            dir_ = std::make_unique<QTemporaryDir>(fs::ToNative(TempFolder) + QStringLiteral("/BOM-XXXXXX"));
            if (!dir_->isValid())
                basic::Raise(75, dir_->errorString());
            folder_ = fs::ToWindows(dir_->path(), true);
            if (!folder_.endsWith(QLatin1Char('\\')))
                folder_ += QLatin1Char('\\');
        }
        // For "C:\Jobs\House.dvz" as the first archive, the name is cut to "House" and the copy
        // becomes "0001-House.DEV". The counter keeps archives of the same name from different
        // folders apart. Cutting four characters relies on the entry ending in ".DVZ", which Build
        // has tested.
        QString name = archive.mid(archive.lastIndexOf(QLatin1Char('\\')) + 1);
        name = name.left(name.size() - 4);
        ++count_;
        return folder_ + QStringLiteral("%1-").arg(count_, 4, 10, QLatin1Char('0')) + name + K(".DEV");
    }
    void Remove() {
        // A folder that cannot be deleted is only logged, because the build's result does not
        // depend on it. Calling this again does nothing, so Build can remove the copies early and
        // leave the destructor as a second chance.
        if (dir_ && !dir_->remove())
            qCWarning(lcManagement) << "bill of materials: copies left in" << dir_->path();
        dir_.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString folder_;
    int count_ = 0;
};

struct Task {
    QString index;
    double internalQuantity = 0;
};

// Why a build stops: the message is shown already.
struct Stopped {};

// The busy cursor is lifted first, as the message box waits for the user.
void ShowError(const QString& text, int icon = ui::vbCritical) {
    ui::SetBusyCursor(false);
    ui::MsgBox(text, icon, QString());
}

} // namespace

// A text other than the two known words, an empty one included, asks for all lines.
Request RequestOf(const QString& dialogText8) {
    if (dialogText8 == K("ALL-FORCED"))
        return Request::AllForced;
    if (dialogText8 == K("FORCED-GROUPS"))
        return Request::ForcedGroups;
    return Request::AllLines;
}

// Made on the first call and kept. A name's position in the list is the field number used in this
// code.
const QStringList& FieldNames() {
    static const QStringList names = [] {
        QStringList n;
        for (const db::FieldLayout& f : TheFields())
            n << f.name;
        return n;
    }();
    return names;
}

// ReindexTable has to stay first: Build leaves out the indexes of the front table, and SortIndexes
// and GroupLevelOne look for the sort orders there. The order of its eight indexes also matches
// the positions that GroupTargetOf knows. The five group tables share its fields, so one InsertSql
// serves them all.
const std::vector<db::TableLayout>& Tables() {
    static const std::vector<db::TableLayout> tables = [] {
        const std::vector<db::FieldLayout> fields = TheFields();
        std::vector<db::TableLayout> t;
        t.push_back({K("ReindexTable"), fields,
                     {IndexOn("IndexOnDesigRefer", {"Description", "Reference"}),
                      IndexOn("IndexOnSupplierReference", {"Supplier", "Reference"}),
                      IndexOn("IndexOnUserDefReference", {"UserDefinedField", "Reference"}),
                      IndexOn("IndexOnFamilyReference", {"Familly", "Reference"}),
                      IndexOn("IndexOnSupplierDescription", {"Supplier", "Description"}),
                      IndexOn("IndexOnUserDefDescription", {"UserDefinedField", "Description"}),
                      IndexOn("IndexOnFamilyDescription", {"Familly", "Description"}),
                      IndexOn("IndexOnReferenceDescription", {"Reference", "Description"})}});
        t.push_back({K("FirstGroupDescription"), fields, {IndexOn("IndexFirstGroupDescription", {"Description"})}});
        t.push_back({K("FirstGroupReference"), fields, {IndexOn("IndexFirstGroupReference", {"Reference"})}});
        t.push_back({K("FirstGroupFamily"), fields, {IndexOn("IndexFirstGroupFamily", {"Familly"})}});
        t.push_back({K("FirstGroupUserKey"), fields, {IndexOn("IndexFirstGroupUserKey", {"UserDefinedField"})}});
        t.push_back({K("FirstGroupSupplier"), fields, {IndexOn("IndexFirstGroupSupplier", {"Supplier"})}});
        return t;
    }();
    return tables;
}

const QStringList& SortIndexes() {
    static const QStringList indexes = [] {
        QStringList n;
        for (const db::IndexLayout& i : Tables().front().indexes)
            n << i.name;
        return n;
    }();
    return indexes;
}

QString FilePath() {
    return TempFolder + K("ZXINDEX.TMP");
}

// With 8 hardware threads this gives 4, with 2 it gives 1. The standard library may report 0 when
// the count is unknown; that becomes -1 and is raised to 0.
int SortThreads() {
    // Leave a core to the window; SQLite takes at most eight.
    return std::clamp(int(std::thread::hardware_concurrency()) - 1, 0, 4);
}

// The text starts two characters after the bracket, skipping the separator: "[12] Wood" has its
// bracket at 3 and gives "Wood" from position 5. At most 50 characters are taken, the size of the
// fields that receive it. A name without a bracket comes back whole and untrimmed.
QString KindText(const QString& name) {
    const int bracket = name.indexOf(QLatin1Char(']'));
    if (bracket < 0)
        return name;
    return basic::Trim(name.mid(bracket + 2, 50));
}

// Names are filed under their own number, so gaps in a table leave empty texts. Numbers outside 0
// to 99 are dropped because they would fall outside the arrays.
KindNames ReadKindNames(db::Database& quotation) {
    KindNames names;
    const auto read = [&](const char* sql, std::array<QString, 100>& into) {
        quotation.ReadRows(K(sql), {}, [&](const db::RowView& r) {
            const double n = r.Number(0);
            if (n >= 0 && n < 100)
                into[size_t(n)] = r.Text(1);
        });
    };
    read("SELECT LineNumberSupplyKind, SupplyKindDescription FROM SupplyKind", names.supply);
    read("SELECT LineNumberDouble, MoneyDescription FROM CurrencyTable", names.currency);
    read("SELECT LineNumberHoursRates, HoursRatesDescription FROM HoursRates", names.labour);
    return names;
}

QString DamagedFileMessage(const QString& path, int number, const QString& description) {
    return T("Le fichier ") + path +
           T(" est invalide ou endommagé. Essayez de le charger sous Zexora ou de le réparer, sinon, enlevez le "
             "de votre sélection et rééssayez.") +
           CR + CR + T("Erreur N°:") + ErrorNumber(number, description);
}

QString SortFileMessage(const QString& path, int number, const QString& description) {
    return T("Zexora ne peut créer son fichier de classement. Vérifiez la place disponible sur votre disque.") +
           CR + CR + T("L'erreur est survenue pendant le traitement du fichier ") + path +
           T(". Il se peut que ce fichier soit endommagé : Essayez de le charger sous Zexora ou de le réparer, "
             "sinon, enlevez le de votre sélection et rééssayez.") +
           CR + CR + T("Erreur N°:") + ErrorNumber(number, description);
}

QString RecalcNeededMessage(const QString& path) {
    return T("Le fichier ") + path +
           T(" nécessite un recalcul des prix de vente. Chargez le sous Zexora et recalculez le ou sortez le de "
             "votre sélection !");
}

QString OverflowMessage() {
    return T("Un dépassement de capacité a été rencontré.") + CR + T("Les données riquent d'être eronnées !");
}

QString NoLineMessage() {
    return T("La branche sélectionnée ne contient aucune ligne !");
}

QString TooManyCompressedMessage() {
    return T("Trop de fichiers compressés dans la sélection (1001 au plus).");
}

QString GroupingFailedMessage() {
    return T("Le reclassement ne peut être effectué.") + CR + T("Vérifier la place sur le disque !");
}

namespace {

bool IsCompressed(const QString& entry) {
    return entry.endsWith(K(".DVZ"), Qt::CaseInsensitive);
}

QString FileNameOfEntry(const QString& entry) {
    const int slash = entry.lastIndexOf(QLatin1Char('\\'));
    return basic::Trim(slash < 0 ? entry : entry.mid(slash + 1));
}

// The columns of the line query: fields 0 to 28 of Minute, then FreeDouble1 and FreeDouble2.
constexpr int kComputedPrice = 29, kForcedPrice = 30;

// The view borrows the array's memory without copying it, so the array has to outlive the view.
std::string_view Bytes(const QByteArray& text) {
    return {text.constData(), size_t(text.size())};
}

// Only spaces are cut, not tabs. Working on bytes is sound in UTF-8, where the space byte does not
// occur inside a longer character.
std::string_view TrimmedBytes(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// A text column trimmed as basic::Trim trims; empty for a Null.
std::string_view TrimmedText(const db::RowView& line, int column) {
    std::string_view bytes;
    return line.Utf8(column, bytes) ? TrimmedBytes(bytes) : std::string_view();
}

// What one file's lines share, made once per file: its path and the names of its kinds as the rows
// store them.
struct FileTexts {
    QByteArray path;
    std::array<QByteArray, 100> supply, currency, labour;
};

// A path of 255 characters or more keeps its last 254, so it fits the field and still ends with
// the file name. Cleaning and converting the kind names here costs 300 conversions per file
// instead of three per line.
FileTexts TextsOf(const QString& path, const KindNames& names) {
    FileTexts t;
    t.path = (path.size() >= 255 ? path.right(254) : path).toUtf8();
    for (size_t n = 0; n < 100; ++n) {
        t.supply[n] = KindText(names.supply[n]).toUtf8();
        t.currency[n] = KindText(names.currency[n]).toUtf8();
        t.labour[n] = KindText(names.labour[n]).toUtf8();
    }
    return t;
}

// What carries from one line to the next while one file is walked.
struct LineWalk {
    Request request = Request::AllLines;
    double internalQuantity = 1;
    // Borrowed: it has to be set before the first StoreLine, which reads through it unchecked, and
    // the texts must live as long as the walk.
    const FileTexts* texts = nullptr;
    QStringList titles; // the group titles, at most 11
    // Set by StoreLine and not reset there; Build reads it after each task to decide on the
    // warning.
    bool overflow = false;
};

// The rules of one line, read by the line query: true when it is stored by `insert` (ReindexTable's
// 34 fields in order). Fields are copied as the quotation stores them, and only those the rules
// change are read.
bool StoreLine(const db::RowView& line, LineWalk& walk, db::Statement& insert) {
    static const std::string_view groupTitle = "Titre de groupe", groupAmount = "Montant de groupe";
    const double quantity = line.Number(fQuantity);
    const std::string_view family = TrimmedText(line, fFamilly);
    // A line with quantity 0 is not stored, but it can prepare the next one. A group title is
    // added to the pending titles. Other lines of quantity 0 break the chain and drop them.
    if (quantity == 0) {
        if (family == groupTitle) {
            // Titles fill entries 0 to 10. With 11 already held, the index stays at 10, so a
            // twelfth title replaces the last one and the first ten remain.
            const int at = std::min<int>(walk.titles.size(), kMostTitles - 1);
            if (at < walk.titles.size())
                walk.titles[at] = line.Text(fDescription);
            else
                walk.titles << line.Text(fDescription);
        } else {
            walk.titles.clear();
        }
        return false;
    }
    const double forced = line.Number(kForcedPrice);
    // AllLines takes each line with a quantity. AllForced also wants a forced price, and
    // ForcedGroups wants the forced price on a group amount line. A line left out drops the
    // pending titles, so they cannot attach to a later line.
    const bool selected = walk.request == Request::AllLines ||
                          (IsForced(forced) && (walk.request == Request::AllForced || family == groupAmount));
    if (!selected) {
        walk.titles.clear();
        return false;
    }
    // The copy comes first because the rules below bind some of the same parameters again, and the
    // last value bound is the one stored.
    for (int i = 0; i < 29; ++i)
        insert.SetStored(i + 1, line, i);
    insert.SetStored(fPriceSellPerUnit + 1, line, forced != -1 && forced != 0 ? kForcedPrice : kComputedPrice);
    // The replacement texts are translated when the first accepted line is reached and kept for
    // the rest of the run, which saves a translation per line.
    static const QByteArray unspecifiedF = T("Non spécifée").toUtf8();
    static const QByteArray unspecifiedM = T("Non spécifé").toUtf8();
    const bool blankDescription = TrimmedText(line, fDescription).empty();
    if (blankDescription)
        insert.SetUtf8(fDescription + 1, Bytes(unspecifiedF));
    if (TrimmedText(line, fReference).empty())
        insert.SetUtf8(fReference + 1, Bytes(unspecifiedF));
    for (int f : {int(fSupplier), int(fUserDefinedField)})
        if (TrimmedText(line, f).empty())
            insert.SetUtf8(f + 1, Bytes(unspecifiedM));
    if (family.empty()) {
        insert.SetUtf8(fFamilly + 1, Bytes(unspecifiedF));
    } else if (family == groupAmount) {
        // The pending titles are put in front of the line's own description: titles "Lot 1" and
        // "Walls" before "Paint" give "Lot 1 Walls Paint". The description is replaced by the
        // "unspecified" text when blank. A result of 255 characters or more is cut to 254 to fit
        // the field.
        QStringList parts;
        for (const QString& title : walk.titles)
            parts << basic::Trim(title);
        parts << (blankDescription ? QString::fromUtf8(unspecifiedF) : basic::Trim(line.Text(fDescription)));
        QString text = basic::Trim(parts.join(QLatin1Char(' ')));
        if (text.size() >= 255)
            text = text.left(254);
        insert.SetText(fDescription + 1, text);
    }
    // Amounts are scaled to the number of times the task counts: a quantity of 3 in a task of
    // internal quantity 2 is stored as 6. Where there is no number to read, the copied value
    // stays. A product too large for a double is not stored either: the unscaled copy remains and
    // the overflow flag is raised.
    for (int f : kMultiplied) {
        double value = 0;
        if (!line.Number(f, value))
            continue;
        const double product = value * walk.internalQuantity;
        if (std::isfinite(product))
            insert.SetNumber(f + 1, product);
        else
            walk.overflow = true;
    }
    const FileTexts& texts = *walk.texts;
    insert.SetUtf8(fTextLibelle + 1, Bytes(texts.path));
    // A kind number outside 0 to 99 gives an empty text instead of reading past the arrays.
    const auto name = [&](const std::array<QByteArray, 100>& names, int column) {
        const double n = line.Number(column);
        return n >= 0 && n < 100 ? Bytes(names[size_t(n)]) : std::string_view();
    };
    insert.SetUtf8(fSupplyKindTexts + 1, name(texts.supply, fSupplyKind));
    insert.SetUtf8(fDoubleTexts + 1, name(texts.currency, fLocalDouble));
    insert.SetUtf8(fTimeKindTexts + 1, name(texts.labour, fTimeKind));
    // Titles serve one stored line, whether or not it was a group amount, and do not reach the one
    // after it.
    walk.titles.clear();
    // All 34 parameters have been bound for this line, so nothing of the previous line can remain
    // in the reused statement.
    insert.Run();
    return true;
}

// The main currency code of an open quotation; empty when it cannot be read.
QString MoneyOf(db::Database& quotation) {
    // A failure here is logged and gives an empty code; a quotation without a readable currency
    // can still be used.
    QString money;
    try {
        quotation.ReadRows(K("SELECT OptionTextValue FROM OptionsTextTable WHERE OptionTextLabel = ?1"),
                           {K("MasterMoneyIn")}, [&](const db::RowView& r) { money = basic::Trim(r.Text(0)); });
    } catch (const basic::Error& e) {
        qCInfo(lcManagement) << "bill of materials: no main currency in" << quotation.Name() << e.what();
    }
    return money;
}

// The check of one file: readable, a quotation, and priced; with `money`, its main currency code
// read in the same opening.
void CheckFile(db::Workspace& ws, const QString& path, QString* money) {
    db::DatabasePtr quotation;
    try {
        quotation = ws.OpenDatabase(path, false, true);
        // Keeps a missing option apart from one that holds 0: the missing one makes the file
        // invalid, while 0 means its prices are up to date.
        bool found = false;
        double wrong = 0;
        quotation->ReadRows(K("SELECT OptionValue FROM OptionsTable WHERE OptionLabel = ?1"), {K("GPVIsWrong")},
                            [&](const db::RowView& r) {
                                found = true;
                                wrong = r.Number(0);
                            });
        // The missing table is raised as an error so that the handler below reports it like other
        // damage, with the file's path and an error number.
        for (const char* table : {"WordProc", "Minute"})
            if (!quotation->TableExists(K(table)))
                basic::Raise(3078, T("Le moteur de base de données ne peut pas trouver la table '") + K(table) +
                                       T("'."));
        if (!found)
            basic::Raise(3021, T("Aucun enregistrement en cours."));
        if (money && wrong == 0)
            *money = MoneyOf(*quotation);
        // The file is closed before the message, so it is not held open while the user reads.
        // Stopped is not a basic::Error, so the handler below does not catch it and show a second
        // message.
        quotation->Close();
        if (wrong != 0) {
            ShowError(RecalcNeededMessage(path));
            throw Stopped{};
        }
    } catch (const basic::Error& e) {
        if (quotation)
            quotation->Close();
        ShowError(DamagedFileMessage(path, e.Number(), e.Description()));
        throw Stopped{};
    }
}

} // namespace

// Works in four stages: create the sort file, check each quotation, copy the lines, build the
// indexes. The outcome is marked as built only after the last stage with at least one line stored;
// the other exits return without setting it.
Outcome Build(const QStringList& files, Request request, const Progress& progress) {
    const auto phase = [&](const QString& text) {
        if (progress.phase)
            progress.phase(text);
    };
    // Running events lets the window repaint during a long build, but it also lets other handlers
    // run in the middle of it. Code here should not count on shared state staying the same across
    // a call to show.
    const auto show = [&](const QString& text) {
        if (progress.text)
            progress.text(text);
        ui::DoEvents();
    };
    Outcome outcome;
    const QStringList entries = files; // read once: the list may change while events run
    int compressed = 0;
    for (const QString& entry : entries)
        compressed += IsCompressed(entry) ? 1 : 0;
    // Tested before the sort file is touched: 1001 compressed entries pass, 1002 are refused.
    if (compressed > kMostCompressed) {
        ShowError(TooManyCompressedMessage(), ui::vbExclamation);
        return outcome;
    }

    const QString sortPath = FilePath();
    // The sort file is written under a workspace of its own: the transaction of its rows must not
    // take in the quotation files read meanwhile.
    static const db::WorkspacePtr sortWs = db::DBEngine().CreateWorkspace(K("BillOfMaterials"));
    db::WorkspacePtr ws = db::DBEngine().DefaultWorkspace();
    db::DatabasePtr sort;
    CopiesFolder copies;
    std::vector<QString> checked; // the file read for each entry
    QString current = sortPath;
    // Limits the overflow warning to one per build, however many files or tasks overflow.
    bool overflowShown = false;
    try {
        ui::BusyCursor busy;
        show(T("Création du fichier..."));
        try {
            // The path is fixed, so the result of the previous build is deleted here. It has to be
            // closed by then.
            if (fs::FileExists(sortPath))
                fs::Kill(sortPath);
            sort = sortWs->CreateDatabase(sortPath, db::dbLangGeneral, db::dbVersion30);
            // The eight orders of the lines are built once the lines are in: one sort each instead
            // of a million insertions into each of them.
            for (const db::TableLayout& table : Tables()) {
                db::TableLayout bare = table;
                if (&table == &Tables().front())
                    bare.indexes.clear();
                db::CreateTableFromLayout(*sort, bare);
            }
            sort->Close();
            sort.reset();
            show(T("Ok, Fichier créé !"));
            sort = sortWs->OpenDatabase(sortPath, true, false);
        } catch (const basic::Error& e) {
            ShowError(SortFileMessage(sortPath, e.Number(), e.Description()));
            throw Stopped{};
        }

        // All the files are checked before any line is copied, so a damaged file at the end of the
        // selection stops the build before the long stage. The checked paths are kept in the order
        // of the selection.
        phase(T("Vérification fichier en cours :"));
        QStringList names;
        for (const QString& entry : entries) {
            names << FileNameOfEntry(entry);
            QString path = entry;
            if (IsCompressed(entry)) {
                QString copy;
                try {
                    copy = copies.NextCopy(entry);
                } catch (const basic::Error& e) {
                    ShowError(SortFileMessage(entry, e.Number(), e.Description()));
                    throw Stopped{};
                }
                // ZipUnzip takes its orders through the shared dialog texts: the archive in
                // DialogText6 and the command in DialogText7, with the target passed as an
                // argument. They have to be set just before the call, and the command is cleared
                // after it. An answer that is not empty ends the build, with no message from here.
                DialogText5.clear();
                DialogText6 = entry;
                DialogText7 = K("DEZIPINCACHE");
                DialogText8.clear();
                const QString answer = ZipUnzip::Run(nullptr, copy);
                DialogText5.clear();
                DialogText7.clear();
                if (!answer.isEmpty())
                    throw Stopped{};
                path = copy;
            }
            show(path);
            // The list of checked files is empty only for the first one, so the currency reported
            // is that of the first file.
            CheckFile(*ws, path, checked.empty() ? &outcome.firstMoney : nullptr);
            checked.push_back(path);
        }
        // The names come from the entries as selected, not from the decompressed copies: "A.DEV"
        // and "B.DVZ" give "A.DEV ~ B.DVZ".
        outcome.recap = names.join(QStringLiteral(" ~ "));
        DialogText6 = outcome.recap;

        phase(T("Fichier en cours de traitement :"));
        const QString lineSql =
            K("SELECT ") + Joined(FieldNames().mid(0, 29)) +
            K(", FreeDouble1, FreeDouble2 FROM Minute WHERE TaskIndex = ?1 AND LineNumber >= 0 ORDER BY LineNumber");
        sort->SetCacheSize(64 * 1024);
        sort->SetScratchWrites();
        // The rows of all the files share one transaction: an error in the last file also takes
        // back the rows of the first. It also spares a commit for each row.
        sortWs->BeginTrans();
        try {
            // Prepared once for all the files. Being local to the try block, it is destroyed
            // before the rollback in the handler runs.
            db::Statement insert(*sort, InsertSql(K("ReindexTable")));
            for (const QString& path : checked) {
                current = path;
                db::DatabasePtr quotation;
                std::vector<Task> tasks;
                KindNames kinds;
                try {
                    quotation = ws->OpenDatabase(path, false, true);
                    // Tasks are read in screen order, the index deciding between equal positions.
                    // This sets the order in which lines are added, which later settles ties when
                    // grouping. Indexes that begin with "FF" and entries whose WPRIsAMinute is 0
                    // are passed over.
                    quotation->ReadRows(K("SELECT WPRIndex, WPRIsAMinute, WPRInternalQuantity FROM WordProc "
                                          "ORDER BY WPRPosOnScreen, WPRIndex"),
                                        {}, [&](const db::RowView& r) {
                                            const QString index = r.Text(0);
                                            if (index.startsWith(K("FF")) || r.Number(1) == 0)
                                                return;
                                            tasks.push_back({index, r.Number(2)});
                                        });
                    kinds = ReadKindNames(*quotation);
                } catch (const basic::Error& e) {
                    if (quotation)
                        quotation->Close();
                    ShowError(DamagedFileMessage(path, e.Number(), e.Description()));
                    throw Stopped{};
                }
                const FileTexts texts = TextsOf(path, kinds);
                // A new walk for each file, so titles and the overflow flag do not pass from one
                // file to the next.
                LineWalk walk;
                walk.request = request;
                walk.texts = &texts;
                try {
                    db::Statement lines(*quotation, lineSql);
                    for (const Task& task : tasks) {
                        // Line 0 comes first, then the lines from line 1 while the task lasts: a
                        // task without line 0 or line 1 stores nothing.
                        bool hasLineZero = false, walking = false;
                        walk.internalQuantity = task.internalQuantity;
                        lines.SetText(1, task.index);
                        lines.Read([&](const db::RowView& r) {
                            const double number = r.Number(fLineNumber);
                            if (number == 0) {
                                hasLineZero = true;
                                return true;
                            }
                            // Negative numbers are already excluded by the query, so this skips
                            // fractions between 0 and 1.
                            if (number < 1)
                                return true;
                            if (!walking) {
                                if (!hasLineZero || number != 1)
                                    return false;
                                walking = true;
                            }
                            if (StoreLine(r, walk, insert))
                                ++outcome.lines;
                            return true;
                        });
                        if (!hasLineZero)
                            continue;
                        show(path);
                        // The warning does not stop the build: the values concerned were kept
                        // without the multiplication.
                        if (walk.overflow && !overflowShown) {
                            overflowShown = true;
                            ui::MsgBox(OverflowMessage(), ui::vbExclamation, QString());
                        }
                    }
                } catch (const basic::Error& e) {
                    quotation->Close();
                    ShowError(SortFileMessage(path, e.Number(), e.Description()));
                    throw Stopped{};
                }
                quotation->Close();
            }
            sortWs->CommitTrans();
        } catch (...) {
            // A failing rollback is only logged. The throw after it then passes on the first
            // exception, which is the real reason for the stop.
            try {
                sortWs->Rollback();
            } catch (const basic::Error& e) {
                qCWarning(lcManagement) << "bill of materials: rollback failed:" << e.what();
            }
            throw;
        }
        // The indexes are added once the rows are committed, since they are built from the
        // finished table.
        try {
            sort->SetSortThreads(SortThreads());
            db::AppendIndexesFromLayout(*sort, Tables().front().name, Tables().front());
        } catch (const basic::Error& e) {
            ShowError(SortFileMessage(sortPath, e.Number(), e.Description()));
            throw Stopped{};
        }
        // The sort file is closed before returning, so whoever uses the result has to open it
        // again.
        sort->Close();
        sort.reset();
        copies.Remove();
        show(T("Terminé !"));
        // An empty result counts as not built, although the sort file exists by now.
        if (outcome.lines == 0) {
            ShowError(NoLineMessage(), ui::vbExclamation);
            return outcome;
        }
        outcome.built = true;
    } catch (const Stopped&) {
        // The sort database may still be open, depending on where the build stopped. The closing
        // text goes straight to the callback, without the events that show would run.
        if (sort)
            sort->Close();
        copies.Remove();
        if (progress.text)
            progress.text(T("Terminé !"));
    }
    return outcome;
}

// Positions follow the indexes of ReindexTable, counted from 0, and the target is grouped on the
// first field of that index. Position 4 is IndexOnSupplierDescription, so it groups by supplier,
// as position 1 does. Position 0 and unknown positions group by description.
GroupTarget GroupTargetOf(int sortPosition) {
    switch (sortPosition) {
    case 1:
    case 4:
        return {K("FirstGroupSupplier"), K("IndexFirstGroupSupplier"), fSupplier};
    case 2:
    case 5:
        return {K("FirstGroupUserKey"), K("IndexFirstGroupUserKey"), fUserDefinedField};
    case 3:
    case 6:
        return {K("FirstGroupFamily"), K("IndexFirstGroupFamily"), fFamilly};
    case 7:
        return {K("FirstGroupReference"), K("IndexFirstGroupReference"), fReference};
    default:
        return {K("FirstGroupDescription"), K("IndexFirstGroupDescription"), fDescription};
    }
}

// Reads the lines in group order and writes one row each time the key changes, so only the current
// group is held in memory. ReindexTable must already be filled by Build, and the target should
// come from GroupTargetOf for the same order.
void GroupLevelOne(db::Database& sortDatabase, const QString& detailIndex, const GroupTarget& target) {
    bool filled = false;
    // A table that already has a row is left as it is. Two orders can share one table, such as
    // positions 1 and 4 for suppliers, and the second then reuses the groups of the first.
    sortDatabase.ReadRows(QStringLiteral("SELECT 1 FROM \"%1\" LIMIT 1").arg(target.table), {},
                          [&](const db::RowView&) { filled = true; });
    if (filled)
        return;
    QStringList order;
    // With "ABB", "abb" and "ABB" in that order, sorting without case alone would open three
    // groups. The binary comparison after it brings the two "ABB" together and leaves two groups.
    const QString key = FieldNames()[target.keyField];
    // The index sorts without regard to case while groups break on the exact key: equal exact keys
    // are brought together inside the index's order so that no key is split over two groups. Rows
    // the index holds as equal come in the order it shows them, which is the order they were added.
    order << QStringLiteral("trim(%1) COLLATE JETGENERAL").arg(key) << QStringLiteral("trim(%1) COLLATE BINARY").arg(key);
    // An index name that matches none adds no fields; the rows of a key then follow in the order
    // they were added.
    for (const db::IndexLayout& index : Tables().front().indexes)
        if (db::SameName(index.name, detailIndex))
            order << index.fields;
    order << QStringLiteral("_rid");
    // The walk sorts only what it compares and sums; a group's other fields are read from its first
    // row when the group is stored.
    QStringList walked{QStringLiteral("_rid"), key};
    for (int f : kSummed)
        walked << FieldNames()[f];
    const QString sql = QStringLiteral("SELECT %1 FROM ReindexTable ORDER BY %2")
                            .arg(Joined(walked), order.join(QStringLiteral(", ")));
    ui::BusyCursor busy;
    // Reads the 33 fields before PriceSellPerUnit for a single row, found by its row number.
    db::Statement firstRow(sortDatabase, QStringLiteral("SELECT %1 FROM ReindexTable WHERE _rid = ?1")
                                             .arg(Joined(FieldNames().mid(0, fPriceSellPerUnit))));
    db::Statement insert(sortDatabase, InsertSql(target.table));
    // Column numbers of the walk query; they have to follow the order in which walked is filled.
    constexpr int kRid = 0, kKey = 1, kFirstSum = 2;
    // Tells whether a group is open. It is false only before the first row, so an empty key can
    // still open a group of its own.
    bool pending = false;
    double pendingRow = 0;
    std::string pendingKey;
    std::array<double, std::size(kSummed)> sums{};
    std::array<bool, std::size(kSummed)> nulls{};
    // Writes the open group: first the fields of its first row, then the sums over the copied
    // amounts. The order matters, as the sums would otherwise be replaced by the first row's
    // values.
    const auto store = [&] {
        if (!pending)
            return;
        firstRow.SetInteger(1, int64_t(pendingRow));
        firstRow.Read([&](const db::RowView& r) {
            for (int i = 0; i < fPriceSellPerUnit; ++i)
                insert.SetStored(i + 1, r, i);
            return false;
        });
        for (size_t s = 0; s < std::size(kSummed); ++s) {
            // A sum is Null only when none of the group's rows had a number there, which keeps "no
            // value" apart from a total of 0.
            if (nulls[s])
                insert.SetNull(kSummed[s] + 1);
            else
                insert.SetNumber(kSummed[s] + 1, sums[s]);
        }
        // A group can join lines with different unit prices, so its row carries none.
        insert.SetNull(fPriceSellPerUnit + 1);
        insert.Run();
    };
    // Transactions belong to a workspace. This one covers the group rows only if sortDatabase was
    // opened under the default workspace, not under the one Build uses for writing.
    db::WorkspacePtr ws = db::DBEngine().DefaultWorkspace();
    ws->BeginTrans();
    try {
        sortDatabase.ReadRows(sql, {}, [&](const db::RowView& r) {
            const std::string_view rowKey = TrimmedText(r, kKey);
            if (!pending || rowKey != pendingKey) {
                store();
                pending = true;
                pendingRow = r.Number(kRid);
                // The key is copied because rowKey only views the current row, while the
                // comparison needs it on the next one.
                pendingKey.assign(rowKey);
                for (size_t s = 0; s < std::size(kSummed); ++s) {
                    nulls[s] = r.IsNull(kFirstSum + int(s));
                    sums[s] = r.Number(kFirstSum + int(s));
                }
                return;
            }
            for (size_t s = 0; s < std::size(kSummed); ++s) {
                double v = 0;
                // Null amounts are passed over. The first number found turns a sum that began as
                // Null into a real one.
                if (r.Number(kFirstSum + int(s), v)) {
                    sums[s] += v;
                    nulls[s] = false;
                }
            }
        });
        // The last group has no following key to close it, so it is written here. On an empty
        // ReindexTable no group is open and nothing is stored.
        store();
        ws->CommitTrans();
    } catch (...) {
        // The rows stored so far stay, as the grouping left them when the disk filled up.
        try {
            ws->CommitTrans();
        } catch (const basic::Error& e) {
            qCWarning(lcManagement) << "grouping: the rows stored could not be kept:" << e.what();
            // Tried only when the commit fails, so that no transaction stays open; the original
            // error is then passed on to the caller.
            ws->Rollback();
        }
        throw;
    }
}

} // namespace SortDatabase
