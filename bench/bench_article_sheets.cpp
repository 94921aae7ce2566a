// The side windows of the article window on a base of 10,000 articles with calculation sheets of
// 40 working rows and long texts of 20,000 rich-text characters, and the size dialog's assignment
// to the listed articles on that base and on a base of 1,000,000 articles filtered to about a
// tenth; each against the same work done the plainest fast way in the same run:
// - the calculation sheet's move to the next article (the edited sheet recorded into the article,
//   the next one written to its scratch file, loaded, named and put in view) against the raw
//   SQLite statements that write and read the same bytes, the same two scratch files written,
//   the same file loaded into a workbook and the same names defined in a loop;
// - the long text recorded and loaded again, against the same text written and read by raw
//   statements and given to an editor;
// - "&Tous les articles" against one raw UPDATE of NbRow and NbCol over the same rows in one
//   transaction.
#include "bases/articles/ArticleSideWindow.h"
#include "bases/articles/AuxWProc.h"
#include "bases/articles/ListArtMatrixGrid.h"
#include "bases/articles/ListArtMatrixPanel.h"
#include "bases/articles/ListArtSideWindows.h"
#include "bases/articles/SheetSize.h"
#include "bases/articles/WorkSheet.h"
#include "bench/support/ArticleWindowBench.h"
#include "bench/support/FilledArticleBase.h"
#include "bench/support/WindowBench.h"
#include "core/Wendrix_System.h"
#include "platform/db/Collation.h"
#include "platform/db/DBEngine.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/richtext/RichTextEditor.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"

#include <QTextCursor>
#include <QTextEdit>
#include <benchmark/benchmark.h>
#include <functional>
#include <sqlite3.h>

namespace {

constexpr int kArticles = 10000;
constexpr int kMillion = 1000000;
constexpr int kSheetRows = 40;
constexpr int kTextCharacters = 20000;
const QString kBase = QStringLiteral("Feuilles.zxb");
const QString kLarge = QStringLiteral("Million.zxb");
// About one article in nine of the generated base.
const QString kPattern = QStringLiteral("Article numéro 1*");

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
ListArtMatrix* g_window = nullptr;
ListArtMatrix* g_large = nullptr;
QByteArray g_sheet;
QString g_text;

// The stored long text: a rich text of 20,000 characters in chunks of 128.
QString LongText() {
    ui::RichTextEditor editor;
    QString plain;
    while (plain.size() < kTextCharacters - 200)
        plain += QStringLiteral("Fourniture et pose d'un ouvrage conforme au descriptif, y compris toutes sujétions. ");
    editor.SetPlainText(plain);
    return AuxWProcRules::StoredText(editor.TextRTF(), editor.PlainText());
}

bool MakeBase() {
    sheet::Workbook book;
    benchsupport::BuildPricingSheet(book, kSheetRows);
    g_sheet = book.ToBytes();
    g_text = LongText();
    std::vector<QVariantMap> articles;
    articles.reserve(kArticles);
    for (int i = 0; i < kArticles; ++i)
        articles.push_back({{QStringLiteral("Description"), QStringLiteral("Article %1").arg(i, 5, 10, QLatin1Char('0'))},
                            {QStringLiteral("Reference"), QStringLiteral("REF-%1").arg(i)},
                            {QStringLiteral("Familly"), QStringLiteral("FAM")},
                            {QStringLiteral("Unit"), QStringLiteral("m2")},
                            {QStringLiteral("HardPrice"), 10.0 + i % 90},
                            {QStringLiteral("PriceOff"), 12.5},
                            {QStringLiteral("WorkTime"), 0.25},
                            {QStringLiteral("SpreadSheet"), g_sheet},
                            {QStringLiteral("NbRow"), kSheetRows + 2},
                            {QStringLiteral("NbCol"), 6},
                            {QStringLiteral("DataTextString"), g_text}});
    return !benchsupport::MakeArticleBase(3, kBase, articles).isEmpty();
}

void Click(ListArtMatrix& w, const char* tool, int state = -1) {
    if (state >= 0) {
        w.AvoidRecursivity = true;
        w.SSActiveToolBars1->Tools(QString::fromLatin1(tool)).SetState(state);
        w.AvoidRecursivity = false;
    }
    w.SSActiveToolBars1_ToolClick(QString::fromLatin1(tool));
}

WorkSheet* Sheet() {
    return qobject_cast<WorkSheet*>(ArticleSideWindow::Loaded(ArticleSideWindow::Kind::Calc));
}
AuxWProc* Text() {
    return qobject_cast<AuxWProc*>(ArticleSideWindow::Loaded(ArticleSideWindow::Kind::Text));
}

// --- the raw statements of the baselines ---

class Raw {
public:
    explicit Raw(const QString& windowsPath) {
        sqlite3_open_v2(QFile::encodeName(fs::ToNative(windowsPath)).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        db::detail::RegisterFunctions(db_);
        // As durable as the program's own writes.
        sqlite3_exec(db_, "PRAGMA synchronous=FULL;PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        writeSheet_ = Prepare("UPDATE Articles SET SpreadSheet = ?1, NbRow = ?2, NbCol = ?3 WHERE _rid = ?4");
        readSheet_ = Prepare("SELECT SpreadSheet, NbRow, NbCol FROM Articles WHERE _rid = ?1");
        writeText_ = Prepare("UPDATE Articles SET DataTextString = ?1 WHERE _rid = ?2");
        readText_ = Prepare("SELECT DataTextString FROM Articles WHERE _rid = ?1");
        sizeAll_ = Prepare("UPDATE Articles SET NbRow = ?1, NbCol = ?2");
        sizeListed_ = Prepare("UPDATE Articles SET NbRow = ?2, NbCol = ?3 WHERE jetlike(?1, \"Description\")");
    }
    ~Raw() {
        for (sqlite3_stmt* s : {writeSheet_, readSheet_, writeText_, readText_, sizeAll_, sizeListed_})
            sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

    bool WriteSheet(qint64 rid, const QByteArray& bytes, int rows, int cols) {
        sqlite3_bind_blob(writeSheet_, 1, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
        sqlite3_bind_int(writeSheet_, 2, rows);
        sqlite3_bind_int(writeSheet_, 3, cols);
        sqlite3_bind_int64(writeSheet_, 4, rid);
        return Done(writeSheet_);
    }
    QByteArray ReadSheet(qint64 rid) {
        sqlite3_bind_int64(readSheet_, 1, rid);
        QByteArray bytes;
        if (sqlite3_step(readSheet_) == SQLITE_ROW)
            bytes = QByteArray(static_cast<const char*>(sqlite3_column_blob(readSheet_, 0)),
                               sqlite3_column_bytes(readSheet_, 0));
        Reset(readSheet_);
        return bytes;
    }
    bool WriteText(qint64 rid, const QByteArray& text) {
        sqlite3_bind_text(writeText_, 1, text.constData(), int(text.size()), SQLITE_STATIC);
        sqlite3_bind_int64(writeText_, 2, rid);
        return Done(writeText_);
    }
    QString ReadText(qint64 rid) {
        sqlite3_bind_int64(readText_, 1, rid);
        QString text;
        if (sqlite3_step(readText_) == SQLITE_ROW)
            text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(readText_, 0)));
        Reset(readText_);
        return text;
    }
    // The counts of every article, or of those the pattern lists, in one transaction.
    bool Size(const QString& pattern, int rows, int cols) {
        if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
        sqlite3_stmt* s = pattern.isEmpty() ? sizeAll_ : sizeListed_;
        const QByteArray p = pattern.toUtf8();
        int first = 1;
        if (!pattern.isEmpty()) {
            sqlite3_bind_text(s, 1, p.constData(), int(p.size()), SQLITE_STATIC);
            first = 2;
        }
        sqlite3_bind_int(s, first, rows);
        sqlite3_bind_int(s, first + 1, cols);
        const bool done = Done(s);
        return sqlite3_exec(db_, done ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && done;
    }

private:
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &s, nullptr);
        return s;
    }
    // Reset at once, so that no statement keeps the file locked from one use to the next.
    static void Reset(sqlite3_stmt* s) {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
    bool Done(sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        const bool done = rc == SQLITE_DONE;
        if (!done)
            std::fprintf(stderr, "raw statement: %s\n", sqlite3_errmsg(db_));
        Reset(s);
        return done;
    }
    sqlite3* db_ = nullptr;
    sqlite3_stmt *writeSheet_ = nullptr, *readSheet_ = nullptr, *writeText_ = nullptr, *readText_ = nullptr;
    sqlite3_stmt *sizeAll_ = nullptr, *sizeListed_ = nullptr;
};

std::unique_ptr<Raw> g_raw;
std::unique_ptr<Raw> g_rawLarge;

// --- the calculation sheet ---

// A cell typed into, then "Article &suivant >>": the window records the sheet into the shown
// article and the grid moves; `reload` shows the next one.
void MoveToNextArticle(benchmark::State& state, const std::function<void(ListArtMatrix&)>& reload) {
    ListArtMatrix& w = *g_window;
    WorkSheet& s = *Sheet();
    int typed = 0;
    for (auto _ : state) {
        s.F1Book1->Book().SetNumberRC(5, 5, ++typed);
        emit s.F1Book1->Modified(0);
        s.Command2_Click(1);
        reload(w);
        // The user interface goes idle: the writes are committed, as each raw statement commits.
        db::Engine::Instance().Idle();
    }
    if (!s.SheetPresent() || s.ChangeFlag() || s.F1Book1->Book().NumberRC(2, 1) <= 0)
        state.SkipWithError("the sheet of the next article was not shown");
}

// The reload of the calculation sheet alone, as the follow-up runs it.
void BM_SheetMoveToNextArticle(benchmark::State& state) {
    MoveToNextArticle(state, [](ListArtMatrix& w) { w.SideWindows().ReloadSide(ArticleSideWindow::Kind::Calc); });
}

// The whole follow-up: the sheet's window and the panel's own evaluation of the sheet.
void BM_SheetMoveWithTheWholeFollowUp(benchmark::State& state) {
    MoveToNextArticle(state, [](ListArtMatrix& w) { w.Panel().Timer3_Timer(); });
}

void BM_RawSheetRecordAndReload(benchmark::State& state) {
    static const char* const names[] = {"ART_Description", "ART_Référence", "ART_Famille",  "ART_ChampUtil",
                                        "ART_Fabricant",   "ART_Unité",     "ART_Monnaie",  "ART_TypeFo",
                                        "ART_TempsUnit",   "ART_TypeMo",    "ART_PrixUnit", "ART_Remise"};
    db::Engine::Instance().Idle();
    sheet::Workbook book;
    book.FromBytes(g_sheet);
    const QString file = TempFolder + QStringLiteral("RawSheet.TMP");
    qint64 rid = 1;
    QFile recorded(fs::ToNative(TempFolder + QStringLiteral("RawRecorded.TMP")));
    for (auto _ : state) {
        book.SetNumberRC(5, 5, double(rid));
        // The recorded sheet goes to its scratch file too, as the window keeps it for the
        // automatic modifications.
        const QByteArray bytes = book.ToBytes();
        recorded.open(QIODevice::WriteOnly | QIODevice::Truncate);
        recorded.write(bytes);
        recorded.close();
        if (!g_raw->WriteSheet(rid, bytes, kSheetRows + 2, 6))
            state.SkipWithError("the sheet was not written");
        ++rid;
        fs::WriteAllBytesAtomic(file, g_raw->ReadSheet(rid));
        book.Read(file);
        for (int i = 0; i < 6; ++i)
            book.DefinedNames().DefineText(QString::fromUtf8(names[i]), QStringLiteral("Article"));
        for (int i = 6; i < 12; ++i)
            book.DefinedNames().DefineNumber(QString::fromUtf8(names[i]), 12.5);
        book.Display().SetTopLeft(1, 1);
        book.SetActiveCell(2, 1);
    }
    if (book.NumberRC(2, 1) <= 0)
        state.SkipWithError("the sheet gave no results");
}

// --- the long text ---

void BM_LongTextRecordAndReload(benchmark::State& state) {
    ListArtMatrix& w = *g_window;
    AuxWProc& t = *Text();
    for (auto _ : state) {
        // What the user typed is not the window's work.
        state.PauseTiming();
        QTextCursor at(t.VisualWriter1->Text->document());
        at.insertText(QStringLiteral("x"));
        state.ResumeTiming();
        t.SaveArticleText();
        int failed = 0;
        w.SideWindows().ReadArticleText(failed);
        t.EmulateWKSLoading();
        db::Engine::Instance().Idle();
    }
    if (t.TextChanged() || t.VisualWriter1->PlainText().size() < kTextCharacters / 2)
        state.SkipWithError("the text was not recorded and loaded");
}

void BM_RawLongTextRecordAndReload(benchmark::State& state) {
    // Shown at the window's size: the text is laid out for display, as the window's is.
    db::Engine::Instance().Idle();
    ui::RichTextEditor editor;
    editor.resize(Text()->VisualWriter1->size());
    editor.show();
    // Each write changes the text, as the user's typing changes the window's.
    const QByteArray texts[2] = {g_text.toUtf8(), QString(g_text).replace(QStringLiteral("Fourniture"), QStringLiteral("Fournitures")).toUtf8()};
    int turn = 0;
    for (auto _ : state) {
        const QByteArray& stored = texts[turn++ % 2];
        if (!g_raw->WriteText(kArticles, stored))
            state.SkipWithError("the text was not written");
        editor.SetTextRTF(g_raw->ReadText(kArticles).trimmed());
    }
    if (editor.PlainText().size() < kTextCharacters / 2)
        state.SkipWithError("the text was not loaded");
}

// --- "&Tous les articles" ---

void Assign(benchmark::State& state, ListArtMatrix& w) {
    DialogNumber10 = w.MyID;
    SheetSize dialog(&w);
    DialogNumber10 = 0;
    int rows = 10;
    for (auto _ : state)
        if (!dialog.AssignToListedArticles(++rows % 900 + 2, 12))
            state.SkipWithError("the listed articles were not written");
}

void BM_AssignToListedArticles(benchmark::State& state) {
    Assign(state, state.range(0) == kArticles ? *g_window : *g_large);
}

void BM_RawUpdateOfTheListedArticles(benchmark::State& state) {
    Raw& raw = state.range(0) == kArticles ? *g_raw : *g_rawLarge;
    db::Engine::Instance().Idle();
    int rows = 10;
    for (auto _ : state)
        if (!raw.Size(state.range(0) == kArticles ? QString() : kPattern, ++rows % 900 + 2, 12))
            state.SkipWithError("the articles were not written");
}

BENCHMARK(BM_SheetMoveToNextArticle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SheetMoveWithTheWholeFollowUp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSheetRecordAndReload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongTextRecordAndReload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawLongTextRecordAndReload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssignToListedArticles)->Arg(kArticles)->Arg(kMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawUpdateOfTheListedArticles)->Arg(kArticles)->Arg(kMillion)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program,
        [] {
            benchsupport::MakeBaseFolder(3, QStringLiteral("Bases"));
            IdleDisconnectDelay = 0;
            if (!MakeBase())
                return benchsupport::SetupFailed("the base was not made");
            if (!benchsupport::MakeFilledArticleBase(3, kLarge, kMillion))
                return benchsupport::SetupFailed("the large base was not made");
            g_window = benchsupport::OpenArticleWindow(g_program->Main(), 3, kBase);
            g_large = benchsupport::OpenArticleWindow(g_program->Main(), 3, kLarge);
            if (!g_window || !g_large)
                return benchsupport::SetupFailed("the windows did not open");
            for (ListArtMatrix* w : {g_window, g_large})
                Click(*w, "ID_EditMode");
            if (g_window->SharedModeEdit != 1)
                return benchsupport::SetupFailed("the edit layout was not taken");
            // The large window lists a tenth of its base.
            g_large->Combo1->SetText(kPattern);
            int key = 13;
            g_large->Grid().Combo1_KeyDown(key, 0);
            if (g_large->ThePattern != kPattern)
                return benchsupport::SetupFailed("the filter was not applied");
            g_window->F1BookART->SetActiveCell(1, 2);
            Click(*g_window, "ID_Calcul", 1);
            Click(*g_window, "ID_Text", 1);
            if (!Sheet() || !Text() || !Sheet()->SheetPresent())
                return benchsupport::SetupFailed("the side windows did not open");
            g_raw = std::make_unique<Raw>(DataPaths[3] + kBase);
            g_rawLarge = std::make_unique<Raw>(DataPaths[3] + kLarge);
            return true;
        },
        {{"BM_SheetMoveToNextArticle", "BM_RawSheetRecordAndReload"},
         {"BM_SheetMoveWithTheWholeFollowUp", "BM_RawSheetRecordAndReload"},
         {"BM_LongTextRecordAndReload", "BM_RawLongTextRecordAndReload"},
         {"BM_AssignToListedArticles/10000", "BM_RawUpdateOfTheListedArticles/10000"},
         {"BM_AssignToListedArticles/1000000", "BM_RawUpdateOfTheListedArticles/1000000"}},
        [] {
            g_raw.reset();
            g_rawLarge.reset();
            for (ListArtMatrix* w : {g_window, g_large})
                if (w)
                    w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
}
