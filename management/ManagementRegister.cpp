/*
 * Keeps the shared register of quotations, versions, clients and three lookup lists: lays it out,
 * opens and upgrades it, reads it and writes declarations to it. Open tries several times, checks
 * the tables, adds the summary fields to an older layout and leaves one indexed cursor per table.
 * Those cursors are shared state: a Seek method places one, and the reads and edits that follow
 * work on its current row. Writers run through InTransaction, which repeats a failed step from the
 * beginning, so their work must bear being run more than once.
 */
#include "management/ManagementRegister.h"

#include "core/Localize.h"
#include "core/Wendrix.h"
#include "management/Log.h"
#include "management/ManagementRules.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/DateTime.h"
#include "platform/basic/Strings.h"
#include "platform/db/DbError.h"
#include "platform/db/Values.h"
#include "platform/fs/FileSystem.h"
#include "platform/winsys/Install.h"

namespace {

using db::FieldLayout;
using db::IndexLayout;
using db::TableLayout;

QString L(const char* text) {
    return Localize::KeepLiteral(QString::fromUtf8(text));
}

// The default is an expression, so an empty text is written as a pair of quotation marks; a
// default without any characters would mean that there is none.
const QString kEmptyText = QStringLiteral("\"\"");

// Text fields accept an empty text, so a blank entry can be stored as it is and need not become
// Null.
FieldLayout Text(const char* name, int32_t size) {
    return {L(name), db::dbText, size, kEmptyText, true};
}
FieldLayout Number(const char* name, int16_t type, const char* defaultValue = "0") {
    return {L(name), type, 0, QString::fromLatin1(defaultValue), false};
}
FieldLayout Memo(const char* name) {
    return {L(name), db::dbMemo, 0, QString(), true};
}

// The fields of the Quotation table, the eleven of the older layout first.
std::vector<FieldLayout> QuotationFields(bool older) {
    std::vector<FieldLayout> f = {Number("QUO-VirtualNumber", db::dbDouble),
                                  Text("QUO-ClientNumber", 15),
                                  Text("QUO-QuotationNumber", 25),
                                  Text("QUO-Title", 150),
                                  Text("QUO-Currency", 10),
                                  Number("QUO-EstimatedPrice", db::dbDouble),
                                  Number("QUO-BoundDate", db::dbDate),
                                  Number("QUO-DelayedDate", db::dbDate),
                                  Number("QUO-ProjectKindNumber", db::dbDouble),
                                  Number("QUO-StoredState", db::dbInteger),
                                  Memo("QUO-Comments")};
    if (!older) {
        // The summary fields must stay behind the eleven older ones: CheckTables and Upgrade tell
        // the two groups apart by position in this list.
        f.push_back(Number("QUO-LastQuoteNumber", db::dbDouble));
        f.push_back(Number("QUO-LastManageNumber", db::dbDouble));
        f.push_back(Number("QUO-LastResult", db::dbInteger));
        f.push_back(Number("QUO-LastAmount", db::dbDouble));
        f.push_back(Text("QUO-LastCurrency", 10));
        f.push_back(Text("QUO-FreeField", 10));
    }
    return f;
}
// Has to match the number of fields that QuotationFields gives for the older layout. CheckTables
// demands the fields below this position, and Upgrade adds those from it on.
constexpr int kOlderQuotationFields = 11;

TableLayout Quotation(bool older) {
    return {L("Quotation"),
            QuotationFields(older),
            {{L("QuotationIndex"), {L("QUO-VirtualNumber")}, true, true}}};
}

// Revisions and the final result share this table, the result under the number kResultRow.
TableLayout VersionTable() {
    TableLayout t{L("VersionTable"), {}, {}};
    auto& f = t.fields;
    f.push_back(Number("VS-VirtualNumber", db::dbDouble));
    f.push_back(Number("VS-VersionNumber", db::dbInteger));
    f.push_back(Number("VS-StdPrice", db::dbDouble));
    for (const char* name : {"VS-PriceVs1", "VS-PriceVs2", "VS-PriceVs3", "VS-PriceVs4"})
        f.push_back(Number(name, db::dbDouble));
    for (const char* name : {"VS-TextVs1", "VS-TextVs2", "VS-TextVs3", "VS-TextVs4"})
        f.push_back(Text(name, 70));
    f.push_back(Text("VS-Currency", 10));
    f.push_back(Number("VS-WhoQuoteNumber", db::dbDouble));
    f.push_back(Number("VS-WhoManageNumber", db::dbDouble));
    f.push_back(Number("VS-VersionDate", db::dbDate));
    f.push_back(Number("VS-QualityNumber", db::dbLong));
    f.push_back(Memo("VS-Comments"));
    f.push_back(Number("VS-Result", db::dbInteger));
    // Quotation key first, version number second: the rows of one quotation lie together in rising
    // order, which the "<=" and "<" seeks rely on to find its last row.
    t.indexes = {{L("VersionIndex"), {L("VS-VirtualNumber"), L("VS-VersionNumber")}, true, true}};
    return t;
}

TableLayout ClientTable() {
    return {L("Client"),
            {Text("CLI-Number", 15), Text("CLI-Company", 50), Text("CLI-Address", 246),
             Text("CLI-ContactName", 70), Text("CLI-Telephone", 20), Text("CLI-TeleFax", 20),
             Text("CLI-Email", 40)},
            {{L("ClientIndex"), {L("CLI-Number")}, true, true}}};
}

// The tables of the three lists, in the order of ManagementRegister::Lookup.
struct LookupNames {
    // The three lists have the same shape and differ just in these names, so one set of methods
    // serves them all.
    const char* table;
    const char* key;
    const char* text;
    const char* index;
};
constexpr LookupNames kLookups[] = {
    {"ProjectKindTable", "ProjectKindNumber", "ProjectKindString", "ProjectKindIndex"},
    {"WhoQuoteTable", "WhoQuoteNumber", "WhoQuoteString", "WhoQuoteIndex"},
    {"WhoManageTable", "WhoManageNumber", "WhoManageString", "WhoManageIndex"},
};
// The value of the enumeration is the position in kLookups. A new list must take the same place in
// both, and in the window's own table of texts.
const LookupNames& Names(ManagementRegister::Lookup list) {
    return kLookups[int(list)];
}

TableLayout LookupTable(const LookupNames& n) {
    return {
        L(n.table), {Number(n.key, db::dbDouble), Text(n.text, 50)}, {{L(n.index), {L(n.key)}, true, true}}};
}

QString TextOf(const QVariant& v) {
    return db::IsNull(v) ? QString() : basic::CStr(v);
}

// Null and a value that cannot be converted both become 0, which the callers read as "no key" or
// "no amount".
double NumberOf(const QVariant& v) {
    try {
        return db::IsNull(v) ? 0 : basic::CDbl(v);
    } catch (const basic::Error&) {
        return 0;
    }
}

// Only the typed side is trimmed; the stored text is compared as it stands, without regard to
// case.
bool SameText(const QString& stored, const QString& typed) {
    return basic::UCase(stored) == basic::UCase(basic::Trim(typed));
}

// Trims both sides, so " d12 " and "D12" count as the same text.
bool SameTrimmed(const QString& a, const QString& b) {
    return basic::UCase(basic::Trim(a)) == basic::UCase(basic::Trim(b));
}

// The summary fields came with a later layout: a register whose upgrade stopped half-way may
// lack some of them, and the declarations still go through.
void SetIfPresent(db::Recordset& r, const char* field, const QVariant& value) {
    const QString name = L(field);
    if (r.HasField(name))
        r.Fields(name) = value;
}

// A pending edit is cancelled before the close. An error is only logged and the pointer is dropped
// anyway, so one bad table does not keep the others from being closed.
void CloseQuietly(db::RecordsetPtr& r) {
    if (!r)
        return;
    try {
        if (r->EditMode() != db::dbEditNone)
            r->CancelUpdate();
        r->Close();
    } catch (const basic::Error& e) {
        qCDebug(lcManagement) << "register: table not closed:" << e.what();
    }
    r.reset();
}

// Unlike CloseQuietly this leaves the recordset open, because the next try of the transaction uses
// it again.
void CancelQuietly(const db::RecordsetPtr& r) {
    try {
        if (r && r->IsOpen() && r->EditMode() != db::dbEditNone)
            r->CancelUpdate();
    } catch (const basic::Error& e) {
        qCDebug(lcManagement) << "register: edit not cancelled:" << e.what();
    }
}

void WaitBeforeRetry() {
    Wendrix::WaitSeconds(1);
}

// The tables, fields and indexes that the readers and the writers need; the summary fields of
// the later layout may be missing (the opening adds them).
void CheckTables(db::Database& d) {
    for (const TableLayout& t : ManagementRegister::Tables()) {
        if (!d.TableExists(t.name))
            basic::Raise(db::err::NoSuchTable, t.name);
        // The Quotation table passes with its eleven older fields, otherwise a register awaiting
        // its upgrade would be refused here. The other tables must have all their fields.
        const bool quotation = db::SameName(t.name, L("Quotation"));
        const size_t needed = quotation ? size_t(kOlderQuotationFields) : t.fields.size();
        for (size_t i = 0; i < needed; ++i)
            if (!d.FieldExists(t.name, t.fields[i].name))
                basic::Raise(db::err::ItemNotFound, t.name + u'.' + t.fields[i].name);
        for (const IndexLayout& x : t.indexes)
            if (!d.IndexExists(t.name, x.name))
                basic::Raise(db::err::NotAnIndex, t.name + u'.' + x.name);
    }
}

} // namespace

// --- Layout

const std::vector<db::TableLayout>& ManagementRegister::Tables() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. CheckTables and Create both work from this list, which keeps the layout made
    // and the layout demanded in step.
    static const std::vector<TableLayout> tables = {
        Quotation(false),         VersionTable(),           ClientTable(),
        LookupTable(kLookups[0]), LookupTable(kLookups[1]), LookupTable(kLookups[2])};
    return tables;
}

db::TableLayout ManagementRegister::OlderQuotationTable() {
    return Quotation(true);
}

// Makes a new register file with all its tables, the Quotation table in the older form on request.
// A failure removes the file again and is passed on to the caller.
void ManagementRegister::Create(const QString& path, bool olderLayout) {
    // A workspace of its own, so that the creation is one unit of work.
    auto ws = db::DBEngine().CreateWorkspace(QStringLiteral("ManagementRegisterCreate"));
    db::DatabasePtr d;
    try {
        d = ws->CreateDatabase(path, db::dbLangGeneral);
    } catch (...) {
        // Just the workspace is closed here. The file is not deleted, because when the creation
        // itself fails, what lies at that path may not come from this call.
        ws->Close();
        throw;
    }
    try {
        ws->BeginTrans();
        for (const TableLayout& t : Tables())
            db::CreateTableFromLayout(
                *d, olderLayout && db::SameName(t.name, L("Quotation")) ? Quotation(true) : t);
        ws->CommitTrans();
        d->Close();
        ws->Close();
    } catch (...) {
        // From here on the file is this call's own, so an unfinished one is deleted, after the
        // workspace that holds it open is closed. An error during that is logged, and the caller
        // still gets the first one.
        try {
            ws->Close();
            db::DBEngine().DeleteDatabaseFile(path);
        } catch (const basic::Error& e) {
            qCWarning(lcManagement) << "register: the unfinished file" << path << "stays:" << e.what();
        }
        throw;
    }
}

QString ManagementRegister::DefaultPath() {
    return winsys::DefaultProgramFolder() + L("GESTION\\Gestion.zxc");
}

// Creates the default register when there is none. An existing file is left as it is, and a
// failure is logged without stopping the caller.
void ManagementRegister::LayOutDefault() {
    const QString path = DefaultPath();
    try {
        if (fs::FileExists(path))
            return;
        const QString folder = Wendrix::GetDirectoryOfPath(path);
        if (!fs::FolderExists(folder))
            fs::MkDir(folder);
        Create(path);
    } catch (const basic::Error& e) {
        qCWarning(lcManagement) << "register: the default register" << path
                                << "was not laid out:" << e.what();
    }
}

// --- Values

double ManagementRegister::NowKey() {
    return ManagementRules::MomentKey(basic::Now());
}

// Needs a record already in Edit or AddNew; the caller does the Update. The text is padded first,
// and ReadMemo takes the padding off again.
void ManagementRegister::AppendMemoInPieces(db::Field& field, const QString& text) {
    const QString padded = ManagementRules::PaddedMemo(text);
    if (padded.isEmpty()) {
        // An emptied comment must read back empty, not as the text it replaces.
        try {
            // Falls back to Null when the field refuses an empty text. ReadMemo returns an empty
            // text for either, so the reader sees no difference.
            field.SetValue(QString());
        } catch (const basic::Error&) {
            field.SetValue(basic::NullValue());
        }
        return;
    }
    // Written piece by piece: a text of two and a half pieces takes three calls, the last with the
    // half that is left.
    for (int at = 0; at < padded.size(); at += ManagementRules::kMemoPiece)
        field.AppendChunk(padded.mid(at, ManagementRules::kMemoPiece));
}

// Keeps two cases apart: a Null memo is an empty text, while nullopt says that the memo could not
// be read. Callers then leave their box alone instead of emptying it.
std::optional<QString> ManagementRegister::ReadMemo(const db::Field& field) {
    try {
        if (field.IsNull())
            return QString();
        QString stored;
        const int64_t size = field.FieldSize();
        for (int64_t at = 0; at < size; at += ManagementRules::kMemoPiece)
            stored += basic::CStr(field.GetChunk(at, ManagementRules::kMemoPiece));
        return ManagementRules::UnpaddedMemo(stored);
    } catch (const basic::Error& e) {
        qCDebug(lcManagement) << "register: memo unreadable:" << field.Name() << e.what();
        return std::nullopt;
    }
}

// False means an empty table. The error for a missing current record says the same and is
// swallowed; any other error goes on to the caller, so that a locked table is not taken for an
// empty one.
bool ManagementRegister::MoveToFirst(db::Recordset& r) {
    try {
        r.MoveFirst();
        return !r.EOF_();
    } catch (const basic::Error& e) {
        if (e.Number() != db::err::NoCurrentRecord)
            throw;
        return false;
    }
}

// Turns an error on a single field into Null with a debug note. Code that must fail and be retried
// instead, such as the duplicate search in AddLookupEntry, reads Fields directly.
QVariant ManagementRegister::FieldValue(db::Recordset& r, const QString& field) {
    try {
        return r.Fields(field).Value();
    } catch (const basic::Error& e) {
        qCDebug(lcManagement) << "register: field unreadable:" << field << e.what();
        return basic::NullValue();
    }
}

// --- Opening

ManagementRegister::ManagementRegister(QString path)
    : path_(std::move(path)),
      workspace_(db::DBEngine().CreateWorkspace(QStringLiteral("ManagementRegister"))) {}

ManagementRegister::~ManagementRegister() {
    Close();
}

// Closes from the inside out, recordsets before the workspace. Pointers are reset on the way, so a
// second call finds nothing to do; that happens when Open fails, calls Close and then destroys the
// object.
void ManagementRegister::Close() {
    for (db::RecordsetPtr* r : {&ClientRecordset, &QuotationRecordset, &ProjectKindRecordset,
                                &WhoQuoteRecordset, &WhoManageRecordset, &VersionRecordset})
        CloseQuietly(*r);
    try {
        if (workspace_) {
            workspace_->Close();
            db::DBEngine().Forget(workspace_.get());
        }
    } catch (const basic::Error& e) {
        qCDebug(lcManagement) << "register: not closed:" << e.what();
    }
    workspace_.reset();
    GestionObject.reset();
}

namespace {

// Appends the six summary fields to the Quotation table of the older layout and fills them, in
// each row with a key, from its last version row (the result when it was declared).
void Upgrade(db::Database& d, db::Workspace& ws) {
    const db::TableDefPtr table = d.TableDefs()[L("Quotation")];
    const std::vector<FieldLayout> fields = QuotationFields(false);
    for (size_t i = kOlderQuotationFields; i < fields.size(); ++i) {
        const FieldLayout& f = fields[i];
        if (d.FieldExists(L("Quotation"), f.name))
            continue;
        db::Field field = table->CreateField(f.name, f.type, f.size);
        field.SetDefaultValue(f.defaultValue);
        field.SetAllowZeroLength(f.allowZeroLength);
        field.SetRequired(false);
        table->Fields().Append(field);
    }
    // The summaries are filled in one transaction, so either all rows get their values or none do.
    ws.BeginTrans();
    try {
        db::RecordsetPtr q = d.OpenRecordset(L("Quotation"), db::dbOpenTable);
        q->SetIndex(L("QuotationIndex"));
        db::RecordsetPtr v = d.OpenRecordset(L("VersionTable"), db::dbOpenTable);
        v->SetIndex(L("VersionIndex"));
        for (bool row = ManagementRegister::MoveToFirst(*q); row && !q->EOF_(); q->MoveNext()) {
            const double key = NumberOf(q->Fields(L("QUO-VirtualNumber")).Value());
            // Without a key no version row can be assigned to the quotation, so its summary keeps
            // the defaults.
            if (key == 0)
                continue;
            // Lands on the last version row at or before (key, 10000), the one with the highest
            // number. If the quotation has no versions, that is a row of an earlier key: with rows
            // (5,1), (5,2) and (7,1), seeking 6 finds (5,2). The comparison of keys below discards
            // it.
            v->Seek(QStringLiteral("<="), key, 10000);
            const bool own = !v->NoMatch() && NumberOf(v->Fields(L("VS-VirtualNumber")).Value()) == key;
            QVariantList values;
            // A revision row leaves its result unset: the summary says "no result yet".
            if (own)
                values = {NumberOf(v->Fields(L("VS-WhoQuoteNumber")).Value()),
                          NumberOf(v->Fields(L("VS-WhoManageNumber")).Value()),
                          int(NumberOf(v->Fields(L("VS-Result")).Value())),
                          NumberOf(v->Fields(L("VS-StdPrice")).Value()), v->Fields(L("VS-Currency")).Value()};
            else
                values = {0, 0, 0, q->Fields(L("QUO-EstimatedPrice")).Value(),
                          q->Fields(L("QUO-Currency")).Value()};
            q->Edit();
            // Same order as the values collected above; the two lists are matched by position
            // alone.
            const char* targets[] = {"QUO-LastQuoteNumber", "QUO-LastManageNumber", "QUO-LastResult",
                                     "QUO-LastAmount", "QUO-LastCurrency"};
            for (int i = 0; i < 5; ++i)
                q->Fields(L(targets[i])) = values[i];
            q->Update();
        }
        q->Close();
        v->Close();
        ws.CommitTrans();
    } catch (...) {
        ws.Rollback();
        throw;
    }
}

} // namespace

// The one way to a usable register: the caller gets an object with its tables open, or an
// OpenFailure. Its upgrade flag tells whether opening or upgrading failed, which decides the
// message in OpenRegister.
std::unique_ptr<ManagementRegister> ManagementRegister::Open(const QString& path) {
    std::unique_ptr<ManagementRegister> r(new ManagementRegister(path));
    int fields = 0;
    // Up to six tries with a second between them, so a register held briefly by another user still
    // opens. CheckTables is inside the loop, so a missing table or field is also tried six times
    // before it is reported.
    for (int retries = 0;; ++retries) {
        try {
            r->GestionObject = r->workspace_->OpenDatabase(path, false, false);
            CheckTables(*r->GestionObject);
            fields = r->GestionObject->TableDefs()[L("Quotation")]->Fields().Count();
            break;
        } catch (const basic::Error& e) {
            qCWarning(lcManagement) << "register:" << path << "not opened:" << e.what();
            try {
                // The half-opened database is closed and dropped before the next try. An error in
                // closing is ignored, since the one that matters is already in e.
                if (r->GestionObject)
                    r->GestionObject->Close();
            } catch (const basic::Error&) {
            }
            r->GestionObject.reset();
            if (retries >= 5) {
                r->Close();
                throw OpenFailure{false, e};
            }
            WaitBeforeRetry();
        }
    }
    // CheckTables has assured the eleven older fields, so a count under 12 means that none of the
    // summary fields exists yet.
    if (fields < 12) {
        try {
            Upgrade(*r->GestionObject, *r->workspace_);
        } catch (const basic::Error& e) {
            qCWarning(lcManagement) << "register:" << path << "not upgraded:" << e.what();
            r->Close();
            throw OpenFailure{true, e};
        }
    }
    try {
        r->OpenTables();
    } catch (const basic::Error& e) {
        r->Close();
        throw OpenFailure{false, e};
    }
    return r;
}

// Opens the six cursors as table recordsets and sets the index of each. The Seek calls in this
// class need that index, and walking a table follows its order.
void ManagementRegister::OpenTables() {
    const auto open = [this](const char* table, const char* index) {
        db::RecordsetPtr rs = GestionObject->OpenRecordset(L(table), db::dbOpenTable);
        rs->SetIndex(L(index));
        return rs;
    };
    ClientRecordset = open("Client", "ClientIndex");
    QuotationRecordset = open("Quotation", "QuotationIndex");
    ProjectKindRecordset = open("ProjectKindTable", "ProjectKindIndex");
    WhoQuoteRecordset = open("WhoQuoteTable", "WhoQuoteIndex");
    WhoManageRecordset = open("WhoManageTable", "WhoManageIndex");
    VersionRecordset = open("VersionTable", "VersionIndex");
}

// --- Reading

db::RecordsetPtr& ManagementRegister::Cursor(Lookup list) {
    switch (list) {
    case Lookup::ProjectKind:
        return ProjectKindRecordset;
    case Lookup::WhoQuote:
        return WhoQuoteRecordset;
    case Lookup::WhoManage:
        break;
    }
    return WhoManageRecordset;
}

// Returns the trimmed texts in key order, blank ones included, and leaves the cursor behind the
// last row.
QStringList ManagementRegister::LookupTexts(Lookup list) {
    QStringList texts;
    db::Recordset& r = *Cursor(list);
    const QString field = L(Names(list).text);
    for (bool row = MoveToFirst(r); row && !r.EOF_(); r.MoveNext())
        texts << basic::Trim(TextOf(FieldValue(r, field)));
    return texts;
}

// An absent key gives nullopt, while an entry whose text is Null gives an empty string, so the
// caller can tell the two apart.
std::optional<QString> ManagementRegister::LookupText(Lookup list, double key) {
    db::Recordset& r = *Cursor(list);
    r.Seek(QStringLiteral("="), key);
    if (r.NoMatch())
        return std::nullopt;
    return basic::Trim(TextOf(FieldValue(r, L(Names(list).text))));
}

// When this returns true, QuotationRecordset stands on the row, and callers go straight on to read
// or Edit it. After false there is no row to rely on.
bool ManagementRegister::SeekQuotation(double key) {
    QuotationRecordset->Seek(QStringLiteral("="), key);
    return !QuotationRecordset->NoMatch();
}

bool ManagementRegister::SeekVersion(double key, int number) {
    VersionRecordset->Seek(QStringLiteral("="), key, number);
    return !VersionRecordset->NoMatch();
}

// Finds the highest revision number of a quotation, or 0 when it has none. Seeking from kResultRow
// - 1 passes over the result row: with versions 1, 2, 3 and a result, it returns 3.
int ManagementRegister::LastRevisionNumber(double key) {
    VersionRecordset->Seek(QStringLiteral("<="), key, ManagementRules::kResultRow - 1);
    // The seek may stop on the last row of another quotation, so the key found has to be compared.
    if (VersionRecordset->NoMatch() || NumberOf(FieldValue(*VersionRecordset, L("VS-VirtualNumber"))) != key)
        return 0;
    return int(NumberOf(FieldValue(*VersionRecordset, L("VS-VersionNumber"))));
}

bool ManagementRegister::SeekClient(const QString& number) {
    ClientRecordset->Seek(QStringLiteral("="), basic::Trim(number));
    return !ClientRecordset->NoMatch();
}

// Reads the row on which ClientRecordset stands, so a successful SeekClient must come first.
ManagementRegister::Client ManagementRegister::CurrentClient() {
    db::Recordset& r = *ClientRecordset;
    const auto text = [&r](const char* field) { return TextOf(FieldValue(r, L(field))); };
    return {text("CLI-Number"),    text("CLI-Company"), text("CLI-Address"), text("CLI-ContactName"),
            text("CLI-Telephone"), text("CLI-TeleFax"), text("CLI-Email")};
}

// The client number is not compared, because the stored client was found by it.
bool ManagementRegister::SameClient(const Client& stored, const Client& typed) {
    return SimilarClient(stored, typed) && SameText(stored.telephone, typed.telephone) &&
           SameText(stored.fax, typed.fax) && SameText(stored.email, typed.email);
}

bool ManagementRegister::SimilarClient(const Client& stored, const Client& typed) {
    return SameText(stored.company, typed.company) && SameText(stored.address, typed.address) &&
           SameText(stored.contact, typed.contact);
}

// Looks for a client with the same company, address and contact under whatever number. If there is
// one, ClientRecordset is moved to it, so that CurrentClient can read it afterwards.
bool ManagementRegister::FindSimilarClient(const Client& typed) {
    std::optional<QString> found;
    // One pass over the table reading only what is compared; the cursor goes to the row found.
    GestionObject->ReadRows(QStringLiteral("SELECT \"CLI-Number\", \"CLI-Company\", \"CLI-Address\", "
                                           "\"CLI-ContactName\" FROM \"Client\""),
                            {}, [&](const db::RowView& row) {
                                // The pass runs on to the last row, so this test keeps the first
                                // match and skips the comparisons for the rest.
                                if (found)
                                    return;
                                Client stored;
                                stored.company = row.Text(1);
                                stored.address = row.Text(2);
                                stored.contact = row.Text(3);
                                if (SimilarClient(stored, typed))
                                    found = row.Text(0);
                            });
    return found && SeekClient(*found);
}

// The comparison ignores case and surrounding blanks, which a seek would not do, and the index is
// on the key anyway; so all the numbers are read. Null numbers are passed over.
bool ManagementRegister::QuotationNumberTaken(const QString& number) {
    bool taken = false;
    GestionObject->ReadRows(QStringLiteral("SELECT \"QUO-QuotationNumber\" FROM \"Quotation\""), {},
                            [&](const db::RowView& row) {
                                if (!taken && !row.IsNull(0) && SameTrimmed(row.Text(0), number))
                                    taken = true;
                            });
    return taken;
}

// --- Writing

template <class F> bool ManagementRegister::InTransaction(F&& work) {
    // Up to six tries, a second apart, then false. The work is run again from the beginning on
    // each try, so it must reset the results it captures. A refusal such as a duplicate is no
    // error: the work just returns and the transaction commits with nothing written.
    for (int retries = 0;; ++retries) {
        try {
            workspace_->BeginImmediateTrans();
            work();
            workspace_->CommitTrans();
            return true;
        } catch (const basic::Error& e) {
            qCWarning(lcManagement) << "register:" << path_ << "step failed:" << e.what();
            // Edits left open by the failed try are given up before the rollback; otherwise the
            // next AddNew or Edit would start on a recordset still in the middle of one.
            for (const db::RecordsetPtr& r : {ClientRecordset, QuotationRecordset, ProjectKindRecordset,
                                              WhoQuoteRecordset, WhoManageRecordset, VersionRecordset})
                CancelQuietly(r);
            try {
                // The failure may have come from the beginning of the transaction itself, in which
                // case there is nothing to roll back.
                if (workspace_->InTransaction())
                    workspace_->Rollback();
            } catch (const basic::Error& r) {
                qCWarning(lcManagement) << "register: rollback failed:" << r.what();
            }
            if (retries >= 5)
                return false;
            WaitBeforeRetry();
        }
    }
}

namespace {

// The key of the first entry of a lookup cursor whose text, trimmed and in capitals, is the
// window's; 0 when none is.
double FindLookupKey(db::Recordset& r, const char* keyField, const char* textField, const QString& text) {
    // The index is on the key and not on the text, so the rows are walked one by one. The cursor
    // is left where the search ended.
    for (bool row = ManagementRegister::MoveToFirst(r); row && !r.EOF_(); r.MoveNext())
        if (SameTrimmed(TextOf(r.Fields(L(textField)).Value()), text))
            return NumberOf(r.Fields(L(keyField)).Value());
    return 0;
}

// A fresh key of a table whose cursor is on the key's index: a key that another row took in the
// same millionth of a day gives way to the next one.
double FreshKey(db::Recordset& r) {
    // Repeats the seek after each step to the next key, so two or more neighbouring keys already
    // in use are passed as well. The key is free at that moment, and the callers use it inside the
    // same transaction.
    double key = ManagementRegister::NowKey();
    for (r.Seek(QStringLiteral("="), key); !r.NoMatch(); r.Seek(QStringLiteral("="), key))
        key = ManagementRules::NextMomentKey(key);
    return key;
}

} // namespace

// Enters a new quotation, with its client if the register does not know the number yet. The
// outcome tells a declared opening from a number already in use and from a client whose stored
// details differ. Those two refusals write nothing and leave the decision to the caller.
ManagementRegister::OpeningResult ManagementRegister::DeclareOpening(const Opening& o) {
    OpeningResult result;
    const bool done = InTransaction([&] {
        // Cleared on each try, so that nothing from a failed one gets into the answer.
        result = {};
        // Tested before the client is looked at, so a refused quotation does not leave a new
        // client behind.
        if (QuotationNumberTaken(o.quotationNumber)) {
            result.outcome = OpeningOutcome::DuplicateNumber;
            return;
        }
        db::Recordset& c = *ClientRecordset;
        // A known client must agree in all compared details and is then used without being
        // written. If it differs, the stored version goes back to the caller instead of being
        // overwritten.
        if (SeekClient(o.client.number)) {
            const Client stored = CurrentClient();
            if (!SameClient(stored, o.client)) {
                result.outcome = OpeningOutcome::ClientChanged;
                result.storedClient = stored;
                return;
            }
        } else {
            c.AddNew();
            c.Fields(L("CLI-Number")) = basic::Trim(o.client.number);
            c.Fields(L("CLI-Company")) = basic::Trim(o.client.company);
            c.Fields(L("CLI-Address")) = o.client.address;
            c.Fields(L("CLI-ContactName")) = o.client.contact;
            c.Fields(L("CLI-Telephone")) = basic::Trim(o.client.telephone);
            c.Fields(L("CLI-TeleFax")) = basic::Trim(o.client.fax);
            c.Fields(L("CLI-Email")) = basic::Trim(o.client.email);
            c.Update();
        }
        db::Recordset& q = *QuotationRecordset;
        // Taken before AddNew, because FreshKey seeks on this same recordset and moving it would
        // give up a pending new record.
        const double key = FreshKey(q);
        q.AddNew();
        // State 1 means that the opening is declared and no revision is. DeclareRevision and
        // DeclareResult raise it from there.
        q.Fields(L("QUO-StoredState")) = 1;
        q.Fields(L("QUO-ClientNumber")) = basic::Trim(o.client.number);
        q.Fields(L("QUO-QuotationNumber")) = basic::Trim(o.quotationNumber);
        q.Fields(L("QUO-EstimatedPrice")) = o.estimatedPrice;
        SetIfPresent(q, "QUO-LastAmount", o.estimatedPrice);
        q.Fields(L("QUO-BoundDate")) = o.boundDate;
        q.Fields(L("QUO-DelayedDate")) = o.delayedDate;
        q.Fields(L("QUO-Currency")) = o.currency;
        q.Fields(L("QUO-Title")) = basic::Trim(o.title);
        q.Fields(L("QUO-VirtualNumber")) = key;
        SetIfPresent(q, "QUO-LastCurrency", o.currency);
        // A kind that is not in the list gives 0, and the field is then left at its default.
        if (const double kind =
                FindLookupKey(*ProjectKindRecordset, "ProjectKindNumber", "ProjectKindString", o.projectKind);
            kind != 0)
            q.Fields(L("QUO-ProjectKindNumber")) = kind;
        AppendMemoInPieces(q.Fields(L("QUO-Comments")), o.comments);
        q.Update();
        result.outcome = OpeningOutcome::Declared;
        result.key = key;
    });
    // After six failed tries the result goes back to its initial value, so a half-made answer is
    // not returned.
    if (!done)
        result = {};
    return result;
}

// Writes one revision and brings the quotation's summary into line with it, both in one
// transaction. Declaring the same number again edits its row instead of adding a second one.
bool ManagementRegister::DeclareRevision(const Revision& v) {
    return InTransaction([&] {
        db::Recordset& r = *VersionRecordset;
        if (SeekVersion(v.key, v.number))
            r.Edit();
        else
            r.AddNew();
        r.Fields(L("VS-VirtualNumber")) = v.key;
        r.Fields(L("VS-VersionNumber")) = v.number;
        r.Fields(L("VS-StdPrice")) = v.stdPrice;
        // The arrays count from 0 and the field names from 1: prices[0] goes to VS-PriceVs1 and
        // prices[3] to VS-PriceVs4.
        for (int i = 0; i < 4; ++i) {
            r.Fields(L("VS-PriceVs") + QString::number(i + 1)) = v.prices[size_t(i)];
            r.Fields(L("VS-TextVs") + QString::number(i + 1)) = basic::Trim(v.texts[size_t(i)]);
        }
        r.Fields(L("VS-Currency")) = v.currency;
        const double estimator =
            FindLookupKey(*WhoQuoteRecordset, "WhoQuoteNumber", "WhoQuoteString", v.whoQuote);
        // An unknown estimator leaves the field of the revision row untouched, while the summary
        // below is given 0.
        if (estimator != 0)
            r.Fields(L("VS-WhoQuoteNumber")) = estimator;
        r.Fields(L("VS-VersionDate")) = v.versionDate;
        r.Fields(L("VS-QualityNumber")) = v.qualityNumber;
        AppendMemoInPieces(r.Fields(L("VS-Comments")), v.comments);
        r.Update();
        if (!SeekQuotation(v.key))
            return;
        db::Recordset& q = *QuotationRecordset;
        const QString quotationCurrency = TextOf(q.Fields(L("QUO-Currency")).Value());
        q.Edit();
        // The state is one more than the revision just declared: revision 2 stores 3, from which
        // FillFromRegister takes RevisionCount.
        q.Fields(L("QUO-StoredState")) = v.number + 1;
        SetIfPresent(q, "QUO-LastQuoteNumber", estimator);
        // Manager and result belong to a final result, so a new revision sets them back to 0 in
        // the summary.
        SetIfPresent(q, "QUO-LastManageNumber", 0);
        SetIfPresent(q, "QUO-LastResult", 0);
        SetIfPresent(q, "QUO-LastAmount", v.stdPrice);
        // A revision without a currency of its own falls back on that of the quotation, so the
        // amount in the summary does not stand without one.
        SetIfPresent(q, "QUO-LastCurrency",
                     basic::Trim(v.currency).isEmpty() ? quotationCurrency : v.currency);
        q.Update();
    });
}

// Writes the final result as the version row numbered kResultRow, then the summary and the closing
// state. A result declared again edits the same row.
bool ManagementRegister::DeclareResult(const Result& v) {
    return InTransaction([&] {
        db::Recordset& r = *VersionRecordset;
        if (SeekVersion(v.key, ManagementRules::kResultRow))
            r.Edit();
        else
            r.AddNew();
        r.Fields(L("VS-VirtualNumber")) = v.key;
        r.Fields(L("VS-VersionNumber")) = ManagementRules::kResultRow;
        // 1 is won and 2 is not won; 0 stays free for "no result yet". FillFromRegister decodes
        // the same values.
        const int result = v.won ? 1 : 2;
        // When the quotation is not won, amount and award date are stored as 0, whatever the
        // caller passed.
        const double amount = v.won ? v.amount : 0;
        r.Fields(L("VS-Result")) = result;
        r.Fields(L("VS-VersionDate")) = v.won ? v.awardDate : 0;
        r.Fields(L("VS-StdPrice")) = amount;
        r.Fields(L("VS-Currency")) = v.currency;
        const double manager =
            FindLookupKey(*WhoManageRecordset, "WhoManageNumber", "WhoManageString", v.whoManage);
        if (manager != 0)
            r.Fields(L("VS-WhoManageNumber")) = manager;
        AppendMemoInPieces(r.Fields(L("VS-Comments")), v.comments);
        r.Update();
        // The estimator of the last revision goes into the summary.
        double estimator = 0;
        // Goes to the last row before the result, which is the latest revision. For a quotation
        // without revisions that row belongs to another key; the test fails and the estimator
        // stays 0.
        r.Seek(QStringLiteral("<"), v.key, ManagementRules::kResultRow);
        if (!r.NoMatch() && NumberOf(FieldValue(r, L("VS-VirtualNumber"))) == v.key)
            estimator = NumberOf(FieldValue(r, L("VS-WhoQuoteNumber")));
        if (!SeekQuotation(v.key))
            return;
        db::Recordset& q = *QuotationRecordset;
        const QString quotationCurrency = TextOf(q.Fields(L("QUO-Currency")).Value());
        q.Edit();
        q.Fields(L("QUO-StoredState")) = ManagementRules::kResultRow;
        SetIfPresent(q, "QUO-LastQuoteNumber", estimator);
        SetIfPresent(q, "QUO-LastManageNumber", manager);
        SetIfPresent(q, "QUO-LastResult", result);
        SetIfPresent(q, "QUO-LastAmount", amount);
        SetIfPresent(q, "QUO-LastCurrency",
                     basic::Trim(v.currency).isEmpty() ? quotationCurrency : v.currency);
        q.Update();
    });
}

// Adds a text to one of the three lists unless it is there already, ignoring case and surrounding
// blanks. The search and the insertion share one transaction.
ManagementRegister::LookupOutcome ManagementRegister::AddLookupEntry(Lookup list, const QString& text) {
    const LookupNames& names = Names(list);
    const QString entry = basic::Left(basic::Trim(text), 50);
    LookupOutcome outcome = LookupOutcome::Failed;
    const bool done = InTransaction([&] {
        db::Recordset& r = *Cursor(list);
        // Set in advance, because the return inside the loop leaves it standing; it changes to
        // Added only after the Update. A further try sets it again.
        outcome = LookupOutcome::Duplicate;
        for (bool row = MoveToFirst(r); row && !r.EOF_(); r.MoveNext())
            if (SameTrimmed(TextOf(r.Fields(L(names.text)).Value()), entry))
                return;
        // Fetched before AddNew for the same reason as in DeclareOpening: the search for a free
        // key moves this cursor.
        const double key = FreshKey(r);
        r.AddNew();
        r.Fields(L(names.text)) = entry;
        r.Fields(L(names.key)) = key;
        r.Update();
        outcome = LookupOutcome::Added;
    });
    // After a failed transaction the captured outcome may still say Duplicate or Added, so it is
    // replaced by Failed.
    return done ? outcome : LookupOutcome::Failed;
}

// Changes the delayed date and nothing else in the quotation's row; state and summary stay as they
// are. False comes back after the last failed try.
bool ManagementRegister::WriteDelayedDate(double key, double moment) {
    return InTransaction([&] {
        // A register that no longer holds the quotation is tried again like one that is held.
        if (!SeekQuotation(key))
            basic::Raise(db::err::NoCurrentRecord, path_);
        QuotationRecordset->Edit();
        QuotationRecordset->Fields(L("QUO-DelayedDate")) = moment;
        QuotationRecordset->Update();
    });
}
