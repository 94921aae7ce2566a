/*
 * Handles the drawing objects that lie over a sheet's cells: painting them, selecting, moving and
 * resizing them with the mouse, inserting new ones and working drop-down lists and check boxes.
 * Most of it goes through Panes, which splits the grid into up to four viewports, each with its
 * own first row, first column and origin, to convert between pixels and the sheet's twips. A press
 * stores a drag with the frames as they were; moves only update its end point and an outline, and
 * the release writes the new positions to the workbook. Changes are followed by a redraw and then
 * by signals.
 */
#include <QListWidget>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/sheetcontrol/SheetGridView.h"
#include "platform/ui/sheetcontrol/objects/ObjectCommands.h"
#include "platform/ui/sheetcontrol/objects/ObjectGeometry.h"
#include "platform/ui/sheetcontrol/objects/ObjectPainter.h"

namespace ui {

namespace {

// How near a handle a press must be to take it, in pixels either way (the handles are drawn 3
// pixels either way of their point).
constexpr double kHandleReach = 4;
// Less movement than this between press and release is a click, not a drag.
constexpr double kDragThreshold = 2;
// The most entries shown at once; a longer list scrolls.
constexpr int kDropDownRowsShown = 8;

// The numbers are positions in the list that ObjectHandles returns: two pairs of opposite corners,
// then the pair that resizes vertically, then the horizontal one. A line is pulled by its ends in
// any direction, so it gets a neutral cross.
Qt::CursorShape HandleCursor(int handle, bool isLine) {
    if (isLine)
        return Qt::CrossCursor;
    switch (handle) {
    case 0:
    case 1:
        return Qt::SizeFDiagCursor;
    case 2:
    case 3:
        return Qt::SizeBDiagCursor;
    case 4:
    case 5:
        return Qt::SizeVerCursor;
    default:
        return Qt::SizeHorCursor;
    }
}

} // namespace

// ---- moving and resizing -----------------------------------------------------------------------

bool SheetControlObjects::ObjectsEditable() const {
    return objectEditing_ && !c_.Book().Protection().Protected();
}

// Pixel frame of an object as one pane places it. The twips are measured from the pane's first row
// and column, so the same object has a different frame in each pane. With the origin at (40, 20)
// and 1/15 pixel per twip, an object at (150, 300) of 600 by 300 twips lands at (50, 40) and is 40
// by 20 pixels.
QRectF SheetControlObjects::ObjectFrame(const ObjectViewport& vp, const sheet::DrawingObject& o) const {
    const QRectF t = ObjectRectTwips(c_.Book(), o, vp.firstRow, vp.firstCol);
    return QRectF(vp.origin + t.topLeft() * vp.unitsPerTwip, t.size() * vp.unitsPerTwip);
}

bool SheetControlObjects::PressOnHandle(QPointF local) {
    const sheet::Workbook& b = c_.Book();
    if (!ObjectsEditable() || b.Objects().SelectedObjectCount() == 0)
        return false;
    for (const ObjectViewport& vp : Panes(c_.geometry_.Geo())) {
        // Only the pane under the pointer is searched; a handle that falls outside its pane is
        // hidden and cannot be taken there.
        if (!vp.clip.contains(local))
            continue;
        for (int i = 1; i <= b.Objects().SelectedObjectCount(); ++i) {
            const int id = b.Objects().SelectedObjectId(i);
            // The selection may name an object that no longer exists, so each id is checked before
            // its object is fetched.
            if (!b.Objects().HasObject(id))
                continue;
            const sheet::DrawingObject& o = b.Objects().Object(id);
            const QRectF frame = ObjectFrame(vp, o);
            const auto handles = ObjectHandles(frame, o.type == sheet::ObjectType::Line);
            for (size_t k = 0; k < handles.size(); ++k) {
                const QPointF d = local - handles[k];
                // The reach is a square around the handle, one pixel wider on each side than what
                // is drawn.
                if (std::abs(d.x()) <= kHandleReach && std::abs(d.y()) <= kHandleReach) {
                    // The drag keeps the pane's origin, first row and column and scale, so the
                    // release converts pixels with the same values as the press. Only the object
                    // whose handle was taken is resized, even when several are selected.
                    objectDrag_ =
                        ObjectDrag{int(k),          local,         local, vp.firstRow, vp.firstCol, vp.origin,
                                   vp.unitsPerTwip, {{id, frame}}, 0};
                    return true;
                }
            }
        }
        return false;
    }
    return false;
}

void SheetControlObjects::BeginObjectMove(QPointF local) {
    const sheet::Workbook& b = c_.Book();
    if (!ObjectsEditable() || b.Objects().SelectedObjectCount() == 0)
        return;
    for (const ObjectViewport& vp : Panes(c_.geometry_.Geo())) {
        if (!vp.clip.contains(local))
            continue;
        // Handle -1 marks a move, which DraggedFrames tells from a resize by the sign.
        ObjectDrag drag{-1, local, local, vp.firstRow, vp.firstCol, vp.origin, vp.unitsPerTwip, {}, 0};
        // Every selected object moves with the one the user took.
        for (int i = 1; i <= b.Objects().SelectedObjectCount(); ++i) {
            const int id = b.Objects().SelectedObjectId(i);
            if (b.Objects().HasObject(id))
                drag.frames.emplace_back(id, ObjectFrame(vp, b.Objects().Object(id)));
        }
        // With no object left to move, no drag starts, so a stored drag has at least one frame.
        if (!drag.frames.empty())
            objectDrag_ = std::move(drag);
        return;
    }
}

// Computes where the dragged objects would be now, from the frames at the press and the distance
// since. Both the outline and the final positions come from here, so the release puts the objects
// where the outline was.
std::vector<std::pair<int, QRectF>> SheetControlObjects::DraggedFrames() const {
    std::vector<std::pair<int, QRectF>> out;
    if (!objectDrag_)
        return out;
    const ObjectDrag& d = *objectDrag_;
    const sheet::Workbook& b = c_.Book();
    // Nothing goes above row 1 or left of column 1.
    const double minX = d.origin.x() + ColSpanTwips(b, 0, d.firstCol, 1) * d.u;
    const double minY = d.origin.y() + RowSpanTwips(b, 0, d.firstRow, 1) * d.u;
    QPointF delta = d.now - d.start;
    if (d.handle < 0) {
        // All frames limit the distance before any is moved, so a group keeps its shape at the
        // sheet's edge. With left sides at 30 and 80, a limit of 10 and a pull of -50, the
        // distance becomes -20 and the frames end at 10 and 60.
        for (const auto& [id, frame] : d.frames) {
            delta.setX(std::max(delta.x(), minX - frame.left()));
            delta.setY(std::max(delta.y(), minY - frame.top()));
        }
        for (const auto& [id, frame] : d.frames)
            out.emplace_back(id, frame.translated(delta));
        return out;
    }
    for (const auto& [id, frame] : d.frames) {
        QRectF r = ResizedFrame(frame, d.handle, delta);
        r.setLeft(std::max(r.left(), minX));
        r.setTop(std::max(r.top(), minY));
        // Pulling a side past the opposite one turns the rectangle inside out; normalizing puts
        // its corners back in order.
        out.emplace_back(id, r.normalized());
    }
    return out;
}

void SheetControlObjects::FinishObjectDrag() {
    // Must be called with a drag in progress. The drag and its frames are copied before the reset
    // because DraggedFrames reads objectDrag_, and the reset comes before the signals so that
    // handlers find no drag under way.
    const ObjectDrag d = *objectDrag_;
    const auto frames = DraggedFrames();
    objectDrag_.reset();
    const QPointF moved = d.now - d.start;
    // Both directions have to stay under the threshold: a shift of (1, 1) is a click, (2, 0) is a
    // drag. A click leaves the positions untouched.
    if (std::abs(moved.x()) < kDragThreshold && std::abs(moved.y()) < kDragThreshold) {
        // The press fell on one of several selected objects, and since no drag followed, it now
        // selects that one alone.
        if (d.reduceTo && c_.Book().Objects().HasObject(d.reduceTo))
            c_.ChangeSelection([&] {
                c_.Book().Objects().ClearObjectSelection();
                c_.Book().Objects().SelectObject(d.reduceTo);
            });
        c_.view_->update();
        return;
    }
    sheet::Workbook& b = c_.Book();
    std::vector<int> changed;
    for (const auto& [id, frame] : frames) {
        if (!b.Objects().HasObject(id))
            continue; // a handler removed it during the drag
        // Back to twips from the corner of the pane's first cell, the reverse of ObjectFrame: a
        // left side at 130 with the origin at 40 and 1/15 pixel per twip is 1350 twips. The
        // position is then given as fractional columns and rows, which anchors the object to
        // cells.
        const QPointF tl = (frame.topLeft() - d.origin) / d.u;
        const QPointF br = (frame.bottomRight() - d.origin) / d.u;
        SetObjectPosition(
            b, id, FractionalColumnAt(b, 0, d.firstCol, tl.x()), FractionalRowAt(b, 0, d.firstRow, tl.y()),
            FractionalColumnAt(b, 0, d.firstCol, br.x()), FractionalRowAt(b, 0, d.firstRow, br.y()));
        changed.push_back(id);
    }
    c_.Redraw();
    if (changed.empty())
        return;
    b.SetModified(true);
    // Sent after all objects have their new positions and the sheet is redrawn, so a handler does
    // not see a group half moved. Event 2 reports a changed object, 1 a pressed one.
    for (int id : changed)
        emit c_.ObjectEvent(c_.index_, 2, id);
    emit c_.Modified(c_.index_);
}

// Draws only dashed outlines; the objects themselves stay where they are in the workbook until the
// release.
void SheetControlObjects::PaintObjectDrag(QPainter& p) const {
    if (!objectDrag_)
        return;
    const sheet::Workbook& b = c_.Book();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    for (const auto& [id, frame] : DraggedFrames()) {
        if (b.Objects().HasObject(id) && b.Objects().Object(id).type == sheet::ObjectType::Line)
            p.drawLine(frame.topLeft(), frame.bottomRight());
        else
            p.drawRect(frame);
    }
    p.restore();
}

void SheetControlObjects::UpdateObjectCursor(QPointF local) {
    // A pointer the program chose stays; ours only tells what a press on an object would do.
    if (c_.display_.mousePointer_ != 0)
        return;
    const sheet::Workbook& b = c_.Book();
    std::optional<Qt::CursorShape> shape;
    // Without permission to edit, or with nothing selected, no shape is chosen, and the code at
    // the end takes back a cursor set earlier.
    if (ObjectsEditable() && b.Objects().SelectedObjectCount() > 0) {
        for (const ObjectViewport& vp : Panes(c_.geometry_.Geo())) {
            if (!vp.clip.contains(local))
                continue;
            for (int i = 1; i <= b.Objects().SelectedObjectCount() && !shape; ++i) {
                const int id = b.Objects().SelectedObjectId(i);
                if (!b.Objects().HasObject(id))
                    continue;
                const sheet::DrawingObject& o = b.Objects().Object(id);
                const bool line = o.type == sheet::ObjectType::Line;
                const auto handles = ObjectHandles(ObjectFrame(vp, o), line);
                for (size_t k = 0; k < handles.size() && !shape; ++k) {
                    const QPointF d = local - handles[k];
                    if (std::abs(d.x()) <= kHandleReach && std::abs(d.y()) <= kHandleReach)
                        shape = HandleCursor(int(k), line);
                }
            }
            // The panes share the view between them, so once the one under the pointer has been
            // searched the others have nothing to add.
            break;
        }
        if (!shape) {
            // Handles have been ruled out, so the body is tried. The move cursor appears only over
            // an object that is already selected, although a press on another one would select it
            // first.
            const int id = ObjectAtPixels(local);
            for (int i = 1; i <= b.Objects().SelectedObjectCount() && id && !shape; ++i)
                if (b.Objects().SelectedObjectId(i) == id)
                    shape = Qt::SizeAllCursor;
        }
    }
    if (shape) {
        c_.view_->setCursor(*shape);
        objectCursor_ = true;
    } else if (objectCursor_) {
        // Only a cursor set by this method is removed, so the edge cursor of HandleMouseMove is
        // left alone.
        c_.view_->unsetCursor();
        objectCursor_ = false;
    }
}

// ---- drop-down lists ---------------------------------------------------------------------------

void SheetControlObjects::OpenDropDown(int objectId) {
    sheet::Workbook& b = c_.Book();
    const sheet::DrawingObject& o = b.Objects().Object(objectId);
    if (o.type != sheet::ObjectType::DropDown)
        sheet::Fail(sheet::err::InvalidArgument);
    // Closed before the new list is filled, so the one list widget serves a single object at a
    // time.
    CloseDropDown();
    const QStringList items = DropDownItems(b, o);
    if (items.isEmpty())
        return;
    // The list drops from the field of the pane that shows most of the object.
    QRectF field;
    for (const ObjectViewport& vp : Panes(c_.geometry_.Geo())) {
        const QRectF frame = ObjectFrame(vp, o);
        const QRectF shown = frame.intersected(vp.clip);
        // The first pane is taken for a start, even if it shows nothing of the object; the first
        // one that does show a part replaces it and ends the search.
        if (shown.width() * shown.height() > 0 || field.isNull()) {
            // The height is capped at 255 twips (17 pixels at 1/15 pixel per twip), so on a tall
            // object the list opens under the field at its top and not below the whole frame.
            field = QRectF(frame.left(), frame.top(), frame.width(),
                           std::min(frame.height(), 255 * vp.unitsPerTwip));
            if (!shown.isEmpty())
                break;
        }
    }
    if (!dropList_) {
        // Created once and kept for later lists. The control is its Qt parent, which deletes it,
        // counts it as inside for the focus tests and receives its keys and focus changes through
        // the event filter.
        dropList_ = new QListWidget(&c_);
        dropList_->setObjectName(QStringLiteral("DropDownList"));
        dropList_->setFocusPolicy(Qt::StrongFocus);
        dropList_->setUniformItemSizes(true);
        dropList_->installEventFilter(&c_);
        QObject::connect(dropList_, &QListWidget::itemClicked, &c_,
                [this](QListWidgetItem* item) { ChooseDropDown(dropList_->row(item)); });
    }
    dropList_->clear();
    dropList_->addItems(items);
    const int choice = DropDownChoice(b, o);
    // Choices count from 1 and list rows from 0. With no choice yet, the first entry is
    // highlighted.
    dropList_->setCurrentRow(choice > 0 ? choice - 1 : 0);
    const int rowH = std::max(1, dropList_->sizeHintForRow(0));
    const int frameW = dropList_->frameWidth();
    // Twelve entries of 17 pixels in a frame of 1 give 8 * 17 + 2 = 138 pixels.
    const int h = int(std::min<qsizetype>(items.size(), kDropDownRowsShown)) * rowH + 2 * frameW;
    const QRect f = field.toAlignedRect().translated(c_.view_->pos());
    const int w = std::max(f.width(), 60);
    // QRect::bottom() is the last row of pixels inside the rectangle, so the list starts one
    // further down. It goes above the field only if it does not fit below and does fit above.
    int top = f.bottom() + 1;
    if (top + h > c_.height() && f.top() - h >= 0)
        top = f.top() - h;
    // Shifted left where needed so that the list does not stick out on the right, but not beyond
    // the control's left edge.
    dropList_->setGeometry(std::clamp(f.left(), 0, std::max(0, c_.width() - w)), std::max(0, top), w, h);
    // A nonzero id is what marks the list as open, so it is set before the list is shown and takes
    // the focus.
    dropId_ = objectId;
    dropList_->show();
    dropList_->raise();
    dropList_->setFocus();
    dropList_->scrollToItem(dropList_->currentItem());
}

void SheetControlObjects::CloseDropDown() {
    // Lets callers close at any time, and also ends the nested call: hiding a focused list makes
    // it lose the focus, and the event filter then calls this method again.
    if (dropId_ == 0)
        return;
    dropId_ = 0;
    // Asked before hiding, because a hidden widget no longer has the focus. The grid gets it back
    // only if the list had it, so a click elsewhere is not robbed of its focus.
    const bool hadFocus = dropList_->hasFocus();
    dropList_->hide();
    if (hadFocus)
        c_.view_->setFocus();
}

void SheetControlObjects::ChooseDropDown(int row) {
    // CloseDropDown sets the id to 0, so it is saved first.
    const int id = dropId_;
    CloseDropDown();
    sheet::Workbook& b = c_.Book();
    // Row -1 means that no entry was current. The object may also have been deleted while its list
    // was open.
    if (id == 0 || row < 0 || !b.Objects().HasObject(id))
        return;
    try {
        ChooseDropDownEntry(b, id, row + 1);
    } catch (const basic::Error& err) {
        // A refused choice is reported and ends here, with no signals for a change that did not
        // happen.
        MsgBox(err.Description(), vbExclamation, c_.display_.appName_);
        return;
    }
    c_.Redraw();
    emit c_.ObjectEvent(c_.index_, 2, id);
    emit c_.Modified(c_.index_);
}

std::vector<ObjectViewport> SheetControlObjects::Panes(const SheetControlGeometry::Geometry& g) const {
    std::vector<ObjectViewport> panes;
    const QSizeF size(c_.view_->size());
    const double mainX = g.headW + g.frozenW, mainY = g.headH + g.frozenH;
    // When no scrolling row or column fits in the view, the scroll position stands in, so the
    // viewport still has a place on the sheet.
    const int firstRow = g.rows.empty() ? c_.geometry_.TopRow() : g.rows.front().index;
    const int firstCol = g.cols.empty() ? c_.geometry_.LeftColumn() : g.cols.front().index;
    auto add = [&](bool frozenRow, bool frozenCol) {
        const double x = frozenCol ? g.headW : mainX;
        const double y = frozenRow ? g.headH : mainY;
        const double w = frozenCol ? g.frozenW : size.width() - mainX;
        const double h = frozenRow ? g.frozenH : size.height() - mainY;
        // Panes without area are left out, so a sheet with nothing frozen has just the scrolling
        // one. A view of 800 by 600 with headings of 40 by 20 and 100 pixels of frozen columns
        // gives two: 100 by 580 at (40, 20) and 660 by 580 at (140, 20).
        if (w <= 0 || h <= 0)
            return;
        ObjectViewport vp;
        // Frozen panes start at the sheet's first row or column whatever the scroll position,
        // which keeps their objects still while the rest moves.
        vp.firstRow = frozenRow ? 1 : firstRow;
        vp.firstCol = frozenCol ? 1 : firstCol;
        vp.origin = QPointF(x, y);
        vp.unitsPerTwip = g.u;
        vp.clip = QRectF(x, y, w, h);
        panes.push_back(vp);
    };
    // Frozen panes come first, so a point exactly on a shared border belongs to them in the
    // searches that stop at the first match.
    add(true, true);
    add(true, false);
    add(false, true);
    add(false, false);
    return panes;
}

void SheetControlObjects::PaintObjectPanes(QPainter& p, const SheetControlGeometry::Geometry& g) {
    const sheet::Workbook& b = c_.Book();
    if (b.Objects().ObjectCount() == 0)
        return;
    const auto panes = Panes(g);
    for (const ObjectViewport& vp : panes)
        PaintObjects(p, b, 0, vp);
    if (b.Objects().SelectedObjectCount() == 0 || c_.display_.selectionDisplay_ == 0)
        return;
    // Handles at the corners and the middles of the sides of every selected object, in each pane
    // that shows it.
    const double s = 3;
    for (const ObjectViewport& vp : panes) {
        p.save();
        // Keeps handles from spilling over the headings or into a neighbouring pane; the save and
        // restore around each pane undo the clip.
        p.setClipRect(vp.clip);
        p.setPen(QPen(Qt::black, 0));
        p.setBrush(Qt::white);
        for (int i = 1; i <= b.Objects().SelectedObjectCount(); ++i) {
            const int id = b.Objects().SelectedObjectId(i);
            if (!b.Objects().HasObject(id))
                continue;
            const sheet::DrawingObject& o = b.Objects().Object(id);
            // An object that ends before the pane's first row or column belongs to another pane,
            // or is scrolled away.
            if (o.row2 < vp.firstRow || o.col2 < vp.firstCol)
                continue;
            const QRectF r = ObjectFrame(vp, o);
            // The frame is widened by the handle size, so an object just outside the pane still
            // shows the halves of its handles that reach in.
            if (!r.adjusted(-s, -s, s, s).intersects(vp.clip))
                continue;
            for (const QPointF& pt : ObjectHandles(r, o.type == sheet::ObjectType::Line))
                p.drawRect(QRectF(pt - QPointF(s, s), QSizeF(2 * s, 2 * s)));
        }
        p.restore();
    }
}

// Id of the object at a point of the grid view, or 0 when there is none, which callers also use as
// their test. The point is converted with the values of the pane that contains it, so a frozen
// pane finds its own objects.
int SheetControlObjects::ObjectAtPixels(QPointF p) const {
    const sheet::Workbook& b = c_.Book();
    if (b.Objects().ObjectCount() == 0)
        return 0;
    for (const ObjectViewport& vp : Panes(c_.geometry_.Geo()))
        if (vp.clip.contains(p))
            return ObjectAt(b, (p - vp.origin) / vp.unitsPerTwip, vp.firstRow, vp.firstCol);
    return 0;
}

int SheetControlObjects::ObjectAtPosition(int xTwips, int yTwips) const {
    // Goes from twips at the control's corner to pixels, then to the grid view by taking off the
    // view's position.
    return ObjectAtPixels(QPointF(xTwips, yTwips) / double(TwipsPerPixel) - QPointF(c_.view_->pos()));
}

// Returns true when an object took the press; HandleMousePress then stops and the cells below are
// not selected.
bool SheetControlObjects::PressOnObject(QPointF local, Qt::MouseButton button, int shift) {
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return false;
    const int id = ObjectAtPixels(local);
    if (id == 0)
        return false;
    sheet::Workbook& b = c_.Book();
    const sheet::DrawingObject& o = b.Objects().Object(id);
    const bool ctrl = shift & vbCtrlMask;
    const bool formControl = o.type == sheet::ObjectType::CheckBox || o.type == sheet::ObjectType::DropDown;
    bool alreadySelected = false;
    for (int i = 1; i <= b.Objects().SelectedObjectCount(); ++i)
        alreadySelected = alreadySelected || b.Objects().SelectedObjectId(i) == id;
    // A plain click works a form control; Ctrl+click selects it for its settings, after which a
    // drag moves it like any other object.
    if (formControl && button == Qt::LeftButton && !ctrl && !(alreadySelected && ObjectsEditable())) {
        if (o.type == sheet::ObjectType::CheckBox) {
            try {
                ToggleCheckBox(b, id);
            } catch (const basic::Error& err) {
                MsgBox(err.Description(), vbExclamation, c_.display_.appName_);
            }
            c_.Redraw();
            emit c_.ObjectEvent(c_.index_, 1, id);
            emit c_.Modified(c_.index_);
        } else {
            emit c_.ObjectEvent(c_.index_, 1, id);
            // The handler of the event above may have deleted the object.
            if (b.Objects().HasObject(id))
                OpenDropDown(id);
        }
        return true;
    }
    // A right click on a selected object keeps the whole object selection for its menu; a press on
    // one keeps it for a drag of them all, and becomes a choice of that one if no drag follows.
    const bool keepForDrag = button == Qt::LeftButton && !ctrl && alreadySelected &&
                             b.Objects().SelectedObjectCount() > 1 && ObjectsEditable();
    if (!(button == Qt::RightButton && alreadySelected) && !keepForDrag) {
        // Ctrl adds to an existing selection; without one, or with the right button, the object
        // becomes the only one selected.
        const bool add = ctrl && button == Qt::LeftButton && b.Objects().SelectedObjectCount() > 0;
        c_.ChangeSelection([&] {
            if (!add)
                b.Objects().ClearObjectSelection();
            b.Objects().SelectObject(id, add);
        });
    }
    emit c_.ObjectEvent(c_.index_, 1, id);
    if (button == Qt::LeftButton && !ctrl) {
        // Comes after the selection and its event, because the drag collects whatever is selected
        // now. BeginObjectMove does nothing if a handler has emptied the selection or the sheet is
        // protected.
        BeginObjectMove(local);
        // Lets FinishObjectDrag narrow the selection to this object if the press turns out to be a
        // click.
        if (objectDrag_ && keepForDrag)
            objectDrag_->reduceTo = id;
    }
    // HandleMousePress does not get as far as its own RClick once an object has taken the press,
    // so it is raised here. Outside the cells the row and column may be -1.
    if (button == Qt::RightButton) {
        int row = -1, col = -1;
        c_.geometry_.HitTestPixels(local, row, col);
        emit c_.RClick(c_.index_, row, col);
    }
    return true;
}

void SheetControlObjects::FinishToolDrag(QPointF end) {
    // The tool is read and switched off before any check, so it serves for one drag, even one that
    // inserts nothing.
    const std::optional<sheet::ObjectType> type = insertType_;
    insertType_.reset();
    const int mode = toolMode_;
    toolMode_ = 0;
    const QRectF r = QRectF(toolStart_, end).normalized();
    int r1, c1, r2, c2;
    c_.geometry_.HitTestPixels(r.topLeft(), r1, c1);
    c_.geometry_.HitTestPixels(r.bottomRight(), r2, c2);
    // The drag has to begin on a cell: headings give 0 and places outside the sheet -1, and both
    // end it here.
    if (r1 < 1 || c1 < 1 || (!type && mode != 2))
        return;
    // If the far corner lies beyond the cells, the object is anchored to the last scrolling row or
    // column in view, or to the starting one when there is none.
    if (r2 < 1)
        r2 = c_.geometry_.Geo().rows.empty() ? r1 : c_.geometry_.Geo().rows.back().index;
    if (c2 < 1)
        c2 = c_.geometry_.Geo().cols.empty() ? c1 : c_.geometry_.Geo().cols.back().index;
    const double u = c_.geometry_.Geo().u;
    sheet::DrawingObject obj;
    obj.type = type.value_or(sheet::ObjectType::Rectangle);
    obj.row1 = r1;
    obj.col1 = c1;
    obj.row2 = r2;
    obj.col2 = c2;
    // Offsets inside the anchor cells, in the sheet's twips.
    obj.dx1 = int(std::lround((r.left() - c_.geometry_.ColX(c1)) / u));
    obj.dy1 = int(std::lround((r.top() - c_.geometry_.RowY(r1)) / u));
    obj.dx2 = int(std::lround((r.right() - c_.geometry_.ColX(c2)) / u));
    obj.dy2 = int(std::lround((r.bottom() - c_.geometry_.RowY(r2)) / u));
    const int id = c_.Book().Objects().AddObject(obj);
    // The new object is selected straight away, so its handles are there for the next drag.
    c_.ChangeSelection([&] { c_.Book().Objects().SelectObject(id); });
    c_.Redraw();
    emit c_.ObjectEvent(c_.index_, 2, id);
    emit c_.Modified(c_.index_);
}

} // namespace ui
