#pragma once
// What the benchmarks of the quotation window share: a quotation of the tests' builder opened
// through the main window's File menu, the screen position of one of its tasks, and the raw
// SQLite reading of its working copy that their baselines do.
#include <QFile>
#include <QString>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <string>

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/MDIZX.h"
#include "platform/db/Collation.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"

namespace benchsupport {

// `content` written as C:\DEVIS\<name> and opened by the program: its window, or null.
inline Poste* OpenBuiltQuotation(testsupport::ProgramUnderTest& program, const QString& name,
                                 const testsupport::QuotationContent& content) {
    const QString dev = testsupport::TestQuotationFolder + name;
    testsupport::BuildQuotation(dev, content);
    program.Main().FileToOpen = dev;
    program.Main().MnuFileItem_Click(11);
    return testsupport::CurrentQuotationWindow();
}

// The quotation of the main road: 25 chapters of 79 tasks and 100,000 build-up lines, and the
// task in its middle.
inline testsupport::QuotationShape MainRoadShape() {
    testsupport::QuotationShape shape;
    shape.chapters = 25;
    shape.tasksPerChapter = 79;
    shape.lines = 100000;
    return shape;
}
inline QString MainRoadTask() {
    return testsupport::RealisticTaskIndex(25 / 2, 79 / 2);
}

// Ten chapters of 199 tasks (2,000 tasks) whose descriptions run to nineteen rows: a bill of
// some 40,000 rows.
inline testsupport::QuotationContent FortyThousandRowBill(int lines) {
    testsupport::QuotationShape shape;
    shape.chapters = 10;
    shape.tasksPerChapter = 199;
    shape.lines = lines;
    testsupport::QuotationContent content = testsupport::RealisticContent(shape);
    QStringList description;
    for (int k = 0; k < 19; ++k)
        description << QStringLiteral("Ligne %1 de la description, fourniture et pose comprises").arg(k + 1);
    const QString memo = testsupport::DescriptionMemo(description);
    for (testsupport::QuotationTask& t : content.tasks)
        t.memo = memo;
    return content;
}

// The window's quotation closed without saving, for another one to open in its place.
inline void CloseWithoutSaving(Poste*& window) {
    window->State().NeedToSave = 0;
    window->MnuFileItem_Click(3);
    ui::DoEvents();
    window = nullptr;
}

// The screen position of task `index` in `content`, -1 when it has none.
inline int ScreenPositionOf(const testsupport::QuotationContent& content, const QString& index) {
    for (const testsupport::QuotationTask& t : content.tasks)
        if (t.index == index)
            return t.position;
    return -1;
}

// The row of the build-up sheet that shows a task's line, 0 when none does.
inline int RowOfLine(Poste& window, const QString& task, int line) {
    const sheet::Workbook& book = window.BuildUp().Book();
    for (int r = 1; r <= book.LastDataRow(1); ++r)
        if (book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn) == task &&
            book.TryNumberSRC(1, r, PosteBuildUp::LineColumn) == double(line))
            return r;
    return 0;
}

// The file name of the current quotation's working copy, for SQLite.
inline QByteArray WorkingCopyFileName() {
    return QFile::encodeName(fs::ToNative(ForMainOnly::Slot(CurrentQuotationSlot).QuotationFilePaths));
}

// A file of the program opened by SQLite, read-only unless `flags` say otherwise, with the
// program's collation of its text columns, and one statement prepared on it; closed with it.
class RawQuery {
public:
    RawQuery(const QByteArray& file, const char* sql, int flags = SQLITE_OPEN_READONLY) {
        if (sqlite3_open_v2(file.constData(), &db_, flags, nullptr) != SQLITE_OK ||
            db::detail::RegisterFunctions(db_) != SQLITE_OK ||
            sqlite3_prepare_v2(db_, sql, -1, &statement_, nullptr) != SQLITE_OK)
            error_ = std::string("the working copy could not be read: ") + sqlite3_errmsg(db_);
    }
    ~RawQuery() {
        sqlite3_finalize(statement_);
        sqlite3_close(db_);
    }
    RawQuery(const RawQuery&) = delete;
    RawQuery& operator=(const RawQuery&) = delete;
    // Empty when the statement is ready.
    const std::string& Error() const { return error_; }
    sqlite3_stmt* Statement() const { return statement_; }
    // The connection, for the statements run around the prepared one (a transaction's).
    sqlite3* Connection() const { return db_; }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    std::string error_;
};

// A raw statement that could not be made skips its benchmark with the reason.
inline bool SkippedFor(const RawQuery& query, benchmark::State& state) {
    if (query.Error().empty())
        return false;
    static std::string error;
    error = query.Error();
    state.SkipWithError(error.c_str());
    return true;
}

} // namespace benchsupport
