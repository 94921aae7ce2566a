/*
 * Turns a quotation's data into the ordered name and value pairs of a form letter's merge record.
 * ReadManagementRows fills the register part of the inputs from the database; the caller supplies
 * the rest, and Build then works from those inputs without opening anything. Build emits the file
 * and register fields first, then the environment variables, then the totals, so the order of its
 * calls is the order of the columns. Missing data gives an empty value rather than a missing
 * column, except for environment variables without a name.
 */
#include "core/MergeRecord.h"

#include "core/AmountInWords.h"
#include "core/Localize.h"
#include "core/Log.h"
#include "core/Wendrix.h"
#include "core/Wendrix_Management.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/basic/Strings.h"
#include "platform/db/Values.h"

namespace MergeRecord {

namespace {

using Localize::KeepLiteral;

// Reads UTF-8 because some column names carry accents, such as "GES_Num_Révision".
QString L(const char* text) {
    return KeepLiteral(QString::fromUtf8(text));
}

// The field as the letter shows it: empty when the row or the value is missing, else trimmed;
// numbers in the regional form, or by `pattern` when one is given.
QString Text(const std::optional<QVariantMap>& row, const char* field, const QString& pattern = {}) {
    if (!row)
        return {};
    const QVariant v = row->value(QString::fromLatin1(field));
    if (db::IsNull(v))
        return {};
    // A value that cannot be converted leaves its own field blank and a debug line in the log, so
    // that one bad field does not stop the whole letter.
    try {
        return basic::Trim(pattern.isEmpty() ? basic::CStr(v) : basic::Format(v, pattern));
    } catch (const basic::Error& e) {
        qCDebug(lcCore) << "merge record: field unreadable:" << field << e.what();
        return {};
    }
}

// Pads with zeros: 7 becomes "0007". A longer number keeps all its digits.
QString FourDigits(const std::optional<QVariantMap>& row, const char* field) {
    return Text(row, field, QStringLiteral("0000"));
}

// Build looks values up by these exact names, so a field added there has to be listed here or in
// kVersionFields too.
constexpr const char* kQuotationFields[] = {"QUO-ClientNumber", "QUO-QuotationNumber", "QUO-Title",
                                            "QUO-Company",      "QUO-Contact",         "QUO-Telephone",
                                            "QUO-Telefax",      "QUO-Email",           "QUO-Address",
                                            "QUO-StoredState"};
constexpr const char* kVersionFields[] = {
    "VS-VersionNumber", "VS-WhoQuoteString", "VS-QualityNumber", "VS-WhoManageString", "VS-Currency",
    "VS-StdPrice",      "VS-PriceVs1",       "VS-PriceVs2",      "VS-PriceVs3",        "VS-TextVs1",
    "VS-TextVs2",       "VS-TextVs3",        "VS-TextVs4",       "VS-VersionDate",     "VS-VersionTime",
    "VS-Comments",      "VS-Result"};

} // namespace

Contact SplitContact(const QString& contact) {
    const QString c = basic::Trim(contact);
    const int s = basic::InStr(c, QStringLiteral(" "));
    // InStr counts from 1 and gives 0 when nothing is found. The text is already trimmed, so a
    // result below 2 means a single word or an empty contact.
    if (s < 2)
        return {QString(), c};
    const QString word = basic::UCase(basic::Left(c, s - 1));
    // The capital "M" put back below is fixed, which works because each listed title starts with
    // it; a title with another initial would come out wrong. The name is cut at 255 characters.
    for (const char* title : {"MONSIEUR", "MADAME", "MADEMOISELLE", "MESSIEURS", "MESDAMES", "MESDEMOISELLES"})
        if (word == QLatin1String(title))
            return {QStringLiteral("M") + basic::LCase(basic::Mid(word, 2)), basic::Trim(basic::Mid(c, s + 1, 255))};
    // An abbreviation is not in the list: "M. Durand" gives "Monsieur" with the name still "M.
    // Durand".
    return {L("Monsieur"), c};
}

QString EnvironmentValue(const QString& value, const QString& decimalSeparator) {
    if (value.size() == 2)
        return value;
    QString out = value;
    // Only the first of each mark is replaced, the point before the comma. With "," as separator
    // "1.5" becomes "1,5", and the second pass then replaces that comma by itself. Text values are
    // changed as well, since nothing checks for a number.
    for (const QChar mark : {QChar(u'.'), QChar(u',')})
        if (const int at = out.indexOf(mark); at >= 0)
            out.replace(at, 1, decimalSeparator);
    return out;
}

QString TwoDecimals(double value, const QString& decimalSeparator) {
    // QString::number writes a point whatever the regional settings, so the replacement finds it:
    // 1234.5 with "," gives "1234,50".
    return QString::number(value, 'f', 2).replace(QLatin1Char('.'), decimalSeparator);
}

QString InWords(double amount) {
    return CommonCreateDev::AmountInWords(amount, L("Français (Standard)"), L("euros"), 0, L("euro"), L("cent"),
                                          L("cents"));
}

// For example 12.5 at 1 percent is 0.125, which gives 0.12.
double Tax(double amount, double ratePercent) {
    // Halves to even at the cent, as the bill rounds its amounts: the letter shows its figures.
    return basic::Round(amount * ratePercent / 100.0, 2);
}

void ReadManagementRows(db::Database& quotation, Inputs& inputs) {
    inputs.quotation = Wendrix::ReadManagementRow(quotation, "ManagementQuotationTable", false, kQuotationFields);
    // The flag is what differs between the two reads: it asks for the last row, the latest
    // revision, where the quotation table gives its first.
    inputs.version = Wendrix::ReadManagementRow(quotation, "ManagementVersionTable", true, kVersionFields);
}

std::vector<Field> Build(const Inputs& in) {
    std::vector<Field> out;
    const auto add = [&](const char* name, const QString& value) { out.push_back({L(name), value}); };
    const std::optional<QVariantMap>& q = in.quotation;
    const std::optional<QVariantMap>& v = in.version;

    add("ENV_NomDeFichier", Wendrix::GetFileNameOfPath(in.quotationPath));
    add("ENV_CheminDeFichier", Wendrix::GetDirectoryOfPath(in.quotationPath));
    add("GES_Num_Client", Text(q, "QUO-ClientNumber"));
    add("GES_Num_Devis", Text(q, "QUO-QuotationNumber"));
    add("GES_Libelle_Devis", Text(q, "QUO-Title"));
    add("GES_Societe_Client", Text(q, "QUO-Company"));
    // Split once for two columns far apart: the name goes out here, the title only among the
    // totals as GES_ContactSex.
    const Contact contact = SplitContact(Text(q, "QUO-Contact"));
    add("GES_Nom_Contact", contact.name);
    add("GES_Tel_Client", Text(q, "QUO-Telephone"));
    add("GES_Fax_Client", Text(q, "QUO-Telefax"));
    add("GES_Email_Client", Text(q, "QUO-Email"));
    // The parts come as street, postcode and town, while the columns take them in the reverse
    // order.
    const std::array<QString, 3> address = Wendrix::SplitManagementAddress(Text(q, "QUO-Address"));
    add("GES_Ville_Client", address[2]);
    add("GES_ZipCode_Client", address[1]);
    add("GES_Adresse_Client", address[0]);
    // A revision row without a stored state is at its first letter.
    add("GES_Revision_Devis", q ? Wendrix::RevisionLetters(q->value(QStringLiteral("QUO-StoredState"))) : QString());
    add("GES_Num_Révision", FourDigits(v, "VS-VersionNumber"));
    add("GES_Nom_Chiffreur", Text(v, "VS-WhoQuoteString"));
    add("GES_Numéro_AQ", FourDigits(v, "VS-QualityNumber"));
    add("GES_Nom_Chargé_affaire", Text(v, "VS-WhoManageString"));
    add("GES_Monnaie", Text(v, "VS-Currency"));
    // The fourth price is the revision's next one after the three before it.
    const char* prices[] = {"VS-StdPrice", "VS-PriceVs1", "VS-PriceVs2", "VS-PriceVs3"};
    // The column number runs one ahead of the field's: VS-StdPrice fills GES_PrixVersion1 and
    // VS-PriceVs3 fills GES_PrixVersion4. The texts below have no such shift.
    for (int k = 0; k < 4; ++k)
        out.push_back({L("GES_PrixVersion") + QString::number(k + 1), Text(v, prices[k])});
    const char* texts[] = {"VS-TextVs1", "VS-TextVs2", "VS-TextVs3", "VS-TextVs4"};
    for (int k = 0; k < 4; ++k)
        out.push_back({L("GES_TexteVersion") + QString::number(k + 1), Text(v, texts[k])});
    add("GES_Date", Text(v, "VS-VersionDate"));
    add("GES_Heure", Text(v, "VS-VersionTime"));
    add("GES_Commentaire", Text(v, "VS-Comments"));
    add("GES_Résultat", Text(v, "VS-Result"));

    // Names and values pair up by index, so a blank name skips its value as well.
    for (size_t i = 0; i < in.environmentNames.size(); ++i) {
        const QString name = basic::Trim(in.environmentNames[i]);
        if (!name.isEmpty())
            out.push_back({name, EnvironmentValue(in.environmentValues[i], in.decimalSeparator)});
    }

    // A letter never shows a figure the bill cannot vouch for.
    const QString recalc = L("RECALULEZ!");
    const std::optional<double> total = in.billTotal;
    const double tax = total ? Tax(*total, in.taxRate) : 0;
    // Without a total, both helpers ignore the amount they are given, so the zeros standing in for
    // total and tax never reach the letter.
    const auto figure = [&](double amount) { return total ? TwoDecimals(amount, in.decimalSeparator) : recalc; };
    const auto words = [&](double amount) { return total ? InWords(amount) : recalc; };
    add("MAI_PVBordereau", figure(total.value_or(0)));
    add("MAI_PVBordereauEnLettres", words(total.value_or(0)));
    add("GES_ContactSex", contact.title);
    add("TVA_PVBordereau", figure(tax));
    add("TVA_PVBordereauEnLettres", words(tax));
    // Adds the tax already rounded to the cent, so the sum agrees with the tax shown: 100 at 20
    // percent gives 20.00 and 120.00.
    add("TTC_PVBordereau", figure(tax + total.value_or(0)));
    add("TTC_PVBordereauEnLettres", words(tax + total.value_or(0)));

    std::erase_if(out, [](const Field& f) { return f.name.isEmpty(); });
    return out;
}

} // namespace MergeRecord
