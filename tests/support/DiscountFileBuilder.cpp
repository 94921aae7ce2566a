/*
 * Builds small supplier databases through the database layer and reads a discount back. Text and
 * Plain describe the columns, and CreateTableFromLayout turns those layouts into tables.
 * StoredDiscount searches by the MainIndex that WriteDiscountFile creates, so it needs a file with
 * that index. Recordsets are closed before their database, and each public function closes the
 * database it opened before returning.
 */
#include "tests/support/DiscountFileBuilder.h"

#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/db/TableLayout.h"
#include "platform/fs/FileSystem.h"

namespace testsupport {

namespace {

db::FieldLayout Text(const char* name, int32_t size) {
    return db::FieldLayout{QString::fromLatin1(name), db::dbText, size, QString(), true, false};
}
// Used for dates, doubles and memos, which are given no length, hence the size of 0.
db::FieldLayout Plain(const char* name, int16_t type) {
    return db::FieldLayout{QString::fromLatin1(name), type, 0, QString(), false, false};
}

} // namespace

void WriteDiscountFile(const QString& path, const std::vector<DiscountHeaderRow>& headers,
                       const std::vector<DiscountRow>& discounts) {
    // Deleting the file first keeps tables and rows of an earlier call out of the new one.
    if (fs::FileExists(path))
        fs::Kill(path);
    auto d = db::DBEngine().DefaultWorkspace()->CreateDatabase(path, db::dbLangGeneral);
    db::CreateTableFromLayout(
        *d, db::TableLayout{QStringLiteral("Header"),
                            {Text("code_fab", 20), Text("DatabaseName", 100), Text("DatabaseType", 50),
                             Text("Origin", 50), Text("NumTarif", 50), Text("NumCatalogue", 50),
                             Plain("ExpiryDate", db::dbDate), Text("Free1", 50), Plain("DataDate", db::dbDate),
                             Text("SupplierName", 100), Text("Adresse", 255), Text("Telephone", 30),
                             Text("Fax", 30), Plain("Comment", db::dbMemo)},
                            {{QStringLiteral("FABIndex"), {QStringLiteral("code_fab")}},
                             {QStringLiteral("NAMEIndex"), {QStringLiteral("DatabaseName")}}}});
    // MainIndex puts code_fab before FamPR, and StoredDiscount must pass its two Seek values in
    // that same order.
    db::CreateTableFromLayout(
        *d, db::TableLayout{QStringLiteral("remises"),
                            {Text("code_fab", 20), Text("FamPR", 20), Text("libfamr", 100), Text("libfamp", 100),
                             Plain("CurrentMonth", db::dbDouble), Plain("MonthBefore", db::dbDouble)},
                            {{QStringLiteral("MainIndex"), {QStringLiteral("code_fab"), QStringLiteral("FamPR")}}}});
    auto h = d->OpenRecordset(QStringLiteral("Header"), db::dbOpenTable);
    for (const DiscountHeaderRow& r : headers) {
        h->AddNew();
        // Each name here must match a column of the Header layout above; a column added there is
        // filled only if it is paired with a value here too.
        const std::pair<const char*, QVariant> values[] = {
            {"code_fab", r.codeFab},   {"DatabaseName", r.databaseName}, {"DatabaseType", r.databaseType},
            {"Origin", r.origin},      {"NumTarif", r.numTarif},         {"NumCatalogue", r.numCatalogue},
            {"ExpiryDate", r.expiryDate}, {"Free1", r.free1},            {"DataDate", r.dataDate},
            {"SupplierName", r.supplierName}, {"Adresse", r.adresse},    {"Telephone", r.telephone},
            {"Fax", r.fax},            {"Comment", r.comment}};
        // Invalid values and empty strings are skipped, leaving the field unset, while a zero is
        // written. A row from HeaderFor with both arguments filled therefore stores four fields:
        // code_fab, DatabaseName, DatabaseType and the default ExpiryDate of 0.0; its DataDate is
        // invalid and stays unset.
        for (const auto& [field, value] : values)
            if (value.isValid() && !(value.typeId() == QMetaType::QString && value.toString().isEmpty()))
                h->Fields(QString::fromLatin1(field)).SetValue(value);
        h->Update();
    }
    h->Close();
    auto t = d->OpenRecordset(QStringLiteral("remises"), db::dbOpenTable);
    for (const DiscountRow& r : discounts) {
        t->AddNew();
        // The two key fields are written even when empty, unlike the labels below.
        t->Fields(QStringLiteral("code_fab")).SetValue(r.codeFab);
        t->Fields(QStringLiteral("FamPR")).SetValue(r.famPR);
        // An empty label is a label without value, as the suppliers' files leave them.
        if (!r.libfamr.isEmpty())
            t->Fields(QStringLiteral("libfamr")).SetValue(r.libfamr);
        if (!r.libfamp.isEmpty())
            t->Fields(QStringLiteral("libfamp")).SetValue(r.libfamp);
        // Only an invalid value leaves the month unset. A discount of 0.0 is valid and is stored,
        // so "no discount set" and "zero discount" remain distinct in the file.
        if (r.currentMonth.isValid())
            t->Fields(QStringLiteral("CurrentMonth")).SetValue(r.currentMonth);
        if (r.monthBefore.isValid())
            t->Fields(QStringLiteral("MonthBefore")).SetValue(r.monthBefore);
        t->Update();
    }
    t->Close();
    d->Close();
}

// Opens the file read-only and tells three cases apart: an invalid QVariant for a missing row, a
// null double for a row without a discount, and otherwise the stored number. Callers should test
// isValid() for the row and isNull() for the discount.
QVariant StoredDiscount(const QString& path, const QString& codeFab, const QString& famPR) {
    auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path, false, true);
    auto t = d->OpenRecordset(QStringLiteral("remises"), db::dbOpenTable);
    // The index is chosen before Seek, which compares its values with that index's fields.
    t->SetIndex(QStringLiteral("MainIndex"));
    t->Seek(QStringLiteral("="), codeFab, famPR);
    QVariant v;
    if (!t->NoMatch()) {
        v = t->Fields(QStringLiteral("CurrentMonth")).Value();
        // A QVariant built from the type alone is valid but null, which keeps a row that was found
        // from looking like a missing one.
        if (!v.isValid())
            v = QVariant(QMetaType(QMetaType::Double));
    }
    t->Close();
    d->Close();
    return v;
}

// Opens an existing base instead of creating one, and adds a Header of three columns without an
// index, not the wider Header of the discount file.
void WriteSupplierHeader(const QString& path, const QString& databaseType, const QString& supplierCode,
                         const QString& databaseName) {
    auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
    db::CreateTableFromLayout(*d, db::TableLayout{QStringLiteral("Header"),
                                                  {Text("DatabaseType", 50), Text("SupplierCode", 20),
                                                   Text("DatabaseName", 100)},
                                                  {}});
    // The values are bound in the order of ?1 to ?3, so an apostrophe in a name needs no doubling.
    d->Execute(QStringLiteral("INSERT INTO Header (DatabaseType, SupplierCode, DatabaseName) VALUES (?1, ?2, ?3)"),
               {databaseType, supplierCode, databaseName});
    d->Close();
}

} // namespace testsupport
