#pragma once
#include <QString>

namespace sheet {
class Workbook;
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

} // namespace ArticleSheetFile
