#pragma once
#include <QString>
#include <QVariantMap>
#include <array>
#include <optional>
#include <vector>

namespace db {
class Database;
}

// The one record of a form letter's merge source: the quotation's file, its client and latest
// revision from the management register, its environment variables and the bill's totals with
// and without tax, each also in words. Made from its inputs alone, so that every rule can be
// checked without a window.
namespace MergeRecord {

// What the record is made from.
struct Inputs {
    // The quotation's path as the window shows it (a Windows path).
    QString quotationPath;
    // The first row of the management register's quotation table and the last of its revision
    // table, their fields by name; empty when the table has no row.
    std::optional<QVariantMap> quotation;
    std::optional<QVariantMap> version;
    std::array<QString, 100> environmentNames;
    std::array<QString, 100> environmentValues;
    // The bill's total before tax; empty when the bill cannot vouch for it (prices out of date,
    // or no number in its cell).
    std::optional<double> billTotal;
    // The tax rate in percent.
    double taxRate = 0;
    QString decimalSeparator = QStringLiteral(".");
};

struct Field {
    QString name;
    QString value;
};

// The fields in the order of the merge source's columns. A field whose name is empty is left out.
std::vector<Field> Build(const Inputs& inputs);

// The register's fields the record reads, filled into `inputs`.
void ReadManagementRows(db::Database& quotation, Inputs& inputs);

// --- The rules, each on its own.
// A contact's leading form of address ("MADAME Durand": "Madame" and "Durand"); a first word that
// is no form of address gives "Monsieur" and the whole contact, a contact of one word none.
struct Contact {
    QString title;
    QString name;
};
Contact SplitContact(const QString& contact);
// An environment variable's value as the letter shows it: two characters as they are, else the
// first "." and then the first "," made the regional decimal separator.
QString EnvironmentValue(const QString& value, const QString& decimalSeparator);
// Two decimals with the given separator and no thousands separator.
QString TwoDecimals(double value, const QString& decimalSeparator);
// An amount in French words, in euros.
QString InWords(double amount);
// The tax on an amount, rounded to the cent as the bill rounds its amounts.
double Tax(double amount, double ratePercent);

} // namespace MergeRecord
