#include "StartupFixture.h"

#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileLock.h"
#include "platform/ui/MsgBox.h"

using namespace startuptest;

namespace {

const QString CR = QStringLiteral("\r");

QStringList FifteenLines() {
    return {QStringLiteral("C:\\ZX6\\"), QStringLiteral("C:\\DEVIS\\"),
            QStringLiteral("C:\\BASES"), QString(),
            QStringLiteral("C:\\B3\\"),  QStringLiteral("C:\\B4\\"),
            QStringLiteral("C:\\B5\\"),  QStringLiteral("C:\\B6\\"),
            QStringLiteral("C:\\B7\\"),  QStringLiteral("C:\\B8\\"),
            QStringLiteral("C:\\WEB\\"), QStringLiteral("C:\\INTRA\\"),
            QStringLiteral(" 0"),        QStringLiteral("0"),
            QStringLiteral("0")};
}

// Builds the whole text of the load error for one error number. The number is padded with zeros to
// six digits, so 62 would read 000062, and its description comes from the same table the program
// uses.
QString CannotLoad(int number) {
    return QStringLiteral("Impossible de charger ") + SystemFolder + QStringLiteral("DURUDI6.INI") + CR +
           QStringLiteral("le fichier est manquant ou incomplet !") + CR + CR + QStringLiteral("Erreur N°") +
           QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')) + CR +
           basic::Error::DescriptionOf(number);
}

} // namespace

TEST_F(StartupTest, AFifteenLineFileLoadsWithTheStartValuesOfTheMissingLines) {
    WriteLines(SettingsPath(), FifteenLines());
    // Neither value is the start value, so the checks below fail if the load leaves the globals of
    // missing lines alone.
    GroupInsertOptions = 16;
    CacheDrive = QStringLiteral("Q");

    Wendrix::LoadSettings();

    EXPECT_TRUE(testsupport::NoMessageShown());
    EXPECT_EQ(ProgramFolder, QStringLiteral("C:\\ZX6\\"));
    EXPECT_EQ(LastQuotationFolder, QStringLiteral("C:\\DEVIS\\"));
    EXPECT_EQ(DataPaths[1], QStringLiteral("C:\\BASES\\"));
    EXPECT_EQ(DataPaths[2], QStringLiteral("\\"));
    EXPECT_EQ(DataPaths[10], QStringLiteral("C:\\INTRA\\"));
    EXPECT_EQ(CurrentPathNumber, 1);
    EXPECT_EQ(GroupInsertOptions, 0);
    EXPECT_EQ(CacheFilesToKeep, 50);
    EXPECT_EQ(CacheDrive, QStringLiteral("C"));
    EXPECT_EQ(FirstSitePath, QStringLiteral("/data"));
    EXPECT_EQ(SecondSitePath, QStringLiteral("/data"));
    // The start value of a missing line is this row of asterisks, not an empty text.
    EXPECT_EQ(FirstSiteLogin, QStringLiteral("****************"));
    EXPECT_EQ(FirstSitePassword, QStringLiteral("****************"));
    EXPECT_EQ(FirstSitePort, QStringLiteral("**"));
    EXPECT_EQ(FirstSiteAddress, Wendrix::DefaultUpdateSite);
    EXPECT_EQ(ReservedFolder36, QStringLiteral("C:\\"));
    EXPECT_EQ(LastVersionSeen, QStringLiteral("0"));
    EXPECT_EQ(SettingsVersion, QString());
    EXPECT_EQ(ProxyHost, QString());
    EXPECT_EQ(ProxyMode, QString());
    EXPECT_FALSE(UseSecondSite);
    EXPECT_EQ(OrderColumnWidths[2], 5000);
    EXPECT_EQ(OrderColumnWidths[30], 2000);

    // The start-up rewrite that follows gives the file all its lines.
    Wendrix::SaveSettings();
    const QStringList written = SettingsOnDisk();
    // ASSERT, because the checks below index far into the list. A complete file has 78 lines,
    // whatever the length of the file that was loaded.
    ASSERT_EQ(written.size(), 78);
    EXPECT_EQ(written[43], QStringLiteral("6.04"));
    EXPECT_EQ(written[12], QStringLiteral(" 1"));
    EXPECT_EQ(written[60], QStringLiteral(" 50"));
    // No temporary file may be left beside the settings after a save.
    EXPECT_FALSE(fs::FileExists(SystemFolder + QStringLiteral("DURUDI6.TMP")));
}

TEST_F(StartupTest, AFileThatCannotBeLoadedStopsWithItsMessageAndStaysAsItWas) {
    struct Case {
        const char* name;
        // Damages a fresh copy of the fifteen good lines, so each case differs from a loadable
        // file in one respect.
        std::function<void(QStringList&)> spoil;
        int error;
    };
    const Case cases[] = {
        {"fourteen lines", [](QStringList& l) { l.removeLast(); }, basic::err::InputPastEndOfFile},
        {"line 13 not a number", [](QStringList& l) { l[12] = QStringLiteral("deux"); },
         basic::err::TypeMismatch},
        {"empty file", [](QStringList& l) { l.clear(); }, basic::err::InputPastEndOfFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left in the script, so that the count of one message holds
        // for each case.
        ui::TestScript::Reset();
        QStringList lines = FifteenLines();
        c.spoil(lines);
        WriteLines(SettingsPath(), lines);
        // Compared as raw bytes after the stop, so a rewrite that altered even a line ending would
        // show.
        const QByteArray before = SettingsBytes();

        ui::TestScript::Answer(ui::vbOK);
        EXPECT_TRUE(Stops([] { Wendrix::LoadSettings(); }));
        ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
        const ui::DialogRecord box = ui::TestScript::Messages()[0];
        EXPECT_EQ(box.text, CannotLoad(c.error));
        EXPECT_EQ(box.icon, ui::vbCritical);
        EXPECT_EQ(box.titleKind(), ui::TitleKind::Empty);
        EXPECT_EQ(SettingsBytes(), before);
    }
}

// No file of the previous version is there either; with one, the load would take it over, as the
// next test shows. The stop must not create a settings file.
TEST_F(StartupTest, NoSettingsFileAtAllStopsAsFileNotFound) {
    ui::TestScript::Answer(ui::vbOK);
    EXPECT_TRUE(Stops([] { Wendrix::LoadSettings(); }));
    EXPECT_TRUE(testsupport::MessageShown(CannotLoad(basic::err::FileNotFound)));
    EXPECT_FALSE(fs::FileExists(SettingsPath()));
}

TEST_F(StartupTest, ThePreviousVersionsFileBecomesTheSettingsFileWithTheRunningFolderFirst) {
    QStringList old = FifteenLines();
    old[0] = QStringLiteral("D:\\ZXWIN5\\");
    old << QStringLiteral(" 32") << QStringLiteral("ancien");
    WriteLines(SystemFolder + QStringLiteral("ZXWINV5.INI"), old);

    Wendrix::LoadSettings();

    QStringList expected = old;
    expected[0] = QStringLiteral("C:\\ZX6\\");
    EXPECT_EQ(SettingsOnDisk(), expected);
    EXPECT_EQ(ProgramFolder, QStringLiteral("C:\\ZX6\\"));
    EXPECT_EQ(ReservedLines16To19[0], 32);
    EXPECT_TRUE(testsupport::NoMessageShown());
}

TEST_F(StartupTest, LinesAreReadByTheirRules) {
    struct Case {
        // Counted from 1 as in the file; the loop subtracts 1 to reach the list index.
        int line;
        QString text;
        // Fetches the global as text after the load, so that numbers, paths and flags go through
        // one comparison.
        std::function<QString()> read;
        QString expected;
    };
    const auto cacheFiles = [] { return QString::number(CacheFilesToKeep); };
    // Blanks around the number are ignored, and 0 or a negative number becomes 1.
    const auto pathNumber = [] { return QString::number(CurrentPathNumber); };
    // The first character after the leading blanks counts, in capitals, so "   d:\cache" gives D.
    // A blank line gives C.
    const auto cacheDrive = [] { return CacheDrive; };
    // The backslash is added without a look at the rest, so an empty line becomes a lone
    // backslash.
    const auto dataPath3 = [] { return DataPaths[3]; };
    // Blanks alone count as an empty line and give the root of drive C.
    const auto folder36 = [] { return ReservedFolder36; };
    // "True" and -1 both switch it on, while another word such as "oui" reads as off.
    // QString::number turns the flag into 1 or 0.
    const auto secondSite = [] { return QString::number(UseSecondSite); };
    const auto master = [] { return MasterQuotationFile; };
    const auto reserved58 = [] { return ReservedSetting58; };
    const Case cases[] = {
        {61, QStringLiteral(" 5"), cacheFiles, QStringLiteral("20")},
        {61, QStringLiteral("150"), cacheFiles, QStringLiteral("99")},
        {61, QStringLiteral(" 35"), cacheFiles, QStringLiteral("35")},
        {61, QStringLiteral("0"), cacheFiles, QStringLiteral("50")},
        {61, QString(), cacheFiles, QStringLiteral("50")},
        {61, QStringLiteral("beaucoup"), cacheFiles, QStringLiteral("50")},
        {13, QStringLiteral("0"), pathNumber, QStringLiteral("1")},
        {13, QStringLiteral(" -3"), pathNumber, QStringLiteral("1")},
        {13, QStringLiteral(" 4 "), pathNumber, QStringLiteral("4")},
        {57, QStringLiteral("   d:\\cache"), cacheDrive, QStringLiteral("D")},
        {57, QStringLiteral("  "), cacheDrive, QStringLiteral("C")},
        {5, QStringLiteral("C:\\BASE3"), dataPath3, QStringLiteral("C:\\BASE3\\")},
        {5, QString(), dataPath3, QStringLiteral("\\")},
        {36, QStringLiteral("   "), folder36, QStringLiteral("C:\\")},
        {59, QStringLiteral("True"), secondSite, QStringLiteral("1")},
        {59, QStringLiteral("-1"), secondSite, QStringLiteral("1")},
        {59, QStringLiteral("oui"), secondSite, QStringLiteral("0")},
        {22, QStringLiteral("  C:\\MASTER.DEV  "), master, QStringLiteral("C:\\MASTER.DEV")},
        {58, QStringLiteral(" abc "), reserved58, QStringLiteral("ABC")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("line %1 \"%2\"").arg(c.line).arg(c.text).toStdString());
        // Starts from a full set of lines, so a wrong result can come only from the one line
        // replaced below.
        QStringList lines = CompleteSettings();
        lines[c.line - 1] = c.text;
        WriteLines(SettingsPath(), lines);
        Wendrix::LoadSettings();
        EXPECT_EQ(c.read(), c.expected);
    }
}

TEST_F(StartupTest, ALaterLineThatDoesNotConvertKeepsTheValueHeld) {
    QStringList lines = CompleteSettings();
    lines[24] = QStringLiteral("seize");
    lines[73] = QStringLiteral("jamais");
    WriteLines(SettingsPath(), lines);
    // For a missing line the start value is 0, so 48 surviving shows that an unreadable line is
    // handled differently from a missing one.
    GroupInsertOptions = 48;
    IdleDisconnectDelay = 600;
    Wendrix::LoadSettings();
    EXPECT_EQ(GroupInsertOptions, 48);
    EXPECT_EQ(IdleDisconnectDelay, 600);
}

TEST_F(StartupTest, AFileEndingAfterLine61LeavesTheProxyEmpty) {
    QStringList lines = CompleteSettings().mid(0, 61);
    WriteLines(SettingsPath(), lines);
    // Left over from an earlier load, as it were: missing lines must empty these globals, not keep
    // them.
    ProxyHost = QStringLiteral("proxy.local");
    ProxyMode = QStringLiteral("USERPROXY");
    Wendrix::LoadSettings();
    EXPECT_EQ(ProxyHost, QString());
    EXPECT_EQ(ProxyMode, QString());
    EXPECT_EQ(ManagementBaseFolder, QString());
}

TEST_F(StartupTest, AProgramFolderWithoutTheProgramIsReplacedSilently) {
    QStringList lines = CompleteSettings();
    // No such folder is made, so there is no program in it to choose and nothing to ask.
    lines[0] = QStringLiteral("C:\\NULLEPART\\");
    WriteLines(SettingsPath(), lines);
    Wendrix::LoadSettings();
    EXPECT_EQ(ProgramFolder, QStringLiteral("C:\\ZX6\\"));
    EXPECT_TRUE(testsupport::NoMessageShown());
    // The folder is replaced in memory only; the load does not write the file.
    EXPECT_EQ(SettingsOnDisk()[0], QStringLiteral("C:\\NULLEPART\\"));
}

TEST_F(StartupTest, AnotherCopyOfTheProgramAsksWhichOneToUse) {
    MakeFolders(QStringLiteral("C:\\AUTRE ZX\\"));
    WriteLines(QStringLiteral("C:\\AUTRE ZX\\ZX6.EXE"), {QStringLiteral("program")});
    QStringList lines = CompleteSettings();
    lines[0] = QStringLiteral("C:\\AUTRE ZX\\");
    WriteLines(SettingsPath(), lines);
    // The paths are shown in proper case, where a capital follows a blank but not a backslash:
    // "C:\AUTRE ZX\" reads "C:\autre Zx\".
    const QString question =
        QStringLiteral("Le chemin reporté dans le fichier ") + basic::ProperCase(SettingsPath()) +
        QStringLiteral(" pour l'installation de l'application est : C:\\autre Zx\\") + CR +
        QStringLiteral("alors que le fichier que vous venez de lancer est situé dans : C:\\zx6\\") + CR + CR +
        QStringLiteral(
            "Voulez vous indiquer au systéme que la version de Zexora à utiliser par défaut est bien "
            "celle que vous lancez actuellement ?");

    ui::TestScript::Answer(ui::vbNo);
    Wendrix::LoadSettings();
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
    const ui::DialogRecord box = ui::TestScript::Messages()[0];
    EXPECT_EQ(box.text, question);
    EXPECT_EQ(box.title, QStringLiteral("Conflit d'emplacement"));
    EXPECT_EQ(box.buttons, ui::vbYesNo);
    EXPECT_EQ(box.icon, ui::vbCritical);
    // The second button is No, so accepting the default keeps the folder already recorded.
    EXPECT_EQ(box.defaultButton, ui::vbDefaultButton2);
    // After No, both the global and the file go on naming the other copy, although the program
    // runs from C:\ZX6\.
    EXPECT_EQ(ProgramFolder, QStringLiteral("C:\\AUTRE ZX\\"));
    EXPECT_EQ(SettingsOnDisk()[0], QStringLiteral("C:\\AUTRE ZX\\"));

    // The file still names the other copy, so the same question comes up again and can be answered
    // the other way.
    ui::TestScript::Reset();
    ui::TestScript::Answer(ui::vbYes);
    Wendrix::LoadSettings();
    EXPECT_EQ(ProgramFolder, QStringLiteral("C:\\ZX6\\"));
    const QStringList rewritten = SettingsOnDisk();
    ASSERT_EQ(rewritten.size(), 78);
    EXPECT_EQ(rewritten[0], QStringLiteral("C:\\ZX6\\"));
}

TEST_F(StartupTest, PasswordsAreNeverWrittenInClearAndReadBack) {
    WriteLines(SettingsPath(), CompleteSettings());
    Wendrix::LoadSettings();
    // Set after the load, which would otherwise overwrite them with the values of the file.
    FirstSiteLogin = QStringLiteral("dupont");
    FirstSitePassword = QStringLiteral("s3cret-du-site");
    ProxyUserName = QStringLiteral("relais");
    ProxyPassword = QStringLiteral("mot-de-passe-relais");
    Wendrix::SaveSettings();

    const QByteArray bytes = SettingsBytes();
    // Searching the raw bytes finds a password on whichever line it might have ended up.
    EXPECT_FALSE(bytes.contains("s3cret-du-site"));
    EXPECT_FALSE(bytes.contains("mot-de-passe-relais"));
    const QStringList lines = SettingsOnDisk();
    ASSERT_EQ(lines.size(), 78);
    EXPECT_TRUE(lines[47].startsWith(Wendrix::SecretReferencePrefix));
    EXPECT_TRUE(lines[64].startsWith(Wendrix::SecretReferencePrefix));
    // The password of the second site was never changed, so its start value is written as it
    // stands, without a reference.
    EXPECT_EQ(lines[52], QStringLiteral("****************"));
    EXPECT_EQ(lines[46], QStringLiteral("dupont"));

    // Emptied first, so the values found afterwards can only have come from the load.
    FirstSitePassword.clear();
    ProxyPassword.clear();
    Wendrix::LoadSettings();
    EXPECT_EQ(FirstSitePassword, QStringLiteral("s3cret-du-site"));
    EXPECT_EQ(ProxyPassword, QStringLiteral("mot-de-passe-relais"));
    EXPECT_EQ(SecondSitePassword, QStringLiteral("****************"));
}

TEST_F(StartupTest, AFailedSaveWarnsAndLeavesTheFileAsItWas) {
    WriteLines(SettingsPath(), CompleteSettings());
    Wendrix::LoadSettings();
    const QByteArray before = SettingsBytes();
    // Changes a value that belongs in the file, so that a save which went through would not leave
    // the same bytes.
    LastVersionSeen = VersionText;
    {
        // Another program holds the file: it cannot be replaced.
        fs::FileLock held = fs::FileLock::Acquire(SettingsPath(), fs::Access::Read, fs::Share::LockReadWrite);
        ui::TestScript::Answer(ui::vbOK);
        Wendrix::SaveSettings();
    }
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
    const ui::DialogRecord box = ui::TestScript::Messages()[0];
    // Only the first four of the six digits are compared, so the last two, and the description
    // after them, may vary with the cause.
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Impossible d'écrire dans DURUDI6.INI") + CR +
                                    QStringLiteral("le disque est peut-être plein !") + CR + CR +
                                    QStringLiteral("Erreur N°0000")));
    EXPECT_EQ(box.icon, ui::vbExclamation);
    EXPECT_EQ(box.titleKind(), ui::TitleKind::Empty);
    // Read only after the inner block has ended, because the lock held there shuts out readers as
    // well.
    EXPECT_EQ(SettingsBytes(), before);
    // A failed save does not take back the change in memory; only the file keeps the old value.
    EXPECT_EQ(LastVersionSeen, VersionText);
}

TEST_F(StartupTest, RegionalFormatsGiveTheSeparatorsOrStop) {
    struct Case {
        const char* name;
        // Applied to a fresh set of French settings, so "France" needs no change and the other
        // cases state only what differs.
        std::function<void(basic::RegionalSettings&)> change;
        QString message; // empty: no stop
        QString decimal;
        QString date;
    };
    // These texts are compared whole, including where the lines break.
    const QString noThousands = QStringLiteral("Votre système ne mentionne pas de") + CR +
                                QStringLiteral("séparateur de milliers dans les nombres.") + CR +
                                QStringLiteral("Spécifiez en un avec les fonctions 'International'") + CR +
                                QStringLiteral("ou 'Paramètres régionaux' du panneau de") + CR +
                                QStringLiteral("configuration de Windows.");
    const QString badDate = QStringLiteral("Mauvais format de date ou d'heure !") + CR +
                            QStringLiteral("Dans le panneau de configuration, options régionales, placez des "
                                           "formats de dates et d'heures corrects SVP !");
    // The date separator is taken out of the short date format: yyyy-MM-dd gives a dash, while
    // ddMMyyyy has none and stops the start.
    const Case cases[] = {
        {"France", [](basic::RegionalSettings&) {}, QString(), QStringLiteral(","), QStringLiteral("/")},
        {"United States", [](basic::RegionalSettings& r) { r = basic::RegionalSettings::English(); },
         QString(), QStringLiteral("."), QStringLiteral("/")},
        {"dashed dates", [](basic::RegionalSettings& r) { r.shortDateFormat = QStringLiteral("yyyy-MM-dd"); },
         QString(), QStringLiteral(","), QStringLiteral("-")},
        {"no thousands separator",
         [](basic::RegionalSettings& r) { r.thousandsSeparator = QChar(); },
         noThousands,
         {},
         {}},
        {"dates without separator",
         [](basic::RegionalSettings& r) { r.shortDateFormat = QStringLiteral("ddMMyyyy"); },
         badDate,
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::TestScript::Reset();
        basic::RegionalSettings settings = basic::RegionalSettings::French();
        c.change(settings);
        // Has to be in place before the check runs and lasts to the end of the pass, so both
        // branches below see it.
        basic::ScopedRegional scoped(settings);
        if (c.message.isEmpty()) {
            Wendrix::CheckRegionalFormats();
            EXPECT_TRUE(testsupport::NoMessageShown());
            EXPECT_EQ(DecimalSeparator, c.decimal);
            EXPECT_EQ(DateSeparator, c.date);
            EXPECT_EQ(TimeSeparator, QStringLiteral(":"));
        } else {
            ui::TestScript::Answer(ui::vbOK);
            EXPECT_TRUE(Stops([] { Wendrix::CheckRegionalFormats(); }));
            EXPECT_TRUE(testsupport::MessageShown(c.message));
        }
    }
}

TEST_F(StartupTest, AnUnsupportedDecimalSeparatorStops) {
    basic::RegionalSettings settings = basic::RegionalSettings::French();
    // Neither the comma nor the point that the cases above accept.
    settings.decimalSeparator = QLatin1Char(';');
    basic::ScopedRegional scoped(settings);
    ui::TestScript::Answer(ui::vbOK);
    EXPECT_TRUE(Stops([] { Wendrix::CheckRegionalFormats(); }));
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
    // The message shows a number formatted with the separator in question, hence "1;02". Only its
    // start and the closing words are compared, so the digits between them are left open.
    EXPECT_TRUE(
        ui::TestScript::Messages()[0].text.startsWith(QStringLiteral("Format de nombre non supporté (1;02")));
    EXPECT_TRUE(ui::TestScript::Messages()[0].text.endsWith(
        QStringLiteral("), vérifiez vos paramètres internationaux SVP.")));
}
