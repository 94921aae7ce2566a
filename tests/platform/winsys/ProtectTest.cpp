/*
 * Tests the protection of stored secrets and the named logins built on it. ProtectData turns a
 * text into a prefixed string and UnprotectData reverses it, raising an error when a prefixed
 * value has been altered but returning unprefixed text as it stands. The key lies in a file of its
 * own, and Credentials keeps logins in the user registry file, where the password must not be
 * readable.
 */
#include "platform/winsys/Protect.h"
#include "platform/basic/Error.h"
#include "platform/winsys/Registry.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace winsys;

TEST(Protect, RoundTripsAndHidesTheText) {
    const QString texts[] = {QStringLiteral("motdepasse"), QString(),
                             QStringLiteral("é€ 日本 ****************"), QString(200, u'x')};
    for (const QString& text : texts) {
        const QString protectedText = ProtectData(text);
        EXPECT_TRUE(protectedText.startsWith(kProtectedPrefix));
        // Every string contains the empty one, so the empty text is exempt from the search.
        EXPECT_TRUE(text.isEmpty() || !protectedText.contains(text));
        EXPECT_EQ(UnprotectData(protectedText), text);
    }
    // A fresh nonce every time: equal secrets cannot be recognised in the files.
    EXPECT_NE(ProtectData(QStringLiteral("same")), ProtectData(QStringLiteral("same")));
}

TEST(Protect, TheKeyIsPrivateToItsOwner) {
    // Protecting something first makes sure the key file exists before it is opened.
    ProtectData(QStringLiteral("x"));
    QFile key(ProtectKeyPath());
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    EXPECT_EQ(key.readAll().size(), 32);
    const auto permissions = key.permissions();
    EXPECT_TRUE(permissions.testFlag(QFileDevice::ReadOwner));
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ((permissions & others).toInt(), 0);
}

TEST(Protect, AnAlteredValueIsRefused) {
    const QString good = ProtectData(QStringLiteral("secret"));
    QStringList altered;
    const qsizetype body = kProtectedPrefix.size();
    // One character is changed at the start of the body, ten further on and near the end. A or B
    // keeps the text valid Base64, so the refusal must come from the content. Five from the end
    // stays clear of the last group of four, where padding or unused bits could hide a change.
    for (qsizetype i : {body, body + 10, good.size() - 5}) {
        QString t = good;
        t[i] = t[i] == u'A' ? u'B' : u'A';
        altered << t;
    }
    // Removing eight characters takes away two whole Base64 groups, so the rest still decodes and
    // only its content is wrong. The other two are a body that is not Base64 and an empty one.
    altered << good.left(good.size() - 8) << kProtectedPrefix + QStringLiteral("not base64 !")
            << kProtectedPrefix;
    for (const QString& t : altered) {
        try {
            UnprotectData(t);
            ADD_FAILURE() << "accepted " << t.toStdString();
        } catch (const basic::Error& e) {
            EXPECT_EQ(e.Number(), basic::err::InvalidProcedureCall);
        }
    }
}

TEST(Protect, AValueStoredInClearIsReadAsItIs) {
    EXPECT_FALSE(IsProtectedData(QStringLiteral("ancien")));
    EXPECT_EQ(UnprotectData(QStringLiteral("ancien")), QStringLiteral("ancien"));
    EXPECT_EQ(UnprotectData(QStringLiteral("****************")), QStringLiteral("****************"));
}

TEST(Credentials, StoreNamedLoginsWithProtectedPasswords) {
    ASSERT_TRUE(
        Credentials::Write(QStringLiteral("Mail"), {QStringLiteral("dupont"), QStringLiteral("S3cret!")}));
    // Written as "Mail", read as "mail" and removed as "MAIL": names are matched without regard to
    // case.
    const auto entry = Credentials::Read(QStringLiteral("mail"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->userName, QStringLiteral("dupont"));
    EXPECT_EQ(entry->password, QStringLiteral("S3cret!"));
    QFile file(UserRegistryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("S3cret!"));

    EXPECT_FALSE(Credentials::Read(QStringLiteral("Other")));
    // The backslash separates the levels of a registry key, so a name containing one is refused.
    EXPECT_FALSE(Credentials::Write(QStringLiteral("a\\b"), {}));
    Credentials::Remove(QStringLiteral("MAIL"));
    EXPECT_FALSE(Credentials::Read(QStringLiteral("Mail")));
}
