/*
 * Looks for a newer program version by loading a page of the update site in a hidden browser and
 * polling it from timers until its links can be read. The release page comes first; when it offers
 * nothing newer and UpdateDisplayPolicy is 1, the beta page follows through the same browser. Both
 * timers end in CheckUpdatePage and share the retry counter GlobalCountCheck, so waits on the
 * release page also count for the beta page. Opening a site page is a separate path, which closes
 * the quotations and ends the program.
 */
#include "mainwin/MainUpdateCheck.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/URLCalls.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "mainwin/HiddenBrowser.h"
#include "mainwin/Log.h"
#include "mainwin/MDIZX.h"
#include "platform/ui/Timer.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <tuple>

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

// Both conditions must hold: the WindowsIs3Or4 flag and a family other than NT. On such a system
// no check is started and the timer ticks leave the browser alone.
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
        // "075" runs through 0, 7 and 75. ReadPageVersion passes at most three digits, so the int
        // cannot overflow.
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

MainUpdateCheck::MainUpdateCheck(MDIZX& window)
    : ReleaseTimer(new ui::Timer(QStringLiteral("ReleaseTimer"), 10000, false, &window)),
      BetaTimer(new ui::Timer(QStringLiteral("BetaTimer"), 10000, false, &window)),
      CancelReleaseTimer(new ui::Timer(QStringLiteral("CancelReleaseTimer"), 30000, false, &window)),
      WebBrowser1(new HiddenBrowser(&window)), w_(window) {
    // The window is the context of these connections, so they end with it. The lambdas hold this
    // object, which must therefore still exist whenever a tick can arrive.
    QObject::connect(ReleaseTimer, &ui::Timer::Tick, &window, [this] { ReleaseTimer_Timer(); });
    QObject::connect(BetaTimer, &ui::Timer::Tick, &window, [this] { BetaTimer_Timer(); });
    QObject::connect(CancelReleaseTimer, &ui::Timer::Tick, &window, [this] { CancelReleaseTimer_Timer(); });
}

QUrl MainUpdateCheck::SitePageUrl(const QString& site, const QString& path) {
    QString text = site.trimmed();
    if (text.isEmpty())
        return {};
    // Without a scheme QUrl would read a bare host name as a relative path, leaving the host
    // empty, and the test below would refuse it.
    if (!text.contains(QStringLiteral("://")))
        text.prepend(QStringLiteral("https://"));
    QUrl url(text, QUrl::StrictMode);
    // Only the root of a site is accepted: setPath below replaces the whole path, so a folder
    // given in the setting would be lost silently.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() ||
        url.hasFragment() || (!url.path().isEmpty() && url.path() != QLatin1String("/")))
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && IsLoopback(url.host())))
        return {};
    url.setPath(path);
    return url;
}

QUrl MainUpdateCheck::SitePageUrl(const QString& path) const {
    return SitePageUrl(UseSecondSite ? SecondSiteAddress : FirstSiteAddress, path);
}

std::optional<MainUpdateCheck::PageVersion> MainUpdateCheck::ReadPageVersion(const QStringList& links) {
    const QString marker = QStringLiteral("zxsp");
    for (const QString& link : links) {
        const qsizetype at = link.indexOf(marker);
        if (at < 0)
            continue;
        // One character (the separator) between the marker and the version text.
        const QString text = link.mid(at + marker.size() + 1, 6);
        // The widths are fixed at 1, 2 and 3 digits: "612075" gives major 6, minor 12, revision
        // 75. Text that is too short leaves empty parts, which count 0. The first link with the
        // marker decides, even when later links carry it too.
        return PageVersion{StrictNumber(text.mid(0, 1)), StrictNumber(text.mid(1, 2)),
                           StrictNumber(text.mid(3, 3))};
    }
    return std::nullopt;
}

bool MainUpdateCheck::InetControl() const {
    // When set, NetworkCheck replaces the look at the real network interfaces.
    if (MDIZX::NetworkCheck)
        return MDIZX::NetworkCheck();
    // Link-local addresses do not count, since a computer can give itself one without reaching any
    // network. The site itself is not contacted here.
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (!address.isLoopback() && !address.isLinkLocal())
            return true;
    return false;
}

void MainUpdateCheck::StartUpdateCheck() {
    try {
        if (Is95Family() || !InetControl())
            return;
        const QUrl page = SitePageUrl(UpdatePagePath);
        if (!page.isValid()) {
            qCInfo(lcMainwin) << "update check: no usable update site";
            return;
        }
        // With a policy of 2 or more no page is loaded, yet the timer still starts; its tick finds
        // the check unwanted and quits the browser.
        if (UpdateDisplayPolicy < 2)
            WebBrowser1->Navigate(page);
        ReleaseTimer->SetEnabled(true);
        CancelReleaseTimer->SetEnabled(false);
    } catch (const std::exception& e) {
        qCWarning(lcMainwin) << "update check:" << e.what();
    }
}

void MainUpdateCheck::StartBetaCheck() {
    const QUrl page = SitePageUrl(UpdateBetaPagePath);
    if (!page.isValid())
        return;
    WebBrowser1->Navigate(page);
    BetaTimer->SetEnabled(true);
}

void MainUpdateCheck::ReleaseTimer_Timer() {
    CheckUpdatePage(false);
}

void MainUpdateCheck::BetaTimer_Timer() {
    CheckUpdatePage(true);
}

void MainUpdateCheck::CancelReleaseTimer_Timer() {
    // Switched off first, so that one enabling leads to one stop of the browser.
    CancelReleaseTimer->SetEnabled(false);
    if (Is95Family())
        return;
    WebBrowser1->Stop();
    WebBrowser1->Quit();
}

void MainUpdateCheck::CheckUpdatePage(bool beta) {
    ui::Timer* timer = beta ? BetaTimer : ReleaseTimer;
    // Off while the tick is handled, so that no second tick comes in during the work or the
    // notice. The paths that need another look switch it on again.
    timer->SetEnabled(false);
    try {
        if (Is95Family())
            return;
        // Policies below 2 want the release page, and only policy 1 wants the beta page. The
        // policy is read at each tick, so a setting changed meanwhile counts.
        const bool wanted = beta ? UpdateDisplayPolicy == 1 : UpdateDisplayPolicy < 2;
        if (!wanted) {
            WebBrowser1->Stop();
            WebBrowser1->Quit();
            return;
        }
        // The release page hands over to the beta page when betas are wanted; the beta page ends
        // the check.
        const auto nothingNewer = [&] {
            // The browser is quit before StartBetaCheck, which sends the same browser to the beta
            // page; the other order would end that new load.
            WebBrowser1->Quit();
            if (!beta && UpdateDisplayPolicy == 1)
                StartBetaCheck();
        };
        if (WebBrowser1->Busy()) {
            // Counting from 0, ten busy ticks each allow another wait and the eleventh gives up on
            // the page.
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
        // The versions are compared as a whole: a page that offers an older version (a lower
        // major with a higher minor, say) must never invite the user to install it over files the
        // newer one wrote. The kind is that of the first part that differs.
        const auto program = std::tuple(ProgramVersion.major, ProgramVersion.minor, ProgramVersion.revision);
        // Tuples compare from left to right: 6.13.002 is newer than 6.12.075 although its revision
        // is lower. An equal version counts as nothing newer.
        const auto page = std::tuple(found->major, found->minor, found->revision);
        if (!(program < page)) {
            nothingNewer();
            return;
        }
        QString kind = ProgramVersion.major != found->major   ? QStringLiteral("principale")
                       : ProgramVersion.minor != found->minor ? QStringLiteral("majeure")
                                                              : QStringLiteral("mineure");
        // On the beta page this word replaces the kind worked out above, whichever part differs.
        if (beta)
            kind = QStringLiteral("bêta");
        // Minor and revision are padded with zeros to two and three digits: 6, 5 and 12 show as
        // "(6.05.012)".
        AvailableRevision =
            T(kind) + QStringLiteral(" (") + QString::number(found->major) + QLatin1Char('.') +
            QStringLiteral("%1").arg(found->minor, 2, 10, QLatin1Char('0')) + QLatin1Char('.') +
            QStringLiteral("%1").arg(found->revision, 3, 10, QLatin1Char('0')) + QLatin1Char(')');
        if (!NewOne::ShowNotice(w_)) {
            // The windows are locked: the page is read again at the next tick, up to the limit.
            if (GlobalCountCheck > 9) {
                // A newer version was found here, so the check ends without going on to the beta
                // page as nothingNewer would.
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

void MainUpdateCheck::StopUpdateTimers() {
    BetaTimer->SetEnabled(false);
    ReleaseTimer->SetEnabled(false);
}

void MainUpdateCheck::QuitBrowser() {
    WebBrowser1->Quit();
}

void MainUpdateCheck::OpenSitePageAndEnd(const QString& path) {
    try {
        // The program never ends over unsaved work: the quotations close with their prompts first.
        if (w_.AnyQuotationOpen()) {
            // The flag is raised only around QuitAnyway; its former value is put back before the
            // result is tested, so a refusal leaves it as it was.
            const bool closingForUpdate = ClosingForUpdate;
            ClosingForUpdate = true;
            w_.QuitAnyway();
            ClosingForUpdate = closingForUpdate;
            if (w_.AnyQuotationOpen())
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
    // Reached as well when the site address is unusable or the opening threw: once the quotations
    // are closed, the program ends in every case.
    Wendrix::EndProgramAtOnce(0);
}
