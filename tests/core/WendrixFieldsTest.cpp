// Long fields to files and back, against an in-memory field with the database layer's field
// members (type, stored size, reading and appending chunks).
#include "core/Wendrix_Fields.h"
#include "platform/basic/Cp1252.h"
#include "platform/basic/Error.h"
#include "platform/db/Field.h"
#include "platform/fs/FileLock.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>
#include <vector>

// The database layer's field goes to the copies as it is.
static_assert(Wendrix::ChunkedField<db::Field>);

namespace {

// A field of a record, as the database layer offers it: a memo holds text or bytes, a long binary
// bytes; the first append after Edit replaces the content, later ones add to it.
class MemoryField {
public:
    // started_ begins as false, so the first append replaces this value even when Edit was not
    // called.
    MemoryField(int16_t type, QVariant value) : type_(type), value_(std::move(value)) {}

    int16_t Type() const { return type_; }
    // Counts characters for text and bytes for a byte array, the same units that GetChunk takes as
    // offset and count. A null value has size 0.
    int64_t FieldSize() const {
        if (value_.isNull())
            return 0;
        return value_.typeId() == QMetaType::QByteArray ? value_.toByteArray().size()
                                                        : value_.toString().size();
    }
    // Each request is noted before it is answered, which is why reads is mutable. mid cuts the
    // answer at the end of the value, so the log shows what was asked for, not what came back.
    QVariant GetChunk(int64_t offset, int64_t count) const {
        reads.emplace_back(offset, count);
        if (value_.typeId() == QMetaType::QByteArray)
            return value_.toByteArray().mid(offset, count);
        return value_.toString().mid(offset, count);
    }
    void AppendChunk(const QVariant& data) {
        // The check comes before the chunk is stored, so a refused chunk does not show in
        // appended. With failAfter = 1 the first append succeeds and the second throws; a negative
        // value turns refusal off.
        if (failAfter >= 0 && int(appended.size()) >= failAfter)
            throw basic::Error(3163);
        appended.push_back(data);
        // A null value has no type to add to, so it is replaced like the first append after Edit.
        if (!started_ || value_.isNull())
            value_ = data;
        else if (data.typeId() == QMetaType::QByteArray)
            value_ = value_.toByteArray() + data.toByteArray();
        else
            value_ = value_.toString() + data.toString();
        started_ = true;
    }
    // The old value stays until the first append. A caller that appends nothing after Edit
    // therefore leaves the content unchanged.
    void Edit() { started_ = false; }
    const QVariant& Value() const { return value_; }

    mutable std::vector<std::pair<int64_t, int64_t>> reads;
    std::vector<QVariant> appended;
    int failAfter = -1;

private:
    int16_t type_;
    QVariant value_;
    bool started_ = false;
};

// The term i / 256 keeps the bytes from repeating every 256 positions: byte 0 is 0, byte 256 is 1
// and byte 32768 is 128. Two memo chunks that changed places would therefore show in a comparison.
QByteArray Pattern(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 256) & 0xFF);
    return bytes;
}

// A folder of its own per test, so that what one test leaves does not show in another's listing
// when they run in one process.
QString Folder() {
    // The test information is null outside a running test, so Folder may be called only from
    // within one.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString folder =
        QStringLiteral("C:\\Fields\\%1.%2\\")
            .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
    QDir().mkpath(fs::ToNative(folder));
    // Ends in a backslash, so callers append the file name directly.
    return folder;
}

// The marker text tells a file that cannot be opened from one that is empty.
QByteArray ReadFile(const QString& windowsPath) {
    QFile f(fs::ToNative(windowsPath));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE returns from the function it stands in, so this helper has to be void, and a failure
// ends the helper but not the calling test. The file is closed on return, so its bytes can be read
// straight afterwards.
void WriteFile(const QString& windowsPath, const QByteArray& bytes) {
    QFile f(fs::ToNative(windowsPath));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

using Reads = std::vector<std::pair<int64_t, int64_t>>;

TEST(WendrixSaveFieldToFile, WritesEveryKindInItsChunkSize) {
    // Both characters take one byte each in code page 1252, so 70,000 characters make a file of
    // 70,000 bytes, read as 32,768 + 32,768 + 4,464.
    const QString text = QString(40000, QChar(u'é')) + QString(30000, QChar(u'€'));
    const QByteArray bytes = Pattern(70000);
    const QByteArray blob = Pattern(2 * 1048576 + 500000);
    struct Case {
        const char* name;
        int16_t type;
        QVariant value;
        QByteArray file;
        // The expected requests in order. The last one asks for just the remainder, and a value of
        // exactly one chunk gives one request with no empty one after it.
        Reads reads;
    } cases[] = {
        {"memo of text",
         Wendrix::kMemoFieldType,
         text,
         basic::ToCp1252(text),
         {{0, 32768}, {32768, 32768}, {65536, 4464}}},
        {"memo of bytes", Wendrix::kMemoFieldType, bytes, bytes, {{0, 32768}, {32768, 32768}, {65536, 4464}}},
        {"memo of one chunk",
         Wendrix::kMemoFieldType,
         QByteArray(32768, 'a'),
         QByteArray(32768, 'a'),
         {{0, 32768}}},
        {"long binary",
         Wendrix::kLongBinaryFieldType,
         blob,
         blob,
         {{0, 1048576}, {1048576, 1048576}, {2097152, 500000}}},
    };
    for (const Case& c : cases) {
        const QString path = Folder() + "Save.TMP";
        WriteFile(path, QByteArray(3 * 1048576, 'o')); // a longer old file must not leave a tail
        MemoryField field(c.type, c.value);
        EXPECT_EQ(Wendrix::SaveFieldToFile(field, path), "") << c.name;
        EXPECT_EQ(ReadFile(path), c.file) << c.name;
        EXPECT_EQ(field.reads, c.reads) << c.name;
    }
    // No scratch file stays behind.
    EXPECT_EQ(QDir(fs::ToNative(Folder())).entryList(QDir::Files | QDir::Hidden), QStringList{"Save.TMP"});
}

TEST(WendrixSaveFieldToFile, AnEmptyFieldWritesNothing) {
    for (const QVariant& empty : {QVariant(), QVariant(QString()), QVariant(QByteArray())}) {
        const QString path = Folder() + "Kept.TMP";
        WriteFile(path, "old content");
        MemoryField field(Wendrix::kMemoFieldType, empty);
        EXPECT_EQ(Wendrix::SaveFieldToFile(field, path), "");
        EXPECT_EQ(ReadFile(path), "old content");
        // No chunk is requested at all, so the size alone has to settle that the field is empty.
        EXPECT_TRUE(field.reads.empty());
        const QString absent = Folder() + "Absent.TMP";
        EXPECT_EQ(Wendrix::SaveFieldToFile(field, absent), "");
        EXPECT_FALSE(fs::FileExists(absent));
    }
}

TEST(WendrixSaveFieldToFile, FailuresComeBackAsTheirDescription) {
    // The field holds data, because an empty one would return without touching the path and no
    // failure would show.
    MemoryField field(Wendrix::kLongBinaryFieldType, QByteArray("data"));
    EXPECT_EQ(Wendrix::SaveFieldToFile(field, "C:\\NoSuchFolder\\x.TMP"),
              basic::Error::DescriptionOf(basic::err::PathNotFound));
    EXPECT_EQ(Wendrix::SaveFieldToFile(field, "Q:\\x.TMP"),
              basic::Error::DescriptionOf(basic::err::DeviceUnavailable));

    // A file that another opener holds is not replaced under it.
    const QString held = Folder() + "Held.TMP";
    WriteFile(held, "in use");
    {
        // Even a shared lock for reading has to stop the replacement. It is released at the end of
        // the block, and the same save then succeeds.
        const fs::FileLock lock = fs::FileLock::Acquire(held, fs::Access::Read, fs::Share::Shared);
        EXPECT_EQ(Wendrix::SaveFieldToFile(field, held),
                  basic::Error::DescriptionOf(basic::err::PermissionDenied));
        EXPECT_EQ(ReadFile(held), "in use");
    }
    EXPECT_EQ(Wendrix::SaveFieldToFile(field, held), "");
    EXPECT_EQ(ReadFile(held), "data");
    EXPECT_EQ(QDir(fs::ToNative(Folder())).entryList({"*Held*"}, QDir::Files | QDir::Hidden),
              QStringList{"Held.TMP"});
}

TEST(WendrixLoadFileIntoField, AppendsInTheChunksOfTheFieldType) {
    const QByteArray content = Pattern(70000);
    const QString path = Folder() + "Load.TMP";
    WriteFile(path, content);
    struct Case {
        const char* name;
        int16_t type;
        std::vector<qsizetype> chunks;
    } cases[] = {
        {"memo", Wendrix::kMemoFieldType, {32768, 32768, 4464}},
        {"long binary", Wendrix::kLongBinaryFieldType, {70000}},
    };
    for (const Case& c : cases) {
        // The field starts with other content, so the comparison at the end also shows that the
        // first chunk replaced it.
        MemoryField field(c.type, QStringLiteral("previous"));
        field.Edit();
        EXPECT_EQ(Wendrix::LoadFileIntoField(field, path), "") << c.name;
        std::vector<qsizetype> sizes;
        for (const QVariant& chunk : field.appended) {
            EXPECT_EQ(chunk.typeId(), QMetaType::QByteArray) << c.name;
            sizes.push_back(chunk.toByteArray().size());
        }
        EXPECT_EQ(sizes, c.chunks) << c.name;
        EXPECT_EQ(field.Value().toByteArray(), content) << c.name;
    }
}

TEST(WendrixLoadFileIntoField, AnEmptyFileAndFailures) {
    const QString empty = Folder() + "Empty.TMP";
    WriteFile(empty, {});
    // An empty file is treated by field type: a memo gets no chunk and keeps its content, while a
    // long binary gets one empty chunk, which replaces the old bytes.
    MemoryField memo(Wendrix::kMemoFieldType, QByteArray("kept"));
    EXPECT_EQ(Wendrix::LoadFileIntoField(memo, empty), "");
    EXPECT_TRUE(memo.appended.empty());
    MemoryField blob(Wendrix::kLongBinaryFieldType, QByteArray("old"));
    blob.Edit();
    EXPECT_EQ(Wendrix::LoadFileIntoField(blob, empty), "");
    ASSERT_EQ(blob.appended.size(), 1u);
    EXPECT_EQ(blob.Value().toByteArray(), QByteArray());

    MemoryField untouched(Wendrix::kMemoFieldType, QByteArray("kept"));
    EXPECT_EQ(Wendrix::LoadFileIntoField(untouched, Folder() + "Missing.TMP"),
              basic::Error::DescriptionOf(basic::err::FileNotFound));
    EXPECT_TRUE(untouched.appended.empty());

    // The field refuses the second chunk: the description comes back and the file is closed.
    const QString path = Folder() + "Refused.TMP";
    WriteFile(path, Pattern(40000));
    MemoryField refusing(Wendrix::kMemoFieldType, QVariant());
    // The 40,000 bytes make chunks of 32,768 and 7,232; the first is taken and the second refused.
    refusing.failAfter = 1;
    EXPECT_EQ(Wendrix::LoadFileIntoField(refusing, path), basic::Error::DescriptionOf(3163));
    EXPECT_EQ(refusing.appended.size(), 1u);
    EXPECT_FALSE(fs::IsInUse(path));
}

TEST(WendrixLongFields, AFieldGoesToAFileAndComesBackByteForByte) {
    QByteArray every;
    // Gives 76,800 bytes in which each of the 256 values occurs 300 times, zero bytes and line
    // ends included. Any conversion to text or of line ends on the way would change them. A memo
    // needs three chunks for this, a long binary one.
    for (int i = 0; i < 256 * 300; ++i)
        every += char(i & 0xFF);
    const QString path = Folder() + "RoundTrip.TMP";
    for (const int16_t type : {Wendrix::kMemoFieldType, Wendrix::kLongBinaryFieldType}) {
        MemoryField source(type, every);
        ASSERT_EQ(Wendrix::SaveFieldToFile(source, path), "");
        MemoryField target(type, QVariant());
        target.Edit();
        ASSERT_EQ(Wendrix::LoadFileIntoField(target, path), "");
        EXPECT_EQ(target.Value().toByteArray(), every);
    }
}

} // namespace
