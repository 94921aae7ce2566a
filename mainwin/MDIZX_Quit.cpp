// The ways out of the program: the quit command, the pass that closes every open quotation with
// its own save prompt, the main window's close requests, its unload, and the session manager's
// request to save before the desktop session ends.
#include "mainwin/MDIZX.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/Log.h"
#include "platform/basic/Error.h"
#include "platform/ui/Events.h"
#include "quotefile/Compression.h"
#include "quotefile/ForMainOnly_Close.h"
#include "quotewin/shell/Poste.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

namespace {

// The window of a slot that holds an open quotation, else nullptr.
Poste* OpenWindow(int16_t slot) {
    if (slot < 0 || slot >= ForMainOnly::QuotationSlotCount() || !ForMainOnly::Slot(slot).QuotationSlotInUse)
        return nullptr;
    return dynamic_cast<Poste*>(ForMainOnly::Slot(slot).QuotationWindows);
}

// The window closes by its own unload, which frees its entry; one that has none is let go here.
template <class Entry, class Field, class Flag>
void UnloadWindows(std::vector<Entry>& entries, Field window, Flag inUse) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!(entries[i].*inUse))
            continue;
        QWidget* w = entries[i].*window;
        if (w)
            w->close();
        ui::DoEvents();
        // The window's unload may have changed the entries.
        if (i >= entries.size() || !(entries[i].*inUse) || entries[i].*window != w)
            continue;
        if (w && w->isVisible())
            continue; // it refused to close
        entries[i].*inUse = false;
        entries[i].*window = nullptr;
        if (w)
            w->deleteLater();
    }
}

// Committed before any prompt: the prompt saves what the user sees.
void CommitCurrentUndoPoint() {
    if (Poste* window = OpenWindow(CurrentQuotationSlot))
        window->CommitAndBeginTrans(true, QString());
}

} // namespace

void MDIZX::QuitAnyway() {
    const QString view = ForMainOnly::GetWhereAmI();
    qCWarning(lcMainwin) << "quit: asked in view" << view << "of slot" << CurrentQuotationSlot;
    if (view == QLatin1String("X")) {
        MnuFileItem_Click(21);
        return;
    }
    if (view == QLatin1String("M") || view == QLatin1String("N")) {
        CommitCurrentUndoPoint();
        CloseAllQuotationsAndQuit();
        return;
    }
    if (view == QLatin1String("A") || view == QLatin1String("B") || view == QLatin1String("T") ||
        view == QLatin1String("E"))
        CloseAllQuotationsAndQuit();
}

void MDIZX::CloseAllQuotationsAndQuit() {
    ForMainOnly::CloseAllCancelled = false;
    // The current quotation first, then the others from the lowest slot. The order is fixed before
    // the first close: a close frees its slot and makes another one current.
    std::vector<int16_t> order;
    if (OpenWindow(CurrentQuotationSlot))
        order.push_back(CurrentQuotationSlot);
    for (int16_t slot = 0; slot < ForMainOnly::QuotationSlotCount(); ++slot)
        if (slot != CurrentQuotationSlot && OpenWindow(slot))
            order.push_back(slot);

    bool keptOpen = false;
    for (const int16_t slot : order) {
        Poste* window = OpenWindow(slot);
        if (!window)
            continue;
        CurrentQuotationSlot = slot;
        try {
            if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
                MdiArea()->setActiveSubWindow(frame);
                frame->raise();
            }
            window->raise();
            window->setFocus(Qt::OtherFocusReason);
        } catch (const std::exception& e) {
            qCWarning(lcMainwin) << "quit: bringing the quotation of slot" << slot << "forward:" << e.what();
        }
        ui::DoEvents();
        // What ran meanwhile may have closed it, or made another quotation current.
        window = OpenWindow(slot);
        if (!window)
            continue;
        CurrentQuotationSlot = slot;
        PosteSaveClose::CloseResult result = PosteSaveClose::CloseResult::Failed;
        try {
            result = window->SaveClose().CloseQuotationWindow(false);
        } catch (const std::exception& e) {
            qCWarning(lcMainwin) << "quit: closing the quotation of slot" << slot << "failed:" << e.what();
        }
        // A prompt cancelled or a close that failed keeps this one open; every other quotation
        // still gets its own prompt.
        qCWarning(lcMainwin) << "quit: the quotation of slot" << slot << "closed with" << int(result);
        if (result != PosteSaveClose::CloseResult::Closed)
            keptOpen = true;
    }
    if (keptOpen || AnyQuotationOpen()) {
        ForMainOnly::CloseAllCancelled = true;
        return;
    }
    MnuFileItem_Click(21);
}

void MDIZX::MDIForm_QueryUnload(int unloadMode) {
    // A long operation has the windows: a close from the close box waits for the user to ask
    // again. The other requests cannot be asked again, they go on.
    if (WindowsLocked && unloadMode == 0)
        return;
    UnloadWindows(ArticleBaseSlots, &ArticleBaseSlot::ArticleBaseWindows,
                  &ArticleBaseSlot::ArticleWindowInUse);
    UnloadWindows(GroupBaseSlots, &GroupBaseSlot::GroupBaseWindows, &GroupBaseSlot::GroupWindowInUse);
    try {
        CommitCurrentUndoPoint();
        // The window is never unloaded here: the pass ends the program through the exit command
        // once every quotation has closed.
        CloseAllQuotationsAndQuit();
    } catch (const std::exception& e) {
        qCWarning(lcMainwin) << "quit: the close of the main window failed:" << e.what();
    }
}

void MDIZX::closeEvent(QCloseEvent* event) {
    event->ignore();
    // The close box and the system menu come from the window system; a close from code does not.
    MDIForm_QueryUnload(event->spontaneous() ? 0 : 1);
}

void MDIZX::MDIForm_Unload() {
    CloseBufferDatabase();
}

bool MDIZX::SessionEndRequest(bool interactionAllowed) {
    if (interactionAllowed) {
        // Prompts in the middle of a long operation would run inside it: the end of the session
        // is refused, as a second close is, and the user ends it again once the work is done.
        if (WindowsLocked || LongOperationRunning)
            return false;
        MDIForm_QueryUnload(1);
        return !AnyQuotationOpen();
    }
    // No prompt may be shown: the work goes into the working copies, which stay in the cache with
    // their quotation naming them, and the next opening takes them back.
    for (int16_t slot = 0; slot < ForMainOnly::QuotationSlotCount(); ++slot) {
        Poste* window = OpenWindow(slot);
        if (!window)
            continue;
        try {
            window->CommitAndBeginTrans(true, QString());
        } catch (const std::exception& e) {
            qCWarning(lcMainwin) << "session end: the undo point of slot" << slot
                                 << "was not committed:" << e.what();
        }
        try {
            window->EOverUnload();
        } catch (const std::exception& e) {
            qCWarning(lcMainwin) << "session end: the environment of slot" << slot
                                 << "was not written:" << e.what();
        }
        const QuotationSlot& s = ForMainOnly::Slot(slot);
        if (s.QuotationOriginalPaths.isEmpty() || window->MyFileIsReadOnlyFlag() || ReadOnlyModeActive != 0)
            continue;
        // The quotation names its working copy from its opening on; it is written again only
        // when it does not, with the file let go for the moment it takes.
        bool compressed = s.QuotationIsCompressed;
        window->ReleaseQuotationFileLock();
        if (ForMainOnly::GetFullNameInCache(s.QuotationOriginalPaths, compressed)
                .compare(s.QuotationFilePaths, Qt::CaseInsensitive) != 0) {
            bool failed = false;
            ForMainOnly::SetFullNameInCache(s.QuotationOriginalPaths, s.QuotationFilePaths, failed,
                                            compressed);
            if (failed)
                qCWarning(lcMainwin) << "session end: the working copy of" << s.QuotationOriginalPaths
                                     << "is not recorded";
        }
        try {
            window->TakeQuotationFileLock(s.QuotationOriginalPaths, s.QuotationIsCompressed);
        } catch (const std::exception& e) {
            qCWarning(lcMainwin) << "session end: the file" << s.QuotationOriginalPaths
                                 << "was not locked again:" << e.what();
        }
    }
    MnuFileItem_Click(21);
    return true;
}

void MDIZX::InstallSessionHandling() {
#if QT_CONFIG(sessionmanager)
    connect(
        qGuiApp, &QGuiApplication::commitDataRequest, this,
        [this](QSessionManager& manager) {
            const bool interaction = manager.allowsInteraction();
            const bool ended = SessionEndRequest(interaction);
            if (interaction)
                manager.release();
            if (!ended)
                manager.cancel();
        },
        Qt::DirectConnection);
#endif
}
