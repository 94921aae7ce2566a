/*
 * Loads an article's calculation workbook under limits on size, shape and recalculation time, and
 * turns its second row into a price, a discount and a time. Bytes from the record go through
 * ReadForArticle, which defines the article's names during the load; a file goes through Read,
 * then Finish, which defines them and recalculates afterwards. The readers report a refused sheet
 * with one common damaged-file error and keep the reason for the log. The evaluating functions
 * catch that error and answer nullopt. The time limit is set on the book before each load and
 * stays on it.
 */
#include "bases/articles/ArticleSheetFile.h"

#include "bases/Log.h"
#include "bases/articles/Wendrix_ArticleNames.h"
#include "core/Wendrix_Fields.h"
#include "platform/basic/Conversions.h"
#include "platform/db/Recordset.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/SheetTypes.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/WorkbookFile.h"

#include <algorithm>
#include <cmath>

namespace ArticleSheetFile {

namespace {

// Empties the book before throwing, so that no caller goes on with a half-loaded sheet. A failure
// of the emptying itself is swallowed, because the damaged-file error must be the one that gets
// out. The mark of a cut recalculation is cleared too, so it does not count against the next use
// of the book.
[[noreturn]] void Refuse(sheet::Workbook& book, const char* why) {
    qCWarning(lcBases) << "calculation sheet refused:" << why;
    try {
        book.ClearWorkbook();
    } catch (const basic::Error&) {
    }
    book.Calc().ClearRecalcCut();
    throw basic::Error(sheet::err::DamagedFile, UnreadableText());
}

// The limits on what a sheet holds: why it is refused, nullptr when it is within them.
const char* OutsideLimits(const sheet::Workbook& book) {
    if (book.NumSheets() > kMaxSheets)
        return "too many sheets";
    // Sheets are numbered from 1. The last row and column holding data are measured, not the
    // visible limits: data in row 1001 is refused, data in row 1000 is not.
    for (int s = 1; s <= book.NumSheets(); ++s)
        if (book.LastDataRow(s) > kMaxRows || book.LastDataColumn(s) > kMaxColumns)
            return "too many rows or columns";
    return nullptr;
}

// The limits on what a sheet holds, once it is loaded.
void CheckLoaded(sheet::Workbook& book) {
    if (const char* why = OutsideLimits(book))
        Refuse(book, why);
    if (book.Calc().RecalcWasCut())
        Refuse(book, "its recalculation at the load ran too long");
}

constexpr double kMaxAmount = 99999999999999.0;

// Reads one cell of row 2; sheet 0 stands for the active sheet. Empty cells and blank text give 0,
// while a text that is no number, an infinite or NaN value, or another kind of cell gives false.
bool RowTwoNumber(const sheet::Workbook& book, int col, double& out) {
    const sheet::CellValue v = book.ValueSRC(0, 2, col);
    switch (v.kind) {
    case sheet::CellKind::Empty:
        out = 0;
        return true;
    case sheet::CellKind::Number:
        out = v.number;
        return std::isfinite(out);
    case sheet::CellKind::Text: {
        const QString text = v.text.trimmed();
        if (text.isEmpty()) {
            out = 0;
            return true;
        }
        return basic::TryParseNumber(text, out) && std::isfinite(out);
    }
    default:
        return false;
    }
}

// The names are defined before the recalculation because the formulas may refer to them. A failure
// of either step is logged and gives nullopt, so stale results are not read.
std::optional<Results> Finish(sheet::Workbook& book, db::Recordset& article) {
    try {
        Wendrix::DefineArticleNames(book, article);
        Recalc(book);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "calculation sheet of an article not evaluated:" << e.Description();
        return std::nullopt;
    }
    return ReadResults(book);
}

} // namespace

std::optional<Results> ReadResults(const sheet::Workbook& book) {
    double price = 0, discount = 0, time = 0;
    // One unusable cell rejects all three values. Non-finite numbers are already excluded here,
    // which the clamps below need, since a NaN would pass through them.
    if (!RowTwoNumber(book, 1, price) || !RowTwoNumber(book, 2, discount) || !RowTwoNumber(book, 3, time))
        return std::nullopt;
    Results r;
    r.price = std::clamp(price, 0.0, kMaxAmount);
    // The sheet holds a fraction: 0.155 gives 15.5 percent, 1.2 gives 120 and is cut to 99, and
    // -0.1 gives 0.
    r.discount = std::clamp(discount * 100, 0.0, 99.0);
    r.time = std::clamp(time, 0.0, kMaxAmount);
    return r;
}

// Answers false both when the field is absent or empty and when the record cannot be read.
bool HasSheet(db::Recordset& article) {
    try {
        return article.HasField(QStringLiteral("SpreadSheet")) &&
               article.Fields(QStringLiteral("SpreadSheet")).FieldSize() > 0;
    } catch (const basic::Error&) {
        return false;
    }
}

std::optional<Results> Evaluate(sheet::Workbook& book, db::Recordset& article) {
    QByteArray bytes;
    try {
        bytes = Wendrix::FieldBytes(article.Fields(QStringLiteral("SpreadSheet")));
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "calculation sheet of an article not read:" << e.Description();
        return std::nullopt;
    }
    return EvaluateBytes(book, bytes, article);
}

// No Finish here: ReadForArticle has already defined the names and recalculated, so the results
// can be read at once.
std::optional<Results> EvaluateBytes(sheet::Workbook& book, const QByteArray& bytes, db::Recordset& article) {
    try {
        ReadForArticle(book, bytes, article);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "calculation sheet of an article not evaluated:" << e.Description();
        return std::nullopt;
    }
    return ReadResults(book);
}

std::optional<Results> EvaluateFile(sheet::Workbook& book, const QString& path, db::Recordset& article) {
    try {
        Read(book, path);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "calculation sheet" << path << "not loaded:" << e.Description();
        return std::nullopt;
    }
    return Finish(book, article);
}

void ReadBytes(sheet::Workbook& book, const QByteArray& bytes) {
    // The limit has to be in place before the load, which can itself recalculate, and an old cut
    // mark must be gone or CheckLoaded would refuse a good sheet.
    book.Calc().SetRecalcTimeLimit(kRecalcLimitMs);
    book.Calc().ClearRecalcCut();
    if (bytes.size() > kMaxFileBytes)
        Refuse(book, "file too large");
    try {
        book.FromBytes(bytes);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "calculation sheet unreadable:" << e.Description();
        Refuse(book, "not a workbook");
    }
    CheckLoaded(book);
}

void ReadForArticle(sheet::Workbook& book, const QByteArray& bytes, db::Recordset& article) {
    book.Calc().SetRecalcTimeLimit(kRecalcLimitMs);
    book.Calc().ClearRecalcCut();
    if (bytes.size() > kMaxFileBytes)
        Refuse(book, "file too large");
    // A sheet beyond the limits is refused before anything of it is registered or calculated.
    const char* outside = nullptr;
    try {
        // The callback receives the book during the load, which lets the limits be checked and the
        // names defined before the formulas are registered. Throwing from it abandons the load.
        sheet::WorkbookFile::Load(book, bytes, [&](sheet::Workbook& loaded) {
            outside = OutsideLimits(loaded);
            if (outside)
                throw basic::Error(sheet::err::DamagedFile, UnreadableText());
            Wendrix::DefineArticleNames(loaded, article);
        });
    } catch (const basic::Error& e) {
        // A non-null reason means the callback stopped the load; otherwise the bytes could not be
        // read or the names not defined. The distinction only serves the log.
        if (outside)
            Refuse(book, outside);
        qCWarning(lcBases) << "calculation sheet unreadable:" << e.Description();
        Refuse(book, "not a workbook");
    }
    if (book.Calc().RecalcWasCut())
        Refuse(book, "its recalculation ran too long");
    // A sheet that recalculates automatically was recalculated as its formulas were registered.
    if (!book.Calc().AutoRecalc())
        Recalc(book);
}

QString UnreadableText() {
    return Localize::TranslateText(QStringLiteral("Calcul de l'article illisible."));
}

void Read(sheet::Workbook& book, const QString& path) {
    book.Calc().SetRecalcTimeLimit(kRecalcLimitMs);
    book.Calc().ClearRecalcCut();
    try {
        // The size is checked before anything is read into memory.
        if (fs::FileLen(path) > kMaxFileBytes)
            Refuse(book, "file too large");
        // The sheets are stored in the workbook's own file type: a text or a spreadsheet file of
        // another kind that the reader would take is no sheet of an article.
        if (book.Read(path) != sheet::FileType::Workbook)
            Refuse(book, "not a workbook of ours");
    } catch (const basic::Error& e) {
        // The refusals inside the try block land in this handler as well. They are recognised by
        // number and text and passed on, since the book is already emptied and the reason logged.
        if (e.Number() == sheet::err::DamagedFile && e.Description() == UnreadableText())
            throw;
        qCWarning(lcBases) << "calculation sheet" << path << "unreadable:" << e.Description();
        Refuse(book, "not a workbook");
    }
    CheckLoaded(book);
}

// Unlike Refuse, this keeps the book's content when the time limit strikes. The mark is cleared
// before the run so that it tells of this run only, and again before throwing so that a later
// check does not see it.
void Recalc(sheet::Workbook& book) {
    book.Calc().ClearRecalcCut();
    book.Calc().Recalc();
    if (book.Calc().RecalcWasCut()) {
        book.Calc().ClearRecalcCut();
        qCWarning(lcBases) << "calculation sheet: its recalculation ran too long";
        throw basic::Error(sheet::err::DamagedFile, UnreadableText());
    }
}

} // namespace ArticleSheetFile
