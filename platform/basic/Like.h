#pragma once
#include <QString>

namespace basic {

// The Like operator under text comparison: "?" one character, "*" any run, "#" one digit,
// "[a-z]" and "[!a-z]" lists and ranges, "[[]" "[*]" "[?]" "[#]" for the characters themselves;
// letters compare without regard to case. An unclosed "[" is error 93.
bool Like(const QString& text, const QString& pattern);

} // namespace basic
