/*
 * Stores each sheet's drawing objects in a vector whose order is the drawing order, and its
 * selection as a separate list of object ids. Lookups go by id through a linear search, and
 * changes to objects are reported to the workbook as a touched range. Selecting checks that the
 * object exists and deleting takes its id out of the selection, so the two lists stay in step.
 * Moving objects along with inserted or deleted rows and columns is left to the caller to report.
 */
#include <algorithm>

#include "platform/sheet/Workbook.h"

// Drawing objects of the sheets.
namespace sheet {

namespace {

auto FindObject(std::vector<DrawingObject>& objects, int id) {
    return std::find_if(objects.begin(), objects.end(), [&](const DrawingObject& o) { return o.id == id; });
}
auto FindObject(const std::vector<DrawingObject>& objects, int id) {
    return std::find_if(objects.begin(), objects.end(), [&](const DrawingObject& o) { return o.id == id; });
}

// Rows and columns count from 1, and the first corner may equal but not pass the second.
void CheckAnchor(const DrawingObject& o) {
    if (o.row1 < 1 || o.row2 > kMaxRows || o.row1 > o.row2 || o.col1 < 1 || o.col2 > kMaxCols ||
        o.col1 > o.col2)
        Fail(err::InvalidArgument);
}

} // namespace

int WorkbookObjects::AddObject(const DrawingObject& object, int sheet) {
    CheckAnchor(object);
    Worksheet& ws = wb().SheetAt(sheet);
    DrawingObject o = object;
    // The id in the caller's object is ignored. The counter belongs to the workbook, not the
    // sheet, so objects added on different sheets get different ids.
    o.id = wb().nextObjectId_++;
    ws.objects.push_back(o);
    wb().Touched(wb().Resolve(sheet), Range{o.row1, o.col1, o.row2, o.col2});
    return o.id;
}

void WorkbookObjects::SetObject(const DrawingObject& object, int sheet) {
    CheckAnchor(object);
    Worksheet& ws = wb().SheetAt(sheet);
    auto it = FindObject(ws.objects, object.id);
    if (it == ws.objects.end())
        Fail(err::NoSuchObject);
    *it = object;
    // The object may have moved, so the whole sheet is reported rather than only its new place.
    wb().Touched(wb().Resolve(sheet), Range::All());
}

// The reference points into the sheet's vector: adding or deleting objects there may invalidate
// it.
const DrawingObject& WorkbookObjects::Object(int id, int sheet) const {
    const Worksheet& ws = wb().SheetAt(sheet);
    auto it = FindObject(ws.objects, id);
    if (it == ws.objects.end())
        Fail(err::NoSuchObject);
    return *it;
}

bool WorkbookObjects::HasObject(int id, int sheet) const {
    const Worksheet& ws = wb().SheetAt(sheet);
    return FindObject(ws.objects, id) != ws.objects.end();
}

void WorkbookObjects::DeleteObject(int id, int sheet) {
    Worksheet& ws = wb().SheetAt(sheet);
    auto it = FindObject(ws.objects, id);
    if (it == ws.objects.end())
        Fail(err::NoSuchObject);
    ws.objects.erase(it);
    auto& sel = ws.selectedObjects;
    sel.erase(std::remove(sel.begin(), sel.end(), id), sel.end());
    wb().Touched(wb().Resolve(sheet), Range::All());
}

int WorkbookObjects::FirstObjectId(int sheet) const {
    const Worksheet& ws = wb().SheetAt(sheet);
    return ws.objects.empty() ? 0 : ws.objects.front().id;
}

int WorkbookObjects::NextObjectId(int id, int sheet) const {
    const Worksheet& ws = wb().SheetAt(sheet);
    auto it = FindObject(ws.objects, id);
    // An unknown id gives 0 just as the last one does, so a loop that deletes as it walks must
    // fetch the next id before deleting the current one.
    if (it == ws.objects.end() || ++it == ws.objects.end())
        return 0;
    return it->id;
}

void WorkbookObjects::SelectObject(int id, bool addToSelection, int sheet) {
    Worksheet& ws = wb().SheetAt(sheet);
    // Checked before the selection is cleared, so an unknown id leaves it unchanged.
    if (FindObject(ws.objects, id) == ws.objects.end())
        Fail(err::NoSuchObject);
    if (!addToSelection)
        ws.selectedObjects.clear();
    if (std::find(ws.selectedObjects.begin(), ws.selectedObjects.end(), id) == ws.selectedObjects.end())
        ws.selectedObjects.push_back(id);
}

void WorkbookObjects::ClearObjectSelection(int sheet) {
    wb().SheetAt(sheet).selectedObjects.clear();
}

int WorkbookObjects::SelectedObjectId(int index, int sheet) const {
    const Worksheet& ws = wb().SheetAt(sheet);
    if (index < 1 || index > int(ws.selectedObjects.size()))
        Fail(err::InvalidArgument);
    return ws.selectedObjects[index - 1];
}

void WorkbookObjects::DeleteSelectedObjects(int sheet) {
    Worksheet& ws = wb().SheetAt(sheet);
    // Works on a copy, because DeleteObject removes each id from the selection being walked.
    const std::vector<int> ids = ws.selectedObjects;
    for (int id : ids)
        DeleteObject(id, sheet);
}

void WorkbookObjects::ShiftObjects(Worksheet& ws, const Range& range, Shift shift, int count, bool insert) {
    // Objects follow whole rows and columns; a shift of a block of cells leaves them in place.
    const bool rows = shift == Shift::Down;
    if ((rows && !range.IsWholeRows()) || (!rows && !range.IsWholeCols()))
        return;
    const int at = rows ? range.row1 : range.col1;
    const int limit = rows ? kMaxRows : kMaxCols;
    // Moves one edge. Inserting 2 rows at 5 takes an object on rows 3 to 6 to 3 to 8, stopping at
    // the sheet's limit. Deleting rows 5 to 7 takes one on 4 to 9 to 4 to 6, while one on 6 to 7
    // shrinks onto row 5 and is kept. The first edge never passes the second.
    auto move = [&](int& v) {
        if (insert) {
            if (v >= at)
                v = std::min(limit, v + count);
        } else if (v >= at + count) {
            v -= count;
        } else if (v >= at) {
            v = std::max(1, at == 1 ? 1 : at);
        }
    };
    for (DrawingObject& o : ws.objects) {
        if (rows) {
            move(o.row1);
            move(o.row2);
        } else {
            move(o.col1);
            move(o.col2);
        }
    }
}

WorkbookObjects::WorkbookObjects(Workbook& book) : wb_(book) {}

int WorkbookObjects::ObjectCount(int sheet) const {
    return int(wb().SheetAt(sheet).objects.size());
}
int WorkbookObjects::SelectedObjectCount(int sheet) const {
    return int(wb().SheetAt(sheet).selectedObjects.size());
}
} // namespace sheet
