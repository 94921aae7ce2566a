#pragma once
#include <QString>

namespace URLCalls {

// Addresses of the build: the product's and the maker's web sites, the support mail boxes and the
// report generator's maker.
inline const QString ProductWebSite = QStringLiteral("https://www.zexora.example");
inline const QString MakerWebSite = QStringLiteral("https://www.tollverk.example");
inline const QString MakerSupportMail = QStringLiteral("mailto:support@tollverk.example");
inline const QString SupportFirmMail = QStringLiteral("mailto:assistance@fennor.example");
inline const QString ReportMakerWebSite = QStringLiteral("https://www.brontec.example");

// Hands a web address, a "mailto:" link or a document to the desktop's opener; whether it could
// be opened is not reported (the failure is logged).
void OpenUrl(const QString& address);
// True when the user may change the machine-wide options: every user on the 3.x and 95 families,
// else the platform's administrator test.
bool UserIsAdmin();

} // namespace URLCalls
