/*
 * Builds small .xls files byte by byte and checks what Workbook::ReadNative makes of them. Cells
 * become records, records a workbook stream, and the stream is wrapped in a compound file that the
 * fixture writes to a temporary folder. Good files must replace the workbook's content; damaged or
 * too old ones must raise their error and leave it untouched. The first two tests are skipped when
 * the build has no reader for the format.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>

#include "platform/sheet/SpreadsheetFile.h"
#include "platform/sheet/Workbook.h"
#include "tests/platform/sheet/SheetTestSupport.h"

using namespace sheet;

namespace {

// Low byte first, as the format stores its numbers: 0x0809 becomes 09 08. U32 does the same with
// its two halves.
void U16(QByteArray& out, quint16 v) {
    out.append(char(v & 0xFF)).append(char(v >> 8));
}
void U32(QByteArray& out, quint32 v) {
    U16(out, quint16(v & 0xFFFF));
    U16(out, quint16(v >> 16));
}
void F64(QByteArray& out, double v) {
    quint64 bits;
    // Copies the bits of the double unchanged; a cast would convert the value instead.
    std::memcpy(&bits, &v, sizeof bits);
    U32(out, quint32(bits & 0xFFFFFFFFu));
    U32(out, quint32(bits >> 32));
}

// The length field has 16 bits and nothing splits a long body, so a body must stay below 65536
// bytes.
QByteArray Record(quint16 type, const QByteArray& body) {
    QByteArray r;
    U16(r, type);
    U16(r, quint16(body.size()));
    return r + body;
}

QByteArray Bof(quint16 version, quint16 kind) {
    QByteArray b;
    U16(b, version);
    U16(b, kind);
    U16(b, 0x0DBB), U16(b, 0x07CC);
    U32(b, 0), U32(b, 0x06);
    return Record(0x0809, b);
}

// A string as the records hold it: its length, then 8-bit characters (Latin-1) or UTF-16.
QByteArray BiffString(const QString& s, bool wide, bool shortLength) {
    // The length counts characters, not bytes, and sits in one byte or two. The flag byte then
    // tells the width: "Feuil1" as a wide, short string is 06 01 and 12 bytes of text. Narrow
    // strings must fit Latin-1.
    QByteArray b;
    if (shortLength)
        b.append(char(s.size()));
    else
        U16(b, quint16(s.size()));
    b.append(char(wide ? 1 : 0));
    if (wide)
        for (QChar ch : s)
            U16(b, ch.unicode());
    else
        b += s.toLatin1();
    return b;
}

// When sst is 0 or more it is the place of the text in the strings list, and number is ignored.
struct XlsCell {
    int row, col; // from 0
    double number;
    int sst; // -1 for a number
};

// The workbook stream of a minimal BIFF version 8 file: one sheet of numbers and shared texts.
QByteArray WorkbookStream(quint16 version, const QString& sheetName, const QStringList& strings,
                          const std::vector<XlsCell>& cells) {
    QByteArray globals = Bof(version, 0x0005);
    QByteArray cp;
    U16(cp, 1200);
    globals += Record(0x0042, cp);
    // Fifteen style formats, as every file of the application has, then the one the cells use.
    for (int i = 0; i < 16; ++i) {
        QByteArray xf(20, '\0');
        xf[4] = char(i < 15 ? 0xF5 : 0x01);
        xf[5] = char(i < 15 ? 0xFF : 0x00);
        globals += Record(0x00E0, xf);
    }
    QByteArray sheetRecord;
    U32(sheetRecord, 0); // offset of the sheet's BOF, patched below
    sheetRecord.append(char(0)).append(char(0));
    sheetRecord += BiffString(sheetName, true, true);
    // Taken before the record is appended, so it points at the record's type field.
    const qsizetype sheetRecordAt = globals.size();
    globals += Record(0x0085, sheetRecord);
    QByteArray sst;
    U32(sst, quint32(strings.size())), U32(sst, quint32(strings.size()));
    for (const QString& s : strings)
        sst += BiffString(s, false, false);
    globals += Record(0x00FC, sst);
    globals += Record(0x000A, {});

    QByteArray sheet = Bof(version, 0x0010);
    // The dimension record holds the row and column after the last used ones, hence the + 1 below:
    // a last row of 302 is written as 303.
    int lastRow = 0, lastCol = 0;
    for (const XlsCell& c : cells)
        lastRow = std::max(lastRow, c.row), lastCol = std::max(lastCol, c.col);
    QByteArray dim;
    U32(dim, 0), U32(dim, quint32(lastRow + 1)), U16(dim, 0), U16(dim, quint16(lastCol + 1)), U16(dim, 0);
    sheet += Record(0x0200, dim);
    for (const XlsCell& c : cells) {
        QByteArray b;
        // Style 15 is the last of the sixteen written above, counted from 0.
        U16(b, quint16(c.row)), U16(b, quint16(c.col)), U16(b, 15);
        if (c.sst >= 0) {
            U32(b, quint32(c.sst));
            sheet += Record(0x00FD, b);
        } else {
            F64(b, c.number);
            sheet += Record(0x0203, b);
        }
    }
    sheet += Record(0x000A, {});
    // The sheet record's first field is where the sheet starts in the stream.
    const quint32 offset = quint32(globals.size());
    // The 4 skips the record's own type and length, landing on the zero written as a placeholder.
    qToLittleEndian(offset, globals.data() + sheetRecordAt + 4);
    return globals + sheet;
}

// A compound file of 512-byte sectors holding one stream, "Workbook", kept in regular sectors:
// sector 0 the allocation table, then the stream, then the directory.
QByteArray CompoundFile(QByteArray stream) {
    constexpr quint32 kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD;
    // The real length, taken before padding, because the directory entry must give the stream's
    // size and not that of its sectors.
    const quint32 size = quint32(stream.size());
    // The outer remainder avoids a whole extra sector: 1000 bytes get 24 more, 1024 get none.
    stream.append(QByteArray((512 - stream.size() % 512) % 512, '\0'));
    const quint32 sectors = quint32(stream.size() / 512);
    const quint32 directory = sectors + 1;
    QByteArray header;
    header += QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header += QByteArray(16, '\0');
    U16(header, 0x003E), U16(header, 0x0003), U16(header, 0xFFFE), U16(header, 9), U16(header, 6);
    header += QByteArray(6, '\0');
    // The last value here is the size, 4096 bytes, below which a reader looks for a stream in
    // small sectors. This file has none, so the stream must be at least that long.
    U32(header, 0), U32(header, 1), U32(header, directory), U32(header, 0), U32(header, 0x1000);
    U32(header, kEnd), U32(header, 0), U32(header, kEnd), U32(header, 0);
    // The first of 109 slots places the allocation table in sector 0. The free ones after it bring
    // the header to exactly 512 bytes, so sector n starts at (n + 1) * 512.
    U32(header, 0);
    for (int i = 1; i < 109; ++i)
        U32(header, kFree);
    QByteArray fat;
    U32(fat, kFatSector);
    // Each entry names the next sector of the stream: with three sectors, 1 leads to 2, 2 to 3,
    // and 3 ends the chain. The directory follows as a chain of one.
    for (quint32 s = 1; s <= sectors; ++s)
        U32(fat, s == sectors ? kEnd : s + 1);
    U32(fat, kEnd);
    // The table is one sector of 128 entries. Two go to the table itself and the directory, so the
    // stream may fill at most 126 sectors.
    while (fat.size() < 512)
        U32(fat, kFree);
    // Makes an entry of 128 bytes, four to a sector. The name's length is in bytes and includes
    // its closing zero: 18 for "Workbook".
    auto entry = [&](const QString& name, quint8 type, quint32 child, quint32 start, quint32 length) {
        QByteArray e;
        for (QChar ch : name)
            U16(e, ch.unicode());
        e.append(QByteArray(64 - e.size(), '\0'));
        U16(e, quint16(name.isEmpty() ? 0 : (name.size() + 1) * 2));
        e.append(char(type)).append(char(1));
        U32(e, kFree), U32(e, kFree), U32(e, child);
        e += QByteArray(16 + 4 + 16, '\0');
        U32(e, start), U32(e, length), U32(e, 0);
        return e;
    };
    // The root's child is entry 1, the stream, which starts in sector 1. Two empty entries fill up
    // the sector.
    QByteArray dir = entry("Root Entry", 5, 1, kEnd, 0) + entry("Workbook", 2, kFree, 1, size) +
                     entry({}, 0, kFree, 0, 0) + entry({}, 0, kFree, 0, 0);
    return header + fat + stream + dir;
}

class LegacyXls : public sheettest::FrenchDisplay {
protected:
    // Each call overwrites the same file. The QFile is closed when it goes out of scope, so the
    // bytes are on disk before the path is used.
    QString Write(const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("ancien.xls"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(LegacyXls, Biff8WorkbookReadsNumbersTextsAndTheSheetName) {
    if (!SpreadsheetFile::CanReadXls())
        GTEST_SKIP() << "no legacy reader in this build";
    std::vector<XlsCell> cells = {{0, 0, 0, 0}, {0, 1, 12.5, -1}, {2, 3, 0, 1}};
    // Enough rows for a stream of regular sectors, as the application's own files have.
    for (int r = 3; r < 303; ++r)
        cells.push_back({r, 0, r * 0.25, -1});
    const QString path =
        Write(CompoundFile(WorkbookStream(0x0600, "Quantités", {"Béton armé", "Ferraillage"}, cells)));
    Workbook book;
    book.SetNumberSRC(1, 50, 50, 7); // replaced by the read
    EXPECT_EQ(book.ReadNative(path), FileType::SpreadsheetV5);
    ASSERT_EQ(book.NumSheets(), 1);
    EXPECT_EQ(book.SheetName(1), "Quantités");
    EXPECT_EQ(book.TextSRC(1, 1, 1), "Béton armé");
    EXPECT_EQ(book.TypeSRC(1, 1, 2), CellKind::Number);
    EXPECT_EQ(book.NumberSRC(1, 1, 2), 12.5);
    // The file counts rows and columns from 0 and the workbook from 1, so cell {2, 3} is read at
    // row 3, column 4.
    EXPECT_EQ(book.TextSRC(1, 3, 4), "Ferraillage");
    EXPECT_EQ(book.NumberSRC(1, 303, 1), 302 * 0.25);
    EXPECT_EQ(book.TypeSRC(1, 2, 1), CellKind::Empty);
    EXPECT_EQ(book.TypeSRC(1, 50, 50), CellKind::Empty);
    // The workbook was changed before the read, so reading must also reset this state.
    EXPECT_FALSE(book.IsModified());
}

TEST_F(LegacyXls, DamagedFilesLeaveTheWorkbookAsItWas) {
    if (!SpreadsheetFile::CanReadXls())
        GTEST_SKIP() << "no legacy reader in this build";
    std::vector<XlsCell> cells;
    for (int r = 0; r < 300; ++r)
        cells.push_back({r, 0, double(r), -1});
    QByteArray good = CompoundFile(WorkbookStream(0x0600, "Feuil1", {}, cells));
    // The directory is the last sector, so the header now points past the end of the file. The
    // other case loses the allocation table and the stream as well.
    QByteArray cut = good.left(good.size() - 512); // the directory is gone
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {{"cut", cut}, {"header only", good.left(512)}};
    for (const auto& c : cases) {
        Workbook book;
        book.SetNumberRC(1, 1, 3);
        const int e = sheettest::ErrorOf([&] { book.ReadNative(Write(c.bytes)); });
        EXPECT_EQ(e, err::DamagedFile) << c.what;
        EXPECT_EQ(book.NumberRC(1, 1), 3) << c.what;
    }
}

TEST_F(LegacyXls, VersionsBeforeFiveAreRefusedAsTooOld) {
    // The first record of each version: its BOF, of four or six bytes, then a cell and the end.
    const struct {
        quint16 bof;
        int length;
    } cases[] = {{0x0009, 4}, {0x0209, 6}, {0x0409, 6}};
    for (const auto& c : cases) {
        QByteArray body;
        U16(body, 0x0002), U16(body, 0x0010);
        body.append(QByteArray(c.length - 4, '\0'));
        QByteArray number;
        U16(number, 0), U16(number, 0), number.append(QByteArray(3, '\0'));
        F64(number, 4);
        // These versions are written as bare records with no compound file around them; the type
        // of the first record tells them apart.
        const QByteArray stream = Record(c.bof, body) + Record(0x0003, number) + Record(0x000A, {});
        Workbook book;
        book.SetNumberRC(1, 1, 3);
        EXPECT_EQ(sheettest::ErrorOf([&] { book.ReadNative(Write(stream)); }), err::UnsupportedOldFormat)
            << c.bof;
        EXPECT_EQ(book.NumberRC(1, 1), 3);
    }
}

} // namespace
