#pragma once
#include <QColor>
#include <QString>
#include <vector>

namespace ui {

// A report definition: the page, the queries over the data file, filters, groups and the bands
// with their items placed in twips. It is read from a small text file of ours:
//
//   ZXREPORT 1
//   TITLE "Récapitulatif"
//   PAGE Paper=9 Orientation=Portrait Margins=1000,800,1000,800
//   QUERY Main
//     SELECT WPRIndex, WPRLabel FROM WordProc ORDER BY WPRPosOnScreen
//   END
//   FILTER Field=FreeField Position=2 Equals=P
//   GROUP Field=WPRIndex Length=2
//   BAND GroupHeader Height=300
//   TEXT X=0 Y=0 W=4000 H=300 Font="Arial" Size=10 Bold Align=Left Value="{WPRIndex}"
//   BAND Detail Height=260 CanGrow
//   TEXT X=0 W=9000 Wrap Value="{WPRLabel}"
//   RECT X=0 Y=250 W=9000 H=10 Fill Color=#000000
//
// Lines starting with ";" or "#" are comments. Values are bare words or quoted texts ("" for a
// quote). A band applies to the GROUP above it. The first QUERY drives the detail band; the
// others are looked up by name: "{Name.Field}" shows the field of their first row.
// Item values are texts with fields in braces: {Field} of the current row, {Query.Field},
// a formula given to the run ({MYFILE}), {PAGE}, {PAGES}, {COUNT} and {SUM(Field)} of the rows
// of the group (group headers and footers) or of the report (anywhere else); "{{" and "}}" are
// braces. Format= formats an item whose value is exactly one field.
// Wrap breaks an item's text into lines at blanks (and at line breaks of the text) to fit its
// width; a word wider than the item is cut. Without CanGrow its lines stop at the item's height
// (H, or down to the band's foot); a CanGrow band grows by what its tallest wrapped item needs
// beyond its box, and goes to the next page when it no longer fits on this one.
enum class ReportBandKind {
    ReportHeader,
    PageHeader,
    GroupHeader,
    Detail,
    GroupFooter,
    PageFooter,
    ReportFooter
};

struct ReportItem {
    enum class Kind { Text, Rect };
    Kind kind = Kind::Text;
    double x = 0, y = 0, width = 0, height = 0;
    QString font = QStringLiteral("Arial");
    double size = 10;
    bool bold = false, italic = false, underline = false;
    Qt::Alignment alignment = Qt::AlignLeft;
    QString value;
    QString format;
    QColor color = Qt::black;
    bool fill = false;
    bool wrap = false;
};

struct ReportBand {
    ReportBandKind kind = ReportBandKind::Detail;
    double height = 0;
    bool canGrow = false;
    int group = -1; // group headers and footers
    std::vector<ReportItem> items;
};

struct ReportGroup {
    QString field;
    int length = 0;               // group on the first `length` characters; 0 = the whole value
    int header = -1, footer = -1; // band indexes
    bool newPage = false;         // each group starts a page
};

struct ReportFilter {
    QString field;
    int position = 0; // 1-based character compared; 0 = the whole value
    QString equals;
    bool negate = false;
};

struct ReportQuery {
    QString name;
    QString sql;
};

struct ReportDefinition {
    QString title;
    int paperCode = 9;
    int orientation = 1;
    double marginLeft = 1000, marginTop = 800, marginRight = 1000, marginBottom = 800;
    std::vector<ReportQuery> queries;
    std::vector<ReportFilter> filters;
    std::vector<ReportGroup> groups;
    std::vector<ReportBand> bands;

    // The first band of a kind, -1 when none (group bands: see ReportGroup).
    int Band(ReportBandKind kind) const;
};

// Reads a definition; a text that is not one raises 20507 with the faulty line's number.
ReportDefinition ParseReportDefinition(const QString& text);

} // namespace ui
