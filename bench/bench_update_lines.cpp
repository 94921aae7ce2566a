// The update of a quotation's lines from their article bases. An open quotation of 2,000 tasks and
// 100,000 build-up lines whose lines come from ten bases of 100,000 articles each (eight local,
// an Internet and an Intranet family of three issues each, the Internet one with its discount
// file; one line in ten whose article carries a calculation sheet) is updated with every choice
// ticked, in the progress window; against a baseline in the same run: raw SQLite over the same
// bases attached to the quotation's file, one indexed query per line on the same fields, the
// discount looked up for the Internet lines, the same sheets evaluated by the workbook engine, and
// the same fields of Minute written in one transaction. Also: the update dialog's list over ten
// folders of 2,000 bases, against listing the folders and parsing the names in a loop; and the
// error list loading a report of 20,000 lines, against reading it into the rich-text view.
#include "bench/support/WindowBench.h"
#include "mainwin/MDIZX.h"
#include "platform/basic/Strings.h"
#include "bases/files/ForMainOnly_DatedBases.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/db/Collation.h"
#include "platform/db/DBEngine.h"
#include "platform/fs/File.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/richtext/RichTextEditor.h"
#include "platform/winsys/Folders.h"
#include "printing/Recalcul.h"
#include "quotefile/forms/UDTErrors.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/update/ForMainOnly_UpdateLines.h"
#include "quotewin/update/Transfer.h"
#include "quotewin/update/UpdateChoices.h"
#include "platform/db/Recordset.h"
#include "tests/support/ArticleBaseFiller.h"
#include "tests/support/DiscountFileBuilder.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"
#include "bases/files/Temporary.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace {

// The volumes of the promise; ZX6_BENCH_SCALE (a divisor) makes them smaller for a profile.
int Scale() {
    // An unset, non-numeric, zero or negative value falls back to 1, the full volume. The same
    // divisor is applied to the quotation's lines and to the 80,000-line thresholds, so a scale of
    // 10 gives 10,000 articles, 10,000 lines and a threshold of 8,000. The number of tasks is not
    // scaled.
    const int scale = qEnvironmentVariableIntValue("ZX6_BENCH_SCALE");
    return scale > 0 ? scale : 1;
}
// Worked out while the program's globals are initialised, so the variable must be set before the
// process starts.
const int kArticles = 100000 / Scale();

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;
// Held for the whole run because QTemporaryDir deletes its folder, and the ten bases in it, when
// it is destroyed.
std::unique_ptr<QTemporaryDir> g_root;
// The quotation's file as it stood before the window opened it; the raw baselines write here, so
// neither side sees the other's updates.
QString g_copy;
// The longest gap over all iterations of BM_UpdateRun. It stays 0 when a filter leaves that
// benchmark out, and main prints it at the end.
int64_t g_longestGapNs = 0;
int g_updated = 0;

// The base of data path n whose articles the lines take: the newest issue for the web families.
QString BaseName(int n) {
    if (n == 9)
        return QStringLiteral("Web [0305].zxb");
    if (n == 10)
        return QStringLiteral("Intra [0305].zxb");
    return QStringLiteral("Base%1.zxb").arg(n);
}
// What the lines name: the oldest issue for the web families.
QString LineBaseName(int n) {
    // A web line therefore names an issue that exists but holds no articles, and its article is
    // found only by going from the family to the newest issue. Local lines name the base they are
    // taken from.
    if (n == 9)
        return QStringLiteral("Web [0303].zxb");
    if (n == 10)
        return QStringLiteral("Intra [0303].zxb");
    return BaseName(n);
}

// Row 2 evaluates to 36.5, 0.15 and 0.5. RawUpdate reads the three cells in that order as price,
// discount and time, and multiplies the second by 100, giving 15. Moving a cell here means moving
// the reads there.
QByteArray SheetBytes() {
    sheet::Workbook book;
    book.SetTextRC(1, 1, QStringLiteral("Prix"));
    book.SetFormulaRC(2, 1, QStringLiteral("=12*3+0.5"));
    book.SetFormulaRC(2, 2, QStringLiteral("=0.1+0.05"));
    book.SetFormulaRC(2, 3, QStringLiteral("=0.25*2"));
    return book.ToBytes();
}

// Fills the global DataPaths as it goes, which the quotation, the choices file and the raw
// baseline all build on, so it must run before them. It stops at the first base that cannot be
// created.
bool MakeBases() {
    for (int n = 1; n <= 10; ++n) {
        const QString folder = g_root->path() + QStringLiteral("/P%1").arg(n);
        QDir().mkpath(folder);
        // The trailing backslash is needed because base names are appended to the path directly.
        DataPaths[size_t(n)] = fs::ToWindows(folder) + QLatin1Char('\\');
        // Creation reports its outcome through the `failed` argument; the lambda turns that into
        // true for success.
        const auto make = [&](const QString& name) {
            bool failed = false;
            Temporary::CreateArticleDatabase(DataPaths[size_t(n)], name, failed, 0, true, false, false, false, false);
            return !failed;
        };
        if (!make(BaseName(n)))
            return false;
        const QString path = DataPaths[size_t(n)] + BaseName(n);
        testsupport::FillArticles(path, kArticles);
        db::DatabasePtr d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
        // Rows 1, 11, 21 and so on get the sheet, one article in ten.
        d->Execute(QStringLiteral("UPDATE Articles SET SpreadSheet = ? WHERE rowid % 10 = 1"), {SheetBytes()});
        d->Close();
        // The two older issues of each web family are created but not filled: an update that
        // looked in the issue a line names would find nothing.
        if (n >= 9) {
            const QString family = n == 9 ? QStringLiteral("Web") : QStringLiteral("Intra");
            for (const char* issue : {" [0303].zxb", " [0304].zxb"})
                if (!make(family + QString::fromLatin1(issue)))
                    return false;
        }
    }
    testsupport::WriteSupplierHeader(DataPaths[9] + BaseName(9), QStringLiteral("Tarif avec CODE REMISE"),
                                     QStringLiteral("FAB1"), BaseName(9));
    std::vector<testsupport::DiscountRow> rows;
    // The codes F0 to F39 cover every family the lines can carry, since those are a number modulo
    // 40. The discount is the family number modulo 30, so F35 gets 5.
    for (int f = 0; f < 40; ++f) {
        testsupport::DiscountRow r;
        r.codeFab = QStringLiteral("FAB1");
        r.famPR = QStringLiteral("F%1").arg(f);
        r.currentMonth = double(f % 30);
        rows.push_back(r);
    }
    testsupport::WriteDiscountFile(DataPaths[9] + QStringLiteral("Remises.rem"),
                                   {testsupport::HeaderFor(QStringLiteral("FAB1"), BaseName(9))}, rows);
    return true;
}

// The order matters: the bases first, then the quotation whose lines name them, then the
// baseline's copy, and the window last, so that window and baseline start from the same content.
bool OpenQuotation() {
    g_root = std::make_unique<QTemporaryDir>();
    if (!MakeBases())
        return false;
    const QString dev = testsupport::TestQuotationFolder + QStringLiteral("Update.DEV");
    testsupport::BuildQuotation(dev, testsupport::RealisticPricedContent({25, 79, 100000 / Scale()}));
    {
        // Line r takes article x of base b: its five keys and its source, the web lines the
        // oldest issue of their family.
        db::DatabasePtr d = db::DBEngine().DefaultWorkspace()->OpenDatabase(dev);
        // Builds one WHEN branch per base, such as WHEN 5 THEN '06 - Base6.zxb'. The two-digit
        // number in front is what RawUpdate later reads to choose the base.
        QString cases;
        for (int n = 1; n <= 10; ++n)
            cases += QStringLiteral(" WHEN %1 THEN '%2 - %3'")
                         .arg(n - 1)
                         .arg(n, 2, 10, QLatin1Char('0'))
                         .arg(LineBaseName(n));
        // With 100,000 articles, row 57 takes base 6, as 57 / 10 is 5, and article 57 * 37 = 2109:
        // reference R2109, family F29, supplier S9, description number 2109 * 7919 modulo 100,000
        // = 1171. These formulas must agree with what FillArticles writes, because a local article
        // is looked up by all five keys and one difference loses it. Rows with line number 0 are
        // left alone.
        d->Execute(QStringLiteral(
                       "UPDATE Minute SET DatabaseSource = CASE (rowid / 10) % 10") +
                   cases +
                   QStringLiteral(" END, Description = 'Article numéro ' || ((((rowid * 37) % %1) * 7919) % %1), "
                                  "Reference = 'R' || ((rowid * 37) % %1), Familly = 'F' || (((rowid * 37) % %1) % 40), "
                                  "Supplier = 'S' || (((rowid * 37) % %1) % 25), UserDefinedField = '' WHERE LineNumber > 0")
                       .arg(kArticles));
        d->Close();
    }
    g_copy = fs::ToNative(testsupport::TestQuotationFolder + QStringLiteral("Baseline.DEV"));
    // QFile::copy refuses to overwrite, so a copy left by an earlier run has to go first.
    QFile::remove(g_copy);
    if (!QFile::copy(fs::ToNative(dev), g_copy))
        return false;
    g_window = g_program->OpenFile(dev);
    if (!g_window)
        return false;
    QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
    bool euro = false;
    // Slot 1 is overwritten only when none of the slots 1 to 99 holds EUR, so a quotation that
    // already has the currency keeps its codes.
    for (int r = 1; r <= 99; ++r)
        euro = euro || slot.CurrencyCodes[size_t(r)].trimmed() == QLatin1String("EUR");
    if (!euro)
        slot.CurrencyCodes[1] = QStringLiteral("EUR");
    // Every choice ticked, every base chosen.
    fs::File choices;
    // The file holds seventeen answers first, then the ten bases in the form "06 - name", with the
    // newest issue named for the web families. It must be closed before anything reads it.
    choices.Open(winsys::TempFolder() + QStringLiteral("Update.TMP"), fs::OpenMode::Output);
    for (int i = 0; i < 17; ++i)
        choices.Print(QStringLiteral("Y"));
    for (int n = 1; n <= 10; ++n)
        choices.Print(QStringLiteral("%1 - ").arg(n, 2, 10, QLatin1Char('0')) + basic::ProperCase(BaseName(n)));
    choices.Close();
    return true;
}

// Runs the program's own update with its progress window open, and measures both the whole run and
// the longest time the window went without showing progress.
void BM_UpdateRun(benchmark::State& state) {
    Recalcul window(&g_program->Main());
    // The window's timer is stopped before it is shown; the run is started by the direct call to
    // RecalcMinutes in the loop.
    window.Timer1->SetEnabled(false);
    window.show();
    QElapsedTimer clock;
    int64_t last = 0;
    // Each signal is compared with the one before it, or with the start of the run for the first.
    // Signals at 120 ms and 300 ms give gaps of 120 and 180, and 180 is kept.
    QObject::connect(&window, &Recalcul::ProgressShown, &window, [&] {
        const int64_t now = clock.nsecsElapsed();
        g_longestGapNs = std::max<int64_t>(g_longestGapNs, now - last);
        last = now;
    });
    for (auto _ : state) {
        // The run takes its orders from these globals. They are set again in each iteration, so
        // that it does not depend on what the previous run left in them.
        DialogText5 = QStringLiteral("UPDATE");
        DialogText6 = QStringLiteral("CALCALLTASKS");
        DialogText8 = ForMainOnly::Slot(CurrentQuotationSlot).CurrentTaskKeys;
        ForMainOnly::UpdatedLineCount = 0;
        // Clock and `last` restart together; otherwise the first gap of an iteration would be
        // measured against a time from the previous one.
        clock.start();
        last = 0;
        ForMainOnly::RecalcMinutes(*g_window, 0);
        g_updated = ForMainOnly::UpdatedLineCount;
        // At full volume, fewer than 80,000 updated lines counts as a failure, so that a fast run
        // that found nothing is not reported as a good time. The explicit break is needed:
        // SkipWithError does not leave the loop by itself.
        if (g_updated < 80000 / Scale()) {
            state.SkipWithError("the lines were not updated");
            break;
        }
    }
    // Cleared so that the request to calculate all tasks does not reach the benchmarks that
    // follow.
    DialogText6.clear();
    window.hide();
    state.counters["lines_updated"] = g_updated;
    state.counters["longest_gap_ms"] = double(g_longestGapNs) / 1e6;
}

// Finalizing a null statement does nothing in SQLite, so a Statement that was not prepared, or was
// set back to null by hand, can be destroyed normally.
struct Statement {
    sqlite3_stmt* s = nullptr;
    ~Statement() { sqlite3_finalize(s); }
};

// The raw update of the lines of every task, or of one task's.
void RawUpdate(benchmark::State& state, const QString& task, int expected) {
    // Opening, attaching and preparing all happen before the timed loop, so the figures cover just
    // the reads, the sheets and the writes. An empty task means every line of the quotation.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(g_copy).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        state.SkipWithError("the copy did not open");
        // SQLite normally hands back a connection even when opening fails, and it still has to be
        // closed.
        sqlite3_close(db);
        return;
    }
    // Done before any statement is prepared, because SQLite resolves functions and collations
    // while preparing.
    db::detail::RegisterFunctions(db);
    // Each base gets the schema name b1 to b10, which the lookup statements below use.
    for (int n = 1; n <= 10; ++n) {
        const QByteArray sql = QStringLiteral("ATTACH ?1 AS b%1").arg(n).toUtf8();
        sqlite3_stmt* a = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &a, nullptr);
        const QByteArray path = QFile::encodeName(fs::ToNative(DataPaths[size_t(n)] + BaseName(n)));
        sqlite3_bind_text(a, 1, path.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(a);
        sqlite3_finalize(a);
    }
    {
        // This is the eleventh attached file, and SQLite's default limit is ten: the library in
        // use must be built with a higher SQLITE_MAX_ATTACHED, or the discount query cannot be
        // prepared.
        sqlite3_stmt* a = nullptr;
        sqlite3_prepare_v2(db, "ATTACH ?1 AS r", -1, &a, nullptr);
        const QByteArray path = QFile::encodeName(fs::ToNative(DataPaths[9] + QStringLiteral("Remises.rem")));
        sqlite3_bind_text(a, 1, path.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(a);
        sqlite3_finalize(a);
    }
    // Indexed by base number, so slot 0 stays empty.
    std::array<Statement, 11> find;
    // The loop below reads these columns by position: 0 to 5 are copied straight to the line, 9 to
    // 11 are time, price and discount, 12 is the date and 13 the sheet. A column added in the
    // middle shifts all of them.
    const char* columns = "SELECT Description, Reference, Familly, UserDefinedField, Supplier, Unit, Currencies, "
                          "SupplyKind, KindOfWork, WorkTime, HardPrice, PriceOff, AlterDate, SpreadSheet FROM ";
    for (int n = 1; n <= 10; ++n) {
        // Local articles must match all five keys, web articles the reference alone. The
        // parameters are numbered so that one binding loop serves both forms.
        const QByteArray sql =
            (QString::fromLatin1(columns) + QStringLiteral("b%1.Articles WHERE ").arg(n) +
             (n >= 9 ? QStringLiteral("Reference = ?2")
                     : QStringLiteral("Description = ?1 AND Reference = ?2 AND Supplier = ?5 AND Familly = ?3 AND "
                                      "UserDefinedField = ?4")) +
             QStringLiteral(" LIMIT 1"))
                .toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &find[size_t(n)].s, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
            sqlite3_close(db);
            return;
        }
    }
    Statement lines, discount, write;
    sqlite3_prepare_v2(db,
                       task.isEmpty()
                           ? "SELECT rowid, DatabaseSource, Description, Reference, Familly, UserDefinedField, "
                             "Supplier FROM Minute WHERE LineNumber > 0 ORDER BY TaskIndex, LineNumber"
                           : "SELECT rowid, DatabaseSource, Description, Reference, Familly, UserDefinedField, "
                             "Supplier FROM Minute WHERE LineNumber > 0 AND TaskIndex = ?1 ORDER BY LineNumber",
                       -1, &lines.s, nullptr);
    // Bound once: resetting a statement keeps its bindings, so the task holds for all iterations.
    const QByteArray taskKey = task.toUtf8();
    if (!task.isEmpty())
        sqlite3_bind_text(lines.s, 1, taskKey.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_prepare_v2(db, "SELECT CurrentMonth FROM r.remises WHERE code_fab = 'FAB1' AND FamPR = ?1", -1,
                       &discount.s, nullptr);
    // The walk over the lines is still open while this writes to the same table. It changes
    // neither TaskIndex nor LineNumber, so the order of the walk is not disturbed.
    sqlite3_prepare_v2(db,
                       "UPDATE Minute SET DatabaseSource = ?1, Description = ?2, Reference = ?3, Familly = ?4, "
                       "UserDefinedField = ?5, Supplier = ?6, Unit = ?7, LocalDouble = ?8, SupplyKind = ?9, "
                       "TimeKind = ?10, TimePerUnit = ?11, PricePerUnit = ?12, PriceOff = ?13, ArticleDate = ?14, "
                       "AlterDate = ?15 WHERE rowid = ?16",
                       -1, &write.s, nullptr);
    sheet::Workbook book;
    int written = 0;
    for (auto _ : state) {
        written = 0;
        // One transaction around all the lines; without it each UPDATE would be committed
        // separately, and the baseline would mostly measure commits.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        while (sqlite3_step(lines.s) == SQLITE_ROW) {
            const QString source = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(lines.s, 1)));
            // "06 - Base6.zxb" gives 6. An empty or null source, or one without a leading number,
            // gives 0 and the line is passed over.
            const int n = source.left(2).toInt();
            if (n < 1 || n > 10)
                continue;
            sqlite3_stmt* f = find[size_t(n)].s;
            // Columns 2 to 6 of the line go to parameters 1 to 5. The web statements stop at ?2,
            // so for them the later binds return a range error, which is ignored and changes
            // nothing.
            for (int k = 0; k < 5; ++k)
                sqlite3_bind_value(f, k + 1, sqlite3_column_value(lines.s, k + 2));
            if (sqlite3_step(f) == SQLITE_ROW) {
                double price = sqlite3_column_double(f, 10), off = sqlite3_column_double(f, 11);
                double time = sqlite3_column_double(f, 9);
                // A sheet replaces the article's price, discount and time, and it comes before the
                // discount file: an Internet article with a sheet is not looked up there.
                if (sqlite3_column_bytes(f, 13) > 0) {
                    book.FromBytes(QByteArray(static_cast<const char*>(sqlite3_column_blob(f, 13)),
                                              sqlite3_column_bytes(f, 13)));
                    // The values are read as numbers right after, so the formulas must have been
                    // evaluated by then.
                    book.Calc().Recalc();
                    price = book.ValueSRC(0, 2, 1).number;
                    off = book.ValueSRC(0, 2, 2).number * 100;
                    time = book.ValueSRC(0, 2, 3).number;
                } else if (n == 9) {
                    sqlite3_bind_value(discount.s, 1, sqlite3_column_value(f, 2));
                    // A family missing from the discount file gives 0, not the discount stored
                    // with the article.
                    off = sqlite3_step(discount.s) == SQLITE_ROW ? sqlite3_column_double(discount.s, 0) : 0;
                    sqlite3_reset(discount.s);
                }
                // The line is given the name of the base actually used, so a web line that named
                // the oldest issue now names the newest. The number in front is unchanged, and the
                // next iteration finds the same base.
                const QByteArray newSource =
                    QStringLiteral("%1 - ").arg(n, 2, 10, QLatin1Char('0')).toUtf8() + basic::ProperCase(BaseName(n)).toUtf8();
                sqlite3_bind_text(write.s, 1, newSource.constData(), -1, SQLITE_TRANSIENT);
                // Description, reference, family, user field, supplier and unit, in the order in
                // which both statements list them.
                for (int k = 0; k < 6; ++k)
                    sqlite3_bind_value(write.s, k + 2, sqlite3_column_value(f, k));
                sqlite3_bind_int(write.s, 8, 1);
                sqlite3_bind_value(write.s, 9, sqlite3_column_value(f, 7));
                sqlite3_bind_value(write.s, 10, sqlite3_column_value(f, 8));
                sqlite3_bind_double(write.s, 11, time);
                sqlite3_bind_double(write.s, 12, price);
                sqlite3_bind_double(write.s, 13, off);
                sqlite3_bind_value(write.s, 14, sqlite3_column_value(f, 12));
                sqlite3_bind_double(write.s, 15, 46000.5);
                sqlite3_bind_int64(write.s, 16, sqlite3_column_int64(lines.s, 0));
                sqlite3_step(write.s);
                // SQLite refuses new bindings on a statement that has been stepped and not reset,
                // so it is reset for the next line.
                sqlite3_reset(write.s);
                ++written;
            }
            // Reset whether or not an article was found; LIMIT 1 leaves the statement standing on
            // its row, and the next line could not bind its keys.
            sqlite3_reset(f);
        }
        sqlite3_reset(lines.s);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Finalized here and not left to the destructors, which would run after sqlite3_close; SQLite
    // does not close a connection that still has statements. The pointers are then set to null so
    // that the destructors find nothing to free.
    for (Statement& s : find) {
        sqlite3_finalize(s.s);
        s.s = nullptr;
    }
    sqlite3_finalize(lines.s);
    sqlite3_finalize(discount.s);
    sqlite3_finalize(write.s);
    lines.s = discount.s = write.s = nullptr;
    sqlite3_close(db);
    state.counters["lines_updated"] = written;
    // `written` is the count of the last iteration. Too few lines turns the result into an error,
    // as a baseline that finds little would look fast.
    if (written < expected)
        state.SkipWithError("the baseline did not find the articles");
}

void BM_BaselineRawQueriesAndWrites(benchmark::State& state) {
    RawUpdate(state, QString(), 80000 / Scale());
}

// --- The sheet's update of 1,000 selected lines of one task.
QString g_bigTask;
// Sixteen bits wide because the update takes its line range as int16_t.
int16_t g_bigLast = 0;

// A task of the quotation given 1,000 more lines, in the baseline's copy as in the window's file,
// their articles from the local bases in runs of ten lines.
bool AddSelectedLines() {
    // Takes the first task that has a line numbered other than 0 and adds the same 1,000 lines to
    // it through the window's recordset and, by raw SQL, in the copy. Both need the window and the
    // copy that OpenQuotation makes.
    db::Recordset& minute = *g_window->BuildUp().TableRecordset;
    minute.MoveFirst();
    while (!minute.EOF_() && minute.Fields(QStringLiteral("LineNumber")).asInt() == 0)
        minute.MoveNext();
    if (minute.EOF_())
        return false;
    g_bigTask = minute.Fields(QStringLiteral("TaskIndex")).asText();
    minute.Seek(QStringLiteral("<"), g_bigTask, 10000);
    const int last = minute.Fields(QStringLiteral("LineNumber")).asInt();
    sqlite3* copy = nullptr;
    sqlite3_open_v2(QFile::encodeName(g_copy).constData(), &copy, SQLITE_OPEN_READWRITE, nullptr);
    db::detail::RegisterFunctions(copy);
    sqlite3_exec(copy, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(copy,
                       "INSERT INTO Minute (TaskIndex, LineNumber, Description, Reference, Familly, Supplier, "
                       "UserDefinedField, DatabaseSource) VALUES (?1, ?2, ?3, ?4, ?5, ?6, '', ?7)",
                       -1, &insert, nullptr);
    // For k = 25 at full volume, x is 1325 and the base is 3: reference R1325, family F5, supplier
    // S0, description number 1325 * 7919 modulo 100,000 = 92675. The formulas are those of
    // OpenQuotation, so the articles exist in the bases.
    for (int k = 1; k <= 1000; ++k) {
        const int x = (k * 53) % kArticles;
        const int n = 1 + (k / 10) % 8;
        const QString source = QStringLiteral("%1 - ").arg(n, 2, 10, QLatin1Char('0')) + BaseName(n);
        const QString description = QStringLiteral("Article numéro %1").arg((qint64(x) * 7919) % kArticles);
        minute.AddNew();
        minute.Fields(QStringLiteral("TaskIndex")).SetValue(g_bigTask);
        minute.Fields(QStringLiteral("LineNumber")).SetValue(last + k);
        minute.Fields(QStringLiteral("Description")).SetValue(description);
        minute.Fields(QStringLiteral("Reference")).SetValue(QStringLiteral("R%1").arg(x));
        minute.Fields(QStringLiteral("Familly")).SetValue(QStringLiteral("F%1").arg(x % 40));
        minute.Fields(QStringLiteral("Supplier")).SetValue(QStringLiteral("S%1").arg(x % 25));
        // Empty, as in the copy's INSERT: this field is one of the five keys of a local article.
        minute.Fields(QStringLiteral("UserDefinedField")).SetValue(QString());
        minute.Fields(QStringLiteral("DatabaseSource")).SetValue(source);
        minute.Update();
        const QByteArray values[] = {g_bigTask.toUtf8(), description.toUtf8(), QStringLiteral("R%1").arg(x).toUtf8(),
                                     QStringLiteral("F%1").arg(x % 40).toUtf8(),
                                     QStringLiteral("S%1").arg(x % 25).toUtf8(), source.toUtf8()};
        sqlite3_bind_text(insert, 1, values[0].constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 2, last + k);
        // The line number sits at ?2 between the task and the texts, so values 1 to 5 go to
        // parameters 3 to 7.
        for (int v = 1; v < 6; ++v)
            sqlite3_bind_text(insert, v + 2, values[v].constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(copy, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(copy);
    g_bigLast = int16_t(last + 1000);
    return true;
}

void BM_SheetUpdateOfSelectedLines(benchmark::State& state) {
    int updated = 0;
    for (auto _ : state) {
        // The update takes variables for these, so they are declared afresh in each iteration and
        // a value changed by one run does not reach the next.
        int16_t first = 1, last = g_bigLast, fromSheet = -1, reported = 0, quiet = 0, missed = 0;
        QString task = g_bigTask, heading, forcedBase, forcedReference;
        QStringList bases;
        std::array<QString, 17> choices = UpdateChoices::FromMasks(31, 127).AsTexts();
        ForMainOnly::UpdatedLineCount = 0;
        ForMainOnly::UpdateLinesFromDatabases(first, last, task, fromSheet, reported, nullptr, bases, heading, choices,
                                              forcedBase, forcedReference, quiet, missed);
        updated = ForMainOnly::UpdatedLineCount;
    }
    state.counters["lines_updated"] = updated;
    if (updated < 1000)
        state.SkipWithError("the selected lines were not updated");
}

void BM_BaselineRawOneTask(benchmark::State& state) {
    // The copy received the same added lines under the same task, so both sides work on the same
    // articles.
    RawUpdate(state, g_bigTask, 1000);
}

// --- The update dialog's list: ten folders of 2,000 bases, 600 of them dated issues of 150 families.
std::unique_ptr<QTemporaryDir> g_listing;
std::array<QString, 11> g_listPaths;

// Folders 1 to 8 get 170 plain bases each, 1,360 in all; folders 9 and 10 get 20 plain ones and 75
// families of four issues, 320 each. Together that is 2,000 empty files, as opening a QFile for
// writing is enough to create it.
void MakeListing() {
    g_listing = std::make_unique<QTemporaryDir>();
    for (int n = 1; n <= 10; ++n) {
        const QString folder = g_listing->path() + QStringLiteral("/L%1").arg(n);
        QDir().mkpath(folder);
        g_listPaths[size_t(n)] = fs::ToWindows(folder) + QLatin1Char('\\');
        const int local = n <= 8 ? 170 : 20;
        for (int i = 0; i < local; ++i)
            QFile(folder + QStringLiteral("/Base %1-%2.zxb").arg(n).arg(i)).open(QIODevice::WriteOnly);
        if (n >= 9)
            for (int f = 0; f < 75; ++f)
                for (const char* issue : {" [0303].zxb", " [0304].zxb", " [1204].zxb", " [0126].zxb"})
                    QFile(folder + QStringLiteral("/Famille %1").arg(f) + QString::fromLatin1(issue))
                        .open(QIODevice::WriteOnly);
    }
}

void BM_FillTransferList(benchmark::State& state) {
    size_t rows = 0;
    for (auto _ : state) {
        const std::vector<Transfer::Row> listed = Transfer::ListBases(g_listPaths);
        rows = listed.size();
        benchmark::DoNotOptimize(listed.data());
    }
    state.counters["rows"] = double(rows);
}

// Parses every name but builds no rows, so its counter gives the number of files, 2,000, while the
// list's counter gives the rows it produced.
void BM_BaselineListAndParse(benchmark::State& state) {
    size_t parsed = 0;
    for (auto _ : state) {
        parsed = 0;
        for (int n = 1; n <= 10; ++n) {
            const QStringList names =
                QDir(fs::ToNative(g_listPaths[size_t(n)])).entryList({QStringLiteral("*.zxb")}, QDir::Files);
            for (const QString& name : names) {
                benchmark::DoNotOptimize(ForMainOnly::ParseDatedBaseName(name));
                ++parsed;
            }
        }
        benchmark::DoNotOptimize(parsed);
    }
    state.counters["names"] = double(parsed);
}

// --- The error list of 20,000 lines.
void WriteReport() {
    // A task heading precedes every 50 messages, so the file has 400 headings besides its 20,000
    // messages. Message 1050 falls under "Chapitre 1\Poste 21" and shows 1050; from message 10,000
    // the four-digit numbers start again at 0000.
    fs::File report;
    report.Open(UDTErrors::ReportPath(), fs::OpenMode::Output);
    for (int i = 0; i < 20000; ++i) {
        if (i % 50 == 0)
            report.Print(QStringLiteral("POSTE : Chapitre %1\\Poste %2").arg(i / 1000).arg(i / 50));
        report.Print(QStringLiteral("Erreur en ligne %1 : L'article ne peut être trouvé dans la base de données "
                                    "spécifiée.")
                         .arg(i % 10000, 4, 10, QLatin1Char('0')));
    }
    report.Close();
}

void BM_LoadErrorList(benchmark::State& state) {
    // Written once, outside the timing. The loop then times the whole life of the window, from
    // construction to destruction.
    WriteReport();
    for (auto _ : state) {
        UDTErrors window;
        benchmark::DoNotOptimize(window.VisualWriter1);
    }
}

void BM_BaselineReadIntoRichText(benchmark::State& state) {
    for (auto _ : state) {
        ui::RichTextEditor view;
        // Reads the report that BM_LoadErrorList wrote and writes none itself, so that benchmark
        // has to run first.
        view.SetPlainText(fs::DecodeText(fs::ReadAllBytes(UDTErrors::ReportPath())));
        benchmark::DoNotOptimize(&view);
    }
}

// Benchmarks run in the order of registration, which the error list's baseline depends on. The
// iteration counts become part of the names, so changing one here means changing it in the pairs
// given in main.
BENCHMARK(BM_UpdateRun)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawQueriesAndWrites)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SheetUpdateOfSelectedLines)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineRawOneTask)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillTransferList)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineListAndParse)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadErrorList)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineReadIntoRichText)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const int status = benchsupport::RunWindowBenchmarks(
        argc, argv, g_program,
        [] {
            // The window and the copy must exist before AddSelectedLines, which writes to both.
            if (!OpenQuotation())
                return false;
            MakeListing();
            return AddSelectedLines();
        },
        {{"BM_UpdateRun/iterations:2", "BM_BaselineRawQueriesAndWrites/iterations:2"},
         {"BM_SheetUpdateOfSelectedLines/iterations:3", "BM_BaselineRawOneTask/iterations:3"},
         {"BM_FillTransferList/iterations:20", "BM_BaselineListAndParse/iterations:20"},
         {"BM_LoadErrorList/iterations:5", "BM_BaselineReadIntoRichText/iterations:5"}},
        [] { g_window = nullptr; });
    // The wait is printed after a successful run only, and the 500 ms is shown for comparison: a
    // longer wait does not change the exit status.
    if (status == 0)
        std::printf("longest wait between two changes of the progress labels: %.1f ms (at most 500 ms)\n",
                    double(g_longestGapNs) / 1e6);
    return status;
}
