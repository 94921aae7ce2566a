/*
 * Checks the conversion of task texts from rich text to the stored line form, first on single
 * strings and then through the window that converts a whole quotation file. The encoded text is a
 * line count followed by 14 fields per line, which the helpers build from text, alignment, font,
 * size and styles. The window tests set the file path, and where needed a backup callback, call
 * Timer1_Timer directly and then look at the form's flags, the database or the message shown.
 */
#include "tests/quotefile/QuoteFileFixture.h"

#include "platform/ui/MsgBox.h"
#include "quotefile/ForMainOnly_Options.h"
#include "quotefile/TaskTextConversion.h"
#include "quotefile/TaskTextForm.h"
#include "quotefile/forms/ConvertText.h"

namespace {

const QString S = TaskTextForm::Separator;

// The 14 fields of one line as the bill reads them.
QString LineForm(const QString& text, int align, const QString& font, const QString& size, bool bold = false,
                 bool italic = false, bool underline = false, bool strike = false) {
    // Numbers keep a leading place for the sign, so true is "-1" and false is " 0" with a space.
    auto flag = [](bool on) { return on ? QStringLiteral("-1") : QStringLiteral(" 0"); };
    // The separator closes each field, the last one included, so lines can be joined with nothing
    // between them.
    return text + S + QLatin1Char(' ') + QString::number(align) + S + "-1" + S + " 3" + S + " 0" + S + font +
           S + size + S + flag(bold) + S + flag(italic) + S + flag(underline) + S + flag(strike) + S + " 0" +
           S + " 0" + S + " 0" + S;
}

QString Stored(const QString& value) {
    return TaskTextForm::ToStored(value);
}

class ConvertTextTest : public QuoteFileTest {};

TEST_F(ConvertTextTest, RichTextFixturesBecomeTheSpreadsheetTextForm) {
    const QString fonts = R"({\fonttbl{\f0\fswiss Arial;}{\f1\froman Times New Roman;}})";
    // RTF gives font sizes in half points, so \fs20 becomes 10 and \fs24 becomes 12. Alignment is
    // 2 for left, 3 for centred, 4 for right and 6 for justified. One closing paragraph break is
    // dropped; blank paragraphs at the end vanish too, but the line before them keeps its break.
    // "Mi\b xte" starts plain, so its line counts as not bold. Empty or plain input gives one line
    // in Arial 10.
    const struct {
        QString rtf;
        QString expected;
    } cases[] = {
        {R"({\rtf1\ansi)" + fonts + R"(\f0\fs20 Fouilles en pleine masse\par\qc\b\f1\fs24 Remblais\b0\par})",
         " 2" + S + LineForm("Fouilles en pleine masse\n", 2, "Arial", " 10") +
             LineForm("Remblais", 3, "Times New Roman", " 12", true)},
        {R"({\rtf1\ansi)" + fonts + R"(\f0\fs20\qr\i\ul Total\line HT\par\qj\strike Barré\par\par  \par})",
         " 3" + S + LineForm("Total\n", 4, "Arial", " 10", false, true, true) +
             LineForm("HT\n", 4, "Arial", " 10", false, true, true) +
             LineForm("Barré\n", 6, "Arial", " 10", false, true, true, true)},
        {QString(), " 1" + S + LineForm("", 2, "Arial", " 10")},
        {QStringLiteral("Texte brut"), " 1" + S + LineForm("Texte brut", 2, "Arial", " 10")},
        {R"({\rtf1\ansi)" + fonts + R"(\f0\fs20 Mi\b xte\b0\par})",
         " 1" + S + LineForm("Mixte", 2, "Arial", " 10")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf.toStdString());
        const QString stored = TaskTextConversion::ConvertOne(c.rtf);
        EXPECT_EQ(stored, Stored(c.expected));
        // The stored length is a multiple of 128 whatever the text's own length, and decoding must
        // still give back exactly the expected lines.
        EXPECT_EQ(stored.size() % 128, 0);
        EXPECT_EQ(TaskTextForm::Encode(TaskTextForm::Decode(stored)), c.expected);
    }
}

TEST_F(ConvertTextTest, LongLinesBreakAfterTheirLastSpaceAndNothingIsCutOff) {
    const QString word(20, QLatin1Char('m'));
    QString para;
    while (para.size() < 600)
        para += word + QLatin1Char(' ');
    const auto lines = TaskTextConversion::LinesOfRichText("{\\rtf1\\ansi " + para + "}");
    QString joined;
    for (const auto& l : lines) {
        EXPECT_LE(l.text.size(), 255);
        joined += l.text;
    }
    // Joining the lines must restore the paragraph, so the space at a break stays at the end of
    // its line.
    EXPECT_EQ(joined, para);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_TRUE(lines[0].text.endsWith(QLatin1Char(' ')));
    // A thirteenth word would make 273 characters, over the limit of 255.
    EXPECT_EQ(lines[0].text.size(), 252); // twelve words and their spaces

    const QString solid(600, QLatin1Char('x'));
    const auto cut = TaskTextConversion::LinesOfRichText("{\\rtf1\\ansi " + solid + "}");
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_EQ(cut[0].text.size(), 255);
    // Without a space to break at, the 600 characters are cut into 255, 255 and 90.
    EXPECT_EQ(cut[0].text + cut[1].text + cut[2].text, solid);
}

TEST_F(ConvertTextTest, TheWindowConvertsEveryTaskInScreenOrderAndSetsTheVersion) {
    const QString path = CreateQuotation();
    {
        auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
        // Starting from 420 shows that the 603 read at the end was written by the conversion.
        ForMainOnly::SetQuotationOptionIn(*d, "VersionIdentifier", 420);
        auto rs = d->OpenRecordset("WordProc");
        // Seek searches the current index, so the index has to be chosen first.
        rs->SetIndex("ScreenIndex");
        rs->Seek("=", 1, QStringLiteral("0101000000000000"));
        ASSERT_FALSE(rs->NoMatch());
        rs->Edit();
        // \'e7 is the ANSI byte for ç; no font is named, so Arial is expected.
        rs->Fields("WPRDataMemo") = Stored(R"({\rtf1\ansi\fs20 Ma\'e7onnerie\par})");
        rs->Update();
        d->Close();
    }
    ConvertText form;
    form.FilePath = path;
    QString backedUp;
    form.BackupBeforeConversion = [&](const QString& p, bool&) { backedUp = p; };
    form.Timer1_Timer();
    EXPECT_EQ(backedUp, path);
    EXPECT_FALSE(form.ConvertTextFailed);
    EXPECT_TRUE(form.ConvertTextBackupDone);

    auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
    EXPECT_EQ(ForMainOnly::GetQuotationOptionIn(*d, "VersionIdentifier"), 603.0);
    auto rs = d->OpenRecordset("WordProc");
    rs->SetIndex("ScreenIndex");
    rs->MoveFirst();
    // The first record was given no rich text here, yet it must come out as one empty line with
    // the default font.
    EXPECT_EQ(rs->Fields("WPRDataMemo").asText(), Stored(" 1" + S + LineForm("", 2, "Arial", " 10")));
    rs->MoveNext();
    EXPECT_EQ(rs->Fields("WPRDataMemo").asText(),
              Stored(" 1" + S + LineForm("Maçonnerie", 2, "Arial", " 10")));
}

TEST_F(ConvertTextTest, RefusedBackupOrUnopenableFile) {
    const QString path = CreateQuotation();
    {
        ConvertText form;
        form.FilePath = path;
        // The callback refuses through its second argument, and the form must then stop without
        // marking the backup as done.
        form.BackupBeforeConversion = [](const QString&, bool& failed) { failed = true; };
        form.Timer1_Timer();
        EXPECT_TRUE(form.ConvertTextFailed);
        EXPECT_FALSE(form.ConvertTextBackupDone);
    }
    {
        ConvertText form;
        form.FilePath = PathOf("ABSENT.DEV");
        // The backup is marked as done beforehand, so the failure comes from opening the absent
        // file: 3024 is the DAO error for a file not found.
        form.ConvertTextBackupDone = true;
        ui::TestScript::Answer(ui::vbOK);
        form.Timer1_Timer();
        EXPECT_TRUE(form.ConvertTextFailed);
        EXPECT_TRUE(testsupport::MessageShownStartingWith(
            "Une erreur s'est produite durant la conversion des textes au format tableur, la conversion est "
            "impossible.\r\rErreur N° : 003024\r"));
    }
}

} // namespace
