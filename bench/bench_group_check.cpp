// The check of a whole group base from the real group window: 10,000 groups of 10 lines each
// pointing at ten article bases of 100,000 articles (one line in fifty missing), each group shown,
// its lines looked up in their bases and its heading, faults and "Groupe OK" written into the
// report. Against the raw SQLite statements that find the same article rows by the same keys in
// the ten bases attached to one connection, reading the fields a group line carries and the size
// of the article's calculation sheet, with each group's lines written into the cells of a sheet
// as the check shows them, and the same report lines written in a plain loop.
// ZX6_BENCH_GROUPS sets a smaller number of groups for a quick run.
#include "bases/files/Temporary.h"
#include "bases/groups/GroupWindowBase.h"
#include "bases/groups/GroupWindowChecks.h"
#include "bases/groups/ListGroupMatrix.h"
#include "bench/support/ArticleWindowBench.h"
#include "bench/support/GroupBaseBench.h"
#include "bench/support/WindowBench.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix_System.h"
#include "mainwin/MDIZX.h"
#include "platform/db/Collation.h"
#include "platform/db/DBEngine.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "quotefile/forms/UDTErrors.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <sqlite3.h>

namespace {

constexpr auto Exec = &benchsupport::ExecRaw;

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
// The SQL of MakeBases writes this count out as "% 10" when it deals the lines to the bases, so a
// new value has to be changed there too. Ten is also the number of databases SQLite lets one
// connection attach by default, and BM_RawCheck attaches all of them.
constexpr int kBases = 10;
constexpr int kArticles = 100000;
// MakeBases splits a running number into group and line with "/ 10" and "% 10". These literals and
// this constant must stay equal.
constexpr int kLinesPerGroup = 10;
int g_groups = 10000;
QString g_articlesNative;
QString g_groupsNative;

sqlite3* OpenRaw(const QString& native, bool write) {
    return benchsupport::OpenRawBase(native, write);
}

QString BaseName(int b) {
    // Two digits with a leading zero: 3 gives "Base03.ZXB", the same text the group lines get from
    // printf('Base%02d.ZXB'). BM_RawCheck reads the number back from characters 4 and 5, so the
    // width matters.
    return QStringLiteral("Base%1.ZXB").arg(b, 2, 10, QLatin1Char('0'));
}

// Article a of every base: "Article 000123", "R000123", family "F23", supplier "S3".
bool MakeBases() {
    for (int b = 0; b < kBases; ++b) {
        bool failed = false;
        // The base is created through DataPaths[3] and reopened below through g_articlesNative.
        // Both must name the same folder, which main sets up before this runs.
        Temporary::CreateArticleDatabase(DataPaths[3], BaseName(b), failed, 0, true, false, false, false, false);
        if (failed)
            return false;
        sqlite3* db = OpenRaw(g_articlesNative + QLatin1Char('/') + BaseName(b), true);
        Exec(db, "BEGIN");
        // The recursion counts x from 0 to 99999, which makes 100,000 rows in one statement. For x
        // = 123 the row is "Article 000123", "R000123", family F23 (123 % 50), supplier S4 (123 %
        // 7) and price 24 (1 + 123 % 100).
        Exec(db, "INSERT INTO Articles (Description, Reference, Familly, Supplier, UserDefinedField, Unit, HardPrice) "
                 "WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < 99999) "
                 "SELECT printf('Article %06d', x), printf('R%06d', x), 'F' || (x % 50), 'S' || (x % 7), '', 'U', "
                 "1 + x % 100 FROM n");
        Exec(db, "COMMIT");
        sqlite3_close(db);
    }
    bool failed = false;
    Temporary::CreateGroupDatabase(DataPaths[2], QStringLiteral("Controle.GRP"), failed, 0, true, false);
    if (failed)
        return false;
    sqlite3* db = OpenRaw(g_groupsNative + QStringLiteral("/Controle.GRP"), true);
    Exec(db, "BEGIN");
    // Group x gets the index 1000 + x, the value its lines carry in AuxGroupIndex. arg() fills
    // only the lowest numbered marker, %1, so the printf formats such as %05d pass through
    // unchanged; a second arg() could take them for markers.
    const QByteArray groups =
        QStringLiteral("INSERT INTO Groups (GroupName, MasterGroupIndex, GroupReference, GroupUnit, GroupSellingPrice) "
                       "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
                       "SELECT printf('Groupe %05d', x), 1000 + x, printf('G%05d', x), 'Ens', 0 FROM n")
            .arg(g_groups)
            .toUtf8();
    Exec(db, groups.constData());
    // Line l of group g: article (g * 10 + l) * 7 of base (g + l) % 10; one line in fifty names an
    // article that no base holds.
    const QByteArray lines =
        QStringLiteral(
            "INSERT INTO ArticlesInGroup (ArticleOrder, ArticleDescription, ArticleReference, ArticleFamilly, "
            "ArticleSupplier, ArticleUserField, ArticleQuantity, ArticlePath, ArticleDatabase, ArticleFutureUse, "
            "AuxGroupIndex) WITH RECURSIVE n(x) AS (SELECT 10 UNION ALL SELECT x + 1 FROM n WHERE x < %1), "
            "l(g, o, a) AS (SELECT x / 10, x % 10 + 1, ((x / 10) * 10 + x % 10) * 7 % 100000 FROM n) "
            "SELECT o, CASE WHEN (g * 10 + o - 1) % 50 = 0 THEN printf('Absent %06d', a) ELSE printf('Article %06d', a) END, "
            "printf('R%06d', a), 'F' || (a % 50), 'S' || (a % 7), '', 1, 3, printf('Base%02d.ZXB', (g + o - 1) % 10), "
            "'O', 1000 + g FROM l")
            .arg(g_groups * kLinesPerGroup + 9)
            .toUtf8();
    // The counter x starts at 10 so that x / 10 is the group from 1 up and x % 10 the line from 0.
    // x = 23 is group 2, order 4, article 161 (23 * 7) in Base05.ZXB. x = 50 is the first line of
    // group 5 and is named "Absent 000350": its reference, family and supplier still fit article
    // 350, and the description alone makes the search fail.
    Exec(db, lines.constData());
    Exec(db, "COMMIT");
    sqlite3_close(db);
    return true;
}

ListGroupMatrix* Window() {
    return benchsupport::FirstGroupWindow();
}

// The setup in main opens the window through this function, so the call in BM_CheckWholeBase finds
// it already there and measures no opening. A window found open is returned as it is, without the
// test of ListLoaded.
ListGroupMatrix* OpenWindow() {
    if (ListGroupMatrix* w = Window())
        return w;
    // DialogText10 is a global that goes along with the call outside its arguments. It is emptied
    // straight afterwards so that the value does not reach a later opening.
    DialogText10 = QStringLiteral("FORRETRIEVING");
    bool direct = true;
    ForMainOnly::OpenDatabaseWindow(QStringLiteral("02 - Controle.GRP"), direct, &g_program->Main());
    DialogText10.clear();
    ListGroupMatrix* w = Window();
    // The timer's routine is run by hand because ListLoaded is tested on the next line, with no
    // event loop in between to fire the timer.
    if (w)
        w->Base().Timer4_Timer();
    return w && w->State().ListLoaded() ? w : nullptr;
}

int ReportLines() {
    try {
        // A report that cannot be read gives -1, which ExpectedLines cannot return, so the
        // caller's comparison fails instead of an error leaving the benchmark.
        return int(fs::ReadTextLines(GroupWindowChecks::ReportPath()).size());
    } catch (const basic::Error&) {
        return -1;
    }
}

// The lines the report of the whole base holds: per group its three heading lines, then its
// faults or "Groupe OK".
int ExpectedLines() {
    int lines = 0;
    for (int g = 1; g <= g_groups; ++g) {
        int faults = 0;
        // This is the condition of the CASE in MakeBases written in C++, and the two must change
        // together. It holds for the first line of groups 5, 10, 15 and so on, since g * 10 + o -
        // 1 must be a multiple of 50.
        for (int o = 1; o <= kLinesPerGroup; ++o)
            faults += (g * 10 + o - 1) % 50 == 0 ? 1 : 0;
        // A group without faults still takes one line, its "Groupe OK". With the present data
        // group 5 has one fault and group 6 has none, and both come to 4 lines, so 10,000 groups
        // make 40,000.
        lines += 3 + std::max(1, faults);
    }
    return lines;
}

void BM_CheckWholeBase(benchmark::State& state) {
    ListGroupMatrix* w = OpenWindow();
    if (!w) {
        state.SkipWithError("the window did not open");
        return;
    }
    QAction* check = w->SSActiveToolBars1->Action(QStringLiteral("ID_CheckGroup"));
    for (auto _ : state) {
        // The answers are put in place before trigger(), so that a question gets its Yes and the
        // UDTErrors form is accepted without a user. The log is emptied first, so what is printed
        // after a failure belongs to this run.
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbYes);
        ui::TestScript::AnswerFormAs<UDTErrors>([](UDTErrors& list) { list.accept(); });
        check->trigger();
    }
    // The report is counted once the loop has ended, outside the measured time. A wrong count
    // makes the result an error, so that a check which stopped early does not pass for a fast one.
    const int lines = ReportLines();
    if (lines != ExpectedLines()) {
        std::fprintf(stderr, "report: %d lines, %d expected\n", lines, ExpectedLines());
        for (const QString& m : ui::TestScript::DescribeLog())
            std::fprintf(stderr, "%s\n", m.toUtf8().constData());
        state.SkipWithError("the report is not the whole base's");
    }
}

void BM_RawCheck(benchmark::State& state) {
    // The group base, with the ten article bases attached to its connection.
    sqlite3* db = OpenRaw(g_groupsNative + QStringLiteral("/Controle.GRP"), false);
    // The file and the schema name are bound as parameters, so a path with a quote in it needs no
    // escaping. The one statement serves all the bases and is reset after each.
    sqlite3_stmt* attach = nullptr;
    sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS ?2", -1, &attach, nullptr);
    const auto attachAs = [&](const QByteArray& file, const QByteArray& name) {
        sqlite3_bind_text(attach, 1, file.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(attach, 2, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(attach);
        sqlite3_reset(attach);
    };
    // A schema name cannot be a parameter in a SELECT, hence one prepared statement for each base,
    // kept at the index of its number: find[3] reads b3.Articles. Each base must be attached
    // before its statement is prepared.
    std::vector<sqlite3_stmt*> find(kBases, nullptr);
    for (int b = 0; b < kBases; ++b) {
        attachAs(QFile::encodeName(g_articlesNative + QLatin1Char('/') + BaseName(b)), "b" + QByteArray::number(b));
        const QByteArray sql =
            "SELECT Description, Reference, Familly, UserDefinedField, Supplier, Unit, Currencies, "
            "SupplyKind, WorkTime, KindOfWork, HardPrice, PriceOff, BaseDate, AlterDate, "
            "length(SpreadSheet) FROM b" +
            QByteArray::number(b) +
            ".Articles WHERE Description = ?1 AND Reference = ?2 AND Familly = ?3 AND Supplier = ?4 "
            "AND UserDefinedField = ?5 LIMIT 1";
        sqlite3_prepare_v2(db, sql.constData(), -1, &find[size_t(b)], nullptr);
    }
    sqlite3_finalize(attach);
    sqlite3_stmt* listed = nullptr;
    // JETGENERAL is not a collation built into SQLite, so the connection must have it registered.
    // Otherwise the prepare fails, listed stays null, the loop over the groups ends at once and
    // the line count at the end reports it.
    sqlite3_prepare_v2(db, "SELECT GroupName, GroupReference, MasterGroupIndex FROM Groups ORDER BY GroupName COLLATE JETGENERAL",
                       -1, &listed, nullptr);
    sqlite3_stmt* lines = nullptr;
    // The first five columns stand in the order of the parameters ?1 to ?5 of the find statements,
    // so column k is bound to parameter k + 1 below. Columns 5 to 8 are the base, quantity, path
    // and future use, and are read by these numbers.
    sqlite3_prepare_v2(
        db,
        "SELECT ArticleDescription, ArticleReference, ArticleFamilly, ArticleSupplier, ArticleUserField, "
        "ArticleDatabase, ArticleQuantity, ArticlePath, ArticleFutureUse FROM ArticlesInGroup "
        "WHERE AuxGroupIndex = ?1 ORDER BY ArticleOrder",
        -1, &lines, nullptr);
    const QString path = fs::ToNative(TempFolder + QStringLiteral("RAWCHECK.TMP"));
    // The text is copied into a QString because SQLite's own buffer lasts only until the statement
    // is stepped or reset.
    const auto text = [](sqlite3_stmt* s, int c) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
    };
    sheet::Workbook book;
    int written = 0;
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QTextStream out(&file);
        // The count starts again with each pass, so the test at the end judges the last report
        // written.
        written = 0;
        // The file is opened without the Text flag, so the "\r\n" written here goes to the disk
        // unchanged. The report must go through this lambda for its lines to be counted.
        const auto line = [&](const QString& text) {
            out << text << "\r\n";
            ++written;
        };
        while (sqlite3_step(listed) == SQLITE_ROW) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(listed, 0)));
            const QString reference = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(listed, 1)));
            // Blank, heading, blank: these are the three lines ExpectedLines adds for a group.
            // Group 5 is headed "G00005 / GROUPE 00005".
            line(QString());
            line(reference.toUpper() + QStringLiteral(" / ") + name.toUpper());
            line(QString());
            bool faults = false;
            // The group's lines in the cells of the sheet, the former group's cleared.
            if (const int last = book.LastDataRow(1); last > 0)
                book.Ranges().ClearCells(1, sheet::Range{1, 1, last, sheet::kMaxCols}, sheet::ClearKind::All);
            int row = 0;
            const QString index = QString::number(sqlite3_column_int(listed, 2));
            sqlite3_bind_int(lines, 1, sqlite3_column_int(listed, 2));
            while (sqlite3_step(lines) == SQLITE_ROW) {
                ++row;
                // The quantity goes to column 1, the five keys to columns 2 to 6, then path, base,
                // yes or no in 9 and the group's index in 11. Column 10 is not written.
                book.SetNumberSRC(1, row, 1, sqlite3_column_double(lines, 6));
                for (int k = 0; k < 5; ++k)
                    book.SetTextSRC(1, row, k + 2, text(lines, k));
                book.SetNumberSRC(1, row, 7, sqlite3_column_double(lines, 7));
                book.SetTextSRC(1, row, 8, text(lines, 5));
                book.SetTextSRC(1, row, 11, index);
                // A value other than "N", an empty one included, shows as "OUI". The lines made
                // here all hold 'O'.
                book.SetTextSRC(1, row, 9,
                                text(lines, 8) == QLatin1String("N") ? QStringLiteral("NON")
                                                                     : QStringLiteral("OUI"));
                const QString base = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(lines, 5)));
                // "Base07.ZXB" gives "07", so 7. A name without digits there gives 0, and the
                // clamp keeps the index inside the vector.
                const int b = base.mid(4, 2).toInt();
                sqlite3_stmt* s = find[size_t(std::clamp(b, 0, kBases - 1))];
                for (int k = 0; k < 5; ++k)
                    sqlite3_bind_text(s, k + 1, reinterpret_cast<const char*>(sqlite3_column_text(lines, k)), -1,
                                      SQLITE_TRANSIENT);
                // A step that fails counts as a missing article too, and the extra line then shows
                // in the final count.
                if (sqlite3_step(s) != SQLITE_ROW) {
                    faults = true;
                    line(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(lines, 0))) +
                         QStringLiteral(" / ") +
                         QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(lines, 1))) +
                         QStringLiteral(" : Article introuvable"));
                } else {
                    // Each field is fetched as text, so that the work of reading the row is part
                    // of the measure and cannot be optimised away.
                    for (int c = 0; c < sqlite3_column_count(s); ++c)
                        benchmark::DoNotOptimize(sqlite3_column_text(s, c));
                }
                // Parameters cannot be bound again on a statement that has been stepped and not
                // reset. The same holds for lines, reset below before the next group's index is
                // bound.
                sqlite3_reset(s);
            }
            sqlite3_reset(lines);
            if (!faults)
                line(QStringLiteral("Groupe OK"));
        }
        sqlite3_reset(listed);
        // The flush is inside the loop, so the time includes handing the last buffered lines to
        // the file.
        out.flush();
    }
    // sqlite3_close refuses to close a connection that still has statements, so all of them are
    // finalized first.
    for (sqlite3_stmt* s : find)
        sqlite3_finalize(s);
    sqlite3_finalize(listed);
    sqlite3_finalize(lines);
    sqlite3_close(db);
    QFile::remove(path);
    if (written != ExpectedLines())
        state.SkipWithError("the raw report is not the whole base's");
}

// The fixed iteration count becomes part of the benchmark's name, as "/iterations:1". The pair
// listed in main spells that name out and must follow a change here.
BENCHMARK(BM_CheckWholeBase)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_RawCheck)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    // A variable that is absent, not a number, zero or negative leaves the 10,000 groups, and a
    // larger number is cut to 10,000. With 500 the report has 2,000 lines.
    if (const int groups = qEnvironmentVariableIntValue("ZX6_BENCH_GROUPS"); groups > 0)
        g_groups = std::min(groups, 10000);
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program,
        [] {
            // The folders come first because MakeBases builds its paths from these two globals.
            g_articlesNative = benchsupport::MakeBaseFolder(3, QStringLiteral("Articles"));
            g_groupsNative = benchsupport::MakeBaseFolder(2, QStringLiteral("Groupes"));
            IdleDisconnectDelay = 10000;
            if (!MakeBases())
                return benchsupport::SetupFailed("the bases were not made");
            if (!OpenWindow())
                return benchsupport::SetupFailed("the group window did not open");
            return true;
        },
        {{"BM_CheckWholeBase/iterations:1", "BM_RawCheck/iterations:1"}},
        [] { benchsupport::CloseDatabaseWindows(); });
}
