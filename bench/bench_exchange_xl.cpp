// The spreadsheet exchanges of the article and group windows, each against the same work done the
// plainest fast way in the same run:
// - the export of 50,000 articles of a 1,000,000-article base through the export dialog over the
//   real article window (the question of the limit answered Yes), against the raw SQLite query
//   returning the same rows in the same order, the same cells written into a workbook in a loop
//   and the file written;
// - the list of 99 groups over 256 columns written into "XLGrp.TMP" and its groups marked in the
//   real group window over 10,000 groups, against the same lines built and written in a loop and
//   one raw look-up per reference.
#include "bases/files/ForMainOnly_DatabaseWindows.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "bases/groups/GroupListTransfer.h"
#include "bases/groups/GroupWindowBase.h"
#include "bases/groups/GroupWindowInsertion.h"
#include "bases/groups/GroupWindowState.h"
#include "bases/groups/ListGroupMatrix.h"
#include "bench/support/ArticleWindowBench.h"
#include "bench/support/FilledArticleBase.h"
#include "bench/support/GroupBaseBench.h"
#include "bench/support/WindowBench.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix_System.h"
#include "exchange/ExportArticlesXL.h"
#include "exchange/GetXLGroups.h"
#include "mainwin/MDIZX.h"
#include "platform/basic/Format.h"
#include "platform/db/Collation.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "tests/support/SpreadsheetProgramStandIn.h"

#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <sqlite3.h>

namespace {

namespace T = ListArtMatrixTables;

constexpr int kArticles = 1000000;
// How many articles the export must write once its question is answered Yes; the raw query takes
// it as its LIMIT.
constexpr int kExported = 50000;
// Row 1 of the list holds the headings, so the groups occupy rows 2 to 100.
constexpr int kListRows = 99;
const QString kArticleBase = QStringLiteral("Million.ZXB");

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
// The folder in native form. The opener in main fills it before anything else, because the raw
// connections build their paths from it.
QString g_native;
// Neither window is owned here. The opener looks them up, and its result is false if one of them
// is missing.
ListArtMatrix* g_articles = nullptr;
ListGroupMatrix* g_groups = nullptr;
// Built once by the opener and only read by the two group benchmarks, so both work from the same
// cells.
std::unique_ptr<sheet::Workbook> g_list;

// --- The article export ---

void BM_ExportArticles(benchmark::State& state) {
    if (!g_articles) {
        state.SkipWithError("the article window did not open");
        return;
    }
    for (auto _ : state) {
        ExportArticlesXL dialog(*g_articles);
        dialog.Option1[0]->setChecked(true);
        // The answer is given beforehand, because the question comes up inside ExportArticles,
        // which does not return until it is answered.
        ui::TestScript::Answer(ui::vbYes);
        dialog.ExportArticles();
        // The last row is inclusive, hence the - 1: if the first row were 2, the 50,000th article
        // would be on row 50,001.
        if (dialog.Book().LastUsedRow(1) != ExportArticlesXL::kFirstRow + kExported - 1)
            state.SkipWithError("not every article was written");
    }
}

void BM_RawExport(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(g_native + QLatin1Char('/') + kArticleBase).constData(), &db,
                    SQLITE_OPEN_READONLY, nullptr);
    db::detail::RegisterFunctions(db);
    QStringList order;
    // The sort fields come from the program's own key table. In the query "_rid" follows them to
    // settle equal keys; without it, which articles fall inside the LIMIT would not be certain.
    for (int f : T::kIndexFields[0])
        order << QLatin1Char('"') + QString::fromLatin1(T::kKeyFields[size_t(f)]) + QLatin1Char('"');
    const QByteArray sql =
        QStringLiteral("SELECT Description, Reference, Unit, HardPrice, PriceOff, Currencies, SupplyKind, WorkTime, "
                       "KindOfWork, NULL, Familly, Supplier, UserDefinedField FROM Articles ORDER BY %1, "
                       "\"_rid\" LIMIT %2")
            .arg(order.join(QLatin1Char(',')))
            .arg(kExported)
            .toUtf8();
    // One flag per column of the SELECT, in its order: true is written as a number, false as text.
    // The NULL in tenth place keeps result column c on sheet column c + 1.
    const bool numbers[13] = {false, false, false, true, true, false, true, true, true, true, false, false, false};
    const QString file = TempFolder + QStringLiteral("RawExport.xlsx");
    for (auto _ : state) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr);
        sheet::Workbook book;
        ExportArticlesXL::LayOutTemplate(book);
        int row = ExportArticlesXL::kFirstRow;
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < 13; ++c) {
                // A NULL leaves its cell empty. Read as a number it would give 0, and as text a
                // null pointer.
                if (sqlite3_column_type(s, c) == SQLITE_NULL || c == 9)
                    continue;
                if (numbers[c])
                    book.SetNumberSRC(1, row, c + 1, sqlite3_column_double(s, c));
                else
                    book.SetTextSRC(1, row, c + 1,
                                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c))));
            }
            ++row;
        }
        sqlite3_finalize(s);
        book.Write(file, sheet::FileType::SpreadsheetV5);
        // Here row has moved one past the last article, so this check has no - 1, unlike the one
        // of the export.
        if (row != ExportArticlesXL::kFirstRow + kExported)
            state.SkipWithError("the raw query did not return every article");
    }
    sqlite3_close(db);
}

// --- The list of groups ---

// 99 rows of 256 columns: the group's name, its reference, its quantity, cell instructions under
// the 26 cell headings, and text in the columns of no heading.
std::unique_ptr<sheet::Workbook> MakeList() {
    auto book = std::make_unique<sheet::Workbook>();
    const QStringList& headings = GroupListTransfer::Headings();
    for (int c = 1; c <= int(headings.size()); ++c)
        book->SetTextSRC(1, 1, c, headings[c - 1]);
    for (int r = 2; r <= kListRows + 1; ++r) {
        // A step of 97 spreads the references over the base: row 2 asks for group 97, "R00097",
        // and row 100 for group 9603, still below the 10,000 groups.
        const int group = (r - 1) * 97;
        book->SetTextSRC(1, r, 1, QStringLiteral("R%1").arg(group, 5, 10, QLatin1Char('0')));
        book->SetTextSRC(1, r, 2, QStringLiteral("Groupe %1").arg(group, 5, 10, QLatin1Char('0')));
        book->SetNumberSRC(1, r, 3, r * 0.5);
        // Columns 4 to 29 are the 26 cell columns. Row 2 of column 4 reads "B4=2,5", with a
        // decimal comma that the reader has to convert.
        for (int c = 4; c <= sheet::kMaxCols; ++c)
            book->SetTextSRC(1, r, c, c <= 29 ? QStringLiteral("B%1=%2,5").arg(c).arg(r) : QStringLiteral("x"));
    }
    return book;
}

// Reads the headings back from the sheet, one entry for each column, so that column c is found at
// index c - 1. The list must have been built.
QStringList Headings() {
    QStringList headings;
    for (int c = 1; c <= sheet::kMaxCols; ++c)
        headings << g_list->TextSRC(1, 1, c);
    return headings;
}

void BM_GroupList(benchmark::State& state) {
    // The count is checked as well as the window, so that a group list only partly loaded is not
    // measured.
    if (!g_groups || g_groups->State().ListedGroupCount() != 10000) {
        state.SkipWithError("the group window did not open");
        return;
    }
    const QStringList headings = Headings();
    const QString file = GroupWindowInsertion::GroupListFile();
    for (auto _ : state) {
        // The marks of the previous pass are removed outside the timing, so that each pass marks
        // its groups from a clean start and the clearing is not counted.
        state.PauseTiming();
        g_groups->Insertion().ClearGroupMarks();
        state.ResumeTiming();
        // SelectGroupsFromList takes no path, so the list has to be written first, and to the very
        // file that GroupListFile names. The pair {2, 100} is the range of rows to take.
        GroupListTransfer::Write(file, GetXLGroups::BlocksOf(*g_list, headings, {{2, kListRows + 1}}));
        ui::TestScript::Answer(ui::vbOK);
        g_groups->SelectGroupsFromList();
    }
}

void BM_RawGroupList(benchmark::State& state) {
    sqlite3* db = benchsupport::OpenRawBase(g_native + QStringLiteral("/Groupes.GRP"), false);
    sqlite3_stmt* find = nullptr;
    // Prepared once and reused for every reference, so only the binding and the look-up are
    // repeated.
    sqlite3_prepare_v2(db, "SELECT MasterGroupIndex FROM Groups WHERE GroupReference = ?1 AND GroupName = ?2", -1,
                       &find, nullptr);
    const QStringList headings = Headings();
    const QString native = fs::ToNative(TempFolder + QStringLiteral("RawGrp.TMP"));
    for (auto _ : state) {
        QByteArray text;
        int found = 0;
        for (int r = 2; r <= kListRows + 1; ++r) {
            QString reference, name;
            // Each row becomes one block of lines. The reference and the name are also kept for
            // the look-up after the loop, and columns whose heading has no "[Cellule " add
            // nothing, which skips the cells filled with "x".
            for (int c = 1; c <= sheet::kMaxCols; ++c) {
                const QString& h = headings[c - 1];
                const QString cell = g_list->TextSRC(1, r, c);
                if (c == 1) {
                    reference = cell;
                    text += QStringLiteral("[Référence du groupe]").toLatin1() + cell.toLatin1() + "\r\n";
                } else if (c == 2) {
                    name = cell;
                    text += "[Nom du groupe]" + cell.toLatin1() + "\r\n";
                } else if (c == 3) {
                    text += QStringLiteral("[Quantité]").toLatin1() +
                            basic::Format(g_list->NumberSRC(1, r, c), QStringLiteral("0.00")).toLatin1() + "\r\n";
                } else if (h.contains(QStringLiteral("[Cellule "))) {
                    const qsizetype eq = cell.indexOf(QLatin1Char('='));
                    text += "[Cellule]NUMBER:" + cell.left(eq).toLatin1() + "=" +
                            basic::Format(cell.mid(eq + 1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(),
                                          QStringLiteral("0.00000"))
                                .toLatin1() +
                            "\r\n";
                }
            }
            text += "---END GROUP---\r\n";
            const QByteArray ref = reference.toUtf8(), nm = name.toUtf8();
            sqlite3_bind_text(find, 1, ref.constData(), int(ref.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(find, 2, nm.constData(), int(nm.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(find) == SQLITE_ROW)
                ++found;
            // Frees the statement for the next binding, whether or not a row was found.
            sqlite3_reset(find);
        }
        QFile out(native);
        out.open(QIODevice::WriteOnly);
        out.write(text);
        out.close();
        // A missing group would make the look-ups cheaper than those of the real window, so all 99
        // must be found.
        if (found != kListRows)
            state.SkipWithError("a group was not found");
    }
    sqlite3_finalize(find);
    sqlite3_close(db);
}

BENCHMARK(BM_ExportArticles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GroupList)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_RawGroupList)->Unit(benchmark::kMillisecond)->Iterations(20);

// The base window of folder 3's `name`, opened from the main window.
void OpenBaseWindow(const QString& name) {
    bool direct = true;
    // A global that is set just for the opening and emptied after it, so that the value does not
    // carry over to whatever reads it next.
    DialogText10 = QStringLiteral("FORRETRIEVING");
    ForMainOnly::OpenDatabaseWindow(QStringLiteral("03 - ") + name, direct, &g_program->Main());
    DialogText10.clear();
}

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program,
        [] {
            // The order matters: the folder exists before the bases are made in it, and both bases
            // before their windows are opened.
            g_native = benchsupport::PrepareGroupBenchFolder();
            IdleDisconnectDelay = 0;
            // The spreadsheet application, a program of the user's that the export names.
            testsupport::NameSpreadsheetProgram(QStringLiteral("C:\\Bases\\tableur"));

            if (!benchsupport::MakeFilledArticleBase(3, kArticleBase, kArticles) ||
                !benchsupport::MakeGroupBenchBase(g_native))
                return false;
            OpenBaseWindow(kArticleBase);
            // Goes through all the slots, since the one the base was opened in is not known here.
            // The cast gives null for a window of another kind, and if several match, the last is
            // kept.
            for (ArticleBaseSlot& s : ArticleBaseSlots)
                if (auto* w = qobject_cast<ListArtMatrix*>(s.ArticleBaseWindows))
                    g_articles = w;
            OpenBaseWindow(QStringLiteral("Groupes.GRP"));
            g_groups = benchsupport::FirstGroupWindow();
            // The timer's handler is called directly, so the opener does not wait for it to fire.
            if (g_groups)
                g_groups->Base().Timer4_Timer();
            g_list = MakeList();
            return g_articles && g_groups;
        },
        {{"BM_ExportArticles/iterations:3", "BM_RawExport/iterations:3"},
         {"BM_GroupList/iterations:20", "BM_RawGroupList/iterations:20"}},
        [] { benchsupport::CloseDatabaseWindows(); });
}
