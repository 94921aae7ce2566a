#include "quotewin/shell/PosteSaveClose.h"

#include "quotewin/shell/Poste.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotefile/MainMenuLink.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"

#include <QScopeGuard>
#include <QWidget>

// One level of undo, in the build-up view only: the undo point is a transaction of the window's
// workspace, so whatever reaches the quotation through the window's connection after the point
// was set (the window's own commands, the lines the article and group windows insert) goes back
// with it.

// The undo tool as it reads with no undo point, or naming the command it undoes. Its clicks are
// not taken while it changes.
void PosteSaveClose::ShowUndoTool(bool enabled, const QString& label) {
    const bool toolEvents = ToolEventsEnabled;
    ToolEventsEnabled = false;
    UndoAvailable = enabled;
    if (MainMenuLink* menus = MainMenus()) {
        const QString caption = Localize::TranslateText(QStringLiteral("&Annuler"));
        if (enabled) {
            // Most clicks of the build-up's tools name their undo point here, most often as the
            // click before did: the caption is made again only for another command.
            static QString lastCaption, lastLabel, named;
            if (named.isEmpty() || label != lastLabel || caption != lastCaption) {
                named.clear();
                named.reserve(caption.size() + 1 + label.size());
                named.append(caption).append(QLatin1Char(' ')).append(label);
                lastLabel = label;
                lastCaption = caption;
            }
            menus->SetUndoTool(true, named, named);
        } else {
            menus->SetUndoTool(false, caption,
                               Localize::TranslateText(QStringLiteral("Annule la dernière commande")));
        }
    }
    ToolEventsEnabled = toolEvents;
}

bool PosteSaveClose::CommitUndoPoint(bool showTool) {
    const db::WorkspacePtr workspace = undoPoint_.workspace ? undoPoint_.workspace : window_.MyWorkspace();
    try {
        // The point's own level and whatever was left open inside it; never a level of the caller's.
        while (workspace->TransactionLevel() >= undoPoint_.level && workspace->InTransaction())
            workspace->CommitTrans();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "quotation window: the undo point was not committed:" << e.what();
        window_.SetNeedToSave();
        ui::MsgBox(Localize::TranslateText(QStringLiteral(
                       "La dernière commande n'a pas pu être écrite dans la copie de travail du devis.")) +
                       QLatin1Char('\r') +
                       Localize::TranslateText(QStringLiteral(
                           "Elle peut encore être annulée. Enregistrez le devis sous un autre nom si "
                           "l'erreur se reproduit.")) +
                       ForMainOnly::ErrorLines(e.Number(), e.Description()),
                   ui::vbCritical);
        return false;
    }
    ForgetUndoPoint(showTool);
    return true;
}

void PosteSaveClose::UndoPoint::Settle() {
    if (!workspace || level <= 0)
        return;
    try {
        while (workspace->TransactionLevel() >= level && workspace->InTransaction())
            workspace->CommitTrans();
    } catch (const std::exception& e) {
        qCWarning(lcQuotewin) << "quotation window: the undo point was not committed as the window went:"
                              << e.what();
    }
    workspace.reset();
    level = 0;
}

void PosteSaveClose::ForgetUndoPoint(bool showTool) {
    window_.TransactionOpen = false;
    undoPoint_.workspace.reset();
    undoPoint_.level = 0;
    UndoPosition = UndoPlace();
    if (showTool)
        ShowUndoTool(false, QString());
}

