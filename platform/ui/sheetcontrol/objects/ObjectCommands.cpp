/*
 * Inserts, restyles and copies drawing objects, and carries out the user's actions on check boxes
 * and drop-down lists. Style commands go through ForSelected, which edits a copy of each selected
 * object, stores it back and marks the workbook modified. Check boxes and lists keep their state
 * in the object and mirror it to a linked cell; for a list, a valid entry number in that cell wins
 * over the object's own. References held by an object are text, resolved each time they are used,
 * with sheet 0 standing for the active sheet.
 */
#include "platform/ui/sheetcontrol/objects/ObjectCommands.h"

#include <algorithm>
#include <cmath>

#include "platform/sheet/Workbook.h"
#include "platform/ui/sheetcontrol/print/AreaText.h"

namespace ui {

namespace {

// Used by the colour command alone; ApplyObjectFill leaves out just lines, so a chart takes a fill
// there but no colour here.
bool IsFillable(sheet::ObjectType t) {
    using T = sheet::ObjectType;
    return t == T::Rectangle || t == T::Oval || t == T::Arc || t == T::Picture;
}

// The selection's top-left cell: the first range's corner.
void SelectionCorner(const sheet::Workbook& book, int sheet, int& row, int& col) {
    const auto& sel = book.Selections().Selection(sheet);
    if (sel.empty()) {
        // With no range selected the active cell serves as the corner.
        row = book.Row(sheet);
        col = book.Col(sheet);
        return;
    }
    row = sel.front().row1;
    col = sel.front().col1;
}

// Takes the object by value with its type and content set, then fills in the frame. The far corner
// is the start plus the given count, cut at the sheet's limits: a chart from row 3 gets row2 = 18.
// The offsets within the cells are zero, so the frame follows cell edges.
int InsertFramed(sheet::Workbook& book, sheet::DrawingObject o, int cols, int rows, int sheet) {
    int row, col;
    SelectionCorner(book, sheet, row, col);
    o.row1 = row;
    o.col1 = col;
    o.row2 = std::min(sheet::kMaxRows, row + rows);
    o.col2 = std::min(sheet::kMaxCols, col + cols);
    o.dx1 = o.dy1 = o.dx2 = o.dy2 = 0;
    const int id = book.Objects().AddObject(o, sheet);
    book.Objects().SelectObject(id, false, sheet);
    return id;
}

// The callback gets a copy of each object and returns whether to keep its changes; on false the
// copy is dropped. The result counts the stored objects, and with none stored the workbook is not
// marked modified.
template <class F> int ForSelected(sheet::Workbook& book, int sheet, F&& change) {
    int changed = 0;
    // The ids are copied so that the loop does not walk the sheet's own list while objects are
    // being stored.
    const std::vector<int> ids = book.SheetAt(sheet).selectedObjects;
    for (int id : ids) {
        sheet::DrawingObject o = book.Objects().Object(id, sheet);
        if (change(o)) {
            book.Objects().SetObject(o, sheet);
            ++changed;
        }
    }
    if (changed)
        book.SetModified(true);
    return changed;
}

} // namespace

int InsertChart(sheet::Workbook& book, int sheet) {
    sheet::DrawingObject o;
    o.type = sheet::ObjectType::Chart;
    o.fillColor = 0xFFFFFF;
    o.fillPattern = 1;
    // The reference covers the whole selection, while the frame starts at the first range's
    // corner.
    o.sourceRange = book.Selections().SelectionReference(sheet);
    return InsertFramed(book, o, kChartFrameCols, kChartFrameRows, sheet);
}

int InsertCheckBox(sheet::Workbook& book, int sheet) {
    sheet::DrawingObject o;
    o.type = sheet::ObjectType::CheckBox;
    o.text = QStringLiteral("Case à cocher");
    return InsertFramed(book, o, kControlFrameCells, kControlFrameCells, sheet);
}

int InsertDropDown(sheet::Workbook& book, int sheet) {
    sheet::DrawingObject o;
    o.type = sheet::ObjectType::DropDown;
    return InsertFramed(book, o, kControlFrameCells, kControlFrameCells, sheet);
}

int AddObjectAt(sheet::Workbook& book, sheet::ObjectType type, const ObjectPosition& position, int sheet) {
    sheet::DrawingObject o;
    o.type = type;
    // Turns the position into the cell anchors the object is stored with, so it has to come before
    // AddObject.
    AnchorAt(book, o, position, sheet);
    const int id = book.Objects().AddObject(o, sheet);
    book.Objects().SelectObject(id, false, sheet);
    return id;
}

void SelectAllObjects(sheet::Workbook& book, int sheet) {
    book.Objects().ClearObjectSelection(sheet);
    // Id 0 ends the walk. Passing true adds to the selection, which is why it is cleared first.
    for (int id = book.Objects().FirstObjectId(sheet); id; id = book.Objects().NextObjectId(id, sheet))
        book.Objects().SelectObject(id, true, sheet);
}

int FirstSelectedObjectId(const sheet::Workbook& book, int sheet) {
    if (book.Objects().SelectedObjectCount(sheet) == 0)
        sheet::Fail(sheet::err::NoSuchObject);
    return book.Objects().SelectedObjectId(1, sheet);
}

int ApplyObjectColor(sheet::Workbook& book, int32_t color, int sheet) {
    return ForSelected(book, sheet, [&](sheet::DrawingObject& o) {
        if (o.type == sheet::ObjectType::Line) {
            o.lineColor = color;
            return true;
        }
        if (!IsFillable(o.type))
            return false;
        o.fillColor = color;
        // Pattern 0 draws no fill, so the colour would not show. A pattern such as 3 stays 3.
        if (o.fillPattern == 0)
            o.fillPattern = 1;
        return true;
    });
}

ObjectLine GetObjectLine(const sheet::Workbook& book, int id, int sheet) {
    const sheet::DrawingObject& o = book.Objects().Object(id, sheet);
    return {o.lineStyle, o.lineColor, o.lineWeight};
}

// Objects of each type are accepted, since the callback has no type test. The colour is kept on -1
// exactly, whereas any negative style or weight means keep.
void ApplyObjectLine(sheet::Workbook& book, int style, int32_t color, int weight, int sheet) {
    ForSelected(book, sheet, [&](sheet::DrawingObject& o) {
        if (style >= 0)
            o.lineStyle = style;
        if (color != -1)
            o.lineColor = color;
        if (weight >= 0)
            o.lineWeight = weight;
        return true;
    });
}

ObjectFill GetObjectFill(const sheet::Workbook& book, int id, int sheet) {
    const sheet::DrawingObject& o = book.Objects().Object(id, sheet);
    return {o.fillPattern, o.fillColor};
}

// The colour is optional instead of using -1 for keep, because -1 is itself a colour value here,
// the default of ObjectFill. Unlike ApplyObjectColor, setting a colour on an object with pattern 0
// leaves it unfilled.
void ApplyObjectFill(sheet::Workbook& book, int pattern, std::optional<int32_t> foreground, int sheet) {
    ForSelected(book, sheet, [&](sheet::DrawingObject& o) {
        if (o.type == sheet::ObjectType::Line)
            return false;
        if (pattern >= 0)
            o.fillPattern = pattern;
        if (foreground)
            o.fillColor = *foreground;
        return true;
    });
}

int CopyObject(const sheet::Workbook& src, int srcSheet, int id, sheet::Workbook& dst, int dstSheet) {
    // The linked cell and input range go along as text, so they are resolved against the
    // destination workbook when read there.
    const int newId = dst.Objects().AddObject(src.Objects().Object(id, srcSheet), dstSheet);
    dst.Objects().SelectObject(newId, false, dstSheet);
    return newId;
}

bool ObjectBuffer::CopySelection(const sheet::Workbook& book, int sheet) {
    const std::vector<int> ids = book.SheetAt(sheet).selectedObjects;
    // With nothing selected the buffer keeps what an earlier copy put there.
    if (ids.empty())
        return false;
    Copy(book, ids, sheet);
    return true;
}

void ObjectBuffer::Copy(const sheet::Workbook& book, const std::vector<int>& ids, int sheet) {
    // Collected in a local list first: if reading one id throws, the buffer still holds its former
    // content.
    std::vector<sheet::DrawingObject> copied;
    for (int id : ids)
        copied.push_back(book.Objects().Object(id, sheet));
    objects_ = std::move(copied);
}

std::vector<int> ObjectBuffer::Paste(sheet::Workbook& book, int sheet) const {
    std::vector<int> ids;
    // The old selection goes even when the buffer is empty; in that case the workbook is not
    // marked modified.
    book.Objects().ClearObjectSelection(sheet);
    for (const sheet::DrawingObject& o : objects_) {
        const int id = book.Objects().AddObject(o, sheet);
        book.Objects().SelectObject(id, true, sheet);
        ids.push_back(id);
    }
    if (!ids.empty())
        book.SetModified(true);
    return ids;
}

ObjectBuffer& ObjectBuffer::Shared() {
    // Created at the first call and shared by the whole process, so objects copied from one
    // workbook can be pasted into another.
    static ObjectBuffer buffer;
    return buffer;
}

// A leading equals sign is accepted and the reference must be a single cell: =Feuil2!$B$3 gives
// row 3, column 2, while B3:C4 gives false. The output values count only when the result is true,
// as row and col are already set when the sheet name turns out to be unknown.
bool LinkedCellOf(const sheet::Workbook& book, const sheet::DrawingObject& o, int& targetSheet, int& row,
                  int& col, int sheet) {
    QString text = o.linkedCell.trimmed();
    if (text.startsWith(QLatin1Char('=')))
        text.remove(0, 1);
    if (text.isEmpty())
        return false;
    const std::optional<AreaRef> ref = ParseAreaRef(text);
    if (!ref || ref->range.Rows() != 1 || ref->range.Cols() != 1)
        return false;
    targetSheet =
        ref->sheetName.isEmpty() ? (sheet == 0 ? book.Sheet() : sheet) : book.SheetIndex(ref->sheetName);
    row = ref->range.row1;
    col = ref->range.col1;
    return targetSheet > 0;
}

QStringList DropDownItems(const sheet::Workbook& book, const sheet::DrawingObject& o, int sheet) {
    const QString source = o.sourceRange.trimmed();
    if (source.isEmpty())
        return o.items;
    const std::optional<AreaRef> ref =
        ParseAreaRef(source.startsWith(QLatin1Char('=')) ? source.mid(1) : source);
    // Text that cannot be read as a range falls back to the object's own entries, but a readable
    // range on an unknown sheet gives an empty list.
    if (!ref)
        return o.items;
    const int s =
        ref->sheetName.isEmpty() ? (sheet == 0 ? book.Sheet() : sheet) : book.SheetIndex(ref->sheetName);
    if (s <= 0)
        return {};
    // A whole column as input range stops at the sheet's data.
    const sheet::Range r = ref->range;
    // For B1:B5000 with data down to row 12 the list has 12 entries. The inner max keeps at least
    // the first row: a range starting at row 20 on that sheet still gives one entry.
    const int lastRow = std::min(r.row2, std::max(r.row1, book.LastDataRow(s)));
    const int lastCol = std::min(r.col2, std::max(r.col1, book.LastDataColumn(s)));
    QStringList items;
    for (int row = r.row1; row <= lastRow; ++row)
        for (int col = r.col1; col <= lastCol; ++col) {
            // Leaves both loops at once: B1:C600 has 1200 cells, and the list ends after row 500.
            if (items.size() == kMaxDropDownItems)
                return items;
            items << book.TextSRC(s, row, col);
        }
    return items;
}

int DropDownChoice(const sheet::Workbook& book, const sheet::DrawingObject& o, int sheet) {
    const int count = int(DropDownItems(book, o, sheet).size());
    int s = 0, row = 0, col = 0;
    if (LinkedCellOf(book, o, s, row, col, sheet)) {
        const std::optional<double> n = book.TryNumberSRC(s, row, col);
        // The cell counts if it holds a whole number within the list. With 5 entries, 2.5 or 7 is
        // ignored and the object's own value decides below, under the same limits.
        if (n && *n >= 1 && *n <= count && *n == std::floor(*n))
            return int(*n);
    }
    return o.value >= 1 && o.value <= count ? o.value : 0;
}

void ChooseDropDownEntry(sheet::Workbook& book, int id, int entry, int sheet) {
    sheet::DrawingObject o = book.Objects().Object(id, sheet);
    // Checked against the current list before anything is stored, so a refused choice changes
    // neither the object nor the cell.
    if (o.type != sheet::ObjectType::DropDown || entry < 1 || entry > DropDownItems(book, o, sheet).size())
        sheet::Fail(sheet::err::InvalidArgument);
    o.value = entry;
    book.Objects().SetObject(o, sheet);
    int s = 0, row = 0, col = 0;
    // DropDownChoice reads the linked cell first, so without this write an old number there would
    // hide the new choice.
    if (LinkedCellOf(book, o, s, row, col, sheet))
        book.SetNumberSRC(s, row, col, entry);
    book.SetModified(true);
}

void ToggleCheckBox(sheet::Workbook& book, int id, int sheet) {
    sheet::DrawingObject o = book.Objects().Object(id, sheet);
    if (o.type != sheet::ObjectType::CheckBox)
        sheet::Fail(sheet::err::InvalidArgument);
    // Any value other than 1 turns into 1, so a box holding 2 becomes checked.
    o.value = o.value == 1 ? 0 : 1;
    book.Objects().SetObject(o, sheet);
    int s = 0, row = 0, col = 0;
    // The new state comes from the object, not from the cell: a value typed there does not affect
    // the toggle and is overwritten.
    if (LinkedCellOf(book, o, s, row, col, sheet))
        book.SetLogicalSRC(s, row, col, o.value == 1);
    book.SetModified(true);
}

} // namespace ui
