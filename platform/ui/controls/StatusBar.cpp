/*
 * Keeps a row of panels whose visible text Show derives from their style and stored text. AddPanel
 * and the setters for text, style and alignment call Show at once; RefreshPanels repeats it for
 * the other styles on a one-second timer and after key releases. One event filter on the whole
 * application supplies both those key releases and the panel clicks. Callers count panels from 1
 * and the vector from 0, and At converts between them.
 */
#include "platform/ui/controls/StatusBar.h"

#include "platform/basic/Clock.h"
#include "platform/basic/Error.h"
#include "platform/ui/controls/KeyMap.h"
#include "platform/ui/metrics/Twips.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

namespace ui {
namespace {

// AlignCenter covers both axes; the other two cases must add the vertical centring themselves.
// Unknown values go left.
Qt::Alignment AlignmentOf(int alignment) {
    switch (alignment) {
    case sbrCenter:
        return Qt::AlignCenter;
    case sbrRight:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

bool IsStatePanel(int style) {
    return style == sbrCaps || style == sbrNum || style == sbrIns || style == sbrScrl;
}

bool StateOn(int style) {
    switch (style) {
    case sbrCaps:
        return KeyMap::CapsLock();
    case sbrNum:
        return KeyMap::NumLock();
    case sbrIns:
        return KeyMap::InsertMode();
    default:
        return false;
    }
}

QString StateText(int style) {
    switch (style) {
    case sbrCaps:
        return QStringLiteral("Maj");
    case sbrNum:
        return QStringLiteral("Num");
    case sbrIns:
        return QStringLiteral("INSER");
    case sbrScrl:
        return QStringLiteral("Défil");
    default:
        return {};
    }
}

} // namespace

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(true);
    KeyMap::InstallObserver();
    clock_ = new QTimer(this);
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &StatusBar::RefreshPanels);
    clock_->start();
    qApp->installEventFilter(this);
}

StatusBar::~StatusBar() {
    // Takes the filter off while panels_ still exists, since eventFilter walks it.
    qApp->removeEventFilter(this);
}

int StatusBar::AddPanel(int style, const QString& text, int widthTwips) {
    Panel panel;
    panel.style = style;
    panel.text = text;
    // Qt's parent chain owns the widgets (the bar owns the box, the box its labels), so Panel can
    // be copied with plain pointers and frees nothing.
    panel.box = new QFrame(this);
    static_cast<QFrame*>(panel.box)->setFrameShape(QFrame::StyledPanel);
    static_cast<QFrame*>(panel.box)->setFrameShadow(QFrame::Sunken);
    auto* layout = new QHBoxLayout(panel.box);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(2);
    panel.picture = new QLabel(panel.box);
    panel.picture->hide();
    panel.label = new QLabel(panel.box);
    layout->addWidget(panel.picture);
    layout->addWidget(panel.label, 1);
    // Clicks land on the panel itself, once, whatever part of it is hit (the application-wide
    // filter of the bar sees them).
    panel.label->setAttribute(Qt::WA_TransparentForMouseEvents);
    panel.picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Permanent widgets sit at the right end of a QStatusBar, so panels of fixed width stand to
    // the right of the stretching ones, whatever their index.
    if (widthTwips > 0) {
        panel.box->setFixedWidth(ToPixels(widthTwips));
        addPermanentWidget(panel.box);
    } else {
        addWidget(panel.box, 1);
    }
    if (style == sbrDate || style == sbrTime)
        panel.alignment = sbrCenter;
    panels_.push_back(panel);
    Show(panels_.back());
    return PanelCount();
}

const StatusBar::Panel& StatusBar::At(int index) const {
    // With three panels, 1 to 3 are valid and read elements 0 to 2; 0 and 4 raise the error.
    if (index < 1 || index > PanelCount())
        basic::Raise(35600, QStringLiteral("Index hors limites"));
    return panels_[static_cast<size_t>(index - 1)];
}

StatusBar::Panel& StatusBar::At(int index) {
    // as_const picks the const overload, which holds the range check; without it this function
    // would call itself forever. The reference lasts only until the next AddPanel, which may move
    // the elements.
    return const_cast<Panel&>(std::as_const(*this).At(index));
}

// Leaves panel.text alone, so a date panel switched back to sbrText shows its stored text again.
void StatusBar::Show(Panel& panel) {
    QString text = panel.text;
    const QDateTime now = basic::Clock::Current().Now();
    if (panel.style == sbrDate)
        text = now.toString(QStringLiteral("dd/MM/yyyy"));
    else if (panel.style == sbrTime)
        text = now.toString(QStringLiteral("HH:mm"));
    else if (IsStatePanel(panel.style))
        text = StateText(panel.style);
    if (panel.label->text() != text)
        panel.label->setText(text);
    panel.label->setAlignment(AlignmentOf(panel.alignment));
    // The label's enabled flag both dims the text and stores the state that PanelLit reads. The
    // else branch lights a dimmed label again after a change of style.
    if (IsStatePanel(panel.style))
        panel.label->setEnabled(StateOn(panel.style));
    else
        panel.label->setEnabled(true);
}

QString StatusBar::PanelText(int index) const {
    return At(index).label->text();
}

void StatusBar::SetPanelText(int index, const QString& text) {
    Panel& p = At(index);
    p.text = text;
    Show(p);
    // On a state, date or time panel the signal carries the stored text, although the label shows
    // something else.
    emit PanelTextSet(index, text);
}

int StatusBar::PanelStyle(int index) const {
    return At(index).style;
}

void StatusBar::SetPanelStyle(int index, int style) {
    Panel& p = At(index);
    p.style = style;
    Show(p);
}

int StatusBar::PanelAlignment(int index) const {
    return At(index).alignment;
}

void StatusBar::SetPanelAlignment(int index, int alignment) {
    Panel& p = At(index);
    p.alignment = alignment;
    Show(p);
}

void StatusBar::SetPanelPicture(int index, const QPixmap& picture) {
    Panel& p = At(index);
    p.picture->setPixmap(picture);
    // A null picture hides its label, so the layout keeps no gap for it.
    p.picture->setVisible(!picture.isNull());
}

void StatusBar::SetPanelToolTip(int index, const QString& tip) {
    At(index).box->setToolTip(tip);
}

bool StatusBar::PanelLit(int index) const {
    const Panel& p = At(index);
    return IsStatePanel(p.style) ? p.label->isEnabled() : true;
}

void StatusBar::RefreshPanels() {
    for (Panel& p : panels_)
        if (p.style != sbrText)
            Show(p);
}

bool StatusBar::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The refresh waits for the event loop, so it reads the key state after this release has been
    // handled.
    if (type == QEvent::KeyRelease) {
        // The lock states change with keys typed anywhere.
        QTimer::singleShot(0, this, &StatusBar::RefreshPanels);
        return false;
    }
    if (type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return false;
    // The labels let the mouse through, so the watched object is the box itself. A double click
    // arrives as release, double click, release, and so raises PanelClick, PanelDblClick and
    // PanelClick.
    for (size_t i = 0; i < panels_.size(); ++i) {
        const Panel& p = panels_[i];
        if (watched == p.box) {
            if (type == QEvent::MouseButtonRelease)
                emit PanelClick(static_cast<int>(i) + 1);
            else
                emit PanelDblClick(static_cast<int>(i) + 1);
            return false;
        }
    }
    return false;
}

} // namespace ui
