#pragma once
// The widgets of a window of the program read once (the nearest Qt class of each, its place, its
// parent and its name), and built again with plain Qt widgets of those classes: the baselines of
// the article window's benches build or switch the same widgets the plainest way.
#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QScrollBar>
#include <QString>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>
#include <vector>

namespace benchsupport {

struct WidgetShape {
    QByteArray qtClass;
    QRect geometry;
    int parent = -1; // index of the parent in the list, -1 for the window itself
    bool grid = false;
    bool hidden = false;
    QString name;
};

inline QByteArray QtClassOf(const QObject* o) {
    for (const QMetaObject* m = o->metaObject(); m; m = m->superClass())
        if (m->className()[0] == 'Q')
            return m->className();
    return "QWidget";
}

// Every widget of `window` but the inner parts of `grid`, which stands for itself.
inline std::vector<WidgetShape> ReadShape(const QWidget& window, const QWidget* grid) {
    std::vector<WidgetShape> shape;
    QHash<const QWidget*, int> index;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (w != grid && grid && grid->isAncestorOf(w))
            continue;
        const int parent = index.value(w->parentWidget(), -1);
        index.insert(w, int(shape.size()));
        shape.push_back({QtClassOf(w), w->geometry(), parent, w == grid, w->isHidden(), w->objectName()});
    }
    return shape;
}

inline QWidget* MakePlain(const QByteArray& c, QWidget* parent) {
    if (c == "QLabel")
        return new QLabel(QStringLiteral("Libellé"), parent);
    if (c == "QPushButton")
        return new QPushButton(QStringLiteral("OK"), parent);
    if (c == "QToolButton")
        return new QToolButton(parent);
    if (c == "QCheckBox")
        return new QCheckBox(QStringLiteral("Case"), parent);
    if (c == "QRadioButton")
        return new QRadioButton(QStringLiteral("Choix"), parent);
    if (c == "QComboBox")
        return new QComboBox(parent);
    if (c == "QLineEdit")
        return new QLineEdit(parent);
    if (c == "QTextEdit" || c == "QPlainTextEdit" || c == "QTextBrowser")
        return new QTextEdit(parent);
    if (c == "QScrollBar")
        return new QScrollBar(parent);
    if (c == "QProgressBar")
        return new QProgressBar(parent);
    if (c == "QTreeWidget" || c == "QTreeView")
        return new QTreeWidget(parent);
    if (c == "QToolBar")
        return new QToolBar(parent);
    if (c == "QMenuBar")
        return new QMenuBar(parent);
    if (c == "QMenu")
        return new QMenu(parent);
    if (c == "QFrame")
        return new QFrame(parent);
    return new QWidget(parent);
}

// The widgets of `shape` built into `window`, in its order; the grid's place is given to
// `makeGrid`, which builds it. With `withoutToolButtons`, the buttons of the tool bars are left to
// the bars' own actions (nullptr in their places).
template <typename MakeGrid>
std::vector<QWidget*> BuildPlain(const std::vector<WidgetShape>& shape, QWidget* window, MakeGrid&& makeGrid,
                                 bool withoutToolButtons = false) {
    std::vector<QWidget*> made;
    made.reserve(shape.size());
    for (const WidgetShape& w : shape) {
        QWidget* parent = w.parent >= 0 ? made[size_t(w.parent)] : window;
        if (!parent || (withoutToolButtons && w.qtClass == "QToolButton" && qobject_cast<QToolBar*>(parent))) {
            made.push_back(nullptr);
            continue;
        }
        QWidget* one = w.grid ? makeGrid(parent) : MakePlain(w.qtClass, parent);
        one->setGeometry(w.geometry);
        if (w.hidden)
            one->hide();
        made.push_back(one);
    }
    return made;
}

} // namespace benchsupport
