#include "platform/ui/sheetcontrol/objects/ObjectCommands.h"

#include <algorithm>

#include "platform/sheet/Workbook.h"

namespace ui {

namespace {

bool IsFillable(sheet::ObjectType t) {
    using T = sheet::ObjectType;
    return t == T::Rectangle || t == T::Oval || t == T::Arc || t == T::Picture;
}

// The selection's top-left cell: the first range's corner.
void SelectionCorner(const sheet::Workbook& book, int sheet, int& row, int& col) {
    const auto& sel = book.Selection(sheet);
    if (sel.empty()) {
        row = book.Row(sheet);
        col = book.Col(sheet);
        return;
    }
    row = sel.front().row1;
    col = sel.front().col1;
}

int InsertFramed(sheet::Workbook& book, sheet::DrawingObject o, int cols, int rows, int sheet) {
    int row, col;
    SelectionCorner(book, sheet, row, col);
    o.row1 = row;
    o.col1 = col;
    o.row2 = std::min(sheet::kMaxRows, row + rows);
    o.col2 = std::min(sheet::kMaxCols, col + cols);
    o.dx1 = o.dy1 = o.dx2 = o.dy2 = 0;
    const int id = book.AddObject(o, sheet);
    book.SelectObject(id, false, sheet);
    return id;
}

template <class F> int ForSelected(sheet::Workbook& book, int sheet, F&& change) {
    int changed = 0;
    const std::vector<int> ids = book.SheetAt(sheet).selectedObjects;
    for (int id : ids) {
        sheet::DrawingObject o = book.Object(id, sheet);
        if (change(o)) {
            book.SetObject(o, sheet);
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
    o.sourceRange = book.SelectionReference(sheet);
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
    AnchorAt(book, o, position, sheet);
    const int id = book.AddObject(o, sheet);
    book.SelectObject(id, false, sheet);
    return id;
}

void SelectAllObjects(sheet::Workbook& book, int sheet) {
    book.ClearObjectSelection(sheet);
    for (int id = book.FirstObjectId(sheet); id; id = book.NextObjectId(id, sheet))
        book.SelectObject(id, true, sheet);
}

int FirstSelectedObjectId(const sheet::Workbook& book, int sheet) {
    if (book.SelectedObjectCount(sheet) == 0)
        sheet::Fail(sheet::err::NoSuchObject);
    return book.SelectedObjectId(1, sheet);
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
        if (o.fillPattern == 0)
            o.fillPattern = 1;
        return true;
    });
}

ObjectLine GetObjectLine(const sheet::Workbook& book, int id, int sheet) {
    const sheet::DrawingObject& o = book.Object(id, sheet);
    return {o.lineStyle, o.lineColor, o.lineWeight};
}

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
    const sheet::DrawingObject& o = book.Object(id, sheet);
    return {o.fillPattern, o.fillColor};
}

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
    const int newId = dst.AddObject(src.Object(id, srcSheet), dstSheet);
    dst.SelectObject(newId, false, dstSheet);
    return newId;
}

bool ObjectBuffer::CopySelection(const sheet::Workbook& book, int sheet) {
    const std::vector<int> ids = book.SheetAt(sheet).selectedObjects;
    if (ids.empty())
        return false;
    Copy(book, ids, sheet);
    return true;
}

void ObjectBuffer::Copy(const sheet::Workbook& book, const std::vector<int>& ids, int sheet) {
    std::vector<sheet::DrawingObject> copied;
    for (int id : ids)
        copied.push_back(book.Object(id, sheet));
    objects_ = std::move(copied);
}

std::vector<int> ObjectBuffer::Paste(sheet::Workbook& book, int sheet) const {
    std::vector<int> ids;
    book.ClearObjectSelection(sheet);
    for (const sheet::DrawingObject& o : objects_) {
        const int id = book.AddObject(o, sheet);
        book.SelectObject(id, true, sheet);
        ids.push_back(id);
    }
    if (!ids.empty())
        book.SetModified(true);
    return ids;
}

ObjectBuffer& ObjectBuffer::Shared() {
    static ObjectBuffer buffer;
    return buffer;
}

} // namespace ui
