/*
 * Lets the user move and resize selected drawing objects with the mouse, and pick an entry from
 * the list that drops from a drop-down object. A press stores the pane's geometry and the frames
 * of that moment in objectDrag_, and the dashed outline is worked out from these at each paint.
 * The workbook gets the new positions at release, when pixels are turned back into fractional
 * cells. The list is one widget kept for reuse, and dropId_ names the object it is open for, with
 * 0 meaning closed.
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
constexpr int kDropDownRowsShown = 8;

// The number is an index into what ObjectHandles returns, so these pairs must follow its order.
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

bool SheetControl::ObjectsEditable() const {
    return objectEditing_ && !Book().Protection().Protected();
}

// Scales twips counted from the pane's first cell and shifts them by its origin. With the origin
// at x = 40 and 1/15 pixel per twip, an object 1500 twips in starts at 40 + 100 = 140.
QRectF SheetControl::ObjectFrame(const ObjectViewport& vp, const sheet::DrawingObject& o) const {
    const QRectF t = ObjectRectTwips(Book(), o, vp.firstRow, vp.firstCol);
    return QRectF(vp.origin + t.topLeft() * vp.unitsPerTwip, t.size() * vp.unitsPerTwip);
}

// Resizing takes just the object whose handle was hit, even when several are selected. True means
// a drag has begun.
bool SheetControl::PressOnHandle(QPointF local) {
    const sheet::Workbook& b = Book();
    if (!ObjectsEditable() || b.Objects().SelectedObjectCount() == 0)
        return false;
    for (const ObjectViewport& vp : Panes(Geo())) {
        if (!vp.clip.contains(local))
            continue;
        for (int i = 1; i <= b.Objects().SelectedObjectCount(); ++i) {
            const int id = b.Objects().SelectedObjectId(i);
            if (!b.Objects().HasObject(id))
                continue;
            const sheet::DrawingObject& o = b.Objects().Object(id);
            const QRectF frame = ObjectFrame(vp, o);
            const auto handles = ObjectHandles(frame, o.type == sheet::ObjectType::Line);
            for (size_t k = 0; k < handles.size(); ++k) {
                const QPointF d = local - handles[k];
                if (std::abs(d.x()) <= kHandleReach && std::abs(d.y()) <= kHandleReach) {
                    // The pane's first cell, origin and scale are kept with the drag, so later
                    // steps measure as the press did. A handle of 0 or more marks a resize, and
                    // BeginObjectMove uses -1 for a move.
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

void SheetControl::BeginObjectMove(QPointF local) {
    const sheet::Workbook& b = Book();
    if (!ObjectsEditable() || b.Objects().SelectedObjectCount() == 0)
        return;
    for (const ObjectViewport& vp : Panes(Geo())) {
        if (!vp.clip.contains(local))
            continue;
        ObjectDrag drag{-1, local, local, vp.firstRow, vp.firstCol, vp.origin, vp.unitsPerTwip, {}, 0};
        // Every selected object moves with the one the user took.
        for (int i = 1; i <= b.Objects().SelectedObjectCount(); ++i) {
            const int id = b.Objects().SelectedObjectId(i);
            if (b.Objects().HasObject(id))
                drag.frames.emplace_back(id, ObjectFrame(vp, b.Objects().Object(id)));
        }
        // A drag without frames is not stored, so a set objectDrag_ has at least one object to
        // move.
        if (!drag.frames.empty())
            objectDrag_ = std::move(drag);
        return;
    }
}

// Works from the frames at the press and the whole movement since, not from the last outline, so
// rounding can't add up and an object held at the edge follows again when the pointer comes back.
std::vector<std::pair<int, QRectF>> SheetControl::DraggedFrames() const {
    std::vector<std::pair<int, QRectF>> out;
    if (!objectDrag_)
        return out;
    const ObjectDrag& d = *objectDrag_;
    const sheet::Workbook& b = Book();
    // Nothing goes above row 1 or left of column 1.
    const double minX = d.origin.x() + ColSpanTwips(b, 0, d.firstCol, 1) * d.u;
    const double minY = d.origin.y() + RowSpanTwips(b, 0, d.firstRow, 1) * d.u;
    QPointF delta = d.now - d.start;
    if (d.handle < 0) {
        // One delta serves all the objects and must be fully limited before any frame is shifted,
        // or the group would lose its spacing. With minX 40, left edges at 50 and 90 and a drag of
        // -30, the first object limits the delta to -10 and they land at 40 and 80.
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
        // setLeft and setTop move one edge and leave the opposite one, so the limit changes the
        // size instead of pushing the object along.
        r.setLeft(std::max(r.left(), minX));
        r.setTop(std::max(r.top(), minY));
        out.emplace_back(id, r.normalized());
    }
    return out;
}

// Needs a drag in progress. The frames must be taken before the reset, because DraggedFrames reads
// objectDrag_.
void SheetControl::FinishObjectDrag() {
    const ObjectDrag d = *objectDrag_;
    const auto frames = DraggedFrames();
    objectDrag_.reset();
    const QPointF moved = d.now - d.start;
    // Both directions must stay under the threshold: a movement of (1, 1) is a click, (0, 2) a
    // drag. A click leaves the positions alone and sends no ObjectEvent, and a nonzero reduceTo
    // then becomes the sole selection.
    if (std::abs(moved.x()) < kDragThreshold && std::abs(moved.y()) < kDragThreshold) {
        if (d.reduceTo && Book().Objects().HasObject(d.reduceTo))
            ChangeSelection([&] {
                Book().Objects().ClearObjectSelection();
                Book().Objects().SelectObject(d.reduceTo);
            });
        view_->update();
        return;
    }
    sheet::Workbook& b = Book();
    std::vector<int> changed;
    for (const auto& [id, frame] : frames) {
        if (!b.Objects().HasObject(id))
            continue; // a handler removed it during the drag
        // The reverse of ObjectFrame: x = 140 with the origin at 40 and 1/15 pixel per twip gives
        // 1500 twips from the first cell.
        const QPointF tl = (frame.topLeft() - d.origin) / d.u;
        const QPointF br = (frame.bottomRight() - d.origin) / d.u;
        SetObjectPosition(
            b, id, FractionalColumnAt(b, 0, d.firstCol, tl.x()), FractionalRowAt(b, 0, d.firstRow, tl.y()),
            FractionalColumnAt(b, 0, d.firstCol, br.x()), FractionalRowAt(b, 0, d.firstRow, br.y()));
        changed.push_back(id);
    }
    // Comes before the return so that the outline goes away even when no object is left to change.
    Redraw();
    if (changed.empty())
        return;
    b.SetModified(true);
    // Events wait until every object is in place, so a handler never sees a half-moved group.
    for (int id : changed)
        emit ObjectEvent(index_, 2, id);
    emit Modified(index_);
}

void SheetControl::PaintObjectDrag(QPainter& p) const {
    if (!objectDrag_)
        return;
    const sheet::Workbook& b = Book();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    for (const auto& [id, frame] : DraggedFrames()) {
        // A removed object has no type to ask for, so its outline falls back to a rectangle.
        if (b.Objects().HasObject(id) && b.Objects().Object(id).type == sheet::ObjectType::Line)
            p.drawLine(frame.topLeft(), frame.bottomRight());
        else
            p.drawRect(frame);
    }
    p.restore();
}

void SheetControl::UpdateObjectCursor(QPointF local) {
    // A pointer the program chose stays; ours only tells what a press on an object would do.
    if (mousePointer_ != 0)
        return;
    const sheet::Workbook& b = Book();
    std::optional<Qt::CursorShape> shape;
    if (ObjectsEditable() && b.Objects().SelectedObjectCount() > 0) {
        // Handles are tried before the body and with the same reach as in PressOnHandle, so the
        // cursor agrees with what a press would take.
        for (const ObjectViewport& vp : Panes(Geo())) {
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
            break;
        }
        if (!shape) {
            // The move cursor needs the object under the pointer to be selected; an id of 0 means
            // there is none.
            const int id = ObjectAtPixels(local);
            for (int i = 1; i <= b.Objects().SelectedObjectCount() && id && !shape; ++i)
                if (b.Objects().SelectedObjectId(i) == id)
                    shape = Qt::SizeAllCursor;
        }
    }
    if (shape) {
        view_->setCursor(*shape);
        objectCursor_ = true;
    } else if (objectCursor_) {
        // Cleared only if this function set it, so a cursor set elsewhere is not lost.
        view_->unsetCursor();
        objectCursor_ = false;
    }
}

// ---- drop-down lists ---------------------------------------------------------------------------

void SheetControl::OpenDropDown(int objectId) {
    sheet::Workbook& b = Book();
    const sheet::DrawingObject& o = b.Objects().Object(objectId);
    if (o.type != sheet::ObjectType::DropDown)
        sheet::Fail(sheet::err::InvalidArgument);
    // Closing first means that an object without items still ends a list open for another one.
    CloseDropDown();
    const QStringList items = DropDownItems(b, o);
    if (items.isEmpty())
        return;
    // The list drops from the field of the pane that shows most of the object.
    QRectF field;
    for (const ObjectViewport& vp : Panes(Geo())) {
        const QRectF frame = ObjectFrame(vp, o);
        const QRectF shown = frame.intersected(vp.clip);
        // The search ends at the first pane where any part of the object is visible. Until then,
        // the first pane's frame serves as a fallback.
        if (shown.width() * shown.height() > 0 || field.isNull()) {
            // The height is capped so that the list hangs near the top of a tall object: at 1/15
            // pixel per twip, 255 twips are 17 pixels.
            field = QRectF(frame.left(), frame.top(), frame.width(),
                           std::min(frame.height(), 255 * vp.unitsPerTwip));
            if (!shown.isEmpty())
                break;
        }
    }
    // Built once, so the click handler is connected a single time however often the list opens.
    if (!dropList_) {
        dropList_ = new QListWidget(this);
        dropList_->setObjectName(QStringLiteral("DropDownList"));
        dropList_->setFocusPolicy(Qt::StrongFocus);
        dropList_->setUniformItemSizes(true);
        dropList_->installEventFilter(this);
        connect(dropList_, &QListWidget::itemClicked, this,
                [this](QListWidgetItem* item) { ChooseDropDown(dropList_->row(item)); });
    }
    dropList_->clear();
    dropList_->addItems(items);
    const int choice = DropDownChoice(b, o);
    // Choices count from 1 and rows from 0: choice 3 selects row 2, and no choice selects the
    // first row.
    dropList_->setCurrentRow(choice > 0 ? choice - 1 : 0);
    const int rowH = std::max(1, dropList_->sizeHintForRow(0));
    const int frameW = dropList_->frameWidth();
    // With rows of 18 pixels and a frame of 1, 20 items give 8 * 18 + 2 = 146 pixels and 3 items
    // give 56.
    const int h = int(std::min<qsizetype>(items.size(), kDropDownRowsShown)) * rowH + 2 * frameW;
    // The field is in the view's coordinates, but the list is a child of the control, hence the
    // shift.
    const QRect f = field.toAlignedRect().translated(view_->pos());
    const int w = std::max(f.width(), 60);
    int top = f.bottom() + 1;
    // The list goes above only if it doesn't fit below and does fit above. In a control 400 high,
    // a list of 146 under a field from 380 to 396 would end at 543, so it opens at 234.
    if (top + h > height() && f.top() - h >= 0)
        top = f.top() - h;
    // The inner max keeps the upper bound from falling below 0, which std::clamp doesn't allow,
    // when the control is narrower than the list.
    dropList_->setGeometry(std::clamp(f.left(), 0, std::max(0, width() - w)), std::max(0, top), w, h);
    dropId_ = objectId;
    dropList_->show();
    dropList_->raise();
    dropList_->setFocus();
    dropList_->scrollToItem(dropList_->currentItem());
}

void SheetControl::CloseDropDown() {
    if (dropId_ == 0)
        return;
    // Zeroed before hiding, so a nested call caused by the focus change would return at once.
    dropId_ = 0;
    // Must be read before hide(), which takes the focus away. The view gets it back only if the
    // list had it, so focus already moved elsewhere stays there.
    const bool hadFocus = dropList_->hasFocus();
    dropList_->hide();
    if (hadFocus)
        view_->setFocus();
}

void SheetControl::ChooseDropDown(int row) {
    // Copied first because CloseDropDown zeroes dropId_.
    const int id = dropId_;
    CloseDropDown();
    sheet::Workbook& b = Book();
    if (id == 0 || row < 0 || !b.Objects().HasObject(id))
        return;
    try {
        // Entries count from 1, so row 0 is entry 1. On an error the message is shown and neither
        // signal is sent.
        ChooseDropDownEntry(b, id, row + 1);
    } catch (const basic::Error& err) {
        MsgBox(err.Description(), vbExclamation, appName_);
        return;
    }
    Redraw();
    emit ObjectEvent(index_, 2, id);
    emit Modified(index_);
}

} // namespace ui
