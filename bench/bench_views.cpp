// The view switch between the bill of quantities and the build-up sheet of one task, on a
// quotation of 2,000 tasks and 100,000 build-up lines, against a baseline in the same run: a raw
// SQLite query of the opened task's build-up lines, a plain loop writing them into the build-up
// sheet through the workbook's setters, and the page change of the window's panels done directly;
// and a second baseline that also does the switch's other steps the plainest fast way (the task's
// record read, the line cursors opened again, the total row written, the totals compared with the
// task's own for the close into the bill); and the switch's limit, every step it must take done
// the plainest fast way (BM_LimitSwitchStepsDoneRaw), also run in turn with the switch on one
// window for a ratio that the machine's load does not move (BM_SwitchAgainstLimit).
#include "bench/support/BuildUpLaidBench.h"
#include "bench/support/QuotationWindowBench.h"
#include "bench/support/WindowBench.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "mainwin/MDIZX.h"
#include "platform/basic/Error.h"
#include "platform/basic/TestClock.h"
#include "platform/db/Collation.h"
#include "platform/db/Recordset.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/Worksheet.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TabStrip.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/winsys/Folders.h"
#include "quotefile/MinuteFieldCatalogue.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/support/ProgramUnderTest.h"
#include "tests/support/QuotationBuilder.h"
#include "tests/support/TestRoot.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTreeWidgetItem>
#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int kChapters = 25;
constexpr int kTasksPerChapter = 79;
constexpr int kLines = 100000;

std::unique_ptr<testsupport::ProgramUnderTest> g_program;
Poste* g_window = nullptr;
QByteArray g_workingCopy;
// The task whose build-up sheet the switch opens, in the middle of the quotation.
QString g_task;

bool OpenLargeQuotation() {
    testsupport::QuotationShape shape;
    shape.chapters = kChapters;
    shape.tasksPerChapter = kTasksPerChapter;
    shape.lines = kLines;
    const testsupport::QuotationContent content = testsupport::RealisticContent(shape);
    g_window = benchsupport::OpenBuiltQuotation(*g_program, QStringLiteral("Vues.DEV"), content);
    if (!g_window)
        return false;
    g_task = testsupport::RealisticTaskIndex(kChapters / 2, kTasksPerChapter / 2);
    const int position = benchsupport::ScreenPositionOf(content, g_task);
    if (position < 0)
        return false;
    g_window->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(position));
    // The task priced once as the program prices it, as in any file it wrote: the builder leaves
    // every task to be calculated again, and each close of such a sheet marks it so once more.
    g_window->MenuStrip(QStringLiteral("M"));
    g_window->BuildUp().MinuteRecalcTask(true);
    g_window->MenuStrip(QStringLiteral("B"));
    if (g_window->BuildUp().MinuteInErrorCalc)
        return false;
    g_workingCopy = benchsupport::WorkingCopyFileName();
    return true;
}

// B to M and back: the build-up sheet of the task opened, laid and closed again.
void BM_SwitchBillAndBuildUp(benchmark::State& state) {
    g_window->MenuStrip(QStringLiteral("B"));
    int lines = 0;
    for (auto _ : state) {
        g_window->MenuStrip(QStringLiteral("M"));
        lines = g_window->State().BuildUpBook->LastDataRow();
        g_window->MenuStrip(QStringLiteral("B"));
    }
    if (g_window->State().TaskCurrentlyOpen.isEmpty() && lines == 0)
        state.SkipWithError("the build-up sheet did not open");
    state.counters["lines"] = lines;
}

// The task's lines of a statement run again, written cell by cell into the build-up sheet; the
// five totals of the lines added into `totals` when given. Returns how many lines.
int WriteLines(sqlite3_stmt* s, const QByteArray& task, sheet::Workbook& book, double* totals = nullptr) {
    sqlite3_reset(s);
    sqlite3_bind_text(s, 1, task.constData(), int(task.size()), SQLITE_STATIC);
    int lines = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        ++lines;
        for (int f = 0; f < 11; ++f) {
            if (f == 1 || f == 3 || f == 4)
                book.SetTextSRC(0, lines, f + 1,
                                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, f))));
            else
                book.SetNumberSRC(0, lines, f + 1, sqlite3_column_double(s, f));
        }
        if (totals)
            for (int t = 0; t < 5; ++t)
                totals[t] += sqlite3_column_double(s, 6 + t);
    }
    return lines;
}

// The lines of a task as the build-up sheet shows them.
constexpr const char* kLinesOfTheTask =
    "SELECT IndexForWholeMinute, TaskIndex, LineNumber, Description, Unit, Quantity, PricePerUnit, "
    "TotalSupply, TimePerUnit, TotalTime, TotalCost FROM Minute WHERE TaskIndex = ? AND LineNumber > 0 "
    "ORDER BY LineNumber";

// The build-up panel and its sheet shown, then hidden again and the bill shown, by hand.
void ShowTheLinesThenTheBill(QWidget* bill, QWidget* sheetOfLines) {
    g_window->SSPanel2->setVisible(true);
    sheetOfLines->setVisible(true);
    sheetOfLines->setVisible(false);
    g_window->SSPanel2->setVisible(false);
    bill->setVisible(true);
}

// The same lines straight from SQLite, written cell by cell into the build-up sheet, and the
// panels of the two views shown and hidden by hand.
void BM_BaselineQueryWriteAndPageChange(benchmark::State& state) {
    sheet::Workbook& book = *g_window->State().BuildUpBook;
    QWidget* bill = g_window->F1Book1(0);
    QWidget* sheetOfLines = g_window->F1Book1(2);
    const QByteArray task = g_task.toUtf8();
    int lines = 0;
    // The connection and its statement held open outside the timed loop, as the window holds its own.
    const benchsupport::RawQuery query(g_workingCopy, kLinesOfTheTask);
    if (benchsupport::SkippedFor(query, state))
        return;
    for (auto _ : state) {
        // Into M: the bill hidden, the lines laid, the build-up panel shown; then back to B.
        bill->setVisible(false);
        lines = WriteLines(query.Statement(), task, book);
        ShowTheLinesThenTheBill(bill, sheetOfLines);
    }
    state.counters["lines"] = lines;
}

// The switch's own steps the plainest fast way on connections held open: the task's record read,
// the two line cursors opened again on the task's line 0, the lines written into the sheet with
// their total row, the totals compared with those the task holds (the close into the bill writes
// only what differs), and the panels shown and hidden.
void BM_BaselineOpenLayAndCloseTheTask(benchmark::State& state) {
    sheet::Workbook& book = *g_window->State().BuildUpBook;
    QWidget* bill = g_window->F1Book1(0);
    QWidget* sheetOfLines = g_window->F1Book1(2);
    const QByteArray task = g_task.toUtf8();
    const benchsupport::RawQuery query(g_workingCopy, kLinesOfTheTask);
    const benchsupport::RawQuery record(g_workingCopy, "SELECT * FROM WordProc WHERE WPRIndex = ?");
    if (benchsupport::SkippedFor(query, state) || benchsupport::SkippedFor(record, state))
        return;
    const char* cursor =
        "SELECT * FROM Minute WHERE TaskIndex = ?1 AND LineNumber >= 0 ORDER BY TaskIndex, LineNumber";
    int lines = 0;
    double stored = 0;
    for (auto _ : state) {
        sqlite3_stmt* r = record.Statement();
        sqlite3_reset(r);
        sqlite3_bind_text(r, 1, task.constData(), int(task.size()), SQLITE_STATIC);
        if (sqlite3_step(r) == SQLITE_ROW)
            for (int c = 0, n = sqlite3_column_count(r); c < n; ++c)
                if (std::string_view(sqlite3_column_name(r, c)) == "WPRPRDataFromMinute")
                    stored = sqlite3_column_double(r, c);
        for (int k = 0; k < 2; ++k) {
            sqlite3_stmt* c = nullptr;
            sqlite3_prepare_v2(query.Connection(), cursor, -1, &c, nullptr);
            sqlite3_bind_text(c, 1, task.constData(), int(task.size()), SQLITE_STATIC);
            sqlite3_step(c);
            sqlite3_finalize(c);
        }
        bill->setVisible(false);
        double totals[5] = {};
        lines = WriteLines(query.Statement(), task, book, totals);
        for (int t = 0; t < 5; ++t)
            book.SetNumberSRC(0, lines + 1, 7 + t, totals[t]);
        benchmark::DoNotOptimize(totals[4] != stored);
        ShowTheLinesThenTheBill(bill, sheetOfLines);
    }
    state.counters["lines"] = lines;
}

// What the switch must do and the baselines above leave out, found once on the real window: the
// tools whose state differs between the two views, the fields the sheet shows and where, the rows
// of the task's block, the panes each view places and the menus' entries.
struct SwitchWork {
    struct ToolState {
        QAction* action;
        bool visible[2]; // in B, in M
        bool enabled[2];
    };
    std::vector<ToolState> tools;
    // The window's own panes and controls whose place or visibility differs between the views,
    // parents first (the inside of a grid, a tree or a tab strip is its control's own business).
    struct PaneState {
        QWidget* widget;
        QRect geometry[2];
        bool visible[2];
    };
    std::vector<PaneState> panes;
    QIcon icon[2];
    benchsupport::Laid laid;
    std::vector<bool> formulaColumn;
    std::vector<int> totalCols;
    int lastCol = 0, descCol = 0, unitCol = 0, qtyCol = 0, fitCol = 0, markerCol = 0;
    int firstRow = 0, firstLine = 0, totalRow = 0, billRow = 0;
    // The task's row of the bill's task sheet.
    int taskRow = 0;
    QString caption0, caption1;
    // The columns as the layout builds them: the headings of columns 4 to 255 and the formats of
    // the laid ones, from column 4.
    std::vector<QString> headings;
    std::vector<sheet::CellFormat> columnFormats;
    // The preference file the menus read their recent files and hidden tools from, on disk.
    QString preferences;
    // The entries of the window list: the open quotations' captions.
    QStringList windows;
};

std::vector<std::pair<QAction*, std::pair<bool, bool>>> ToolStates() {
    std::vector<std::pair<QAction*, std::pair<bool, bool>>> states;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QAction* a : top->findChildren<QAction*>())
            states.push_back({a, {a->isVisible(), a->isEnabled()}});
    return states;
}

// The window's widgets that are no part of another control, parents before their children.
std::vector<QWidget*> Panes() {
    std::vector<std::pair<int, QWidget*>> found;
    for (QWidget* w : g_window->findChildren<QWidget*>()) {
        int depth = 0;
        bool inside = false;
        for (QWidget* p = w->parentWidget(); p && p != g_window; p = p->parentWidget(), ++depth)
            inside = inside || qobject_cast<QAbstractScrollArea*>(p) || qobject_cast<QTabBar*>(p) ||
                     qobject_cast<ui::SheetControl*>(p) || qobject_cast<QComboBox*>(p) ||
                     qobject_cast<QAbstractSpinBox*>(p);
        if (!inside)
            found.push_back({depth, w});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QWidget*> panes;
    for (const auto& [depth, w] : found)
        panes.push_back(w);
    return panes;
}

bool FindSwitchWork(SwitchWork& w) {
    const std::vector<QWidget*> panes = Panes();
    const auto placed = [&] {
        std::vector<std::pair<QRect, bool>> at;
        for (QWidget* p : panes)
            at.push_back({p->geometry(), !p->isHidden()});
        return at;
    };
    g_window->MenuStrip(QStringLiteral("M"));
    const auto inM = ToolStates();
    const auto panesInM = placed();
    w.icon[1] = g_window->windowIcon();
    PosteBuildUp& buildUp = g_window->BuildUp();
    w.lastCol = std::max(buildUp.TheLastBoundCol, 1);
    w.markerCol = buildUp.TheMarkerCol;
    const auto col = [&](int field) { return int(buildUp.GetTheColFromField(int16_t(field))); };
    w.descCol = col(BuildUpFields::Description);
    w.unitCol = col(BuildUpFields::Unit);
    w.qtyCol = col(BuildUpFields::Quantity);
    w.fitCol = w.descCol > 0 ? w.descCol : PosteBuildUp::TaskKeyColumn;
    w.laid = benchsupport::ReadLaid(buildUp);
    w.formulaColumn = benchsupport::FormulaColumns(buildUp, w.laid);
    for (BuildUpFields::Field f : BuildUpFields::Totals)
        if (const int c = col(f); c > 0)
            w.totalCols.push_back(c);
    for (const benchsupport::Laid::Task& t : w.laid.tasks)
        if (t.key == g_task.toUtf8()) {
            w.firstLine = t.firstRow;
            w.totalRow = t.firstRow + t.lines;
        }
    w.firstRow = 2;
    {
        sheet::Workbook& book = *g_window->State().BuildUpBook;
        for (int c = 4; c <= 255; ++c)
            w.headings.push_back(book.Display().ColHeadingText(c));
        for (int c = 4; c <= w.lastCol; ++c)
            w.columnFormats.push_back(book.Styles().At(book.SheetAt(1).ColAt(c).style));
    }
    w.caption0 = g_window->Info[0]->text();
    w.caption1 = g_window->Info[1]->text();
    const sheet::Workbook& bill = *g_window->State().BillBook;
    const int position = PosteTree::KeyPosition(g_window->Tree().CatalogTree->SelectedItem());
    w.taskRow = position + BillCells::kFirstRow;
    w.billRow = int(bill.NumberSRC(1, w.taskRow, 12));
    g_window->MenuStrip(QStringLiteral("B"));
    const auto inB = ToolStates();
    const auto panesInB = placed();
    w.icon[0] = g_window->windowIcon();
    for (size_t i = 0; i < inM.size() && i < inB.size(); ++i)
        if (inM[i].first == inB[i].first && inM[i].second != inB[i].second)
            w.tools.push_back({inB[i].first,
                               {inB[i].second.first, inM[i].second.first},
                               {inB[i].second.second, inM[i].second.second}});
    for (size_t i = 0; i < panes.size(); ++i)
        if (panesInB[i] != panesInM[i])
            w.panes.push_back(
                {panes[i], {panesInB[i].first, panesInM[i].first}, {panesInB[i].second, panesInM[i].second}});
    try {
        w.preferences = fs::ToNative(winsys::WindowsFolder() + QStringLiteral("\\ZXV.INI"));
    } catch (const basic::Error&) {
        return false;
    }
    w.windows << g_window->windowTitle();
    return w.firstLine > 0 && w.descCol > 0 && w.qtyCol > 0 && w.billRow >= 1 && !w.totalCols.empty();
}

// The tools of view `m` (0 B, 1 M) put back as the switch leaves them.
void ShowToolsOf(const SwitchWork& w, int m) {
    for (const SwitchWork::ToolState& t : w.tools) {
        t.action->setVisible(t.visible[m]);
        t.action->setEnabled(t.enabled[m]);
    }
}

// The panes of view `m` placed and shown or hidden as the switch leaves them.
void PlacePanesOf(const SwitchWork& w, int m) {
    for (const SwitchWork::PaneState& p : w.panes) {
        p.widget->setGeometry(p.geometry[m]);
        p.widget->setVisible(p.visible[m]);
    }
}

// The menus each switch refreshes, as plain menus: the recent files and the hidden tools read
// from the preference file as it stands on disk (another program may have written it: its state
// is looked at, and the file read again when that differs), the four recent files written into
// their entries, the tools named hidden hidden, and the window list's entries checked.
class PlainMenus {
public:
    explicit PlainMenus(const SwitchWork& w) : w_(w) {
        for (int n = 0; n < 4; ++n)
            recent_[size_t(n)] = files_.addAction(QString());
        for (const QString& caption : w.windows) {
            QAction* entry = windows_.addAction(caption);
            entry->setCheckable(true);
            list_.push_back(entry);
        }
        for (const SwitchWork::ToolState& t : w.tools)
            byName_.insert(t.action->objectName(), t.action);
    }
    void Refresh() {
        for (QAction* entry : list_)
            entry->setChecked(true);
        struct stat st {};
        const bool there = ::stat(QFile::encodeName(w_.preferences).constData(), &st) == 0;
        const auto same = [](const timespec& a, const timespec& b) {
            return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
        };
        if (read_ && there == there_ &&
            (!there || (st.st_ino == seen_.st_ino && st.st_size == seen_.st_size &&
                        same(st.st_mtim, seen_.st_mtim) && same(st.st_ctim, seen_.st_ctim))))
            return;
        read_ = true;
        there_ = there;
        seen_ = st;
        QFile file(w_.preferences);
        QHash<QString, QString> values;
        if (file.open(QIODevice::ReadOnly)) {
            QString section;
            for (const QByteArray& raw : file.readAll().split('\n')) {
                const QString line = QString::fromLatin1(raw).trimmed();
                if (line.startsWith(u'[')) {
                    section = line.mid(1, line.indexOf(u']') - 1).toLower();
                    continue;
                }
                const qsizetype eq = line.indexOf(u'=');
                if (eq > 0)
                    values.insert(section + u'/' + line.left(eq).trimmed().toLower(),
                                  line.mid(eq + 1).trimmed());
            }
        }
        for (int n = 0; n < 4; ++n) {
            const QString value = values.value(QStringLiteral("recentfiles/recentfile%1").arg(n + 1));
            recent_[size_t(n)]->setVisible(!value.isEmpty());
            recent_[size_t(n)]->setText(QStringLiteral("&%1 ").arg(n + 1) + value);
        }
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (QAction* tool = byName_.value(it.value());
                tool && it.key().startsWith(QLatin1String("hidden")))
                tool->setVisible(false);
    }

private:
    const SwitchWork& w_;
    bool read_ = false, there_ = false;
    struct stat seen_ {};
    QMenu files_, windows_;
    std::array<QAction*, 4> recent_{};
    std::vector<QAction*> list_;
    QHash<QString, QAction*> byName_;
};

// The limit of the switch: every step the switch must take, each the plainest fast way, on
// connections opened once (a copy of the working file, written as the switch writes its own): the
// tools that differ between the views switched and back, the menus' recent files, hidden tools and
// window list refreshed into plain menus and the window's icon set, at each view entered; the
// task's record read on each view entered; the sheet closed into the task twice (the close of the
// sheet left, the close that opening a task starts with), each comparing the totals with the
// record, writing the header line unless it holds that mark and those figures already and writing
// the task's row of the bill again (the program's own `WriteTaskRowValues`: the row's rules have no
// plainer form), and the opening marking it open; the two line cursors opened again; the task's
// block laid into the real sheet: the rates compared with those the sheet's names were given, the
// columns given their widths, headings and formats, the bill's rows above the lines copied cell by
// cell with their formats, every shown field of the 50 lines, the total row with its sums and the
// bill row's formulas, the borders, zone colour and total row's format, the row heights fitted, the
// attributes of the lines painted (the program's own `DisplayAttribs`: their rules have no plainer
// form), the block's height summed and compared with the one its header line holds, and one
// recalculation; the panes each view places moved, shown and hidden, the captions and labels of the
// views, the task's node scrolled into view; on the way back the tree on the task, the bill's
// cursor back and the bill's selection handled (the program's own `F1Book1_SelChange`: which tools
// and hints a cell asks for are its rules); the writes made durable as the program makes its own,
// their transaction committed 100 ms after its first write, the window's batch commit's cadence.
class LimitSwitch {
public:
    LimitSwitch() : copyName_(QFile::decodeName(g_workingCopy) + QStringLiteral(".limit")) {
        if (!FindSwitchWork(w_)) {
            error_ = "the switch's work was not found";
            return;
        }
        QFile::remove(copyName_);
        if (!QFile::copy(QFile::decodeName(g_workingCopy), copyName_)) {
            error_ = "the working file could not be copied";
            return;
        }
        // One connection, as the window's own reads and writes its lines, opened as the program
        // opens its files (one thread, no locking of the connection per call).
        header_ = std::make_unique<benchsupport::RawQuery>(
            QFile::encodeName(copyName_),
            "UPDATE Minute SET Familly = ?2, TotalSupply = ?3, TotalTime = ?4, TotalAmountForTime = ?5, "
            "TotalCost = ?6 "
            "WHERE TaskIndex = ?1 AND LineNumber = 0",
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
        if (!header_->Error().empty()) {
            error_ = header_->Error();
            return;
        }
        sqlite3* db = header_->Connection();
        sqlite3_prepare_v2(db, benchsupport::LaidColumnsQuery(w_.laid).constData(), -1, &lines_, nullptr);
        sqlite3_prepare_v2(db, "SELECT * FROM WordProc WHERE WPRIndex = ?", -1, &record_, nullptr);
        // A line cursor opened again runs the statement the window's connection keeps prepared
        // for it: prepared here once, as the connection's cache of statements prepares it once.
        sqlite3_prepare_v2(
            db,
            "SELECT * FROM Minute WHERE TaskIndex = ?1 AND LineNumber >= 0 ORDER BY TaskIndex, LineNumber",
            -1, &cursor_, nullptr);
        // The opening reads the task's last line (where a line added goes), makes sure the
        // header lines 0 and 1 are there before it lays anything, and leaves the line cursor on
        // the line under the cell cursor, which the window's edits and totals start from: each
        // one query on a statement held open.
        sqlite3_prepare_v2(db,
                           "SELECT * FROM Minute WHERE TaskIndex = ?1 ORDER BY TaskIndex DESC, LineNumber DESC "
                           "LIMIT 1",
                           -1, &lastLine_, nullptr);
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM Minute WHERE TaskIndex = ?1 AND LineNumber IN (0, 1)", -1,
                           &headerLines_, nullptr);
        sqlite3_prepare_v2(db, "SELECT * FROM Minute WHERE TaskIndex = ?1 AND LineNumber = ?2", -1,
                           &lineUnderCursor_, nullptr);
        // The block's height is kept in the header line's field of the price's discount.
        if (cursor_ && sqlite3_column_count(cursor_) > MinuteFields::PriceOff) {
            const QByteArray update = QByteArray("UPDATE Minute SET ") +
                                      sqlite3_column_name(cursor_, MinuteFields::PriceOff) +
                                      " = ?2 WHERE TaskIndex = ?1 AND LineNumber = 0";
            sqlite3_prepare_v2(db, update.constData(), -1, &height_, nullptr);
        }
        if (!lines_ || !record_ || !cursor_ || !height_ || !lastLine_ || !headerLines_ || !lineUnderCursor_) {
            error_ = std::string("the statements could not be prepared: ") + sqlite3_errmsg(db);
            return;
        }
        // The stored total's column, found once as a program knows its fields.
        for (int c = 0, n = sqlite3_column_count(record_); c < n; ++c)
            if (std::string_view(sqlite3_column_name(record_, c)) == "WPRPRDataFromMinute")
                storedColumn_ = c;
        if (const QuotationSlot* slot = g_window->OwnSlot())
            rates_ = slot->HourlyRatesInBase;
        menus_ = std::make_unique<PlainMenus>(w_);
    }
    ~LimitSwitch() {
        if (began_)
            sqlite3_exec(header_->Connection(), "COMMIT", nullptr, nullptr, nullptr);
        for (sqlite3_stmt* s : {lines_, record_, cursor_, height_, lastLine_, headerLines_, lineUnderCursor_})
            sqlite3_finalize(s);
        menus_.reset();
        header_.reset();
        QFile::remove(copyName_);
    }
    LimitSwitch(const LimitSwitch&) = delete;
    LimitSwitch& operator=(const LimitSwitch&) = delete;

    // Empty when the round trips can run.
    const std::string& Error() const { return error_; }
    const SwitchWork& Work() const { return w_; }

    // B → M → B; the lines laid, 0 when the lay failed (Error() says why).
    int RoundTrip();

private:
    void ReadRecord();
    void WriteHeader(const char* mark);
    void Close() {
        benchmark::DoNotOptimize(totals_[3] != stored_);
        WriteHeader("+");
        RewriteBillRow();
    }
    void RewriteBillRow();
    // The writes gather in one transaction, begun by the first write after a commit, as the
    // window's connection batches its own; like the window's flush timer, a batch is committed
    // (made durable) once 100 ms have passed since its first write, checked at each view entered.
    void BeginBatch();
    void CommitDueBatch();
    void EnterView(int m) {
        CommitDueBatch();
        ShowToolsOf(w_, m);
        menus_->Refresh();
        g_window->setWindowIcon(w_.icon[m]);
    }
    int Lay();
    void ReadTheTasksEnds();
    void SeekTheLineUnderTheCursor();

    SwitchWork w_;
    QString copyName_;
    std::unique_ptr<benchsupport::RawQuery> header_;
    sqlite3_stmt* lines_ = nullptr;
    sqlite3_stmt* record_ = nullptr;
    sqlite3_stmt* cursor_ = nullptr;
    sqlite3_stmt* height_ = nullptr;
    sqlite3_stmt* lastLine_ = nullptr;
    sqlite3_stmt* headerLines_ = nullptr;
    sqlite3_stmt* lineUnderCursor_ = nullptr;
    int storedColumn_ = -1;
    double stored_ = 0;
    double totals_[5] = {};
    // What the header line holds since the last write, as the switch's close compares it: a
    // close that finds the same mark and figures writes nothing.
    char heldMark_ = 0;
    double heldTotals_[4] = {};
    std::array<double, 100> rates_{};
    std::unique_ptr<PlainMenus> menus_;
    bool began_ = false;
    std::chrono::steady_clock::time_point batchBegun_;
    std::string error_;
};

void LimitSwitch::BeginBatch() {
    if (began_)
        return;
    if (sqlite3_exec(header_->Connection(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        error_ = "the copy could not be written";
        return;
    }
    began_ = true;
    batchBegun_ = std::chrono::steady_clock::now();
}

void LimitSwitch::CommitDueBatch() {
    if (!began_ || std::chrono::steady_clock::now() - batchBegun_ < std::chrono::milliseconds(100))
        return;
    if (sqlite3_exec(header_->Connection(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        error_ = "the copy's writes could not be committed";
        return;
    }
    began_ = false;
}

void LimitSwitch::ReadRecord() {
    const QByteArray task = g_task.toUtf8();
    sqlite3_bind_text(record_, 1, task.constData(), int(task.size()), SQLITE_STATIC);
    if (sqlite3_step(record_) == SQLITE_ROW && storedColumn_ >= 0)
        stored_ = sqlite3_column_double(record_, storedColumn_);
    sqlite3_reset(record_);
}

// The task's row of the bill written again from its record, as every close into the bill must:
// the program's own `WriteTaskRowValues` (the row's rules, forced prices, prices marked wrong and
// the levels' sums above it, have no plainer form), on the window's task cursor, sought only
// when it stands elsewhere.
void LimitSwitch::RewriteBillRow() {
    const db::RecordsetPtr& tasks = g_window->State().WPRCloneRecordset;
    if (!tasks)
        return;
    const QString index = QStringLiteral("MasterIndex");
    if (tasks->Index() != index)
        tasks->SetIndex(index);
    if (tasks->EOF_() || tasks->BOF() ||
        tasks->Fields(QStringLiteral("WPRIndex")).Value().toString() != g_task)
        tasks->Seek(QStringLiteral("="), g_task);
    g_window->Bill().WriteTaskRowValues(w_.taskRow, 0, 0);
}

void LimitSwitch::WriteHeader(const char* mark) {
    if (heldMark_ == mark[0] && std::equal(std::begin(heldTotals_), std::end(heldTotals_), totals_))
        return;
    heldMark_ = mark[0];
    std::copy(totals_, totals_ + 4, heldTotals_);
    BeginBatch();
    const QByteArray task = g_task.toUtf8();
    sqlite3_stmt* h = header_->Statement();
    sqlite3_reset(h);
    sqlite3_bind_text(h, 1, task.constData(), int(task.size()), SQLITE_STATIC);
    sqlite3_bind_text(h, 2, mark, 1, SQLITE_STATIC);
    for (int t = 0; t < 4; ++t)
        sqlite3_bind_double(h, 3 + t, totals_[t]);
    sqlite3_step(h);
    sqlite3_reset(h);
}

// The task's last line read and its header lines 0 and 1 checked, as the opening does before it
// lays the lines.
void LimitSwitch::ReadTheTasksEnds() {
    const QByteArray task = g_task.toUtf8();
    for (sqlite3_stmt* s : {lastLine_, headerLines_}) {
        sqlite3_bind_text(s, 1, task.constData(), int(task.size()), SQLITE_STATIC);
        if (sqlite3_step(s) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_int(s, 0));
        sqlite3_reset(s);
    }
}

// The line under the cell cursor sought by the task and line number its row shows, as the line
// cursor is put on it once the lines are laid.
void LimitSwitch::SeekTheLineUnderTheCursor() {
    const sheet::Workbook& book = *g_window->State().BuildUpBook;
    const QByteArray key = book.TextSRC(1, book.Row(), PosteBuildUp::TaskKeyColumn).trimmed().toUtf8();
    const int line = int(book.NumberSRC(1, book.Row(), PosteBuildUp::LineColumn));
    sqlite3_bind_text(lineUnderCursor_, 1, key.constData(), int(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(lineUnderCursor_, 2, line);
    if (sqlite3_step(lineUnderCursor_) == SQLITE_ROW)
        benchmark::DoNotOptimize(sqlite3_column_int(lineUnderCursor_, 0));
    sqlite3_reset(lineUnderCursor_);
}

int LimitSwitch::Lay() {
    sheet::Workbook& book = *g_window->State().BuildUpBook;
    const sheet::Workbook& bill = *g_window->State().BillBook;
    const QByteArray task = g_task.toUtf8();
    // Laid without painting or recalculating each cell, then recalculated once.
    book.SetRepaint(false);
    book.Calc().SetAutoRecalc(false);
    // The rates the names of the sheet were given, still the task's: the names stay.
    if (const QuotationSlot* slot = g_window->OwnSlot())
        benchmark::DoNotOptimize(
            std::equal(rates_.begin() + 1, rates_.end(), slot->HourlyRatesInBase.begin() + 1));
    // The columns the entry builds again: widths, headings, and each laid column's format where
    // it differs from the layout's.
    for (int c = 1; c <= w_.lastCol; ++c)
        book.Layout().SetColWidth(c, c, book.Layout().ColWidth(c, 1), 1);
    book.Display().SetColHeadingTexts(4, w_.headings, 1);
    for (int c = 4; c <= w_.lastCol; ++c)
        if (const sheet::CellFormat& format = w_.columnFormats[size_t(c - 4)];
            !(book.Styles().At(book.SheetAt(1).ColAt(c).style) == format))
            book.Formats().FormatRange(1, sheet::Range::Cols(c, c),
                                       [&](sheet::CellFormat& f) { f = format; });
    // The bill's rows above the lines, each cell copied with its format; the first one's
    // numbering before its description.
    for (int r = w_.firstRow; r < w_.firstLine; ++r) {
        const int from = w_.billRow + (r - w_.firstRow);
        book.SetTextSRC(1, r, w_.descCol, bill.TextSRC(2, from, 2));
        const sheet::CellFormat& format = bill.Formats().FormatSRC(2, from, 2);
        book.Formats().FormatRange(1, sheet::Range::Cell(r, w_.descCol),
                                   [&](sheet::CellFormat& f) { f = format; });
    }
    book.SetTextSRC(1, w_.firstRow, w_.descCol,
                    bill.TextSRC(2, w_.billRow, 1) + QStringLiteral(" - ") + bill.TextSRC(2, w_.billRow, 2));
    if (w_.unitCol > 0)
        book.SetTextSRC(1, w_.firstRow, w_.unitCol, bill.TextSRC(2, w_.billRow, 3));
    if (w_.qtyCol > 0)
        book.SetNumberSRC(1, w_.firstRow, w_.qtyCol, bill.NumberSRC(2, w_.billRow, 4));
    // The lines, every shown field.
    sqlite3_bind_text(lines_, 1, task.constData(), int(task.size()), SQLITE_STATIC);
    std::fill(std::begin(totals_), std::end(totals_), 0.0);
    const int lines = benchsupport::WriteQueriedRows(book, lines_, w_.laid, w_.formulaColumn, w_.firstLine);
    for (const benchsupport::Laid::Formula& f : w_.laid.formulas)
        book.SetFormulaSRC(1, f.row, f.col, f.text);
    sqlite3_reset(lines_);
    if (lines == 0) {
        error_ = sqlite3_errmsg(header_->Connection());
        return 0;
    }
    // The total row, the bill row's formulas, the formats, the heights, the attributes.
    book.SetTextSRC(1, w_.totalRow, w_.descCol, QStringLiteral("Total du poste :"));
    for (int c : w_.totalCols) {
        const QString letters = Wendrix::GetColumnLetters(c);
        book.SetFormulaSRC(
            1, w_.totalRow, c,
            QStringLiteral("SUM(%1%2:%1%3)").arg(letters).arg(w_.firstLine).arg(w_.totalRow - 1));
        book.SetFormulaSRC(1, w_.firstRow, c,
                           letters + QString::number(w_.totalRow) + QLatin1Char('*') +
                               Wendrix::GetColumnLetters(w_.qtyCol) + QString::number(w_.firstRow));
    }
    book.Formats().FormatRange(1, sheet::Range{1, 1, w_.totalRow, w_.lastCol}, [](sheet::CellFormat& f) {
        f.borders[sheet::kLeft].style = 1;
        f.borders[sheet::kRight].style = 1;
    });
    for (const sheet::Range& zone : {sheet::Range{w_.firstRow - 1, 1, w_.firstLine - 1, w_.lastCol},
                                     sheet::Range{w_.totalRow, 1, w_.totalRow, w_.lastCol}})
        book.Formats().FormatRange(1, zone, [](sheet::CellFormat& f) {
            f.fill.pattern = 1;
            f.locked = true;
        });
    book.Layout().SetRowHeightAuto(w_.firstRow, w_.fitCol, w_.totalRow, w_.fitCol, true, 1);
    int32_t from = w_.firstLine, to = w_.totalRow - 1;
    g_window->BuildUp().DisplayAttribs(from, to, false);
    // The block's height, kept in its header line: written where it differs.
    int height = 0;
    for (int r = w_.firstRow; r <= w_.totalRow + 2; ++r)
        if (book.Layout().IsRowVisible(r, 1))
            height += book.Layout().RowHeight(r, 1);
    sqlite3_bind_text(cursor_, 1, task.constData(), int(task.size()), SQLITE_STATIC);
    if (sqlite3_step(cursor_) == SQLITE_ROW &&
        sqlite3_column_double(cursor_, MinuteFields::PriceOff) != height) {
        BeginBatch();
        sqlite3_bind_text(height_, 1, task.constData(), int(task.size()), SQLITE_STATIC);
        sqlite3_bind_int(height_, 2, height);
        sqlite3_step(height_);
        sqlite3_reset(height_);
    }
    sqlite3_reset(cursor_);
    book.Calc().Recalc();
    book.Calc().SetAutoRecalc(true);
    book.SetRepaint(true);
    for (int t = 0; t < 4; ++t)
        totals_[t] = book.NumberSRC(1, w_.totalRow,
                                    w_.totalCols[size_t(std::min<int>(t, int(w_.totalCols.size()) - 1))]);
    return lines;
}

int LimitSwitch::RoundTrip() {
    sheet::Workbook& bill = *g_window->State().BillBook;
    QWidget* billGrid = g_window->F1Book1(0);
    QWidget* sheetOfLines = g_window->F1Book1(2);
    const QByteArray task = g_task.toUtf8();
    ui::TreeView& tree = *g_window->Tree().CatalogTree;
    const QString node = tree.SelectedItem();
    // The strip of the views shows the view entered, as a choice of no one's: no click for it.
    ui::TabStrip& strip = *g_window->TabStrip1[1];
    const QSignalBlocker quietStrip(&strip);
    // Into M.
    EnterView(1);
    ReadRecord();
    Close();
    for (int k = 0; k < 2; ++k) {
        sqlite3_bind_text(cursor_, 1, task.constData(), int(task.size()), SQLITE_STATIC);
        sqlite3_step(cursor_);
        sqlite3_reset(cursor_);
    }
    ReadTheTasksEnds();
    WriteHeader("-");
    billGrid->setVisible(false);
    g_window->Info[0]->SetCaption(w_.caption0);
    g_window->Info[1]->SetCaption(w_.caption1);
    for (QWidget* label :
         {static_cast<QWidget*>(g_window->MLabel1), static_cast<QWidget*>(g_window->ShowTotal[6])})
        label->setVisible(true);
    const int lines = Lay();
    if (lines == 0)
        return 0;
    SeekTheLineUnderTheCursor();
    sheetOfLines->setVisible(true);
    g_window->SSPanel2->setVisible(true);
    PlacePanesOf(w_, 1);
    if (QTreeWidgetItem* item = tree.currentItem())
        tree.scrollToItem(item);
    strip.SetSelectedItem(4);
    // Back to B.
    Close();
    EnterView(0);
    sheetOfLines->setVisible(false);
    g_window->SSPanel2->setVisible(false);
    billGrid->setVisible(true);
    PlacePanesOf(w_, 0);
    ReadRecord();
    tree.SetSelectedItem(node);
    bill.SetActiveCell(w_.billRow, bill.Col(2), 2);
    g_window->SelChangeFromCode = true;
    g_window->F1Book1_SelChange(0);
    strip.SetSelectedItem(3);
    return lines;
}

void BM_LimitSwitchStepsDoneRaw(benchmark::State& state) {
    LimitSwitch limit;
    if (!limit.Error().empty()) {
        state.SkipWithError(limit.Error().c_str());
        return;
    }
    int lines = 0;
    for (auto _ : state) {
        lines = limit.RoundTrip();
        if (lines == 0) {
            state.SkipWithError(limit.Error().c_str());
            break;
        }
    }
    state.counters["lines"] = lines;
    state.counters["fields"] = double(limit.Work().laid.columns.size());
    state.counters["tools"] = double(limit.Work().tools.size());
    state.counters["panes"] = double(limit.Work().panes.size());
}

// The switch against its limit on the same window, in turn (each first as often as second): the
// time is the switch's round trips, the counters the limit's round trips and the ratio of the two
// sums, so that both are measured over the same stretches of the machine's time. Two benchmarks
// run minutes apart on this shared machine differ by half; this ratio does not.
constexpr int kAlternatedRoundTrips = 100;
void BM_SwitchAgainstLimit(benchmark::State& state) {
    LimitSwitch limit;
    if (!limit.Error().empty()) {
        state.SkipWithError(limit.Error().c_str());
        return;
    }
    const auto timedLimit = [&] {
        const auto start = std::chrono::steady_clock::now();
        const int lines = limit.RoundTrip();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        return lines > 0 ? ms : -1.0;
    };
    g_window->MenuStrip(QStringLiteral("B"));
    // Each done once first: their statements prepared, their caches warm.
    if (timedLimit() < 0) {
        state.SkipWithError(limit.Error().c_str());
        return;
    }
    g_window->MenuStrip(QStringLiteral("M"));
    g_window->MenuStrip(QStringLiteral("B"));
    const auto timedSwitch = [] {
        const auto start = std::chrono::steady_clock::now();
        g_window->MenuStrip(QStringLiteral("M"));
        g_window->MenuStrip(QStringLiteral("B"));
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    double limitMs = 0;
    double switchMs = 0;
    bool switchFirst = false;
    bool failed = false;
    for (auto _ : state) {
        if (!switchFirst) {
            state.PauseTiming();
            const double ms = timedLimit();
            failed = failed || ms < 0;
            limitMs += ms;
            state.ResumeTiming();
        }
        switchMs += timedSwitch();
        if (switchFirst) {
            state.PauseTiming();
            const double ms = timedLimit();
            failed = failed || ms < 0;
            limitMs += ms;
            state.ResumeTiming();
        }
        switchFirst = !switchFirst;
    }
    if (failed) {
        state.SkipWithError(limit.Error().c_str());
        return;
    }
    const double trips = double(state.iterations());
    state.counters["limit_ms"] = trips > 0 ? limitMs / trips : 0;
    state.counters["ratio"] = limitMs > 0 ? switchMs / limitMs : 0;
}

BENCHMARK(BM_SwitchBillAndBuildUp)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineQueryWriteAndPageChange)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineOpenLayAndCloseTheTask)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LimitSwitchStepsDoneRaw)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchAgainstLimit)->Iterations(kAlternatedRoundTrips)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::RunWindowBenchmarks(
        argc, argv, g_program, [] { return OpenLargeQuotation(); },
        {{"BM_SwitchBillAndBuildUp/iterations:20", "BM_BaselineQueryWriteAndPageChange/iterations:20"},
         {"BM_SwitchBillAndBuildUp/iterations:20", "BM_BaselineOpenLayAndCloseTheTask/iterations:20"},
         {"BM_SwitchBillAndBuildUp/iterations:20", "BM_LimitSwitchStepsDoneRaw/iterations:20"}},
        [] { g_window = nullptr; });
}
