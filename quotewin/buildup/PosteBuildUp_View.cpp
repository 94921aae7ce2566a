// The cursor and the view of the build-up sheet, as far as opening, binding and recalculating a
// sheet need them: the selection, the layout of the view, the task's header and totals, the line
// under the cursor, the line bar's range, and the fold states of lines shown in kind columns.
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/basic/Strings.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <QWidget>
#include <algorithm>
#include <array>
#include <vector>

namespace {

using namespace BuildUpFields;

constexpr int kLastSheetColumn = 256;
// The header panel under the sheet, down to the window's view strip which covers the panel's
// foot, in twips, and the height of one of its rows.
constexpr int kHeaderPanelHeight = 1560;
constexpr int kHeaderRowHeight = 270;
constexpr int kTwipsPerPixel = 15;

bool InNomenclature(const Poste& window) {
    return window.TheWhereAmIStringValue == QLatin1String("N");
}

bool IsKey(const QString& text) {
    return text.size() == 16;
}

QString Amount(double value) {
    return basic::Format(value, QStringLiteral("### ### ### ### ##0.00"));
}

// The whole rows of a selection: all the columns of the sheet.
bool WholeRows(const sheet::Workbook& book) {
    const std::vector<sheet::Range>& selection = book.Selection();
    return !selection.empty() && selection.front().col1 <= 1 && selection.front().col2 >= kLastSheetColumn;
}

// All windows disabled for the scope and enabled again after it, unless a long operation that
// enables them itself is running.
struct WindowsDisabled {
    WindowsDisabled() { ForMainOnly::EnableAllWindows(false); }
    ~WindowsDisabled() {
        if (!LongOperationRunning)
            LogFailureOf("build-up: the windows enabled", [] { ForMainOnly::EnableAllWindows(true); });
    }
    WindowsDisabled(const WindowsDisabled&) = delete;
    WindowsDisabled& operator=(const WindowsDisabled&) = delete;
};

} // namespace

void PosteBuildUp::CollapseMinuteSelection() {
    if (!InNomenclature(window_))
        LogFailureOf("build-up: the selection", [&] {
            sheet::Workbook& book = Book();
            book.SetSelection(book.Row(), book.Col(), book.Row(), book.Col());
        });
    SelectedFirstLine = SelectedLastLine = 0;
    SelectedVisibleRows = 0;
}

void PosteBuildUp::AdjustMinuteSelection() {
    if (InNomenclature(window_))
        return;
    sheet::Workbook& book = Book();
    if (!WholeRows(book)) {
        SelectedFirstLine = SelectedLastLine = 0;
        return;
    }
    sheet::Range range = book.Selection().front();
    if (state_.ThereAreRowInColsShown) {
        // The rows folded under the last carrier go with it.
        const int before = range.row2;
        const int last = book.LastUsedRow();
        while (range.row2 < last && book.TextSRC(1, range.row2 + 1, TheMarkerCol) == QLatin1String("H"))
            ++range.row2;
        if (range.row2 != before) {
            NoRepaint hold(book);
            const int row = book.Row(), col = book.Col();
            book.SetSelection(range.row1, range.col1, range.row2, range.col2);
            book.SetActiveCell(row, col);
        }
        SelectedVisibleRows = 0;
        for (int r = std::min(range.row1, range.row2); r <= std::max(range.row1, range.row2); ++r)
            if (book.IsRowVisible(r))
                ++SelectedVisibleRows;
    }
    int32_t first = int32_t(book.NumberSRC(1, range.row1, LineColumn));
    int32_t last = int32_t(book.NumberSRC(1, range.row2, LineColumn));
    if (first > last)
        std::swap(first, last);
    if (last > LastLineNumber || first <= 0)
        first = last = 0;
    SelectedFirstLine = first;
    SelectedLastLine = last;
}

void PosteBuildUp::ReEvaluateMinuteSize() {
    QWidget* grid = window_.F1Book1(2);
    QWidget* panel = window_.SSPanel2;
    if (!grid || !panel)
        return;
    LogFailureOf("build-up: the view's layout", [&] {
        const int headerHeight = kHeaderPanelHeight / kTwipsPerPixel;
        const int rowHeight = kHeaderRowHeight / kTwipsPerPixel;
        const QRect area = panel->geometry();
        grid->setGeometry(area.x(), area.y(), area.width(), std::max(0, area.height() - headerHeight));
        // The header under the sheet: the captions of the totals and their values, then the
        // captions of the task and its figures.
        const int top = std::max(0, area.height() - headerHeight);
        const int width = area.width();
        const auto row = [&](int index) { return top + index * rowHeight; };
        if (window_.Info[0])
            window_.Info[0]->setGeometry(0, row(0), width, rowHeight);
        const int column = std::max(1, width / 5);
        const std::array<int, 5> totals = {4, 0, 1, 2, 3};
        for (size_t i = 0; i < totals.size(); ++i)
            if (ui::Label* l = window_.ShowTotal[size_t(totals[i])])
                l->setGeometry(int(i) * column, row(1), column, rowHeight);
        if (window_.Info[1])
            window_.Info[1]->setGeometry(0, row(2), width, rowHeight);
        const std::array<ui::Label*, 4> task = {window_.ShowTotal[5], window_.ShowTotal[6], window_.Label8,
                                                window_.TheUserLabel};
        for (size_t i = 0; i < task.size(); ++i)
            if (task[i])
                task[i]->setGeometry(int(i) * column, row(3), i == 3 ? width - 3 * column : column, rowHeight);
        if (window_.Label8)
            window_.Label8->SetCaption(T("Utilisateur autorisé"));
        // Each value in the middle of its column, under its caption.
        for (ui::Label* l : window_.ShowTotal)
            if (l) {
                l->SetForeColor(Qt::black);
                l->setAlignment(Qt::AlignCenter);
            }
        for (ui::Label* l : {window_.Label8, window_.TheUserLabel})
            if (l)
                l->setAlignment(Qt::AlignCenter);
        if (window_.TheUserLabel)
            window_.TheUserLabel->SetForeColor(Qt::black);
        grid->raise();
    });
}

void PosteBuildUp::ShowTaskHeader(db::Recordset& task) {
    const auto number = [&](const char* field) {
        return basic::Format(NumberOf(task.Fields(L(field))), QStringLiteral("0.00"));
    };
    if (window_.ShowTotal[4])
        window_.ShowTotal[4]->SetCaption(number("WPRQuantity"));
    if (window_.ShowTotal[5])
        window_.ShowTotal[5]->SetCaption(number("WPRInternalQuantity"));
    const QVariant byTotal = task.Fields(L("WPRByTotal")).Value();
    if (window_.ShowTotal[6])
        window_.ShowTotal[6]->SetCaption(!byTotal.isNull() && byTotal.toBool() ? T("Total") : T("Unitaire"));
    if (ui::Label* user = window_.TheUserLabel) {
        const QString owner = basic::Trim(TextOf(task.Fields(L("TheTaskOwner"))));
        if (owner.isEmpty()) {
            user->SetCaption(T("Tous"));
            user->SetForeColor(Qt::black);
        } else {
            user->SetCaption(owner);
            user->SetForeColor(owner.toUpper() == state_.TheGlobalSharingUSER ? Qt::red : Qt::black);
        }
    }
}

void PosteBuildUp::EmulateMinuteForm_Activate() {
    const QuotationSlot* slot = window_.OwnSlot();
    if (!slot || slot->QuotationFilePaths.isEmpty())
        return;
    if (state_.Quitting) {
        ForMainOnly::EnableAllWindows(false);
        return;
    }
    const db::RecordsetPtr& tasks = state_.WPRCloneRecordset;
    if (!tasks)
        return;
    LogFailureOf("build-up: the task of the sheet", [&] {
        const QString key = TextOf(MRecordset->Fields(TaskIndex));
        tasks->SetIndex(L("MasterIndex"));
        const auto found = [&] { return !tasks->EOF_() && !tasks->BOF() && TextOf(tasks->Fields(L("WPRIndex"))) == key; };
        tasks->Seek(QStringLiteral(">="), key, 0);
        while (!found() && !tasks->BOF())
            tasks->MovePrevious();
        if (!found()) {
            tasks->Seek(QStringLiteral(">="), key, 0);
            while (!tasks->NoMatch() && !found() && !tasks->EOF_())
                tasks->MoveNext();
            if (!found())
                tasks->Seek(QStringLiteral(">="), key, 0);
        }
    });
    LogFailureOf("build-up: the task's header", [&] {
        SharedRelativeBoxPosition = tasks->Fields(L("WPRPosOnScreen")).asInt();
        ShowTaskHeader(*tasks);
    });
    TaskForcedMode = false;
    LogFailureOf("build-up: the task's forced mode", [&] {
        const QVariant forced = tasks->Fields(L("WPRForcedMode")).Value();
        TaskForcedMode = !forced.isNull() && forced.toBool();
    });
    LogFailureOf("build-up: the task in the tree", [&] {
        ui::TreeView& tree = *window_.Tree().CatalogTree;
        const QString node = PosteTree::NodeKey(SharedRelativeBoxPosition);
        if (tree.Exists(node)) {
            tree.SetSelectedItem(node);
            tree.EnsureVisible(node);
        }
    });
    LogFailureOf("build-up: the task's information", [&] { window_.Tree().ReadInformation(false); });
    LogFailureOf("build-up: the task's figures", [&] {
        PROldAmountOfMinute = NumberOf(tasks->Fields(L("WPRPRDataFromMinute")));
        const QVariant wrong = tasks->Fields(L("WPRDataIsWrong")).Value();
        PROldWPRWrongData = !wrong.isNull() && wrong.toBool();
    });
    // The header's totals, until the sheet's own events keep them.
    ShowMinuteTotals();
    ForMainOnly::EnableAllWindows(true);
    ui::DoEvents();
    window_.GiveFocusTOActiveControl();
}

void PosteBuildUp::PositionMinuteOnLine() {
    sheet::Workbook& book = Book();
    const int last = book.LastUsedRow();
    if (book.Row() >= last && last > 1) {
        NoRepaint hold(book);
        book.SetActiveCell(last - 1, book.Col());
    }
    if (InNomenclature(window_))
        return;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int row = book.Row();
        // The total row of a block stands for the block's last line.
        if (row > 1 && book.FormatSRC(1, row, book.Col()).borders[sheet::kBottom].style == 1)
            --row;
        QString key = basic::Trim(book.TextSRC(1, row, TaskKeyColumn));
        const int32_t line = int32_t(book.NumberSRC(1, row, LineColumn));
        QString bookmark;
        LogFailureOf("build-up: the line cursor's place", [&] { bookmark = MRecordset->Bookmark(); });
        for (int r = book.Row() + 1; key.isEmpty() && r <= last; ++r)
            key = basic::Trim(book.TextSRC(1, r, TaskKeyColumn));
        if (IsKey(key) && line >= 0 && line <= LastLineNumber) {
            bool found = false;
            try {
                MRecordset->Seek(QStringLiteral("="), key, line);
                found = !MRecordset->NoMatch();
            } catch (const basic::Error& e) {
                qCDebug(lcQuotewin) << "build-up: the line was not sought:" << e.what();
            }
            if (!found) {
                ui::MsgBox(T("Impossible de positionner le curseur dans la base !") + QStringLiteral("\r\r") +
                               T("Essayez de réindexer le devis SVP."),
                           ui::vbCritical, QString());
                LogFailureOf("build-up: the line cursor back", [&] {
                    if (!bookmark.isEmpty())
                        MRecordset->SetBookmark(bookmark);
                });
                return;
            }
            CurrentLineNumber = line;
            // A line of another task makes that task the one to open, once the cursor has left
            // the event that moved it.
            PendingTaskOpen = key != OpenTaskKey() ? key : QString();
            LastPositionedTask = key;
            return;
        }
        NoRepaint hold(book);
        book.SetActiveCell(std::max(1, last - 1), book.Col());
    }
}

void PosteBuildUp::SetMinuteScrollRange() {
    LogFailureOf("build-up: the line bar", [&] {
        const sheet::Workbook& book = Book();
        const int r = book.Row();
        const int m = book.LastUsedRow();
        const auto key = [&](int row) { return book.TextSRC(1, row, TaskKeyColumn); };
        const auto firstCell = [&](int row) { return book.TextSRC(1, row, WholeIndexColumn); };
        // Up from a row of task k: the first row of another task with a first cell, plus 2.
        const auto upFrom = [&](int from, const QString& k) {
            for (int row = from; row >= 1; --row)
                if (key(row) != k && !firstCell(row).isEmpty())
                    return row + 2;
            return 1;
        };
        // Down from a row without key: past the next block of keyed rows.
        const auto downPastBlock = [&](int from) {
            int row = from;
            while (row <= m - 1 && key(row).isEmpty())
                ++row;
            for (; row <= m - 1; ++row)
                if (firstCell(row).isEmpty())
                    return row;
            return m - 1;
        };
        int minimum = 1, maximum = std::max(1, m - 1);
        if (!key(r).isEmpty()) {
            minimum = upFrom(r, key(r));
            maximum = m - 1;
            for (int row = r; row <= m - 1; ++row)
                if (key(row).isEmpty()) {
                    maximum = row;
                    break;
                }
        } else if (r < 2) {
            minimum = 1;
            maximum = downPastBlock(r);
        } else if (!key(r - 1).isEmpty()) {
            maximum = r;
            minimum = upFrom(r - 1, key(r - 1));
        } else {
            minimum = 1;
            for (int row = r; row >= 1; --row)
                if (!key(row).isEmpty()) {
                    minimum = row + 2;
                    break;
                }
            maximum = downPastBlock(r);
        }
        // The bar holds 16-bit values.
        ScrollMinimum = std::clamp(minimum, 0, 32767);
        ScrollMaximum = std::clamp(std::max(maximum, minimum), 0, 32767);
        ScrollRow = std::clamp(r, 0, 32767);
    });
}

void PosteBuildUp::ShowMinuteTotals() {
    const auto show = [&](size_t i, const QString& text, Qt::GlobalColor colour) {
        if (ui::Label* l = window_.ShowTotal[i]) {
            l->SetCaption(text);
            l->SetForeColor(colour);
        }
    };
    const QString money = QLatin1Char(' ') + window_.MasterMoney;
    if (!InNomenclature(window_)) {
        if (window_.ShowTotal[5])
            window_.ShowTotal[5]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (MinuteInErrorCalc) {
            for (size_t i = 0; i <= 3; ++i)
                show(i, T("Recalcul requis !"), Qt::red);
        } else {
            show(0, Amount(PxTotalFo) + money, Qt::black);
            show(1, Amount(NbHrsTotal) + T(" HRS"), Qt::black);
            show(2, Amount(PxTotalMo) + money, Qt::black);
            show(3, Amount(PRtotal) + money, Qt::black);
        }
    } else {
        LogFailureOf("build-up: the line's figures", [&] {
            const sheet::Workbook& book = Book();
            const int row = book.Row();
            const auto cell = [&](Field f) {
                const int c = GetTheColFromField(f);
                return c > 0 ? book.TextSRC(1, row, c) : QString();
            };
            const QString currency = cell(LocalDouble);
            show(0, cell(PricePerUnit) + QLatin1Char(' ') +
                        (!currency.isEmpty() && currency != QLatin1String("0") ? currency.right(3) : window_.MasterMoney),
                 Qt::black);
            show(1, cell(TimePerUnit) + QLatin1Char(' ') + cell(TimeUnit).toUpper(), Qt::black);
            show(2, cell(TotalSupply) + money, Qt::black);
            show(3, cell(TotalTime) + QLatin1Char(' ') + T("HEURE"), Qt::black);
            show(4, cell(Quantity), Qt::black);
            if (GetTheColFromField(Unit) > 0)
                show(5, cell(Unit), Qt::black);
            if (window_.ShowTotal[5])
                window_.ShowTotal[5]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        });
    }
    if (window_.Timer1)
        window_.Timer1->SetEnabled(true);
}

void PosteBuildUp::DefineIfRowsShouldBeShown(bool onlyThisMinute) {
    if (!state_.ThereAreRowInColsShown)
        return;
    const db::DatabasePtr& d = state_.MinuteObjectDatabase;
    if (!d || !d->IsOpen() || !TableRecordset)
        return;
    core::MainWindowLink* main = core::MainWindow();
    const QString status = main ? main->StatusText(1) : QString();
    if (main)
        main->SetStatusText(1, T("Optimisation des lignes en colonnes..."));
    ui::DoEvents();
    ui::BusyCursor hourglass;
    {
        WindowsDisabled disabled;
        db::Recordset& rs = *TableRecordset;
        QString noted;
        LogFailureOf("build-up: the table cursor's place", [&] {
            if (!rs.EOF_() && !rs.BOF())
                noted = rs.Bookmark();
        });
        const QString task = OpenTaskKey();
        if (onlyThisMinute)
            d->Execute(L("UPDATE Minute SET EncodingFreeNumField = 0 WHERE TaskIndex = ?"), {task});
        else
            d->Execute(L("UPDATE Minute SET EncodingFreeNumField = 0"));
        ui::DoEvents();

        const auto shown = [&](int row, int kind) {
            const auto& kinds = TheKindsInCols[size_t(row)];
            return kind != 0 && std::find(kinds.begin(), kinds.end(), int16_t(kind)) != kinds.end();
        };
        const auto foldable = [&](int supply, int labour) {
            if (supply != 0 && labour == 0)
                return shown(0, supply);
            if (supply != 0)
                return shown(0, supply) && shown(1, labour);
            return labour != 0 && shown(1, labour);
        };
        // Equal to no entry of the list but its last.
        const auto unused = [](const std::vector<int>& list, int kind) {
            return list.empty() || std::find(list.begin(), list.end() - 1, kind) == list.end() - 1;
        };
        rs.SetIndex(L("IndexOnTaskAndLine"));
        if (onlyThisMinute) {
            rs.Seek(QStringLiteral(">="), task, 0);
        } else {
            rs.MoveFirst();
        }
        std::array<QString, 5> previous;
        double previousQuantity = 0;
        std::vector<int> supplies, labours;
        QString previousTask;
        bool deleted = false;
        const std::array<Field, 5> texts = {Description, Unit, Supplier, Familly, Reference};
        while (!rs.EOF_() && !(onlyThisMinute && rs.NoMatch())) {
            const QString lineTask = TextOf(rs.Fields(TaskIndex));
            if (onlyThisMinute && lineTask != task)
                break;
            const int32_t line = rs.Fields(LineNumber).asInt();
            if (line == 0 || line >= EndOfTask) {
                rs.MoveNext();
                continue;
            }
            if (lineTask != previousTask) {
                previous = {};
                previousQuantity = 0;
                supplies.clear();
                labours.clear();
                previousTask = lineTask;
            }
            const int supply = int(NumberOf(rs.Fields(SupplyKind)));
            const int labour = int(NumberOf(rs.Fields(TimeKind)));
            bool labourAppended = false;
            if (supply != 0) {
                supplies.push_back(supply);
                if (shown(0, supply) && labour != 0) {
                    labours.push_back(labour);
                    labourAppended = true;
                }
            } else if (labour != 0) {
                labours.push_back(labour);
                labourAppended = true;
            }
            std::array<QString, 5> current;
            for (size_t i = 0; i < texts.size(); ++i)
                current[i] = TextOf(rs.Fields(texts[i]));
            const double quantity = NumberOf(rs.Fields(Quantity));
            bool same = quantity == previousQuantity;
            for (size_t i = 0; same && i < texts.size(); ++i)
                same = current[i].compare(previous[i], Qt::CaseInsensitive) == 0;
            const bool joins = foldable(supply, labour) && unused(supplies, supply) && unused(labours, labour) && same;
            const auto coefficientOne = [](double v) { return v == 0 || v == 1; };
            const bool empty = NumberOf(rs.Fields(PricePerUnit)) == 0 && NumberOf(rs.Fields(LocalDouble)) == 0 &&
                               NumberOf(rs.Fields(PriceOff)) == 0 && coefficientOne(NumberOf(rs.Fields(CoeffOnPrice))) &&
                               NumberOf(rs.Fields(TimePerUnit)) == 0 && coefficientOne(NumberOf(rs.Fields(CoeffOnTime)));
            if (joins && onlyThisMinute && line > 1 && empty) {
                // An empty line that would fold brings nothing: it goes.
                rs.Delete();
                deleted = true;
                rs.Seek(QStringLiteral("="), lineTask, line + 1);
                if (rs.NoMatch())
                    break;
                continue;
            }
            if (joins) {
                rs.Edit();
                rs.Fields(EncodingFreeNumField) = 2;
                rs.Update();
                rs.MovePrevious();
                if (!rs.BOF() && NumberOf(rs.Fields(EncodingFreeNumField)) == 0) {
                    rs.Edit();
                    rs.Fields(EncodingFreeNumField) = 1;
                    rs.Update();
                }
                rs.MoveNext();
            } else {
                supplies.clear();
                if (supply != 0)
                    supplies.push_back(supply);
                labours.clear();
                if (labourAppended)
                    labours.push_back(0);
            }
            previous = current;
            previousQuantity = quantity;
            rs.MoveNext();
        }
        if (deleted) {
            // The lines follow each other again from 0.
            std::vector<std::pair<QString, int32_t>> lines;
            rs.Seek(QStringLiteral("="), task, 0);
            for (; !rs.NoMatch() && !rs.EOF_() && TextOf(rs.Fields(TaskIndex)) == task; rs.MoveNext())
                lines.emplace_back(rs.Bookmark(), rs.Fields(LineNumber).asInt());
            for (size_t n = 0; n < lines.size(); ++n)
                if (lines[n].second != int32_t(n)) {
                    rs.SetBookmark(lines[n].first);
                    rs.Edit();
                    rs.Fields(LineNumber) = int32_t(n);
                    rs.Update();
                }
            GetLastLineOfTask();
        }
        LogFailureOf("build-up: the table cursor back", [&] {
            if (!noted.isEmpty())
                rs.SetBookmark(noted);
        });
    }
    if (main)
        main->SetStatusText(1, status);
    ui::DoEvents();
}
