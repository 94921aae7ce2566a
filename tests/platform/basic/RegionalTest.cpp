/*
 * Checks how regional settings are derived from a QLocale, which locale stands for the user, and
 * how conversions obey the settings in force. The first two tests only build and compare
 * RegionalSettings values. The last one puts its own settings in force through ScopedRegional and
 * sees them at work in CStr, CDbl and Format. They hold until the scope object is destroyed, so
 * the conversions must run inside its block.
 */
#include "platform/basic/Regional.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/DateTime.h"
#include "platform/basic/Format.h"

#include <gtest/gtest.h>

namespace {

using namespace basic;

TEST(Regional, SettingsDerivedFromALocaleUseTheControlPanelSyntax) {
    const RegionalSettings fr = RegionalSettings::FromLocale(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(fr.decimalSeparator, QLatin1Char(','));
    // Locale data differ on which no-break space groups French digits, so more than one is
    // accepted.
    EXPECT_TRUE(fr.thousandsSeparator.isSpace() || fr.thousandsSeparator == QChar(0x202F));
    EXPECT_EQ(fr.listSeparator, QStringLiteral(";"));
    EXPECT_EQ(fr.shortDateFormat, QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(fr.longTimeFormat, QStringLiteral("HH:mm:ss"));
    EXPECT_EQ(fr.dateSeparator, QLatin1Char('/'));
    EXPECT_EQ(fr.timeSeparator, QLatin1Char(':'));
    EXPECT_EQ(fr.currencySymbol, QStringLiteral("€"));
    EXPECT_EQ(fr.currencyFormat, 3);

    const RegionalSettings us =
        RegionalSettings::FromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(us.decimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(us.thousandsSeparator, QLatin1Char(','));
    EXPECT_EQ(us.listSeparator, QStringLiteral(","));
    EXPECT_EQ(us.currencyFormat, 0);
    // Twelve-hour clock with its marker, and no time zone.
    EXPECT_TRUE(us.longTimeFormat.startsWith(QLatin1Char('h'))) << us.longTimeFormat.toStdString();
    EXPECT_TRUE(us.longTimeFormat.endsWith(QLatin1String("tt"))) << us.longTimeFormat.toStdString();
    // Month names stay French even in settings derived from the US locale. The list counts from
    // zero, so index 7 is the eighth month.
    EXPECT_EQ(us.monthNames.value(7), QStringLiteral("août"));
}

// A user who chose no locale (C, POSIX) gets the French settings; any choice made is followed.
TEST(Regional, TheUsersLocaleIsFollowedAndNoChoiceMeansFrance) {
    struct Case {
        QLocale system;
        QLocale::Language language;
        QChar decimal;
        QChar thousands;
    };
    // The two rows without a real choice expect exactly U+00A0 between thousands, where the
    // settings derived from French above may hold another space.
    const Case cases[] = {
        {QLocale::c(), QLocale::French, QLatin1Char(','), QChar(0x00A0)},
        {QLocale(QStringLiteral("POSIX")), QLocale::French, QLatin1Char(','), QChar(0x00A0)},
        {QLocale(QLocale::German, QLocale::Germany), QLocale::German, QLatin1Char(','), QLatin1Char('.')},
        {QLocale(QLocale::English, QLocale::UnitedStates), QLocale::English, QLatin1Char('.'), QLatin1Char(',')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system.name().toStdString());
        EXPECT_EQ(UserLocale(c.system).language(), c.language);
        const RegionalSettings r = RegionalSettings::OfUserLocale(c.system);
        EXPECT_EQ(r.decimalSeparator, c.decimal);
        EXPECT_EQ(r.thousandsSeparator, c.thousands);
    }
    // A French user keeps the separators of the locale.
    const QLocale fr(QLocale::French, QLocale::France);
    EXPECT_EQ(UserLocale(fr), fr);
    // Compared with FromLocale and not with a fixed character, since the separator depends on the
    // locale data.
    EXPECT_EQ(RegionalSettings::OfUserLocale(fr).thousandsSeparator, RegionalSettings::FromLocale(fr).thousandsSeparator);
    EXPECT_EQ(RegionalSettings::OfUserLocale(QLocale::c()).shortDateFormat, QStringLiteral("dd/MM/yyyy"));
}

TEST(Regional, EveryConversionFollowsTheSettingsInForceAndAScopeRestoresThem) {
    // Both English separators are swapped, so a conversion that ignored the settings in force
    // would give a visibly different result.
    RegionalSettings custom = RegionalSettings::English();
    custom.decimalSeparator = QLatin1Char(',');
    custom.thousandsSeparator = QLatin1Char('.');
    custom.monthNames.clear(); // missing names fall back on the French ones
    // The settings outside the scope are not fixed by this test, so the value to be restored is
    // read first.
    const QChar before = Regional().decimalSeparator;
    {
        ScopedRegional scope(custom);
        EXPECT_EQ(CStr(2.5), QStringLiteral("2,5"));
        EXPECT_DOUBLE_EQ(CDbl(QStringLiteral("1.234,5")), 1234.5);
        // In the pattern the comma and the dot keep their roles of grouping and decimal mark; only
        // the output takes the characters of the settings, so 1234.5 gives 1.234,50.
        EXPECT_EQ(Format(1234.5, QStringLiteral("#,##0.00")), QStringLiteral("1.234,50"));
        EXPECT_EQ(Format(DateSerial(2026, 5, 1), QStringLiteral("mmmm")), QStringLiteral("mai"));
    }
    EXPECT_EQ(Regional().decimalSeparator, before);
}

} // namespace
