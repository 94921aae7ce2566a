#include "quotefile/forms/ConvertText.h"

#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/richtext/RichText.h"
#include "quotefile/ForMainOnly_Options.h"
#include "quotefile/Log.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using Localize::KeepLiteral;
using Localize::TranslateText;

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
    QString text;
    std::vector<const ui::RichCharFormat*> formats;
    std::vector<ui::ParagraphAlignment> alignments;
};

PlainText Flatten(const ui::RichDocument& doc) {
    static const ui::RichCharFormat plain;
    PlainText out;
    for (size_t p = 0; p < doc.paragraphs.size(); ++p) {
        const ui::RichParagraph& para = doc.paragraphs[p];
        const ui::RichCharFormat* last = para.runs.empty() ? &plain : &para.runs.front().format;
        auto put = [&](QChar c, const ui::RichCharFormat* f) {
            out.text += c;
            out.formats.push_back(f);
            out.alignments.push_back(para.alignment);
        };
        for (const ui::RichRun& run : para.runs) {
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

ConvertText::ConvertText(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Tool), Label1(new QLabel(this)), Label2(new QLabel(this)),
      Timer1(new QTimer(this)) {
    setObjectName(QStringLiteral("ConvertText"));
    setWindowTitle(TranslateText(QStringLiteral("Conversion")));
    // 5790 by 795 twips at 15 twips a pixel.
    setFixedSize(386, 53);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto* inner = new QVBoxLayout(frame);
    for (QLabel* l : {Label1, Label2}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setAlignment(Qt::AlignCenter);
        inner->addWidget(l);
    }
    Label1->setText(
        TranslateText(QStringLiteral("Conversion des textes au format tableur. Veuillez patienter...")));
    QPalette pal = Label2->palette();
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Highlight));
    Label2->setPalette(pal);
    Timer1->setInterval(500);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &ConvertText::Timer1_Timer);
    Form_Load();
}

void ConvertText::Form_Load() {
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect a = s->availableGeometry();
        try {
            const int top = Wendrix::GetCenteredTop(a.top() * 15.0, a.height() * 15.0, height() * 15.0);
            const int left = Wendrix::GetCenteredLeft(a.left() * 15.0, a.width() * 15.0, width() * 15.0);
            move(left / 15, top / 15);
        } catch (const basic::Error&) {
        }
    }
    Timer1->start();
}

std::vector<TaskTextForm::Line> ConvertText::LinesOfRichText(const QString& richText) {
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

QString ConvertText::ConvertOne(const QString& storedRichText) {
    return TaskTextForm::ToStored(TaskTextForm::Encode(LinesOfRichText(storedRichText.trimmed())));
}

void ConvertText::ConvertAllTasks(db::Database& database, const std::function<void(int)>& progress) {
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
        if (!f.IsNull()) {
            const QVariant v = f.Value();
            old = v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
        }
        const QString converted = ConvertOne(old);
        rs->Edit();
        rs->Fields(memo) = converted;
        rs->Update();
        ++counter;
        rs->MoveNext();
    }
    rs->Close();
}

void ConvertText::Timer1_Timer() {
    Timer1->stop();
    ui::DoEvents();
    const QString path = FilePath;
    if (!ConvertTextBackupDone) {
        bool failed = false;
        if (BackupBeforeConversion)
            BackupBeforeConversion(path, failed);
        if (failed) {
            ConvertTextFailed = true;
            accept();
            return;
        }
        ConvertTextBackupDone = true;
    }
    const bool wasBusy = ui::IsBusyCursor();
    ui::SetBusyCursor(true);
    Label2->setText(TranslateText(QStringLiteral("Conversion en version 6...")));
    db::DatabasePtr d;
    try {
        d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path, true);
        Label2->setText(TranslateText(QStringLiteral("Conversion des textes au format tableur... ")));
        ConvertAllTasks(*d, [this](int counter) {
            Label2->setText(TranslateText(QStringLiteral("Conversion des textes au format tableur : ")) +
                            QString::number(counter));
            ui::DoEvents();
        });
        ConvertTextFailed = false;
    } catch (const basic::Error& e) {
        ui::SetBusyCursor(wasBusy);
        ui::MsgBox(TranslateText(
                       QStringLiteral("Une erreur s'est produite durant la conversion des textes au format "
                                      "tableur, la conversion est impossible.")) +
                       QStringLiteral("\r\r") + TranslateText(QStringLiteral("Erreur N° : ")) +
                       QStringLiteral("%1").arg(e.Number(), 6, 10, QLatin1Char('0')) + QStringLiteral("\r") +
                       e.Description(),
                   ui::vbOKOnly | ui::vbCritical);
        ConvertTextFailed = true;
    }
    if (d) {
        try {
            ForMainOnly::SetQuotationOptionIn(*d, KeepLiteral(QStringLiteral("VersionIdentifier")), 603);
            d->Close();
        } catch (const basic::Error& e) {
            qCWarning(lcQuotefile) << "task-text conversion: closing the file failed:" << e.what();
        }
    }
    ui::SetBusyCursor(wasBusy);
    Label2->clear();
    ui::DoEvents();
    accept();
}
