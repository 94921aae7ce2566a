#pragma once
#include <QString>

namespace URLCalls {

// Hands a web address, a "mailto:" link or a document to the desktop's opener; whether it could
// be opened is not reported (the failure is logged).
void OpenUrl(const QString& address);
// True when the user may change the machine-wide options: every user on the 3.x and 95 families,
// else the platform's administrator test.
bool UserIsAdmin();

} // namespace URLCalls
