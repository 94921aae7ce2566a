/*
 * Feeds RTF text and documents built by hand through RichText and compares what comes out. The
 * reading tests go from RTF to a RichDocument and look at paragraph texts, character runs and
 * paragraph settings. The writing tests start from the document that Sample() builds and send it
 * through RTF, a QTextDocument and fixed-length records, expecting it back equal. Plain text has
 * its own path: it is refused by Read but accepted by the plain-text helpers.
 */
#include "platform/ui/richtext/RichText.h"
#include "platform/basic/Error.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

using namespace ui;

// The texts of the paragraphs of a document.
QStringList Texts(const RichDocument& d) {
    QStringList out;
    for (const RichParagraph& p : d.paragraphs)
        out << p.Text();
    return out;
}

// Only the paragraph texts are compared for these samples; the next test looks at fonts, colours
// and paragraph settings.
TEST(RichTextRead, HandWrittenSamplesGiveTheirTextAndFormats) {
    struct Case {
        const char* rtf;
        QStringList texts;
    };
    const Case cases[] = {
        {R"({\rtf1\ansi\ansicpg1252 Caf\'e9 cr\'e8me\par \'c0 bient\'f4t})",
         {QStringLiteral("Café crème"), QStringLiteral("À bientôt")}},
        {R"({\rtf1\ansi\uc1 Prix \u8364? net\u-4064?})", {QStringLiteral("Prix € net") + QChar(0xF020)}},
        {R"({\rtf1 a\{b\}c\\d})", {QStringLiteral("a{b}c\\d")}},
        {R"({\rtf1{\*\generator Outil 1.0;}{\info{\title Titre}}Texte})", {QStringLiteral("Texte")}},
        {R"({\rtf1 un\line deux\tab trois\par})",
         {QStringLiteral("un") + QChar(QChar::LineSeparator) + QStringLiteral("deux\ttrois")}},
        {"{\\rtf1 x\\par\r\n\\par y}", {QStringLiteral("x"), QString(), QStringLiteral("y")}},
        {R"({\rtf1\trowd\cellx1000\cellx2000 A1\cell B1\cell\row C\par})",
         {QStringLiteral("A1\tB1"), QStringLiteral("C")}},
        {R"({\rtf1{\field{\*\fldinst HYPERLINK "x"}{\fldrslt lien}}})", {QStringLiteral("lien")}},
        {R"({\rtf1\uc2 A\u233\'65\'66B})", {QStringLiteral("AéB")}},
        {"{\\rtf1 non ferm\\'e9", {QStringLiteral("non fermé")}},
    };
    for (const Case& c : cases) {
        // Names the sample in a failure message, since all of them share the one EXPECT below.
        SCOPED_TRACE(c.rtf);
        EXPECT_EQ(Texts(RichText::Read(QString::fromLatin1(c.rtf))), c.texts);
    }
}

TEST(RichTextRead, FontsColoursAndAttributes) {
    // \fs counts half points, so \fs20 is size 10. The colour table starts with an empty entry 0,
    // which makes \cf1 red and \highlight2 blue.
    const QString rtf = QStringLiteral(
        R"({\rtf1\ansi\deff1{\fonttbl{\f0\froman Times New Roman;}{\f1\fswiss\fcharset0 Arial;}})"
        R"({\colortbl ;\red255\green0\blue0;\red0\green0\blue255;})"
        R"(\pard\qc\li720\fi-360\sb120\sa60\fs20 plain \b gras\b0  \i\ul it\ulnone al\i0 )"
        R"({\f0\fs28\cf1\strike rouge}\highlight2  fond\par)"
        R"(\pard\qr droite\par\pard\qj\page justifi\'e9})");
    const RichDocument d = RichText::Read(rtf);
    // Stops the test here if the count is wrong, because the lines below index the paragraphs
    // directly.
    ASSERT_EQ(d.paragraphs.size(), 3u);
    const RichParagraph& p = d.paragraphs[0];
    EXPECT_EQ(p.alignment, ParagraphAlignment::Center);
    EXPECT_EQ(p.leftIndent, 720);
    EXPECT_EQ(p.firstIndent, -360);
    EXPECT_EQ(p.spaceBefore, 120);
    EXPECT_EQ(p.spaceAfter, 60);
    // The runs are "plain ", "gras", a single space, "it", "al", "rouge" and " fond". The first
    // space after \b0 only ends the control word; the second one is text and forms the third run.
    ASSERT_EQ(p.runs.size(), 7u);
    EXPECT_EQ(p.runs[0].text, QStringLiteral("plain "));
    EXPECT_EQ(p.runs[0].format.font, QStringLiteral("Arial")); // \deff1
    EXPECT_EQ(p.runs[0].format.size, 10);
    EXPECT_TRUE(p.runs[1].format.bold);
    EXPECT_EQ(p.runs[1].text, QStringLiteral("gras"));
    EXPECT_FALSE(p.runs[2].format.bold);
    EXPECT_TRUE(p.runs[3].format.italic && p.runs[3].format.underline);
    EXPECT_TRUE(p.runs[4].format.italic && !p.runs[4].format.underline);
    const RichCharFormat& red = p.runs[5].format;
    EXPECT_EQ(p.runs[5].text, QStringLiteral("rouge"));
    EXPECT_EQ(red.font, QStringLiteral("Times New Roman"));
    EXPECT_EQ(red.size, 14);
    EXPECT_TRUE(red.strike);
    EXPECT_EQ(red.color, QColor(255, 0, 0));
    // The group ended: its font, colour and strike are gone again.
    EXPECT_EQ(p.runs[6].format.background, QColor(0, 0, 255));
    EXPECT_FALSE(p.runs[6].format.color.isValid());
    EXPECT_EQ(d.paragraphs[1].alignment, ParagraphAlignment::Right);
    // \page ahead of the paragraph's text becomes a flag on that paragraph, not a paragraph of its
    // own, so the count stays at three.
    EXPECT_TRUE(d.paragraphs[2].pageBreakBefore);
    EXPECT_EQ(d.paragraphs[2].alignment, ParagraphAlignment::Justify);
    EXPECT_EQ(d.paragraphs[2].Text(), QStringLiteral("justifié"));
}

TEST(RichTextRead, PlainTextIsNotRichText) {
    EXPECT_FALSE(RichText::IsRtf(QStringLiteral("Bonjour")));
    EXPECT_TRUE(RichText::IsRtf(QStringLiteral("  {\\rtf1 x}")));
    // Written out as try and catch because the error's number is checked too, which EXPECT_THROW
    // can't do.
    try {
        RichText::Read(QStringLiteral("Bonjour"));
        FAIL() << "no error";
    } catch (const basic::Error& e) {
        EXPECT_EQ(e.Number(), 380);
    }
    EXPECT_EQ(RichText::ToPlainText(QStringLiteral("Bonjour")), QStringLiteral("Bonjour"));
    // \line and \par both come out as CR LF in plain text, so the difference between them is lost
    // there.
    EXPECT_EQ(RichText::ToPlainText(QStringLiteral("{\\rtf1 a\\line b\\par c}")),
              QStringLiteral("a\r\nb\r\nc"));
}

// Gathers content that is easy to lose on the way: braces and a backslash that need escaping,
// characters outside Latin-1, a line separator and a tab inside a run, a negative first-line
// indent and a size with a half point.
RichDocument Sample() {
    RichDocument d;
    RichCharFormat plain;
    RichCharFormat loud;
    loud.font = QStringLiteral("Times New Roman");
    loud.size = 14.5;
    loud.bold = loud.italic = loud.underline = loud.strike = true;
    loud.color = QColor(200, 10, 30);
    loud.background = QColor(250, 250, 0);
    RichParagraph first;
    first.alignment = ParagraphAlignment::Center;
    first.leftIndent = 567;
    first.rightIndent = 100;
    first.firstIndent = -283;
    first.spaceBefore = 60;
    first.spaceAfter = 120;
    first.runs = {
        {QStringLiteral("Prix : 12 € {net} \\ brut"), plain},
        {QStringLiteral("Œuvre") + QChar(QChar::LineSeparator) + QStringLiteral("\tß ") + QChar(0x4E2D),
         loud}};
    // Has no runs at all; it must survive as a paragraph of its own between its two neighbours.
    RichParagraph empty;
    RichParagraph broken;
    broken.pageBreakBefore = true;
    broken.alignment = ParagraphAlignment::Justify;
    // The leading blanks must not be swallowed as the space that ends a control word.
    broken.runs = {{QStringLiteral("  après la page"), plain}};
    d.paragraphs = {first, empty, broken};
    return d;
}

TEST(RichTextWrite, OwnOutputReadsBackExactly) {
    const RichDocument d = Sample();
    const QString rtf = RichText::Write(d);
    // Seven-bit text, as the memo fields always held.
    for (QChar c : rtf)
        ASSERT_LT(c.unicode(), 128) << rtf.toStdString();
    const RichDocument back = RichText::Read(rtf);
    EXPECT_EQ(back, d) << rtf.toStdString();
    // Writing what was just read gives the same characters, so loading and saving an unedited text
    // doesn't alter it.
    EXPECT_EQ(RichText::Write(back), rtf);
    EXPECT_EQ(RichText::Write(RichDocument()),
              RichText::Write(RichText::Read(RichText::Write(RichDocument()))));
    EXPECT_TRUE(RichText::Read(RichText::Write(RichDocument())).paragraphs.empty());
}

TEST(RichTextWrite, TextDocumentKeepsTheDocument) {
    const RichDocument d = Sample();
    QTextDocument doc;
    RichText::ToTextDocument(d, doc);
    // One block for each paragraph: the line separator in the first one must not split it.
    EXPECT_EQ(doc.blockCount(), 3);
    EXPECT_EQ(RichText::FromTextDocument(doc), d);
}

TEST(RichTextWrite, PlainTextAndMemoRecords) {
    // Both CR LF and a bare LF split paragraphs; joining them again uses CR LF throughout.
    const RichDocument d = RichText::FromPlainText(QStringLiteral("un\r\ndeux\ntrois"));
    // The extra parentheses keep the commas of the braced list from being read as macro arguments.
    EXPECT_EQ(Texts(d), (QStringList{QStringLiteral("un"), QStringLiteral("deux"), QStringLiteral("trois")}));
    EXPECT_EQ(d.PlainText(), QStringLiteral("un\r\ndeux\r\ntrois"));

    const QString rtf = RichText::Write(Sample());
    const QStringList records = RichText::ToRecords(rtf, 128);
    // Rounds up to whole records: 300 characters would need (300 + 127) / 128 = 3. The last record
    // is filled to full width as well, and FromRecords has to drop that filling again.
    ASSERT_EQ(records.size(), (rtf.size() + 127) / 128);
    for (const QString& r : records)
        EXPECT_EQ(r.size(), 128);
    EXPECT_EQ(RichText::FromRecords(records), rtf);
    // What follows a NUL is not part of the text.
    EXPECT_EQ(RichText::FromRecords({QStringLiteral("{\\rtf1 a}") + QChar(0) + QStringLiteral("reste")}),
              QStringLiteral("{\\rtf1 a}"));
}

} // namespace
