#include "quotewin/bill/PosteBill.h"

#include "platform/sheet/Workbook.h"
#include "quotewin/Log.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteState.h"

void PosteBill::CopyAValueIn1() {
    state_.Journal(QStringLiteral("CopyAValueIn1()"));
}

void PosteBill::PasteAValueIn1() {
    state_.Journal(QStringLiteral("PasteAValueIn1()"));
}

void PosteBill::CopyMnu_Click() {
    state_.Journal(QStringLiteral("CopyMnu_Click()"));
}

void PosteBill::PasteMnu_Click() {
    state_.Journal(QStringLiteral("PasteMnu_Click()"));
}

void PosteBill::CutMnu_Click() {
    state_.Journal(QStringLiteral("CutMnu_Click()"));
}

void PosteBill::DeleteMnu_Click() {
    state_.Journal(QStringLiteral("DeleteMnu_Click()"));
}

void PosteBill::InsertMnu_Click() {
    state_.Journal(QStringLiteral("InsertMnu_Click()"));
}

void PosteBill::KillMnu_Click() {
    state_.Journal(QStringLiteral("KillMnu_Click()"));
}

void PosteBill::FindMnu_Click() {
    state_.Journal(QStringLiteral("FindMnu_Click()"));
}

void PosteBill::GotoMnu_Click() {
    state_.Journal(QStringLiteral("GotoMnu_Click()"));
}

void PosteBill::NameMnu_Click() {
    state_.Journal(QStringLiteral("NameMnu_Click()"));
}

void PosteBill::PasteNameMenu_Click() {
    state_.Journal(QStringLiteral("PasteNameMenu_Click()"));
}

void PosteBill::MnuEditItemKillOptions_Click() {
    state_.Journal(QStringLiteral("MnuEditItemKillOptions_Click()"));
}


void PosteBill::C_Clear() {
    state_.Journal(QStringLiteral("C_Clear()"));
}
