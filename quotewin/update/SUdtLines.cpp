/*
 * Shows the tick boxes that steer the update of selected lines and hands the answer to the caller
 * through global variables. The constructor builds the boxes, restores the last confirmed ticks
 * and sets loaded_ at its very end, so that the click handlers do nothing before the window is
 * ready. From then on the handlers keep at least one recognising box and one field box ticked.
 * Confirming packs the ticks into two masks and clears DialogText1, while cancelling leaves the
 * masks as they were.
 */
#include "quotewin/update/SUdtLines.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/windows/WindowKinds.h"
#include "quotewin/update/UpdateBoxes.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

} // namespace

SUdtLines::SUdtLines(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SUdtLines"));
    setWindowTitle(T("Mettre à jour les lignes..."));
    auto* recognise = new QGroupBox(T("Ne reconnaître les articles que lorsque  :"), this);
    auto* copies = new QGroupBox(T("Mettre également à jour :"), this);
    auto* fields = new QGroupBox(T("Mettre à jour les champs :"), this);
    auto* recogniseLayout = new QVBoxLayout(recognise);
    auto* copiesLayout = new QVBoxLayout(copies);
    // Box i + 5 copies back the field that box i recognises by, so the two groups must keep the
    // same order.
    for (int i = 0; i < 10; ++i) {
        SSRecon[size_t(i)] = UpdateBoxes::ChoiceBox(i, i < 5 ? *recognise : *copies);
        SSRecon[size_t(i)]->setObjectName(QStringLiteral("SSRecon_%1").arg(i));
        (i < 5 ? recogniseLayout : copiesLayout)->addWidget(SSRecon[size_t(i)]);
        connect(SSRecon[size_t(i)], &QCheckBox::clicked, this, [this, i] { SSRecon_Click(i); });
    }
    SSCheck1 = UpdateBoxes::FieldBoxes(*fields);
    for (int i = 0; i < 7; ++i)
        connect(SSCheck1[size_t(i)], &QCheckBox::clicked, this, [this, i] { SSCheck1_Click(i); });
    QLabel* notes = UpdateBoxes::Notes(*this, T("La base la plus récente dans le chemin spécifié est prise en compte."));
    Command1 = new QPushButton(T("&Mettre à jour"), this);
    Command1->setDefault(true);
    Command2 = new QPushButton(T("&Annuler"), this);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { reject(); });
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(recognise);
    boxes->addWidget(copies);
    boxes->addWidget(fields);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(notes, 1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addLayout(buttons);

    ui::CenterOnScreen(*this);
    // Only Command1_Click clears this text, so closing the window in another way also counts as a
    // cancel.
    DialogText1 = Localize::KeepLiteral(QStringLiteral("CANCELED"));
    // A mask of 0 leaves the boxes as UpdateBoxes made them. A mask of 5, for example, ticks boxes
    // 0 and 2 and unticks the other five.
    if (UpdateFieldsMask != 0)
        for (int i = 0; i < 7; ++i)
            SSCheck1[size_t(i)]->setChecked((UpdateFieldsMask >> i) & 1);
    if (RecognitionFieldsMask != 0)
        for (int i = 0; i < 10; ++i)
            SSRecon[size_t(i)]->setChecked((RecognitionFieldsMask >> i) & 1);
    // setChecked emits no clicked signal, so the restored ticks did not run SSRecon_Click and the
    // copy boxes are enabled or disabled here.
    for (int i = 0; i < 5; ++i)
        SSRecon[size_t(i + 5)]->setEnabled(!SSRecon[size_t(i)]->isChecked());
    // Events handled here may include a click on a box; loaded_ is still false, so the handlers
    // ignore it.
    ui::DoEvents();
    loaded_ = true;
}

void SUdtLines::SSRecon_Click(int index) {
    if (!loaded_ || index >= 5)
        return;
    const bool any = UpdateBoxes::AnyTicked(SSRecon.cbegin(), SSRecon.cbegin() + 5);
    if (!any) {
        ui::MsgBox(T("Il est nécessaire de disposer d'au moins un champ d'identification !"), ui::vbCritical, QString());
        SSRecon[size_t(index)]->setChecked(true);
    }
    // A field that recognises the article already matches and needs no copy. After a refused
    // untick the box is ticked again, so its copy box ends up disabled as well.
    SSRecon[size_t(index + 5)]->setChecked(false);
    SSRecon[size_t(index + 5)]->setEnabled(!SSRecon[size_t(index)]->isChecked());
}

void SUdtLines::SSCheck1_Click(int index) {
    if (!loaded_)
        return;
    if (UpdateBoxes::AnyTicked(SSCheck1.cbegin(), SSCheck1.cend()))
        return;
    ui::MsgBox(T("Il est nécessaire de disposer d'au moins un champ de mise à jour !"), ui::vbCritical, QString());
    SSCheck1[size_t(index)]->setChecked(true);
}

// Bit i stands for box i: ticked recognising boxes 1 and 7 give 2 + 128 = 130. Ten boxes reach
// 1023 at most, which fits the 16 bits.
void SUdtLines::Command1_Click() {
    int16_t fields = 0, recognition = 0;
    for (int i = 0; i < 7; ++i)
        if (SSCheck1[size_t(i)]->isChecked())
            fields = int16_t(fields | (1 << i));
    for (int i = 0; i < 10; ++i)
        if (SSRecon[size_t(i)]->isChecked())
            recognition = int16_t(recognition | (1 << i));
    UpdateFieldsMask = fields;
    RecognitionFieldsMask = recognition;
    DialogText1.clear();
    accept();
}
