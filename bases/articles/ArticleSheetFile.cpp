#include "bases/articles/ArticleSheetFile.h"

#include "bases/Log.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/SheetTypes.h"
#include "platform/sheet/Workbook.h"

namespace ArticleSheetFile {

namespace {

[[noreturn]] void Refuse(sheet::Workbook& book, const char* why) {
    qCWarning(lcBases) << "calculation sheet refused:" << why;
    try {
        book.ClearWorkbook();
    } catch (const basic::Error&) {
    }
    book.ClearRecalcCut();
    throw basic::Error(sheet::err::DamagedFile, UnreadableText());
}

} // namespace

QString UnreadableText() {
    return Localize::TranslateText(QStringLiteral("Calcul de l'article illisible."));
}

void Read(sheet::Workbook& book, const QString& path) {
    book.SetRecalcTimeLimit(kRecalcLimitMs);
    book.ClearRecalcCut();
    try {
        if (fs::FileLen(path) > kMaxFileBytes)
            Refuse(book, "file too large");
        // The sheets are stored in the workbook's own file type: a text or a spreadsheet file of
        // another kind that the reader would take is no sheet of an article.
        if (book.Read(path) != sheet::FileType::Workbook)
            Refuse(book, "not a workbook of ours");
    } catch (const basic::Error& e) {
        if (e.Number() == sheet::err::DamagedFile && e.Description() == UnreadableText())
            throw;
        qCWarning(lcBases) << "calculation sheet" << path << "unreadable:" << e.Description();
        Refuse(book, "not a workbook");
    }
    if (book.NumSheets() > kMaxSheets)
        Refuse(book, "too many sheets");
    for (int s = 1; s <= book.NumSheets(); ++s)
        if (book.LastDataRow(s) > kMaxRows || book.LastDataColumn(s) > kMaxColumns)
            Refuse(book, "too many rows or columns");
    if (book.RecalcWasCut())
        Refuse(book, "its recalculation at the load ran too long");
}

void Recalc(sheet::Workbook& book) {
    book.ClearRecalcCut();
    book.Recalc();
    if (book.RecalcWasCut()) {
        book.ClearRecalcCut();
        qCWarning(lcBases) << "calculation sheet: its recalculation ran too long";
        throw basic::Error(sheet::err::DamagedFile, UnreadableText());
    }
}

} // namespace ArticleSheetFile
