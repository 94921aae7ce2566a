// The on-line update check of the main window against pages served from this computer, the notice
// it raises, and the pages that end the program.
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/NewOne.h"
#include "core/Wendrix_System.h"
#include "mainwin/HiddenBrowser.h"
#include "mainwin/MDIZX.h"
#include "mainwin/MainUpdateCheck.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Timer.h"
#include "platform/winsys/Folders.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

struct ProgramEnded {
    int exitCode;
};

// Serves fixed pages over plain HTTP on the loop-back address, and notes the paths asked for.
class LocalPageServer : public QObject {
public:
    LocalPageServer() {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Answer(socket); });
            }
        });
    }
    QString Site() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    void SetPage(const QString& path, const QByteArray& body) { pages_[path] = body; }
    QStringList requested;

private:
    void Answer(QTcpSocket* socket) {
        const QByteArray request = socket->readAll();
        const QList<QByteArray> words = request.split(' ');
        const QString path = words.size() > 1 ? QString::fromLatin1(words[1]) : QString();
        requested << path;
        const auto page = pages_.find(path);
        const QByteArray body = page != pages_.end() ? page->second : QByteArray("not here");
        const QByteArray status = page != pages_.end() ? "200 OK" : "404 Not Found";
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    std::map<QString, QByteArray> pages_;
};

QByteArray PageWithVersion(const char* version) {
    return QByteArray("<html><body><a href=\"/doc.htm\">doc</a> <A HREF='/setup/zxsp_") + version +
           ".exe'>télécharger</A></body></html>";
}

class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        Wendrix::SetEndProgramHandler([](int code) { throw ProgramEnded{code}; });
        TempFolder = winsys::TempFolder();
        ProgramFolder = QStringLiteral("C:\\ZX6\\");
        if (!fs::FolderExists(ProgramFolder))
            fs::MkDir(QStringLiteral("C:\\ZX6"));
        CommandLine.clear();
        WindowsLocked = false;
        UpdateDisplayPolicy = 0;
        UpdateAllowPolicy = 0;
        UseSecondSite = false;
        FirstSiteAddress = server_.Site();
        MDIZX::PrevInstanceCheck = [] { return false; };
        MDIZX::NetworkCheck = [] { return true; };
        window_ = std::make_unique<MDIZX>();
        window_->UpdateCheck().ProgramVersion = {6, 4, 100};
    }
    void TearDown() override {
        window_.reset();
        MDIZX::PrevInstanceCheck = nullptr;
        MDIZX::NetworkCheck = nullptr;
        Wendrix::SetEndProgramHandler({});
        ClosingForUpdate = false;
        WindowsLocked = false;
        UpdateDisplayPolicy = 0;
        UpdateAllowPolicy = 0;
        QuotationSlots.clear();
        ForMainOnly::ResetQuotationSlots();
    }

    // Lets the browser finish its load; the local server answers at once.
    void PageArrives() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !window_->UpdateCheck().WebBrowser1->Busy(); }, 3000));
    }

    LocalPageServer server_;
    std::unique_ptr<MDIZX> window_;
};

} // namespace

TEST(UpdatePages, SiteAddressesAreHttpsOrThisComputer) {
    const struct {
        const char* site;
        const char* url; // "" when the site is refused
    } cases[] = {
        {"maj.zexora.example", "https://maj.zexora.example/upgrade/upgradefr.htm"},
        {"  https://maj.zexora.example:8443/ ", "https://maj.zexora.example:8443/upgrade/upgradefr.htm"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/upgrade/upgradefr.htm"},
        {"http://localhost", "http://localhost/upgrade/upgradefr.htm"},
        {"", ""},
        {"   ", ""},
        {"http://maj.zexora.example", ""},
        {"ftp://maj.zexora.example", ""},
        {"file:///etc/passwd", ""},
        {"https://user:secret@maj.zexora.example", ""},
        {"https://maj.zexora.example/autre/page.htm", ""},
        {"https://maj.zexora.example/?q=1", ""},
        {"https://", ""},
    };
    for (const auto& c : cases) {
        const QUrl url = MainUpdateCheck::SitePageUrl(QString::fromUtf8(c.site), MainUpdateCheck::UpdatePagePath);
        EXPECT_EQ(url.isValid() ? url.toString() : QString(), QString::fromUtf8(c.url)) << c.site;
    }
}

TEST(UpdatePages, TheVersionFollowsTheMarkerOfTheFirstLinkThatCarriesIt) {
    const struct {
        QStringList links;
        std::optional<std::array<int, 3>> version;
    } cases[] = {
        {{"/a.htm", "/dl/zxsp_604122.exe", "/dl/zxsp_705001.exe"}, std::array{6, 4, 122}},
        {{"http://site/zxsp-510001"}, std::array{5, 10, 1}},
        {{"/zxsp_70000"}, std::array{7, 0, 0}},
        // Only digits count: anything else makes its part 0.
        {{"/zxsp_6a4+22"}, std::array{6, 0, 0}},
        {{"/zxsp_ 60412"}, std::array{0, 60, 412}},
        {{"/ZXSP_604122"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = MainUpdateCheck::ReadPageVersion(c.links);
        ASSERT_EQ(found.has_value(), c.version.has_value()) << c.links.join(' ').toStdString();
        if (found) {
            EXPECT_EQ((std::array{found->major, found->minor, found->revision}), *c.version)
                << c.links.join(' ').toStdString();
        }
    }
}

TEST(UpdatePages, LinksAreTheAddressesOfAnchorsAndAreasOnly) {
    const QByteArray page = "<a href=\"/one?a=1&amp;b=2\">x</a><img src=\"/zxsp_999999\">"
                            "<script>location='/zxsp_888888'</script><AREA shape=rect HREF=/two>"
                            "<a name=top>t</a><a class='c' href='/three'>";
    EXPECT_EQ(HiddenBrowser::LinksOf(page), (QStringList{QStringLiteral("/one?a=1&b=2"),
                                                         QStringLiteral("/two"), QStringLiteral("/three")}));
}

TEST_F(UpdateCheckTest, ANewerRevisionOnTheReleasePageRaisesTheNotice) {
    const struct {
        const char* page;
        std::array<int, 3> program;
        const char* revision; // "" when no notice
    } cases[] = {
        // The versions compare as a whole, the kind taken from the first part that differs.
        {"604122", {6, 4, 100}, "mineure (6.04.122)"},
        {"604122", {6, 4, 122}, ""},
        {"605001", {6, 4, 122}, "majeure (6.05.001)"},
        {"705001", {6, 4, 122}, "principale (7.05.001)"},
        {"510001", {6, 4, 122}, ""},
        {"603999", {6, 4, 122}, ""},
        {"604121", {6, 4, 122}, ""},
        // A zero part is a version like any other.
        {"700000", {6, 4, 122}, "principale (7.00.000)"},
        {"610000", {6, 4, 122}, "majeure (6.10.000)"},
        {"604122", {6, 0, 0}, "majeure (6.04.122)"},
        {"6x4122", {6, 4, 100}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        window_.reset();
        window_ = std::make_unique<MDIZX>();
        window_->UpdateCheck().ProgramVersion = {c.program[0], c.program[1], c.program[2]};
        server_.SetPage(MainUpdateCheck::UpdatePagePath, PageWithVersion(c.page));
        window_->MDIForm_Load();
        EXPECT_TRUE(window_->UpdateCheck().ReleaseTimer->Enabled());
        PageArrives();
        window_->UpdateCheck().ReleaseTimer_Timer();
        const bool expected = *c.revision != '\0';
        EXPECT_EQ(NewOne::Current() != nullptr, expected);
        if (expected) {
            EXPECT_EQ(window_->UpdateCheck().AvailableRevision, QString::fromUtf8(c.revision));
            EXPECT_EQ(NewOne::Current()->Label1->text(),
                      QStringLiteral("Une mise à jour ") + QString::fromUtf8(c.revision) +
                          QStringLiteral(" de Zexora est disponible en ligne."));
            EXPECT_EQ(NewOne::Current()->Link->text(), QStringLiteral("Cliquez ici pour l'installer."));
            // Closing the notice ends the check.
            window_->UpdateCheck().BetaTimer->SetEnabled(true);
            NewOne::Current()->Close_Click();
            EXPECT_FALSE(window_->UpdateCheck().BetaTimer->Enabled());
        }
        EXPECT_FALSE(window_->UpdateCheck().ReleaseTimer->Enabled());
        EXPECT_FALSE(window_->UpdateCheck().BetaTimer->Enabled());
    }
    EXPECT_TRUE(server_.requested.contains(MainUpdateCheck::UpdatePagePath));
    EXPECT_FALSE(server_.requested.contains(MainUpdateCheck::UpdateBetaPagePath));
}

TEST_F(UpdateCheckTest, BetasAreLookedForOnlyUnderTheirPolicy) {
    server_.SetPage(MainUpdateCheck::UpdatePagePath, PageWithVersion("604100"));
    server_.SetPage(MainUpdateCheck::UpdateBetaPagePath, PageWithVersion("604130"));
    UpdateDisplayPolicy = 1;
    window_->MDIForm_Load();
    PageArrives();
    window_->UpdateCheck().ReleaseTimer_Timer();
    EXPECT_EQ(NewOne::Current(), nullptr);
    ASSERT_TRUE(window_->UpdateCheck().BetaTimer->Enabled());
    PageArrives();
    window_->UpdateCheck().BetaTimer_Timer();
    ASSERT_NE(NewOne::Current(), nullptr);
    EXPECT_EQ(window_->UpdateCheck().AvailableRevision, QStringLiteral("bêta (6.04.130)"));
    EXPECT_EQ(server_.requested, (QStringList{MainUpdateCheck::UpdatePagePath, MainUpdateCheck::UpdateBetaPagePath}));
}

TEST_F(UpdateCheckTest, NothingIsRequestedWithoutNoticesOrWithoutASite) {
    server_.SetPage(MainUpdateCheck::UpdatePagePath, PageWithVersion("604122"));
    UpdateDisplayPolicy = 2;
    window_->MDIForm_Load();
    EXPECT_FALSE(window_->UpdateCheck().WebBrowser1->Busy());
    window_->UpdateCheck().ReleaseTimer_Timer();
    EXPECT_EQ(NewOne::Current(), nullptr);

    UpdateDisplayPolicy = 0;
    for (const QString& site : {QString(), QStringLiteral("http://maj.zexora.example")}) {
        FirstSiteAddress = site;
        window_.reset();
        window_ = std::make_unique<MDIZX>();
        window_->MDIForm_Load();
        EXPECT_FALSE(window_->UpdateCheck().ReleaseTimer->Enabled());
        EXPECT_FALSE(window_->UpdateCheck().WebBrowser1->Busy());
    }

    // Off the network: no check either.
    FirstSiteAddress = server_.Site();
    MDIZX::NetworkCheck = [] { return false; };
    window_.reset();
    window_ = std::make_unique<MDIZX>();
    window_->MDIForm_Load();
    EXPECT_FALSE(window_->UpdateCheck().ReleaseTimer->Enabled());
    QTest::qWait(50);
    EXPECT_TRUE(server_.requested.isEmpty());
}

TEST_F(UpdateCheckTest, WhileTheWindowsAreLockedTheNoticeWaitsUpToTheLimit) {
    server_.SetPage(MainUpdateCheck::UpdatePagePath, PageWithVersion("604122"));
    window_->MDIForm_Load();
    PageArrives();
    WindowsLocked = true;
    window_->UpdateCheck().ReleaseTimer_Timer();
    EXPECT_EQ(NewOne::Current(), nullptr);
    EXPECT_TRUE(window_->UpdateCheck().ReleaseTimer->Enabled());
    EXPECT_EQ(window_->UpdateCheck().GlobalCountCheck, 1);

    window_->UpdateCheck().GlobalCountCheck = 10;
    window_->UpdateCheck().ReleaseTimer_Timer();
    EXPECT_FALSE(window_->UpdateCheck().ReleaseTimer->Enabled());
    EXPECT_EQ(window_->UpdateCheck().GlobalCountCheck, 10);
}
