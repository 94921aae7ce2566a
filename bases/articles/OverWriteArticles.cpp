/*
 * Asks what to do with an article the base already holds, and hands the choice back as text in
 * DialogText1. That global works both ways: the caller fills DialogText1 to DialogText5 before
 * construction, and the constructor copies them into labels, then empties the first to receive the
 * answer. Each way of closing leaves a button index there, from 0 to 3.
 */
#include "bases/articles/OverWriteArticles.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// The caption of the user field of the current quotation's build-up columns.
QString UserFieldCaption() {
    // With no valid current quotation the caption is empty, and the slot is not read out of range.
    if (CurrentQuotationSlot < 0 || CurrentQuotationSlot >= ForMainOnly::QuotationSlotCount())
        return QString();
    return ForMainOnly::Slot(CurrentQuotationSlot).MinuteColumns[21].name.trimmed();
}

} // namespace

OverWriteArticles::OverWriteArticles(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OverWriteArticles"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    const QString texts[] = {
        T("L'article suivant est déjà répertorié dans la base :"),
        T("Description : ") + DialogText1,
        T("Reference : ") + DialogText2,
        T("Famille : ") + DialogText3,
        T("Fabricant : ") + DialogText4,
        UserFieldCaption() + QStringLiteral(" : ") + DialogText5,
        T("Vous souhaitez ?"),
    };
    for (int i = 1; i <= 7; ++i) {
        // Labels are numbered from 1 and texts from 0: Label[2] shows texts[1], the description.
        Label[size_t(i)] = new ui::Label(texts[i - 1], this);
        Label[size_t(i)]->setObjectName(QStringLiteral("Label%1").arg(i));
        layout->addWidget(Label[size_t(i)]);
    }
    const QString captions[] = {T("&Ecraser cet article"), T("&Ne pas écraser cet article"),
                                T("&Toujours écraser l'article"), T("Ne ja&mais écraser l'article")};
    layout->addLayout(ui::AddCommandButtons(*this, QStringLiteral("Command"), Command, captions,
                                            [this](int index) { Command_Click(index); }));
    Command[0]->setDefault(true);
    // Cleared only after the labels took its text; from here on, empty means not answered yet,
    // which reject and closeEvent test.
    DialogText1.clear();
    adjustSize();
}

void OverWriteArticles::Command_Click(int index) {
    DialogText1 = QString::number(index);
    done(QDialog::Accepted);
}

// Escape presses the "keep this one" button; the close box (below) keeps them all.
void OverWriteArticles::reject() {
    if (DialogText1.isEmpty())
        DialogText1 = QStringLiteral("1");
    QDialog::reject();
}

// The answer is set before the base handler runs, because QDialog's handler calls reject() on a
// visible dialog. Finding "3" there, reject() does not put "1" in its place.
void OverWriteArticles::closeEvent(QCloseEvent* event) {
    if (DialogText1.isEmpty())
        DialogText1 = QStringLiteral("3");
    QDialog::closeEvent(event);
}
