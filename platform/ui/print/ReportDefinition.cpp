/*
 * Turns the text of a report definition into a ReportDefinition in one pass over its lines.
 * Tokenize cuts a line into words, the first word picks the branch, and the others are read as
 * arguments and attributes. Order in the text matters: an item goes to the last band read, and a
 * group band to the last group read. Lines between QUERY and END bypass the tokenizer and are kept
 * as SQL. Errors go through Bad, which raises with a line number, so a half-read definition is
 * never returned.
 */
#include "platform/ui/print/ReportDefinition.h"

#include "platform/basic/Error.h"

#include <QStringList>
#include <utility>

namespace ui {
namespace {

constexpr int32_t kCannotRead = 20507;

// A word without "=" is kept whole in key with an empty value, so the header, TITLE, QUERY and
// BAND find their argument in words[1].key. In Height=300, key is Height and value is 300.
struct Attribute {
    QString key;
    QString value;
    bool hasValue = false;
};

// Never returns, so callers use a value right after the check that guards it, and BandKindOf can
// end on this call without a return.
[[noreturn]] void Bad(int line, const QString& why) {
    basic::Raise(kCannotRead,
                 QStringLiteral("Définition de rapport illisible, ligne %1 : %2").arg(line).arg(why));
}

// Splits "KEY a=1 b="x y" flag" into words; quoted texts keep their blanks, "" is a quote.
std::vector<Attribute> Tokenize(const QString& line, int number) {
    std::vector<Attribute> out;
    qsizetype i = 0;
    const qsizetype n = line.size();
    // Appends the quoted or bare text at i to `into` and leaves i just past it. A closing quote
    // ends the text even with no blank after it; what follows then starts a new word.
    auto readValue = [&](QString& into) {
        if (i < n && line[i] == u'"') {
            ++i;
            for (;;) {
                if (i >= n)
                    Bad(number, QStringLiteral("guillemet non fermé"));
                if (line[i] == u'"') {
                    // Two quotes in a row give one and do not close the text: "a""b" is read as
                    // a"b. The bound on i + 1 keeps the look-ahead inside the line when the quote
                    // is its last character.
                    if (i + 1 < n && line[i + 1] == u'"') {
                        into += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                into += line[i++];
            }
        } else {
            // A bare value ends only at a blank, so it may hold further "=" signs: a=b=c gives the
            // value b=c.
            while (i < n && !line[i].isSpace())
                into += line[i++];
        }
    };
    // Each pass takes at least one character, since after the blanks comes a quote, a key
    // character or "=", so the loop ends.
    while (i < n) {
        while (i < n && line[i].isSpace())
            ++i;
        if (i >= n)
            break;
        Attribute a;
        // A quoted word is not split at "=", so the title "A=B" stays one key.
        if (line[i] == u'"') {
            readValue(a.key);
        } else {
            while (i < n && !line[i].isSpace() && line[i] != u'=')
                a.key += line[i++];
            if (i < n && line[i] == u'=') {
                ++i;
                a.hasValue = true;
                readValue(a.value);
            }
        }
        out.push_back(std::move(a));
    }
    return out;
}

double Number(const Attribute& a, int line) {
    bool ok = false;
    const double v = a.value.toDouble(&ok);
    if (!ok)
        Bad(line, QStringLiteral("nombre attendu pour %1").arg(a.key));
    return v;
}

bool Is(const Attribute& a, const char* key) {
    return a.key.compare(QLatin1String(key), Qt::CaseInsensitive) == 0;
}

ReportBandKind BandKindOf(const QString& name, int line) {
    static const std::pair<const char*, ReportBandKind> kinds[] = {
        {"ReportHeader", ReportBandKind::ReportHeader}, {"PageHeader", ReportBandKind::PageHeader},
        {"GroupHeader", ReportBandKind::GroupHeader},   {"Detail", ReportBandKind::Detail},
        {"GroupFooter", ReportBandKind::GroupFooter},   {"PageFooter", ReportBandKind::PageFooter},
        {"ReportFooter", ReportBandKind::ReportFooter},
    };
    for (const auto& [text, kind] : kinds)
        if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return kind;
    Bad(line, QStringLiteral("bande inconnue %1").arg(name));
}

// Needs words[0], which the caller has already matched as TEXT or RECT. Attributes may come in any
// order, and those left out keep the defaults of ReportItem.
ReportItem ParseItem(const std::vector<Attribute>& words, int line) {
    ReportItem item;
    item.kind = Is(words[0], "RECT") ? ReportItem::Kind::Rect : ReportItem::Kind::Text;
    for (size_t k = 1; k < words.size(); ++k) {
        const Attribute& a = words[k];
        if (Is(a, "X"))
            item.x = Number(a, line);
        else if (Is(a, "Y"))
            item.y = Number(a, line);
        else if (Is(a, "W"))
            item.width = Number(a, line);
        else if (Is(a, "H"))
            item.height = Number(a, line);
        else if (Is(a, "Font"))
            item.font = a.value;
        else if (Is(a, "Size"))
            item.size = Number(a, line);
        else if (Is(a, "Bold"))
            item.bold = true;
        else if (Is(a, "Italic"))
            item.italic = true;
        else if (Is(a, "Underline"))
            item.underline = true;
        else if (Is(a, "Fill"))
            item.fill = true;
        else if (Is(a, "Wrap"))
            item.wrap = true;
        else if (Is(a, "Value"))
            item.value = a.value;
        else if (Is(a, "Format"))
            item.format = a.value;
        else if (Is(a, "Color")) {
            // QColor takes forms such as #000000 or a known colour name; other texts give an
            // invalid colour, refused here while the line number is still known.
            item.color = QColor(a.value);
            if (!item.color.isValid())
                Bad(line, QStringLiteral("couleur %1").arg(a.value));
        } else if (Is(a, "Align")) {
            if (a.value.compare(QLatin1String("Center"), Qt::CaseInsensitive) == 0)
                item.alignment = Qt::AlignHCenter;
            else if (a.value.compare(QLatin1String("Right"), Qt::CaseInsensitive) == 0)
                item.alignment = Qt::AlignRight;
            else if (a.value.compare(QLatin1String("Left"), Qt::CaseInsensitive) == 0)
                item.alignment = Qt::AlignLeft;
            else
                Bad(line, QStringLiteral("alignement %1").arg(a.value));
        } else {
            // A misspelt attribute stops the reading instead of silently leaving a default in
            // place.
            Bad(line, QStringLiteral("attribut inconnu %1").arg(a.key));
        }
    }
    return item;
}

} // namespace

int ReportDefinition::Band(ReportBandKind kind) const {
    for (size_t i = 0; i < bands.size(); ++i)
        if (bands[i].kind == kind)
            return static_cast<int>(i);
    return -1;
}

ReportDefinition ParseReportDefinition(const QString& text) {
    ReportDefinition def;
    const QStringList lines = text.split(QLatin1Char('\n'));
    bool sawHeader = false;
    // Points into def.queries, which grows only while this is null: until END each line goes to
    // the open query, so no push_back can move the vector under the pointer.
    ReportQuery* openQuery = nullptr;
    int openQueryLine = 0;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const int number = static_cast<int>(index + 1);
        QString line = lines[index];
        // Splitting at LF leaves the CR of a CR LF ending, which would otherwise get into the SQL.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        // Tested before blank and comment lines are skipped, so that a query keeps its empty lines
        // and those starting with ";" or "#".
        if (openQuery) {
            if (trimmed.compare(QLatin1String("END"), Qt::CaseInsensitive) == 0) {
                // MemoryReportData also compares trimmed texts, so the indentation and the last
                // line break do not matter there.
                openQuery->sql = openQuery->sql.trimmed();
                if (openQuery->sql.isEmpty())
                    Bad(number, QStringLiteral("requête vide"));
                openQuery = nullptr;
            } else {
                // The line break is put back so that words of neighbouring lines do not join and a
                // "--" comment in the SQL ends with its line.
                openQuery->sql += line + QLatin1Char('\n');
            }
            continue;
        }
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#')))
            continue;
        // The line is not blank here, so there is at least one word and words[0] exists.
        const std::vector<Attribute> words = Tokenize(trimmed, number);
        const Attribute& key = words[0];
        if (!sawHeader) {
            if (!Is(key, "ZXREPORT") || words.size() < 2 || words[1].key != QLatin1String("1"))
                Bad(number, QStringLiteral("en-tête ZXREPORT 1 attendu"));
            sawHeader = true;
            continue;
        }
        if (Is(key, "TITLE")) {
            // Only one word is taken, so a title with blanks must be quoted: TITLE Stock list
            // gives "Stock".
            def.title = words.size() > 1 ? words[1].key : QString();
        } else if (Is(key, "PAGE")) {
            for (size_t k = 1; k < words.size(); ++k) {
                const Attribute& a = words[k];
                if (Is(a, "Paper"))
                    def.paperCode = static_cast<int>(Number(a, number));
                else if (Is(a, "Orientation"))
                    def.orientation =
                        a.value.compare(QLatin1String("Landscape"), Qt::CaseInsensitive) == 0 ? 2 : 1;
                else if (Is(a, "Margins")) {
                    // The order is left, top, right, bottom. Blanks after the commas are accepted
                    // only in a quoted value, since a bare one ends at the first blank.
                    const QStringList parts = a.value.split(QLatin1Char(','));
                    if (parts.size() != 4)
                        Bad(number, QStringLiteral("quatre marges attendues"));
                    double m[4];
                    for (int p = 0; p < 4; ++p) {
                        bool ok = false;
                        m[p] = parts[p].trimmed().toDouble(&ok);
                        if (!ok || m[p] < 0)
                            Bad(number, QStringLiteral("marge %1").arg(parts[p]));
                    }
                    def.marginLeft = m[0];
                    def.marginTop = m[1];
                    def.marginRight = m[2];
                    def.marginBottom = m[3];
                } else {
                    Bad(number, QStringLiteral("attribut inconnu %1").arg(a.key));
                }
            }
        } else if (Is(key, "QUERY")) {
            def.queries.push_back({words.size() > 1 ? words[1].key : QStringLiteral("Main"), QString()});
            openQuery = &def.queries.back();
            openQueryLine = number;
        } else if (Is(key, "FILTER")) {
            ReportFilter filter;
            for (size_t k = 1; k < words.size(); ++k) {
                const Attribute& a = words[k];
                if (Is(a, "Field"))
                    filter.field = a.value;
                else if (Is(a, "Position"))
                    filter.position = static_cast<int>(Number(a, number));
                else if (Is(a, "Equals"))
                    filter.equals = a.value;
                else if (Is(a, "NotEquals")) {
                    // Both comparisons keep their text in equals; negate tells them apart.
                    filter.equals = a.value;
                    filter.negate = true;
                } else
                    Bad(number, QStringLiteral("attribut inconnu %1").arg(a.key));
            }
            // Checked after the loop because Field may stand anywhere among the attributes.
            if (filter.field.isEmpty())
                Bad(number, QStringLiteral("champ du filtre manquant"));
            def.filters.push_back(filter);
        } else if (Is(key, "GROUP")) {
            ReportGroup group;
            for (size_t k = 1; k < words.size(); ++k) {
                const Attribute& a = words[k];
                if (Is(a, "Field"))
                    group.field = a.value;
                else if (Is(a, "Length"))
                    group.length = static_cast<int>(Number(a, number));
                else if (Is(a, "NewPage"))
                    group.newPage = true;
                else
                    Bad(number, QStringLiteral("attribut inconnu %1").arg(a.key));
            }
            if (group.field.isEmpty())
                Bad(number, QStringLiteral("champ du groupe manquant"));
            def.groups.push_back(group);
        } else if (Is(key, "BAND")) {
            if (words.size() < 2)
                Bad(number, QStringLiteral("nom de bande manquant"));
            ReportBand band;
            band.kind = BandKindOf(words[1].key, number);
            for (size_t k = 2; k < words.size(); ++k) {
                if (Is(words[k], "Height"))
                    band.height = Number(words[k], number);
                else if (Is(words[k], "CanGrow"))
                    band.canGrow = true;
                else
                    Bad(number, QStringLiteral("attribut inconnu %1").arg(words[k].key));
            }
            // The index the band will have once appended. Groups keep indexes and not pointers,
            // since bands may move in memory as it grows.
            const int at = static_cast<int>(def.bands.size());
            if (band.kind == ReportBandKind::GroupHeader || band.kind == ReportBandKind::GroupFooter) {
                if (def.groups.empty())
                    Bad(number, QStringLiteral("bande de groupe sans GROUP"));
                // With one GROUP read so far this is 0, and a GroupHeader that is the first band
                // sets that group's header to 0. A second header for the same group takes over the
                // slot.
                band.group = static_cast<int>(def.groups.size() - 1);
                int& slot = band.kind == ReportBandKind::GroupHeader ? def.groups.back().header
                                                                     : def.groups.back().footer;
                slot = at;
            }
            def.bands.push_back(std::move(band));
        } else if (Is(key, "TEXT") || Is(key, "RECT")) {
            if (def.bands.empty())
                Bad(number, QStringLiteral("élément hors bande"));
            def.bands.back().items.push_back(ParseItem(words, number));
        } else {
            Bad(number, QStringLiteral("mot inconnu %1").arg(key.key));
        }
    }
    // Reports the line of the QUERY left open, as the end of the text would not show which one it
    // is.
    if (openQuery)
        Bad(openQueryLine, QStringLiteral("END manquant"));
    // Reached with no header when the text has only blank or comment lines, or is empty.
    if (!sawHeader)
        Bad(1, QStringLiteral("en-tête ZXREPORT 1 attendu"));
    // Left to the end because a QUERY may come after the Detail band it drives. A definition
    // without a Detail band may have no query.
    if (def.queries.empty() && def.Band(ReportBandKind::Detail) >= 0)
        Bad(static_cast<int>(lines.size()), QStringLiteral("bande Detail sans requête"));
    return def;
}

} // namespace ui
