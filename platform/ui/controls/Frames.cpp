/*
 * Puts four small controls on top of Qt widgets: a label, a bevelled frame, a bevelled panel and a
 * painted shape. Mouse events pass through one shared helper, which turns them into a button code,
 * a shift mask and twip coordinates for the control's own signals. Colours pass through a second
 * helper, which writes the widget's palette only when a brush differs. The shape keeps its kind,
 * colours and border width itself, and its setters only schedule a repaint that reads them.
 */
#include "platform/ui/controls/Frames.h"

#include "platform/ui/controls/KeyMap.h"
#include "platform/ui/metrics/Twips.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace ui {
namespace {

// The caller chooses the buttons, because a press or release concerns one button and a move
// concerns all those held. The position is relative to the widget that got the event.
template <class Signal> void EmitMouse(QMouseEvent* event, Qt::MouseButtons buttons, Signal&& signal) {
    const QPoint p = event->position().toPoint();
    signal(KeyMap::MouseButton(buttons), KeyMap::ShiftMask(event->modifiers()), ToTwips(p.x()),
           ToTwips(p.y()));
}

// A colour the widget holds already in every state is left as it is: a palette set anew makes Qt
// resolve and polish the widget again, which a window that sets its colours at every opening and
// layout pays each time.
void SetRole(QWidget* w, QPalette::ColorRole role, const QColor& color) {
    const QPalette& held = w->palette();
    const QBrush brush(color);
    bool same = true;
    // QPalette::setColor with a role alone writes all three groups, so one group that is unset or
    // differs is enough to write the colour again.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        same = same && held.isBrushSet(g, role) && held.brush(g, role) == brush;
    if (same)
        return;
    QPalette p = w->palette();
    p.setColor(role, color);
    w->setPalette(p);
}

// Codes run in threes: 0 to 2 left, 3 to 5 right, 6 to 8 centre, and the remainder by 3 gives top,
// middle or bottom. Code 7 is above 5, so centred, and 7 % 3 = 1 puts it in the middle.
Qt::Alignment CaptionAlignment(int a) {
    Qt::Alignment h = a <= 2 ? Qt::AlignLeft : a <= 5 ? Qt::AlignRight : Qt::AlignHCenter;
    const int v = a % 3;
    return h | (v == 0 ? Qt::AlignTop : v == 1 ? Qt::AlignVCenter : Qt::AlignBottom);
}

} // namespace

Label::Label(const QString& caption, QWidget* parent) : QLabel(caption, parent) {}

void Label::SetForeColor(const QColor& color) {
    if (foreKept_ && forePalette_ == palette().cacheKey() && foreColor_ == color)
        return;
    SetRole(this, QPalette::WindowText, color);
    foreKept_ = true;
    // Read again after SetRole, because setting a palette changes its key; the key from before
    // would not match at the next call.
    forePalette_ = palette().cacheKey();
    foreColor_ = color;
}

void Label::SetBackColor(const QColor& color) {
    // A plain label paints no background, so the colour would not show without the fill.
    setAutoFillBackground(true);
    SetRole(this, QPalette::Window, color);
}

void Label::SetTransparent(bool transparent) {
    setAutoFillBackground(!transparent);
    setAttribute(Qt::WA_TranslucentBackground, transparent);
}

void Label::mousePressEvent(QMouseEvent* event) {
    EmitMouse(event, event->button(), [this](int b, int s, int x, int y) { emit MouseDown(b, s, x, y); });
    QLabel::mousePressEvent(event);
}

void Label::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // The release comes to the label that got the press even when the pointer has left it, so the
    // position is tested: dragging off before letting go gives no Click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click();
}

void Label::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt's default handler passes a double click on to mousePressEvent, so MouseDown goes out for
    // the second press too, ahead of DblClick.
    QLabel::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit DblClick();
}

Frame3D::Frame3D(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

void Frame3D::SetBackColor(const QColor& color) {
    setAutoFillBackground(true);
    SetRole(this, QPalette::Window, color);
}

void Frame3D::ZOrder(int position) {
    if (position == 0)
        raise();
    else
        lower();
}

void Frame3D::mousePressEvent(QMouseEvent* event) {
    EmitMouse(event, event->button(), [this](int b, int s, int x, int y) { emit MouseDown(b, s, x, y); });
    QGroupBox::mousePressEvent(event);
}

void Frame3D::mouseMoveEvent(QMouseEvent* event) {
    // A move has no button of its own in Qt, so the mask of the buttons held down is sent, which
    // may combine several.
    EmitMouse(event, event->buttons(), [this](int b, int s, int x, int y) { emit MouseMove(b, s, x, y); });
    QGroupBox::mouseMoveEvent(event);
}

void Frame3D::mouseReleaseEvent(QMouseEvent* event) {
    EmitMouse(event, event->button(), [this](int b, int s, int x, int y) { emit MouseUp(b, s, x, y); });
    QGroupBox::mouseReleaseEvent(event);
}

Panel3D::Panel3D(const QString& caption, QWidget* parent)
    : QFrame(parent), caption_(new QLabel(caption, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(caption_);
    // Presses on the text fall through to the panel, which then reports them in its own
    // coordinates.
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    caption_->setWordWrap(true);
    setAutoFillBackground(true);
    SetBevelOuter(bevRaised);
    // Goes through the setter so that the child label gets the alignment too, not just the stored
    // code.
    SetAlignment(alCenterMiddle);
}

QString Panel3D::Caption() const {
    return caption_->text();
}
void Panel3D::SetCaption(const QString& caption) {
    caption_->setText(caption);
}

void Panel3D::SetAlignment(int alignment) {
    alignment_ = alignment;
    caption_->setAlignment(CaptionAlignment(alignment));
}

void Panel3D::SetBevelOuter(int bevel) {
    // Only bevInset is sunken; the shadow set for bevNone has no effect, as no frame is drawn.
    setFrameShape(bevel == bevNone ? QFrame::NoFrame : QFrame::Panel);
    setFrameShadow(bevel == bevInset ? QFrame::Sunken : QFrame::Raised);
}

void Panel3D::SetBevelWidth(int pixels) {
    setLineWidth(pixels);
}
void Panel3D::SetForeColor(const QColor& color) {
    // The child label draws the text, so it takes this colour, while the background belongs to the
    // panel.
    SetRole(caption_, QPalette::WindowText, color);
}
void Panel3D::SetBackColor(const QColor& color) {
    SetRole(this, QPalette::Window, color);
}
void Panel3D::SetCaptionFont(const QFont& font) {
    caption_->setFont(font);
}

void Panel3D::Refresh() {
    repaint();
}

void Panel3D::ZOrder(int position) {
    if (position == 0)
        raise();
    else
        lower();
}

void Panel3D::mousePressEvent(QMouseEvent* event) {
    EmitMouse(event, event->button(), [this](int b, int s, int x, int y) { emit MouseDown(b, s, x, y); });
    QFrame::mousePressEvent(event);
}

void Panel3D::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Click();
}

Shape::Shape(QWidget* parent) : QWidget(parent) {
    // Lets clicks reach what lies under the shape.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shape::SetKind(int kind) {
    kind_ = kind;
    update();
}
void Shape::SetFillColor(const QColor& color) {
    fill_ = color;
    update();
}
void Shape::SetBorderColor(const QColor& color) {
    border_ = color;
    update();
}
void Shape::SetBorderWidth(int pixels) {
    borderWidth_ = pixels;
    update();
}

void Shape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(borderWidth_ > 0 ? QPen(border_, borderWidth_) : Qt::NoPen);
    painter.setBrush(fill_.isValid() ? QBrush(fill_) : Qt::NoBrush);
    // A pen is centred on the outline and half of it falls outside, so the rectangle shrinks by
    // half the width, rounded up: width 0 gives 0, width 1 gives 1, width 3 gives 2.
    const int inset = (borderWidth_ + 1) / 2;
    QRect r = rect().adjusted(inset, inset, -inset, -inset);
    if (kind_ == shpSquare || kind_ == shpCircle) {
        // Fits the largest square around the same centre. A widget of 43 by 23 with border 1
        // leaves 41 by 21 at (1, 1); side is 21 and the square starts at (11, 1).
        const int side = std::min(r.width(), r.height());
        r = QRect(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    }
    switch (kind_) {
    case shpOval:
    case shpCircle:
        painter.drawEllipse(r);
        break;
    case shpRoundedRectangle:
        painter.drawRoundedRect(r, 4, 4);
        break;
    // Rectangles and squares, and also a kind that has no case here.
    default:
        painter.drawRect(r);
    }
}

} // namespace ui
