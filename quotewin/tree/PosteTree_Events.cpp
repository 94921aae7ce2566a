// What the tree does with the mouse and the focus: a click reads the task under it (and, in the
// build-up view, opens its sheet), a right press opens the main window's tree menu, a double
// click on a parameter node opens its page, the pointer resting on a node shows the task's item
// code and designation beside it, and in the reorganisation view a press and a move drag a task.
#include "quotewin/tree/PosteTree.h"
#include "quotewin/tree/PosteTreeReorganisation.h"

#include "core/Globals.h"
#include "platform/basic/Error.h"
#include "platform/db/Recordset.h"
#include "platform/db/Values.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/metrics/Twips.h"
#include "quotefile/MainMenuLink.h"
#include "quotewin/Log.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"

#include <QApplication>

namespace {

constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;
// The tooltip box: its width, and its height for one line or for two.
constexpr int kTooltipWidth = 4000;
constexpr int kTooltipShort = 250;
constexpr int kTooltipTall = 550;
constexpr int kTooltipShortText = 50;

bool IsParameterKey(const QString& key) {
    return key == QLatin1String("Horaire") || key == QLatin1String("Change") ||
           key == QLatin1String("Fourniture");
}

// The screen position a task's node key names ("12A" is position 12), -1 for another key.
int32_t NodePosition(const QString& key) {
    if (!key.endsWith(QLatin1Char('A')))
        return -1;
    bool ok = false;
    const int32_t position = key.left(key.size() - 1).toInt(&ok);
    return ok ? position : -1;
}

} // namespace

void PosteTree::ConnectTreeEvents() {
    ConnectTooltip();
    // The tooltip follows the pointer with no button down.
    CatalogTree->setMouseTracking(true);
    CatalogTree->viewport()->setMouseTracking(true);
    QObject::connect(CatalogTree, &ui::TreeView::NodeClick, CatalogTree,
                     [this](const QString& key) { Catalog_NodeClick(key); });
    QObject::connect(CatalogTree, &ui::TreeView::Click, CatalogTree, [this] { Catalog_Click(); });
    QObject::connect(CatalogTree, &ui::TreeView::MouseDown, CatalogTree,
                     [this](int button, int shift, int x, int y) { Catalog_MouseDown(button, shift, x, y); });
    QObject::connect(CatalogTree, &ui::TreeView::MouseMove, CatalogTree,
                     [this](int button, int shift, int x, int y) { Catalog_MouseMove(button, shift, x, y); });
    QObject::connect(CatalogTree, &ui::TreeView::MouseUp, CatalogTree,
                     [this](int button, int shift, int x, int y) { Catalog_MouseUp(button, shift, x, y); });
    QObject::connect(CatalogTree, &ui::TreeView::GotFocus, CatalogTree, [this] { Catalog_GotFocus(); });
    QObject::connect(CatalogTree, &ui::TreeView::DblClick, CatalogTree, [this] { Catalog_DblClick(); });
    QObject::connect(CatalogTree, &ui::TreeView::DragOver, CatalogTree,
                     [this](const ui::DragSource& source, int x, int y, int state) {
                         Reorganisation().Catalog_DragOver(source, x, y, state);
                     });
    QObject::connect(CatalogTree, &ui::TreeView::DragDrop, CatalogTree,
                     [this](const ui::DragSource& source, int x, int y) {
                         Reorganisation().Catalog_DragDrop(source, x, y);
                     });
}

void PosteTree::ConnectTooltip() {
    if (window_.MTimer1)
        QObject::connect(window_.MTimer1, &ui::Timer::Tick, CatalogTree, [this] { MTimer1_Timer(); });
    if (window_.MText2)
        QObject::connect(window_.MText2, &ui::TextBox::GotFocus, CatalogTree, [this] {
            // A click on the box puts it away; the keyboard stays with the view.
            HideTooltip();
            window_.GiveFocusTOActiveControl();
        });
}

bool PosteTree::TreeEventsIgnored() const {
    return state_.RunningRecall || state_.Quitting || window_.TheWhereAmIStringValue == QLatin1String("T");
}

void PosteTree::Catalog_NodeClick(const QString& key) {
    NodeClickRead = false;
    if (TreeEventsIgnored() || IsParameterKey(key))
        return;
    NodeClickRead = true;
    ReadInformation(false);
}

void PosteTree::Catalog_Click() {
    // The release over a node has just read it: reading it a second time would open its sheet
    // again in the build-up view.
    const bool read = NodeClickRead;
    NodeClickRead = false;
    if (read || TreeEventsIgnored() || IsParameterKey(CatalogTree->SelectedItem()))
        return;
    ReadInformation(false);
}

void PosteTree::Catalog_MouseDown(int button, int /*shift*/, int x, int y) {
    PlaceSheetOnRead = true;
    if (state_.RunningRecall)
        return;
    const QString view = window_.TheWhereAmIStringValue;
    if (button == kRightButton) {
        if (MainMenuLink* menus = MainMenus()) {
            if (view == QLatin1String("A") || view == QLatin1String("T") || view == QLatin1String("B"))
                menus->PopupMenu(QStringLiteral("ID_PopUpEditArborescence"));
            else if (view == QLatin1String("M"))
                menus->PopupMenu(QStringLiteral("ID_PopUpEditCatalog"));
        }
    }
    if (view != QLatin1String("T"))
        return;
    // The node pressed in view T is the one a move of the pointer drags.
    const QString node = CatalogTree->HitTest(x, y);
    CatalogTree->SetDropHighlight(node);
    Reorganisation().DragSourceNode.clear();
    Reorganisation().dragPressPoint_ = QPoint(x, y);
    if (!node.isEmpty()) {
        CatalogTree->SetSelectedItem(node);
        Reorganisation().DragSourceNode = node;
    }
    CatalogTree->SetDropHighlight(QString());
}

void PosteTree::Catalog_MouseUp(int /*button*/, int /*shift*/, int /*x*/, int /*y*/) {
    state_.BordereauHadFocus = false;
    GiveFocusBackFromTree();
}

void PosteTree::Catalog_GotFocus() {
    state_.BordereauHadFocus = false;
    GiveFocusBackFromTree();
}

void PosteTree::GiveFocusBackFromTree() {
    if (state_.RunningRecall)
        return;
    const QString view = window_.TheWhereAmIStringValue;
    if (view == QLatin1String("A") || view == QLatin1String("B") || view == QLatin1String("M")) {
        window_.GiveFocusTOActiveControl();
    } else if (view == QLatin1String("E")) {
        if (QWidget* environment = window_.F1Book1(1))
            environment->setFocus();
    }
}

void PosteTree::Catalog_MouseMove(int button, int /*shift*/, int x, int y) {
    if (state_.RunningRecall)
        return;
    Reorganisation().DraggingNode = false;
    if (window_.TheWhereAmIStringValue == QLatin1String("T")) {
        // The pressed node goes with the pointer once it has left the press by the usual distance.
        const QPoint moved = ui::ToPixels(QPoint(x, y) - Reorganisation().dragPressPoint_);
        if ((button & kLeftButton) && !Reorganisation().DragSourceNode.isEmpty() &&
            moved.manhattanLength() >= QApplication::startDragDistance())
            Reorganisation().StartNodeDrag();
        return;
    }
    ui::Timer* timer = window_.MTimer1;
    ui::TextBox* box = window_.MText2;
    if (!timer || !box)
        return;
    const QString key = CatalogTree->HitTest(x, y);
    if (key.isEmpty()) {
        timer->SetEnabled(false);
        HideTooltip();
        return;
    }
    // The line's top in the window's twips, where the box goes.
    const QPoint origin = ui::ToTwips(CatalogTree->viewport()->mapTo(&window_, QPoint(0, 0)));
    const int lineTop = CatalogTree->NodeRect(key).top() * ui::TwipsPerPixel + origin.y();
    if (!box->isHidden() && TooltipTop == lineTop) {
        timer->SetEnabled(false);
        return;
    }
    if (IsParameterKey(key)) {
        ShowTooltipLater(CatalogTree->Text(key), lineTop, origin.x() + x + 50);
        return;
    }
    try {
        const int32_t position = NodePosition(key);
        const db::RecordsetPtr& tasks = state_.WPRMouseRecordset;
        if (position < 0 || !tasks)
            return;
        tasks->SetIndex(QStringLiteral("ScreenIndex"));
        tasks->Seek(QStringLiteral(">="), QVariantList{position, QString()});
        if (tasks->NoMatch() || tasks->Fields(QStringLiteral("WPRPosOnScreen")).asInt() != position)
            return;
        const QVariant code = tasks->Fields(QStringLiteral("WPRLabel")).Value();
        const QVariant designation = tasks->Fields(QStringLiteral("WPRThirdLines")).Value();
        QString text = (db::IsNull(code) ? QString() : code.toString()) + QStringLiteral(" - ");
        if (!db::IsNull(designation))
            text += designation.toString();
        ShowTooltipLater(text, lineTop, origin.x() + x + 50);
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "tree: no tooltip for" << key << e.what();
    }
}

void PosteTree::Catalog_DblClick() {
    const QString key = CatalogTree->SelectedItem();
    const int page = key == QLatin1String("Horaire")      ? 5
                     : key == QLatin1String("Change")     ? 4
                     : key == QLatin1String("Fourniture") ? 6
                                                          : 0;
    if (page == 0 || state_.RunningRecall)
        return;
    const QString view = window_.TheWhereAmIStringValue;
    if (view == QLatin1String("A") || view == QLatin1String("B")) {
        window_.Menus().MnuVentilItem_Click(page);
    } else if (view == QLatin1String("M")) {
        DialogNumber10 = 0;
        window_.Menus().MMnuVentilItem_Click(page);
    } else if (view == QLatin1String("E")) {
        window_.Environment().Commands().EMnuVentilItem_Click(page);
    }
}

void PosteTree::ShowTooltipLater(const QString& text, int top, int left) {
    TooltipText = text;
    TooltipTop = top;
    TooltipLeft = left;
    if (window_.MTimer1)
        window_.MTimer1->SetEnabled(true);
}

void PosteTree::MTimer1_Timer() {
    if (window_.MTimer1)
        window_.MTimer1->SetEnabled(false);
    ui::TextBox* box = window_.MText2;
    if (TooltipTop < 0 || !box)
        return;
    QString text = TooltipText;
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const int height = text.size() <= kTooltipShortText ? kTooltipShort : kTooltipTall;
    box->setGeometry(ui::ToPixels(QRect(TooltipLeft, TooltipTop, kTooltipWidth, height)));
    box->setText(text);
    box->setCursorPosition(0);
    box->setVisible(true);
    box->raise();
}

void PosteTree::HideTooltip() {
    TooltipTop = -1;
    if (ui::TextBox* box = window_.MText2) {
        box->setVisible(false);
        box->clear();
    }
}
