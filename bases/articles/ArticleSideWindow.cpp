/*
 * Keeps at most one registered side window of each kind and ties it to the article window it was
 * opened from. Construction registers the window, raises its flag and presses its tool; Unload
 * undoes this in a fixed order and leaves the deletion to the event loop. Window system events and
 * direct calls both pass through ActivateNow and DeactivateNow, which run the form handlers once
 * per change of state. Work on the article goes through Owner(), checked anew each time. One file
 * lock, shared by the three kinds, guards the scratch files until the last window unloads.
 */
#include "bases/articles/ArticleSideWindow.h"

#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrixGrid.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix_System.h"
#include "bases/Log.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileLock.h"
#include "platform/fs/Path.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Events.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/winsys/System.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QLabel>
#include <array>
#include <cmath>

using namespace ListArtMatrixTables;

namespace {

// Indexed by Kind, so the array size must follow the enum. The pointers do not own the windows and
// turn null when one is destroyed.
std::array<QPointer<ArticleSideWindow>, 3> g_loaded;
fs::FileLock g_scratchLock;

// The lock goes with the last side window.
void ReleaseScratchFilesWhenIdle() {
    for (const auto& w : g_loaded)
        if (w && !w->Unloaded())
            return;
    g_scratchLock.Release();
}

// Rounds to the nearest pixel, so converting back does not always give the same twips; WindowTwips
// allows for that.
int Px(int twips) {
    return int(std::lround(double(twips) / winsys::kTwipsPerPixel));
}

QString ToolOf(ArticleSideWindow::Kind kind) {
    switch (kind) {
    case ArticleSideWindow::Kind::Calc:
        return QStringLiteral("ID_Calcul");
    case ArticleSideWindow::Kind::Picture:
        return QStringLiteral("ID_Graphic");
    case ArticleSideWindow::Kind::Text:
        break;
    }
    return QStringLiteral("ID_Text");
}

// Returns a reference to the global flag itself, so that callers can assign through it.
bool& FlagOf(ArticleSideWindow::Kind kind) {
    switch (kind) {
    case ArticleSideWindow::Kind::Calc:
        return ArticleSheetWindowOpen;
    case ArticleSideWindow::Kind::Picture:
        return ArticleGraphicWindowOpen;
    case ArticleSideWindow::Kind::Text:
        break;
    }
    return ArticleTextWindowOpen;
}

} // namespace

// Qt::Window makes this a window of its own although it has a parent; the article window still
// owns it and deletes it with itself. DialogNumber10 must already hold that window's number, or
// Owner() will answer nullptr.
ArticleSideWindow::ArticleSideWindow(Kind kind, ListArtMatrix& owner, const QString& name)
    : QWidget(&owner, Qt::Window), kind_(kind), owner_(&owner) {
    setObjectName(name);
    // Closing must not delete the window directly: Unload schedules the deletion itself.
    setAttribute(Qt::WA_DeleteOnClose, false);
    IdentifiedID = int(DialogNumber10);
    FlagOf(kind_) = true;
    g_loaded[size_t(kind_)] = this;
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setText(T("Données non disponibles"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->hide();
    PressTool(true);
}

ArticleSideWindow::~ArticleSideWindow() {
    // Deleted with its article window without an unload: nothing of that window is touched.
    if (g_loaded[size_t(kind_)] == this || !g_loaded[size_t(kind_)]) {
        g_loaded[size_t(kind_)] = nullptr;
        if (!unloaded_)
            FlagOf(kind_) = false;
    }
    ReleaseScratchFilesWhenIdle();
}

QString ArticleSideWindow::ScratchLockFile() {
    return TempFolder + QStringLiteral("ArtSheets.LCK");
}

bool ArticleSideWindow::HoldScratchFiles() {
    // The lock is shared by the three kinds, so opening a second side window finds it already
    // held.
    if (g_scratchLock.IsHeld())
        return true;
    try {
        fs::OpenOptions options;
        options.create = true;
        // The open file is the lock: it is opened with sharing denied, so another instance fails
        // to open it for as long as this one keeps it.
        g_scratchLock = fs::FileLock::Open(fs::ToNative(ScratchLockFile()), fs::Access::ReadWrite,
                                           fs::Share::LockReadWrite, options);
        return true;
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "the scratch files of the side windows are held elsewhere:" << e.Number()
                           << e.Description();
    }
    ui::MsgBox(T("Les fenêtres de calcul, de texte et de graphique des articles sont déjà ouvertes dans une autre "
                 "session de Zexora.") +
                   QStringLiteral("\r\n") + T("Fermez-les dans cette session pour les ouvrir ici."),
               ui::vbExclamation);
    return false;
}

ArticleSideWindow* ArticleSideWindow::Loaded(Kind kind) {
    ArticleSideWindow* w = g_loaded[size_t(kind)];
    return w && !w->unloaded_ ? w : nullptr;
}

// The pointer alone is not enough: the article window may have unloaded without being deleted yet,
// or its slot may serve another window. Number, slot and pointer must all agree.
ListArtMatrix* ArticleSideWindow::Owner() const {
    if (!owner_ || unloaded_ || owner_->State().unloaded_)
        return nullptr;
    if (IdentifiedID < 0 || size_t(IdentifiedID) >= ArticleBaseSlots.size())
        return nullptr;
    const ArticleBaseSlot& slot = ArticleBaseSlots[size_t(IdentifiedID)];
    if (!slot.ArticleWindowInUse || slot.ArticleBaseWindows != owner_.data())
        return nullptr;
    return owner_.data();
}

bool ArticleSideWindow::EditMode() const {
    const ListArtMatrix* w = Owner();
    return w && w->SharedModeEdit == 1;
}

void ArticleSideWindow::PressTool(bool pressed) {
    // Uses owner_ and not Owner(), which answers nullptr during Unload because unloaded_ is
    // already set when the tool is released.
    if (!owner_ || !owner_->SSActiveToolBars1)
        return;
    ListArtMatrix& w = *owner_;
    // The earlier value is put back rather than false, so a caller that had raised the flag finds
    // it still raised. Errors from the toolbar are swallowed to make sure that line is reached.
    const bool avoid = w.AvoidRecursivity;
    w.AvoidRecursivity = true;
    try {
        w.SSActiveToolBars1->Tools(ToolOf(kind_)).SetState(pressed ? 1 : 0);
    } catch (const basic::Error&) {
    }
    w.AvoidRecursivity = avoid;
}

void ArticleSideWindow::Unload() {
    if (unloaded_)
        return;
    // Runs before unloaded_ is set, so the window's own steps can still reach the article window
    // through Owner().
    Form_Unload();
    unloaded_ = true;
    PressTool(false);
    FlagOf(kind_) = false;
    if (g_loaded[size_t(kind_)] == this)
        g_loaded[size_t(kind_)] = nullptr;
    // Must come after the entry is cleared and unloaded_ is set, or this window would still count
    // as a user of the scratch files.
    ReleaseScratchFilesWhenIdle();
    hide();
    // Deferred because Unload can run inside one of this window's own event handlers, such as
    // closeEvent.
    deleteLater();
}

void ArticleSideWindow::BeginReload() {
    Label1->setText(T("Chargement..."));
    Label1->show();
    // Brought to the front so that the window's other child widgets do not cover it.
    Label1->raise();
}

void ArticleSideWindow::EndReload() {
    Label1->hide();
    Label1->setText(T("Données non disponibles"));
}

// --- place and size ---

QRect ArticleSideWindow::WindowTwips() const {
    const QRect g = geometry();
    // While the geometry is still the one the requested twips gave, those exact twips are
    // returned, so saving and restoring a place does not drift by rounding. Once the user moves or
    // resizes the window, the pixels are converted instead. The minimum of 1 mirrors
    // SetWindowTwips.
    if (twips_.isValid() && g == QRect(Px(twips_.x()), Px(twips_.y()), std::max(1, Px(twips_.width())),
                                       std::max(1, Px(twips_.height()))))
        return twips_;
    const int t = winsys::kTwipsPerPixel;
    return {g.x() * t, g.y() * t, g.width() * t, g.height() * t};
}

void ArticleSideWindow::SetWindowTwips(int left, int top, int width, int height) {
    twips_ = QRect(left, top, width, height);
    setGeometry(Px(left), Px(top), std::max(1, Px(width)), std::max(1, Px(height)));
}

bool ArticleSideWindow::NormalState() const {
    return !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

void ArticleSideWindow::SetNormalState() {
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

// --- activation ---

void ArticleSideWindow::ActivateNow() {
    if (active_ || unloaded_)
        return;
    if (!Owner()) {
        Unload();
        return;
    }
    // Set before the handler runs, so an activation event arriving during Form_Activate finds the
    // state already changed and does nothing.
    active_ = true;
    Form_Activate();
}

void ArticleSideWindow::DeactivateNow() {
    if (!active_ || unloaded_)
        return;
    active_ = false;
    Form_Deactivate();
}

bool ArticleSideWindow::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::WindowActivate:
        ActivateNow();
        break;
    case QEvent::WindowDeactivate:
        DeactivateNow();
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

void ArticleSideWindow::closeEvent(QCloseEvent* e) {
    e->accept();
    Unload();
}

void ArticleSideWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Form_Resize may change the size again; the flag stops that from calling it a second time
    // from within.
    if (resizing_ || unloaded_)
        return;
    resizing_ = true;
    Form_Resize();
    resizing_ = false;
}

// --- the article ---

bool ArticleSideWindow::TakeCurrentArticle() {
    ListArtMatrix* w = Owner();
    if (!w || !w->ListArtArticleRecordset)
        return false;
    bool wrong = false;
    // The grid moves the recordset to its current row and reports failure through the argument.
    // The bookmark is read only after that, as it belongs to the record the recordset stands on.
    w->Grid().PositionRecordset(wrong);
    if (wrong)
        return false;
    try {
        shownBookmark_ = w->ListArtArticleRecordset->Bookmark();
    } catch (const basic::Error&) {
        return false;
    }
    return true;
}

void ArticleSideWindow::MoveArticle(int direction, QWidget* back) {
    ListArtMatrix* w = Owner();
    if (!w) {
        Unload();
        return;
    }
    // Deactivating first lets the window record its pending changes while the recordset still
    // stands on the old article.
    DeactivateNow();
    // The codes are those of the arrow keys: direction 0 sends 38 (Up), any other value 40 (Down).
    int key = direction == 0 ? 38 : 40, shift = 0;
    w->F1BookART_KeyDown(key, shift);
    ui::DoEvents();
    // The events just processed may have unloaded this window or its article window, so both are
    // checked again before the focus is taken back.
    if (unloaded_ || !Owner())
        return;
    activateWindow();
    if (back)
        back->setFocus();
    // Does not wait for the window system; its own activation event, if it comes later, finds the
    // window already active.
    ActivateNow();
}

QAction* ArticleSideWindow::AddMenuEntry(QMenu* menu, const char* name, const char* caption, const QKeySequence& keys,
                                         std::function<void()> run) {
    QAction* a = menu->addAction(T(caption));
    a->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) {
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    // With this window as the connection's context, the callback is no longer called once the
    // window is destroyed.
    connect(a, &QAction::triggered, this, std::move(run));
    return a;
}
