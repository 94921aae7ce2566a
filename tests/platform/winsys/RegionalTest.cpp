#include "platform/basic/Regional.h"
#include "platform/winsys/Regional.h"
#include "platform/winsys/Registry.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace winsys;

TEST(Regional, TheControlPanelValuesOfTheRegistryAreTheSettingsInForce) {
    basic::ScopedRegional restore(basic::Regional());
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
        WriteRegistryString(HKEY_CURRENT_USER, kInternationalKey, QStringLiteral("iCurrency"),
                            QString::number(c.currency));
        WriteRegistryString(HKEY_CURRENT_USER, kInternationalKey, QStringLiteral("sList"),
                            QStringLiteral(";"));
        WriteRegistryLong(HKEY_CURRENT_USER, kInternationalKey, QStringLiteral("iDigits"), 3);
        LoadRegional();
        const basic::RegionalSettings& r = basic::Regional();
        EXPECT_EQ(r.decimalSeparator, QString::fromUtf8(c.decimal).at(0));
        EXPECT_EQ(r.thousandsSeparator, QString::fromUtf8(c.thousand).at(0));
        EXPECT_EQ(r.shortDateFormat, QString::fromUtf8(c.shortDate));
        EXPECT_EQ(r.currencyFormat, c.currency);
        EXPECT_EQ(r.listSeparator, QStringLiteral(";"));
        EXPECT_EQ(r.digits, 3);
    }
}

TEST(Regional, MissingValuesComeFromTheSystemLocale) {
    basic::ScopedRegional restore(basic::Regional());
    QFile::remove(UserRegistryPath());
    WriteRegistryString(HKEY_CURRENT_USER, kInternationalKey, QStringLiteral("sTime"), QStringLiteral("."));
    LoadRegional();
    const basic::RegionalSettings system = basic::RegionalSettings::FromLocale(QLocale::system());
    EXPECT_EQ(basic::Regional().timeSeparator, QChar(u'.'));
    EXPECT_EQ(basic::Regional().decimalSeparator, system.decimalSeparator);
    EXPECT_EQ(basic::Regional().shortDateFormat, system.shortDateFormat);
}
