/*
 * Builds the regional settings by laying the user's registry values over those of the user's
 * locale, then hands them over in one call. The helpers change their target only when a usable
 * value is found, so the locale's value must already be in place when they run.
 */
#include "platform/winsys/Regional.h"

#include "platform/basic/Regional.h"
#include "platform/winsys/Registry.h"

namespace winsys {

namespace {

// An empty value counts as missing, so it cannot blank a separator or a format.
void ReadText(const QString& name, QString& target) {
    const QString value = ReadRegistryString(HKEY_CURRENT_USER, kInternationalKey, name, target);
    if (!value.isEmpty())
        target = value;
}

// Only the first character counts: "::" gives ":".
void ReadChar(const QString& name, QChar& target) {
    QString text(target);
    ReadText(name, text);
    if (!text.isEmpty())
        target = text.at(0);
}

// The control panel stores its numbers as texts; a DWORD is accepted as well.
void ReadNumber(const QString& name, int& target) {
    // INT32_MIN marks "no DWORD". The text is tried next: " 2 " gives 2, while "2x" leaves the
    // target alone.
    constexpr int32_t missing = INT32_MIN;
    const int32_t number = ReadRegistryLong(HKEY_CURRENT_USER, kInternationalKey, name, missing);
    if (number != missing) {
        target = number;
        return;
    }
    bool ok = false;
    const int parsed = ReadRegistryString(HKEY_CURRENT_USER, kInternationalKey, name).trimmed().toInt(&ok);
    if (ok)
        target = parsed;
}

} // namespace

void LoadRegional() {
    // Starting from the locale at each call lets a value deleted from the registry fall back to
    // it.
    basic::RegionalSettings settings = basic::RegionalSettings::OfUserLocale();
    ReadChar(QStringLiteral("sDecimal"), settings.decimalSeparator);
    ReadChar(QStringLiteral("sThousand"), settings.thousandsSeparator);
    ReadText(QStringLiteral("sList"), settings.listSeparator);
    ReadText(QStringLiteral("sShortDate"), settings.shortDateFormat);
    ReadText(QStringLiteral("sLongDate"), settings.longDateFormat);
    ReadText(QStringLiteral("sTimeFormat"), settings.longTimeFormat);
    ReadText(QStringLiteral("sShortTime"), settings.shortTimeFormat);
    ReadChar(QStringLiteral("sDate"), settings.dateSeparator);
    ReadChar(QStringLiteral("sTime"), settings.timeSeparator);
    ReadText(QStringLiteral("sCurrency"), settings.currencySymbol);
    ReadText(QStringLiteral("s1159"), settings.amDesignator);
    ReadText(QStringLiteral("s2359"), settings.pmDesignator);
    ReadNumber(QStringLiteral("iCurrency"), settings.currencyFormat);
    ReadNumber(QStringLiteral("iCurrDigits"), settings.currencyDigits);
    ReadNumber(QStringLiteral("iDigits"), settings.digits);
    basic::SetRegional(settings);
}

} // namespace winsys
