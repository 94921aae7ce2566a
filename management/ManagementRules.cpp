/*
 * Turns what the management boxes hold into stored values and back again. The masked date boxes
 * have two readers: ParseMaskedDateTime goes through LeadingNumber and refuses values out of
 * range, while ReadPrintedMoment goes through WholeNumber and lets days and months roll over; both
 * end in DateSerial. The contact, address and memo functions come in pairs, one joining or padding
 * and the other taking apart. No state is kept between calls except the title list.
 */
#include "management/ManagementRules.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "core/Wendrix_Management.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/DateTime.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/basic/Strings.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace ManagementRules {

namespace {

QString L(const char* text) {
    return Localize::KeepLiteral(QString::fromUtf8(text));
}

// The number a piece of a masked box begins with: leading blanks skipped, digits read up to the
// first other character; 0 without a digit.
int LeadingNumber(const QString& piece) {
    int i = 0;
    while (i < piece.size() && piece[i] == u' ')
        ++i;
    int value = 0;
    // The bound on value ends the loop at 999999 at most, so a long run of digits cannot overflow
    // the int.
    for (; i < piece.size() && piece[i].isDigit() && value < 100000; ++i)
        value = value * 10 + piece[i].digitValue();
    return value;
}

// A piece of a masked box read as a whole number, as the printout reads it; false when it is none.
bool WholeNumber(const QString& piece, int& value) {
    double d = 0;
    // The size is checked before the rounding so that the conversion to int stays in range; value
    // is left untouched when the text is refused.
    if (!basic::TryParseNumber(basic::Trim(piece), d) || std::fabs(d) > 1e6)
        return false;
    value = int(std::lround(d));
    return true;
}

QString Capitalised(const QString& word) {
    return QStringLiteral("M") + basic::LCase(basic::Mid(word, 2));
}

} // namespace

const QStringList& ContactTitles() {
    static const QStringList titles = {Localize::TranslateText(QStringLiteral("Madame")),
                                       Localize::TranslateText(QStringLiteral("Mademoiselle")),
                                       Localize::TranslateText(QStringLiteral("Mesdames")),
                                       Localize::TranslateText(QStringLiteral("Mesdemoiselles")),
                                       Localize::TranslateText(QStringLiteral("Messieurs")),
                                       Localize::TranslateText(QStringLiteral("Monsieur"))};
    return titles;
}

QString RevisionLetter(int index) {
    // The letters of the spreadsheet column of the same rank.
    return Wendrix::GetColumnLetters(index + 1);
}

Moment ParseMaskedDateTime(const QString& date, const std::optional<QString>& time, double& value) {
    if (date == kEmptyDate)
        return Moment::Empty;
    // Mid counts from 1: in "05.11.2021" the day starts at 1, the month at 4 and the year at 7. A
    // blank part reads as 0 and so fails the range test below.
    const int day = LeadingNumber(basic::Mid(date, 1, 2));
    const int month = LeadingNumber(basic::Mid(date, 4, 2));
    const int year = LeadingNumber(basic::Mid(date, 7, 4));
    if (!(day > 0 && day < 32 && month > 0 && month < 13 && year > 1995 && year < 2050))
        return Moment::Bad;
    double moment = basic::DateSerial(year, month, day);
    if (time && *time != kEmptyTime) {
        const int hour = LeadingNumber(basic::Mid(*time, 1, 2));
        const int minute = LeadingNumber(basic::Mid(*time, 4, 2));
        if (!(hour > -1 && hour < 25 && minute > -1 && minute < 61))
            return Moment::Bad;
        // A day has 1440 minutes: 06:30 adds 390 / 1440, about 0.2708, and 24:00 adds exactly one
        // day.
        moment += (hour * 60 + minute) / 1440.0;
    }
    // Written only here: after Empty or Bad the caller's value is what it was before.
    value = moment;
    return Moment::Good;
}

double ReadPrintedMoment(const QString& date, const QString& time) {
    double moment = 0;
    try {
        if (date != kEmptyDate) {
            int day = 0, month = 0, year = 0;
            if (!WholeNumber(basic::Mid(date, 1, 2), day) || !WholeNumber(basic::Mid(date, 4, 2), month) ||
                !WholeNumber(basic::Mid(date, 7, 4), year))
                return 0;
            moment = basic::DateSerial(year, month, day);
        }
        if (time != kEmptyTime) {
            int hour = 0, minute = 0;
            if (!WholeNumber(basic::Mid(time, 1, 2), hour) || !WholeNumber(basic::Mid(time, 4, 2), minute))
                return 0;
            moment += basic::TimeSerial(hour, minute, 0);
        }
    } catch (const basic::Error&) {
        return 0;
    }
    return moment;
}

QString DateText(double moment) {
    return moment == 0 ? kEmptyDate : basic::Format(moment, L("dd.mm.yyyy"));
}

QString TimeText(double moment) {
    return moment == 0 ? kEmptyTime : basic::Format(moment, L("hh:nn"));
}

std::optional<double> ParseDeclaredAmount(const QString& text) {
    const QString t = basic::Trim(text);
    if (t == QStringLiteral("-"))
        return 0.0;
    // A sign and a separator without a digit is no amount, whatever the conversion makes of it.
    if (t.startsWith(u'-') && std::none_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    double value = 0;
    // The leading 0 turns an empty box into "0", and ",5" into "0,5" where the comma is the
    // separator. A negative text goes without it, since "0-5" would be no number.
    if (!basic::TryParseNumber(t.startsWith(u'-') ? t : QStringLiteral("0") + t, value))
        return std::nullopt;
    return value;
}

QString AmountText(double amount) {
    return amount == 0 ? QString() : basic::Format(amount, L("0.00"));
}

QString RevisionAmountText(double amount) {
    // Compared after formatting, so 0.004, which rounds to zero, shows empty here while AmountText
    // shows its zeros.
    const QString text = basic::Format(amount, L("0.00"));
    return text == QStringLiteral("0") + DecimalSeparator + QStringLiteral("00") ? QString() : text;
}

Contact SplitContact(const QString& contact) {
    // InStr gives 0 without a blank, and 1 when JoinContact was given an empty title; neither
    // marks the end of a first word.
    const int blank = basic::InStr(contact, QStringLiteral(" "));
    if (blank < 2)
        return {std::nullopt, contact};
    const QString head = basic::UCase(basic::Left(contact, blank - 1));
    for (const QString& title : ContactTitles())
        if (head == basic::UCase(title))
            return {Capitalised(basic::Left(contact, blank - 1)),
                    basic::Trim(basic::Mid(contact, blank, 255))};
    return {Localize::TranslateText(QStringLiteral("Monsieur")), contact};
}

QString JoinContact(const QString& title, const QString& name) {
    return basic::Trim(title) + QStringLiteral(" ") + basic::Trim(name);
}

QString JoinAddress(const QString& street, const QString& zipCode, const QString& town) {
    // Both bars are written even around empty parts, so SplitAddress finds a bar and gives back
    // all three parts.
    const QString bar = L(" | ");
    return basic::Trim(street) + bar + basic::Trim(zipCode) + bar + basic::Trim(town);
}

Address SplitAddress(const QString& address) {
    const std::array<QString, 3> parts = Wendrix::SplitManagementAddress(address);
    if (!address.contains(u'|'))
        return {parts[0], std::nullopt, std::nullopt};
    return {parts[0], parts[1], parts[2]};
}

int FilterKey(KeyFilter filter, int keyAscii, const QString& text, int caret) {
    const auto upper = [](int k) { return k >= 'a' && k <= 'z' ? k - 32 : k; };
    switch (filter) {
    case KeyFilter::None:
        return keyAscii;
    case KeyFilter::Digits:
        return keyAscii == 8 || keyAscii == 9 || (keyAscii >= '0' && keyAscii <= '9') ? keyAscii : 0;
    case KeyFilter::Codes:
        // 45 to 57 holds the minus, the point, the slash and the digits, 65 to 122 the letters and
        // the signs between Z and a. The blank, 32, passes here but not for QuotationNumber.
        if (keyAscii <= 32 || (keyAscii >= 45 && keyAscii <= 57) || (keyAscii >= 65 && keyAscii <= 122))
            return upper(keyAscii);
        return 0;
    case KeyFilter::QuotationNumber:
        if (keyAscii < 32 || (keyAscii >= 45 && keyAscii <= 57) || (keyAscii >= 65 && keyAscii <= 122))
            return upper(keyAscii);
        return 0;
    case KeyFilter::Numeric: {
        if (keyAscii == 8 || keyAscii == 9 || (keyAscii >= '0' && keyAscii <= '9'))
            return keyAscii;
        if (keyAscii == ',' || keyAscii == '.') {
            // One separator at most: a second one is refused whether the text holds a comma, a
            // point or the regional sign. The key accepted becomes the regional sign.
            if (text.contains(u',') || text.contains(u'.') || text.contains(DecimalSeparator))
                return 0;
            return DecimalSeparator.isEmpty() ? keyAscii : DecimalSeparator.at(0).unicode();
        }
        if (keyAscii == '-')
            return caret == 0 && !text.contains(u'-') ? keyAscii : 0;
        return 0;
    }
    }
    return keyAscii;
}

QString PaddedMemo(const QString& text) {
    const int n = int(text.size());
    if (n == 0)
        return {};
    // Rounded up to whole pieces: 130 characters give (130 + 127) / 128 = 2 pieces, so 126 blanks
    // are added.
    const int pieces = (n + kMemoPiece - 1) / kMemoPiece;
    return text + QString(pieces * kMemoPiece - n, u' ');
}

QString UnpaddedMemo(const QString& stored) {
    qsizetype end = stored.size();
    while (end > 0 && stored.at(end - 1) == u' ')
        --end;
    return stored.left(end);
}

Declaration DeclarationFor(int state, int tab) {
    // State 0 is tested first, so the opening is declared from whichever tab is shown; the tab
    // counts only for the states 1 to 9998.
    if (state == 0)
        return Declaration::Opening;
    if (state >= kResultRow)
        return Declaration::None;
    if (tab == 1)
        return Declaration::Revision;
    if (tab == 2)
        return Declaration::Result;
    return Declaration::None;
}

double MomentKey(double serial) {
    return Wendrix::RoundValue(serial, 6);
}

double NextMomentKey(double key) {
    // Rounded again so that the sum is the same double MomentKey gives for that millionth, and
    // keys can be compared for equality.
    return Wendrix::RoundValue(key + 0.000001, 6);
}

} // namespace ManagementRules
