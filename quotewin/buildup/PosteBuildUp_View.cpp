// The cursor and the view of the build-up sheet, as far as opening, binding and recalculating a
// sheet need them: the selection, the layout of the view, the task's header and totals, the line
// under the cursor and the line bar's range.
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/basic/Regional.h"
#include "platform/basic/Strings.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "platform/ui/windows/WindowLock.h"
#include "core/ToolStates.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <QCheckBox>
#include <QScopeGuard>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

using namespace BuildUpFields;

// The header panel under the sheet, down to the window's view strip which covers the panel's
// foot, in twips, and the height of one of its rows.
constexpr int kHeaderPanelHeight = 1560;
// 270 twips are 18 pixels, so the five rows laid in the header take 90 of the panel's 104 pixels.
constexpr int kHeaderRowHeight = 270;
constexpr int kTwipsPerPixel = 15;

// The result follows the regional separators, which is why FormattedFigures keeps them beside the
// figures.
QString Amount(double value) {
    return basic::Format(value, QStringLiteral("### ### ### ### ##0.00"));
}

// A widget already placed where it stands is left there. A geometry set again, even unchanged,
// marks the opaque regions of the widget and its parents to be worked out anew, and the layout of
// the view sets some twenty of them at each entry. A widget not yet created or never placed is
// set as before, for Qt then keeps its first move and resize to send when it is shown.
bool StandsAt(const QWidget* w, const QRect& r) {
    return w->testAttribute(Qt::WA_WState_Created) && w->testAttribute(Qt::WA_Moved) &&
           w->testAttribute(Qt::WA_Resized) && w->geometry() == r;
}

void Place(QWidget* w, const QRect& r) {
    if (!StandsAt(w, r))
        w->setGeometry(r);
}

// The widget's present size is used for the comparison, so only its position decides whether it
// moves.
void MoveTo(QWidget* w, const QPoint& p) {
    if (!StandsAt(w, QRect(p, w->size())))
        w->move(p);
}

} // namespace

bool BuildUpFields::InNomenclature(const Poste& window) {
    return window.TheWhereAmIStringValue == QLatin1String("N");
}

// Works out the whole layout in twips without touching a widget; ReEvaluateMinuteSize applies it.
// For a panel 9000 high and 12000 wide, ticked and outside the nomenclature, with a frame of 1560:
// the sheet is 11680 wide and 7100 high, the header starts at 7440, the first bar is 6382 high and
// the description 7430 wide.
PosteBuildUpView::MinuteViewLayout PosteBuildUpView::LayMinuteView(int panelHeight, int panelWidth,
                                                                   int frameHeight, bool ticked,
                                                                   bool nomenclature) {
    MinuteViewLayout l;
    const int H = panelHeight, W = panelWidth;
    l.frameTop = H - 1560;
    l.frameWidth = W - 70;
    // The description never falls under 500 twips: a frame of 4900 would leave 400 and still gives
    // 500.
    l.descriptionWidth = l.frameWidth - 4500 > 500 ? l.frameWidth - 4500 : 500;
    // The narrow fields keep their width on a frame too narrow for them.
    if (l.frameWidth - 8050 > 10)
        l.narrowWidth = l.frameWidth - 8050;
    // Ticked, the sheet gives up the frame's height; unticked, it reaches down almost to the foot
    // of the panel.
    l.frameShown = ticked;
    if (ticked) {
        l.sheetWidth = W - 100 - 220;
        l.sheetHeight = H - 420 - frameHeight + 80;
    } else {
        l.sheetHeight = H - 430 + 20;
    }
    l.barTop = 0;
    // The second bar's 488 twips and a margin of 230 are taken off the sheet's height. As the
    // second bar starts where the first ends, the pair stops 230 twips above the sheet's foot.
    l.bar1Height = l.sheetHeight - 230 - 488;
    l.checkTop = l.sheetHeight - 220 - 5;
    // Both branches set the sheet's width, so it depends on the nomenclature alone: 220 twips are
    // left for the two bars outside it. The check box then stands 25 twips past the sheet's right
    // edge, in the nomenclature 190 twips inside it.
    if (!nomenclature) {
        l.sheetWidth = W - 100 - 220;
        l.barsShown = true;
        l.checkLeft = l.sheetWidth + 35 - 10;
    } else {
        l.sheetWidth = W - 100;
        l.barsShown = false;
        l.checkLeft = l.sheetWidth - 180 - 10;
    }
    l.barLeft = l.sheetWidth;
    l.barWidth = 240;
    l.bar2Top = l.bar1Height;
    return l;
}

// Turns the layout into pixels and places the sheet, its bars, the check box and the header
// labels. Each widget but the grid and the panel may be absent and is then passed over. It can be
// called again at any time, for it starts from the panel's present geometry and not from an
// earlier result.
void PosteBuildUpView::ReEvaluateMinuteSize() {
    QWidget* grid = window_.F1Book1(2);
    QWidget* panel = window_.SSPanel2;
    if (!grid || !panel)
        return;
    LogFailureOf("build-up: the view's layout", [&] {
        const QRect area = panel->geometry();
        // A window without the check box is laid out as if it were ticked, with the header fields
        // shown.
        const bool ticked = !window_.SSCheck1 || window_.SSCheck1->isChecked();
        const MinuteViewLayout t = LayMinuteView(area.height() * kTwipsPerPixel, area.width() * kTwipsPerPixel,
                                                 kHeaderPanelHeight, ticked, InNomenclature(window_));
        // Pixels are cut, not rounded, and a negative length becomes 0, so a very small panel
        // gives empty widgets and no negative sizes.
        const auto px = [](int twips) { return std::max(0, twips / kTwipsPerPixel); };
        // The grid is hidden while it is laid out and afterwards gets back the state it had.
        // isHidden asks about the grid's own flag: a grid whose window is not on screen yet does
        // not count as hidden and is not left hidden by this.
        const bool shown = !grid->isHidden();
        grid->setVisible(false);
        Place(grid, QRect(area.x(), area.y(), px(t.sheetWidth), px(t.sheetHeight)));
        if (auto* control = qobject_cast<ui::SheetControl*>(grid))
            LogFailureOf("build-up: the row headings", [&] {
                control->Book().Display().SetHeadingSizes(-1, 750);
                // The control's own vertical bar is switched the opposite way to the window's two
                // bars, so that one or the other serves the sheet.
                control->Display().SetShowVScrollBar(t.barsShown ? 0 : 1);
            });
        for (QScrollBar* bar : {window_.VScroll1, window_.VScroll2})
            if (bar)
                bar->setVisible(t.barsShown);
        if (window_.VScroll1)
            Place(window_.VScroll1,
                  QRect(area.x() + px(t.barLeft), area.y() + px(t.barTop), px(t.barWidth), px(t.bar1Height)));
        if (window_.VScroll2)
            Place(window_.VScroll2, QRect(area.x() + px(t.barLeft), area.y() + px(t.bar2Top), px(t.barWidth), px(488)));
        if (window_.SSCheck1) {
            MoveTo(window_.SSCheck1, QPoint(area.x() + px(t.checkLeft), area.y() + px(t.checkTop)));
            // Shown, and so created: the raise that puts it above the sheet comes last below.
            window_.SSCheck1->setVisible(true);
        }
        // The header under the sheet: the captions of the totals and their values, then the
        // captions of the task and its figures, then the fields of the line under the cursor.
        const int rowHeight = kHeaderRowHeight / kTwipsPerPixel;
        const int top = px(t.frameTop);
        const int width = px(t.frameWidth);
        // Five rows, 0 to 4. With the header starting at 7440 twips, row 0 lies at pixel 496 and
        // row 4 at 568.
        const auto row = [&](int index) { return top + index * rowHeight; };
        if (window_.Info[0])
            Place(window_.Info[0], QRect(0, row(0), width, rowHeight));
        // A fifth of the width, and at least one pixel so that no label gets an empty column.
        const int column = std::max(1, width / 5);
        // Label numbers in the order of the columns: the quantity (4) comes first, then the
        // supplies, the hours, the labour and the cost total.
        const std::array<int, 5> totals = {4, 0, 1, 2, 3};
        for (size_t i = 0; i < totals.size(); ++i)
            if (ui::Label* l = window_.ShowTotal[size_t(totals[i])])
                Place(l, QRect(int(i) * column, row(1), column, rowHeight));
        if (window_.Info[1])
            Place(window_.Info[1], QRect(0, row(2), width, rowHeight));
        const std::array<ui::Label*, 4> task = {window_.ShowTotal[5], window_.ShowTotal[6], window_.Label8,
                                                window_.TheUserLabel};
        // The fourth label takes the rest of the row, which also absorbs the pixels lost in the
        // division: on a width of 795 the columns are 159 wide and the last label 318.
        for (size_t i = 0; i < task.size(); ++i)
            if (task[i])
                Place(task[i], QRect(int(i) * column, row(3), i == 3 ? width - 3 * column : column, rowHeight));
        // The line's fields: the description takes what the others leave.
        int x = 0;
        // Label numbers from left to right, each placed where the one before it ended:
        // description, family, supplier, user field, reference, time kind, line number. There is
        // no label 6 in the row.
        for (size_t i : {size_t(4), size_t(1), size_t(2), size_t(3), size_t(0), size_t(5), size_t(7)}) {
            ui::Label* l = window_.ShowInfo1[i];
            if (!l)
                continue;
            int w = i == 4 ? px(t.descriptionWidth) : std::max(1, column / 2);
            // The width is limited to what remains of the frame, with at least one pixel. On a
            // frame of 795 pixels the first four fields end at 732, so the reference gets 63 and
            // not its 258.
            if ((i == 0 || i == 5 || i == 7) && t.narrowWidth)
                w = std::min(px(*t.narrowWidth), std::max(1, width - x));
            Place(l, QRect(x, row(4), w, rowHeight));
            // Only these fields follow the check box. They are placed even when hidden, so ticking
            // it finds them in position.
            l->setVisible(t.frameShown);
            x += w;
        }
        if (window_.Label8)
            window_.Label8->SetCaption(T("Utilisateur autorisé"));
        // Comes after the label was placed and has the last word on its width: on a wide frame it
        // stops at 666 pixels instead of filling the row.
        if (window_.TheUserLabel)
            window_.TheUserLabel->setFixedWidth(std::min(px(10000), std::max(1, width - 3 * column)));
        // Each value in the middle of its column, under its caption.
        for (ui::Label* l : window_.ShowTotal)
            if (l) {
                l->SetForeColor(Qt::black);
                l->setAlignment(Qt::AlignCenter);
            }
        for (ui::Label* l : window_.ShowInfo1)
            if (l)
                l->SetForeColor(Qt::black);
        for (ui::Label* l : {window_.Label8, window_.TheUserLabel})
            if (l)
                l->setAlignment(Qt::AlignCenter);
        if (window_.TheUserLabel)
            window_.TheUserLabel->SetForeColor(Qt::black);
        // The stacking order is made here from bottom to top: the bars, then the grid, then the
        // check box, which overlaps the sheet in the nomenclature and would be covered if raised
        // earlier.
        for (QScrollBar* bar : {window_.VScroll1, window_.VScroll2})
            if (bar)
                bar->raise();
        MoveTo(grid, area.topLeft());
        grid->raise();
        grid->setVisible(shown);
        if (window_.SSCheck1)
            window_.SSCheck1->raise();
    });
}

template <size_t N>
bool PosteBuildUpView::FormattedFigures<N>::Holds(const std::array<double, N>& now) const {
    // The kept texts hold only while both the figures and the regional separators are those they
    // were formatted with. The figures are compared byte by byte, so 0.0 and -0.0 count as
    // different and a NaN with the same bits as equal to itself.
    const basic::RegionalSettings& r = basic::Regional();
    return kept && r.decimalSeparator == decimal && r.thousandsSeparator == thousands &&
           std::memcmp(figures.data(), now.data(), sizeof(double) * N) == 0;
}

template <size_t N>
void PosteBuildUpView::FormattedFigures<N>::Keep(const std::array<double, N>& now) {
    // Notes what the texts were made from, not the texts themselves: the caller must fill them for
    // the same figures, or Holds would later vouch for stale ones.
    const basic::RegionalSettings& r = basic::Regional();
    figures = now;
    decimal = r.decimalSeparator;
    thousands = r.thousandsSeparator;
    kept = true;
}

// Shows the record the cursor stands on and does not move it, so the caller must have found the
// task first.
void PosteBuildUp::ShowTaskHeader(db::Recordset& task) {
    auto& shown = View().TaskQuantitiesShown;
    const std::array<double, 2> quantities = {NumberOf(task.Fields(L("WPRQuantity"))),
                                              NumberOf(task.Fields(L("WPRInternalQuantity")))};
    if (!shown.Holds(quantities)) {
        for (size_t i = 0; i < quantities.size(); ++i)
            shown.texts[i] = basic::Format(quantities[i], QStringLiteral("0.00"));
        shown.Keep(quantities);
    }
    // Set even when the text was kept, because ShowMinuteTotals writes other values into labels 4
    // and 5 in the nomenclature.
    if (window_.ShowTotal[4])
        window_.ShowTotal[4]->SetCaption(shown.texts[0]);
    if (window_.ShowTotal[5])
        window_.ShowTotal[5]->SetCaption(shown.texts[1]);
    // A null counts as not by total and shows the unit caption.
    const QVariant byTotal = task.Fields(L("WPRByTotal")).Value();
    if (window_.ShowTotal[6])
        window_.ShowTotal[6]->SetCaption(!byTotal.isNull() && byTotal.toBool() ? T("Total") : T("Unitaire"));
    if (ui::Label* user = window_.TheUserLabel) {
        // A task whose owner is empty or blank belongs to everyone, and is shown in black.
        const QString owner = basic::Trim(TextOf(task.Fields(L("TheTaskOwner"))));
        if (owner.isEmpty()) {
            user->SetCaption(T("Tous"));
            user->SetForeColor(Qt::black);
        } else {
            user->SetCaption(owner);
            // Only the owner is put in capitals, so the name in the state must be in capitals
            // already for the red to appear.
            user->SetForeColor(owner.toUpper() == state_.TheGlobalSharingUSER ? Qt::red : Qt::black);
        }
    }
}

// Brings the window in line with the task of the sheet: finds its record, then fills the header,
// the forced mode, the tree and the totals from it. The order matters, as the later steps read the
// record the first one found and the tree uses the position the header step read. Each step logs
// its own failure, so one that fails does not keep the next from running.
void PosteBuildUpView::EmulateMinuteForm_Activate() {
    const QuotationSlot* slot = window_.OwnSlot();
    if (!slot || slot->QuotationFilePaths.isEmpty())
        return;
    // While the application quits the windows are disabled and nothing is read any more.
    if (state_.Quitting) {
        ForMainOnly::EnableAllWindows(false);
        return;
    }
    const db::RecordsetPtr& tasks = state_.WPRCloneRecordset;
    if (!tasks)
        return;
    LogFailureOf("build-up: the task of the sheet", [&] {
        const QString key = TextOf(buildUp_.MRecordset->Fields(TaskIndex));
        // The index must be chosen before the seeks below, which search by its key.
        tasks->SetIndex(L("MasterIndex"));
        // Both ends are tested before the field is read, since there is no record to read beyond
        // them.
        const auto found = [&] { return !tasks->EOF_() && !tasks->BOF() && TextOf(tasks->Fields(L("WPRIndex"))) == key; };
        // The opening of the sheet usually leaves the cursor on the task already.
        if (found())
            return;
        // The seek lands on the first entry at or after the key, which need not be the task
        // itself. The search goes back from there to the start, and if that fails, seeks again and
        // goes forward to the end.
        tasks->Seek(QStringLiteral(">="), key, 0);
        while (!found() && !tasks->BOF())
            tasks->MovePrevious();
        if (!found()) {
            tasks->Seek(QStringLiteral(">="), key, 0);
            while (!tasks->NoMatch() && !found() && !tasks->EOF_())
                tasks->MoveNext();
            // With no match either way the cursor is brought back near the key instead of staying
            // at the end of the records.
            if (!found())
                tasks->Seek(QStringLiteral(">="), key, 0);
        }
    });
    LogFailureOf("build-up: the task's header", [&] {
        SharedRelativeBoxPosition = tasks->Fields(L("WPRPosOnScreen")).asInt();
        buildUp_.ShowTaskHeader(*tasks);
    });
    // Cleared first, so a null or a failed read leaves the mode off and not as the previous task
    // had it.
    TaskForcedMode = false;
    LogFailureOf("build-up: the task's forced mode", [&] {
        const QVariant forced = tasks->Fields(L("WPRForcedMode")).Value();
        TaskForcedMode = !forced.isNull() && forced.toBool();
    });
    LogFailureOf("build-up: the task in the tree", [&] {
        ui::TreeView& tree = *window_.Tree().CatalogTree;
        // The position was read with the header above; if that read failed, this is still the node
        // of the earlier one.
        const QString node = PosteTree::NodeKey(SharedRelativeBoxPosition);
        if (tree.Exists(node)) {
            // Selecting the node selected already would only scroll to it, as the line below does.
            if (tree.SelectedItem() != node)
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
    // Windows are enabled before pending events are handled, and the focus is given last, so that
    // those events cannot take it away again.
    ForMainOnly::EnableAllWindows(true);
    ui::DoEvents();
    window_.GiveFocusTOActiveControl();
}

// Fills the header labels in one of two ways: the task's totals outside the nomenclature, the
// figures of the cursor's row inside it. The line's fields are then filled for both, and the timer
// is started for the attributes. It reads sheet and members only, so they must be up to date
// before the call.
void PosteBuildUpView::ShowMinuteTotals() {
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
        if (buildUp_.MinuteInErrorCalc) {
            // The kept texts are dropped with the error, so the first good calculation after it
            // formats its totals anew.
            totalsShown_.kept = false;
            for (size_t i = 0; i <= 3; ++i)
                show(i, T("Recalcul requis !"), Qt::red);
        } else {
            // The position in this array is also the label's number, so the order here must match
            // the labels 0 to 3.
            const std::array<double, 4> totals = {buildUp_.PxTotalFo, buildUp_.NbHrsTotal, buildUp_.PxTotalMo,
                                                  buildUp_.PRtotal};
            if (!totalsShown_.Holds(totals)) {
                for (size_t i = 0; i < totals.size(); ++i)
                    totalsShown_.texts[i] = Amount(totals[i]);
                totalsShown_.Keep(totals);
            }
            // Figure 1 is a number of hours and gets its own unit; the other three are amounts in
            // the main currency.
            for (size_t i = 0; i < totals.size(); ++i)
                show(i, totalsShown_.texts[i] + (i == 1 ? T(" HRS") : money), Qt::black);
        }
    } else {
        LogFailureOf("build-up: the line's figures", [&] {
            const sheet::Workbook& book = buildUp_.Book();
            const int row = book.Row();
            const auto cell = [&](Field f) {
                const int c = buildUp_.GetTheColFromField(f);
                // A field without a column in the sheet gives an empty text, not an error.
                return c > 0 ? book.TextSRC(1, row, c) : QString();
            };
            // The cell holds more than the code, so its last three characters are taken: a text
            // ending in USD shows USD. Empty or 0 means no currency was chosen, and the main one
            // is shown.
            const QString currency = cell(LocalDouble);
            show(0, cell(PricePerUnit) + QLatin1Char(' ') +
                        (!currency.isEmpty() && currency != QLatin1String("0") ? currency.right(3) : window_.MasterMoney),
                 Qt::black);
            show(1, cell(TimePerUnit) + QLatin1Char(' ') + cell(TimeUnit).toUpper(), Qt::black);
            // No blank is added here because money already starts with one.
            show(2, cell(TotalSupply) + money, Qt::black);
            show(3, cell(TotalTime) + QLatin1Char(' ') + T("HEURE"), Qt::black);
            show(4, cell(Quantity), Qt::black);
            // Without a unit column the label keeps what it showed before, where the cells above
            // would come out empty.
            if (buildUp_.GetTheColFromField(Unit) > 0)
                show(5, cell(Unit), Qt::black);
            if (window_.ShowTotal[5])
                window_.ShowTotal[5]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        });
    }
    // The fields of the line under the cursor, in both views.
    LogFailureOf("build-up: the line's fields", [&] {
        const sheet::Workbook& book = buildUp_.Book();
        const int row = book.Row();
        const auto cell = [&](Field f) {
            const int c = buildUp_.GetTheColFromField(f);
            return c > 0 ? book.TextSRC(1, row, c) : QString();
        };
        // Pairs of label number and field. Label 7 is not among them: it takes the line number or
        // the debug notice below.
        const std::array<std::pair<size_t, Field>, 6> fields = {
            {{0, Reference}, {1, Familly}, {2, Supplier}, {3, UserDefinedField}, {4, Description}, {5, TimeKind}}};
        for (const auto& [i, f] : fields)
            if (ui::Label* l = window_.ShowInfo1[i]) {
                const QString text = cell(f);
                // A line without a time kind holds 0 in its cell, as StoreMinuteEntry writes it,
                // and is shown as blank.
                l->SetCaption(f == TimeKind && text == QLatin1String("0") ? QString() : text);
            }
        if (ui::Label* l = window_.ShowInfo1[7]) {
            if (buildUp_.ShowAllLinesDebug) {
                l->SetCaption(T("DEBUG MODE ACTIVATED"));
                l->SetForeColor(Qt::red);
            } else {
                l->SetCaption(book.TextSRC(1, row, PosteBuildUp::LineColumn));
                l->SetForeColor(Qt::black);
            }
        }
    });
    // The font tools are not set here but when the timer fires, in Timer1_Timer.
    if (window_.Timer1)
        window_.Timer1->SetEnabled(true);
}

// Shows the line's italic, bold and underline attributes on the tools. It switches its timer off
// first, so it runs once for each time ShowMinuteTotals starts it.
void PosteBuildUpView::Timer1_Timer() {
    if (window_.Timer1)
        window_.Timer1->SetEnabled(false);
    QString attributes;
    LogFailureOf("build-up: the line's attributes", [&] {
        // This leaves the lambda only: the attributes stay empty and the tools are still set
        // below, all released.
        if (!buildUp_.MRecordset || buildUp_.MRecordset->EOF_() || buildUp_.MRecordset->BOF())
            return;
        try {
            attributes = TextOf(buildUp_.MRecordset->Fields(FreeField));
        } catch (const basic::Error& e) {
            // A cursor that a seek left on no line (the cursor row holds none yet) has no
            // attributes: the tools show released, which is no failure.
            if (e.Number() != db::err::NoCurrentRecord)
                throw;
        }
    });
    // Exactly ten characters, filled with blanks or cut, so positions 4 to 6 can be read even from
    // an empty field. With four blanks and an X, italic is pressed and the other two are released.
    attributes = attributes.leftJustified(10, QLatin1Char(' '), true);
    ui::ToolRegistry* bars = Poste::MainTools();
    if (!bars)
        return;
    // Setting the tools' states must not run their commands.
    ToolEventsEnabled = false;
    const auto enabled = qScopeGuard([] { ToolEventsEnabled = true; });
    {
        // The inner block ends the life of tools before the guard above runs, so anything it does
        // on being destroyed still happens with the tool events off.
        core::ToolStates tools(*bars);
        if (LongOperationRunning)
            tools.LeaveRepaintOff();
        const std::array<std::pair<const char*, int>, 3> fonts = {
            {{"ID_Italic_Minutes", 4}, {"ID_Bold_Minutes", 5}, {"ID_Underline_Minutes", 6}}};
        for (const auto& [id, at] : fonts)
            if (tools.Tool(L(id)))
                tools.SetState(L(id), attributes.at(at) == QLatin1Char('X') ? 1 : 0);
    }
}

// Lays the view out again for the new state of the box. Unticking also leaves the debug view, and
// the flag must be cleared before the recalculation, which is there to show the sheet without it.
void PosteBuildUpView::SSCheck1_Click(int value) {
    ReEvaluateMinuteSize();
    if (value == 0 && buildUp_.ShowAllLinesDebug) {
        buildUp_.ShowAllLinesDebug = false;
        buildUp_.MinuteRecalcTask();
        window_.GiveFocusTOActiveControl();
    }
    ui::SetBusyCursor(false);
}

// A right click on the ticked box switches the view of all lines on or off. Switching on asks
// first, with No as the default answer; switching off does not.
void PosteBuildUpView::SSCheck1_MouseDown(int button) {
    const bool ticked = !window_.SSCheck1 || window_.SSCheck1->isChecked();
    if (button == 2 && ticked) {
        if (state_.ThereAreRowInColsShown) {
            if (buildUp_.ShowAllLinesDebug) {
                buildUp_.ShowAllLinesDebug = false;
            } else if (ui::MsgBox(T("Activer le mode 'Visualisation de toutes les lignes' pour debugging ?"),
                                  ui::vbYesNo | ui::vbDefaultButton2 | ui::vbQuestion,
                                  T("Debug ?")) == ui::vbYes) {
                buildUp_.ShowAllLinesDebug = true;
            }
            // Runs after either answer, so a No recalculates the task as well.
            buildUp_.MinuteRecalcTask();
            window_.GiveFocusTOActiveControl();
        } else {
            buildUp_.ShowAllLinesDebug = false;
        }
    }
    // Applies to any button and to an unticked box too: without such rows in the columns the debug
    // view cannot stay on.
    if (!state_.ThereAreRowInColsShown)
        buildUp_.ShowAllLinesDebug = false;
    ui::SetBusyCursor(false);
}
