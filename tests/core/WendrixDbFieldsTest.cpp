// Long fields of a real quotation-style table copied to files and back through the database layer:
// memo text and long binary, both spanning several chunks, and an empty field.
#include "core/Wendrix_Fields.h"
#include "platform/basic/Cp1252.h"
#include "platform/db/DBEngine.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"

#include <QDir>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

class WendrixDbFields : public ::testing::Test {
protected:
    void SetUp() override {
        // Other tests of the process may have made the folder and left files in it.
        QDir(fs::ToNative(QStringLiteral("C:\\Fields"))).removeRecursively();
        fs::MkDir(QStringLiteral("C:\\Fields"));
        database = db::DBEngine().DefaultWorkspace()->CreateDatabase(QStringLiteral("C:\\Fields\\long.dev"),
                                                                     db::dbLangGeneral);
        auto t = database->CreateTableDef(QStringLiteral("WordProc"));
        t->Fields().Append(db::Field(QStringLiteral("Id"), db::dbLong));
        db::Field memo(QStringLiteral("WPRDataMemo"), db::dbMemo);
        memo.SetAllowZeroLength(true);
        t->Fields().Append(memo);
        t->Fields().Append(db::Field(QStringLiteral("DataString"), db::dbLongBinary));
        database->TableDefs().Append(t);
    }
    void TearDown() override { database->Close(); }

    db::DatabasePtr database;
};

TEST_F(WendrixDbFields, MemoAndLongBinarySurviveFileRoundTripsOverSeveralChunks) {
    // Sizes chosen to cross the memo (32,768) and long-binary (1,048,576) chunk boundaries.
    QString text;
    for (int i = 0; i < 70000; ++i)
        text += QChar(u"aéçZ 9\r\n"[i % 8]);
    QByteArray bytes(2 * 1048576 + 17, Qt::Uninitialized);
    for (auto& b : bytes)
        b = char(QRandomGenerator::global()->bounded(256));
    fs::WriteAllBytesAtomic(QStringLiteral("C:\\Fields\\in.bin"), bytes);
    fs::WriteAllBytesAtomic(QStringLiteral("C:\\Fields\\in.txt"), basic::ToCp1252(text));

    {
        auto rs = database->OpenRecordset(QStringLiteral("WordProc"));
        rs->AddNew();
        rs->Fields(QStringLiteral("Id")).SetValue(1);
        EXPECT_EQ(Wendrix::LoadFileIntoField(rs->Fields(QStringLiteral("DataString")),
                                             QStringLiteral("C:\\Fields\\in.bin")),
                  QString());
        EXPECT_EQ(Wendrix::LoadFileIntoField(rs->Fields(QStringLiteral("WPRDataMemo")),
                                             QStringLiteral("C:\\Fields\\in.txt")),
                  QString());
        rs->Update();
        rs->AddNew();
        rs->Fields(QStringLiteral("Id")).SetValue(2);
        rs->Update();
    }
    auto rs = database->OpenRecordset(QStringLiteral("WordProc"));
    rs->MoveFirst();
    EXPECT_EQ(Wendrix::SaveFieldToFile(rs->Fields(QStringLiteral("DataString")),
                                       QStringLiteral("C:\\Fields\\out.bin")),
              QString());
    EXPECT_EQ(Wendrix::SaveFieldToFile(rs->Fields(QStringLiteral("WPRDataMemo")),
                                       QStringLiteral("C:\\Fields\\out.txt")),
              QString());
    EXPECT_EQ(fs::ReadAllBytes(QStringLiteral("C:\\Fields\\out.bin")), bytes);
    EXPECT_EQ(fs::DecodeText(fs::ReadAllBytes(QStringLiteral("C:\\Fields\\out.txt"))), text);
    // Read into memory, the same bytes as the files get.
    EXPECT_EQ(Wendrix::FieldBytes(rs->Fields(QStringLiteral("DataString"))), bytes);
    EXPECT_EQ(Wendrix::FieldBytes(rs->Fields(QStringLiteral("WPRDataMemo"))), basic::ToCp1252(text));

    // An empty field writes nothing and leaves an existing file as it was.
    rs->MoveNext();
    fs::WriteAllBytesAtomic(QStringLiteral("C:\\Fields\\keep.bin"), "kept");
    EXPECT_EQ(Wendrix::SaveFieldToFile(rs->Fields(QStringLiteral("DataString")),
                                       QStringLiteral("C:\\Fields\\keep.bin")),
              QString());
    EXPECT_EQ(fs::ReadAllBytes(QStringLiteral("C:\\Fields\\keep.bin")), QByteArray("kept"));
    EXPECT_TRUE(Wendrix::FieldBytes(rs->Fields(QStringLiteral("DataString"))).isEmpty());
}

} // namespace
