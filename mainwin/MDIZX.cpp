#include "mainwin/MDIZX.h"

#include "core/ForMainOnlySlots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/winsys/Instance.h"
#include "platform/winsys/Log.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QProgressBar>
#include <QStatusBar>

namespace {

const QString HandOffName = QStringLiteral("VavaZivezira.TMP");
const QString CR = QStringLiteral("\r");

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

void KillQuietly(const QString& path) {
    try {
        if (fs::FileExists(path))
            fs::Kill(path);
    } catch (const basic::Error& e) {
        qCWarning(lcWinsys) << "main window: cannot delete" << path << e.what();
    }
}

} // namespace

MDIZX::MDIZX(QWidget* parent)
    : QMainWindow(parent), ProgressBar1(new QProgressBar(this)),
      Timer1(new ui::Timer(QStringLiteral("Timer1"), 1000, true, this)),
      Timer2(new ui::Timer(QStringLiteral("Timer2"), 2000, false, this)), mdiArea_(new QMdiArea(this)) {
    setObjectName(QStringLiteral("MDIZX"));
    setWindowTitle(QStringLiteral("Zexora"));
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea_);
    resize(1024, 720);

    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        statusBar()->addWidget(panels_[i], i == 0 ? 1 : 0);
    }
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setMaximumWidth(160);
    statusBar()->addPermanentWidget(ProgressBar1);
    connect(Timer1, &ui::Timer::Tick, this, &MDIZX::Timer1_Timer);
    connect(Timer2, &ui::Timer::Tick, this, &MDIZX::Timer2_Timer);
    core::SetMainWindow(this);
    ForMainOnly::EnableToolBars = [this](bool enabled) {
        ToolEventsEnabled = enabled;
        if (QWidget* menu = menuWidget())
            menu->setEnabled(enabled);
    };
}

MDIZX::~MDIZX() {
    if (core::MainWindow() == this)
        core::SetMainWindow(nullptr);
    ForMainOnly::EnableToolBars = nullptr;
}

QString MDIZX::StatusText(int panel) const {
    return panel >= 1 && panel <= 3 ? panels_[panel - 1]->text() : QString();
}

void MDIZX::SetStatusText(int panel, const QString& text) {
    if (panel >= 1 && panel <= 3)
        panels_[panel - 1]->setText(text);
}

void MDIZX::SetTimer1Enabled(bool enabled) {
    Timer1->SetEnabled(enabled);
}

void MDIZX::MDIForm_Load() {
    KillQuietly(ProgramFolder + HandOffName);
    const bool another =
        PrevInstanceCheck ? PrevInstanceCheck() : winsys::PrevInstance(QStringLiteral("ZX6"));
    if (another) {
        KillQuietly(TempFolder + QStringLiteral("BaseTemp.TMP"));
        const QString line = basic::Trim(CommandLine);
        if (!line.isEmpty()) {
            try {
                // Written whole or not at all: the running program never reads half a command line.
                fs::WriteTextLines(ProgramFolder + HandOffName, {line}, fs::TextEncoding::Cp1252OrUtf8);
            } catch (const basic::Error& e) {
                qCWarning(lcWinsys) << "second start: the hand-off file cannot be written:" << e.what();
            }
        } else {
            ui::MsgBox(T(QStringLiteral("Il est impossible de lancer")) + CR +
                           T(QStringLiteral("plusieurs fois cette application")) + CR +
                           T(QStringLiteral("sur le même poste !")),
                       ui::vbExclamation);
        }
        Wendrix::EndProgramAtOnce(0);
    }

    ForMainOnly::ResetQuotationSlots();
    OpenBufferDatabase();
    CleanScratchFiles();

    if (!basic::Trim(CommandLine).isEmpty()) {
        Wendrix::WaitSeconds(1);
        FileToOpen = basic::Replace(CommandLine, QStringLiteral("\""), QStringLiteral(" "));
        MnuFileItem_Click(11);
    }
    Timer2->SetEnabled(true);
}

void MDIZX::OpenBufferDatabase() {
    const QString path = TempFolder + QStringLiteral("GLBUFFER.TMP");
    try {
        if (!fs::FileExists(path)) {
            if (CreateBufferDatabase)
                CreateBufferDatabase(path);
            else
                // A file of no bytes is an empty database for the database engine.
                fs::WriteAllBytesAtomic(path, QByteArray());
        }
        BufferDatabase = fs::FileLock::Acquire(path, fs::Access::ReadWrite, fs::Share::LockReadWrite);
    } catch (const basic::Error& e) {
        qCWarning(lcWinsys) << "main window: the copy buffer cannot be opened:" << e.what();
    }
}

void MDIZX::CleanScratchFiles() {
    QStringList names = {QStringLiteral("XASTERSH.TMP"), QStringLiteral("MASTERSH.TMP")};
    for (int slot = 0; slot <= 20; ++slot)
        names << QStringLiteral("DATS%1.TMP").arg(slot, 4, 10, QLatin1Char('0'));
    for (const QString& name : names) {
        const QString path = TempFolder + name;
        if (!fs::FileExists(path))
            continue;
        try {
            fs::Kill(path);
        } catch (const basic::Error&) {
            ui::MsgBox(T(QStringLiteral("Le fichier temporaire ")) + path +
                           T(QStringLiteral(" ne peut être détruit !")) + CR + CR +
                           T(QStringLiteral(
                               "Essayez de le détruire avec l'explorateur ou redémarrez la machine SVP !")),
                       ui::vbCritical);
            Wendrix::EndProgramAtOnce(1);
        }
    }
}

bool MDIZX::AnyQuotationOpen() const {
    for (const QuotationSlot& slot : QuotationSlots)
        if (slot.QuotationSlotInUse)
            return true;
    return false;
}

void MDIZX::MnuFileItem_Click(int index) {
    if (index == 21) {
        if (!ClosingForUpdate)
            QCoreApplication::quit();
        return;
    }
    if (FileCommand)
        FileCommand(index);
}

void MDIZX::QuitAnyway() {
    // The current quotation first, then the others from the top: closing one may change which
    // is current.
    while (AnyQuotationOpen()) {
        int16_t slot = CurrentQuotationSlot;
        if (slot < 0 || slot >= ForMainOnly::QuotationSlotCount() ||
            !QuotationSlots[slot].QuotationSlotInUse) {
            for (int16_t i = static_cast<int16_t>(ForMainOnly::QuotationSlotCount() - 1); i >= 0; --i)
                if (QuotationSlots[i].QuotationSlotInUse) {
                    slot = i;
                    break;
                }
        }
        const bool closed =
            CloseQuotation ? CloseQuotation(slot) : (ForMainOnly::FreeQuotationSlot(slot), true);
        if (!closed)
            return;
    }
    MnuFileItem_Click(21);
}

void MDIZX::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (WindowsLocked)
        return;
    // The quit path ends the program itself once every quotation has closed.
    QuitAnyway();
}

void MDIZX::Timer1_Timer() {
    if (++statusTicks_ > 3) {
        SetStatusText(1, QString());
        statusTicks_ = 0;
    }
    if (ProgressBar1->value() <= 95 && ProgressBar1->value() < ProgressLimit)
        ProgressBar1->setValue(ProgressBar1->value() + 1);
}

void MDIZX::Timer2_Timer() {
    Timer2->SetEnabled(false);
    const QString path = ProgramFolder + HandOffName;
    if (!fs::FileExists(path)) {
        Timer2->SetEnabled(true);
        return;
    }
    raise();
    int open = 0;
    for (const QuotationSlot& slot : QuotationSlots)
        open += slot.QuotationSlotInUse ? 1 : 0;
    if (open >= 6) {
        ui::MsgBox(
            T(QStringLiteral("En mode d'appel direct, il n'est pas possible d'ouvrir plus de 6 fichiers "
                             "simultanément !")) +
                CR + CR + T(QStringLiteral("Fermez quelques fichiers SVP !")),
            ui::vbCritical, T(QStringLiteral("Trop de fichiers ouverts")));
    } else {
        QString line;
        bool read = false;
        try {
            line = fs::ReadTextLines(path).value(0);
            read = true;
        } catch (const basic::Error&) {
            ui::MsgBox(T(QStringLiteral("Impossible de lire le fichier ")) + path, ui::vbCritical,
                       T(QStringLiteral("Lecture impossible")));
        }
        if (read) {
            const bool waiting = !WindowsLocked && (!ToolsWaitForCommand || ToolsWaitForCommand());
            if (waiting) {
                FileToOpen = basic::ProperCase(
                    basic::Trim(basic::Replace(line, QStringLiteral("\""), QStringLiteral(" "))));
                MnuFileItem_Click(11);
            } else {
                ui::MsgBox(
                    T(QStringLiteral("L'accès aux menus est actuellement verrouillé car Zexora n'est pas en "
                                     "attente d'une commande.")) +
                        CR + T(QStringLiteral("Impossible d'ouvrir directement le fichier ")) + line +
                        T(QStringLiteral(". Essayez de l'ouvrir à partir de Zexora !")),
                    ui::vbCritical, T(QStringLiteral("Ouverture directe impossible")));
            }
        }
    }
    KillQuietly(path);
    Timer2->SetEnabled(true);
}
