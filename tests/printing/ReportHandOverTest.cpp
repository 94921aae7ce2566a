// The hand-over file: written from a real quotation window and its slot, read back line for line.
#include "printing/ReportHandOver.h"
#include "platform/basic/Regional.h"
#include "platform/basic/Strings.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "quotewin/shell/ReportHandOverWriter.h"
#include "tests/quotewin/shell/QuotationWindowFixture.h"

namespace {

using namespace PassThroughReportGen;

class ReportHandOverTest : public testsupport::QuotationWindowFixture {
protected:
    // Reads the raw bytes before any decoding, because the line ends are part of the format. Equal
    // counts of CR LF and of LF mean that no line feed stands alone.
    QStringList WrittenLines() {
        const QByteArray bytes = Bytes(ProgramFolder + HandOverFileName);
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        EXPECT_EQ(bytes.count("\r\n"), HandOverLineCount);
        EXPECT_EQ(bytes.count('\n'), HandOverLineCount) << "every line ends with CR LF";
        return fs::SplitLines(fs::DecodeText(bytes));
    }
};

TEST_F(ReportHandOverTest, WrittenFromTheQuotationSlotLineByLine) {
    QuotationSlot& s = ForMainOnly::Slot(CurrentQuotationSlot);
    // Fills the 100 entries so that the first and the last can both be checked by position.
    for (int k = 0; k < 100; ++k) {
        s.CurrencyCodes[size_t(k)] = QStringLiteral("EUR");
        s.EnvironmentVariableNames[size_t(k)] = QStringLiteral("V%1").arg(k);
    }
    // Two letters only, to show that a code is padded with blanks to three characters.
    s.CurrencyCodes[99] = QStringLiteral("FR");
    s.CurrencyRates[3] = 1.5;
    s.MinuteColumns[95].name = QStringLiteral("Libre60");
    s.MinuteColumns[95].formula = QStringLiteral("=A1\r\n+B1");
    s.ColumnPlacement[0][0] = 7;
    s.RowColumnFormats[3][9] = QStringLiteral("0.00");
    // Pairs of rounding code and number of decimals written. The relation is not a plain offset:
    // codes 0 to 3 count down from 3 decimals to 0, 4 and 5 stand for themselves, and 7 gives 6.
    for (const auto& [code, decimals] : std::vector<std::pair<int, int>>{{0, 3}, {1, 2}, {2, 1}, {3, 0}, {4, 4}, {5, 5}, {7, 6}}) {
        w_->RoundedQtyInMinute = int16_t(code);
        WriteReportHandOver();
        const QStringList lines = WrittenLines();
        ASSERT_EQ(lines.size(), HandOverLineCount);
        EXPECT_EQ(lines[1732], QString::number(decimals)) << code;
    }
    const QStringList l = WrittenLines();
    EXPECT_EQ(l[0], QString());
    EXPECT_EQ(l[1], s.QuotationFilePaths);
    EXPECT_EQ(l[21], QStringLiteral("0"));
    EXPECT_EQ(l[24], ForMainOnly::GetQuotationPath(CurrentQuotationSlot));
    EXPECT_EQ(l[110], s.MinuteColumns[0].name);
    // Definition 95 on lines 776 to 782; its formula's line break travels as two characters.
    EXPECT_EQ(l[775], QStringLiteral("Libre60"));
    EXPECT_EQ(l[781], QStringLiteral("=A1") + QChar(0xFF) + QChar(0xFE) + QStringLiteral("+B1"));
    EXPECT_EQ(l[782], QStringLiteral("7"));
    EXPECT_EQ(l[931], QStringLiteral("0.00"));
    EXPECT_EQ(l[932], QStringLiteral("V0"));
    // A currency entry takes 8 lines from index 932, with the rate at offset 2 and the code at
    // offset 5: entry 99 has its code at 932 + 792 + 5 = 1729.
    EXPECT_EQ(l[1729], QStringLiteral("FR "));
    EXPECT_EQ(l[932 + 8 * 3 + 2], QStringLiteral("1.5"));
    // The palette of the bill workbook, entry 1 on line 55.
    EXPECT_EQ(l[54], QString::number(w_->BillWorkbook().Formats().PaletteEntry(1)));

    // Reading must restore the line break in the formula, while the blank that pads the code
    // stays.
    const ReportHandOver back = ParseHandOverLines(l);
    EXPECT_EQ(back.MinuteColumns[95].formula, QStringLiteral("=A1\r\n+B1"));
    EXPECT_EQ(back.CurrencyRates[3], 1.5);
    EXPECT_EQ(back.CurrencyCodes[99], QStringLiteral("FR "));
    EXPECT_EQ(back.QuotationDisplayPath, l[24]);
}

TEST_F(ReportHandOverTest, ACompressedQuotationHandsOverItsCacheCopyAndShowsItsArchive) {
    // The quotation opened by the fixture is closed first, so the compressed one is alone and
    // CurrentQuotationSlot belongs to it.
    CloseWindow(w_);
    const QString dvz = SavedCompressed(QStringLiteral("Cache"));
    CloseWindow(Current());
    // Prepared before Open, since the window for the archive appears during the opening.
    AnswerZipWindow();
    Open(dvz);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    WriteReportHandOver();
    const QStringList l = WrittenLines();
    // The generator is given the extracted copy in the cache to read, while index 24 carries the
    // archive's path for display.
    EXPECT_TRUE(l[1].endsWith(QStringLiteral(".DEV"), Qt::CaseInsensitive)) << l[1].toStdString();
    EXPECT_TRUE(l[1].startsWith(Cache, Qt::CaseInsensitive)) << l[1].toStdString();
    EXPECT_EQ(l[24], basic::ProperCase(dvz));
}

TEST_F(ReportHandOverTest, RealsUnderACommaLocaleReadBackTheSame) {
    ReportHandOver h;
    // The separator travels in the file itself, at index 3, so the reader can convert the reals
    // whatever its own regional setting is.
    h.DecimalSeparator = QStringLiteral(",");
    h.CurrencyRates[0] = 1.5;
    h.HourlyRatesInBase[99] = 1234.0625;
    // One third has no finite decimal form, so exact equality after reading shows that enough
    // digits are written to restore the same double.
    h.HourlyRateUnitsPerHour[7] = 1.0 / 3;
    // Longer than three characters: the code is cut to "EUR", the counterpart of the padding of
    // "FR".
    h.CurrencyCodes[1] = QStringLiteral("EURO");
    h.GlobalPVIsWrong = true;
    h.EnvirWord = int16_t(0x2000);
    const QStringList lines = HandOverLines(h);
    EXPECT_EQ(lines[3], QStringLiteral(","));
    EXPECT_EQ(lines[934], QStringLiteral("1,5"));
    // A true flag is written as -1.
    EXPECT_EQ(lines[2], QStringLiteral("-1"));
    const ReportHandOver back = ParseHandOverLines(lines);
    EXPECT_EQ(back.CurrencyRates[0], 1.5);
    EXPECT_EQ(back.HourlyRatesInBase[99], 1234.0625);
    EXPECT_EQ(back.HourlyRateUnitsPerHour[7], 1.0 / 3);
    EXPECT_EQ(back.CurrencyCodes[1], QStringLiteral("EUR"));
    EXPECT_TRUE(back.GlobalPVIsWrong);
    EXPECT_EQ(back.EnvirWord, 0x2000);
}

TEST_F(ReportHandOverTest, AShortOrUnconvertibleFileRaisesAndAnEmptyRateReadsZero) {
    const QStringList lines = HandOverLines(ReportHandOver{});
    // A single missing line is enough to refuse the file, since the values are known by their
    // position alone.
    EXPECT_THROW(ParseHandOverLines(lines.mid(0, HandOverLineCount - 1)), basic::Error);
    QStringList badFlag = lines;
    badFlag[2] = QStringLiteral("vrai");
    EXPECT_THROW(ParseHandOverLines(badFlag), basic::Error);
    QStringList tooBig = lines;
    // 40000 is a valid number but exceeds 32767, the largest signed 16-bit value, so it must raise
    // rather than wrap to a negative one.
    tooBig[6] = QStringLiteral("40000");
    EXPECT_THROW(ParseHandOverLines(tooBig), basic::Error);
    QStringList emptyRates = lines;
    // One empty line and one of blanks, in the first and the last currency entry. Both read as
    // zero and each calls the callback once.
    emptyRates[934] = QString();
    emptyRates[1727] = QStringLiteral("  ");
    int calls = 0;
    const ReportHandOver h = ParseHandOverLines(emptyRates, [&calls] { ++calls; });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(h.CurrencyRates[0], 0);
}

TEST_F(ReportHandOverTest, TheBillWorkbookRoundTripsWithAllItsSheets) {
    sheet::Workbook& bill = w_->BillWorkbook();
    // A leaf mark far to the right, so that the comparison also covers a cell in column 253.
    bill.SetNumberSRC(1, 3, 253, -1);
    WriteReportHandOver();
    sheet::Workbook back;
    back.Read(ProgramFolder + BillBookFileName);
    ASSERT_EQ(back.NumSheets(), bill.NumSheets());
    // Comparing the serialised bytes covers the contents of the sheets without listing their
    // cells.
    EXPECT_EQ(back.ToBytes(), bill.ToBytes());
}

} // namespace
