// The update of build-up lines from their article bases, as far as the recalculation's update run
// needs it until the article bases reach the lines: the call walks the task's lines with its
// progress and its stop, and leaves every line as it is, reporting nothing.
#include "quotewin/environment/ForMainOnly_Recalc.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Frames.h"
#include "printing/Recalcul.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"

#include <utility>

namespace ForMainOnly {

namespace {

QString Counter(int line, int last) {
    return QStringLiteral("%1/%2").arg(line, 4, 10, QLatin1Char('0')).arg(last, 4, 10, QLatin1Char('0'));
}

// Does nothing when no progress window is shown, so the walk also runs without one.
void ShowCounter(int line, int last) {
    if (Recalcul* progress = Recalcul::Shown())
        progress->Evolut->SetCaption(Counter(line, last));
}

} // namespace

void UpdateLinesFromDatabases(int16_t& firstLine, int16_t& lastLine, QString& taskIndex, int16_t& fromSheet,
                              int16_t& linesReported, fs::File* report, QStringList& chosenBases,
                              QString& taskHeading, std::array<QString, 17>& choices, QString& forcedBase,
                              QString& forcedReference, int16_t& quietSingleMiss, int16_t& forcedBaseMissed) {
    Q_UNUSED(report);
    Q_UNUSED(chosenBases);
    Q_UNUSED(taskHeading);
    Q_UNUSED(choices);
    Q_UNUSED(forcedBase);
    Q_UNUSED(forcedReference);
    Q_UNUSED(quietSingleMiss);
    // Both results are set before the first return, so the caller reads 0 whichever way the call
    // ends.
    linesReported = 0;
    forcedBaseMissed = 0;
    if (firstLine == 0 || lastLine == 0) {
        ui::MsgBox(Localize::TranslateText(QStringLiteral("Sélectionnez les lignes à mettre à jour")) +
                       QStringLiteral("\r") + Localize::TranslateText(QStringLiteral("avant d'appeler la fonction !")),
                   ui::vbExclamation, QString());
        return;
    }
    // A selection made upwards is accepted; the swap acts on the caller's own variables.
    if (lastLine < firstLine)
        std::swap(firstLine, lastLine);
    Poste* window = Poste::OfSlot(CurrentQuotationSlot);
    if (!window || !window->BuildUp().TableRecordset)
        return;
    db::Recordset& minute = *window->BuildUp().TableRecordset;
    // A copy, so that the walk keeps to its task even if the caller's string changes while
    // DoEvents runs.
    const QString task = taskIndex;
    if (fromSheet == 0) {
        minute.Seek(QStringLiteral("<"), task, 10000);
        lastLine = !minute.NoMatch() && minute.Fields(QStringLiteral("TaskIndex")).asText() == task
                       ? int16_t(minute.Fields(QStringLiteral("LineNumber")).asInt())
                       : int16_t(0);
        ShowCounter(0, lastLine);
    }
    for (int line = firstLine; line <= lastLine; ++line) {
        if (window->State().GlobalCancel)
            break;
        // DoEvents lets a click on the stop reach the program and set GlobalCancel, which the loop
        // reads at its next line; doing it every sixth line limits the cost.
        if (fromSheet == 0 && line % 6 == 0) {
            ShowCounter(line, lastLine);
            ui::DoEvents();
        }
        minute.Seek(QStringLiteral("="), task, line);
        // The walk expects consecutive numbers: the first one missing ends it, even if later lines
        // exist.
        if (minute.NoMatch())
            break;
    }
}

} // namespace ForMainOnly
