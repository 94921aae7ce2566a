#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// "XLGrp.TMP", the groups a spreadsheet list names, as the list import writes them for the group
// window: one block of lines a row of the list, each line one recognised column (the group's
// reference, its name, its quantity, a cell instruction), the block ended by its end line. The
// system code page, CR LF after each line.
namespace GroupListTransfer {

inline const QString kEndOfGroup = QStringLiteral("---END GROUP---");
inline const QString kReferenceHeading = QStringLiteral("[Référence du groupe] - Texte");
inline const QString kNameHeading = QStringLiteral("[Nom du groupe] - Texte");
inline const QString kQuantityHeading = QStringLiteral("[Quantité] - Numérique");
// At most this many rows a list.
inline constexpr int kMaxRows = 99;

// The 29 headings a column of the list may bear: reference, name, quantity, then the cells A to Z.
const QStringList& Headings();

// Whether a column of this heading feeds lines.
bool Recognised(const QString& heading);
// The line a cell under `heading` gives ("" text and 0 for an empty cell), none for a column of
// no recognised heading, a cell instruction that is not "address=value" or whose value is no
// number nor a quoted text. Numbers with the regional decimal separator.
std::optional<QString> LineOf(const QString& heading, const QString& text, double number);

// Raises basic::Error when the file cannot be written; it is then as it was.
void Write(const QString& windowsPath, const QStringList& lines);

// One block of the file.
struct Pointer {
    QString reference;
    QString name;
    QString quantity;
    QStringList cells;
};
// The blocks of the file; raises basic::Error when it cannot be read.
std::vector<Pointer> Read(const QString& windowsPath);

} // namespace GroupListTransfer
