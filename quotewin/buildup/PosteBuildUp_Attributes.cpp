// The attributes of the build-up lines: the styles of their descriptions, the highlighter's
// colours, the print groups made and undone, and the painting of the rows from the attributes.
// Every command writes the attribute text back as ten characters; a line that could not be read or
// written is left as it was, and the command says how many lines that were.
#include "quotewin/buildup/LineAttributes.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/buildup/PosteBuildUpCommands.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/Globals.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotewin/Log.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/shell/Poste.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <optional>
#include <vector>

namespace {

using namespace BuildUpFields;
namespace A = LineAttributes;

// The attribute text of the record changed and written back; false, logged, when the record could
// not be read or written.
bool ChangeAttributes(db::Recordset& rs, const std::function<void(QString&)>& change,
                      bool clearRatio = false) {
    // The record must already be on the line to change. The inner try lets an unreadable text
    // count as empty, while a failure of the write itself reaches the outer catch and returns
    // false.
    try {
        QVariant stored;
        try {
            stored = rs.Fields(FreeField).Value();
        } catch (const basic::Error& e) {
            // An unreadable text is written as new.
            qCDebug(lcQuotewin) << "build-up: a line's attributes were not read:" << e.what();
        }
        // Read gives change a text with fixed places to write into, so a callback may assign by
        // position without checking the length. This is done before Edit, so nothing is open yet
        // if it fails.
        QString text = A::Read(stored);
        change(text);
        rs.Edit();
        rs.Fields(FreeField) = text;
        // Cleared in the same update as the attributes, so the two fields cannot end up out of
        // step.
        if (clearRatio)
            rs.Fields(EncodingFreeTextField) = QString();
        rs.Update();
        return true;
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "build-up: a line's attributes were not changed:" << e.what();
        // A write that failed halfway leaves the record in edit. It is cancelled here so that the
        // caller can move the recordset on to the next line, and a failure of the cancel is itself
        // only logged.
        LogFailureOf("build-up: the line's edit closed", [&] {
            if (rs.EditMode() != db::dbEditNone)
                rs.CancelUpdate();
        });
        return false;
    }
}

// What a command could not change, told once at its end.
void TellUnchanged(int lines) {
    // Nothing is shown when every line was written, so callers may call this without testing the
    // count.
    if (lines > 0)
        ui::MsgBox(T("Les attributs de ") + QString::number(lines) + T(" ligne(s) n'ont pas pu être modifiés."),
                   ui::vbExclamation, QString());
}

// The styles of the description: 1 on, 0 off, anything else as it is.
void SetStyles(QString& text, int italic, int bold, int underline) {
    // For the values 1, -1 and 0, italic is set, bold keeps what the line had and underline is
    // blanked. This lets a command change one style over lines whose other styles differ.
    const std::pair<int, int> styles[] = {
        {A::ItalicPlace, italic}, {A::BoldPlace, bold}, {A::UnderlinePlace, underline}};
    for (const auto& [place, value] : styles)
        if (value == 1)
            text[place] = A::StyleOn;
        else if (value == 0)
            text[place] = QLatin1Char(' ');
}

// A cell's text as stored: a text cell needs no number format to show it, and a painting of
// thousands of rows reads two of them a row.
QString StoredText(const sheet::Workbook& book, int row, int col) {
    // Numbers and other kinds of cell still go through TextSRC, because their text depends on the
    // number format; text and empty cells skip it.
    const sheet::CellValue v = book.ValueSRC(1, row, col);
    if (v.kind == sheet::CellKind::Text)
        return v.text;
    return v.kind == sheet::CellKind::Empty ? QString() : book.TextSRC(1, row, col);
}

// The first and last rows of the selection, in order.
std::pair<int32_t, int32_t> SelectedRows(const sheet::Workbook& book) {
    // Only the first range counts. Without a selection the cursor's row stands for both ends, and
    // a range stored from bottom to top is put in order.
    const std::vector<sheet::Range>& selection = book.Selections().Selection();
    if (selection.empty())
        return {book.Row(), book.Row()};
    return {std::min(selection.front().row1, selection.front().row2),
            std::max(selection.front().row1, selection.front().row2)};
}

} // namespace

// Changes the records first and repaints from them afterwards. It works on one line, or on a span
// walked with the clone so that the main recordset stays on the cursor's line.
void PosteBuildUpCommands::MinuteSetFont(int italic, int bold, int underline) {
    state_.Journal(QStringLiteral("MinuteSetFont(%1,%2,%3)").arg(italic).arg(bold).arg(underline));
    ui::ToolRegistry* bars = Poste::MainTools();
    // A disabled erase tool is taken as the sign that a cell is being edited. If the toolbars or
    // the tool cannot be found, the command goes ahead.
    if (const ui::Tool* erase = bars ? bars->Find(L("ID_Effacer")) : nullptr; erase && !erase->Enabled()) {
        ui::MsgBox(T("Sortez du mode édition pour employer cette fonction SVP !"), ui::vbExclamation, QString());
        window_.GiveFocusTOActiveControl();
        return;
    }
    sheet::Workbook& book = buildUp_.Book();
    // These are sheet rows and serve the repainting. The records are chosen by SelectedFirstLine
    // and SelectedLastLine, which are line numbers of the task.
    auto [firstRow, lastRow] = SelectedRows(book);
    if (!buildUp_.Cursor().SetTheMinuteRecordset()) {
        buildUp_.Cursor().AdjustMinuteSelection();
        window_.GiveFocusTOActiveControl();
        return;
    }
    buildUp_.Cursor().AdjustMinuteSelection();
    const auto styled = [&](QString& text) { SetStyles(text, italic, bold, underline); };
    int unchanged = 0;
    // A zero at either end means that no span of lines is selected, so the change goes to the line
    // under the cursor.
    if (buildUp_.SelectedFirstLine == 0 || buildUp_.SelectedLastLine == 0) {
        if (!ChangeAttributes(*buildUp_.MRecordset, styled))
            ++unchanged;
        // An edit still open in the grid is finished here, before the cell's format is painted
        // again below.
        LogFailureOf("build-up: the cell's edit ended", [&] {
            if (auto* grid = qobject_cast<ui::SheetControl*>(window_.F1Book1(2)); grid && grid->Editing().EditInProgress())
                grid->Editing().FinishCellEdit();
        });
    } else {
        db::Recordset& clone = *buildUp_.MCloneRecordset;
        ui::BusyCursor hourglass;
        const int32_t first = std::min(buildUp_.SelectedFirstLine, buildUp_.SelectedLastLine);
        const int32_t last = std::max(buildUp_.SelectedFirstLine, buildUp_.SelectedLastLine);
        const QString& task = state_.TaskCurrentlyOpen;
        LogFailureOf("build-up: the selected lines' styles", [&] {
            // The clone is placed from the main cursor, then sought to the first line and read in
            // index order. The walk stops at another task or past the last line, so gaps in the
            // numbering do no harm: for 3 to 6 with 5 absent it changes 3, 4 and 6.
            clone.SetBookmark(buildUp_.MRecordset->Bookmark());
            clone.Seek(QStringLiteral("="), task, first);
            for (bool found = !clone.NoMatch(); found && !clone.EOF_(); clone.MoveNext()) {
                if (TextOf(clone.Fields(TaskIndex)) != task || clone.Fields(LineNumber).asInt() > last)
                    break;
                if (!ChangeAttributes(clone, styled))
                    ++unchanged;
            }
        });
    }
    // Has to follow the writes, since a refresh reads the attributes from the database and not
    // from the cells.
    buildUp_.DisplayAttribs(firstRow, lastRow, true);
    // The timer makes the font tools follow the line under the cursor, whose styles have just
    // changed.
    if (window_.Timer1)
        window_.Timer1->SetEnabled(true);
    // Told after the repaint, so the user sees the result behind the message.
    TellUnchanged(unchanged);
    window_.GiveFocusTOActiveControl();
}

// Sends the command to the view shown: "A" and "B" go to the bill, "M" is handled here, and any
// other view just beeps. The highlighter is one letter in the attribute text, so choosing a colour
// replaces the one before.
void PosteBuildUpCommands::SetStabilo(int color, int pointer) {
    state_.Journal(QStringLiteral("SetStabilo(%1,%2)").arg(color).arg(pointer));
    const QString& view = window_.TheWhereAmIStringValue;
    if (view == QLatin1String("A") || view == QLatin1String("B")) {
        window_.Bill().SetStabilo(color, pointer);
        return;
    }
    if (view != QLatin1String("M")) {
        ui::Beep();
        return;
    }
    buildUp_.Cursor().AdjustMinuteSelection();
    if (!buildUp_.Cursor().SetTheMinuteRecordset()) {
        window_.GiveFocusTOActiveControl();
        return;
    }
    sheet::Workbook& book = buildUp_.Book();
    auto [firstRow, lastRow] = SelectedRows(book);
    // Line zero takes no colour. The test comes after the recordset has been placed, as it asks
    // about the line that was found.
    if (buildUp_.Cursor().OnLineZero()) {
        ui::Beep();
        window_.GiveFocusTOActiveControl();
        return;
    }
    const QChar letter = A::LetterOfCode(color);
    const auto marked = [letter](QString& text) { text[A::HighlighterPlace] = letter; };
    db::Recordset& clone = *buildUp_.MCloneRecordset;
    int unchanged = 0;
    // Serves both branches: it is the line to change when no span is selected, and the place to
    // return to when one is.
    LogFailureOf("build-up: the clone on the cursor's line", [&] { clone.SetBookmark(buildUp_.MRecordset->Bookmark()); });
    if (buildUp_.SelectedFirstLine > 0 && buildUp_.SelectedLastLine > 0) {
        const int32_t first = std::min(buildUp_.SelectedFirstLine, buildUp_.SelectedLastLine);
        const int32_t last = std::max(buildUp_.SelectedFirstLine, buildUp_.SelectedLastLine);
        const QString& task = state_.TaskCurrentlyOpen;
        // Stays empty if the clone's line could not be read, and the return below is then skipped.
        std::optional<int32_t> kept;
        LogFailureOf("build-up: the clone's line", [&] { kept = clone.Fields(LineNumber).asInt(); });
        ui::BusyCursor hourglass;
        // Each number is sought by itself, so one bad line does not stop the rest. For 3 to 6 with
        // 5 absent, three lines are coloured and one is counted as unchanged.
        for (int32_t line = first; line <= last; ++line) {
            bool done = false;
            LogFailureOf("build-up: a selected line's colour", [&] {
                clone.Seek(QStringLiteral("="), task, line);
                // done becomes true only for a line found and written; an exception on the way
                // leaves it false, and the line is counted.
                done = !clone.NoMatch() && ChangeAttributes(clone, marked);
            });
            if (!done)
                ++unchanged;
        }
        if (kept)
            LogFailureOf("build-up: the clone back", [&] { clone.Seek(QStringLiteral("="), task, *kept); });
    } else if (!ChangeAttributes(clone, marked)) {
        ++unchanged;
    }
    buildUp_.DisplayAttribs(firstRow, lastRow, true);
    TellUnchanged(unchanged);
    window_.GiveFocusTOActiveControl();
}

// The first line of a group carries one mark and the following lines another. Grouping 4 to 6
// marks 4 as first and 5 and 6 as following. Taking 4 and 5 out of a group 4 to 7 blanks them and
// makes 6 the new first line, so the rest remains a proper group.
void PosteBuildUpCommands::GroupLinesForPrint(bool group) {
    if (!buildUp_.Cursor().SetTheMinuteRecordset()) {
        buildUp_.Cursor().AdjustMinuteSelection();
        return;
    }
    sheet::Workbook& book = buildUp_.Book();
    // Plain variables, not a structured binding: the lambda below moves the last row.
    const std::pair<int32_t, int32_t> selected = SelectedRows(book);
    int32_t firstRow = selected.first;
    int32_t lastRow = selected.second;
    buildUp_.Cursor().AdjustMinuteSelection();
    if (buildUp_.SelectedFirstLine == 0 || buildUp_.SelectedLastLine == 0) {
        ui::MsgBox(T("Cette fonction ne peut être appliquée qu'a une sélection de lignes !"), ui::vbExclamation,
                   QString());
        return;
    }
    const QChar mark = group ? A::InGroup : QLatin1Char(' ');
    // Set before the writes, so the quotation counts as changed even if some of the lines then
    // fail.
    window_.SetNeedToSave();
    window_.SetNeedEnvirRefresh(true);
    db::Recordset& clone = *buildUp_.MCloneRecordset;
    const int32_t first = std::min(buildUp_.SelectedFirstLine, buildUp_.SelectedLastLine);
    const int32_t last = std::max(buildUp_.SelectedFirstLine, buildUp_.SelectedLastLine);
    const QString& task = state_.TaskCurrentlyOpen;
    int unchanged = 0;
    {
        ui::BusyCursor hourglass;
        QString bookmark;
        // Kept in a variable because it is needed twice: to place the clone now and to put it back
        // after the walk.
        LogFailureOf("build-up: the line cursor's place", [&] { bookmark = buildUp_.MRecordset->Bookmark(); });
        LogFailureOf("build-up: the selected lines' group", [&] {
            clone.SetBookmark(bookmark);
            clone.Seek(QStringLiteral("="), task, first);
            for (bool found = !clone.NoMatch(); found && !clone.EOF_(); clone.MoveNext()) {
                const int32_t line = clone.Fields(LineNumber).asInt();
                if (TextOf(clone.Fields(TaskIndex)) != task || line > last)
                    break;
                // First is recognised by its line number, so the special mark goes to the lowest
                // line of the span, whichever way the user selected it.
                const QChar c = group && line == first ? A::FirstOfGroup : mark;
                if (!ChangeAttributes(clone, [c](QString& text) { text[A::GroupPlace] = c; }, true))
                    ++unchanged;
            }
            // What is left of a group after the lines taken out of it starts with a first line.
            buildUp_.GetLastLineOfTask();
            // The line after the span needs care only when lines are taken out of a group and the
            // task has such a line. LastLineOfTask is brought up to date just above for this test.
            if (!group && buildUp_.LastLineOfTask >= last + 1) {
                clone.Seek(QStringLiteral("="), task, last + 1);
                // Only a following line is promoted. A line that already starts a group, or
                // belongs to none, keeps its mark.
                if (!clone.NoMatch() && A::GroupMark(A::Read(clone.Fields(FreeField).Value())) == A::InGroup) {
                    if (!ChangeAttributes(clone, [](QString& text) { text[A::GroupPlace] = A::FirstOfGroup; }, true))
                        ++unchanged;
                    // Its row shows it as the first line now.
                    for (int r = lastRow + 1; r <= book.LastUsedRow() && IsKey(book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn)); ++r)
                        if (book.NumberSRC(1, r, PosteBuildUp::LineColumn) == last + 1) {
                            // The range to repaint grows to the promoted line's row. The search
                            // runs down from the selection and gives up at the first row without a
                            // task key; if the row is not found, the range stays as selected.
                            lastRow = r;
                            break;
                        }
                }
            }
        });
        LogFailureOf("build-up: the clone back", [&] {
            // The bookmark is empty if it could not be read earlier, and the clone then stays
            // where the walk left it.
            if (!bookmark.isEmpty())
                clone.SetBookmark(bookmark);
        });
    }
    ForMainOnly::SetGlobalPVIsWrong(-1);
    buildUp_.DisplayAttribs(firstRow, lastRow, true);
    book.SetRepaint(true);
    TellUnchanged(unchanged);
}

// Works in two ways. With refresh, after a command, it reads the records again, sets styles and
// fill exactly and corrects heights and folded rows. Without it, while rows are being laid, it
// trusts the attribute cells and only adds. Both bounds are references, and a reversed pair comes
// back to the caller in order.
void PosteBuildUp::DisplayAttribs(int32_t& firstRow, int32_t& lastRow, bool refresh) {
    sheet::Workbook& book = Book();
    std::optional<ViewKept> kept;
    // Made for a refresh alone and held until the function returns, so it spans the painting and
    // the changes of row height.
    if (refresh)
        kept.emplace(book);
    if (firstRow > lastRow)
        std::swap(firstRow, lastRow);
    const int attrCol = GetTheColFromField(FreeField);
    const int descCol = ThePositionOfDescro;
    // Without the attribute or the description column there is nothing to read or to paint, so the
    // sheet is left untouched.
    if (firstRow < 1 || lastRow > sheet::kMaxRows || attrCol <= 0 || descCol <= 0)
        return;
    const bool nomenclature = InNomenclature(window_);
    const int sellingCol = GetTheColFromField(LineSellingPrice);
    // May be null, in which case a row with a selling price gets no colour of its own.
    const A::Highlighter* sellingHighlight = A::OfSellingPriceOption(window_.SurlinedPVLines);
    // A command's call reads the attributes from the lines first: those of each task of the range
    // in one read.
    struct Lines {
        QString task;
        int32_t first = 0, last = 0;
        std::vector<QString> text;
        std::vector<bool> found;
    };
    std::vector<Lines> tasks;
    // What a command's call reads of each row, in one visit of the row: its line, its attribute
    // cell, whether it shows a selling price and its description's styles and fill.
    struct Seen {
        int task = -1; // the task's place in `tasks`
        int32_t line = 0;
        QString cell;
        bool sold = false, italic = false, bold = false, underline = false, folded = false;
        int8_t pattern = 0;
        sheet::Color fill;
    };
    const auto formatOf = [&](int row, Seen& r) {
        const sheet::CellFormat& f = book.Formats().FormatSRC(1, row, descCol);
        r.italic = f.font.italic;
        r.bold = f.font.bold;
        r.underline = f.font.underline;
        r.pattern = f.fill.pattern;
        r.fill = f.fill.foreground;
    };
    std::vector<Seen> seen;
    if (refresh) {
        seen.resize(size_t(lastRow - firstRow + 1));
        // Place in tasks of the last row that had a task key, -1 before the first one; the search
        // through the list is thus needed only when the task changes.
        int t = -1;
        for (int row = firstRow; row <= lastRow; ++row) {
            Seen& r = seen[size_t(row - firstRow)];
            r.cell = StoredText(book, row, attrCol);
            r.sold = sellingHighlight && sellingCol > 0 && book.NumberSRC(1, row, sellingCol) != 0;
            formatOf(row, r);
            // Noted before anything is painted, because fitting the heights later can bring a
            // folded row back into view.
            r.folded = state_.ThereAreRowInColsShown && StoredText(book, row, TheMarkerCol) == QLatin1String("H");
            const QString key = StoredText(book, row, TaskKeyColumn);
            // A row without a task key keeps task -1 and is painted from its own attribute cell.
            if (!IsKey(key))
                continue;
            const int32_t line = int32_t(book.NumberSRC(1, row, LineColumn));
            // Rows follow their task: the row before's task is looked at first.
            if (t < 0 || tasks[size_t(t)].task != key) {
                t = 0;
                while (size_t(t) < tasks.size() && tasks[size_t(t)].task != key)
                    ++t;
                if (size_t(t) == tasks.size())
                    tasks.push_back({key, line, line, {}, {}});
            }
            tasks[size_t(t)].first = std::min(tasks[size_t(t)].first, line);
            tasks[size_t(t)].last = std::max(tasks[size_t(t)].last, line);
            r.task = t;
            r.line = line;
        }
        for (Lines& l : tasks)
            LogFailureOf("build-up: the lines' attributes", [&] {
                l.text.resize(size_t(l.last - l.first + 1));
                l.found.assign(l.text.size(), false);
                state_.MinuteObjectDatabase->ReadRows(
                    L("SELECT LineNumber, FreeField FROM Minute WHERE TaskIndex = ? AND LineNumber >= ? AND "
                      "LineNumber <= ?"),
                    {l.task, l.first, l.last}, [&](const db::RowView& row) {
                        // The query's bounds keep this index within the slots. If the read fails,
                        // the rows not yet filled keep the text of their cells.
                        const size_t at = size_t(int32_t(row.Number(0)) - l.first);
                        l.text[at] = row.Text(1);
                        l.found[at] = true;
                    });
            });
    }
    std::vector<int> restyled;
    // Colours already made, by their value, so that a long range with a few highlighters makes
    // each of them once.
    std::unordered_map<int32_t, sheet::Color> colours;
    for (int row = firstRow; row <= lastRow; ++row) {
        Seen* r = refresh ? &seen[size_t(row - firstRow)] : nullptr;
        QString cell = r ? std::move(r->cell) : StoredText(book, row, attrCol);
        if (r && r->task >= 0 && !tasks[size_t(r->task)].found.empty()) {
            const Lines& l = tasks[size_t(r->task)];
            const size_t at = size_t(r->line - l.first);
            // The cell is rewritten only when the record says something else, which brings the
            // sheet into line with what a command has just stored.
            if (l.found[at] && l.text[at] != cell) {
                cell = l.text[at];
                book.SetTextSRC(1, row, attrCol, cell);
            }
        }
        const QString attributes = A::Read(cell);
        const bool italic = A::StyleShown(attributes, A::ItalicPlace);
        const bool bold = A::StyleShown(attributes, A::BoldPlace);
        const bool underline = A::StyleShown(attributes, A::UnderlinePlace);
        const QChar group = A::GroupMark(attributes);
        const A::Highlighter* chosen = A::OfLetter(attributes.at(A::HighlighterPlace));
        // A selling price other than zero takes precedence over the highlighter chosen for the
        // line.
        if (r ? r->sold : sellingHighlight && sellingCol > 0 && book.NumberSRC(1, row, sellingCol) != 0)
            chosen = sellingHighlight;
        std::optional<int32_t> fill;
        // The nomenclature gets styles but no fill. Elsewhere a group mark picks the shade even
        // without a highlighter. A plain line with no highlighter is painted with the eraser's
        // colour on a refresh, which removes an old colour; without refresh it is left alone.
        if (!nomenclature) {
            const A::Highlighter& h = chosen ? *chosen : A::Eraser;
            if (group == A::FirstOfGroup)
                fill = h.first;
            else if (group == A::InGroup)
                fill = h.following;
            else if (chosen || refresh)
                fill = h.plain;
        }
        // Lets the many plain rows of a sheet being laid go by without their format being read.
        if (!refresh && !italic && !bold && !underline && !fill)
            continue;
        // Without a fill the colour for 0 is looked up but not used, as both later uses test fill
        // first.
        const int32_t rgb = fill.value_or(0);
        auto known = colours.find(rgb);
        if (known == colours.end())
            known = colours.emplace(rgb, book.Formats().MakeColor(rgb)).first;
        const sheet::Color colour = known->second;
        // The cell's format as the attributes want it; a cell already so is not written again.
        Seen read;
        // A refresh has gathered the format in its first pass; otherwise it is read here, for the
        // rows that need it.
        if (!r)
            formatOf(row, read);
        const Seen& shown = r ? *r : read;
        sheet::Font wanted;
        // On a refresh the record decides alone, so a style that was switched off also leaves the
        // cell.
        if (refresh) {
            wanted.italic = italic;
            wanted.bold = bold;
            wanted.underline = underline;
        } else {
            // The binding lays styles on cells that start plain: it never turns one off.
            wanted.italic = shown.italic || italic;
            wanted.bold = shown.bold || bold;
            wanted.underline = shown.underline || underline;
        }
        const bool styleChanged =
            wanted.italic != shown.italic || wanted.bold != shown.bold || wanted.underline != shown.underline;
        // A cell with the right colour under another pattern still counts as different, since it
        // would not look the same.
        const bool fillChanged = fill && (shown.pattern != 1 || !(shown.fill == colour));
        if (!styleChanged && !fillChanged)
            continue;
        // Written in one go on the description cell alone. The fill is touched only if one was
        // chosen, so in the nomenclature the existing one stays.
        book.Formats().FormatRange(1, sheet::Range::Cell(row, descCol), [&](sheet::CellFormat& f) {
            f.font.italic = wanted.italic;
            f.font.bold = wanted.bold;
            f.font.underline = wanted.underline;
            if (fill) {
                f.fill.pattern = 1;
                f.fill.foreground = colour;
            }
        });
        // A change of fill alone does not affect the height, so such a row is not listed for the
        // fitting below.
        if (styleChanged)
            restyled.push_back(row);
    }
    // Without refresh, row heights and hidden rows are left as they are.
    if (!refresh)
        return;
    // Only a row whose description changed its style can need another height.
    for (int row : restyled)
        book.Layout().SetRowHeightAuto(row, descCol, row, descCol, true);
    // Comes after the fitting of heights, which may have opened these rows. A row that is still
    // hidden is not written again.
    for (int row = firstRow; row <= lastRow; ++row)
        if (seen[size_t(row - firstRow)].folded && book.Layout().IsRowVisible(row))
            book.Layout().SetRowHidden(row, row, true);
}
