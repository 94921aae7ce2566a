#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace sheet {
class Workbook;
}
namespace db {
class Recordset;
}

// An article's calculation sheet as it comes out of a shared base: a workbook anybody who may
// write the base has written, read with limits so that a sheet too large, or built to calculate
// for ever, cannot hold the program. Every reader of article sheets (the sheet's window, the
// follow-up, the transfers, the group lookups) goes through here.
namespace ArticleSheetFile {

inline constexpr int kMaxRows = 1000;
inline constexpr int kMaxColumns = 255;
inline constexpr int kMaxSheets = 16;
inline constexpr int kRecalcLimitMs = 2000;
inline constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;

// "Calcul de l'article illisible."
QString UnreadableText();

// Reads the sheet file into `book`, whose recalculations are limited from now on. A file that is
// no workbook of the program's own type, is too large, holds more than 16 sheets or more than 1000 rows or 255 columns of
// data on a sheet, or whose recalculation at the load runs too long, leaves `book` empty and
// raises the workbook's damaged-file error with UnreadableText().
void Read(sheet::Workbook& book, const QString& path);
// Recalculates `book`; raises as Read does (leaving the results as they are) when the
// recalculation was stopped by its limit.
void Recalc(sheet::Workbook& book);

// The same for the stored bytes of a sheet, read from memory: no scratch file to share.
void ReadBytes(sheet::Workbook& book, const QByteArray& bytes);
// The stored bytes read as ReadBytes reads them, the names of the article on which `article`
// stands defined (Wendrix::DefineArticleNames) and the sheet recalculated: the book that
// ReadBytes, DefineArticleNames and Recalc give one after the other, its formulas registered and
// recalculated once rather than once at the load and again for the names. Raises as Read does.
void ReadForArticle(sheet::Workbook& book, const QByteArray& bytes, db::Recordset& article);

// What a sheet gives once recalculated: row 2 of its active sheet holds the unit price, the
// discount as a fraction and the unit time. The discount comes back in percent, bounded to 0-99,
// the price and the time to 0-99999999999999.
struct Results {
    double price = 0;
    double discount = 0;
    double time = 0;
};
// Row 2 read and bounded: an empty cell counts as 0, a text must read as a number; nullopt for
// anything else.
std::optional<Results> ReadResults(const sheet::Workbook& book);
// The article's sheet (its field SpreadSheet, at the current record) loaded into `book`, the
// article's names defined from the record, recalculated and read. nullopt when it has no sheet is
// not told apart from a failure: callers ask HasSheet first. Failures are logged.
bool HasSheet(db::Recordset& article);
std::optional<Results> Evaluate(sheet::Workbook& book, db::Recordset& article);
// The same for the sheet's bytes already read from the record.
std::optional<Results> EvaluateBytes(sheet::Workbook& book, const QByteArray& bytes, db::Recordset& article);
// The same from a sheet file already written.
std::optional<Results> EvaluateFile(sheet::Workbook& book, const QString& path, db::Recordset& article);

} // namespace ArticleSheetFile
