#include "mainwin/MDIZX.h"

#include "bases/articles/Wendrix_ArticleNames.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/URLCalls.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "mainwin/HiddenBrowser.h"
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

MDIZX::MDIZX(QWidget* parent)
    : QMainWindow(parent), StabiloTimer(new ui::Timer(QStringLiteral("StabiloTimer"), 250, false, this)),
      Timer1(new ui::Timer(QStringLiteral("Timer1"), 1000, true, this)),
      Timer2(new ui::Timer(QStringLiteral("Timer2"), 2000, false, this)),
      ReleaseTimer(new ui::Timer(QStringLiteral("ReleaseTimer"), 10000, false, this)),
      BetaTimer(new ui::Timer(QStringLiteral("BetaTimer"), 10000, false, this)),
      CancelReleaseTimer(new ui::Timer(QStringLiteral("CancelReleaseTimer"), 30000, false, this)),
      WebBrowser1(new HiddenBrowser(this)), SSToolBarsMDIZX(new ui::ToolBarsControl(this)),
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
    connect(ReleaseTimer, &ui::Timer::Tick, this, &MDIZX::ReleaseTimer_Timer);
    connect(BetaTimer, &ui::Timer::Tick, this, &MDIZX::BetaTimer_Timer);
    connect(CancelReleaseTimer, &ui::Timer::Tick, this, &MDIZX::CancelReleaseTimer_Timer);
    core::SetMainWindow(this);
    ForMainOnly::EnableToolBars = [this](bool enabled) {
        ToolEventsEnabled = enabled;
        if (QWidget* menu = menuWidget())
            menu->setEnabled(enabled);
    };
    InstallSessionHandling();
}

MDIZX::~MDIZX() {
    // The notice calls back into this window while it closes: it goes before the window does.
    if (NewOne* notice = NewOne::Current(); notice && notice->parentWidget() == this)
        delete notice;
    MDIForm_Unload();
    if (core::MainWindow() == this)
        core::SetMainWindow(nullptr);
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
        ui::DoEvents();
        if (!ClosingForUpdate)
            QCoreApplication::quit();
        return;
    }
    if (FileCommand)
        FileCommand(index);
}

// --- The on-line update check.

namespace {

bool Is95Family() {
    const QString family = Wendrix::GetWindowsFamily();
    return WindowsIs3Or4 && family != Localize::KeepLiteral(QStringLiteral("NT"));
}

bool IsLoopback(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Digits only: "6a" or "+6" is no number here, and counts 0.
int StrictNumber(const QString& text) {
    if (text.isEmpty())
        return 0;
    int value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

QUrl MDIZX::SitePageUrl(const QString& site, const QString& path) {
    QString text = site.trimmed();
    if (text.isEmpty())
        return {};
    if (!text.contains(QStringLiteral("://")))
        text.prepend(QStringLiteral("https://"));
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() ||
        url.hasFragment() || (!url.path().isEmpty() && url.path() != QLatin1String("/")))
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && IsLoopback(url.host())))
        return {};
    url.setPath(path);
    return url;
}

QUrl MDIZX::SitePageUrl(const QString& path) const {
    return SitePageUrl(UseSecondSite ? SecondSiteAddress : FirstSiteAddress, path);
}

std::optional<MDIZX::PageVersion> MDIZX::ReadPageVersion(const QStringList& links) {
    const QString marker = QStringLiteral("zxsp");
    for (const QString& link : links) {
        const qsizetype at = link.indexOf(marker);
        if (at < 0)
            continue;
        // One character (the separator) between the marker and the version text.
        const QString text = link.mid(at + marker.size() + 1, 6);
        return PageVersion{StrictNumber(text.mid(0, 1)), StrictNumber(text.mid(1, 2)),
                           StrictNumber(text.mid(3, 3))};
    }
    return std::nullopt;
}

bool MDIZX::InetControl() const {
    if (NetworkCheck)
        return NetworkCheck();
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (!address.isLoopback() && !address.isLinkLocal())
            return true;
    return false;
}

void MDIZX::StartUpdateCheck() {
    try {
        if (Is95Family() || !InetControl())
            return;
        const QUrl page = SitePageUrl(UpdatePagePath);
        if (!page.isValid()) {
            qCInfo(lcMainwin) << "update check: no usable update site";
            return;
        }
        if (UpdateDisplayPolicy < 2)
            WebBrowser1->Navigate(page);
        ReleaseTimer->SetEnabled(true);
        CancelReleaseTimer->SetEnabled(false);
    } catch (const std::exception& e) {
        qCWarning(lcMainwin) << "update check:" << e.what();
    }
}

void MDIZX::StartBetaCheck() {
    const QUrl page = SitePageUrl(UpdateBetaPagePath);
    if (!page.isValid())
        return;
    WebBrowser1->Navigate(page);
    BetaTimer->SetEnabled(true);
}

void MDIZX::ReleaseTimer_Timer() {
    CheckUpdatePage(false);
}

void MDIZX::BetaTimer_Timer() {
    CheckUpdatePage(true);
}

void MDIZX::CancelReleaseTimer_Timer() {
    CancelReleaseTimer->SetEnabled(false);
    if (Is95Family())
        return;
    WebBrowser1->Stop();
    WebBrowser1->Quit();
}

void MDIZX::CheckUpdatePage(bool beta) {
    ui::Timer* timer = beta ? BetaTimer : ReleaseTimer;
    timer->SetEnabled(false);
    try {
        if (Is95Family())
            return;
        const bool wanted = beta ? UpdateDisplayPolicy == 1 : UpdateDisplayPolicy < 2;
        if (!wanted) {
            WebBrowser1->Stop();
            WebBrowser1->Quit();
            return;
        }
        // The release page hands over to the beta page when betas are wanted; the beta page ends
        // the check.
        const auto nothingNewer = [&] {
            WebBrowser1->Quit();
            if (!beta && UpdateDisplayPolicy == 1)
                StartBetaCheck();
        };
        if (WebBrowser1->Busy()) {
            if (GlobalCountCheck > 9) {
                WebBrowser1->Stop();
                nothingNewer();
                return;
            }
            timer->SetEnabled(true);
            ++GlobalCountCheck;
            return;
        }
        WebBrowser1->Stop();
        const std::optional<PageVersion> found = ReadPageVersion(WebBrowser1->Links());
        if (!found) {
            nothingNewer();
            return;
        }
        QString kind;
        if (ProgramVersion.major < found->major)
            kind = QStringLiteral("principale");
        else if (ProgramVersion.minor < found->minor)
            kind = QStringLiteral("majeure");
        else if (ProgramVersion.revision < found->revision)
            kind = QStringLiteral("mineure");
        else {
            nothingNewer();
            return;
        }
        if (beta)
            kind = QStringLiteral("bêta");
        AvailableRevision =
            T(kind) + QStringLiteral(" (") + QString::number(found->major) + QLatin1Char('.') +
            QStringLiteral("%1").arg(found->minor, 2, 10, QLatin1Char('0')) + QLatin1Char('.') +
            QStringLiteral("%1").arg(found->revision, 3, 10, QLatin1Char('0')) + QLatin1Char(')');
        if (found->major == 0 || found->minor == 0 || found->revision == 0) {
            nothingNewer();
            return;
        }
        if (!NewOne::ShowNotice(*this)) {
            // The windows are locked: the page is read again at the next tick, up to the limit.
            if (GlobalCountCheck > 9) {
                WebBrowser1->Stop();
                WebBrowser1->Quit();
                return;
            }
            timer->SetEnabled(true);
            ++GlobalCountCheck;
        }
    } catch (const std::exception& e) {
        qCWarning(lcMainwin) << "update check:" << e.what();
    }
}

void MDIZX::StopUpdateTimers() {
    BetaTimer->SetEnabled(false);
    ReleaseTimer->SetEnabled(false);
}

void MDIZX::QuitBrowser() {
    WebBrowser1->Quit();
}

void MDIZX::OpenSitePageAndEnd(const QString& path) {
    try {
        // The program never ends over unsaved work: the quotations close with their prompts first.
        if (AnyQuotationOpen()) {
            const bool closingForUpdate = ClosingForUpdate;
            ClosingForUpdate = true;
            QuitAnyway();
            ClosingForUpdate = closingForUpdate;
            if (AnyQuotationOpen())
                return;
        }
        const QUrl page = SitePageUrl(path);
        if (page.isValid())
            URLCalls::OpenUrl(page.toString());
        else
            qCWarning(lcMainwin) << "no usable update site for" << path;
    } catch (const std::exception& e) {
        qCWarning(lcMainwin) << "opening" << path << e.what();
    }
    Wendrix::EndProgramAtOnce(0);
}

void MDIZX::CallTheUpdateWebPage() {
    OpenSitePageAndEnd(UpdatePagePath);
}

void MDIZX::CallTheUpdateBetaWebPage() {
    OpenSitePageAndEnd(UpdateBetaPagePath);
}

void MDIZX::CallTheInfoWebPage() {
    OpenSitePageAndEnd(InfoPagePath);
}

void MDIZX::CallTheInfoBetaWebPage() {
    OpenSitePageAndEnd(InfoBetaPagePath);
}
