#include "platform/ui/richtext/RichText.h"

#include "platform/basic/Cp1252.h"
#include "platform/basic/Error.h"

#include <QMap>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

namespace ui {

QString RichParagraph::Text() const {
    QString text;
    for (const RichRun& run : runs)
        text += run.text;
    return text;
}

QString RichDocument::PlainText() const {
    QStringList lines;
    for (const RichParagraph& p : paragraphs) {
        QString text = p.Text();
        text.replace(QChar(QChar::LineSeparator), QStringLiteral("\r\n"));
        lines.append(text);
    }
    return lines.join(QStringLiteral("\r\n"));
}

namespace RichText {
namespace {

// Decides where characters go: into the document, into a font name, into the colour table, where
// only ';' has a meaning, or nowhere.
enum class Destination { Text, FontTable, ColorTable, Skip };

struct ParagraphState {
    ParagraphAlignment alignment = ParagraphAlignment::Left;
    int leftIndent = 0, rightIndent = 0, firstIndent = 0, spaceBefore = 0, spaceAfter = 0;
};

struct State {
    Destination destination = Destination::Text;
    int font = -1; // -1: the default font
    // The size in force until an \fs, and the one \plain returns to. It is not the 10 points of a
    // default RichCharFormat, so text without \fs reads as 12 points.
    double size = 12;
    bool bold = false, italic = false, underline = false, strike = false;
    int color = 0, background = 0;
    int unicodeSkip = 1;
    ParagraphState paragraph;
    bool starred = false; // "\*" seen: the group is skipped unless it is one we know
};

// Destinations whose text is not part of the document.
bool IsSkippedDestination(const QString& word) {
    // Words are matched exactly. A group that starts with a word missing here, and that has no \*
    // mark, gets its text read as document text.
    static const QStringList words = {
        QStringLiteral("stylesheet"),
        QStringLiteral("info"),
        QStringLiteral("pict"),
        QStringLiteral("object"),
        QStringLiteral("header"),
        QStringLiteral("headerl"),
        QStringLiteral("headerr"),
        QStringLiteral("headerf"),
        QStringLiteral("footer"),
        QStringLiteral("footerl"),
        QStringLiteral("footerr"),
        QStringLiteral("footerf"),
        QStringLiteral("footnote"),
        QStringLiteral("fldinst"),
        QStringLiteral("themedata"),
        QStringLiteral("colorschememapping"),
        QStringLiteral("latentstyles"),
        QStringLiteral("datastore"),
        QStringLiteral("xmlnstbl"),
        QStringLiteral("listtable"),
        QStringLiteral("listoverridetable"),
        QStringLiteral("rsidtbl"),
        QStringLiteral("generator"),
        QStringLiteral("filetbl"),
        QStringLiteral("revtbl"),
        QStringLiteral("pntext"),
        QStringLiteral("pntxta"),
        QStringLiteral("pntxtb"),
        QStringLiteral("nonshppict"),
        QStringLiteral("shp"),
        QStringLiteral("bkmkstart"),
        QStringLiteral("bkmkend"),
        QStringLiteral("falt"),
        QStringLiteral("panose"),
        QStringLiteral("author"),
        QStringLiteral("operator"),
        QStringLiteral("title"),
        QStringLiteral("comment"),
        QStringLiteral("annotation"),
        QStringLiteral("atnid"),
        QStringLiteral("atnauthor"),
        QStringLiteral("template"),
    };
    return words.contains(word);
}

// Parses one string in a single pass. An instance serves for one Run, which moves the document out
// and does not reset the position or the tables. The text is held by reference, so the string must
// outlive the reader; Read meets this by using both within one expression.
class Reader {
public:
    explicit Reader(const QString& text) : s_(text) {}

    RichDocument Run() {
        // IsRtf accepts only blanks ahead of its brace, so the first brace found is the one that
        // opens the document.
        const qsizetype start = s_.indexOf(u'{');
        if (start < 0 || !IsRtf(s_))
            basic::Raise(basic::err::InvalidPropertyValue, QStringLiteral("Texte enrichi non reconnu"));
        i_ = start;
        while (i_ < s_.size()) {
            const QChar c = s_[i_];
            if (c == u'{') {
                ++i_;
                // The group starts with a copy of the outer state, so a group nested in a skipped
                // one is skipped as well. Only the \* mark is cleared, since it concerns just the
                // group it stands in.
                stack_.push_back(state_);
                state_.starred = false;
            } else if (c == u'}') {
                ++i_;
                if (stack_.empty())
                    break;
                // Closing the outermost group restores the defaults, so its own state is kept for
                // a last paragraph without \par: {\rtf1\qc Hi} gives one centred paragraph.
                // Reading stops there, and text after that brace is ignored.
                if (stack_.size() == 1)
                    last_ = state_;
                state_ = stack_.back();
                stack_.pop_back();
                skipFallback_ = 0;
                if (stack_.empty())
                    break;
            } else if (c == u'\\') {
                ControlWord();
            } else if (c == u'\r' || c == u'\n') {
                // Bare line ends only wrap the source. They add no text and do not use up the
                // fallback count.
                ++i_;
            } else {
                ++i_;
                Char(c);
            }
        }
        if (!stack_.empty())
            last_ = state_;
        // What follows the last paragraph mark is a paragraph when it holds anything.
        if (!paragraph_.runs.empty() || paragraph_.pageBreakBefore)
            EndParagraph(last_.paragraph, false);
        return std::move(document_);
    }

private:
    void Char(QChar c) {
        if (skipFallback_ > 0) {
            --skipFallback_;
            return;
        }
        switch (state_.destination) {
        case Destination::Skip:
            return;
        case Destination::FontTable:
            if (c == u';') {
                fonts_.insert(fontNumber_, fontName_.trimmed());
                fontName_.clear();
            } else {
                fontName_ += c;
            }
            return;
        case Destination::ColorTable:
            if (c == u';') {
                // Each ';' closes an entry, whose position in the list is the number \cf refers
                // to. An entry without components stays an invalid colour, which means automatic,
                // while \red0\green0\blue0; is a real black because those words set colorSet_.
                colors_.append(colorSet_ ? QColor(red_, green_, blue_) : QColor());
                red_ = green_ = blue_ = 0;
                colorSet_ = false;
            }
            return;
        case Destination::Text:
            Append(QString(c));
            return;
        }
    }

    // Resolves the state's numbers against the tables at the moment text is added, so the tables
    // must come before the text that uses them. An unknown font number falls back to the \deff
    // font and then to Arial; a colour number outside the table gives an invalid colour.
    RichCharFormat Format() const {
        RichCharFormat f;
        const int font = state_.font >= 0 ? state_.font : defaultFont_;
        f.font = fonts_.value(font, fonts_.value(defaultFont_, QStringLiteral("Arial")));
        f.size = state_.size;
        f.bold = state_.bold;
        f.italic = state_.italic;
        f.underline = state_.underline;
        f.strike = state_.strike;
        f.color = colors_.value(state_.color);
        f.background = colors_.value(state_.background);
        return f;
    }

    void Append(const QString& text) {
        if (state_.destination != Destination::Text)
            return;
        const RichCharFormat f = Format();
        if (!paragraph_.runs.empty() && paragraph_.runs.back().format == f)
            paragraph_.runs.back().text += text;
        else
            paragraph_.runs.push_back({text, f});
    }

    // Paragraph settings are copied only here, so those in force at the closing mark apply to the
    // whole paragraph, even when they were set after its first words. The page break goes to the
    // fresh paragraph, as it concerns the one that follows.
    void EndParagraph(const ParagraphState& p, bool pageBreakAfter) {
        paragraph_.alignment = p.alignment;
        paragraph_.leftIndent = p.leftIndent;
        paragraph_.rightIndent = p.rightIndent;
        paragraph_.firstIndent = p.firstIndent;
        paragraph_.spaceBefore = p.spaceBefore;
        paragraph_.spaceAfter = p.spaceAfter;
        document_.paragraphs.push_back(std::move(paragraph_));
        paragraph_ = RichParagraph();
        paragraph_.runs.clear();
        paragraph_.pageBreakBefore = pageBreakAfter;
    }

    void ControlWord() {
        ++i_; // the backslash
        if (i_ >= s_.size())
            return;
        const QChar c = s_[i_];
        if (!c.isLetter()) {
            ++i_;
            Symbol(c);
            return;
        }
        const qsizetype wordStart = i_;
        while (i_ < s_.size() && s_[i_].isLetter() && s_[i_].unicode() < 128)
            ++i_;
        const QString word = s_.mid(wordStart, i_ - wordStart);
        bool hasParam = false;
        int param = 0;
        const qsizetype numStart = i_;
        if (i_ < s_.size() && (s_[i_] == u'-' || s_[i_].isDigit())) {
            ++i_;
            while (i_ < s_.size() && s_[i_].isDigit())
                ++i_;
            bool ok = false;
            // For \li-360 the word is "li" and the parameter -360. A lone minus, or a number too
            // large for an int, counts as no parameter and leaves param at 0.
            param = s_.mid(numStart, i_ - numStart).toInt(&ok);
            hasParam = ok;
        }
        // One blank after a control word is its delimiter and not text; a second blank is kept as
        // text.
        if (i_ < s_.size() && s_[i_] == u' ')
            ++i_;
        // Inside a fallback, a whole control word with its number counts as one character and has
        // no effect.
        if (skipFallback_ > 0 && word != QLatin1String("bin")) {
            --skipFallback_;
            return;
        }
        Word(word, hasParam, param);
    }

    void Symbol(QChar c) {
        switch (c.unicode()) {
        case '\\':
        case '{':
        case '}':
            // Goes through Char and not Append, so that an escaped character counts towards a
            // fallback and can be part of a font name.
            Char(c);
            return;
        case '\'': {
            bool ok = false;
            // Two hex digits give one byte: \'e9 is 0xE9, an e with acute accent. The position
            // moves past both digits before the checks, so an invalid pair is dropped whole and,
            // within a fallback, the escape counts as one character.
            const int byte = s_.mid(i_, 2).toInt(&ok, 16);
            i_ += 2;
            if (!ok)
                return;
            if (skipFallback_ > 0) {
                --skipFallback_;
                return;
            }
            const QString decoded = basic::FromCp1252(QByteArray(1, static_cast<char>(byte)));
            // Append discards text outside the document, so a font name has to be extended here.
            if (state_.destination == Destination::FontTable)
                fontName_ += decoded;
            else
                Append(decoded);
            return;
        }
        case '*':
            state_.starred = true;
            return;
        case '~':
            Char(QChar(0x00A0));
            return;
        case '_':
            Char(QChar(0x2011));
            return;
        case '\r':
        case '\n':
            // A backslash at the end of a line means the same as \par. With CR LF the CR ends the
            // paragraph, and Run then drops the LF.
            Word(QStringLiteral("par"), false, 0);
            return;
        default:
            return; // "\-" optional hyphen and the like
        }
    }

    // The order of the tests matters. Words that open a destination come first, then those read
    // inside a table or a skipped group, and formatting comes last. Within the font table \f
    // therefore numbers the entry and leaves the current font of the text alone.
    void Word(const QString& w, bool hasParam, int param) {
        // Toggle words switch on without a number or with a nonzero one: \b and \b1 start bold,
        // \b0 ends it.
        const bool on = !hasParam || param != 0;
        if (w == QLatin1String("fonttbl")) {
            state_.destination = Destination::FontTable;
        } else if (w == QLatin1String("colortbl")) {
            state_.destination = Destination::ColorTable;
        } else if (IsSkippedDestination(w) || (state_.starred && state_.destination != Destination::Skip &&
                                               w != QLatin1String("fldrslt"))) {
            // Reached for a listed word, or for a word in a group marked \*. The font and colour
            // tables were handled above and \fldrslt is exempt, so those are read even with the
            // mark. The setting ends when the closing brace restores the outer state.
            state_.destination = Destination::Skip;
        } else if (state_.destination == Destination::FontTable) {
            if (w == QLatin1String("f"))
                fontNumber_ = param;
        } else if (state_.destination == Destination::ColorTable) {
            if (w == QLatin1String("red"))
                red_ = param, colorSet_ = true;
            else if (w == QLatin1String("green"))
                green_ = param, colorSet_ = true;
            else if (w == QLatin1String("blue"))
                blue_ = param, colorSet_ = true;
        } else if (state_.destination == Destination::Skip) {
            return;
        } else if (w == QLatin1String("par")) {
            EndParagraph(state_.paragraph, false);
        } else if (w == QLatin1String("page")) {
            // A break in front of a paragraph's text belongs to that paragraph; after text it
            // ends the paragraph and the next one starts the page.
            if (paragraph_.runs.empty())
                paragraph_.pageBreakBefore = true;
            else
                EndParagraph(state_.paragraph, true);
        } else if (w == QLatin1String("row")) {
            // Each cell added a tab behind its text, so the last one is surplus: "A\cell
            // B\cell\row" becomes A, tab, B. If that tab was a run of its own, the emptied run is
            // removed so that no run without text is stored.
            if (!paragraph_.runs.empty() && paragraph_.runs.back().text.endsWith(u'\t'))
                paragraph_.runs.back().text.chop(1);
            if (!paragraph_.runs.empty() && paragraph_.runs.back().text.isEmpty())
                paragraph_.runs.pop_back();
            EndParagraph(state_.paragraph, false);
        } else if (w == QLatin1String("cell") || w == QLatin1String("nestcell") ||
                   w == QLatin1String("tab")) {
            Append(QStringLiteral("\t"));
        } else if (w == QLatin1String("line")) {
            Append(QString(QChar(QChar::LineSeparator)));
        } else if (w == QLatin1String("u")) {
            // The number is a signed 16-bit value, so codes above 32767 arrive negative: -1279 +
            // 65536 = 64257, which is U+FB01. The fallback after it is skipped by the count in
            // force in this group.
            Append(QString(QChar(static_cast<char16_t>(param < 0 ? param + 65536 : param))));
            skipFallback_ = state_.unicodeSkip;
        } else if (w == QLatin1String("uc")) {
            state_.unicodeSkip = std::max(0, param);
        } else if (w == QLatin1String("deff")) {
            defaultFont_ = param;
        } else if (w == QLatin1String("pard")) {
            state_.paragraph = ParagraphState();
        } else if (w == QLatin1String("plain")) {
            state_.font = -1;
            state_.size = 12;
            state_.bold = state_.italic = state_.underline = state_.strike = false;
            state_.color = state_.background = 0;
        } else if (w == QLatin1String("b")) {
            state_.bold = on;
        } else if (w == QLatin1String("i")) {
            state_.italic = on;
        } else if (w == QLatin1String("ul") || w == QLatin1String("ulw") || w == QLatin1String("uld") ||
                   w == QLatin1String("uldb")) {
            state_.underline = on;
        } else if (w == QLatin1String("ulnone")) {
            state_.underline = false;
        } else if (w == QLatin1String("strike")) {
            state_.strike = on;
        } else if (w == QLatin1String("f")) {
            state_.font = param;
        } else if (w == QLatin1String("fs")) {
            // \fs counts half points, so \fs21 is 10.5 points. Zero, a negative or a missing
            // number leaves the size unchanged.
            if (param > 0)
                state_.size = param / 2.0;
        } else if (w == QLatin1String("cf")) {
            state_.color = param;
        } else if (w == QLatin1String("cb") || w == QLatin1String("highlight")) {
            state_.background = param;
        } else if (w == QLatin1String("ql")) {
            state_.paragraph.alignment = ParagraphAlignment::Left;
        } else if (w == QLatin1String("qc")) {
            state_.paragraph.alignment = ParagraphAlignment::Center;
        } else if (w == QLatin1String("qr")) {
            state_.paragraph.alignment = ParagraphAlignment::Right;
        } else if (w == QLatin1String("qj")) {
            state_.paragraph.alignment = ParagraphAlignment::Justify;
        } else if (w == QLatin1String("li")) {
            state_.paragraph.leftIndent = param;
        } else if (w == QLatin1String("ri")) {
            state_.paragraph.rightIndent = param;
        } else if (w == QLatin1String("fi")) {
            state_.paragraph.firstIndent = param;
        } else if (w == QLatin1String("sb")) {
            state_.paragraph.spaceBefore = param;
        } else if (w == QLatin1String("sa")) {
            state_.paragraph.spaceAfter = param;
        } else if (w == QLatin1String("emdash")) {
            Append(QString(QChar(0x2014)));
        } else if (w == QLatin1String("endash")) {
            Append(QString(QChar(0x2013)));
        } else if (w == QLatin1String("bullet")) {
            Append(QString(QChar(0x2022)));
        } else if (w == QLatin1String("lquote")) {
            Append(QString(QChar(0x2018)));
        } else if (w == QLatin1String("rquote")) {
            Append(QString(QChar(0x2019)));
        } else if (w == QLatin1String("ldblquote")) {
            Append(QString(QChar(0x201C)));
        } else if (w == QLatin1String("rdblquote")) {
            Append(QString(QChar(0x201D)));
        }
        // Other words (\rtf, \ansi, \ansicpg, \trowd, \intbl, \viewkind ...) change nothing we keep.
    }

    const QString& s_;
    qsizetype i_ = 0;
    State state_;
    // The state at the end of the outermost group, or at the end of the text when braces are left
    // open; it supplies the settings of a paragraph that no mark closed.
    State last_;
    std::vector<State> stack_;
    int skipFallback_ = 0;
    int defaultFont_ = 0;
    QMap<int, QString> fonts_;
    int fontNumber_ = 0;
    QString fontName_;
    QList<QColor> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorSet_ = false;
    RichParagraph paragraph_;
    RichDocument document_;
};

// Turns text into 7-bit RTF that Symbol and Word read back. Tests run from the special characters
// to the general case, so a backslash or brace is escaped before the printable range would let it
// through.
QString EscapeText(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += u'\\';
            out += c;
        } else if (u == '\t') {
            // The blank is the delimiter that ControlWord consumes, so it does not come back as
            // text.
            out += QLatin1String("\\tab ");
        } else if (u == QChar::LineSeparator) {
            out += QLatin1String("\\line ");
        } else if (u >= 0x20 && u < 0x7F) {
            out += c;
        } else if (u < 0x20) {
            // Other control characters are dropped, CR and LF among them. A line break inside a
            // run therefore has to be U+2028 to be written.
            continue;
        } else if (basic::FitsCp1252(QString(c))) {
            out += QStringLiteral("\\'%1").arg(static_cast<uint8_t>(basic::ToCp1252(QString(c)).at(0)), 2, 16,
                                               QLatin1Char('0'));
        } else {
            out +=
                QStringLiteral("\\u%1?").arg(u > 32767 ? static_cast<int>(u) - 65536 : static_cast<int>(u));
        }
    }
    return out;
}

} // namespace

bool IsRtf(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return text.mid(i, 5) == QLatin1String("{\\rtf");
}

RichDocument Read(const QString& rtf) {
    return Reader(rtf).Run();
}

QString Write(const RichDocument& document) {
    // Fonts and colours are listed in order of first use without duplicates, and the position in
    // the list becomes the number in the text. Invalid colours are left out, as they are expressed
    // by writing no colour word.
    QStringList fonts;
    QList<QColor> colors;
    for (const RichParagraph& p : document.paragraphs)
        for (const RichRun& r : p.runs) {
            if (!fonts.contains(r.format.font))
                fonts.append(r.format.font);
            for (const QColor& c : {r.format.color, r.format.background})
                if (c.isValid() && !colors.contains(c))
                    colors.append(c);
        }
    // \deff0 refers to font 0, so the table needs an entry even when the document has no runs.
    if (fonts.isEmpty())
        fonts.append(RichCharFormat().font);

    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl");
    for (qsizetype f = 0; f < fonts.size(); ++f)
        out += QStringLiteral("{\\f%1\\fnil\\fcharset0 %2;}").arg(f).arg(EscapeText(fonts[f]));
    // The lone ';' is entry 0, the automatic colour. This is why the runs below write a colour's
    // position plus one.
    out += QStringLiteral("}\r\n{\\colortbl ;");
    for (const QColor& c : colors)
        out += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red()).arg(c.green()).arg(c.blue());
    out += QStringLiteral("}\r\n");

    const auto& ps = document.paragraphs;
    for (size_t i = 0; i < ps.size(); ++i) {
        const RichParagraph& p = ps[i];
        // \pard returns alignment, indents and spacing to their defaults, so left alignment and
        // zero measures need no word and nothing carries over from the previous paragraph.
        out += QLatin1String("\\pard");
        switch (p.alignment) {
        case ParagraphAlignment::Left:
            break;
        case ParagraphAlignment::Center:
            out += QLatin1String("\\qc");
            break;
        case ParagraphAlignment::Right:
            out += QLatin1String("\\qr");
            break;
        case ParagraphAlignment::Justify:
            out += QLatin1String("\\qj");
            break;
        }
        const std::pair<const char*, int> measures[] = {{"li", p.leftIndent},
                                                        {"ri", p.rightIndent},
                                                        {"fi", p.firstIndent},
                                                        {"sb", p.spaceBefore},
                                                        {"sa", p.spaceAfter}};
        for (const auto& [word, value] : measures)
            if (value != 0)
                out += QStringLiteral("\\%1%2").arg(QLatin1String(word)).arg(value);
        // Must stand ahead of the runs: the reader takes \page as a break before this paragraph
        // only while the paragraph has no text yet.
        if (p.pageBreakBefore)
            out += QLatin1String("\\page");
        for (const RichRun& r : p.runs) {
            if (r.text.isEmpty())
                continue;
            const RichCharFormat& f = r.format;
            // \plain clears what the previous run switched on, so only the attributes that are set
            // need a word. The size goes out rounded to half points: 10.5 becomes \fs21.
            out +=
                QStringLiteral("\\plain\\f%1\\fs%2").arg(fonts.indexOf(f.font)).arg(std::lround(f.size * 2));
            if (f.bold)
                out += QLatin1String("\\b");
            if (f.italic)
                out += QLatin1String("\\i");
            if (f.underline)
                out += QLatin1String("\\ul");
            if (f.strike)
                out += QLatin1String("\\strike");
            if (f.color.isValid())
                out += QStringLiteral("\\cf%1").arg(colors.indexOf(f.color) + 1);
            if (f.background.isValid())
                out += QStringLiteral("\\highlight%1").arg(colors.indexOf(f.background) + 1);
            // Ends the last control word. Without the blank, a run "12" after \fs20 would be read
            // as \fs2012.
            out += u' ';
            out += EscapeText(r.text);
        }
        out += QLatin1String("\\par\r\n");
    }
    out += u'}';
    return out;
}

QString ToPlainText(const QString& rtfOrText) {
    if (!IsRtf(rtfOrText))
        return rtfOrText;
    return Read(rtfOrText).PlainText();
}

RichDocument FromPlainText(const QString& text, const RichCharFormat& format) {
    RichDocument document;
    if (text.isEmpty())
        return document;
    // CR LF is the first alternative, so the pair counts as one break and not as two with an empty
    // line between them.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    for (const QString& line : text.split(breaks)) {
        RichParagraph p;
        // An empty line becomes a paragraph without runs, the same form the reader gives to a bare
        // \par. "a" followed by a line break thus yields two paragraphs, the second empty.
        if (!line.isEmpty())
            p.runs.push_back({line, format});
        document.paragraphs.push_back(std::move(p));
    }
    return document;
}

// Replaces the whole content of the target. Paragraph measures are divided by 15 to get pixels, so
// 720 twips become 48; FromTextDocument multiplies by the same factor, and the two must stay
// equal.
void ToTextDocument(const RichDocument& document, QTextDocument& target) {
    target.clear();
    QTextCursor cursor(&target);
    cursor.beginEditBlock();
    for (size_t i = 0; i < document.paragraphs.size(); ++i) {
        const RichParagraph& p = document.paragraphs[i];
        QTextBlockFormat block;
        switch (p.alignment) {
        case ParagraphAlignment::Left:
            block.setAlignment(Qt::AlignLeft);
            break;
        case ParagraphAlignment::Center:
            block.setAlignment(Qt::AlignHCenter);
            break;
        case ParagraphAlignment::Right:
            block.setAlignment(Qt::AlignRight);
            break;
        case ParagraphAlignment::Justify:
            block.setAlignment(Qt::AlignJustify);
            break;
        }
        block.setLeftMargin(p.leftIndent / 15.0);
        block.setRightMargin(p.rightIndent / 15.0);
        block.setTextIndent(p.firstIndent / 15.0);
        block.setTopMargin(p.spaceBefore / 15.0);
        block.setBottomMargin(p.spaceAfter / 15.0);
        if (p.pageBreakBefore)
            block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        // A cleared QTextDocument still holds one empty block. The first paragraph takes it over;
        // inserting a block for it too would leave a blank paragraph on top.
        if (i == 0)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block);
        for (const RichRun& r : p.runs) {
            QTextCharFormat f;
            f.setFontFamilies({r.format.font});
            f.setFontPointSize(r.format.size);
            f.setFontWeight(r.format.bold ? QFont::Bold : QFont::Normal);
            f.setFontItalic(r.format.italic);
            f.setFontUnderline(r.format.underline);
            f.setFontStrikeOut(r.format.strike);
            // An invalid colour sets no brush at all. FromTextDocument tests for the brush
            // property, so automatic stays distinct from an explicit black.
            if (r.format.color.isValid())
                f.setForeground(r.format.color);
            if (r.format.background.isValid())
                f.setBackground(r.format.background);
            cursor.insertText(r.text, f);
        }
        // insertBlock hands the cursor's current character format to the new block, so without the
        // reset an empty paragraph after a bold run would start bold.
        if (p.runs.empty()) {
            // An empty paragraph keeps the look of what follows when the user types into it.
            cursor.setBlockCharFormat(QTextCharFormat());
        }
    }
    cursor.endEditBlock();
}

RichDocument FromTextDocument(const QTextDocument& source) {
    RichDocument document;
    // A QTextDocument has at least one block, so without this test an empty one would give a
    // document with one empty paragraph instead of none.
    if (source.isEmpty())
        return document;
    // pointSizeF is -1 for a font whose size was set in pixels; 10 points are used then.
    const double defaultSize = source.defaultFont().pointSizeF() > 0 ? source.defaultFont().pointSizeF() : 10;
    for (QTextBlock block = source.begin(); block.isValid(); block = block.next()) {
        RichParagraph p;
        const QTextBlockFormat bf = block.blockFormat();
        const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
        // With the mask only the horizontal flags are tested, so a vertical flag has no influence.
        // A block with no horizontal flag counts as left-aligned.
        p.alignment = a & Qt::AlignHCenter   ? ParagraphAlignment::Center
                      : a & Qt::AlignRight   ? ParagraphAlignment::Right
                      : a & Qt::AlignJustify ? ParagraphAlignment::Justify
                                             : ParagraphAlignment::Left;
        // Rounded and not truncated: 100 twips were stored as 6.666... pixels, and the product
        // with 15 may fall just below 100.
        p.leftIndent = static_cast<int>(std::lround(bf.leftMargin() * 15));
        p.rightIndent = static_cast<int>(std::lround(bf.rightMargin() * 15));
        p.firstIndent = static_cast<int>(std::lround(bf.textIndent() * 15));
        p.spaceBefore = static_cast<int>(std::lround(bf.topMargin() * 15));
        p.spaceAfter = static_cast<int>(std::lround(bf.bottomMargin() * 15));
        p.pageBreakBefore = bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.text().isEmpty())
                continue;
            const QTextCharFormat f = fragment.charFormat();
            RichCharFormat rf;
            const QStringList families = f.fontFamilies().toStringList();
            // Font and size fall back to the document's defaults, because a fragment only carries
            // the properties that were set on it.
            rf.font = !families.isEmpty() ? families.front() : source.defaultFont().family();
            rf.size = f.fontPointSize() > 0 ? f.fontPointSize() : defaultSize;
            // Only bold or not bold is kept, so a weight from DemiBold upwards counts as bold and
            // a lighter one as normal.
            rf.bold = f.fontWeight() >= QFont::DemiBold;
            rf.italic = f.fontItalic();
            rf.underline = f.fontUnderline();
            rf.strike = f.fontStrikeOut();
            if (f.hasProperty(QTextFormat::ForegroundBrush))
                rf.color = f.foreground().color();
            if (f.hasProperty(QTextFormat::BackgroundBrush))
                rf.background = f.background().color();
            // Qt splits fragments at any difference of format, including properties that are not
            // kept here. Such neighbours compare equal after the conversion and are joined into
            // one run.
            QString text = fragment.text();
            // Qt keeps a typed Shift+Enter as U+2028 already; a paragraph separator never sits inside
            // a block.
            if (!p.runs.empty() && p.runs.back().format == rf)
                p.runs.back().text += text;
            else
                p.runs.push_back({text, rf});
        }
        document.paragraphs.push_back(std::move(p));
    }
    return document;
}

// With length 128, a text of 300 characters gives records starting at 0, 128 and 256; the last
// holds 44 characters and 84 blanks. An empty text gives no records, and a length of zero or less
// is turned away because the loop would not advance.
QStringList ToRecords(const QString& text, int length) {
    QStringList records;
    if (length <= 0)
        return records;
    for (qsizetype at = 0; at < text.size(); at += length)
        records.append(text.mid(at, length).leftJustified(length, u' '));
    return records;
}

QString FromRecords(const QStringList& records) {
    QString text = records.join(QString());
    // The cut comes before the trim, so blanks in front of the NUL are removed too. Trimming also
    // strips leading blanks and any trailing ones the text had itself, not just the padding.
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text.trimmed();
}

} // namespace RichText
} // namespace ui
