#pragma once
#include "platform/basic/Clock.h"
#include <QDateTime>
#include <QString>
#include <array>
#include <vector>

class QPainter;
class QRectF;

namespace ui {

// What the fields of a page header or footer stand for on one page.
struct PageFields {
    int page = 1;                                  // &P
    int pages = 1;                                 // &N
    QDateTime now = basic::Clock::Current().Now(); // &D and &T
    QString fileName;                              // &F
};

// One run of text of a header or footer line with the style it is printed in.
struct HeaderRun {
    QString text;
    QString fontName;
    int points = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    bool operator==(const HeaderRun&) const = default;
};
using HeaderLine = std::vector<HeaderRun>;

// A header or footer split into its left, centre and right sections, fields expanded. Codes:
// &L &C &R start a section (text before any of them is centred); &B &I &U &S toggle bold,
// italic, underline, strikeout; &"Font" the font; &8 or &08 the size in points; &P &N &D &T &F
// the fields; && an ampersand; a line feed starts a new line of the section. An unknown code is
// printed as it stands.
struct HeaderLayout {
    std::array<std::vector<HeaderLine>, 3> sections; // left, centre, right

    // The plain text of a section, lines joined by "\n".
    QString Text(int section) const;
    bool IsEmpty() const;
};

HeaderLayout LayoutHeaderFooter(const QString& codes, const PageFields& fields,
                                const QString& defaultFont = QStringLiteral("Arial"), int defaultPoints = 10);

// Paints the sections inside `band` (in twips on the painter): the left section from its left
// edge, the centre section centred, the right section against its right edge; lines go down from
// the top of the band for a header, up from its bottom for a footer.
void PaintHeaderFooter(QPainter& painter, const HeaderLayout& layout, const QRectF& band, bool footer,
                       bool blackAndWhite = false);

} // namespace ui
