/*
 * Turns rich text into spreadsheet text lines. A text is read into paragraphs and runs, flattened
 * to one string with a format and an alignment for each character, and cut into lines of bounded
 * length; each line then gets one font and one alignment, and TaskTextForm encodes the result. The
 * table pass must run once only, because a text already in the stored form would be taken as plain
 * text and encoded again.
 */
#include "quotefile/TaskTextConversion.h"

#include "core/Localize.h"
#include "platform/db/DBEngine.h"
#include "platform/ui/richtext/RichText.h"

using Localize::KeepLiteral;

namespace {

constexpr int kLineLength = 255;
constexpr int kSpaceLookBack = 100;

int SheetAlignment(ui::ParagraphAlignment a) {
    switch (a) {
    case ui::ParagraphAlignment::Left:
        return 2;
    case ui::ParagraphAlignment::Right:
        return 4;
    case ui::ParagraphAlignment::Center:
        return 3;
    case ui::ParagraphAlignment::Justify:
        return 6;
    }
    return 0;
}

// The document's plain text with, for every character, its format and its paragraph.
struct PlainText {
    // The three sequences have equal length, one entry per QChar. The format pointers lead into
    // the RichDocument that was flattened, so that document must outlive this value.
    QString text;
    std::vector<const ui::RichCharFormat*> formats;
    std::vector<ui::ParagraphAlignment> alignments;
};

PlainText Flatten(const ui::RichDocument& doc) {
    static const ui::RichCharFormat plain;
    PlainText out;
    for (size_t p = 0; p < doc.paragraphs.size(); ++p) {
        const ui::RichParagraph& para = doc.paragraphs[p];
        // The line feed put between two paragraphs takes the format of the run before it, or the
        // plain format when the paragraph has no runs.
        const ui::RichCharFormat* last = para.runs.empty() ? &plain : &para.runs.front().format;
        auto put = [&](QChar c, const ui::RichCharFormat* f) {
            out.text += c;
            out.formats.push_back(f);
            out.alignments.push_back(para.alignment);
        };
        for (const ui::RichRun& run : para.runs) {
            // U+2028 breaks a line inside a paragraph, so it becomes a line feed and CutLines ends
            // a line there too.
            for (QChar c : run.text)
                put(c == QChar(0x2028) ? QChar(u'\n') : c, &run.format);
            last = &run.format;
        }
        if (p + 1 < doc.paragraphs.size())
            put(QChar(u'\n'), last);
    }
    return out;
}

// [start, end] of each line, inclusive.
std::vector<std::pair<qsizetype, qsizetype>> CutLines(const QString& t) {
    std::vector<std::pair<qsizetype, qsizetype>> lines;
    const qsizetype n = t.size();
    if (n == 0) {
        // An empty text still gives one line; the end before the start makes its length 0.
        lines.emplace_back(0, -1);
        return lines;
    }
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (i == n - 1) {
            lines.emplace_back(start, i);
            break;
        }
        if (t[i] == QLatin1Char('\n')) {
            lines.emplace_back(start, i);
            start = i + 1;
        } else if (i - start + 1 >= kLineLength) {
            qsizetype end = i; // no space to break at: the line is cut at its full length
            // Take 300 characters without a line feed, the last space before position 255 being at
            // 240: i stops at 254, the search may go back as far as 154, and the lines become [0,
            // 240] and [241, 299].
            for (qsizetype j = i; j >= start && j >= i - kSpaceLookBack; --j) {
                if (t[j] == QLatin1Char(' ')) {
                    end = j;
                    break;
                }
            }
            lines.emplace_back(start, end);
            start = end + 1;
            i = end;
        }
    }
    return lines;
}

bool IsBlank(const QString& text) {
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            return false;
    return true;
}

} // namespace

namespace TaskTextConversion {

std::vector<TaskTextForm::Line> LinesOfRichText(const QString& richText) {
    const ui::RichDocument doc =
        ui::RichText::IsRtf(richText) ? ui::RichText::Read(richText) : ui::RichText::FromPlainText(richText);
    const PlainText plain = Flatten(doc);
    static const ui::RichCharFormat defaults;
    std::vector<TaskTextForm::Line> lines;
    for (const auto& [start, end] : CutLines(plain.text)) {
        TaskTextForm::Line line;
        line.text = plain.text.mid(start, end - start + 1);
        // The selection is the line without its last character; an empty one reports the format
        // at the insertion point.
        qsizetype selEnd = end - 1;
        if (selEnd < start)
            selEnd = start;
        const bool any = start < qsizetype(plain.formats.size());
        const ui::RichCharFormat& first = any ? *plain.formats[start] : defaults;
        line.hAlign = any ? SheetAlignment(plain.alignments[start]) : 2;
        line.fontName = first.font;
        line.fontSize = first.size;
        // The flags start true and are and-ed over the selection, so one character that is not
        // bold makes the line not bold. Font name and size come from the first character alone.
        // For abc and a line feed, positions 0 to 2 are tested.
        line.bold = line.italic = line.underline = line.strike = any;
        for (qsizetype k = start; any && k <= selEnd && k < qsizetype(plain.formats.size()); ++k) {
            const ui::RichCharFormat& f = *plain.formats[k];
            line.bold = line.bold && f.bold;
            line.italic = line.italic && f.italic;
            line.underline = line.underline && f.underline;
            line.strike = line.strike && f.strike;
        }
        if (!any)
            line.bold = line.italic = line.underline = line.strike = false;
        lines.push_back(line);
    }
    while (lines.size() > 1 && IsBlank(lines.back().text))
        lines.pop_back();
    return lines;
}

QString ConvertOne(const QString& storedRichText) {
    return TaskTextForm::ToStored(TaskTextForm::Encode(LinesOfRichText(storedRichText.trimmed())));
}

void ConvertAllTasks(db::Database& database, const std::function<void(int)>& progress) {
    auto rs = database.OpenRecordset(KeepLiteral(QStringLiteral("WordProc")), db::dbOpenTable);
    rs->SetIndex(KeepLiteral(QStringLiteral("ScreenIndex")));
    const QString memo = KeepLiteral(QStringLiteral("WPRDataMemo"));
    int counter = 1;
    if (rs->RecordCount() > 0)
        rs->MoveFirst();
    while (!rs->EOF_()) {
        if (progress)
            progress(counter);
        const db::Field& f = rs->Fields(memo);
        QString old;
        // A null memo is converted as an empty text, so its row also ends up with a readable
        // one-line value.
        if (!f.IsNull()) {
            const QVariant v = f.Value();
            old = v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
        }
        const QString converted = ConvertOne(old);
        // Each row is written as soon as it is converted and no transaction is opened here, so
        // undoing earlier rows after an error is up to the caller.
        rs->Edit();
        rs->Fields(memo) = converted;
        rs->Update();
        ++counter;
        rs->MoveNext();
    }
    rs->Close();
}

} // namespace TaskTextConversion
