/*
 * Verifies where the regional settings come from when LoadRegional fills the process-wide
 * basic::Regional(): registry values first, then the user's locale for those missing, with French
 * settings when no real locale is chosen. The first two tests write registry values and load
 * within this process. The last one needs a fresh start for each locale, so it runs this same
 * binary again on the disabled test, passing the expected separators through an environment
 * variable.
 */
#include "platform/basic/Regional.h"
#include "platform/winsys/Regional.h"
#include "platform/winsys/Registry.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace winsys;

TEST(Regional, TheControlPanelValuesOfTheRegistryAreTheSettingsInForce) {
    // Loading overwrites settings shared by the whole process, so the ones in force on entry are
    // held for restoring at the end of the scope.
    basic::ScopedRegional restore(basic::Regional());
    // Values left in the registry by another test would otherwise count as the user's choice.
    QFile::remove(UserRegistryPath());
    struct Case {
        const char* decimal;
        const char* thousand;
        const char* shortDate;
        int currency;
    };
    // A French user (comma and no-break space) and an English one.
    const Case cases[] = {{",", "\u00A0", "dd/MM/yyyy", 3}, {".", ",", "M/d/yyyy", 0}};
    for (const Case& c : cases) {
        WriteRegistryString(HKEY_CURRENT_USER, kInternationalKey, QStringLiteral("sDecimal"),
                            QString::fromUtf8(c.decimal));
        WriteRegistryString(HKEY_CURRENT_USER, kInternationalKey, QStringLiteral("sThousand"),
                            QString::fromUtf8(c.thousand));
        WriteRegistryString(HKEY_CURRENT_USER, kInternationalKey, QStringLiteral("sShortDate"),
                            QString::fromUtf8(c.shortDate));
        // This number is stored as a string while iDigits below is stored as a long; both must
        // load as numbers.
        WriteRegistryString(HKEY_CURRENT_USER, kInternationalKey, QStringLiteral("iCurrency"),
                            QString::number(c.currency));
        WriteRegistryString(HKEY_CURRENT_USER, kInternationalKey, QStringLiteral("sList"),
                            QStringLiteral(";"));
        WriteRegistryLong(HKEY_CURRENT_USER, kInternationalKey, QStringLiteral("iDigits"), 3);
        LoadRegional();
        const basic::RegionalSettings& r = basic::Regional();
        // The no-break space takes two bytes in UTF-8 but is a single QChar, so the text is
        // decoded before its first character is taken.
        EXPECT_EQ(r.decimalSeparator, QString::fromUtf8(c.decimal).at(0));
        EXPECT_EQ(r.thousandsSeparator, QString::fromUtf8(c.thousand).at(0));
        EXPECT_EQ(r.shortDateFormat, QString::fromUtf8(c.shortDate));
        EXPECT_EQ(r.currencyFormat, c.currency);
        EXPECT_EQ(r.listSeparator, QStringLiteral(";"));
        EXPECT_EQ(r.digits, 3);
    }
}

TEST(Regional, MissingValuesComeFromTheUsersLocale) {
    basic::ScopedRegional restore(basic::Regional());
    QFile::remove(UserRegistryPath());
    // The only value present, so the time separator must come from the registry and the others
    // from the locale.
    WriteRegistryString(HKEY_CURRENT_USER, kInternationalKey, QStringLiteral("sTime"), QStringLiteral("."));
    LoadRegional();
    const basic::RegionalSettings system = basic::RegionalSettings::OfUserLocale();
    EXPECT_EQ(basic::Regional().timeSeparator, QChar(u'.'));
    EXPECT_EQ(basic::Regional().decimalSeparator, system.decimalSeparator);
    EXPECT_EQ(basic::Regional().shortDateFormat, system.shortDateFormat);
}

// A start under the locale variables the test below gives this binary when it runs it again:
// the separators it loads are those the test expects, as code points.
TEST(Regional, DISABLED_AStartUnderTheLocaleOfItsEnvironment) {
    // A registry value would take precedence over the locale and hide what this start is meant to
    // show.
    QFile::remove(UserRegistryPath());
    LoadRegional();
    const QString loaded = QStringLiteral("%1 %2").arg(basic::Regional().decimalSeparator.unicode())
                               .arg(basic::Regional().thousandsSeparator.unicode());
    // Without the variable the expected text is empty and the comparison fails, which is why this
    // test is disabled in an ordinary run.
    EXPECT_EQ(loaded, qEnvironmentVariable("ZX6_EXPECTED_SEPARATORS"));
}

TEST(Regional, AStartWithNoLocaleChosenTakesTheFrenchSettingsAndFollowsAChosenOne) {
    struct Case {
        const char* lang; // nullptr: no variable at all
        const char* separators;
    };
    // Decimal separator first, then thousands: 44 is the comma, 46 the full stop and 160 the
    // no-break space. "C", "POSIX" and "C.UTF-8" name no country's habits and count as no choice,
    // giving the French pair "44 160", while German gives "44 46".
    const Case cases[] = {{nullptr, "44 160"},       {"C", "44 160"},           {"POSIX", "44 160"},
                          {"C.UTF-8", "44 160"},     {"de_DE.UTF-8", "44 46"}, {"en_US.UTF-8", "46 44"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang ? c.lang : "unset");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LC_ALL and the LC_ variables outrank LANG, so any inherited from the caller would mask
        // the locale under test.
        for (const char* name : {"LANG", "LANGUAGE", "LC_ALL", "LC_NUMERIC", "LC_MONETARY", "LC_TIME", "LC_MESSAGES"})
            env.remove(QString::fromLatin1(name));
        if (c.lang)
            env.insert(QStringLiteral("LANG"), QString::fromLatin1(c.lang));
        env.insert(QStringLiteral("ZX6_EXPECTED_SEPARATORS"), QString::fromLatin1(c.separators));
        QProcess child;
        // The environment has to be set before start; a running child no longer sees changes to
        // it.
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The filter alone would not run a disabled test; the first flag is needed as well.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=Regional.DISABLED_AStartUnderTheLocaleOfItsEnvironment")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString output = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        // A run whose filter matches nothing also exits with 0, so the summary line is what proves
        // that the one test really ran.
        EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test."))) << output.toStdString();
    }
}
