/*
 * Builds the main window and ties it to the rest of the program. The constructor creates the
 * timers, toolbars, update check and hidden workbooks, then sets program-wide hooks through which
 * other code reaches the buffers and switches the tools; the destructor takes those hooks back.
 * File commands are split here between quitting and the pluggable FileCommand. The update and
 * notice calls are passed on to MainUpdateCheck, which holds their state.
 */
#include "mainwin/MDIZX.h"

#include "bases/articles/Wendrix_ArticleNames.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/URLCalls.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "mainwin/MainUpdateCheck.h"
#include "mainwin/Log.h"
#include "core/ProgramToolLooks.h"
#include "mainwin/MainToolSet.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Timer.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/ui/windows/MdiArea.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QMdiArea>
#include <QNetworkInterface>

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

} // namespace

// MainUpdateCheck receives this window half built: mdiArea_ is declared after update_ and is not
// set yet, so that constructor must not use it.
MDIZX::MDIZX(QWidget* parent)
    : QMainWindow(parent), StabiloTimer(new ui::Timer(QStringLiteral("StabiloTimer"), 250, false, this)),
      Timer1(new ui::Timer(QStringLiteral("Timer1"), 1000, true, this)),
      Timer2(new ui::Timer(QStringLiteral("Timer2"), 2000, false, this)),
      SSToolBarsMDIZX(new ui::ToolBarsControl(this)), update_(std::make_unique<MainUpdateCheck>(*this)),
      mdiArea_(new ui::MdiArea(this)) {
    setObjectName(QStringLiteral("MDIZX"));
    setWindowTitle(QStringLiteral("Zexora"));
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea_);
    resize(1024, 720);

    BuildStatusArea();
    for (sheet::Workbook*& book : F1BookBuffer)
        book = new sheet::Workbook(this);
    // The hooks read F1BookBuffer when they are called. Book 1 serves both Poste::ScratchBook and
    // Wendrix::FormulaBufferBook, so neither user can count on its content once the other has
    // written to it.
    PosteTree::BufferBook = [this] { return F1BookBuffer[0]; };
    Poste::ScratchBook = [this] { return F1BookBuffer[1]; };
    Wendrix::FormulaBufferBook = [this] { return F1BookBuffer[1]; };
    ProgramToolLooks::Register();
    MainToolSet::Build(*SSToolBarsMDIZX);
    SSToolBarsMDIZX->Attach(*this);
    connect(SSToolBarsMDIZX, &ui::ToolBarsControl::PointerMove, this, &MDIZX::ToolBarsShowToolHint);
    connect(StabiloTimer, &ui::Timer::Tick, this, &MDIZX::StabiloTimer_Timer);
    connect(Timer1, &ui::Timer::Tick, this, &MDIZX::Timer1_Timer);
    connect(Timer2, &ui::Timer::Tick, this, &MDIZX::Timer2_Timer);
    // Registered only after the status area and toolbars exist, so that code reaching the window
    // through core::MainWindow() finds them.
    core::SetMainWindow(this);
    ForMainOnly::EnableToolBars = [this](bool enabled) {
        ToolEventsEnabled = enabled;
        if (QWidget* menu = menuWidget())
            menu->setEnabled(enabled);
    };
    InstallSessionHandling();
}

// Deleting the notice in the body matters because update_ still exists here. Left to the QWidget
// destructor as a child, it would go after update_, and its calls would reach a destroyed object.
MDIZX::~MDIZX() {
    // The notice calls back into this window while it closes: it goes before the window does.
    if (NewOne* notice = NewOne::Current(); notice && notice->parentWidget() == this)
        delete notice;
    MDIForm_Unload();
    if (core::MainWindow() == this)
        core::SetMainWindow(nullptr);
    // These hooks captured this window, so none may outlive it.
    ForMainOnly::EnableToolBars = nullptr;
    PosteTree::BufferBook = nullptr;
    Poste::ScratchBook = nullptr;
    Wendrix::FormulaBufferBook = nullptr;
}

bool MDIZX::AnyQuotationOpen() const {
    for (const QuotationSlot& slot : QuotationSlots)
        if (slot.QuotationSlotInUse)
            return true;
    return false;
}

void MDIZX::MnuFileItem_Click(int index) {
    if (index == 21) {
        SetStatusText(1, T(QStringLiteral("Fermeture de Zexora en cours...")));
        // Lets the status text be painted before the program ends.
        ui::DoEvents();
        if (!ClosingForUpdate)
            QCoreApplication::quit();
        return;
    }
    if (FileCommand)
        FileCommand(index);
}

// --- The on-line update check.


void MDIZX::CallTheUpdateWebPage() {
    update_->OpenSitePageAndEnd(MainUpdateCheck::UpdatePagePath);
}

void MDIZX::CallTheUpdateBetaWebPage() {
    update_->OpenSitePageAndEnd(MainUpdateCheck::UpdateBetaPagePath);
}

void MDIZX::CallTheInfoWebPage() {
    update_->OpenSitePageAndEnd(MainUpdateCheck::InfoPagePath);
}

void MDIZX::CallTheInfoBetaWebPage() {
    update_->OpenSitePageAndEnd(MainUpdateCheck::InfoBetaPagePath);
}

QString MDIZX::NoticeRevision() const {
    return update_->AvailableRevision;
}

// The reference lets the notice change the counter inside MainUpdateCheck directly; it must not be
// kept beyond this window's life.
int16_t& MDIZX::NoticeRetryCount() {
    return update_->GlobalCountCheck;
}

void MDIZX::StopUpdateTimers() {
    update_->StopUpdateTimers();
}

void MDIZX::QuitBrowser() {
    update_->QuitBrowser();
}
