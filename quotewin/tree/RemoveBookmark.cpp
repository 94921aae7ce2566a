/*
 * Shows the filled bookmark slots of the current quotation window as a list and empties the chosen
 * one, or all of them. The constructor only lays out the dialog and starts the timer; its first
 * tick reads the slots and enables the buttons. Both delete buttons go through EmptySlotsAndClose
 * with a range of slots. The quotation window is looked up afresh at each step and may be absent,
 * so no pointer to it is kept.
 */
#include "quotewin/tree/RemoveBookmark.h"

#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/windows/WindowKinds.h"
#include "quotefile/QuotationSettings.h"
#include "quotewin/Log.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// Slots run from 0 to 24.
constexpr int16_t kBookmarkSlots = 25;

} // namespace

RemoveBookmark::RemoveBookmark(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RemoveBookmark"));
    setWindowTitle(T("Supprimer un signet..."));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    Command1 = new ui::CommandButton(T("&Supprimer le signet"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->SetDefault(true);
    Command2 = new ui::CommandButton(T("Su&pprimer tous les signets"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command3 = new ui::CommandButton(T("&Annuler"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->SetCancel(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(List1);
    layout->addLayout(buttons);
    connect(Command1, &ui::CommandButton::Click, this, &RemoveBookmark::Command1_Click);
    connect(Command2, &ui::CommandButton::Click, this, &RemoveBookmark::Command2_Click);
    connect(Command3, &ui::CommandButton::Click, this, &RemoveBookmark::Command3_Click);
    for (ui::CommandButton* b : {Command1, Command2, Command3})
        b->setEnabled(false);
    Timer1 = new ui::Timer(QStringLiteral("Timer1"), 250, true, this);
    connect(Timer1, &ui::Timer::Tick, this, &RemoveBookmark::Timer1_Timer);
    adjustSize();
    ui::CenterOnScreen(*this);
}

void RemoveBookmark::Timer1_Timer() {
    // Stopped first, so the list is filled once and no further tick arrives while the message box
    // below is open.
    Timer1->SetEnabled(false);
    List1->clear();
    if (QuotationSettingsLink* window = CurrentQuotationSettings()) {
        for (int16_t slot = 0; slot < kBookmarkSlots; ++slot) {
            const QString text = window->ReadSignetsDeCetteForme(slot);
            if (text.isEmpty())
                continue;
            // Only what follows the first bar is shown, trimmed and put in proper case; a text
            // without a bar is shown whole. From "7| toit" the part " toit" is taken.
            const qsizetype bar = text.indexOf(QLatin1Char('|'));
            List1->addItem(basic::ProperCase(basic::Trim(bar >= 0 ? text.mid(bar + 1) : text)));
        }
    }
    // The list is also empty when there is no current quotation window, which gives the same
    // message.
    if (List1->count() == 0) {
        ui::MsgBox(T("Ce devis ne comporte pas de signet !"), ui::vbExclamation, T("Pas de signet"));
        reject();
        return;
    }
    // A row is selected from the start, so the default button has something to act on.
    List1->setCurrentRow(0);
    for (ui::CommandButton* b : {Command1, Command2, Command3})
        b->setEnabled(true);
}

// The slots stay packed from slot 0, so an entry's place in the list is its slot.
void RemoveBookmark::Command1_Click() {
    // The current row is -1 when nothing is selected.
    const int slot = List1->currentRow();
    if (slot < 0)
        return;
    EmptySlotsAndClose(slot, slot);
}

void RemoveBookmark::Command2_Click() {
    EmptySlotsAndClose(0, kBookmarkSlots - 1);
}

void RemoveBookmark::Command3_Click() {
    reject();
}

// Both ends are included: (3, 3) empties slot 3 alone, (0, 24) every slot. The dialog closes as
// accepted even if no window was found or the refill failed.
void RemoveBookmark::EmptySlotsAndClose(int first, int last) {
    if (QuotationSettingsLink* window = CurrentQuotationSettings()) {
        for (int slot = first; slot <= last; ++slot)
            window->WriteSignetsDeCetteForme(int16_t(slot), QString());
        // The slots are already emptied by now, so a failed refill is only logged.
        try {
            window->FillTheBookmarkBox();
        } catch (const basic::Error& e) {
            qCDebug(lcQuotewin) << "bookmarks: the tool was not refilled:" << e.what();
        }
    }
    accept();
}
