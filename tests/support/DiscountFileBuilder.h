#pragma once
// The discount file "Remises.rem" of the supplier bases, as the suppliers deliver it: the program
// never creates one, so the tests write it, with the two tables and the indexes its readers use.
#include <QString>
#include <QVariant>
#include <vector>

namespace testsupport {

struct DiscountHeaderRow {
    QString codeFab;
    QString databaseName; // "BATIMENT [0305].ZXB"
    QString databaseType = QStringLiteral("Tarif avec CODE REMISE");
    QString origin, numTarif, numCatalogue, free1, supplierName, adresse, telephone, fax, comment;
    QVariant expiryDate = 0.0; // a date serial, 0 for none
    QVariant dataDate;         // a date serial
};

// The header of a manufacturer's discounts in a base, the other fields left blank.
inline DiscountHeaderRow HeaderFor(const QString& codeFab, const QString& databaseName) {
    DiscountHeaderRow header;
    header.codeFab = codeFab;
    header.databaseName = databaseName;
    return header;
}

struct DiscountRow {
    QString codeFab;
    QString famPR;
    QString libfamr;
    QString libfamp;
    QVariant currentMonth; // Null: no discount set
    QVariant monthBefore;
};

// The Header table of a supplier's article base at `path` (a Windows path), with its one row: the
// kind of base ("Tarif avec CODE REMISE"), the supplier's code and the base's own name.
void WriteSupplierHeader(const QString& path, const QString& databaseType, const QString& supplierCode,
                         const QString& databaseName);
// Writes the file at `path` (a Windows path) from scratch.
void WriteDiscountFile(const QString& path, const std::vector<DiscountHeaderRow>& headers,
                       const std::vector<DiscountRow>& discounts);
// The stored CurrentMonth of a row (invalid when the row is missing).
QVariant StoredDiscount(const QString& path, const QString& codeFab, const QString& famPR);

} // namespace testsupport
