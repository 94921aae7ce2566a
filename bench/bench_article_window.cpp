// The article window's operations on bases of 10,000 and 1,000,000 articles, each against the same
// work done the plainest fast way in the same run: the raw SQLite queries (C API, prepared once,
// the program's collation and functions registered) returning the rows the window shows (of a
// page, the five keys and the row id of each article, which the sort key's index holds), with
// their key cells written in a loop into a grid control of the window's kind and its page given
// the window's formats (white rows, the sort key's column coloured). The baselines of the moves
// then do what the window must do after each fill as well: the key columns fitted to their texts
// (each text measured by its characters' advances) and, after a key, the current article shown in
// the panel (its row read by its row id into plain labels and the search box; a jump of the
// scroll bar leaves the panel to its timer). The former baselines without these steps still run,
// named for what they leave out. The limit of a change of sort key adds what the window must do
// around its rebuild besides the fill and the panel, on a plain copy of the window's widgets.
//
// The window is opened once per base from the real main window; each measured operation starts
// from a place drawn at random (not timed) so that no run reads the pages the previous one left in
// memory. The cost of an operation should not grow with the base: the ratios of the 1,000,000
// figures to the 10,000 ones are printed with the ratios to the baselines.
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrixControls.h"
#include "bases/articles/ListArtMatrixGrid.h"
#include "bases/articles/ListArtMatrixSelection.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "bases/files/ForMainOnly_DatabaseWindows.h"
#include "bases/files/Temporary.h"
#include "bench/support/FilledArticleBase.h"
#include "bench/support/PlainArticlePanel.h"
#include "bench/support/PlainWindowShape.h"
#include "bench/support/Timing.h"
#include "bench/support/WindowBench.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/MDIZX.h"
#include "platform/db/Collation.h"
#include "platform/db/Connection.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/controls/ScrollBar.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

namespace T = ListArtMatrixTables;

constexpr int kSizes[] = {10000, 1000000};
// The filter of the benchmark: a prefix that 1 article in 90 matches, whatever the size.
const QString kPattern = QStringLiteral("Article numéro 12*");
// Windows virtual-key codes.
enum : int { kReturn = 13, kPageUp = 33, kPageDown = 34, kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kF9 = 120 };

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
QString g_native;
std::map<int, ListArtMatrix*> g_window;
std::mt19937 g_random(20260203);

QString NameOf(int rows) {
    return QStringLiteral("Fenetre%1.ZXB").arg(rows);
}
QString NativeOf(int rows) {
    return g_native + QLatin1Char('/') + NameOf(rows);
}
int Draw(int below) {
    return int(g_random() % uint32_t(std::max(1, below)));
}

// A description of the generated articles, drawn at random.
QString DrawnDescription(int rows) {
    return QStringLiteral("Article numéro %1").arg(Draw(rows));
}

// --- the bases ---

bool MakeBase(int rows) {
    return benchsupport::MakeFilledArticleBase(3, NameOf(rows), rows);
}

// --- the baseline: the same rows by raw queries ---

// What a change of sort key must do around the fill besides the panel, the plainest way: the
// window's controls switched off for the rebuild and on again, the column headings written with
// the sort key's mark, the filter combo's text and the key button's caption set, and the window
// laid out. The controls are a plain copy of the article window's own widgets (their Qt classes,
// places and tree, read from the opened window), shown, the grid standing for itself.
class PlainControls {
public:
    PlainControls(const ListArtMatrix& w, QWidget* grid) : grid_(grid) {
        shape_ = benchsupport::ReadShape(w, w.F1BookART);
        window_.resize(w.size());
        made_ = benchsupport::BuildPlain(shape_, &window_, [](QWidget* parent) { return new QWidget(parent); });
        // The widgets the window switches (EnableDisable), found by their names, and its menu and
        // tool bars.
        static const char* const kSwitched[] = {"Frame1",  "Text1",    "Command2", "Combo1",   "TreeView1",
                                                "VScroll1", "Command1", "Text4",    "Combo2",   "Command3"};
        for (size_t i = 0; i < shape_.size(); ++i) {
            const auto& one = shape_[i];
            for (const char* name : kSwitched)
                if (one.name == QLatin1String(name))
                    switched_.push_back(made_[i]);
            if (one.qtClass == "QToolBar" || one.qtClass == "QMenuBar")
                switched_.push_back(made_[i]);
            if (one.name == QLatin1String("Label2"))
                wait_ = made_[i];
            if (one.name == QLatin1String("Command2"))
                button_ = qobject_cast<QPushButton*>(made_[i]);
            if (one.name == QLatin1String("Combo1"))
                combo_ = qobject_cast<QComboBox*>(made_[i]);
        }
        window_.show();
    }
    size_t Switched() const { return switched_.size() + 1; }
    void Switch(bool on) {
        if (wait_)
            wait_->setVisible(!on);
        for (QWidget* w : switched_)
            w->setEnabled(on);
        grid_->setEnabled(on);
    }
    // The headings of the 16 columns, the sort key's marked, then the texts and the places.
    void AfterFill(sheet::Workbook& book, int k) {
        for (int c = 1; c <= 16; ++c)
            book.Display().SetColHeadingText(
                c, QStringLiteral("Colonne %1%2\n").arg(c).arg(c == k + 2 ? QStringLiteral(" >>") : QString()));
        if (combo_)
            combo_->setCurrentText(QStringLiteral("Tous les articles"));
        if (button_)
            button_->setText(k == 1 ? QStringLiteral("Référence") : QStringLiteral("Libellé"));
        for (size_t i = 0; i < shape_.size(); ++i)
            made_[i]->setGeometry(shape_[i].geometry);
    }

private:
    QWidget window_;
    QWidget* grid_;
    std::vector<benchsupport::WidgetShape> shape_;
    std::vector<QWidget*> made_;
    std::vector<QWidget*> switched_;
    QWidget* wait_ = nullptr;
    QPushButton* button_ = nullptr;
    QComboBox* combo_ = nullptr;
};

class Raw {
public:
    explicit Raw(int rows) {
        sqlite3_open_v2(QFile::encodeName(NativeOf(rows)).constData(), &db_, SQLITE_OPEN_READONLY, nullptr);
        db::detail::RegisterFunctions(db_);
        // The page cache the program gives its connections, so that both read the same pages from
        // the file.
        sqlite3_exec(db_, "PRAGMA cache_size=-16000", nullptr, nullptr, nullptr);
        // What a page shows of an article: its five keys in the table's order, and its row id.
        QStringList shown;
        for (const char* f : T::kKeyFields)
            shown << QLatin1Char('"') + QString::fromLatin1(f) + QLatin1Char('"');
        shown << QStringLiteral("\"_rid\"");
        for (int k = 0; k < 5; ++k) {
            QStringList fields;
            for (int f : T::kIndexFields[size_t(k)])
                fields << QLatin1Char('"') + QString::fromLatin1(T::kKeyFields[size_t(f)]) + QLatin1Char('"');
            const QString order = fields.join(QLatin1Char(',')) + QStringLiteral(",\"_rid\"");
            const QString place = QStringLiteral("(%1) %2 (?1,?2,?3,?4,?5,?6)").arg(order);
            forward_[size_t(k)] = Prepare(QStringLiteral("SELECT %1 FROM Articles WHERE %2 ORDER BY %3 LIMIT 50")
                                              .arg(shown.join(QLatin1Char(',')), place.arg(QStringLiteral(">=")), order));
            backward_[size_t(k)] =
                Prepare(QStringLiteral("SELECT %1 FROM Articles WHERE %2 ORDER BY %3 LIMIT ?7")
                            .arg(order, place.arg(QStringLiteral("<")), fields.join(QStringLiteral(" DESC,")) +
                                                                            QStringLiteral(" DESC,\"_rid\" DESC")));
            order_[size_t(k)] = order;
        }
        byRid_ = Prepare(QStringLiteral("SELECT * FROM Articles WHERE \"_rid\" = ?1"));
        first_ = Prepare(QStringLiteral("SELECT \"Description\" FROM Articles ORDER BY %1 LIMIT 1").arg(order_[0]));
        last_ = Prepare(QStringLiteral("SELECT \"Description\" FROM Articles ORDER BY %1 LIMIT 1")
                            .arg(QString(order_[0]).replace(QLatin1Char(','), QStringLiteral(" DESC,")) +
                                 QStringLiteral(" DESC")));
        seek_ = Prepare(QStringLiteral("SELECT \"_rid\" FROM Articles WHERE \"Description\" >= ?1 ORDER BY %1 LIMIT 1")
                            .arg(order_[0]));
        filter_ = Prepare(
            QStringLiteral("SELECT \"_rid\" FROM Articles WHERE jetlike(?1, \"Description\") ORDER BY %1").arg(order_[0]));
        count_ = Prepare(QStringLiteral("SELECT count(*) FROM Articles"));
        before_ = Prepare(QStringLiteral("SELECT count(*) FROM Articles WHERE (%1) < (?1,?2,?3,?4,?5,?6)").arg(order_[0]));
        sqlite3_stmt* s = Prepare(QStringLiteral("SELECT max(\"_rid\") FROM Articles"));
        if (sqlite3_step(s) == SQLITE_ROW)
            maxRid_ = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
        statements_.pop_back();
        panel_ = std::make_unique<benchsupport::PlainArticlePanel>(byRid_);
    }
    sqlite3* Handle() const { return db_; }
    ~Raw() {
        for (sqlite3_stmt* s : statements_)
            sqlite3_finalize(s);
        sqlite3_close(db_);
    }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

    // A row drawn at random whose keys are all there, and its keys in the order of key k's index.
    using Place = std::array<QByteArray, 6>;
    Place DrawPlace(int k) {
        for (;;) {
            Place p;
            if (ReadPlace(k, 1 + qlonglong(Draw(int(maxRid_))), p))
                return p;
        }
    }
    // The article's row read by its row id: what the window does to find a grid row's article.
    bool ReadPlace(int k, qlonglong rid, Place& p) {
        Reset(byRid_);
        sqlite3_bind_int64(byRid_, 1, rid);
        if (sqlite3_step(byRid_) != SQLITE_ROW)
            return false;
        int i = 0;
        for (int f : T::kIndexFields[size_t(k)]) {
            const unsigned char* t = sqlite3_column_text(byRid_, 1 + f);
            if (!t)
                return false;
            p[size_t(i++)] = reinterpret_cast<const char*>(t);
        }
        p[5] = QByteArray::number(rid);
        return true;
    }
    // What the window must do after a fill besides the cells: the columns fitted, and after a key
    // the current article shown in the panel (a jump of the scroll bar leaves that to its timer).
    enum class Work { CellsOnly, Fitted, Whole };
    // The window's view around an article: `back` articles back (25 for the keys, 24 for the scroll
    // bar), then 50 written from there; with the whole work, the columns fitted and the article
    // shown in the panel.
    void View(int k, const Place& at, int back = 25, Work work = Work::Whole, int panelRow = 0) {
        Place start = at;
        sqlite3_stmt* b = backward_[size_t(k)];
        Bind(b, at);
        sqlite3_bind_int(b, 7, back);
        while (sqlite3_step(b) == SQLITE_ROW) {
            for (int c = 0; c < 5; ++c)
                start[size_t(c)] = reinterpret_cast<const char*>(sqlite3_column_text(b, c));
            start[5] = QByteArray::number(sqlite3_column_int64(b, 5));
        }
        const int rows = Page(k, start);
        if (work != Work::CellsOnly)
            Fit(rows);
        if (work == Work::Whole)
            ShowPanel(k, panelRow > 0 && panelRow <= rows ? rids_[size_t(panelRow - 1)] : at[5].toLongLong());
    }
    // A page shown around an article as a jump of the scroll bar shows it, the cells only; the
    // place of its last article, or of its first with `first`.
    Place ShowAround(const Place& at, bool first = false) {
        View(0, at, 24, Work::CellsOnly);
        Place edge;
        if (lastRows_ < 1 || !ReadPlace(0, rids_[first ? 0 : size_t(lastRows_ - 1)], edge))
            return at;
        return edge;
    }
    // 50 articles from a place, their five keys written into the cells of a grid control like the
    // window's, with the formats the window gives its page: white rows, the sort key's column
    // coloured.
    int Page(int k, const Place& from) {
        sqlite3_stmt* f = forward_[size_t(k)];
        Bind(f, from);
        int row = 1;
        for (; sqlite3_step(f) == SQLITE_ROW; ++row) {
            for (int c = 0; c < 5; ++c)
                book_.SetTextRC(row, c + 2,
                                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(f, c))));
            rids_[size_t(row - 1)] = sqlite3_column_int64(f, 5);
        }
        Paint(k, row - 1);
        lastRows_ = row - 1;
        return row - 1;
    }
    // The five key columns as wide as their widest text, each text measured in the grid's font the
    // plainest fast way: the sum of its characters' advances, kept in a table.
    void Fit(int rows) {
        const int size20 = book_.Formats().DefaultFontSize20();
        if (!metrics_) {
            QFont font(book_.Formats().DefaultFontName());
            // At the grid's own density of measure: four pixels a point.
            pixels_ = std::max(1, int(std::lround(size20 * 4 / 20.0)));
            font.setPixelSize(pixels_);
            metrics_ = std::make_unique<QFontMetricsF>(font);
            advances_.assign(0x10000, -1.0);
        }
        for (int c = 2; c <= 6; ++c) {
            double widest = 0;
            for (int r = 1; r <= rows; ++r) {
                double width = 0;
                for (const QChar ch : book_.TextRC(r, c)) {
                    double& a = advances_[ch.unicode()];
                    if (a < 0)
                        a = metrics_->horizontalAdvance(ch);
                    width += a;
                }
                widest = std::max(widest, width);
            }
            book_.Layout().SetColWidthTwips(c, c, int(std::ceil(widest * size20 / pixels_)) + 60);
        }
    }
    // The panel of the article of row id `rid`, read again by it as the window places its
    // recordset on the current row.
    void ShowPanel(int k, qlonglong rid) {
        Reset(byRid_);
        sqlite3_bind_int64(byRid_, 1, rid);
        if (sqlite3_step(byRid_) == SQLITE_ROW)
            panel_->Show(byRid_, 1 + T::kIndexFields[size_t(k)][0]);
    }
    // A change of sort key with the rest of its work: the controls switched off, the view, the
    // headings, texts and places, the controls on again.
    void ViewWithControls(int k, const Place& at) {
        controls_->Switch(false);
        View(k, at);
        controls_->AfterFill(book_, k);
        controls_->Switch(true);
    }
    void BuildControls(const ListArtMatrix& w) { controls_ = std::make_unique<PlainControls>(w, &control_); }
    size_t ControlsSwitched() const { return controls_ ? controls_->Switched() : 0; }
    // The typed search: the first and last keys, the first article at least the text, its view.
    void Search(const QByteArray& text) {
        Reset(first_), Reset(last_), Reset(seek_);
        sqlite3_step(first_);
        sqlite3_step(last_);
        sqlite3_bind_text(seek_, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        Place p;
        if (sqlite3_step(seek_) == SQLITE_ROW && ReadPlace(0, sqlite3_column_int64(seek_, 0), p))
            View(0, p);
    }
    // The filter: the ordered row ids of the matching articles, the first 50 read by their ids.
    int Filter(const QByteArray& pattern) {
        Reset(filter_);
        sqlite3_bind_text(filter_, 1, pattern.constData(), int(pattern.size()), SQLITE_TRANSIENT);
        std::vector<qlonglong> rids;
        while (sqlite3_step(filter_) == SQLITE_ROW)
            rids.push_back(sqlite3_column_int64(filter_, 0));
        const size_t shown = std::min<size_t>(50, rids.size());
        for (size_t i = 0; i < shown; ++i) {
            Reset(byRid_);
            sqlite3_bind_int64(byRid_, 1, rids[i]);
            if (sqlite3_step(byRid_) == SQLITE_ROW)
                for (int c = 0; c < 5; ++c)
                    book_.SetTextRC(int(i) + 1, c + 2,
                                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(byRid_, 1 + c))));
        }
        Paint(0, int(shown));
        return int(rids.size());
    }
    // The figures of a table's first position: its count, and the articles before one article.
    void Position(const Place& at) {
        Reset(count_);
        sqlite3_step(count_);
        Bind(before_, at);
        sqlite3_step(before_);
    }

private:
    void Paint(int k, int rows) {
        if (rows < 1)
            return;
        const auto fill = [&](const sheet::Range& range, int32_t colour) {
            book_.Formats().FormatRange(0, range, [colour](sheet::CellFormat& f) {
                f.fill = sheet::Fill{1, sheet::Color{colour, 0}, sheet::Color{colour, 0}};
            });
        };
        fill(sheet::Range{1, 1, rows, 20}, ListArtMatrixControls::kWhite);
        fill(sheet::Range{1, k + 2, rows, k + 2}, ListArtMatrixControls::kSortColumnColour);
    }
    sqlite3_stmt* Prepare(const QString& sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "baseline: %s\n", sqlite3_errmsg(db_));
        statements_.push_back(s);
        return s;
    }
    static void Reset(sqlite3_stmt* s) {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
    static void Bind(sqlite3_stmt* s, const Place& p) {
        Reset(s);
        for (int i = 0; i < 5; ++i)
            sqlite3_bind_text(s, i + 1, p[size_t(i)].constData(), int(p[size_t(i)].size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 6, p[5].toLongLong());
    }

    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> statements_;
    std::array<sqlite3_stmt*, 5> forward_{}, backward_{};
    std::array<QString, 5> order_;
    sqlite3_stmt *byRid_ = nullptr, *first_ = nullptr, *last_ = nullptr, *seek_ = nullptr, *filter_ = nullptr,
                 *count_ = nullptr, *before_ = nullptr;
    qlonglong maxRid_ = 1;
    std::array<qlonglong, 50> rids_{};
    int lastRows_ = 0;
    std::unique_ptr<benchsupport::PlainArticlePanel> panel_;
    std::unique_ptr<PlainControls> controls_;
    std::unique_ptr<QFontMetricsF> metrics_;
    std::vector<double> advances_;
    int pixels_ = 1;
    ui::SheetControl control_;
    sheet::Workbook& book_ = control_.Book();
};

std::map<int, std::unique_ptr<Raw>> g_raw;

// --- the window ---

void Key(ListArtMatrix& w, int code) {
    int k = code, s = 0;
    w.F1BookART_KeyDown(k, s);
}

// The scroll bar thrown at a place drawn away from both ends.
void JumpSomewhere(ListArtMatrix& w) {
    const int max = w.VScroll1->Max();
    w.VScroll1->SetValue(max / 20 + Draw(max * 9 / 10));
}

ListArtMatrix& Window(benchmark::State& state) {
    return *g_window[int(state.range(0))];
}

// Runs `body` (timed) after `setup` (not timed) in each iteration.
template <typename Setup, typename Body> void Timed(benchmark::State& state, Setup&& setup, Body&& body) {
    for (auto _ : state) {
        state.PauseTiming();
        setup();
        state.ResumeTiming();
        body();
    }
}

// The pages a connection's operations read, per operation: those its page cache held (hits) and
// those read from the file (misses), counted outside the timed part.
class PageReads {
public:
    explicit PageReads(sqlite3* db) : db_(db) {}
    void Start() {
        hit0_ = Status(SQLITE_DBSTATUS_CACHE_HIT), miss0_ = Status(SQLITE_DBSTATUS_CACHE_MISS);
        started_ = true;
    }
    void Stop() {
        if (!started_)
            return;
        hits_ += Status(SQLITE_DBSTATUS_CACHE_HIT) - hit0_;
        misses_ += Status(SQLITE_DBSTATUS_CACHE_MISS) - miss0_;
        started_ = false;
    }
    void Report(benchmark::State& state) {
        Stop();
        const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
        state.counters["page_hits"] = double(hits_) / n;
        state.counters["page_misses"] = double(misses_) / n;
    }

private:
    int64_t Status(int what) const {
        int current = 0, highest = 0;
        sqlite3_db_status(db_, what, &current, &highest, 0);
        return current;
    }
    sqlite3* db_;
    int64_t hit0_ = 0, miss0_ = 0, hits_ = 0, misses_ = 0;
    bool started_ = false;
};

// Runs `body` (timed) after `setup` (not timed) in each iteration, counting the pages `reads`'s
// connection reads in the body.
template <typename Setup, typename Body>
void TimedReads(benchmark::State& state, PageReads& reads, Setup&& setup, Body&& body) {
    for (auto _ : state) {
        state.PauseTiming();
        reads.Stop();
        setup();
        reads.Start();
        state.ResumeTiming();
        body();
    }
    reads.Report(state);
}

// A raw operation on an article drawn at random (not timed) and read again by its row id, as the
// window reads a grid row's article; `work` does the rest.
template <typename Work> void RawAt(benchmark::State& state, int key, Work&& work) {
    Raw& raw = *g_raw[int(state.range(0))];
    Raw::Place drawn;
    PageReads reads(raw.Handle());
    TimedReads(state, reads, [&] { drawn = raw.DrawPlace(key); }, [&] {
        Raw::Place at;
        raw.ReadPlace(key, drawn[5].toLongLong(), at);
        work(raw, at);
    });
}

// Every case of a window starts from the same state whichever case ran before it, on whichever
// window: its window the active one of the main window, the keyboard focus on its grid.
void StartFrom(ListArtMatrix& w) {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(w.parentWidget()))
        if (QMdiArea* area = frame->mdiArea())
            area->setActiveSubWindow(frame);
    w.F1BookART->setFocus();
    QCoreApplication::processEvents();
}

// A key at the edge of the view: the grid slides to show the next article (Down, Page Down on the
// last row; Up, Page Up on the first).
void BM_SlideKey(benchmark::State& state) {
    ListArtMatrix& w = Window(state);
    const int key = int(state.range(1));
    const bool down = key == kDown || key == kPageDown;
    StartFrom(w);
    PageReads reads(w.ListArtArticleObject->Conn()->Handle());
    TimedReads(
        state, reads,
        [&] {
            JumpSomewhere(w);
            w.F1BookART->SetActiveCell(down ? 50 : 1, 2);
        },
        [&] { Key(w, key); });
}
// The raw slide starts where the window's does: a page shown around a place drawn at random (not
// timed), the slide at its last article, read again by its row id as the window places its cursor
// on a row's article; the panel then shows the article 20 rows below it, as after a page down.
template <typename Work> void RawSlide(benchmark::State& state, Work&& work, bool fromFirst = false) {
    Raw& raw = *g_raw[int(state.range(0))];
    Raw::Place edge;
    PageReads reads(raw.Handle());
    TimedReads(state, reads, [&] { edge = raw.ShowAround(raw.DrawPlace(0), fromFirst); }, [&] {
        Raw::Place at;
        raw.ReadPlace(0, edge[5].toLongLong(), at);
        work(raw, at);
    });
}
void BM_RawSlideKey(benchmark::State& state) {
    RawSlide(state, [](Raw& raw, const Raw::Place& at) { raw.View(0, at, 25, Raw::Work::Whole, 46); });
}
// The same slide upwards, as a line up or a page up does it: from the page's first article, the
// 25 articles before it (read for the first time) and the page from there; the panel shows the
// article the line up makes current.
void BM_RawSlideKeyUp(benchmark::State& state) {
    RawSlide(
        state, [](Raw& raw, const Raw::Place& at) { raw.View(0, at, 25, Raw::Work::Whole, 25); }, true);
}
using benchsupport::Clock;
using benchsupport::InTurn;
using benchsupport::Took;
// A raw operation on an article drawn at random and read again by its row id, as RawAt times it.
template <typename Work> Clock::duration RawOnce(Raw& raw, int key, Work&& work) {
    const Raw::Place drawn = raw.DrawPlace(key);
    return Took([&] {
        Raw::Place at;
        raw.ReadPlace(key, drawn[5].toLongLong(), at);
        work(raw, at);
    });
}

// The same key against the raw slide above, in turn.
void BM_SlideKeyAgainstRaw(benchmark::State& state) {
    ListArtMatrix& w = Window(state);
    Raw& raw = *g_raw[int(state.range(0))];
    const int key = int(state.range(1));
    const bool down = key == kDown || key == kPageDown;
    StartFrom(w);
    InTurn(state, {{"ours",
                    [&] {
                        JumpSomewhere(w);
                        w.F1BookART->SetActiveCell(down ? 50 : 1, 2);
                        return Took([&] { Key(w, key); });
                    }},
                   {"raw", [&] {
                        const Raw::Place last = raw.ShowAround(raw.DrawPlace(0));
                        return Took([&] {
                            Raw::Place at;
                            raw.ReadPlace(0, last[5].toLongLong(), at);
                            raw.View(0, at, 25, Raw::Work::Whole, 46);
                        });
                    }}});
}
void BM_RawSlideKey_NoFitNoPanel(benchmark::State& state) {
    RawSlide(state, [](Raw& raw, const Raw::Place& at) { raw.View(0, at, 25, Raw::Work::CellsOnly); });
}

// The scroll bar moved: the place it stands for shown 24 articles below the top, 50 articles.
void BM_ScrollJump(benchmark::State& state) {
    ListArtMatrix& w = Window(state);
    StartFrom(w);
    int value = 0;
    const int max = w.VScroll1->Max();
    PageReads reads(w.ListArtArticleObject->Conn()->Handle());
    TimedReads(state, reads, [&] { value = max / 20 + Draw(max * 9 / 10); }, [&] { w.VScroll1->SetValue(value); });
}
void BM_RawScrollJump(benchmark::State& state) {
    RawAt(state, 0, [](Raw& raw, const Raw::Place& at) { raw.View(0, at, 24, Raw::Work::Fitted); });
}
// The same jump against the raw one, in turn.
void BM_ScrollJumpAgainstRaw(benchmark::State& state) {
    ListArtMatrix& w = Window(state);
    Raw& raw = *g_raw[int(state.range(0))];
    StartFrom(w);
    const int max = w.VScroll1->Max();
    InTurn(state, {{"ours",
                    [&] {
                        const int value = max / 20 + Draw(max * 9 / 10);
                        return Took([&] { w.VScroll1->SetValue(value); });
                    }},
                   {"raw", [&] {
                        return RawOnce(raw, 0, [](Raw& r, const Raw::Place& at) { r.View(0, at, 24, Raw::Work::Fitted); });
                    }}});
}
void BM_RawScrollJump_NoFit(benchmark::State& state) {
    RawAt(state, 0, [](Raw& raw, const Raw::Place& at) { raw.View(0, at, 24, Raw::Work::CellsOnly); });
}
// The former baseline: the 50 articles from the place, without the 24 before it the window shows.
void BM_RawScrollJump_NoBackWalk(benchmark::State& state) {
    RawAt(state, 0, [](Raw& raw, const Raw::Place& at) { raw.Page(0, at); });
}

// Right arrow: the next sort key, the current article kept in view.
void BM_SortKeyChange(benchmark::State& state) {
    ListArtMatrix& w = Window(state);
    StartFrom(w);
    Timed(
        state,
        [&] {
            if (w.ActiveIndexArticles != 0)
                Key(w, kLeft);
            JumpSomewhere(w);
            w.F1BookART->SetActiveCell(1 + Draw(40), 2);
        },
        [&] { Key(w, kRight); });
    if (w.ActiveIndexArticles != 0)
        Key(w, kLeft);
}
void BM_RawSortKeyChange(benchmark::State& state) {
    RawAt(state, 1, [](Raw& raw, const Raw::Place& at) { raw.View(1, at); });
}
// The limit of a change of sort key: the same work with what the window must do around the
// rebuild besides the fill and the panel (its controls off and on, headings, texts, places).
void BM_RawSortKeyChangeWithControls(benchmark::State& state) {
    RawAt(state, 1, [](Raw& raw, const Raw::Place& at) { raw.ViewWithControls(1, at); });
    state.counters["switched"] = double(g_raw[int(state.range(0))]->ControlsSwitched());
}
// The change of sort key against the raw change and against its limit, the three in turn.
void BM_SortKeyChangeAgainstRaw(benchmark::State& state) {
    ListArtMatrix& w = Window(state);
    Raw& raw = *g_raw[int(state.range(0))];
    StartFrom(w);
    InTurn(state, {{"ours",
                    [&] {
                        if (w.ActiveIndexArticles != 0)
                            Key(w, kLeft);
                        JumpSomewhere(w);
                        w.F1BookART->SetActiveCell(1 + Draw(40), 2);
                        return Took([&] { Key(w, kRight); });
                    }},
                   {"raw", [&] { return RawOnce(raw, 1, [](Raw& r, const Raw::Place& at) { r.View(1, at); }); }},
                   {"limit", [&] {
                        return RawOnce(raw, 1, [](Raw& r, const Raw::Place& at) { r.ViewWithControls(1, at); });
                    }}});
    if (w.ActiveIndexArticles != 0)
        Key(w, kLeft);
}
void BM_RawSortKeyChange_NoFitNoPanel(benchmark::State& state) {
    RawAt(state, 1, [](Raw& raw, const Raw::Place& at) { raw.View(1, at, 25, Raw::Work::CellsOnly); });
}

// A search typed into the box: the view around the first article whose description starts with it.
void BM_TypedSearch(benchmark::State& state) {
    ListArtMatrix& w = Window(state);
    QString text;
    Timed(state, [&] { text = DrawnDescription(int(state.range(0))); }, [&] { w.Text1->SetText(text); });
}
void BM_RawTypedSearch(benchmark::State& state) {
    Raw& raw = *g_raw[int(state.range(0))];
    QByteArray text;
    Timed(state, [&] { text = DrawnDescription(int(state.range(0))).toUtf8(); }, [&] { raw.Search(text); });
}

// Enter on an article: chosen into the selection buffer, the row marked.
void BM_ChooseArticle(benchmark::State& state) {
    ListArtMatrix& w = Window(state);
    Timed(
        state,
        [&] {
            if (w.Selection().SelectionCount() >= ListArtMatrix::kSelectionSlots - 1)
                Key(w, kF9);
            JumpSomewhere(w);
            w.F1BookART->SetActiveCell(1 + Draw(40), 2);
        },
        [&] { Key(w, kReturn); });
    Key(w, kF9);
}
void BM_RawChooseArticle(benchmark::State& state) {
    RawAt(state, 0, [](Raw&, const Raw::Place& at) { benchmark::DoNotOptimize(at); });
}

// A filter applied: the matching articles in the sort key's order, the first 50 shown.
void BM_ApplyFilter(benchmark::State& state) {
    ListArtMatrix& w = Window(state);
    Timed(
        state,
        [&] {
            ArticleSearchPattern = T::T("Tous les articles");
            w.Grid().ApplyFilter();
        },
        [&] {
            ArticleSearchPattern = kPattern;
            w.Grid().ApplyFilter();
        });
    if (w.ThePattern != kPattern)
        state.SkipWithError("the filter was not applied");
    ArticleSearchPattern = T::T("Tous les articles");
    w.Grid().ApplyFilter();
}
void BM_RawApplyFilter(benchmark::State& state) {
    Raw& raw = *g_raw[int(state.range(0))];
    Timed(state, [] {}, [&] { benchmark::DoNotOptimize(raw.Filter(kPattern.toUtf8())); });
}

// The first place asked of a base just opened: its count and the percent ladder of its sort key,
// which the connection then keeps until articles are added or deleted. The window holds its base
// open, with the figures it found: a copy of the base is opened instead.
QString PositionCopy(int rows) {
    return QStringLiteral("Position%1.ZXB").arg(rows);
}
void BM_FirstPosition(benchmark::State& state) {
    const int rows = int(state.range(0));
    db::DatabasePtr base;
    db::RecordsetPtr rs;
    Timed(
        state,
        [&] {
            rs.reset();
            base.reset();
            base = db::DBEngine().DefaultWorkspace()->OpenDatabase(DataPaths[3] + PositionCopy(rows), false, true);
            rs = base->OpenRecordset(QStringLiteral("Articles"), db::dbOpenTable);
            rs->SetIndex(QString::fromLatin1(T::kSortIndexes[0]));
            rs->Seek(QStringLiteral(">="), QVariantList{DrawnDescription(rows)});
        },
        [&] {
            benchmark::DoNotOptimize(rs->RecordCount());
            benchmark::DoNotOptimize(rs->PercentPosition());
        });
}
void BM_RawFirstPosition(benchmark::State& state) {
    Raw& raw = *g_raw[int(state.range(0))];
    Raw::Place p;
    Timed(state, [&] { p = raw.DrawPlace(0); }, [&] { raw.Position(p); });
}

#define ZX6_BOTH(name)                                                                                              \
    BENCHMARK(BM_##name)->Arg(kSizes[0])->Arg(kSizes[1])->Unit(benchmark::kMillisecond);                             \
    BENCHMARK(BM_Raw##name)->Arg(kSizes[0])->Arg(kSizes[1])->Unit(benchmark::kMillisecond)

BENCHMARK(BM_SlideKey)
    ->ArgsProduct({{kSizes[0], kSizes[1]}, {kDown, kPageDown, kUp, kPageUp}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSlideKey)->Arg(kSizes[0])->Arg(kSizes[1])->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSlideKeyUp)->Arg(kSizes[0])->Arg(kSizes[1])->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlideKeyAgainstRaw)
    ->ArgsProduct({{kSizes[1]}, {kDown, kPageDown, kUp, kPageUp}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2000);
BENCHMARK(BM_RawSlideKey_NoFitNoPanel)->Arg(kSizes[0])->Arg(kSizes[1])->Unit(benchmark::kMillisecond);
ZX6_BOTH(ScrollJump);
BENCHMARK(BM_RawScrollJump_NoFit)->Arg(kSizes[0])->Arg(kSizes[1])->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollJumpAgainstRaw)->Arg(kSizes[1])->Unit(benchmark::kMillisecond)->Iterations(2000);
BENCHMARK(BM_RawScrollJump_NoBackWalk)->Arg(kSizes[0])->Arg(kSizes[1])->Unit(benchmark::kMillisecond);
ZX6_BOTH(SortKeyChange);
BENCHMARK(BM_RawSortKeyChangeWithControls)->Arg(kSizes[0])->Arg(kSizes[1])->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSortKeyChange_NoFitNoPanel)->Arg(kSizes[0])->Arg(kSizes[1])->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortKeyChangeAgainstRaw)->Arg(kSizes[1])->Unit(benchmark::kMillisecond)->Iterations(1500);
ZX6_BOTH(TypedSearch);
ZX6_BOTH(ChooseArticle);
ZX6_BOTH(ApplyFilter);
ZX6_BOTH(FirstPosition);

std::vector<benchsupport::Ratio> Ratios() {
    std::vector<benchsupport::Ratio> ratios;
    auto both = [&](const std::string& ours, const std::string& raw, const std::string& args = {}) {
        for (int n : kSizes)
            ratios.emplace_back(ours + "/" + std::to_string(n) + args, raw + "/" + std::to_string(n));
        ratios.emplace_back(ours + "/" + std::to_string(kSizes[1]) + args,
                            ours + "/" + std::to_string(kSizes[0]) + args);
    };
    for (int key : {kDown, kPageDown, kUp, kPageUp}) {
        both("BM_SlideKey", "BM_RawSlideKey", "/" + std::to_string(key));
        ratios.emplace_back("BM_SlideKey/" + std::to_string(kSizes[1]) + "/" + std::to_string(key),
                            "BM_RawSlideKey_NoFitNoPanel/" + std::to_string(kSizes[1]));
        if (key == kUp || key == kPageUp)
            for (int n : kSizes)
                ratios.emplace_back("BM_SlideKey/" + std::to_string(n) + "/" + std::to_string(key),
                                    "BM_RawSlideKeyUp/" + std::to_string(n));
    }
    for (int n : kSizes)
        ratios.emplace_back("BM_RawSlideKeyUp/" + std::to_string(n), "BM_RawSlideKey/" + std::to_string(n));
    for (const char* lighter : {"BM_RawScrollJump_NoFit/", "BM_RawScrollJump_NoBackWalk/"})
        for (int n : kSizes)
            ratios.emplace_back("BM_ScrollJump/" + std::to_string(n), lighter + std::to_string(n));
    ratios.emplace_back("BM_SortKeyChange/" + std::to_string(kSizes[1]),
                        "BM_RawSortKeyChange_NoFitNoPanel/" + std::to_string(kSizes[1]));
    ratios.emplace_back("BM_SortKeyChange/" + std::to_string(kSizes[1]),
                        "BM_RawSortKeyChangeWithControls/" + std::to_string(kSizes[1]));
    for (const char* op : {"ScrollJump", "SortKeyChange", "TypedSearch", "ChooseArticle", "ApplyFilter", "FirstPosition"})
        both(std::string("BM_") + op, std::string("BM_Raw") + op);
    return ratios;
}

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program,
        [] {
            fs::ToNative(QStringLiteral("C:\\"));
            g_native = fs::RootNativePath() + QStringLiteral("/drive_c/Bases");
            QDir().mkpath(g_native);
            DataPaths[3] = QStringLiteral("C:\\Bases\\");
            IdleDisconnectDelay = 0;
            for (int rows : kSizes) {
                if (!MakeBase(rows))
                    return false;
                DialogText10 = QStringLiteral("FORRETRIEVING");
                bool direct = true;
                ForMainOnly::OpenDatabaseWindow(QStringLiteral("03 - ") + NameOf(rows), direct, &g_program->Main());
                DialogText10.clear();
                ListArtMatrix* w = nullptr;
                for (ArticleBaseSlot& s : ArticleBaseSlots)
                    if (auto* candidate = qobject_cast<ListArtMatrix*>(s.ArticleBaseWindows))
                        if (candidate->ZeFullBaseName.endsWith(NameOf(rows), Qt::CaseInsensitive))
                            w = candidate;
                if (!w || w->OpenFailed())
                    return false;
                g_window[rows] = w;
                g_raw[rows] = std::make_unique<Raw>(rows);
                g_raw[rows]->BuildControls(*w);
                if (!QFile::copy(NativeOf(rows), g_native + QLatin1Char('/') + PositionCopy(rows)))
                    return false;
            }
            return true;
        },
        Ratios(),
        [] {
            g_raw.clear();
            for (auto& [rows, w] : g_window)
                w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
}
