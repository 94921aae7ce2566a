/*
 * Builds a window of ten rows, each with a name label, a run button and a define button, over the
 * slots kept by MacroFile. Defining a slot puts its number in DialogNumber2, opens MacroParms
 * modally and takes the new name back from DialogText1. Running a slot reads the file afresh,
 * turns its block into a Slot and hands that to the owner's Outputs(). During a run, running_ and
 * the disabled controls keep the window from closing or starting another.
 */
#include "reportgen/window/Macro.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/metrics/Twips.h"
#include "reportgen/window/MacroFile.h"
#include "reportgen/window/MacroParms.h"
#include "reportgen/window/ReportGen.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

using Localize::TranslateText;

namespace {

QString Unnamed() { return TranslateText(QStringLiteral("Macro sans nom")); }

} // namespace

Macro::Macro(ReportGen& owner, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint),
      Command3(new QPushButton(TranslateText(QStringLiteral("&Fermer")), this)), owner_(owner) {
    setObjectName(QStringLiteral("Macro"));
    setWindowTitle(TranslateText(QStringLiteral("Macros Ms Excel")));
    auto* grid = new QGridLayout(this);
    // kSlots must not exceed the size of the three widget arrays, which the header writes as 10.
    for (int k = 0; k < MacroFile::kSlots; ++k) {
        Label1[k] = new QLabel(Unnamed(), this);
        Label1[k]->setAlignment(Qt::AlignCenter);
        Label1[k]->setFrameShape(QFrame::Box);
        Label1[k]->setAutoFillBackground(true);
        Label1[k]->setStyleSheet(QStringLiteral("QLabel { background: white }"));
        Label1[k]->setMinimumWidth(260);
        Label1[k]->installEventFilter(this);
        Command1[k] = new QPushButton(TranslateText(QStringLiteral("Lancer")), this);
        Command2[k] = new QPushButton(TranslateText(QStringLiteral("Définir")), this);
        grid->addWidget(Label1[k], k, 0);
        grid->addWidget(Command1[k], k, 1);
        grid->addWidget(Command2[k], k, 2);
        connect(Command1[k], &QPushButton::clicked, this, [this, k] { RunMacro(k); });
        connect(Command2[k], &QPushButton::clicked, this, [this, k] { DefineMacro(k); });
    }
    grid->addWidget(Command3, MacroFile::kSlots, 2);
    connect(Command3, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    move(ui::ToPixels(300), ui::ToPixels(300));
    LoadMacroNames();
}

void Macro::LoadMacroNames() {
    const std::vector<QStringList> blocks = MacroFile::ReadBlocks();
    for (int k = 0; k < MacroFile::kSlots; ++k) {
        const QString name = blocks[size_t(k)].value(1);
        Label1[k]->setText(name.trimmed().isEmpty() ? Unnamed() : name);
    }
}

// The filter sees a press before the label does, even when the label is disabled, hence the
// isEnabled test that blocks definitions during a run.
bool Macro::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        for (int k = 0; k < MacroFile::kSlots; ++k)
            if (watched == Label1[k] && Label1[k]->isEnabled()) {
                DefineMacro(k);
                return true;
            }
    return QDialog::eventFilter(watched, event);
}

void Macro::reject() {
    // No control box: the window closes by "&Fermer", never during a run.
    if (!running_ && Command3->isEnabled())
        QDialog::reject();
}

void Macro::DefineMacro(int slot) {
    // Must be set before MacroParms is built, because its constructor loads the block by this
    // number.
    DialogNumber2 = slot;
    {
        MacroParms parms(owner_, this);
        ui::ShowModal(parms, *this);
    }
    // An empty answer, as after a cancel, leaves the label as it was.
    if (!DialogText1.isEmpty())
        Label1[slot]->setText(DialogText1);
}

void Macro::SetControlsEnabled(bool on) {
    for (int k = 0; k < MacroFile::kSlots; ++k) {
        Command1[k]->setEnabled(on);
        Command2[k]->setEnabled(on);
        Label1[k]->setEnabled(on);
    }
    Command3->setEnabled(on);
}

void Macro::RunMacro(int slot) {
    ui::SetBusyCursor(true);
    Command3->setFocus();
    SetControlsEnabled(false);
    running_ = true;
    const std::vector<QStringList> blocks = MacroFile::ReadBlocks();
    const int at = MacroFile::FindBlock(blocks, slot);
    // A slot without a matching block is run as a default Slot, with empty names and its options
    // off.
    const MacroFile::Slot s = at < 0 ? MacroFile::Slot{} : MacroFile::FromBlock(blocks[size_t(at)]);
    owner_.Outputs().RunMacroSlot(s);
    Wendrix::WaitSeconds(1);
    ui::SetBusyCursor(false);
    running_ = false;
    SetControlsEnabled(true);
    Command3->setFocus();
}
