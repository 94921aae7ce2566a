// The questions and messages of the refresh of virtual articles, asked in the article window.
#include "bases/articles/ListArtVirtual_Private.h"

#include "bases/articles/ListArtMatrix_Tables.h"
#include "bases/articles/ShowRecord.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"

#include <QLabel>

using namespace ListArtMatrixTables;

void WindowPrompts::Error(const QString& text, const QString& title) {
    ui::MsgBox(text, ui::vbCritical, title);
}

void WindowPrompts::Warning(const QString& text) {
    ui::MsgBox(text, ui::vbExclamation, QString());
}

bool WindowPrompts::AskUpdate(const QString& text, const QString& title) {
    return ui::MsgBox(text, ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, title) == ui::vbYes;
}

void WindowPrompts::Showing(const QStringList& keys, const QString& baseName, const QString& folder) {
    if (!progress)
        return;
    progress->Label7->setText(keys.value(0));
    progress->Label8->setText(keys.value(1));
    progress->Label9->setText(keys.value(2));
    progress->Label10->setText(keys.value(3));
    progress->Label11->setText(keys.value(4));
    progress->Label13->clear();
    progress->Label16->setText(baseName);
    progress->Label17->setText(folder);
    ui::DoEvents();
}

int AskProblem(const QString& problem) {
    return ui::MsgBox(problem + kCrLf + kCrLf +
                          T("Désirez-vous tout de même importer l'article tel qu'il était lors de son stockage dans "
                            "la base virtuelle ?"),
                      ui::vbYesNoCancel | ui::vbQuestion, T("ERREUR"));
}
