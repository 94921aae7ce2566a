// The web bases from the main window: the dialog of the sites and the network over real settings
// files, the start of the outside updater and the hand-off to the outside converter, both played by
// a stand-in program that records what it found.
#include "bases/files/ForMainOnly_BaseConverter.h"
#include "bases/files/GetInternetAddress.h"
#include "bases/files/Wendrix_WebUpdate.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Wendrix_Settings.h"
#include "core/Wendrix_System.h"
#include "platform/basic/TestClock.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/winsys/LaunchHook.h"
#include "platform/winsys/Profile.h"
#include "platform/winsys/Protect.h"
#include "quotefile/QuotationSettings.h"
#include "quotewin/shell/Poste.h"
#include "tests/bases/BaseWindowsFixture.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QTest>
#include <QThread>

namespace {

using ui::TestScript;
using namespace testsupport;
using namespace GetInternetAddressRules;

// Sixteen stars fill the login and password boxes while the public source is chosen. They also
// count as "no value": in the rules test a second site stored with stars shows empty boxes once it
// becomes editable.
const QString kStars16 = QStringLiteral("****************");

class WebBasesTest : public BaseWindowsTest {
protected:
    // Held by pointer so that SetUp can create it after the base fixture is ready and TearDown can
    // drop it last, once the base fixture has closed down.
    std::unique_ptr<basic::ScopedTestClock> clock;
    QTemporaryDir programs;

    void SetUp() override {
        BaseWindowsTest::SetUp();
        clock = std::make_unique<basic::ScopedTestClock>();
        // Taken before LoadSettingsWith writes the file for the first time, since TearDown puts
        // exactly these lines back.
        saved_ = Wendrix::SettingsFileLines();
        // The settings as a start leaves them: on disk, and read back with their defaults.
        LoadSettingsWith({});
        qputenv("ZX6_PROGRAM_DIR", programs.path().toLocal8Bit());
        // Several tests conclude from the presence or absence of these two files, so leftovers of
        // an earlier run must go first.
        for (const QString& name : {QStringLiteral("ZXCLNET.TMP"), QStringLiteral("BaseTemp.TMP")})
            QFile::remove(fs::ToNative(TempFolder + name));
    }
    void TearDown() override {
        // The credential store outlives a test: a secret left here would be read by the next test
        // whose settings refer to the same name. Removing the three names does no harm to tests
        // that never stored them.
        winsys::Credentials::Remove(QStringLiteral("FirstSite"));
        winsys::Credentials::Remove(QStringLiteral("SecondSite"));
        winsys::Credentials::Remove(QStringLiteral("Proxy"));
        // The file goes back first and is then reloaded, so the global settings variables the
        // tests assign directly, such as FirstSiteAddress, also return to their former values.
        fs::WriteTextLines(Wendrix::SettingsFilePath(), saved_);
        Wendrix::LoadSettings();
        qunsetenv("ZX6_PROGRAM_DIR");
        TestScript::Install();
        BaseWindowsTest::TearDown();
        clock.reset();
    }

    // The settings file with lines replaced (1-based), read as the program reads it at start.
    void LoadSettingsWith(const std::map<int, QString>& lines) {
        // Keys are line numbers as a reader counts them, so {46, x} replaces all[45]. A number
        // must lie between 1 and the count of lines, because the index is not checked here. An
        // empty map writes the lines unchanged and reloads them.
        QStringList all = Wendrix::SettingsFileLines();
        for (const auto& [number, text] : lines)
            all[number - 1] = text;
        fs::WriteTextLines(Wendrix::SettingsFilePath(), all);
        Wendrix::LoadSettings();
    }
    static QStringList SettingsOnDisk() { return fs::ReadTextLines(Wendrix::SettingsFilePath()); }
    // The dialog of the tool ID_AdressesWeb, answered by `act`.
    void Addresses(std::function<void(GetInternetAddress&)> act) {
        // The answer has to be registered before the click, because the click opens the dialog and
        // `act` must already be there to fill and close it.
        TestScript::AnswerFormAs<GetInternetAddress>(std::move(act));
        Click(QStringLiteral("ID_AdressesWeb"));
    }
    // Texts of five boxes in a row, in the order address, login, password, port, folder. The first
    // site starts at index 1, giving Text[1] to Text[5]; the second starts at 6.
    static QStringList Shown(GetInternetAddress& f, int first) {
        QStringList texts;
        for (int i = first; i < first + 5; ++i)
            texts << f.Text[size_t(i)]->Text();
        return texts;
    }
    // True only when the box and its label are both enabled; false means that at least one of them
    // is disabled.
    static QList<bool> Enabled(GetInternetAddress& f, int first) {
        QList<bool> states;
        for (int i = first; i < first + 5; ++i)
            states << (f.Text[size_t(i)]->isEnabled() && f.TextLabel[size_t(i)]->isEnabled());
        return states;
    }

    // --- The stand-in of the outside programs.
    QString InstallStandIn(const QString& name, bool executable = true) {
        const QString path = programs.path() + QLatin1Char('/') + name;
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(QStringLiteral(ZX6_STANDIN_PROGRAM), path));
        // Qt's permission flags take one hex digit each for owner, user, group and others. 0x7755
        // lets everyone execute; 0x6644 leaves reading and writing but no execution, which makes
        // the start fail although the file is there.
        QFile::setPermissions(path, executable ? QFile::Permissions(0x7755) : QFile::Permissions(0x6644));
        return path;
    }
    // What the stand-in recorded once it started; empty after 10 seconds without a record.
    static QStringList Record(const QString& program) {
        // The record sits beside the program under its full name plus .record, so it needs the
        // path InstallStandIn returned.
        QFile record(program + QStringLiteral(".record"));
        const QDeadlineTimer deadline(10000);
        while (!record.exists() && !deadline.hasExpired())
            QThread::msleep(20);
        if (!record.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(record.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static bool Ends(const QString& program) {
        QFile(program + QStringLiteral(".go")).open(QIODevice::WriteOnly);
        const QDeadlineTimer deadline(10000);
        while (!QFile::exists(program + QStringLiteral(".done")) && !deadline.hasExpired())
            QThread::msleep(20);
        return QFile::exists(program + QStringLiteral(".done"));
    }
    // Outside programs really start meanwhile.
    struct RealStarts {
        RealStarts() {
            // Returning false leaves the request to the system, so the process is really created.
            winsys::SetLaunchInterceptor([](const winsys::LaunchRequest&) { return false; });
        }
        // Puts the script's own interceptor back. Messages logged during the scope stay readable
        // afterwards, which is why tests close the scope before they check them.
        ~RealStarts() { TestScript::Install(); }
    };
    // A missing file gives a marker text instead of an empty array, so a failed comparison tells
    // "not written" from "written empty".
    static QByteArray Bytes(const QString& windowsPath) {
        QFile f(fs::ToNative(windowsPath));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The Windows form of the stand-ins' folder, as the messages name it.
    QString ProgramsFolder() const { return fs::ToWindows(programs.path(), true); }

private:
    QStringList saved_;
};

// --- The field rules.

TEST_F(WebBasesTest, TheFieldRulesFollowTheSourcesAndTheProxyType) {
    // The stored values are chosen so that each rule leaves a trace: the first site has a real
    // host but the port "**", which must show as 21; the second has the default host and stars,
    // which must show as blanks, while its port 990 and folder /r are kept.
    const SiteValues stored1 = {QStringLiteral("intranet.societe.invalid"), QStringLiteral("dupont"),
                                QStringLiteral("s3cret"), QStringLiteral("**"), QStringLiteral("/bases")};
    const SiteValues stored2 = {DefaultSiteHost(), kStars16, kStars16, QStringLiteral("990"),
                                QStringLiteral("/r")};
    const SiteValues defaults = {DefaultSiteHost(), kStars16, kStars16, QStringLiteral("**"),
                                 QStringLiteral("/data")};
    const SiteValues company1 = {QStringLiteral("intranet.societe.invalid"), QStringLiteral("dupont"),
                                 QStringLiteral("s3cret"), QStringLiteral("21"), QStringLiteral("/bases")};
    const SiteValues company2 = {QString(), QString(), QString(), QStringLiteral("990"),
                                 QStringLiteral("/r")};
    // One row per situation: the three inputs of FieldRules, then for each site whether its boxes
    // are open and what they show, and last the states of the option groups and the proxy boxes.
    struct Case {
        bool company;
        bool discounts;
        int proxy;
        bool site1;
        SiteValues shown1;
        bool site2;
        SiteValues shown2;
        bool options; // discount options, proxy types and site number
        bool proxyBoxes;
    };
    // Rows one and two differ only in the proxy type, which alone opens the proxy boxes. Row three
    // adds the discounts, which open the second site. The last row has company source, discounts
    // and proxy type 4 together: the company source wins, so the second site, the options and the
    // proxy boxes are all closed.
    const Case cases[] = {
        {false, false, 0, false, defaults, false, defaults, true, false},
        {false, false, 4, false, defaults, false, defaults, true, true},
        {false, true, 1, false, defaults, true, company2, true, true},
        {true, false, 0, true, company1, false, defaults, false, false},
        {true, true, 4, true, company1, false, defaults, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.company).arg(c.discounts).arg(c.proxy).toStdString());
        const States s = FieldRules(c.company, c.discounts, c.proxy, stored1, stored2);
        for (size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(s.site1[i].enabled, c.site1) << i;
            EXPECT_EQ(s.site1[i].shown, c.shown1[i]) << i;
            EXPECT_EQ(s.site2[i].enabled, c.site2) << i;
            EXPECT_EQ(s.site2[i].shown, c.shown2[i]) << i;
        }
        EXPECT_EQ(s.discountOptions, c.options);
        EXPECT_EQ(s.proxyOptions, c.options);
        EXPECT_EQ(s.siteNumber, c.options);
        EXPECT_EQ(s.proxyBoxes, c.proxyBoxes);
    }
    // The port kept when it reads as a 16-bit number.
    for (const auto& [typed, stored] : std::vector<std::pair<QString, QString>>{
             {"2a", "21"}, {"990", "990"}, {"**", "21"}, {"", "21"}, {"-5", "-5"}, {"40000", "21"}})
        EXPECT_EQ(StoredPort(typed), stored) << typed.toStdString();
    // The keyword is compared with its case: in small letters it is no longer recognised and falls
    // back to 0, no proxy.
    EXPECT_EQ(ProxyOption(QStringLiteral("SITEPROXY")), 4);
    EXPECT_EQ(ProxyOption(QStringLiteral("siteproxy")), 0);
    EXPECT_EQ(DefaultSiteHost(), Wendrix::DefaultUpdateSite);
}

// --- The dialog.

TEST_F(WebBasesTest, EmptySiteLinesOpenOnThePublicSourceAndTheCompanySourceShowsItsValues) {
    std::map<int, QString> blank;
    for (int line = 46; line <= 66; ++line)
        blank[line] = QString();
    LoadSettingsWith(blank);
    // Read after the blanking, so the last check of the test sees only what the dialog itself
    // might have written.
    const QStringList before = SettingsOnDisk();
    Addresses([](GetInternetAddress& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Adresses des sites"));
        EXPECT_TRUE(f.Option1[0]->Value());
        EXPECT_TRUE(f.Option2[0]->Value());
        EXPECT_TRUE(f.Option3[0]->Value());
        EXPECT_TRUE(f.Proxy[0]->Value());
        EXPECT_EQ(Shown(f, 1), (QStringList{Wendrix::DefaultUpdateSite, kStars16, kStars16, "**", "/data"}));
        EXPECT_EQ(Enabled(f, 1), (QList<bool>{false, false, false, false, false}));
        EXPECT_EQ(Enabled(f, 6), (QList<bool>{false, false, false, false, false}));
        EXPECT_EQ(f.Text[3]->echoMode(), QLineEdit::Password);
        EXPECT_EQ(f.txtProxyPassword->echoMode(), QLineEdit::Password);
        EXPECT_EQ(f.Text[4]->maxLength(), 3);
        EXPECT_EQ(f.txtProxyHost->maxLength(), 255);
        // A proxy type on the public source opens the proxy boxes; none closes them.
        EXPECT_FALSE(f.txtProxyHost->isEnabled());
        f.Proxy[4]->click();
        EXPECT_TRUE(f.txtProxyHost->isEnabled() && f.ProxyLabel[3]->isEnabled() &&
                    f.txtProxyPassword->isEnabled());
        f.Proxy[0]->click();
        EXPECT_FALSE(f.txtProxyHost->isEnabled());
        // The company source: an empty address, login and password, port 21; the rest closed.
        f.Option1[1]->click();
        // The default host and the stars give way to blanks and the port goes from "**" to 21,
        // while /data stays, as the folder has a real default for both sources.
        EXPECT_EQ(Shown(f, 1), (QStringList{"", "", "", "21", "/data"}));
        EXPECT_EQ(Enabled(f, 1), (QList<bool>{true, true, true, true, true}));
        EXPECT_FALSE(f.Option2[0]->isEnabled());
        EXPECT_FALSE(f.Proxy[4]->isEnabled());
        EXPECT_FALSE(f.Option3[1]->isEnabled() || f.SiteHint->isEnabled());
        // Back to the public source: the first site again, and site N°1.
        f.Option3[1]->SetValue(true);
        // Option3[1] was set by code just before, so the return to site N°1 is the work of this
        // click and not simply the state left from the start.
        f.Option1[0]->click();
        EXPECT_TRUE(f.Option3[0]->Value());
        EXPECT_EQ(Shown(f, 1), (QStringList{Wendrix::DefaultUpdateSite, kStars16, kStars16, "**", "/data"}));
        f.CancelButton->click();
    });
    EXPECT_TRUE(DialogText1.isEmpty());
    EXPECT_EQ(SettingsOnDisk(), before) << "Annuler stores nothing";
}

TEST_F(WebBasesTest, OkStoresWhatChangedWithThePortRuleTheProxyKeywordAndTheSecretsInTheStore) {
    LoadSettingsWith({{46, QString()},
                      {47, QString()},
                      {48, QString()},
                      {49, QString()},
                      {50, QString()},
                      {51, QString()},
                      {52, QString()},
                      {53, QString()},
                      {54, QString()},
                      {55, QString()},
                      {59, QStringLiteral("0")},
                      {62, QString()},
                      {63, QString()},
                      {64, QString()},
                      {65, QString()},
                      {66, QString()}});
    // The proxy type is stored by its keyword, "Pas de Proxy" too; then nothing changes any more.
    Addresses([](GetInternetAddress& f) { f.OkButton->click(); });
    EXPECT_EQ(DialogText1, QStringLiteral("OK"));
    EXPECT_EQ(SettingsOnDisk().value(65), QStringLiteral("NOPROXY"));
    // A file with one foreign line shows up any save, since a save would replace it. The settings
    // are not reloaded in between, so the dialog still opens on the values in memory.
    fs::WriteTextLines(Wendrix::SettingsFilePath(), QStringList{QStringLiteral("untouched")});
    Addresses([](GetInternetAddress& f) { f.OkButton->click(); });
    EXPECT_EQ(SettingsOnDisk(), QStringList{QStringLiteral("untouched")}) << "nothing changed, nothing saved";

    DialogText1.clear();
    Addresses([](GetInternetAddress& f) {
        // The company source has to come first: its click opens the boxes and rewrites them, so
        // texts entered before it would be lost.
        f.Option1[1]->click();
        f.Text[1]->SetText(QStringLiteral("intranet.societe.invalid"));
        f.Text[2]->SetText(QStringLiteral("dupont"));
        QTest::keyClicks(f.Text[3], QStringLiteral("s3cret"));
        // "2a" does not read as a number, so 21 is stored. The limit is a signed 16-bit value: 990
        // is kept, 40000 is beyond 32767 and would become 21 as well.
        f.Text[4]->SetText(QStringLiteral("2a"));
        f.OkButton->click();
    });
    EXPECT_EQ(FirstSiteAddress, QStringLiteral("intranet.societe.invalid"));
    EXPECT_EQ(FirstSitePort, QStringLiteral("21"));
    EXPECT_EQ(FirstSitePassword, QStringLiteral("s3cret"));
    QStringList lines = SettingsOnDisk();
    EXPECT_EQ(lines[45], QStringLiteral("intranet.societe.invalid"));
    EXPECT_EQ(lines[46], QStringLiteral("dupont"));
    // The file carries only a reference, prefix plus entry name. The secret itself lives in the
    // credential store under that name and, in clear, in FirstSitePassword while the program runs.
    EXPECT_EQ(lines[47], Wendrix::SecretReferencePrefix + QStringLiteral("FirstSite"));
    EXPECT_EQ(lines[48], QStringLiteral("21"));
    ASSERT_TRUE(winsys::Credentials::Read(QStringLiteral("FirstSite")).has_value());
    EXPECT_EQ(winsys::Credentials::Read(QStringLiteral("FirstSite"))->password, QStringLiteral("s3cret"));
    // The number is written with a place for its sign: a blank for 0, a minus for -1. 0 means site
    // N°1 and -1 site N°2; the converter's first line, " 10" or " 3", follows the same form.
    EXPECT_EQ(lines[58], QStringLiteral(" 0"));

    // The stored secret never reaches its box; untouched, it stays the stored one.
    Wendrix::LoadSettings();
    Addresses([](GetInternetAddress& f) {
        EXPECT_TRUE(f.Option1[1]->Value());
        EXPECT_EQ(Shown(f, 1), (QStringList{"intranet.societe.invalid", "dupont",
                                            GetInternetAddress::kPlaceholder, "21", "/data"}));
        // Only the port changes here, so OK does save, yet the placeholder in the password box
        // must not be stored as if it were the new password.
        f.Text[4]->SetText(QStringLiteral("990"));
        f.OkButton->click();
    });
    EXPECT_EQ(FirstSitePort, QStringLiteral("990"));
    EXPECT_EQ(FirstSitePassword, QStringLiteral("s3cret"));
    EXPECT_EQ(winsys::Credentials::Read(QStringLiteral("FirstSite"))->password, QStringLiteral("s3cret"));

    // The public source with a proxy; an empty company address reads back as the public source.
    Addresses([](GetInternetAddress& f) {
        // There is no separate setting for the source: it follows from the address. An emptied
        // address therefore has to lead back to the public source after a reload.
        f.Text[1]->SetText(QString());
        f.OkButton->click();
    });
    Wendrix::LoadSettings();
    EXPECT_FALSE(IsCompanySite(FirstSiteAddress));
    Addresses([](GetInternetAddress& f) {
        EXPECT_TRUE(f.Option1[0]->Value());
        f.Option3[1]->SetValue(true);
        // Choosing the type opens the proxy boxes, so it comes before they are filled.
        f.Proxy[4]->click();
        // The blanks around the host are there on purpose: the file must hold "relais.invalid"
        // without them.
        f.txtProxyHost->SetText(QStringLiteral(" relais.invalid "));
        f.txtProxyPort->SetText(QStringLiteral("8080"));
        f.txtProxyUsername->SetText(QStringLiteral("martin"));
        QTest::keyClicks(f.txtProxyPassword, QStringLiteral("relais-secret"));
        f.OkButton->click();
    });
    lines = SettingsOnDisk();
    EXPECT_EQ(lines[58], QStringLiteral("-1")) << "site N°2";
    EXPECT_EQ(lines.mid(61, 5),
              (QStringList{"relais.invalid", "8080", "martin",
                           Wendrix::SecretReferencePrefix + QStringLiteral("Proxy"), "SITEPROXY"}));
    EXPECT_FALSE(SettingsOnDisk().join(QString()).contains(QStringLiteral("relais-secret")));
    EXPECT_EQ(winsys::Credentials::Read(QStringLiteral("Proxy"))->password, QStringLiteral("relais-secret"));
}

TEST_F(WebBasesTest, OlderPlainPasswordsAreReadThenMovedAndAGoneSecretReadsEmpty) {
    LoadSettingsWith({{46, QStringLiteral("intranet.societe.invalid")},
                      {48, QStringLiteral("ancien-clair")},
                      {65, Wendrix::SecretReferencePrefix + QStringLiteral("Disparu")}});
    EXPECT_EQ(FirstSitePassword, QStringLiteral("ancien-clair"));
    EXPECT_EQ(ProxyPassword, QString());
    Addresses([](GetInternetAddress& f) {
        EXPECT_EQ(f.Text[3]->Text(), GetInternetAddress::kPlaceholder);
        EXPECT_EQ(f.txtProxyPassword->Text(), QString());
        // The folder is the only edit, and that is enough: the save it causes also moves the
        // untouched password from the file to the store.
        f.Text[5]->SetText(QStringLiteral("/autre"));
        f.OkButton->click();
    });
    const QStringList lines = SettingsOnDisk();
    EXPECT_EQ(lines[47], Wendrix::SecretReferencePrefix + QStringLiteral("FirstSite"));
    EXPECT_EQ(winsys::Credentials::Read(QStringLiteral("FirstSite"))->password,
              QStringLiteral("ancien-clair"));
    EXPECT_FALSE(lines.join(QString()).contains(QStringLiteral("ancien-clair")));
}

// --- The updater.

TEST_F(WebBasesTest, TheUpdateNeedsTheRightsOfItsFolderAndItsProgram) {
    // The public source writes to folder 9, the company's to folder 10.
    WriteRights(9, QStringLiteral("RO"));
    // The answer for the message box is queued before the click that makes it appear.
    TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_UpdateBaseWeb"));
    const QString refusal =
        QStringLiteral("Vous n'avez pas l'autorisation nécessaire pour mettre à jour des bases "
                       "d'articles dans le répertoire : ");
    const QString tail = QStringLiteral(
        "\r\n\r\nIl est nécessaire d'avoir des droits d'écriture complets 'RW' sur les bases d'articles.");
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{refusal + DataPaths[9].toUpper() + tail});
    EXPECT_FALSE(QFile::exists(fs::ToNative(TempFolder + QStringLiteral("ZXCLNET.TMP"))));

    // A company address switches the check from folder 9 to folder 10. Folder 9 stays refused
    // here, so the path in the message shows which one was looked at.
    FirstSiteAddress = QStringLiteral("intranet.societe.invalid");
    // RWEP begins with RW and is refused all the same: the rights must be more than a text that
    // contains RW. The next step sets plain RW and gets past this check.
    WriteRights(10, QStringLiteral("RWEP"));
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_UpdateBaseWeb"));
    EXPECT_EQ(TestScript::MessageTexts(), QStringList{refusal + DataPaths[10].toUpper() + tail});

    // With the rights and no updater beside the program: its error box, nothing written.
    WriteRights(10, QStringLiteral("RW"));
    const QStringList before = SettingsOnDisk();
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_UpdateBaseWeb"));
    // The same box serves two cases, told apart by its six-digit error number: 000000 when no
    // program was found, 000070 below when it was found but could not be started.
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("Le fichier ZXWeb.EXE ne peut\rêtre trouvé dans ") +
                          ProgramsFolder() + QStringLiteral(" !\r\rErreur N°000000\r")});
    EXPECT_EQ(TestScript::Messages()[0].icon, ui::vbCritical);
    EXPECT_FALSE(QFile::exists(fs::ToNative(TempFolder + QStringLiteral("ZXCLNET.TMP"))));
    EXPECT_EQ(SettingsOnDisk(), before);

    // An updater that cannot run: the box with the error, the windows usable again.
    InstallStandIn(QStringLiteral("zxweb.EXE"), false);
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    {
        RealStarts real;
        Click(QStringLiteral("ID_UpdateBaseWeb"));
    }
    ASSERT_EQ(TestScript::Messages().size(), 1u);
    EXPECT_TRUE(TestScript::Messages()[0].text.startsWith(
        QStringLiteral("Le fichier ZXWeb.EXE ne peut\rêtre trouvé dans ") + ProgramsFolder() +
        QStringLiteral(" !\r\rErreur N°000070\r")));
    EXPECT_TRUE(ToolEventsEnabled);
    // The marker is written before the start is tried, so it is there even though the start
    // failed. In the two earlier refusals and with no program found, things stop before this step.
    EXPECT_EQ(Bytes(TempFolder + QStringLiteral("ZXCLNET.TMP")),
              QByteArray("Lock Internet external for Zexora\r\n"));
}

TEST_F(WebBasesTest, TheUpdaterStartsWithItsMarkerAndTheSavedSettingsAndIsNotWaitedFor) {
    // Spelt differently from zxweb.EXE in the test before and from the name in the message: the
    // program is found whatever the case of its letters.
    const QString updater = InstallStandIn(QStringLiteral("ZXWeb.exe"));
    FirstSitePort = QStringLiteral("990");
    std::vector<bool> locks;
    const auto keep = ForMainOnly::EnableToolBars;
    // Records each call and passes it on, so the tool bars still react. The previous function may
    // be empty, hence the test. The hook holds a reference to `locks` and must be put back before
    // that local goes away.
    ForMainOnly::EnableToolBars = [&locks, keep](bool enabled) {
        locks.push_back(enabled);
        if (keep)
            keep(enabled);
    };
    {
        RealStarts real;
        Click(QStringLiteral("ID_UpdateBaseWeb"));
    }
    ForMainOnly::EnableToolBars = keep;
    EXPECT_TRUE(TestScript::Messages().empty());
    // Locked once before the start and released once after it, although the updater is still
    // running.
    EXPECT_EQ(locks, (std::vector<bool>{false, true}));
    EXPECT_EQ(SettingsOnDisk().value(48), QStringLiteral("990")) << "the settings saved before the start";
    const QStringList record = Record(updater);
    EXPECT_EQ(record, (QStringList{"arguments 0", "temp " + fs::ToNative(TempFolder), "settings found",
                                   "found ZXCLNET.TMP"}));
    EXPECT_FALSE(QFile::exists(updater + QStringLiteral(".done"))) << "still running: nobody waited for it";
    QFile marker(updater + QStringLiteral(".ZXCLNET.TMP"));
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    EXPECT_EQ(marker.readAll(), QByteArray("Lock Internet external for Zexora\r\n"));
    EXPECT_TRUE(Ends(updater));
}

// --- The converter.

TEST_F(WebBasesTest, TheConverterGetsTheDataFolderAndTheCurrentQuotationsTables) {
    const QString converter = InstallStandIn(QStringLiteral("zx6bases.exe"));
    CurrentPathNumber = 10;
    // No quotation open: the data folder and empty tables.
    {
        RealStarts real;
        ASSERT_TRUE(Tool(QStringLiteral("ID_Conversionenbased'articles")).Enabled());
        Click(QStringLiteral("ID_Conversionenbased'articles"));
    }
    EXPECT_TRUE(TestScript::Messages().empty());
    QStringList record = Record(converter);
    EXPECT_EQ(record, (QStringList{"arguments 0", "temp " + fs::ToNative(TempFolder), "settings found",
                                   "found BaseTemp.TMP"}));
    EXPECT_TRUE(Ends(converter));
    QFile copy(converter + QStringLiteral(".BaseTemp.TMP"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // 302 lines in all: the folder number, 100 currency codes padded to three blanks, the main
    // currency, 100 supply names and 100 hourly rate names. Without a quotation everything after
    // the first line is blank, and the last line also ends with CR LF.
    QStringList expected = {QStringLiteral(" 10")};
    for (int i = 0; i < 100; ++i)
        expected << QStringLiteral("   ");
    expected << QString();
    for (int i = 0; i < 200; ++i)
        expected << QString();
    EXPECT_EQ(QString::fromLatin1(copy.readAll()),
              expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));

    // A quotation in each view: the tables of its slot, or nothing at all.
    CurrentPathNumber = 3;
    struct Case {
        const char* view;
        bool converts;
    };
    // Views A, B and M write the file; E, N and T write none and show no message either.
    for (const Case& c : {Case{"A", true}, Case{"B", true}, Case{"M", true}, Case{"E", false},
                          Case{"N", false}, Case{"T", false}}) {
        SCOPED_TRACE(c.view);
        Poste* w = OpenIn(QString::fromLatin1(c.view));
        ASSERT_NE(w, nullptr);
        QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
        // Entries 1 and 99 are filled to catch shifted tables: USD must come out at index 2, and
        // the last supply name at 102 + 99 = 201, just before the hourly rates.
        slot.CurrencyCodes[1] = QStringLiteral("USD");
        slot.SupplyKindNames[99] = QStringLiteral("Dernière fourniture");
        // The previous round may have left its file, which would hide that this view wrote
        // nothing.
        QFile::remove(fs::ToNative(TempFolder + QStringLiteral("BaseTemp.TMP")));
        Dispatch(QStringLiteral("ID_Conversionenbased'articles"));
        const QString written = fs::ToNative(TempFolder + QStringLiteral("BaseTemp.TMP"));
        EXPECT_EQ(QFile::exists(written), c.converts);
        if (c.converts) {
            const QStringList lines = fs::ReadTextLines(TempFolder + QStringLiteral("BaseTemp.TMP"));
            // An ASSERT, as the checks below index up to 202 + 99 = 301 and would run past a
            // shorter list.
            ASSERT_EQ(lines.size(), 302);
            EXPECT_EQ(lines[0], QStringLiteral(" 3"));
            for (int i = 0; i < 100; ++i) {
                // Codes are fixed at three characters: an empty one becomes three blanks and a
                // longer one is cut. The names are written at their own length.
                EXPECT_EQ(lines[1 + i],
                          slot.CurrencyCodes[size_t(i)].leftJustified(3, QLatin1Char(' '), true))
                    << i;
                EXPECT_EQ(lines[102 + i], slot.SupplyKindNames[size_t(i)]) << i;
                EXPECT_EQ(lines[202 + i], slot.HourlyRateNames[size_t(i)]) << i;
            }
            EXPECT_EQ(lines[2], QStringLiteral("USD"));
            EXPECT_EQ(lines[201], QStringLiteral("Dernière fourniture"));
            EXPECT_EQ(lines[101], CurrentQuotationSettings()->Parameters().MasterMoney);
            EXPECT_FALSE(lines[101].isEmpty());
        }
        EXPECT_TRUE(TestScript::Messages().empty());
        CloseWindow(w);
    }
}

TEST_F(WebBasesTest, WithoutItsProgramOrItsFolderTheConverterSaysWhy) {
    const QString missing =
        QStringLiteral("Le fichier ") + ProgramsFolder() +
        QStringLiteral("ZX6BASES.EXE\rne peut être trouvé. Les conversions\rde bases de données "
                       "sont impossibles !");
    // Missing, then there but not executable: the warning, and the file written all the same.
    for (bool present : {false, true}) {
        SCOPED_TRACE(present);
        if (present)
            InstallStandIn(QStringLiteral("ZX6BASES.EXE"), false);
        TestScript::ClearLog();
        TestScript::Answer(ui::vbOK);
        Click(QStringLiteral("ID_Conversionenbased'articles"));
        EXPECT_EQ(TestScript::MessageTexts(), QStringList{missing});
        EXPECT_EQ(TestScript::Messages()[0].icon, ui::vbExclamation);
        // A full file even though no program can start: the tables are written before the program
        // is missed.
        EXPECT_EQ(fs::ReadTextLines(TempFolder + QStringLiteral("BaseTemp.TMP")).size(), 302);
        EXPECT_TRUE(ToolEventsEnabled);
    }
    // A temporary folder that cannot take the file: nothing starts.
    InstallStandIn(QStringLiteral("ZX6BASES.EXE"));
    const QString temp = TempFolder;
    // This subfolder does not exist, so creating the file fails. The program installed just above
    // can run, which leaves the folder as the only reason for the refusal.
    TempFolder = temp + QStringLiteral("Absent\\");
    TestScript::ClearLog();
    TestScript::Answer(ui::vbOK);
    Click(QStringLiteral("ID_Conversionenbased'articles"));
    TempFolder = temp;
    EXPECT_EQ(TestScript::MessageTexts(),
              QStringList{QStringLiteral("Impossible de créer le fichier\r") + temp +
                          QStringLiteral(
                              "Absent\\BaseTemp.TMP nécessaire\rau module de conversion. Vérifiez\rla place "
                              "sur le disque et vos droits\rréseau sur ce répertoire !")});
    // The log was cleared just before the click, so a launch found in it could only come from this
    // attempt.
    for (const ui::DialogRecord& r : TestScript::Log())
        EXPECT_NE(r.kind, ui::DialogKind::Launch);
}

} // namespace
