// The window's three layouts, its reduction to a bar and its disconnection when left idle, the
// toolbar and its dispatcher, the enabling of the controls during work, and the window-state file
// that brings a base back as it was left.
#include "bases/Log.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrixEditing.h"
#include "bases/articles/ListArtMatrixGrid.h"
#include "bases/articles/ListArtMatrixPanel.h"
#include "bases/articles/ListArtMatrixSelection.h"
#include "bases/articles/ListArtMatrixTransfer.h"
#include "bases/articles/ListArtVirtual.h"
#include "bases/articles/ListArtSideWindows.h"
#include "bases/articles/ListArtTree.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "bases/files/DatabaseWindowFiles.h"
#include "bases/files/ForMainOnly_DatabaseWindows.h"
#include "bases/files/GetDataF.h"
#include "bases/files/Wendrix_BaseChecks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/ScrollBar.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/ui/toolbars/ToolDesign.h"
#include "platform/winsys/System.h"
#include "quotefile/QuotationFileWindow.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>

using namespace ListArtMatrixTables;

namespace {

// The band's name as kDesign declares it on its band line. BuildToolBar fetches the bar by this
// name, so the two spellings have to stay the same.
const QString kBand = QStringLiteral("ArticleTools");

// The tools in the order of the toolbar, with their texts.
const char* const kDesign = R"zx6(
check ID_Reduced ID_Large ID_EditMode ID_Tree ID_Graphic ID_Text ID_Calcul
band ArticleTools top
  ID_Reduced
  ID_Large
  ID_EditMode
  ID_Tree
  -
  ID_Excel
  ID_Base
  ID_Request
  -
  ID_Graphic
  ID_Text
  ID_Calcul
  -
  ID_KillArticle
  ID_InsertSelection
  ID_Quitter
  ID_EditTree
  ID_InsertOneOnly
  ID_CancelSelection
  ID_AddArticle
  ID_Optimize
  -
  ID_Reduce
  ID_Ehance
  ID_Disconnected
caption ID_Reduced Affichage réduit
caption ID_Large Affichage normal
caption ID_EditMode Affichage pour édition
caption ID_Tree Affiche / Cache l'arborescence
caption ID_Excel Exporte au format Ms Excel
caption ID_Base Sélectionner la base d'articles...
caption ID_Request Requêtes...
caption ID_Graphic Affiche le graphique étendu
caption ID_Text Affiche le texte étendu
caption ID_Calcul Affiche le calcul étendu
caption ID_KillArticle Supprime l'article ou la sélection d'articles de la base...
caption ID_InsertSelection Insére la sélection d'articles de la base dans les minutes [F7]
caption ID_Quitter Ferme le gestionnaire d'articles
caption ID_EditTree Edite l'arborescence...
caption ID_InsertOneOnly Insére la sélection d'articles de la base à la place de l'article sous le curseur ou des articles sélectionnés (F8)
caption ID_CancelSelection Annule la sélection courante (F9)
caption ID_AddArticle Ajouter un article...
caption ID_Optimize Optimise la base et supprime les éventuels doublons
caption ID_Reduce Réduit la fenêtre au minimum laissant la base ouverte
caption ID_Ehance Agrandit la fenêtre
caption ID_Disconnected Agrandit la fenêtre
)zx6";

// The tools whose commands come with the later parts of the article bases (the request dialog):
// shown as the layouts say, never enabled. The export waits for its dialog to be installed.
const QStringList& LaterTools() {
    // The ids here are compared without regard to case by ToolWaits. Adding an id keeps its tool
    // disabled whatever a layout asks for, while its visibility still follows SetToolStates.
    static const QStringList ids = {QStringLiteral("ID_Request")};
    return ids;
}

// The pictures of the tools: small drawn signs of their roles.
QIcon DrawToolPicture(const QString& id) {
    // One 16 by 16 transparent pixmap is drawn per id. An id without a branch below gives an
    // empty, fully transparent icon rather than an error, so a tool added to kDesign needs a
    // branch here to be seen.
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QPen ink(QColor(40, 40, 40), 1.2);
    g.setPen(ink);
    // Draws a small window with a blue title strip, then lines every 3 units from 6 below the top
    // while they stay more than 1 above the bottom. For ID_EditMode, top 2.5 and height 10 give a
    // bottom of 12.5, so only y = 8.5 is drawn; for ID_Large, with a bottom of 13.5, y = 8.5 and
    // 11.5 are.
    auto window = [&](QRectF r, bool rows) {
        g.setBrush(Qt::white);
        g.drawRect(r);
        g.fillRect(QRectF(r.left(), r.top(), r.width(), 3), QColor(40, 80, 160));
        if (rows)
            for (qreal y = r.top() + 6; y < r.bottom() - 1; y += 3)
                g.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
    };
    auto tree = [&] {
        g.drawLine(QPointF(4, 3), QPointF(4, 13));
        g.drawLine(QPointF(4, 7), QPointF(9, 7));
        g.drawLine(QPointF(4, 12), QPointF(9, 12));
        g.setBrush(QColor(230, 190, 60));
        g.drawRect(QRectF(2, 1, 4, 3));
        g.drawRect(QRectF(9, 5, 5, 3));
        g.drawRect(QRectF(9, 10, 5, 3));
    };
    // Puts the ink pen back after the coloured stroke, because the tip and whatever is drawn next
    // use the painter's current pen. It is drawn over a finished window or tree, so it has to be
    // called after them.
    auto pencil = [&](QColor colour) {
        g.setPen(QPen(colour, 2.5));
        g.drawLine(QPointF(5, 13), QPointF(14, 4));
        g.setPen(ink);
        g.drawLine(QPointF(3, 15), QPointF(5, 13));
    };
    // Draws a page with a green arrow running into it. The mark tells the two insert tools apart:
    // an empty one leaves the page blank, while "1" is written in the lower right corner in the
    // ink pen, since the arrow has left the pen green.
    auto arrowInto = [&](const QString& mark) {
        g.setBrush(Qt::white);
        g.drawRect(QRectF(7.5, 1.5, 7, 13));
        g.setPen(QPen(QColor(0, 120, 0), 2));
        g.drawLine(QPointF(1, 8), QPointF(9, 8));
        g.drawLine(QPointF(6, 5), QPointF(9, 8));
        g.drawLine(QPointF(6, 11), QPointF(9, 8));
        if (!mark.isEmpty()) {
            g.setPen(ink);
            QFont f = g.font();
            f.setPixelSize(7);
            g.setFont(f);
            g.drawText(QRectF(9, 9, 6, 7), Qt::AlignCenter, mark);
        }
    };
    if (id == QLatin1String("ID_Reduced")) {
        window(QRectF(5.5, 1.5, 5, 13), true);
    } else if (id == QLatin1String("ID_Large")) {
        window(QRectF(1.5, 2.5, 13, 11), true);
    } else if (id == QLatin1String("ID_EditMode")) {
        window(QRectF(1.5, 2.5, 11, 10), true);
        pencil(QColor(200, 80, 0));
    } else if (id == QLatin1String("ID_Tree")) {
        tree();
    } else if (id == QLatin1String("ID_EditTree")) {
        tree();
        pencil(QColor(200, 80, 0));
    } else if (id == QLatin1String("ID_Excel")) {
        g.fillRect(QRectF(2, 2, 12, 12), QColor(30, 120, 60));
        g.setPen(QPen(Qt::white, 2));
        g.drawLine(QPointF(5, 5), QPointF(11, 11));
        g.drawLine(QPointF(11, 5), QPointF(5, 11));
    } else if (id == QLatin1String("ID_Base")) {
        g.setBrush(QColor(200, 210, 230));
        g.drawRect(QRectF(3, 4, 10, 9));
        g.drawEllipse(QRectF(3, 10, 10, 4));
        g.drawEllipse(QRectF(3, 2, 10, 4));
    } else if (id == QLatin1String("ID_Request")) {
        g.setBrush(QColor(255, 250, 200));
        g.drawRect(QRectF(2.5, 2.5, 11, 11));
        g.drawText(QRectF(2, 2, 12, 12), Qt::AlignCenter, QStringLiteral("?"));
    } else if (id == QLatin1String("ID_Graphic")) {
        g.setBrush(QColor(170, 210, 250));
        g.drawRect(QRectF(1.5, 2.5, 13, 11));
        g.setBrush(QColor(60, 150, 60));
        g.drawPolygon(QPolygonF({QPointF(2, 13), QPointF(7, 7), QPointF(10, 10), QPointF(12, 8), QPointF(14, 13)}));
        g.setBrush(QColor(250, 200, 0));
        g.drawEllipse(QRectF(10, 4, 3, 3));
    } else if (id == QLatin1String("ID_Text")) {
        g.setBrush(Qt::white);
        g.drawRect(QRectF(2.5, 1.5, 11, 13));
        for (qreal y = 4.5; y < 13; y += 2.5)
            g.drawLine(QPointF(4, y), QPointF(12, y));
    } else if (id == QLatin1String("ID_Calcul")) {
        g.setBrush(Qt::white);
        g.drawRect(QRectF(1.5, 1.5, 13, 13));
        g.drawLine(QPointF(1.5, 6), QPointF(14.5, 6));
        g.drawLine(QPointF(1.5, 10.5), QPointF(14.5, 10.5));
        g.drawLine(QPointF(6, 1.5), QPointF(6, 14.5));
        g.drawLine(QPointF(10.5, 1.5), QPointF(10.5, 14.5));
    } else if (id == QLatin1String("ID_KillArticle")) {
        g.setPen(QPen(QColor(200, 0, 0), 2.5));
        g.drawLine(QPointF(4, 4), QPointF(12, 12));
        g.drawLine(QPointF(12, 4), QPointF(4, 12));
    } else if (id == QLatin1String("ID_InsertSelection")) {
        arrowInto(QString());
    } else if (id == QLatin1String("ID_InsertOneOnly")) {
        arrowInto(QStringLiteral("1"));
    } else if (id == QLatin1String("ID_Quitter")) {
        g.setBrush(QColor(150, 100, 60));
        g.drawRect(QRectF(3.5, 1.5, 8, 13));
        g.setBrush(Qt::black);
        g.drawEllipse(QRectF(9, 8, 1.5, 1.5));
    } else if (id == QLatin1String("ID_CancelSelection")) {
        g.setBrush(QColor(187, 187, 187));
        g.drawRect(QRectF(2.5, 4.5, 11, 7));
        g.setPen(QPen(QColor(200, 0, 0), 2));
        g.drawLine(QPointF(3, 14), QPointF(13, 2));
    } else if (id == QLatin1String("ID_AddArticle")) {
        g.setPen(QPen(QColor(0, 140, 0), 3));
        g.drawLine(QPointF(8, 3), QPointF(8, 13));
        g.drawLine(QPointF(3, 8), QPointF(13, 8));
    } else if (id == QLatin1String("ID_Optimize")) {
        g.setPen(QPen(QColor(0, 90, 170), 2));
        g.drawLine(QPointF(8, 1), QPointF(8, 6));
        g.drawLine(QPointF(5, 3.5), QPointF(8, 6));
        g.drawLine(QPointF(11, 3.5), QPointF(8, 6));
        g.drawLine(QPointF(8, 15), QPointF(8, 10));
        g.drawLine(QPointF(5, 12.5), QPointF(8, 10));
        g.drawLine(QPointF(11, 12.5), QPointF(8, 10));
    } else if (id == QLatin1String("ID_Reduce")) {
        g.fillRect(QRectF(3, 11, 10, 3), QColor(40, 40, 40));
    } else if (id == QLatin1String("ID_Ehance")) {
        window(QRectF(2.5, 2.5, 11, 11), false);
    } else if (id == QLatin1String("ID_Disconnected")) {
        g.setPen(QPen(QColor(200, 100, 0), 2));
        g.drawLine(QPointF(2, 8), QPointF(6, 8));
        g.drawLine(QPointF(10, 8), QPointF(14, 8));
        g.setBrush(QColor(200, 100, 0));
        g.drawRect(QRectF(5, 5, 2, 6));
        g.drawRect(QRectF(9, 5, 2, 6));
    }
    return QIcon(p);
}

// Each tool's picture, drawn the first time a window asks for it: every article window shows the
// same ones.
QIcon ToolPicture(const QString& id) {
    // The table is allocated once and not freed, so its icons are not destroyed during the
    // program's static destruction, when the Qt application object may already be gone and pixmaps
    // may no longer be released.
    static auto* const drawn = new QHash<QString, QIcon>;
    auto it = drawn->constFind(id);
    if (it == drawn->constEnd())
        it = drawn->insert(id, DrawToolPicture(id));
    return *it;
}

// The file-name part of a caption ("Base d'articles : D:\...\Plomberie.zxb" gives "Plomberie.zxb").
QString FileNamePart(const QString& caption) {
    // With no backslash, lastIndexOf gives -1 and the cut starts at 0, so a caption without a path
    // comes back whole.
    return caption.mid(caption.lastIndexOf(QLatin1Char('\\')) + 1);
}

} // namespace

// --- the toolbar ---

void ListArtMatrix::BuildToolBar() {
    // Loads the tools from kDesign, gives them their pictures and tooltips, seats the band in
    // SSPanel3 and connects the clicks. Which tools are visible, enabled or checked is decided
    // later by LayoutWindow; only the tools that wait for their command are disabled here.
    SSActiveToolBars1 = new ui::ToolBarsControl(this);
    SSActiveToolBars1->setObjectName(QStringLiteral("SSActiveToolBars1"));
    // The captions hold accented letters, so the text is decoded as UTF-8 before the design is
    // read.
    ui::LoadToolDesign(*SSActiveToolBars1, QString::fromUtf8(kDesign));
    for (const auto& tool : SSActiveToolBars1->AllTools()) {
        // Each picture is registered under its tool's own id, which is why the next line can use
        // the id as the picture's name.
        SSActiveToolBars1->SetImage(tool->ID(), ToolPicture(tool->ID()));
        tool->SetPicture(tool->ID());
        tool->SetToolTipText(tool->Name());
    }
    SSActiveToolBars1->Attach(*SSPanel3);
    QToolBar* bar = SSActiveToolBars1->ToolBar(kBand);
    bar->setMovable(false);
    bar->setIconSize(QSize(16, 16));
    auto* box = new QHBoxLayout(SSPanel3);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(bar);
    for (const auto& tool : SSActiveToolBars1->AllTools())
        if (ToolWaits(tool->ID()))
            SSActiveToolBars1->SetEnabled(tool->ID(), false);
    connect(SSActiveToolBars1, &ui::ToolBarsControl::ToolClick, this, [this](ui::Tool* tool) {
        // A click that arrives while the window is working is dropped, not queued. F7, F8 and F9
        // reach the dispatcher straight from F1BookART_KeyDown, so this test covers clicks on the
        // bar only.
        if (tool && !Working())
            SSActiveToolBars1_ToolClick(tool->ID());
    });
}

// Applies one visibility, enabling and checked state to a space-separated list of ids. A negative
// state leaves the checked state alone, which suits the tools that are plain buttons.
void ListArtMatrix::SetToolStates(const QString& ids, bool visible, bool enabled, int state) {
    for (const QString& id : ids.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The try is inside the loop, so a basic::Error raised for one id skips that id only and
        // the rest of the list is still applied.
        try {
            ui::Tool& tool = SSActiveToolBars1->Tools(id);
            tool.SetVisible(visible);
            // The layouts ask for a tool as if its command existed; this is where a waiting tool
            // is held back. Enabling one directly on the toolbar would go round that check.
            tool.SetEnabled(enabled && !ToolWaits(id));
            if (state >= 0)
                tool.SetState(state);
        } catch (const basic::Error&) {
        }
    }
}

// Tells whether a tool must stay disabled for now. ID_Excel depends on ShowArticleExport being set
// at the moment of the call, so once it is set, the next SetToolStates that enables the tool takes
// effect without the toolbar being rebuilt.
bool ListArtMatrix::ToolWaits(const QString& id) const {
    if (id.compare(QLatin1String("ID_Excel"), Qt::CaseInsensitive) == 0)
        return !ListArtMatrixEditing::ShowArticleExport;
    return LaterTools().contains(id, Qt::CaseInsensitive);
}

// --- enabling, the idle count ---

void ListArtMatrix::EnableDisable(bool Toggle, bool ForReducedMode) {
    // Three states come out of the two flags. Toggle true turns the controls on. Both false means
    // work in progress: controls and toolbar off, Busy set. Toggle false with ForReducedMode true
    // is the reduced bar: controls off, but the toolbar alive and Busy clear, so that the window
    // can still be enlarged.
    ReinitTimer10();
    Busy = !Toggle && !ForReducedMode;
    Label2->setVisible(!Toggle);
    for (QWidget* w : std::initializer_list<QWidget*>{Frame1, Text1, Command2, Combo1, TreeView1, F1BookART, VScroll1})
        w->setEnabled(Toggle);
    Command1->setEnabled(Toggle);
    // Text4 stays disabled in all of these states, even when the other controls are turned on.
    Text4->setEnabled(false);
    SSActiveToolBars1->SetEnabled(Toggle || ForReducedMode);
    // Combo2 and Command3 serve virtual bases only, so turning the controls on does not turn them
    // on for another kind of base.
    Combo2->setEnabled(ItsAVirtualDatabase && Toggle);
    Command3->setEnabled(ItsAVirtualDatabase && Toggle);
}

// Called on user activity: the count goes back to zero and the timer is stopped and started so
// that a whole interval runs again. After the window has unloaded it does nothing, otherwise a
// late event would start the timer of a window that is closing.
void ListArtMatrix::ReinitTimer10() {
    if (state_.unloaded_)
        return;
    Timer10->SetEnabled(false);
    state_.IdleTickCount_ = 0;
    Timer10->SetEnabled(true);
}

void ListArtMatrix::StopIdleTimer() {
    Timer10->SetEnabled(false);
}

// Leaving the window idle acts in two stages: the first full count reduces it to a bar, the second
// closes its base. A limit above 100 turns this off, and the edit layout is exempt. Stopping here
// is not final, since the next ReinitTimer10 starts the timer again and the next tick repeats the
// test.
void ListArtMatrix::Timer10_Timer() {
    if (state_.IdleTickLimit_ > 100 || state_.Disconnected_ || SharedModeEdit == 1) {
        StopIdleTimer();
        return;
    }
    // With a limit of 5, the first four ticks raise the count from 0 to 4 and the fifth finds 4 <
    // 4 false and acts. A limit of 1 or less acts on the first tick.
    if (state_.IdleTickCount_ < state_.IdleTickLimit_ - 1) {
        ++state_.IdleTickCount_;
        return;
    }
    if (!Reduced()) {
        StopIdleTimer();
        // The count is cleared so that a reduced window waits through another full limit before
        // Disconnect is reached.
        state_.IdleTickCount_ = 0;
        ReduceWindow();
        Timer10->SetEnabled(true);
        return;
    }
    Disconnect();
}

// Closes the base but keeps the window, remembering the current article for the return. The order
// matters: the side windows, the state file and the bookmark are dealt with while the base is
// still open, and Disconnected_ is set once it is closed.
void ListArtMatrix::Disconnect() {
    SideWindows().UnloadArticleSheets();
    StopIdleTimer();
    state_.IdleTickCount_ = 0;
    SaveWindowState();
    // The load of the reconnection takes the base, the path and the empty keys then: the shared
    // texts are left to the windows that use them meanwhile.
    state_.Reopening_ = true;
    ui::SetBusyCursor(true);
    // The row under the cursor is preferred; when it has no bookmark the recordset's own position
    // is taken, and with no recordset the bookmark is empty. An error leaves SavedBookmark_ as it
    // was and does not stop the base from being closed.
    try {
        const QString row = Grid().RowBookmark(F1BookART->Row());
        state_.SavedBookmark_ = !row.isEmpty()            ? row
                                : ListArtArticleRecordset ? ListArtArticleRecordset->Bookmark()
                                                          : QString();
    } catch (const basic::Error&) {
    }
    CloseBase();
    ui::SetBusyCursor(false);
    state_.Disconnected_ = true;
    const bool repaint = SSActiveToolBars1->Repaint();
    SSActiveToolBars1->SetRepaint(false);
    // The two enlarging tools take each other's place: ID_Ehance stands for a reduced window whose
    // base is open, ID_Disconnected for one whose base is closed. LayoutWindow hides both.
    SetToolStates(QStringLiteral("ID_Ehance"), false, true);
    SetToolStates(QStringLiteral("ID_Disconnected"), true, true);
    SSActiveToolBars1->SetRepaint(repaint);
}

// Disconnected_ is cleared before the load, so the code that runs during it sees an ordinary
// window. If the base cannot be opened, OpenFailed_ is set and the second enabling is skipped;
// RestoreWindow and the dispatcher test the same flag and give up.
void ListArtMatrix::Reconnect() {
    state_.Disconnected_ = false;
    EnableDisable(true, false);
    Reload(state_.BasePath_, MyPathNum);
    if (!state_.OpenFailed_)
        EnableDisable(true, true);
}

// --- reduction ---

void ListArtMatrix::ReduceWindow() {
    // Shrinks the window to 2930 twips by ReducedHeight_ with its top left corner unmoved. The
    // base stays open; only Disconnect closes it.
    SideWindows().UnloadArticleSheets();
    const QRect w = WindowTwips();
    SetWindowTwips(w.left(), w.top(), 2930, state_.ReducedHeight_);
    const bool repaint = SSActiveToolBars1->Repaint();
    SSActiveToolBars1->SetRepaint(false);
    SetToolStates(QStringLiteral("ID_Reduce"), false, true);
    SetToolStates(QStringLiteral("ID_Ehance"), true, true);
    SSActiveToolBars1->SetRepaint(repaint);
    UpdateInsertButtons();
    // The grid and the search box are disabled before DoEvents below, because a disabled Qt widget
    // takes no key or mouse input and the events handled there could otherwise still reach them.
    F1BookART->setEnabled(false);
    Text1->setEnabled(false);
    setWindowTitle(FileNamePart(state_.FullCaption_));
    state_.IdleTickCount_ = 0;
    Timer10->SetEnabled(true);
    ui::DoEvents();
    // Comes last: it disables the remaining controls but keeps the toolbar enabled, without which
    // ID_Ehance could not be clicked. It also restarts the idle count that leads on to Disconnect.
    EnableDisable(false, true);
}

// Brings back a reduced or disconnected window, reopening the base in the second case. When there
// is nothing to restore it returns with the idle timer stopped; the dispatcher, which calls it
// before every command, starts the timer again at its end.
void ListArtMatrix::RestoreWindow() {
    StopIdleTimer();
    if (!Reduced() && !state_.Disconnected_)
        return;
    if (state_.Disconnected_) {
        Reconnect();
        if (state_.OpenFailed_)
            return;
    } else {
        EnableDisable(true, true);
        // With Reopening_ set, LayoutWindow enlarges the window from where the bar stands now.
        // Without it, a bar moved near the edge of the screen would jump to the centre, as
        // savedPlace does for a size that no longer fits.
        state_.Reopening_ = true;
        LayoutWindow();
        state_.Reopening_ = false;
    }
    state_.IdleTickCount_ = 0;
    UpdateInsertButtons();
    Grid().GiveFocusToSSSheet();
}

// --- layouts ---

void ListArtMatrix::LayoutWindow() {
    // Places every control for the layout in SharedModeEdit: 1 is editing, 2 the single sort
    // column, anything else the normal grid with or without the tree. Sizes are in twips, and c is
    // taken off the fixed heights because they include the window's caption.
    const int c = CaptionHeight;
    const QSize screen = ScreenTwips();
    QRect w = WindowTwips();
    // Outside loading, the saved place is first refreshed from the window itself, so a change of
    // layout keeps the corner the user chose. While loading, the values read by LoadWindowState
    // must survive until setWindow uses them.
    if (!state_.Loading_) {
        state_.SavedTop_ = w.top();
        state_.SavedLeft_ = w.left();
    }
    // Setting the checked state of a tool may come back as a click. While this flag is up the
    // dispatcher returns at once, so the SetToolStates calls below cannot start another command or
    // a nested layout.
    AvoidRecursivity = true;
    const bool repaint = SSActiveToolBars1->Repaint();
    SSActiveToolBars1->SetRepaint(false);
    SetToolStates(QStringLiteral("ID_Ehance ID_Disconnected"), false, true);
    sheet::Workbook& book = F1BookART->Book();
    const int panelHeight = std::max(1, SSPanel3->sizeHint().height()) * winsys::kTwipsPerPixel;
    // Grid columns 2 to 6 are the five sort keys, so index 0 is column 2 and index 4 is column 6.
    const int sortColumn = ActiveIndexArticles + 2;
    // Gives the saved corner, or a centred one when a coordinate is 0, which counts as not saved,
    // or when the window would pass the right or bottom edge. On a screen 15360 wide, a left of
    // 5000 with a width of 11015 ends at 16015, so the window is centred on both axes.
    auto savedPlace = [&](int width, int height) {
        const bool outside =
            state_.SavedTop_ + height > screen.height() || state_.SavedLeft_ + width > screen.width();
        if (state_.SavedTop_ == 0 || state_.SavedLeft_ == 0 || outside)
            return QPoint(Wendrix::GetCenteredLeft(0, screen.width(), width),
                          Wendrix::GetCenteredTop(0, screen.height(), height));
        return QPoint(state_.SavedLeft_, state_.SavedTop_);
    };
    auto setWindow = [&](int width, int height, bool toSavedPlace) {
        const QPoint at =
            toSavedPlace && !state_.Reopening_ ? savedPlace(width, height) : WindowTwips().topLeft();
        SetWindowTwips(at.x(), at.y(), width, height);
        // The rectangle is read back because the placing below must follow the size the window
        // really has, not the one asked for.
        w = WindowTwips();
    };
    const bool plain = !(ItsAWebDatabase || ThisIsAKordanexOne || ItsAVirtualDatabase);
    int gridTop = 0, gridHeight = 0;
    // The grid ends where the lower frame begins at the latest: the toolbar's panel may be
    // taller than the layout's figures allow for.
    auto gridAbove = [&](int height, int frameTop) { return std::min(height, frameTop - gridTop); };

    if (SharedModeEdit == 1) {
        const int width = screen.width() - 200, height = screen.height() - 800;
        SetWindowTwips(Wendrix::GetCenteredLeft(0, screen.width(), width),
                       Wendrix::GetCenteredTop(0, screen.height(), height), width, height);
        w = WindowTwips();
        TreeView1->hide();
        Label1->hide();
        gridTop = panelHeight;
        // With a height of 10000, c at 420 and a toolbar 480 high, the frame starts at 7895 and
        // the layout asks for 7520, but only 7895 - 480 = 7415 remain, so the grid gets 7415.
        // gridTop has to be set before gridAbove is called, since the lambda reads it.
        gridHeight = gridAbove(w.height() - 2480 - (c - 420), w.height() - 2105 - (c - 420));
        Place(F1BookART, 0, gridTop, w.width() - 315, gridHeight);
        book.Display().SetHeadingSizes(510, 500);
        Place(SSPanel3, 0, 0, w.width(), panelHeight);
        const int frameWidth = TwipsOf(Frame1).width();
        Place(Frame1, (w.width() - frameWidth) / 2 - 30, w.height() - 2105 - (c - 420), frameWidth,
              TwipsOf(Frame1).height());
        Frame1->setFrameShape(QFrame::Box);
        Text1->setEnabled(false);
        SSPanel1->hide();
        Place(Text1, 1350, 1320, 4125, TwipsOf(Text1).height());
        Place(Shape1, 5520, 1350, 150, 150);
        ShowTotal[0]->show();
        ShowInfo[0]->show();
        book.Layout().SetColHidden(1, 1, true);
        book.Layout().SetColHidden(2, 6, false);
        // Columns 7 to 20 get a common width first; column 16 of a virtual base is widened
        // afterwards, as the reverse order would lose its 7000.
        book.Layout().SetColWidthTwips(7, 20, 3500);
        book.Layout().SetColHidden(7, 20, false);
        if (ItsAVirtualDatabase)
            book.Layout().SetColWidthTwips(16, 16, 7000);
        // Unprotected cells are what lets the user type in the grid; the two other layouts protect
        // the sheet again.
        book.Protection().SetProtected(false);
        SetToolStates(QStringLiteral("ID_Reduced ID_Large"), true, true, 0);
        // The tool of the current layout is shown checked and disabled, and the other two
        // unchecked and enabled. The other branches follow the same pattern, so a refused or
        // repeated choice comes out right after any layout.
        SetToolStates(QStringLiteral("ID_EditMode"), true, false, 1);
        SetToolStates(QStringLiteral("ID_Tree"), true, false, 0);
        SetToolStates(QStringLiteral("ID_EditTree"), true, false);
        SetToolStates(QStringLiteral("ID_Request ID_AddArticle ID_KillArticle ID_Optimize"), true, true);
        SetToolStates(QStringLiteral("ID_Excel"), true, true);
        // The edit layout offers no reduction, in keeping with Timer10_Timer, which does not
        // reduce it either.
        SetToolStates(QStringLiteral("ID_Reduce"), false, true);
    } else if (SharedModeEdit == 2) {
        Text1->setEnabled(true);
        // All six leading columns are hidden and then the sort column alone is shown again, so
        // changing the sort key changes the visible column. The quantity in column 1 goes with
        // them, which is why ShowCellTip shows it in SSPanel1.
        book.Layout().SetColHidden(1, 6, true);
        book.Layout().SetColHidden(sortColumn, sortColumn, false);
        book.Display().SetHeadingSizes(255, 500);
        // The window takes its width from the one visible column, plus 535 twips. A narrower
        // column therefore gives a narrower window.
        setWindow(book.Layout().ColWidthTwips(sortColumn) + 535, 5750, true);
        gridTop = panelHeight;
        gridHeight = gridAbove(5085 - c, 5490 - c);
        Place(F1BookART, 0, gridTop, 10895, gridHeight);
        Place(Frame1, 0, 5490 - c, TwipsOf(Frame1).width(), TwipsOf(Frame1).height());
        Frame1->setFrameShape(QFrame::NoFrame);
        TreeView1->hide();
        Label1->hide();
        Place(SSPanel3, 0, 0, w.width(), panelHeight);
        Place(SSPanel1, 20, gridTop + 20, 500, 205);
        // The search box takes the lower panel's first line in this layout.
        Place(Text1, 0, 0, w.width() - (Shape1->isVisible() ? 350 : 0), TwipsOf(Text1).height());
        // Shape1 is put at the right end of the search box, so Text1 must have received its new
        // width on the previous step.
        Place(Shape1, TwipsOf(Text1).width(), 20, 150, 150);
        Text1->show();
        ShowTotal[0]->hide();
        ShowInfo[0]->hide();
        book.Protection().SetProtected(true);
        SetToolStates(QStringLiteral("ID_Reduced"), true, false, 1);
        SetToolStates(QStringLiteral("ID_EditMode ID_Large"), true, true, 0);
        SetToolStates(QStringLiteral("ID_Request"), false, false);
        SetToolStates(QStringLiteral("ID_AddArticle ID_KillArticle"), false, false);
        SetToolStates(QStringLiteral("ID_Tree ID_EditTree ID_Excel"), false, false);
    } else {
        Text1->setEnabled(true);
        book.Display().SetHeadingSizes(510, 500);
        // A checked ID_Tree is not enough: the discounts must be external or the tree table open.
        // Otherwise the tree is left out, and the tool is set back to unchecked further down to
        // match.
        const bool withTree = SSActiveToolBars1->Tools(QStringLiteral("ID_Tree")).State() == 1 &&
                              (CodeRemiseIsExternal || state_.TreeOpen_);
        // The tree adds 4000 twips to the width, 15015 against 11015, and the grid and the lower
        // frame are shifted right by the same 4000.
        setWindow(withTree ? 15015 : 11015, 7180, true);
        if (!withTree) {
            gridTop = panelHeight;
            gridHeight = gridAbove(5135 - c, 5490 - c);
            Place(F1BookART, 0, gridTop, 10895, gridHeight);
            Place(Frame1, 0, 5490 - c, TwipsOf(Frame1).width(), TwipsOf(Frame1).height());
            TreeView1->hide();
            Label1->hide();
            Place(SSPanel3, 0, 0, w.width(), panelHeight);
        } else {
            gridTop = 0;
            // The toolbar sits above the tree here, so the grid starts at 0. The frame's edge is
            // then always the lower of the two figures: with c at 420, min(5115, 5070) gives 5070.
            gridHeight = gridAbove(5535 - c, 5490 - c);
            Place(F1BookART, 4000, gridTop, 10895, gridHeight);
            Place(Frame1, 4000, 5490 - c, TwipsOf(Frame1).width(), TwipsOf(Frame1).height());
            TreeView1->show();
            Label1->show();
            Place(SSPanel3, 0, 0, TwipsOf(TreeView1).width() + 20, panelHeight);
        }
        Frame1->setFrameShape(QFrame::Box);
        Place(Text1, 1350, 1320, 4125, TwipsOf(Text1).height());
        Place(Shape1, 5520, 1350, 150, 150);
        ShowTotal[0]->show();
        ShowInfo[0]->show();
        book.Layout().SetColHidden(1, 1, false);
        book.Protection().SetProtected(true);
        SetToolStates(QStringLiteral("ID_Reduced ID_EditMode"), true, true, 0);
        SetToolStates(QStringLiteral("ID_Large"), true, false, 1);
        SetToolStates(QStringLiteral("ID_Tree"), true, true, withTree ? 1 : 0);
        // The family tree can be edited only while it is displayed, and not when the discounts
        // come from an external source.
        SetToolStates(QStringLiteral("ID_EditTree"), true, withTree && !CodeRemiseIsExternal);
        SetToolStates(QStringLiteral("ID_Excel"), true, true);
        SetToolStates(QStringLiteral("ID_Request"), false, false);
        SetToolStates(QStringLiteral("ID_AddArticle ID_KillArticle"), false, false);
    }
    if (SharedModeEdit != 1) {
        SetToolStates(QStringLiteral("ID_KillArticle"), false, false);
        SetToolStates(QStringLiteral("ID_Optimize"), false, false);
        SetToolStates(QStringLiteral("ID_Reduce"), true, true);
    }
    // The extended graphic, text and calculation are offered on plain bases only: on web, virtual
    // and similar bases the tools are seen but disabled. No state is passed, so a tool already
    // checked stays checked.
    for (const char* id : {"ID_Calcul", "ID_Text", "ID_Graphic"})
        SetToolStates(QString::fromLatin1(id), SharedModeEdit != 2, plain);
    setWindowTitle(SharedModeEdit == 2 ? FileNamePart(state_.FullCaption_) : state_.FullCaption_);

    // The scroll bar follows the window's right edge, not the grid's, because the grid keeps a
    // fixed width in two layouts and may run past the window. It then has to be raised after the
    // grid, or the grid would cover it.
    Place(VScroll1, WindowWidth() - 320, gridTop + 20, TwipsOf(VScroll1).width(), gridHeight - 15);
    // The tree's caption heads the tree's place.
    Place(Label1, 0, panelHeight, TwipsOf(TreeView1).width(), 240);
    Place(TreeView1, 0, panelHeight + 240, TwipsOf(TreeView1).width(), w.height() - panelHeight - 400 - 240);
    F1BookART->raise();
    VScroll1->raise();
    w = WindowTwips();
    // The place really obtained becomes the saved one, even during loading, so a window that was
    // centred for lack of room is recorded where it now stands.
    state_.SavedTop_ = w.top();
    state_.SavedLeft_ = w.left();
    UpdateInsertButtons();
    AvoidRecursivity = false;
    SSActiveToolBars1->SetRepaint(repaint);
    // The write is put off to the timer, so several layouts in quick succession end in a single
    // write of the last state.
    SaveWindowState(true);
    ShowCellTip();
}

// Lays the window out again with the same article current. The grid, its scroll bar and the lower
// frame are hidden meanwhile so the intermediate placings are not seen. Both bookmark steps
// swallow basic::Error, since leaving early would keep those controls hidden and the busy cursor
// on.
void ListArtMatrix::RelayoutKeepPosition() {
    ui::SetBusyCursor(true);
    for (QWidget* c : std::initializer_list<QWidget*>{F1BookART, VScroll1, Frame1})
        c->hide();
    QString bookmark;
    try {
        if (ListArtArticleRecordset)
            bookmark = ListArtArticleRecordset->Bookmark();
    } catch (const basic::Error&) {
    }
    LayoutWindow();
    try {
        if (!bookmark.isEmpty())
            ListArtArticleRecordset->SetBookmark(bookmark);
    } catch (const basic::Error&) {
    }
    for (QWidget* c : std::initializer_list<QWidget*>{F1BookART, VScroll1, Frame1})
        c->show();
    Grid().SizeColumns();
    // Hiding a widget that has the focus makes Qt move the focus elsewhere, so it is given back to
    // the grid once it is shown again.
    F1BookART->setFocus();
    ui::SetBusyCursor(false);
}

void ListArtMatrix::ChangeLayout(int layout) {
    // The side windows close in the mode they were opened in.
    SideWindows().UnloadArticleSheets();
    // From here on, code that tests SharedModeEdit behaves as the new layout does: 0 is the normal
    // grid, 1 editing, 2 the single column. The state is written at once with the new code, and
    // LayoutWindow later owes a second write with the final place.
    SharedModeEdit = layout;
    SaveWindowState();
    RelayoutKeepPosition();
}

// Asks for confirmation before the edit layout on bases whose data come from elsewhere; an
// ordinary base is accepted without a question. The first matching kind decides the text, so a
// virtual base gets its own warning even if other flags are also set, and an open discount base is
// tested before the general web case.
void ListArtMatrix::ConfirmEditMode(bool& Answer) {
    QString statement, advice;
    if (ItsAVirtualDatabase) {
        statement = T("Vous travaillez sur une base virtuelle. Dans ce type de base, les champs sont automatiquement "
                      "hérités des bases sources à l'import, sauf si vous le mentionnez explicitement, les temps, "
                      "prix de vente forcés, types et libellé.");
        advice = T("Il est donc inutile de tenter d'opérer des modifications sur d'autres champs que ceux "
                   "mentionnés.");
    } else if (ThisIsAKordanexOne) {
        statement = T("Vous travaillez sur une base Kordanex. Les montant indiqués dans ces bases sont généralement "
                      "contractuels dans beaucoup de marchés.");
        advice = T("Il est, de ce fait, vivement déconseillé de modifier les données. Vos modifications "
                   "éventuelles seront écrasées à la prochaine mise à jour.");
    } else if (state_.DiscountBaseOpen_) {
        statement = T("Vous travaillez sur une base Internet dont les remises figurent dans un fichier externe.");
        advice = T("Il est vivement déconseillé de modifier les champs 'Référence', 'Famille' et 'Prix unitaire'. "
                   "Vos modifications éventuelles seront écrasées à la prochaine mise à jour.");
    } else if (ItsAWebDatabase) {
        statement = T("Vous travaillez sur une base Internet ou Intranet.");
        advice = T("Il est vivement déconseillé de modifier le champ 'Référence' dans ce type de base. Vos "
                   "modifications éventuelles seront écrasées à la prochaine mise à jour.");
    } else {
        Answer = true;
        return;
    }
    Answer = ui::MsgBox(statement + QStringLiteral("\r\n\r\n") + advice + QStringLiteral("\r\r") +
                            T("Désirez vous tout te même activer le mode édition ?"),
                        ui::vbYesNo | ui::vbQuestion | ui::vbMsgBoxSetForeground, T("ATTENTION")) == ui::vbYes;
}

// --- the tool dispatcher ---

void ListArtMatrix::SSActiveToolBars1_ToolClick(const QString& toolId) {
    // Clicks raised by the code's own changes to the tools arrive while this flag is up and are
    // ignored here.
    if (AvoidRecursivity)
        return;
    // Every command first brings the window back to full size with its base open. ID_Ehance and
    // ID_Disconnected have no branch of their own below, since this call already does their work.
    RestoreWindow();
    // The idle count is held for the whole command, so a dialog left open cannot lead to the
    // window being reduced or its base closed under it. It starts again on the last line.
    StopIdleTimer();
    if (state_.OpenFailed_)
        return;
    const QString id = toolId.toUpper();
    auto is = [&](const char* name) { return id == QLatin1String(name).toString().toUpper(); };
    if (is("ID_Reduce")) {
        if (Reduced()) {
            EnableDisable(true, true);
            LayoutWindow();
        } else {
            ReduceWindow();
            // When the window has been reduced, the focus goes back to the active control of the
            // quotation window, if there is one.
            if (ForMainOnly::GetWhereAmI() != QLatin1String("X"))
                if (QuotationFileWindow* quotation = CurrentQuotationFileWindow())
                    quotation->GiveFocusTOActiveControl();
        }
    } else if (is("ID_CancelSelection")) {
        Selection().DeselectAllBmks();
    } else if (is("ID_Base")) {
        ChangeBase();
    } else if (is("ID_Large")) {
        ChangeLayout(0);
    } else if (is("ID_Reduced")) {
        ChangeLayout(2);
    } else if (is("ID_EditMode")) {
        bool answer = false;
        ConfirmEditMode(answer);
        // After a refusal the current layout is laid out again rather than nothing being done,
        // which sets the ID_EditMode tool back to unchecked if the click had checked it.
        ChangeLayout(answer ? 1 : SharedModeEdit);
    } else if (is("ID_Tree")) {
        ui::Tool& tree = SSActiveToolBars1->Tools(QStringLiteral("ID_Tree"));
        // A layout is enough when the tree is being hidden or when it can already be shown. Only a
        // checked tool with no tree available goes on to open the table, and then to create one if
        // opening did not succeed.
        if (tree.State() != 1 || CodeRemiseIsExternal || state_.TreeOpen_) {
            LayoutWindow();
        } else {
            // A base without a tree table is offered one.
            Tree().OpenTreeTable();
            if (!state_.TreeOpen_ && Tree().CreateTreeTable()) {
                AvoidRecursivity = true;
                // Unchecks the tool without a new layout, under the flag so that the change is not
                // taken for a click. In the other case LayoutWindow does the unchecking itself if
                // there is still no tree to show.
                tree.SetState(0);
                AvoidRecursivity = false;
            } else {
                LayoutWindow();
            }
        }
    } else if (is("ID_EditTree")) {
        Tree().EditFamilyTree();
    } else if (is("ID_Optimize")) {
        CompactBase();
        // Compacting can end with the window unloaded. The same test follows the side windows and
        // the transfers: returning here keeps the closing lines from starting the idle timer of an
        // unloaded window.
        if (state_.unloaded_)
            return;
    } else if (is("ID_Quitter")) {
        // The flag is lowered before unloading because the method returns straight afterwards and
        // does not reach its common ending.
        AvoidRecursivity = false;
        UnloadMe();
        return;
    } else if (is("ID_AddArticle")) {
        Editing().AddNewArticle();
    } else if (is("ID_KillArticle")) {
        Editing().DeleteArticles();
    } else if (is("ID_Request")) {
        Editing().ShowAutoModify();
    } else if (is("ID_Excel")) {
        if (ListArtMatrixEditing::ShowArticleExport)
            ListArtMatrixEditing::ShowArticleExport(*this);
    } else if (SideWindows().ToolClick(id)) {
        if (state_.unloaded_)
            return;
    } else if (is("ID_InsertSelection") || is("ID_InsertOneOnly")) {
        // Articles are inserted only when GetWhereAmI gives "M"; elsewhere the click does nothing.
        // UpdateInsertButtons uses the same condition to show the tools, so the two must change
        // together.
        if (ForMainOnly::GetWhereAmI() == QLatin1String("M")) {
            const int mode = is("ID_InsertOneOnly") ? 100 : 0;
            if (ItsAVirtualDatabase)
                Virtual().TransferVirtualArticles(mode, false, true);
            else
                Transfer().TransferArticles(mode, false, true);
            if (state_.unloaded_)
                return;
        }
    }
    AvoidRecursivity = false;
    state_.IdleTickCount_ = 0;
    Timer10->SetEnabled(true);
}

// --- the change of base ---

void ListArtMatrix::ChangeBase() {
    // Lets the user choose another base and opens it in this window. The choice comes back in
    // shared texts: the file name in DialogText1, the folder in DialogText2, the path number in
    // DialogText3. The current base is left open until every check has passed.
    BaseKindFilter = QStringLiteral("XDB");
    const bool chosen = GetDataF::Choose(this);
    DialogText9.clear();
    ui::DoEvents();
    bool number = false;
    // toInt reports a text that is not a number through the flag and returns 0, so the flag has to
    // be tested: 0 alone would not tell a bad text from a typed zero.
    const int path = DialogText3.trimmed().toInt(&number);
    if (!chosen || DialogText1.isEmpty() || DialogText2.isEmpty() || !number ||
        !ForMainOnly::IsBaseFileNameInFolder(DialogText1, path))
        return;
    QString folder = DialogText2;
    // The separator is added only when missing: "D:\Bases" and "D:\Bases\" both give
    // "D:\Bases\Plomberie.zxb".
    if (!folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('\\');
    const QString base = folder + DialogText1;
    if (!Wendrix::CheckArticleDatabase(base))
        return;
    // The chosen name is put in proper case before the comparison, which therefore relies on
    // ZeFullBaseName being kept in that same form.
    if (basic::ProperCase(base.trimmed()) == ZeFullBaseName) {
        ui::Beep();
        ui::MsgBox(T("La base : ") + DialogText1 + T(" est déjà ouverte dans le présent gestionnaire !"),
                   ui::vbExclamation, T("Base déjà ouverte"));
        Grid().GiveFocusToSSSheet();
        return;
    }
    // If a window already shows this base, a second one is opened only when SecondInstanceWanted
    // agrees; otherwise the current base stays as it is.
    if (QWidget* shown = ForMainOnly::ArticleWindowShowing(base);
        shown && !ForMainOnly::SecondInstanceWanted(shown, base)) {
        Grid().GiveFocusToSSSheet();
        return;
    }
    // The state file is named from ZeFullBaseName and MyPathNum, so the old base's state must be
    // written before Reload changes bases. Writing now also cancels a delayed write that could
    // otherwise fire after the change.
    SaveWindowState();
    SideWindows().UnloadArticleSheets();
    Reload(base, path);
}

void ListArtMatrix::Reload(const QString& base, int path) {
    // Copied first because base can be a reference to state_.BasePath_, as it is from Reconnect,
    // and CloseBase comes before the load. Nothing reads the parameter after this line.
    BaseToOpen = base;
    ForMainOnly::ClearSoughtKeys();
    DialogText10.clear();
    DialogNumber7 = path;
    // While this is set, LoadWindowState takes only the sort key and the transfer mode from the
    // file, and LayoutWindow leaves the window's corner where it is. A new base thus opens in the
    // place and layout already on screen.
    state_.Reopening_ = true;
    CloseBase();
    Form_Load();
    state_.Reopening_ = false;
}

// --- the window-state file ---

void ListArtMatrix::SaveWindowState(bool later) {
    ui::Timer& owed = *state_.StateSaveTimer_;
    // A pending write is cancelled in both cases: with later set the delay starts afresh, and
    // otherwise the write below covers it.
    owed.SetEnabled(false);
    if (later) {
        owed.SetEnabled(true);
        return;
    }
    const QRect w = WindowTwips();
    // While loading, or before the window has its frame, its rectangle is not yet the user's
    // place, so the saved one is written instead.
    const int top = Frame() && !state_.Loading_ ? w.top() : state_.SavedTop_;
    const int left = Frame() && !state_.Loading_ ? w.left() : state_.SavedLeft_;
    bool treeDown = false;
    try {
        treeDown = SSActiveToolBars1->Tools(QStringLiteral("ID_Tree")).State() == 1;
    } catch (const basic::Error&) {
    }
    using namespace DatabaseWindowFiles;
    // The order of the six values is the file's format: sort key, top, left, layout, tree,
    // transfer mode. LoadWindowState picks them by index, so both methods must change together.
    WriteStateLines(StateFilePath(ZeFullBaseName, MyPathNum, QStringLiteral(".STS")),
                    {StateNumber(ActiveIndexArticles), StateNumber(top), StateNumber(left),
                     StateNumber(SharedModeEdit), treeDown ? QStringLiteral("1") : QStringLiteral("0"),
                     QString::number(state_.TransferMode_)});
}

void ListArtMatrix::LoadWindowState() {
    using namespace DatabaseWindowFiles;
    const QStringList lines = ReadStateLines(StateFilePath(ZeFullBaseName, MyPathNum, QStringLiteral(".STS")), 6);
    // The indexing here and below relies on ReadStateLines giving back the six lines asked for. A
    // sort key outside 0 to 4 would point past column 6, so it falls back to 0.
    ActiveIndexArticles = StateValue(lines[0]);
    if (ActiveIndexArticles < 0 || ActiveIndexArticles > 4)
        ActiveIndexArticles = 0;
    if (!state_.Reopening_) {
        const QSize screen = ScreenTwips();
        // The corner is kept at least 1000 twips inside the bottom and right edges: on a screen
        // 11520 high, a stored top of 12000 becomes 10520. The outer max keeps the range valid on
        // a screen smaller than that.
        state_.SavedTop_ = std::clamp(StateValue(lines[1]), 0, std::max(0, screen.height() - 1000));
        state_.SavedLeft_ = std::clamp(StateValue(lines[2]), 0, std::max(0, screen.width() - 1000));
        const int layout = StateValue(lines[3]);
        // Only the single-column layout is restored. A base left in the edit layout comes back in
        // the normal one, so editing always passes through ConfirmEditMode.
        SharedModeEdit = layout == 2 ? 2 : 0;
        AvoidRecursivity = true;
        SSActiveToolBars1->Tools(QStringLiteral("ID_Tree")).SetState(lines[4] == QLatin1String("1") ? 1 : 0);
        AvoidRecursivity = false;
    }
    const int mode = StateValue(lines[5]);
    // A value outside 0 to 7 leaves both the mode and the combo as they are. The flag marks the
    // change of index as made by the code, so it is not handled as the user's choice.
    if (mode >= 0 && mode <= 7) {
        state_.TransferMode_ = mode;
        state_.IgnoreComboEvents_ = true;
        Combo2->setCurrentIndex(mode);
        state_.IgnoreComboEvents_ = false;
    }
}

// --- the quantity panel and the insert tools ---

void ListArtMatrix::ShowCellTip() {
    // Shows the current row's quantity over the grid in the single-column layout, where its own
    // column is hidden. In the other layouts, or when the quantity is empty, the panel is hidden.
    if (SharedModeEdit != 2) {
        SSPanel1->hide();
        return;
    }
    const QString quantity = F1BookART->Book().TextRC(F1BookART->Row(), 1);
    if (quantity.isEmpty()) {
        SSPanel1->hide();
        return;
    }
    SSPanel1->setText(quantity);
    SSPanel1->show();
    SSPanel1->raise();
    F1BookART->setFocus();
}

// Shows the insert tools when articles can be inserted and the window is not reduced, hides them
// otherwise, and enables ID_CancelSelection only while something is selected.
void ListArtMatrix::UpdateInsertButtons() {
    const bool any = Selection().SelectionCount() > 0;
    // The destructor runs on every way out, so the early returns below also end with the busy
    // cursor switched off.
    struct Pointers {
        ~Pointers() { ui::SetBusyCursor(false); }
    } pointers;
    ui::Tool* oneOnly = SSActiveToolBars1->Find(QStringLiteral("ID_InsertOneOnly"));
    if (!oneOnly)
        return;
    if (ForMainOnly::GetWhereAmI() == QLatin1String("M")) {
        if (ForMainOnly::GetWhereAmI() != QLatin1String("M"))
            return;
        if (!Reduced()) {
            // The visibility of ID_InsertOneOnly stands for the whole group, so the tools are
            // touched only when they have to change. The two insert tools must therefore be shown
            // and hidden together.
            if (!oneOnly->Visible()) {
                SetToolStates(QStringLiteral("ID_InsertSelection ID_InsertOneOnly"), true, true);
                SetToolStates(QStringLiteral("ID_CancelSelection"), true, any);
            }
        } else {
            SetToolStates(QStringLiteral("ID_InsertSelection ID_InsertOneOnly"), false, false);
        }
    } else if (oneOnly->Visible()) {
        SetToolStates(QStringLiteral("ID_InsertSelection ID_InsertOneOnly"), false, false);
        SetToolStates(QStringLiteral("ID_CancelSelection"), true, any);
    }
    SSActiveToolBars1->SetEnabled(QStringLiteral("ID_CancelSelection"), any);
}
