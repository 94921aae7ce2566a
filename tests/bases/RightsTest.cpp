/*
 * Checks the rights file at the level below the editor: the layout of its records, the lookup of
 * one user's right and the saving. Tests write the file either raw, through Write, or through
 * SaveRightsFile, then ask GetDatabaseRights, which reads the user from the NetworkUserName
 * global. The rule behind most expectations is that a missing file in a readable folder gives RW,
 * while a file or folder that cannot be read, or a user who is not listed, gives RO. Permission
 * cases run inside AsUnprivileged, since an account with full privileges would not be stopped by
 * them.
 */
#include "tests/bases/BasesFixture.h"

#include "bases/files/ForMainOnly_Rights.h"
#include "core/GetUserName.h"

#include <QDir>

namespace {

using ForMainOnly::GetDatabaseRights;
using ForMainOnly::RightsRecord;

RightsRecord Rec(const QString& user, std::array<QString, 5> rights) {
    return RightsRecord{user, rights};
}

class RightsTest : public BasesTest {
protected:
    void SetUp() override {
        saved = NetworkUserName;
        NetworkUserName = QStringLiteral("dupont");
    }
    void TearDown() override {
        NetworkUserName = saved;
        OpenToOthers(dir.path());
    }
    // Replaces the whole file with the given bytes, which allows records that the encoder would
    // not produce, such as cut ones or unknown rights.
    void Write(const QByteArray& bytes) {
        QFile f(NativeOf(ForMainOnly::kRightsFileName));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString saved;
};

TEST_F(RightsTest, RecordsAreSeventyFiveBytesExactly) {
    struct Case {
        RightsRecord in;
        QByteArray out;
    };
    const QByteArray fifty = QByteArray(50, 'N');
    // A record is a name of 50 bytes and five rights of 5 bytes, all padded with spaces: 50 + 5 *
    // 5 = 75. DUPONT takes 6 bytes, hence the 44 spaces after it.
    const std::vector<Case> cases = {
        {Rec(" dupont ", {"rw", "ro", "rwep", "RW", "RO"}),
         "DUPONT" + QByteArray(44, ' ') + "RW   RO   RWEP RW   RO   "},
        // Empty rights are written as "RW"; a name of 60 characters keeps its first 50.
        {Rec(QString(60, 'n'), {"", " ", "RO", "", ""}), fifty + "RW   RW   RO   RW   RW   "},
        // Windows-1252, one byte a character.
        {Rec("hélène", {"RW", "RW", "RW", "RW", "RW"}),
         QByteArray("H\xC9L\xC8NE") + QByteArray(44, ' ') + "RW   RW   RW   RW   RW   "},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = ForMainOnly::EncodeRightsRecord(c.in);
        EXPECT_EQ(bytes.size(), ForMainOnly::kRightsRecordSize);
        EXPECT_EQ(bytes, c.out);
        const auto back = ForMainOnly::DecodeRightsRecords(bytes);
        ASSERT_EQ(back.size(), 1u);
        // The name comes back as it was stored, not as it was given: trimmed, in upper case and
        // cut to 50 characters.
        EXPECT_EQ(back[0].user, c.in.user.trimmed().toUpper().left(50));
    }
}

TEST_F(RightsTest, LookUpByKindUserAndFile) {
    // No file in a readable folder: open to all.
    for (const char* kind : {"DISCOUNTS", "ARTICLES", "GROUPS", "VIRTUAL"})
        EXPECT_EQ(GetDatabaseRights(Folder(), kind), "RW");

    // The rights of the second record all differ in position from those of the third, so an answer
    // of RO or RWEP shows that the first DUPONT record was used.
    QByteArray file = ForMainOnly::EncodeRightsRecord(Rec("MARTIN", {"RW", "RW", "RW", "RW", "RW"})) +
                      ForMainOnly::EncodeRightsRecord(Rec("Dupont", {"RO", "RWEP", "RW", "RO", "RO"})) +
                      ForMainOnly::EncodeRightsRecord(Rec("DUPONT", {"RW", "RW", "RW", "RW", "RW"}));
    Write(file);
    // The folder is accepted with or without its final separator, and the kind in either case.
    const QString noSlash = Folder().chopped(1);
    EXPECT_EQ(GetDatabaseRights(noSlash, "DISCOUNTS"), "RO");
    EXPECT_EQ(GetDatabaseRights(Folder(), "ARTICLES"), "RWEP"); // the first record of a user listed twice
    EXPECT_EQ(GetDatabaseRights(Folder(), "groups"), "RW");
    EXPECT_EQ(GetDatabaseRights(Folder(), "VIRTUAL"), "RO");
    EXPECT_EQ(GetDatabaseRights(Folder(), "ADMIN"), "RO");
    // Once a rights file exists, a user it does not list may only read.
    NetworkUserName = QStringLiteral("durand");
    EXPECT_EQ(GetDatabaseRights(Folder(), "ARTICLES"), "RO");
    // A record without a name made by hand grants nothing to a user without one.
    Write(ForMainOnly::EncodeRightsRecord(Rec("", {"RW", "RW", "RW", "RW", "RW"})));
    NetworkUserName.clear();
    EXPECT_EQ(GetDatabaseRights(Folder(), "ARTICLES"), "RO");
    NetworkUserName = QStringLiteral("durand");

    // Record 96 and beyond are never consulted; a partial record is no record.
    QByteArray full;
    // The names U0 to U94 fill the first 95 records, or 7125 bytes; DURAND then has full rights in
    // record 96 and still gets RO.
    for (int i = 0; i < 95; ++i)
        full += ForMainOnly::EncodeRightsRecord(
            Rec(QStringLiteral("U%1").arg(i), {"RW", "RW", "RW", "RW", "RW"}));
    Write(full + ForMainOnly::EncodeRightsRecord(Rec("DURAND", {"RW", "RW", "RW", "RW", "RW"})));
    EXPECT_EQ(GetDatabaseRights(Folder(), "ARTICLES"), "RO");
    // The 60 bytes kept hold the name and the first two rights, so the one for ARTICLES is there
    // to read; the record still does not count because it is not complete.
    Write(ForMainOnly::EncodeRightsRecord(Rec("DURAND", {"RW", "RW", "RW", "RW", "RW"})).left(60));
    EXPECT_EQ(GetDatabaseRights(Folder(), "ARTICLES"), "RO");

    // A user name of 60 characters is stored cut, so it never matches.
    NetworkUserName = QString(60, 'L');
    ForMainOnly::SaveRightsFile(Folder(), {Rec(NetworkUserName, {"RW", "RW", "RW", "RW", "RW"})});
    EXPECT_EQ(GetDatabaseRights(Folder(), "ARTICLES"), "RO");
}

// Only the editor's three rights mean what they say: whatever else a record holds grants reading.
TEST_F(RightsTest, AnUnknownRightReadsAsReadOnlyAndABlankAsReadWrite) {
    struct Case {
        QByteArray stored;
        QString read;
    };
    // The stored field must be one of the three rights as a whole, in either case: "RWE" and "R"
    // are not taken as shortened forms but give RO. Five spaces give RW, as the encoder does for
    // an empty right.
    const std::vector<Case> cases = {
        {"RW   ", "RW"}, {"RO   ", "RO"}, {"RWEP ", "RWEP"}, {"rwep ", "RWEP"}, {"     ", "RW"},
        {"XX   ", "RO"}, {"R    ", "RO"}, {"RWE  ", "RO"},   {"W    ", "RO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        // The tested field comes right after the name, the place of DISCOUNTS; the other four are
        // RW, so reading the wrong field would show in the RO cases.
        Write("DUPONT" + QByteArray(44, ' ') + c.stored + "RW   RW   RW   RW   ");
        EXPECT_EQ(GetDatabaseRights(Folder(), "DISCOUNTS"), c.read);
    }
}

TEST_F(RightsTest, FailsClosedWhenTheFileOrFolderCannotBeRead) {
    const auto rightsAsOther = [&](const QString& folder) {
        return AsUnprivileged([&] { return GetDatabaseRights(folder, "ARTICLES").toStdString(); });
    };
    ForMainOnly::SaveRightsFile(Folder(), {Rec("DUPONT", {"RW", "RW", "RW", "RW", "RW"})});
    const QString file = NativeOf(ForMainOnly::kRightsFileName);
    OpenToOthers(file);
    // This must hold before any permission is taken away, otherwise the RO results below could
    // come from some other cause.
    ASSERT_EQ(rightsAsOther(Folder()), "RW");
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(rightsAsOther(Folder()), "RO");
    // A folder that cannot be listed proves nothing about its rights file, present or not.
    OpenToOthers(file);
    // Write without read or execute: the folder can be neither listed nor entered, although the
    // rights file is there and readable.
    QFile::setPermissions(dir.path(), QFile::WriteOwner | QFile::WriteOther);
    EXPECT_EQ(rightsAsOther(Folder()), "RO");
    OpenToOthers(dir.path());
    // The same folder without its file must also give RO, since the absence cannot be seen. Once
    // the folder can be listed again, the absence is certain and the answer is RW.
    QFile::remove(file);
    QFile::setPermissions(dir.path(), QFile::WriteOwner | QFile::WriteOther);
    EXPECT_EQ(rightsAsOther(Folder()), "RO");
    OpenToOthers(dir.path());
    EXPECT_EQ(rightsAsOther(Folder()), "RW");
    EXPECT_EQ(GetDatabaseRights(Folder() + "ABSENT\\", "ARTICLES"), "RO");
}

TEST_F(RightsTest, SaveReplacesTheFileWholeOrDeletesIt) {
    const std::vector<RightsRecord> two = {Rec("DUPONT", {"RW", "RW", "RW", "RW", "RW"}),
                                           Rec("MARTIN", {"RO", "RO", "RO", "RO", "RO"})};
    ForMainOnly::SaveRightsFile(Folder(), two);
    const QByteArray written = Bytes(NativeOf(ForMainOnly::kRightsFileName));
    EXPECT_EQ(written, ForMainOnly::EncodeRightsRecord(two[0]) + ForMainOnly::EncodeRightsRecord(two[1]));

    // A folder that became read-only: the save fails and the old file stays whole.
    QFile::setPermissions(dir.path(), QFile::Permissions(0x5555));
    EXPECT_EQ(AsUnprivileged([&] {
                  // The error is caught inside the callback and handed back as its number, so that
                  // the comparison is made outside.
                  try {
                      ForMainOnly::SaveRightsFile(Folder(), {two[1]});
                  } catch (const basic::Error& e) {
                      return std::to_string(e.Number());
                  }
                  return std::string("saved");
              }),
              "75");
    OpenToOthers(dir.path());
    EXPECT_EQ(Bytes(NativeOf(ForMainOnly::kRightsFileName)), written);
    // Hidden entries are listed too, so a temporary file left by either save would be found here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{ForMainOnly::kRightsFileName});

    // An empty list removes the file instead of leaving an empty one, and the folder is then open
    // to everybody again.
    ForMainOnly::SaveRightsFile(Folder(), {});
    EXPECT_FALSE(QFile::exists(NativeOf(ForMainOnly::kRightsFileName)));
    EXPECT_EQ(GetDatabaseRights(Folder(), "GROUPS"), "RW");
}

} // namespace
