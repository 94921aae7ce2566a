#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// The files that the quotation window hands to the programs outside the system: the site
// follow-up program's ZXXport1.tmp and the tender service's price text, each written by one
// routine here; the routines of the window that write them and start the programs are
// PosteReportHandOff's (PosteOutsideExports.cpp), which waits for the site program with the same
// poll as for the report generator.
namespace db {
class Database;
}

namespace PosteOutsideExports {

inline const QString SiteProgramName = QStringLiteral("ZXXport.EXE");
inline const QString SiteValuesFileName = QStringLiteral("ZXXport1.tmp");
inline const QString SiteBillFileName = QStringLiteral("ZXXport2.tmp");
inline const QString EditionsSettingsName = QStringLiteral("ZXPENNAT.INI");

// The values of ZXXport1.tmp, in the form of the report hand-over: one a line, flags 0 or -1.
struct SiteValues {
    QString quotationPath;
    int32_t sharedRoundedMinute = 0;
    int32_t hAlign = 0;
    bool wordWrap = false;
    int32_t vAlign = 0;
    int32_t orientation = 0;
    QString fontName;
    int32_t fontSize = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    int32_t color = 0;
    bool outline = false;
    bool shadow = false;
    bool compensateForcedPrices = false;
    bool minuteOriented = false;
};
// The 18 lines.
QStringList SiteValueLines(const SiteValues& v);

// One task of the quotation as the price text reads it.
struct PriceTask {
    QString index;
    int position = 0;
    QString label;
    double quantity = 0;
    double forcedSellingPrice = 0;
};
// The tasks of the quotation as the price text reads them. Raises the engine's error.
std::vector<PriceTask> ReadPriceTasks(db::Database& d);
// The header and one line per leaf task in display order, up to the first task whose index
// begins with "FF" or "ZZ"; numbers with two decimals and the regional separator.
QStringList PriceLines(std::vector<PriceTask> tasks);

// Where the price text goes: the file name of the "PENNAT_FileName" row in the quotation's
// folder, else the display path with its last three characters replaced by "TXT". Only the
// file-name part of the stored row counts, so a received quotation cannot aim elsewhere.
QString PriceTextPath(const QString& storedFileName, const QString& displayPath);

} // namespace PosteOutsideExports
