#pragma once
#include <QString>

// The regional settings come from the user's registry under
// HKEY_CURRENT_USER\Control Panel\International, with the value names of the control panel:
// sDecimal, sThousand, sList, sShortDate, sTimeFormat (long time), sShortTime, sDate, sTime,
// sLongDate, sCurrency, s1159, s2359 (texts) and iCurrency, iCurrDigits, iDigits (numbers, as text
// or DWORD). A value that is missing takes the user's locale's (basic::RegionalSettings::OfUserLocale:
// French when the user chose none).
namespace winsys {

inline const QString kInternationalKey = QStringLiteral("Control Panel\\International");

// Reads the values and hands the result to the language runtime (basic::SetRegional).
void LoadRegional();

} // namespace winsys
