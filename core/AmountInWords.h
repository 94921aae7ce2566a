#pragma once
#include <QString>
#include <cstdint>

namespace CommonCreateDev {

// Gender flags of AmountInWords.
inline constexpr int16_t kFeminineUnit = 1;
inline constexpr int16_t kFeminineCent = 2;

// The amount in words for printed documents, one sentence with a capital and a period, in
// "Français (Standard)" (also for a blank language), "Français (Belge)", "Français (Suisse)",
// "Deutch", "English" or "Italien" (without regard to case and surrounding blanks); "" for any
// other language; "Number to long." from 10^15 on. The plural unit word must not be empty.
QString AmountInWords(double amount, const QString& language, const QString& pluralUnit, int16_t genderFlags,
                      const QString& singularUnit, const QString& singularCent, const QString& pluralCent);

} // namespace CommonCreateDev
