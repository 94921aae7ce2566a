#pragma once
#include "platform/ui/print/ReportData.h"
#include "platform/ui/print/ReportDefinition.h"

#include <QMap>
#include <QSizeF>
#include <QStringList>
#include <vector>

class QPainter;

namespace ui {

// One band placed on a page: its top in twips from the drawing origin, the row it shows, the
// rows its sums cover and its height there (more than the band's own when it grew).
//
// A band grown taller than a whole page goes on in slices, one a page: `offset` is how much of
// the band the pages before showed, `height` the slice shown here, `grown` the whole band's
// height (0 when the band is not sliced). Slices end between two lines of text, never through one.
struct PlacedBand {
    int band = -1;
    double top = 0;
    int row = -1;
    int firstRow = 0;
    int lastRow = -1;
    double height = 0;
    double offset = 0;
    double grown = 0;

    bool Sliced() const { return grown > 0; }
    double FullHeight() const { return Sliced() ? grown : height; }
};

struct ReportPage {
    std::vector<PlacedBand> bands;
};

// A report ready to draw: the definition, its rows after the filters, the first row of each
// lookup query and the formulas, paginated on a page of a given size.
class ReportLayout {
public:
    ReportLayout(ReportDefinition definition, ReportRows rows);
    ~ReportLayout();
    ReportLayout(const ReportLayout&) = delete;
    ReportLayout& operator=(const ReportLayout&) = delete;

    // Lookup queries' first rows, by query name (without regard to case).
    void SetLookup(const QString& name, ReportRows rows);
    // Formulas by name (MYFILE, MYFULLPATH, MYDATETIME ...).
    void SetFormula(const QString& name, const QString& value);

    // Lays out the bands on pages of `pageSize` twips (the drawing area, margins included).
    void Paginate(QSizeF pageSize);
    int PageCount() const { return static_cast<int>(pages_.size()); }
    const std::vector<ReportPage>& Pages() const { return pages_; }
    const ReportDefinition& Definition() const { return definition_; }
    const ReportRows& Rows() const { return rows_; }

    // Draws page `index` (0-based) on a painter in twips whose origin is the drawing origin.
    void RenderPage(QPainter& painter, int index) const;
    // The text an item shows for a placed band on page `index`.
    QString ItemText(const ReportItem& item, const PlacedBand& placed, int index) const;
    // The lines a wrapped item shows there (one line for an item without Wrap), before the cut
    // at its height.
    QStringList ItemLines(const ReportItem& item, const PlacedBand& placed, int index) const;

private:
    struct Segment;
    struct ItemCache;
    QVariant Resolve(const Segment& segment, const PlacedBand& placed, int page) const;
    bool Keep(const QVariantList& row) const;
    QString GroupKey(int group, int row) const;
    const ItemCache& Cache(const PlacedBand& placed, const ReportItem& item) const;
    // The height a band takes for a row: its own, or more when it can grow.
    double Height(const PlacedBand& placed, int page) const;
    // Where a slice of a band that starts `from` twips into it and may take `room` twips ends:
    // moved up to the top of a line of text that would be cut.
    double SliceEnd(const PlacedBand& placed, int page, double from, double room) const;

    ReportDefinition definition_;
    ReportRows rows_;
    QMap<QString, ReportRows> lookups_;
    QMap<QString, QString> formulas_;
    std::vector<ReportPage> pages_;
    QSizeF pageSize_;
    std::vector<std::vector<ItemCache>> caches_;
};

// The drawing area of a definition's page, in twips.
QSizeF ReportPageSize(const ReportDefinition& definition);

} // namespace ui
