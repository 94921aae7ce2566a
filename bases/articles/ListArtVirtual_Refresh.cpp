// The questions and messages of the refresh of virtual articles, asked in the article window.
#include "bases/articles/ListArtVirtual_Private.h"

#include "bases/articles/ListArtMatrix_Tables.h"
#include "bases/articles/ShowRecord.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"

#include <QLabel>

using namespace ListArtMatrixTables;

// The pending article is drawn first, so the window behind the box names the one the message is
// about.
void WindowPrompts::Error(const QString& text, const QString& title) {
    ShowPending();
    ui::MsgBox(text, ui::vbCritical, title);
}

void WindowPrompts::Warning(const QString& text) {
    ShowPending();
    ui::MsgBox(text, ui::vbExclamation, QString());
}

bool WindowPrompts::AskUpdate(const QString& text, const QString& title) {
    ShowPending();
    // No is the default button, so Enter pressed by reflex does not update; only an explicit Yes
    // gives true.
    return ui::MsgBox(text, ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, title) == ui::vbYes;
}

void WindowPrompts::Showing(const QStringList& keys, const QString& baseName, const QString& folder) {
    if (!progress)
        return;
    keys_ = keys, baseName_ = baseName, folder_ = folder;
    pending_ = true;
    // An unstarted timer lets the first article through at once. With calls at 0, 40 and 100 ms,
    // the second is only stored and the third, drawn, replaces it.
    if (!shown_.isValid() || shown_.elapsed() >= kRefreshMs)
        ShowPending();
    // The refresh lets pending events run right after telling.
}

void WindowPrompts::ShowPending() {
    if (!progress || !pending_)
        return;
    pending_ = false;
    // Restarted for a forced draw too, so the next 100 ms count from what was last painted.
    shown_.start();
    // value() gives an empty text past the end of the list, so a short key list clears the
    // remaining labels.
    progress->Label7->setText(keys_.value(0));
    progress->Label8->setText(keys_.value(1));
    progress->Label9->setText(keys_.value(2));
    progress->Label10->setText(keys_.value(3));
    progress->Label11->setText(keys_.value(4));
    progress->Label13->clear();
    progress->Label16->setText(baseName_);
    progress->Label17->setText(folder_);
}

int AskProblem(const QString& problem) {
    return ui::MsgBox(problem + kCrLf + kCrLf +
                          T("Désirez-vous tout de même importer l'article tel qu'il était lors de son stockage dans "
                            "la base virtuelle ?"),
                      ui::vbYesNoCancel | ui::vbQuestion, T("ERREUR"));
}
