#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdint>
#include <optional>

class HiddenBrowser;
class MDIZX;
namespace ui {
class Timer;
}

// The main window's on-line update check: the pages of the update site, the hidden browser that
// reads them, the timers that wait for it, the version found against the running one, and the
// opening of a page of the site that ends the program. The pages live on the site in use of the
// settings; a blank or unusable address means no check.
class MainUpdateCheck {
public:
    explicit MainUpdateCheck(MDIZX& window);
    MainUpdateCheck(const MainUpdateCheck&) = delete;
    MainUpdateCheck& operator=(const MainUpdateCheck&) = delete;

    static inline const QString UpdatePagePath = QStringLiteral("/upgrade/upgradefr.htm");
    static inline const QString UpdateBetaPagePath = QStringLiteral("/upgrade/upgradebetafr.htm");
    static inline const QString InfoPagePath = QStringLiteral("/upgrade/infofr.htm");
    static inline const QString InfoBetaPagePath = QStringLiteral("/upgrade/infobetafr.htm");
    // The page's address on a site: https only (plain http only to this computer's own loop-back
    // address), a host and at most a port, no login; an invalid address when the site is not one.
    static QUrl SitePageUrl(const QString& site, const QString& path);
    QUrl SitePageUrl(const QString& path) const;

    // A version found on a page: the six digits after the "zxsp" marker of its first link that
    // carries it.
    struct PageVersion {
        int major = 0;
        int minor = 0;
        int revision = 0;
    };
    static std::optional<PageVersion> ReadPageVersion(const QStringList& links);

    // True when this computer has a network address other than its loop-back address.
    bool InetControl() const;
    // The start of the check, from the load.
    void StartUpdateCheck();
    void ReleaseTimer_Timer();
    void BetaTimer_Timer();
    void CancelReleaseTimer_Timer();
    void StopUpdateTimers();
    void QuitBrowser();
    // Opens the page with the desktop's browser and ends the program. Quotations still open are
    // closed first with their save prompts; when the user keeps one open, nothing is opened and
    // the program goes on.
    void OpenSitePageAndEnd(const QString& path);

    QString AvailableRevision;
    int16_t GlobalCountCheck = 0;
    // The running program's version, compared with the versions the update pages carry.
    PageVersion ProgramVersion{ZX6_VERSION_MAJOR, ZX6_VERSION_MINOR, ZX6_VERSION_REVISION};

    ui::Timer* ReleaseTimer;
    ui::Timer* BetaTimer;
    ui::Timer* CancelReleaseTimer;
    HiddenBrowser* WebBrowser1;

private:
    void CheckUpdatePage(bool beta);
    void StartBetaCheck();

    MDIZX& w_;
};
