// The nomenclature sheet of view N, shown in the build-up sheet control, and its cache in the
// private temporary folder: kept when N is left after a rebuild, read back when N is entered
// again with nothing changed meanwhile.
#include "quotewin/nomenclature/PosteNomenclature.h"

#include "core/ForMainOnly_Slots.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "quotewin/Log.h"
#include "quotewin/shell/Poste.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>

namespace {

// Where the nomenclature's own columns start: 1 to 3 hold a row's place, task and line.
constexpr int kFirstDataColumn = 4;

// Written to a temporary name in the same folder, then renamed over the file.
void WriteReplacing(const QString& path, const QByteArray& bytes) {
    const QString native = fs::ToNative(path);
    QSaveFile file(native);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        basic::Raise(75, QStringLiteral("Impossible d'écrire le fichier %1").arg(path));
}

QByteArray ReadAll(const QString& path) {
    QFile file(fs::ToNative(path));
    if (!file.open(QIODevice::ReadOnly))
        basic::Raise(53, QStringLiteral("Fichier introuvable %1").arg(path));
    return file.readAll();
}

} // namespace

void PosteNomenclature::BuildNomenclatureSheet(bool /*quiet*/, bool /*restore*/) {
    sheet::Workbook& book = *state_.BuildUpBook;
    const int16_t slot = window_.QuotationIDValue;
    const QString cached = PosteNomenclature::NomenclatureCacheFile(slot, u'T');
    const QString headings = PosteNomenclature::NomenclatureCacheFile(slot, u'Z');
    if (!state_.NeedANomRefresh && fs::FileExists(cached) && fs::FileExists(headings)) {
        try {
            book.Read(cached);
            book.SetMaxRow(std::max(1, book.LastDataRow()));
            const int lastCol = std::max(kFirstDataColumn, int(TheSavedLastColInNOM));
            book.SetMaxCol(lastCol);
            const QStringList lines = QString::fromUtf8(ReadAll(headings)).split(QStringLiteral("\r\n"));
            for (int c = kFirstDataColumn; c <= lastCol; ++c)
                book.SetColHeadingText(c, lines.value(c - kFirstDataColumn));
            return;
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "nomenclature: the cache is unreadable, the sheet is built again:"
                                  << e.what();
            state_.NeedANomRefresh = true;
        }
    }
    // Built afresh: the headings of the column set in force, nothing under them yet.
    if (const int lastRow = book.LastDataRow(); lastRow > 0)
        book.ClearRange(1, 1, lastRow, std::max(1, book.LastDataColumn()), sheet::ClearKind::All);
    int lastCol = kFirstDataColumn;
    for (int c = 1; c <= book.MaxCol(); ++c)
        book.SetColHeadingText(c, QString());
    if (const QuotationSlot* own = window_.OwnSlot()) {
        for (const ColumnDefinition& column : own->MinuteColumns) {
            if (column.position < kFirstDataColumn)
                continue;
            book.SetColHeadingText(column.position, column.name);
            lastCol = std::max(lastCol, int(column.position));
        }
    }
    book.SetMaxCol(lastCol);
    book.SetActiveCell(1, kFirstDataColumn);
    state_.NeedANomRefresh = true;
}

void PosteNomenclature::WriteCache() {
    const sheet::Workbook& book = *state_.BuildUpBook;
    const int16_t slot = window_.QuotationIDValue;
    const int lastCol = book.MaxCol();
    QStringList lines;
    for (int c = kFirstDataColumn; c <= lastCol; ++c)
        lines << book.ColHeadingText(c);
    WriteReplacing(PosteNomenclature::NomenclatureCacheFile(slot, u'T'), book.ToBytes());
    WriteReplacing(PosteNomenclature::NomenclatureCacheFile(slot, u'Z'),
                   lines.join(QStringLiteral("\r\n")).toUtf8());
    TheSavedLastColInNOM = lastCol;
}

void PosteNomenclature::ReleaseSheet() {
    sheet::Workbook& book = *state_.BuildUpBook;
    for (int c = 1; c <= book.MaxCol(); ++c)
        if (!book.ColHeadingText(c).isEmpty())
            book.SetColHeadingText(c, QString());
}
