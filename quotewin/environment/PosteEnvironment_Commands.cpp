/*
 * Answers the environment's menu commands, each of which first writes its own name in the journal.
 * Most handlers end there and touch neither the workbook nor the selection. Pasting a name goes on
 * to open PasteName over the window, and the calculation menu passes its choice to the main
 * window.
 */
#include "quotewin/environment/PosteEnvironment.h"

#include "bases/articles/PasteName.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "quotewin/shell/Poste.h"

void PosteEnvironment::ECopyMnu_Click() {
    state_.Journal(QStringLiteral("ECopyMnu_Click()"));
}

void PosteEnvironment::EPasteMnu_Click() {
    state_.Journal(QStringLiteral("EPasteMnu_Click()"));
}

void PosteEnvironment::ECutMnu_Click() {
    state_.Journal(QStringLiteral("ECutMnu_Click()"));
}

void PosteEnvironment::EDeleteMnu_Click() {
    state_.Journal(QStringLiteral("EDeleteMnu_Click()"));
}

void PosteEnvironment::EInsertMnu_Click() {
    state_.Journal(QStringLiteral("EInsertMnu_Click()"));
}

void PosteEnvironment::EKillMnu_Click() {
    state_.Journal(QStringLiteral("EKillMnu_Click()"));
}

void PosteEnvironment::EFindMnu_Click() {
    state_.Journal(QStringLiteral("EFindMnu_Click()"));
}

void PosteEnvironment::EGotoMnu_Click() {
    state_.Journal(QStringLiteral("EGotoMnu_Click()"));
}

void PosteEnvironment::ENameMnu_Click() {
    state_.Journal(QStringLiteral("ENameMnu_Click()"));
}

void PosteEnvironment::EpasteNameMnu_Click() {
    state_.Journal(QStringLiteral("EpasteNameMnu_Click()"));
    // The name always goes into the quotation's environment workbook.
    DialogText9.clear();
    // Both shared texts are emptied before PasteName opens, so nothing left by an earlier use is
    // in them.
    DialogText5.clear();
    PasteName::ShowOver(window_);
}

void PosteEnvironment::FindAndReplace() {
    state_.Journal(QStringLiteral("FindAndReplace()"));
}

void PosteEnvironment::EMnuCalcItem_Click(int index) {
    state_.Journal(QStringLiteral("EMnuCalcItem_Click(%1)").arg(index));
    // Only 3, 4 and 5 start a calculation; another index, or no main window, leaves just the
    // journal line.
    if (core::MainWindowLink* main = core::MainWindow()) {
        if (index == 3)
            main->CalculPartiel();
        else if (index == 4)
            main->CalculPr();
        else if (index == 5)
            main->CalculGlobal();
    }
}
