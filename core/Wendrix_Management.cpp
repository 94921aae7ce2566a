/*
 * Reads a quotation's management data from two database tables and publishes it as seventeen named
 * texts. DefineManagementNames asks the current target for its connection, lets
 * ReadManagementValues fill an array, then hands each name to the target with the value at the
 * same index. That shared index is the only link between names and values. Database errors are
 * logged at the smallest step, so one bad field, table or name costs only what depends on it.
 */
#include "core/Wendrix_Management.h"

#include "core/Localize.h"
#include "core/Log.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/basic/Strings.h"
#include "platform/db/Values.h"

#include <cmath>

namespace Wendrix {

namespace {

QString L(const QString& text) {
    return Localize::KeepLiteral(text);
}

// Positions in ManagementValues of the values that are not a plain copy of one field.
enum : int {
    // With the positions in kQuotationFields and kVersionFields, these cover 0 to 16 once each. A
    // new value needs a free position here, the matching entry in ManagementNames and a larger
    // kManagementNameCount.
    kAddress = 8,
    kZipCode = 9,
    kTown = 10,
    kRevision = 11,
    kVersionNumber = 12,
    kQualityNumber = 14,
};

// The fields copied as they are, by position; the address, the revision and the two numbers are
// read apart.
struct FieldCopy {
    int position;
    const char* field;
};
constexpr FieldCopy kQuotationFields[] = {
    {0, "QUO-ClientNumber"}, {1, "QUO-QuotationNumber"}, {2, "QUO-Title"},   {3, "QUO-Company"},
    {4, "QUO-Contact"},      {5, "QUO-Telephone"},       {6, "QUO-Telefax"}, {7, "QUO-Email"},
};
constexpr FieldCopy kVersionFields[] = {
    {13, "VS-WhoQuoteString"},
    {15, "VS-WhoManageString"},
    {16, "VS-Currency"},
};

// A field that cannot be read counts as null: one unreadable field must not cost the others.
QVariant FieldValue(db::Recordset& r, const char* field) {
    try {
        return r.Fields(L(QString::fromLatin1(field))).Value();
    } catch (const basic::Error& e) {
        qCDebug(lcCore) << "management names: field unreadable:" << field << e.what();
        return {};
    }
}

void CopyTrimmed(db::Recordset& r, const char* field, QString& value) {
    const QVariant v = FieldValue(r, field);
    // A null field leaves the caller's text untouched, which for ReadManagementValues means empty.
    if (!db::IsNull(v))
        value = basic::Trim(basic::CStr(v));
}

// Pads a number to at least four digits, so 7 becomes "0007"; null leaves the value as it was.
void CopyFormatted(db::Recordset& r, const char* field, QString& value) {
    const QVariant v = FieldValue(r, field);
    if (!db::IsNull(v))
        value = basic::Trim(basic::Format(v, QStringLiteral("0000")));
}

// By the time a table is closed its values have been read, so a failed close is logged and the
// result kept.
void CloseQuietly(const db::RecordsetPtr& r) {
    try {
        r->Close();
    } catch (const basic::Error& e) {
        qCDebug(lcCore) << "management names: table not closed:" << e.what();
    }
}

// An open table moved to its first or last row; nullptr when the table or the row is missing.
db::RecordsetPtr OpenAtRow(db::Database& quotation, const char* table, bool last) {
    db::RecordsetPtr r;
    try {
        r = quotation.OpenRecordset(L(QString::fromLatin1(table)), db::dbOpenTable);
        // An empty table has no row to move to, so it is closed and reported like a missing one.
        if (r->EOF_()) {
            CloseQuietly(r);
            return nullptr;
        }
        if (last)
            r->MoveLast();
        else
            r->MoveFirst();
        return r;
    } catch (const basic::Error& e) {
        qCDebug(lcCore) << "management names: no row in" << table << e.what();
        // r is still null when OpenRecordset itself raised; it needs closing only when a later
        // call failed.
        if (r)
            CloseQuietly(r);
        return nullptr;
    }
}

} // namespace

const std::array<QString, kManagementNameCount>& ManagementNames() {
    static const std::array<QString, kManagementNameCount> names = [] {
        // The order is the contract with ReadManagementValues: entry 8 is the address, 11 the
        // revision, 12 and 14 the formatted numbers. Moving an entry would publish a value under
        // the wrong name.
        const char16_t* parts[kManagementNameCount] = {
            u"Num_Client",         u"Num_Devis",      u"Libelle_Devis", u"Societe_Client", u"Nom_Contact",
            u"Tel_Client",         u"Fax_Client",     u"Email_Client",  u"Adresse_Client", u"ZipCode_Client",
            u"Ville_Client",       u"Revision_Devis", u"Num_Révision",  u"Nom_Chiffreur",  u"Numéro_AQ",
            u"Nom_Chargé_affaire", u"Monnaie"};
        std::array<QString, kManagementNameCount> out;
        for (int i = 0; i < kManagementNameCount; ++i)
            out[size_t(i)] = L(QStringLiteral("GES_") + QString::fromUtf16(parts[i]));
        return out;
    }();
    return names;
}

std::array<QString, 3> SplitManagementAddress(const QString& address) {
    std::array<QString, 3> parts;
    // InStr counts from 1 and gives 0 for no match. For "1 rue A|75001|Paris" bar is 8, so the
    // street is the first 7 characters and rest is "75001|Paris"; there second is 6, giving
    // "75001" and "Paris".
    const int bar = basic::InStr(address, QStringLiteral("|"));
    if (bar == 0) {
        parts[0] = basic::Trim(address);
        return parts;
    }
    parts[0] = basic::Trim(basic::Left(address, bar - 1));
    // At most 255 characters after the first bar are kept. Only two bars are looked for, so a
    // third one stays inside the town.
    const QString rest = basic::Trim(basic::Mid(address, bar + 1, 255));
    const int second = basic::InStr(rest, QStringLiteral("|"));
    if (second == 0) {
        parts[1] = rest;
        return parts;
    }
    parts[1] = basic::Trim(basic::Left(rest, second - 1));
    parts[2] = basic::Trim(basic::Mid(rest, second + 1, 255));
    return parts;
}

QString RevisionLetters(const QVariant& storedState) {
    double s = 0;
    try {
        // A value that is not numeric leaves s at 0 and so ends as "A". Fractions are rounded
        // first, halves away from zero: 1.5 counts as 2 and gives "B".
        if (basic::IsNumeric(storedState))
            s = std::round(basic::CDbl(storedState));
    } catch (const basic::Error& e) {
        qCDebug(lcCore) << "management names: revision unreadable:" << e.what();
    }
    if (s - 1 < 0)
        return QStringLiteral("A");
    // Both limits are tested on the double, so a huge stored number gives "CLOTURE" before the
    // conversion to int could overflow.
    if (s - 1 >= 650)
        return L(QStringLiteral("CLOTURE"));
    const int n = int(s) - 1;
    const QChar low(u'A' + n % 26);
    if (n < 26)
        return QString(low);
    // Beyond 26 the quotient gives the first letter. State 53 has n = 52, quotient 2 and remainder
    // 0, hence "BA"; state 650 has n = 649, quotient 24 and remainder 25, hence "XZ".
    return QString(QChar(u'A' + n / 26 - 1)) + low;
}

ManagementValues ReadManagementValues(db::Database& quotation) {
    ManagementValues values;
    // Without a quotation row the version table is not read either, and all values stay empty.
    const db::RecordsetPtr q = OpenAtRow(quotation, "ManagementQuotationTable", false);
    if (!q)
        return values;
    for (const FieldCopy& f : kQuotationFields)
        CopyTrimmed(*q, f.field, values[size_t(f.position)]);
    if (const QVariant address = FieldValue(*q, "QUO-Address"); !db::IsNull(address)) {
        const std::array<QString, 3> parts = SplitManagementAddress(basic::CStr(address));
        values[kAddress] = parts[0];
        values[kZipCode] = parts[1];
        values[kTown] = parts[2];
    }
    // The null test matters: RevisionLetters would turn a null into a letter, while a quotation
    // without a state must show no revision.
    if (const QVariant state = FieldValue(*q, "QUO-StoredState"); !db::IsNull(state))
        values[kRevision] = RevisionLetters(state);
    CloseQuietly(q);

    const db::RecordsetPtr v = OpenAtRow(quotation, "ManagementVersionTable", true);
    // The values already taken from the quotation table are still returned when there is no
    // version row.
    if (!v)
        return values;
    CopyFormatted(*v, "VS-VersionNumber", values[kVersionNumber]);
    CopyFormatted(*v, "VS-QualityNumber", values[kQualityNumber]);
    for (const FieldCopy& f : kVersionFields)
        CopyTrimmed(*v, f.field, values[size_t(f.position)]);
    CloseQuietly(v);
    return values;
}

std::optional<QVariantMap> ReadManagementRow(db::Database& quotation, const char* table, bool last,
                                             std::span<const char* const> fields) {
    const db::RecordsetPtr r = OpenAtRow(quotation, table, last);
    if (!r)
        return std::nullopt;
    QVariantMap row;
    // An unreadable field still gets its key, with a null value, so a caller can tell it from a
    // missing row, which gives nullopt.
    for (const char* field : fields)
        row.insert(L(QString::fromLatin1(field)), FieldValue(*r, field));
    CloseQuietly(r);
    return row;
}

void DefineManagementNames() {
    // Both the function pointer and the target it returns may be null; in either case no name is
    // defined.
    ManagementNamesTarget* target = CurrentManagementNamesTarget ? CurrentManagementNamesTarget() : nullptr;
    if (!target)
        return;
    ManagementValues values;
    try {
        if (const db::DatabasePtr d = target->ManagementConnection(); d && d->IsOpen())
            values = ReadManagementValues(*d);
    } catch (const std::exception& e) {
        // The array is assigned only after a complete read, so an exception leaves every value
        // empty and the names are still defined below.
        qCDebug(lcCore) << "management names: the quotation is unreadable:" << e.what();
    }
    const auto& names = ManagementNames();
    for (size_t i = 0; i < names.size(); ++i) {
        // The try sits inside the loop so that a refused name does not stop the ones after it.
        try {
            target->DefineManagementName(names[i], values[i]);
        } catch (const std::exception& e) {
            qCDebug(lcCore) << "management names: name refused:" << names[i] << e.what();
        }
    }
}

} // namespace Wendrix
