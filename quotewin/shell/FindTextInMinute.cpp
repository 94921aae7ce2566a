/*
 * Builds the search dialog from the window's shared text and the FindInMinuteColumns mask, and
 * writes both back only when the search is confirmed. Edits stay in the controls until
 * Command1_Click stores them, so a cancelled dialog leaves the previous criteria as they were. The
 * constructor and Command1_Click walk kBits in the same order, treating the two groups of boxes as
 * one run of nine.
 */
#include "quotewin/shell/FindTextInMinute.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/windows/WindowKinds.h"
#include "quotewin/shell/Poste.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

} // namespace

FindTextInMinute::FindTextInMinute(Poste& window, QWidget* parent) : QDialog(parent), window_(window) {
    setObjectName(QStringLiteral("FindTextInMinute"));
    setWindowTitle(T("Rechercher dans les minutes..."));
    auto* text = new ui::Label(T("Texte :"), this);
    Text1 = new ui::TextBox(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->SetMaxLength(50);
    auto* where = new ui::Label(T("Recherche dans :"), this);
    // The order is tied to kBits: moving a caption here changes which bit its box stands for.
    const char* const fields[] = {"Description", "Unité",       "Référence",
                                  "Famille",     "Fournisseur", "Champ utilisateur"};
    const char* const options[] = {"Respecter la casse", "Mot entier", "Dans tout le devis"};
    auto* boxes = new QGridLayout;
    for (size_t i = 0; i < SSCheck1.size(); ++i) {
        SSCheck1[i] = new ui::CheckBox(T(fields[i]), this);
        SSCheck1[i]->setObjectName(QStringLiteral("SSCheck1_%1").arg(i));
        // Two boxes to a row: box 3, "Famille", lands in row 1, column 1.
        boxes->addWidget(SSCheck1[i], int(i / 2), int(i % 2));
    }
    auto* optionBoxes = new QVBoxLayout;
    for (size_t i = 0; i < SSCheck2.size(); ++i) {
        SSCheck2[i] = new ui::CheckBox(T(options[i]), this);
        SSCheck2[i]->setObjectName(QStringLiteral("SSCheck2_%1").arg(i));
        optionBoxes->addWidget(SSCheck2[i]);
    }
    auto* hint = new ui::Label(
        T("Pressez la touche F3 après chaque occurence rencontrée pour trouver la suivante."), this);
    hint->setWordWrap(true);
    const QString captions[] = {T("&Rechercher"), T("&Annuler")};
    QHBoxLayout* buttons = ui::AddCommandButtons(*this, QStringLiteral("Command1"), Command1, captions,
                                                 [this](int i) { Command1_Click(i); });
    Command1[0]->SetDefault(true);
    Command1[1]->SetCancel(true);

    auto* top = new QHBoxLayout;
    top->addWidget(text);
    top->addWidget(Text1);
    buttons->insertStretch(0);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(where);
    layout->addLayout(boxes);
    layout->addLayout(optionBoxes);
    layout->addWidget(hint);
    layout->addLayout(buttons);

    for (size_t i = 0; i < kBits.size(); ++i) {
        // Index 7 is past the six field boxes, so it picks SSCheck2[1], the whole word option,
        // with bit 128.
        ui::CheckBox* box = i < SSCheck1.size() ? SSCheck1[i] : SSCheck2[i - SSCheck1.size()];
        box->SetValue((FindInMinuteColumns & kBits[i]) != 0 ? 1 : 0);
    }
    // Cut to the length the box accepts, as the shared text may be longer.
    Text1->SetText(window_.State().SharedTextToFind.left(50));
    adjustSize();
    ui::CenterOnScreen(*this);
}

void FindTextInMinute::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Focus with the whole text selected lets typing replace the last search at once.
    Text1->setFocus();
    Text1->selectAll();
}

void FindTextInMinute::Command1_Click(int index) {
    if (index != 0) {
        reject();
        return;
    }
    window_.State().SharedTextToFind = Text1->Text();
    // Each bit is added at most once, so the sum equals the mask: description plus case gives 1 +
    // 64 = 65. All nine give 511, which fits int16_t.
    int bits = 0;
    for (size_t i = 0; i < kBits.size(); ++i) {
        const ui::CheckBox* box = i < SSCheck1.size() ? SSCheck1[i] : SSCheck2[i - SSCheck1.size()];
        if (box->Value() != 0)
            bits += kBits[i];
    }
    FindInMinuteColumns = int16_t(bits);
    // Set before accept(), so the answer is in place when the dialog closes.
    DialogText1 = QStringLiteral("OK");
    accept();
}

// Escape also ends here; clearing keeps an earlier "OK" from passing for this answer.
void FindTextInMinute::reject() {
    DialogText1.clear();
    QDialog::reject();
}
