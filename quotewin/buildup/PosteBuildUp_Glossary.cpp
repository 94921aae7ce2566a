// Item 11 of the edit menu, the glossary: with whole lines selected they are written into the
// entry chosen in the glossary window; otherwise the chosen entry's lines are inserted before the
// cursor line.
#include "quotewin/buildup/PosteBuildUpCommands.h"
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/Globals.h"
#include "platform/basic/Error.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Modal.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/windows/WindowKinds.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillArithmetic.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/BuildUpLineBuffer.h"
#include "quotewin/buildup/Glossary.h"
#include "quotewin/shell/Poste.h"

#include <algorithm>

// The selection decides the direction before the window opens, and the window's answer comes back
// through the shared GlossaryEntryNumber as text. The closing steps run on all these paths, so a
// recalculation already pending is also done when no entry was chosen.
void PosteBuildUpCommands::GlossaryItem() {
    using BuildUpFields::T;
    buildUp_.Cursor().AdjustMinuteSelection();
    Place place = NotePlace();
    // A selection may run upwards, so the smaller row is its top whichever end it was started
    // from.
    if (place.firstRow != place.lastRow)
        place.row = std::min(place.firstRow, place.lastRow);
    buildUp_.Cursor().AdjustMinuteSelection();
    // Emptied before the window opens so that an earlier choice cannot be taken again: an empty
    // text converts to 0, which the range test below refuses.
    GlossaryEntryNumber.clear();
    window_.SetNeedToSave();
    window_.SetNeedEnvirRefresh(true);
    const bool writing = buildUp_.SelectedFirstLine > 0 && buildUp_.SelectedLastLine > 0;
    QString caption, button;
    if (writing) {
        GlossaryMode = QStringLiteral("WRITE");
        window_.CommitAndBeginTrans(false, T("écrire dans glossaire"));
        caption = T("Enregistrer dans le glossaire");
        button = T("&Ecrire dans glossaire");
    } else {
        window_.CommitAndBeginTrans(false, T("lire glossaire"));
        GlossaryMode = QStringLiteral("READ");
        caption = T("Insèrer à partir du glossaire");
        button = T("&Insèrer dans devis");
    }
    {
        Glossary window(&window_);
        window.setWindowTitle(caption);
        window.Command[0]->SetCaption(button);
        window.adjustSize();
        ui::CenterOnScreen(window);
        ui::ShowModal(window);
    }
    const int entry = GlossaryEntryNumber.toInt();
    if (entry >= 1 && entry <= BuildUpLineBuffer::GlossaryEntries) {
        const QString key = BuildUpLineBuffer::GlossaryKey(entry);
        if (writing) {
            CopyLinesToBuffer(key, false, entry);
        } else if (const std::optional<int32_t> n = LinesToPaste(key, entry)) {
            ui::BusyCursor hourglass;
            // The task is noted before the paste. If the paste throws, at keeps 1 and the cursor
            // goes to the task's first line from 1 on.
            const QString task = state_.TaskCurrentlyOpen;
            int32_t at = 1;
            try {
                BillArithmetic::Transaction transaction(window_.MyWorkspace());
                at = PasteBufferBefore(key, *n);
                // Reached only when the whole paste returned; an exception jumps past it to the
                // handlers below.
                transaction.Commit();
            } catch (const PosteBuildUp::LinesNotMoved&) {
                // The user was told and the lines are as they were.
            } catch (const std::exception& e) {
                TellNotDone(T("Les lignes du glossaire n'ont pas pu être insérées"), e);
            }
            LogFailureOf("build-up: the line cursor after the glossary", [&] {
                // The search accepts the next line when number at is not there, and falls back to
                // the task's end when none follows.
                buildUp_.MRecordset->Seek(QStringLiteral(">="), task, at);
                if (buildUp_.MRecordset->NoMatch())
                    buildUp_.SeekMinuteToTaskEnd();
            });
            // The recalculation that follows lays the sheet again.
            if (!buildUp_.MinuteInErrorCalc)
                ReloadAt(place);
        }
    }
    // The pending recalculation replaces the reload skipped above, and the selection is collapsed
    // before it starts.
    if (buildUp_.MinuteInErrorCalc) {
        buildUp_.Cursor().CollapseMinuteSelection();
        buildUp_.MinuteRecalcTask();
    }
    Finish();
}
