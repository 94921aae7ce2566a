/*
 * Turns a tender bill into a sheet that can be marked, and decides which runs of rows leave the
 * bill for the minutes. All state lives in the sheet: a level number in the column of that level,
 * an X on rows that form a movable run, an M on those placed in the minutes, and a fill colour
 * showing the same to the user. The layout has to come first, since marking starts at row 2 and
 * writes into the inserted level columns, and option codes must be normalized before marking or
 * they read as level 0. Single blocks can then be moved either way, and a saved copy can be
 * checked against its bill.
 */
#include "exchange/pennat/PennatSheet.h"

#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"

namespace PennatSheet {

namespace {

using sheet::Range;
using sheet::Workbook;

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

const QString kM = QStringLiteral("M");
const QString kX = QStringLiteral("X");

int LastRow(const Workbook& book) {
    return book.LastUsedRow();
}

// The level of a coded row: the number its code reads as (codes may be stored as text).
int LevelOf(const Workbook& book, int row) {
    // A numeric code is cut to a whole number. Text that is no number gives 0, as "O3" does until
    // NormalizeLevels has replaced it.
    if (auto n = book.TryNumberSRC(0, row, kCode))
        return int(*n);
    return CodeOf(book, row).toInt();
}

// A code of blanks only counts as none, because CodeOf trims.
bool Coded(const Workbook& book, int row) {
    return !CodeOf(book, row).isEmpty();
}

// The number a level cell holds, 0 for an empty one.
int LevelCell(const Workbook& book, int row, int col) {
    if (auto n = book.TryNumberSRC(0, row, col))
        return int(*n);
    return 0;
}

// Unlike LevelCell, this tells an empty cell from a stored 0: an empty one matches no level.
bool Holds(const Workbook& book, int row, int col, int level) {
    const auto n = book.TryNumberSRC(0, row, col);
    return n && int(*n) == level;
}

// Only the M and X go. The number in the level column stays, so LevelValue and BlockOfRow still
// find the row.
void Unmark(Workbook& book, int row) {
    book.SetValueSRC(0, row, kMinuteMark, sheet::CellValue());
    book.SetValueSRC(0, row, kBlockMark, sheet::CellValue());
}

void FormatCells(Workbook& book, const Range& range, const std::function<void(sheet::CellFormat&)>& change) {
    book.Formats().FormatRange(0, range, change);
}

void Align(Workbook& book, int col, int horizontal, bool wrap, int rows) {
    FormatCells(book, Range{1, col, rows, col}, [&](sheet::CellFormat& f) {
        f.alignment.horizontal = int8_t(horizontal);
        f.alignment.wrap = wrap;
    });
}

void LockAndProtect(Workbook& book) {
    const int rows = std::max(LastRow(book), 1);
    book.SetMaxRow(rows);
    book.SetMaxCol(kShownColumns);
    FormatCells(book, Range::All(), [](sheet::CellFormat& f) { f.locked = true; });
    book.Protection().SetProtected(true);
    // A sheet with nothing but its heading has no row 2 to put the cursor on.
    book.SetActiveCell(std::min(2, rows), 1);
    // The codes are hidden, not removed: marking and checking still read them.
    book.Layout().SetColHidden(kCode, kCode, true);
}

} // namespace

// Counts on a dot and three letters at the end: "lot.ZXS" becomes "lot.ZSB".
QString MarkedCopyPath(const QString& tenderPath) {
    return tenderPath.left(tenderPath.size() - 4) + QStringLiteral(".ZSB");
}

QString CodeOf(const Workbook& book, int row) {
    return book.TextSRC(0, row, kCode).trimmed();
}

// The code decides first; a row without a usable one takes the number closeBlock wrote in its
// level column. 0 means the row has no level and the passes skip it.
int LevelValue(const Workbook& book, int row) {
    if (Coded(book, row)) {
        const int level = LevelOf(book, row);
        if (level > 0)
            return level;
    }
    for (int col = kFirstLevel; col <= kLastLevel; ++col) {
        const int n = LevelCell(book, row, col);
        if (n > 0)
            return n;
    }
    return 0;
}

// Both colours of the solid fill are set alike, and FillOf reads the foreground back.
void FillCells(Workbook& book, int row1, int col1, int row2, int col2, int32_t color) {
    const sheet::Color c = book.Formats().MakeColor(color);
    FormatCells(book, Range{row1, col1, row2, col2}, [&](sheet::CellFormat& f) {
        f.fill.pattern = 1;
        f.fill.foreground = c;
        f.fill.background = c;
    });
}

// -1 stands for a cell without fill, which keeps it apart from black, whose value is 0.
int32_t FillOf(const Workbook& book, int row, int col) {
    const sheet::Fill fill = book.Formats().PatternSRC(0, row, col);
    return fill.pattern == 0 ? -1 : book.Formats().Resolve(fill.foreground);
}

void LayOut(Workbook& book) {
    book.Protection().SetProtected(false);
    // A whole row is pushed in above the bill, so bill row n becomes sheet row n + 1.
    book.Ranges().InsertRange(1, 1, 1, sheet::kMaxCols, sheet::Shift::Down);
    const char* headings[] = {"Niveau", "N° poste", "Libellé", "Unité", "Quantité"};
    for (int col = 1; col <= 5; ++col)
        book.SetTextRC(1, col, T(headings[col - 1]));
    // Nine columns, 2 to 10, one for each level 0 to 8. The headings just written in columns 2 to
    // 5 move along with their data to 11 to 14.
    book.Ranges().InsertRange(1, 2, sheet::kMaxRows, 10, sheet::Shift::Right);
    book.SetTextRC(1, kFirstLevel, T("Niveau"));
    const int rows = std::max(LastRow(book), 1);
    book.Layout().SetRowHeight(1, 1, 500);
    FillCells(book, 1, 1, 1, kShownColumns, kHeadingFill);
    Align(book, kItem, 3, false, rows);
    Align(book, kCode, 3, false, rows);
    Align(book, kUnit, 3, false, rows);
    Align(book, kQuantity, 4, false, rows);
    Align(book, kLabel, 1, true, rows);
    // Comes after the column alignments, which also covered row 1 and would otherwise decide how
    // the headings look.
    FormatCells(book, Range{1, 1, 1, kShownColumns}, [](sheet::CellFormat& f) {
        f.alignment.horizontal = 3;
        f.alignment.wrap = true;
    });
    // "Niveau" centred across the level columns, which the narrow columns show only merged.
    FormatCells(book, Range{1, kFirstLevel, 1, kLastLevel}, [](sheet::CellFormat& f) { f.alignment.horizontal = 7; });
    book.Layout().MergeCells(Range{1, kFirstLevel, 1, kLastLevel});
    book.Layout().SetColWidthTwips(kCode, kCode, 2000);
    book.Layout().SetColWidthTwips(kItem, kItem, 2000);
    book.Layout().SetColWidthTwips(kLabel, kLabel, 15000);
    book.Layout().SetColWidthTwips(kUnit, kQuantity, 2000);
    book.Layout().SetColWidthTwips(kFirstLevel, kLastLevel - 1, 400);
    book.Layout().SetColWidthTwips(kLastLevel, kLastLevel, 300);
    sheet::BorderChange borders;
    borders.outline = 1;
    borders.insideVertical = 1;
    borders.insideHorizontal = 1;
    book.Formats().SetRangeBorders(0, Range{1, 1, rows, kShownColumns}, borders);
    LockAndProtect(book);
}

void LayOutMarkedCopy(Workbook& book) {
    LockAndProtect(book);
}

// Returns silently when the copy still belongs to the bill and raises at the first difference:
// headings, then row count, then the contents row by row.
void CheckMarkedCopy(const Workbook& marked, const Workbook& tender) {
    const QString copy = T("Le fichier paramétré (.ZSB) ");
    const std::pair<int, const char*> headings[] = {
        {kCode, "Niveau"}, {kItem, "N° poste"}, {kLabel, "Libellé"}, {kUnit, "Unité"}, {kQuantity, "Quantité"}};
    for (const auto& [col, heading] : headings)
        if (marked.TextSRC(0, 1, col).trimmed() != T(heading))
            basic::Raise(basic::err::TypeMismatch, copy + T("n'a pas été créé par le marquage d'un fichier PENNAT."));
    const int bill = LastRow(tender);
    // The heading row is taken off, as the bill has none.
    const int rows = LastRow(marked) - 1;
    if (rows != bill)
        basic::Raise(basic::err::TypeMismatch, copy + T("compte ") + QString::number(rows) +
                                                   T(" lignes et le fichier .ZXS ") + QString::number(bill) +
                                                   T(" : il ne correspond plus à ce fichier."));
    for (int row = 1; row <= bill; ++row) {
        const QString code = tender.TextSRC(0, row, 1).trimmed();
        const QString kept = CodeOf(marked, row + 1);
        // NormalizeLevels stores "O3" as 3, so the bare digit also counts as the same code.
        bool same = kept == code ||
                    (code.size() == 2 && code.startsWith(QLatin1Char('O')) && kept == code.mid(1));
        // Bill columns 2 to 5 are compared with the four columns from kItem on.
        for (int col = 2; same && col <= 5; ++col)
            same = marked.TextSRC(0, row + 1, kItem + col - 2) == tender.TextSRC(0, row, col);
        if (!same)
            basic::Raise(basic::err::TypeMismatch, copy + T("diffère du fichier .ZXS en ligne ") +
                                                       QString::number(row) + T(" : il ne correspond plus à ce fichier."));
    }
}

// "O3" is kept in kOptionCode and the code cell becomes the number 3. A second call changes
// nothing, as the codes it replaced no longer start with the letter.
void NormalizeLevels(Workbook& book) {
    const int last = LastRow(book);
    for (int row = 2; row <= last; ++row) {
        const QString code = CodeOf(book, row);
        if (code.size() == 2 && code.startsWith(QLatin1Char('O'))) {
            book.SetTextSRC(0, row, kOptionCode, code);
            book.SetNumberSRC(0, row, kCode, QString(code[1]).toInt());
        }
    }
}

void MarkAllRows(Workbook& book, bool toMinutes, MarkingRows& where) {
    where = {};
    const int last = LastRow(book);
    // Marks of an earlier marking go first, since the passes below test for an X.
    book.Ranges().ClearRange(1, kMinuteMark, std::max(last, 1), kBlockMark, sheet::ClearKind::Contents);
    const int32_t runColour = toMinutes ? kRed : kGrey;

    // First pass, upwards: runs of coded rows of one level below a shallower row.
    bool open = false;
    int o = 0, e = 0;
    // Closes the run from the row under `above` down to e; rows without a code in between are
    // taken in. Levels 1, 2, 3, 3, 2 in rows 2 to 6 give a run at row 6 and one at rows 4 to 5;
    // the second pass then returns row 6 to the bill.
    const auto closeBlock = [&](int above) {
        FillCells(book, above + 1, o + 2, e, o + 2, runColour);
        for (int r = above + 1; r <= e; ++r) {
            where.inner = r;
            book.SetNumberSRC(0, r, o + 2, o);
            book.SetTextSRC(0, r, kBlockMark, kX);
            if (toMinutes)
                book.SetTextSRC(0, r, kMinuteMark, kM);
        }
        open = false;
    };
    for (int row = last; row >= 2; --row) {
        where.outer = row;
        if (!Coded(book, row))
            continue;
        const int level = LevelOf(book, row);
        // Level + 2 is the column written to, so a level outside 0 to 8 would land outside the
        // nine level columns.
        if (level < 0 || level > 8)
            basic::Raise(13);
        if (!open) {
            open = true;
            o = level;
            e = row;
            // closeBlock paints over this cell, so the silver lasts only on a run that reaches row
            // 2 without being closed.
            FillCells(book, row, o + 2, row, o + 2, kSilver);
        } else if (level > o) {
            closeBlock(row);
            open = true;
            o = level;
            e = row;
        } else if (level < o) {
            // The shallower row is the parent of the run: it gets its number but no X. No run is
            // open after it, so the next coded row above starts one.
            closeBlock(row);
            book.SetNumberSRC(0, row, level + 2, level);
            FillCells(book, row, level + 2, row, level + 2, kSilver);
        }
    }

    // Second pass: a row shallower than the one before it ends the runs of its own level that
    // start at it; they stay in the bill.
    int c = 0;
    // c is the level of the last row that has one. The example's row 6, level 2 after level 3,
    // loses its marks here.
    for (int row = 2; row <= last; ++row) {
        where.outer = row;
        const int d = LevelValue(book, row);
        if (d == 0)
            continue;
        if (d > c)
            c = d;
        if (d < c) {
            int r = row;
            for (; r <= last && Holds(book, r, d + 2, d); ++r) {
                where.inner = r;
                Unmark(book, r);
            }
            if (r > row)
                FillCells(book, row, d + 2, r - 1, d + 2, kSilver);
            c = d;
        }
    }

    // Third pass: a kept row that jumps more than one level below the last kept row leaves the
    // runs between them in the bill.
    c = 0;
    // t is the last kept row and c its level.
    int t = 1;
    for (int row = 2; row <= last; ++row) {
        where.outer = row;
        if (book.TextSRC(0, row, kBlockMark) == kX || !Coded(book, row))
            continue;
        const int level = LevelOf(book, row);
        // With levels 1, 2, 3, 4, 4 in rows 2 to 6, the first pass marks row 3 as a run of its
        // own. Row 4, level 3, comes right after kept level 1, so row 3 is its parent and has to
        // go back to the bill.
        if (level > c + 1) {
            for (int r = t; r <= row; ++r) {
                where.inner = r;
                if (book.TextSRC(0, r, kBlockMark) != kX)
                    continue;
                Unmark(book, r);
                for (int col = kFirstLevel; col <= kLastLevel; ++col)
                    if (LevelCell(book, r, col) > 0)
                        FillCells(book, r, col, r, col, kSilver);
            }
        }
        t = row;
        c = level;
    }

    // Fourth pass: a run followed, before anything shallower, by an unmarked row of its level
    // belongs to a task that also has deeper children: it stays in the bill.
    for (int row = 2; row <= last; ++row) {
        where.outer = row;
        const int a = LevelValue(book, row);
        if (a == 0 || book.TextSRC(0, row, kBlockMark) != kX)
            continue;
        // With levels 1, 2, 2, 3, 3 in rows 2 to 6, row 3 is marked but row 4 is not, being the
        // parent of rows 5 and 6. Both hold 2 in the same column, so BlockOfRow would take them as
        // one block; row 3 is unmarked to match.
        for (int r = row + 1; r <= last; ++r) {
            where.inner = r;
            const int v = LevelValue(book, r);
            if (v == a && book.TextSRC(0, r, kBlockMark).isEmpty()) {
                for (int u = row; u <= r; ++u)
                    Unmark(book, u);
                FillCells(book, row, a + 2, r, a + 2, kSilver);
                // Goes on after the rows just handled; the outer loop adds the one.
                row = r;
                break;
            }
            if (v != 0 && v < a)
                break;
        }
    }
    book.SetMaxCol(kShownColumns);
    book.Layout().SetColHidden(kCode, kCode, true);
}

// The block is the unbroken stretch of rows around `row` with the same number in the same level
// column. It stays invalid when the row has no level number, or when the stretch goes up to row 2
// with no differing row above it.
Block BlockOfRow(const Workbook& book, int row) {
    Block b;
    for (int col = kFirstLevel; col <= kLastLevel; ++col) {
        const int n = LevelCell(book, row, col);
        if (n > 0) {
            b.column = col;
            b.level = n;
            break;
        }
    }
    if (b.column == 0)
        return b;
    bool started = false;
    for (int r = row; r > 1; --r) {
        if (LevelCell(book, r, b.column) != b.level) {
            b.first = r + 1;
            started = true;
            break;
        }
    }
    if (!started)
        return b;
    const int last = LastRow(book);
    b.last = last;
    for (int r = row; r <= last; ++r) {
        if (LevelCell(book, r, b.column) != b.level) {
            b.last = r - 1;
            break;
        }
    }
    b.valid = b.last >= b.first;
    return b;
}

// Only a row with an X can go to the minutes; false means nothing was changed.
bool PlaceBlockInMinutes(Workbook& book, int row) {
    if (book.TextSRC(0, row, kBlockMark) != kX)
        return false;
    const Block b = BlockOfRow(book, row);
    if (!b.valid)
        return false;
    FillCells(book, b.first, b.column, b.last, b.column, kRed);
    for (int r = b.first; r <= b.last; ++r)
        book.SetTextSRC(0, r, kMinuteMark, kM);
    return true;
}

// Removes the M but leaves the X, so PlaceBlockInMinutes can take the block back later. Grey shows
// a block that can still be moved, silver one that belongs in the bill.
bool PlaceBlockInBill(Workbook& book, int row) {
    const Block b = BlockOfRow(book, row);
    if (!b.valid)
        return false;
    FillCells(book, b.first, b.column, b.last, b.column,
              book.TextSRC(0, row, kBlockMark) == kX ? kGrey : kSilver);
    for (int r = b.first; r <= b.last; ++r)
        book.SetValueSRC(0, r, kMinuteMark, sheet::CellValue());
    return true;
}

// Replaces a file already at `path`; errors are not caught here and go to the caller.
void WriteMarkedCopy(Workbook& book, const QString& path) {
    if (fs::FileExists(path))
        fs::Kill(path);
    book.Write(path, sheet::FileType::SpreadsheetV5);
}

} // namespace PennatSheet
