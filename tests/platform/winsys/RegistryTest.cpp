/*
 * These tests drive the winsys registry functions against real files: one for the user's values
 * and one for the machine's. Values go in through the write functions and come back through the
 * readers, while some checks look at the raw file bytes or write them directly, so both the calls
 * and the stored format are pinned down. The two file locations are shared by the whole process,
 * so the fixture clears the user's file and points the machine path at a temporary folder before
 * each test.
 */
#include "platform/winsys/Registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace winsys;

namespace {

// A file that cannot be opened gives an empty array, just as an empty file does. A check that some
// text is absent therefore also passes when the file does not exist.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test works on an empty user registry and a machine file of its own.
class Registry : public ::testing::Test {
protected:
    // The user's file sits at a fixed path and outlives a test, so it is removed here and not in
    // TearDown. If the temporary folder could not be made, the assertion ends SetUp and the test
    // body does not run.
    void SetUp() override {
        QFile::remove(UserRegistryPath());
        ASSERT_TRUE(machineDir_.isValid());
        SetMachineRegistryPath(machineDir_.filePath(QStringLiteral("registry.ini")));
    }
    // The path is reset while the folder still exists. The folder goes when the fixture object is
    // destroyed, which is after TearDown, and a later test must not inherit a path into it.
    void TearDown() override { SetMachineRegistryPath({}); }

    QTemporaryDir machineDir_;
};

const QString kKey = QStringLiteral("Software\\ZX6\\Test");

} // namespace

// Each value is written under one spelling of key and name and read under another. The later
// checks cover the fallbacks: no conversion between types takes place, so a text read as a number
// gives the default.
TEST_F(Registry, ValuesReadBackByTypeAndWithoutRegardToCase) {
    WriteRegistryString(HKEY_CURRENT_USER, kKey, QStringLiteral("Name"), QStringLiteral("Dupont é"));
    WriteRegistryLong(HKEY_CURRENT_USER, kKey, QStringLiteral("Count"), -5);
    // The explicit length is needed because the first byte is NUL; without it the array would be
    // built empty.
    WriteRegistryBinary(HKEY_CURRENT_USER, kKey, QStringLiteral("Blob"), QByteArray("\x00\xff\x10", 3));

    const QString other = QStringLiteral("software\\zx6\\TEST");
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, other, QStringLiteral("NAME")),
              QStringLiteral("Dupont é"));
    EXPECT_EQ(ReadRegistryLong(HKEY_CURRENT_USER, other, QStringLiteral("count")), -5);
    EXPECT_EQ(ReadRegistryBinary(HKEY_CURRENT_USER, other, QStringLiteral("blob")).toByteArray(),
              QByteArray("\x00\xff\x10", 3));

    // A value of another type, a missing value and a missing key give the default.
    EXPECT_EQ(ReadRegistryLong(HKEY_CURRENT_USER, kKey, QStringLiteral("Name"), -888), -888);
    // No default is passed here, which shows that the reader's own default is 0.
    EXPECT_EQ(ReadRegistryLong(HKEY_CURRENT_USER, kKey, QStringLiteral("Nothing")), 0);
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kKey, QStringLiteral("Count"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, QStringLiteral("No\\Such"), QStringLiteral("Name")),
              QString());
    // Without a default, a failed binary read gives the integer 0 in the variant, not an empty
    // byte array. Callers that test the result must allow for that.
    EXPECT_EQ(ReadRegistryBinary(HKEY_CURRENT_USER, kKey, QStringLiteral("Name")), QVariant(0));
    EXPECT_EQ(
        ReadRegistryBinary(HKEY_CURRENT_USER, kKey, QStringLiteral("Name"), QByteArray("d")).toByteArray(),
        QByteArray("d"));
    // Another hive holds its own values.
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, kKey, QStringLiteral("Name")), QString());
    // A handle that is no hive reads nothing and writes nothing.
    WriteRegistryLong(0x80000003u, kKey, QStringLiteral("Count"), 1);
    // The 7 is the default passed in. A result of 1 would mean that the write just before had been
    // stored somewhere.
    EXPECT_EQ(ReadRegistryLong(0x80000003u, kKey, QStringLiteral("Count"), 7), 7);
}

TEST_F(Registry, ReplacingKeepsOneValueAndTheFileFormatIsTheDocumentedOne) {
    // The two writes differ in the case of the name only. They must leave a single entry that has
    // the spelling and the number of the second one.
    WriteRegistryLong(HKEY_CURRENT_USER, kKey, QStringLiteral("DISPLAY"), 1);
    WriteRegistryLong(HKEY_CURRENT_USER, kKey, QStringLiteral("display"), 2);
    WriteRegistryString(HKEY_CURRENT_USER, kKey, QStringLiteral("Text"), QStringLiteral("a"));
    EXPECT_EQ(ReadRegistryLong(HKEY_CURRENT_USER, kKey, QStringLiteral("Display")), 2);
    EXPECT_EQ(RegistryValueNames(HKEY_CURRENT_USER, kKey),
              QStringList({QStringLiteral("display"), QStringLiteral("Text")}));
    // The comparison is byte for byte: the hive name opens the section heading, a number is
    // written as eight hexadecimal digits, a text follows its type prefix, and lines end in CR LF.
    // Files already on disk depend on this form.
    EXPECT_EQ(
        ReadFile(UserRegistryPath()),
        QByteArray("[HKEY_CURRENT_USER\\Software\\ZX6\\Test]\r\ndisplay=dword:00000002\r\nText=sz:a\r\n"));
    // Masking with the two read bits and expecting 0 means that neither the group nor others may
    // read the user's file.
    EXPECT_EQ(
        (QFile::permissions(UserRegistryPath()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup)).toInt(),
        0);
}

TEST_F(Registry, NamesAndTextsWithSpecialCharactersRoundTrip) {
    // Each text holds something that a line-based file could lose or misread: outer blanks,
    // separators, brackets, a percent sign, a line break, or nothing at all.
    const QString texts[] = {QStringLiteral("  blanks  "), QStringLiteral("a=b;[c]"), QStringLiteral("50 %"),
                             QStringLiteral("line\r\nbreak"), QString()};
    // The name "@" and the empty name must stay two different values; the count after the loops
    // would be 4 if they were merged.
    const QString names[] = {QStringLiteral("x=y"), QStringLiteral("[s]"), QStringLiteral(" lead"),
                             QStringLiteral("@"), QString()};
    for (const QString& name : names)
        for (const QString& text : texts) {
            WriteRegistryString(HKEY_CURRENT_USER, kKey, name, text);
            // The default "missing" tells a stored empty text from a value that was not found,
            // which an empty default would hide.
            EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kKey, name, QStringLiteral("missing")), text)
                << name.toStdString() << " / " << text.toStdString();
        }
    // The loops write 25 times, but each name is rewritten in place, so 5 values remain.
    EXPECT_EQ(RegistryValueNames(HKEY_CURRENT_USER, kKey).size(), 5);
    // Text stops at its first NUL.
    WriteRegistryString(HKEY_CURRENT_USER, kKey, QStringLiteral("Nul"),
                        QStringLiteral("ab") + QChar(u'\0') + "cd");
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, kKey, QStringLiteral("Nul")), QStringLiteral("ab"));
}

TEST_F(Registry, KeysAreCreatedListedAndDeletedWithTheirSubkeys) {
    CreateRegistryKey(HKEY_CLASSES_ROOT, QStringLiteral("adminzx\\locking"));
    // Only the deeper key was created, so its parent must have come into being with it.
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, QStringLiteral("ADMINZX")));
    // Backslashes at either end of a key path are ignored.
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, QStringLiteral("\\adminzx\\locking\\")));
    // "lock" is the beginning of "locking" but not a whole path element, so it does not count as a
    // key.
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, QStringLiteral("adminzx\\lock")));

    WriteRegistryString(HKEY_CURRENT_USER, QStringLiteral("A\\B\\C"), QStringLiteral("v"),
                        QStringLiteral("1"));
    WriteRegistryString(HKEY_CURRENT_USER, QStringLiteral("A\\D"), QStringLiteral("v"), QStringLiteral("2"));
    WriteRegistryString(HKEY_CURRENT_USER, QStringLiteral("AB"), QStringLiteral("v"), QStringLiteral("3"));
    // Only the direct children are listed: B appears although no value was written to it directly,
    // C is left out as a grandchild, and AB is not below A.
    EXPECT_EQ(RegistrySubKeys(HKEY_CURRENT_USER, QStringLiteral("a")),
              QStringList({QStringLiteral("B"), QStringLiteral("D")}));

    DeleteRegistryValue(HKEY_CURRENT_USER, QStringLiteral("a\\d"), QStringLiteral("V"));
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, QStringLiteral("A\\D"), QStringLiteral("v"),
                                 QStringLiteral("gone")),
              QStringLiteral("gone"));
    // The key has lost its only value but still exists. Deleting a value does not delete its key.
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, QStringLiteral("A\\D")));

    DeleteRegistryKey(HKEY_CURRENT_USER, QStringLiteral("a"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, QStringLiteral("A\\B\\C")));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, QStringLiteral("A")));
    // A key whose name merely begins like the deleted one stays.
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, QStringLiteral("AB"), QStringLiteral("v")),
              QStringLiteral("3"));
}

TEST_F(Registry, MachineHivesComeFromTheMachineFileOverlaidOnTheUsersFile) {
    const QString machine = MachineRegistryPath();
    const QString locking = QStringLiteral("adminzx\\locking");
    // A value the user wrote into his own file for the machine hive (an older layout, or by hand).
    QFile user(UserRegistryPath());
    // The file is written directly because the library's own write for this hive would go to the
    // machine file. It must be closed before the next read so that the bytes have reached the
    // disk.
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    user.write("[HKEY_CLASSES_ROOT\\adminzx\\locking]\r\nALLOW=dword:00000000\r\nDISPLAY=dword:00000002\r\n");
    user.close();
    // The machine file has no such value yet, so the 0 comes from the user's file; -888 would mean
    // that it was not consulted.
    EXPECT_EQ(ReadRegistryLong(HKEY_CLASSES_ROOT, locking, QStringLiteral("ALLOW"), -888), 0);

    WriteRegistryLong(HKEY_CLASSES_ROOT, locking, QStringLiteral("ALLOW"), 1);
    EXPECT_TRUE(ReadFile(machine).contains("ALLOW=dword:00000001"));
    EXPECT_FALSE(ReadFile(UserRegistryPath()).contains("ALLOW=dword:00000001"));
    // The machine's value hides the user's; what the machine file lacks still comes from the user's.
    EXPECT_EQ(ReadRegistryLong(HKEY_CLASSES_ROOT, locking, QStringLiteral("ALLOW"), -888), 1);
    EXPECT_EQ(ReadRegistryLong(HKEY_CLASSES_ROOT, locking, QStringLiteral("DISPLAY"), -888), 2);
    // ALLOW now stands in both files and DISPLAY in the user's only, yet each name is listed once.
    EXPECT_EQ(RegistryValueNames(HKEY_CLASSES_ROOT, locking),
              QStringList({QStringLiteral("ALLOW"), QStringLiteral("DISPLAY")}));
    EXPECT_EQ(
        ReadMachineRegistryString(HKEY_CLASSES_ROOT, locking, QStringLiteral("DISPLAY"), QStringLiteral("d")),
        QStringLiteral("d"));

    // The user's hive is never read from the machine file.
    QFile machineFile(machine);
    // Append mode keeps the section already in the file and adds a user-hive section, which the
    // reader must then pass over.
    ASSERT_TRUE(machineFile.open(QIODevice::Append));
    machineFile.write("[HKEY_CURRENT_USER\\Software]\r\nx=sz:machine\r\n");
    machineFile.close();
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, QStringLiteral("Software"), QStringLiteral("x")),
              QString());
}

TEST_F(Registry, WritesToAMachineFileThatCannotBeWrittenChangeNothing) {
    // The parent folder does not exist, so the file cannot be created. Both writes below must
    // return without throwing.
    SetMachineRegistryPath(machineDir_.filePath(QStringLiteral("missing-folder/registry.ini")));
    WriteRegistryLong(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\ZX6"), QStringLiteral("Policy"), 1);
    CreateRegistryKey(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Other"));
    EXPECT_EQ(
        ReadRegistryLong(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\ZX6"), QStringLiteral("Policy"), -1),
        -1);
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Other")));
    // SetUp removed this file, so finding it here would mean that a failed machine write had been
    // diverted to the user's file.
    EXPECT_FALSE(QFile::exists(UserRegistryPath()));
}
