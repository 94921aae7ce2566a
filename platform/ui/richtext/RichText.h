#pragma once
#include <QColor>
#include <QString>
#include <QStringList>
#include <vector>

class QTextDocument;

namespace ui {

// The rich text the databases hold (article long texts, old task texts) as a document of
// paragraphs and runs, with the reader and writer of its rich-text format.
enum class ParagraphAlignment { Left, Center, Right, Justify };

struct RichCharFormat {
    QString font = QStringLiteral("Arial");
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    QColor color;      // invalid = automatic
    QColor background; // invalid = none
    bool operator==(const RichCharFormat&) const = default;
};

// Text of one run: tabs as '\t', line breaks inside the paragraph as U+2028.
struct RichRun {
    QString text;
    RichCharFormat format;
    bool operator==(const RichRun&) const = default;
};

struct RichParagraph {
    ParagraphAlignment alignment = ParagraphAlignment::Left;
    // Twips.
    int leftIndent = 0;
    int rightIndent = 0;
    int firstIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    // The paragraph starts a new page.
    bool pageBreakBefore = false;
    std::vector<RichRun> runs;

    QString Text() const;
    bool operator==(const RichParagraph&) const = default;
};

struct RichDocument {
    std::vector<RichParagraph> paragraphs;
    // Paragraphs joined by CR LF, line breaks as CR LF too.
    QString PlainText() const;
    bool operator==(const RichDocument&) const = default;
};

namespace RichText {

// The page break the editor inserts.
inline const QString PageBreakRtf = QStringLiteral("{\\rtf1\\ansi \\page }");

// True when the text is rich text (starts with "{\rtf", blanks before it allowed).
bool IsRtf(const QString& text);

// Reads rich text: paragraphs (\par, \page; table rows end a paragraph and cells become tabs),
// \line, \tab, alignment, indents and spacing, bold, italic, underline, strike, font table,
// sizes, colour table (\cf, \cb, \highlight), \'hh in Windows-1252, \uN with its fallback
// skipped, escaped \{ \} \\; unknown destinations and pictures are skipped. A text that is not
// rich text raises 380; unbalanced braces are forgiven at the end of the text.
RichDocument Read(const QString& rtf);
// Writes a document as rich text (7-bit: other characters as \'hh or \uN). Reading back what was
// written gives the same document.
QString Write(const RichDocument& document);
// The plain text of rich text (a plain text is returned as it is).
QString ToPlainText(const QString& rtfOrText);
// A plain text as a document: one paragraph per line (CR LF, CR or LF), in `format`.
RichDocument FromPlainText(const QString& text, const RichCharFormat& format = {});

// Conversions to and from the Qt text document the editor shows (indents: 15 twips a pixel).
void ToTextDocument(const RichDocument& document, QTextDocument& target);
RichDocument FromTextDocument(const QTextDocument& source);

// The memo form: records of `length` characters, the last padded with blanks; and back: records
// joined, cut at the first NUL, trimmed.
QStringList ToRecords(const QString& text, int length = 128);
QString FromRecords(const QStringList& records);

} // namespace RichText
} // namespace ui
