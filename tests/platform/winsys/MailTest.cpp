/*
 * Checks how a mail is handed to the desktop, without starting any program: a launch interceptor
 * records each request and the tests examine it. With a helper set, the message travels as
 * command-line arguments; with none, it is written to an .eml file which is then opened. The
 * fixture creates a real attachment under the mapped Windows folder before each test. Interceptor
 * and helper name are shared by the whole process, so both are put back afterwards.
 */
#include "platform/winsys/Mail.h"
#include "platform/basic/Error.h"
#include "platform/fs/Path.h"
#include "platform/winsys/LaunchHook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace winsys;

namespace {

class MailHandOff : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda captures the fixture, so it must be removed in TearDown before the fixture is
        // destroyed.
        SetLaunchInterceptor([this](const LaunchRequest& request) {
            requests_.push_back(request);
            return true;
        });
        attachment_ = fs::ToNative(QStringLiteral("C:\\WINDOWS\\TEMP\\DEVIS.XLS"));
        QDir().mkpath(QFileInfo(attachment_).absolutePath());
        QFile file(attachment_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\x00\x01binary\xff", 10));
    }
    void TearDown() override {
        SetLaunchInterceptor({});
        // One test clears the helper; without this, a later test expecting xdg-email would take
        // the .eml route.
        winsys::Mail::SetMailHelper(QStringLiteral("xdg-email"));
    }

    std::vector<LaunchRequest> requests_;
    QString attachment_;
};

} // namespace

TEST_F(MailHandOff, TheDesktopHelperGetsTheMessageAsArguments) {
    EXPECT_TRUE(winsys::Mail::SignOn());
    // The attachment is named in lower case although the file was created in upper case, so the
    // send has to find it regardless of case.
    winsys::Mail::Send(QStringLiteral("Devis"), QStringLiteral("Bonjour,\nci-joint."),
                       QStringLiteral("c:\\windows\\temp\\devis.xls"), true,
                       {QStringLiteral("a@example.org"), QStringLiteral("--evil")});
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].kind, QStringLiteral("Mail"));
    EXPECT_EQ(requests_[0].program, QStringLiteral("xdg-email"));
    const QStringList& args = requests_[0].arguments;
    // Taking the option and the one argument after it checks the pair without fixing where it
    // stands in the list.
    EXPECT_EQ(args.mid(args.indexOf(QStringLiteral("--subject")), 2),
              QStringList({QStringLiteral("--subject"), QStringLiteral("Devis")}));
    EXPECT_EQ(args.mid(args.indexOf(QStringLiteral("--body")), 2),
              QStringList({QStringLiteral("--body"), QStringLiteral("Bonjour,\nci-joint.")}));
    const qsizetype attach = args.indexOf(QStringLiteral("--attach"));
    // An assertion, because the next line indexes from this position.
    ASSERT_GE(attach, 0);
    // Canonical paths are compared, so two spellings of the path that lead to one file count as
    // equal.
    EXPECT_EQ(QFileInfo(args.at(attach + 1)).canonicalFilePath(), QFileInfo(attachment_).canonicalFilePath());
    EXPECT_EQ(args.last(), QStringLiteral("a@example.org"));
    // An address beginning with a dash would be read by the helper as an option, so it is dropped
    // while the other recipient is kept.
    EXPECT_FALSE(args.contains(QStringLiteral("--evil")));
}

TEST_F(MailHandOff, AMissingAttachmentIsFileNotFound) {
    try {
        winsys::Mail::Send(QStringLiteral("Devis"), {}, QStringLiteral("C:\\WINDOWS\\TEMP\\NONE.XLS"));
        ADD_FAILURE() << "no error";
    } catch (const basic::Error& e) {
        EXPECT_EQ(e.Number(), basic::err::FileNotFound);
    }
    // The error has to come before the launch: no mail may go out lacking its attachment.
    EXPECT_TRUE(requests_.empty());
}

TEST_F(MailHandOff, WithoutAHelperAnUnsentMessageFileIsOpened) {
    winsys::Mail::SetMailHelper({});
    winsys::Mail::Send(QStringLiteral("Devis été"), QStringLiteral("Corps"),
                       QStringLiteral("C:\\WINDOWS\\TEMP\\DEVIS.XLS"));
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].kind, QStringLiteral("OpenUrl"));
    const QString eml = requests_[0].program;
    EXPECT_TRUE(eml.endsWith(QStringLiteral(".eml")));
    EXPECT_TRUE(eml.startsWith(fs::ToNative(QStringLiteral("C:\\WINDOWS\\TEMP\\"))));
    QFile file(eml);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray message = file.readAll();
    EXPECT_TRUE(message.startsWith("X-Unsent: 1\r\n"));
    // A header holds only ASCII, so the accented subject appears as an encoded word: the Base64 of
    // its UTF-8 bytes between "=?UTF-8?B?" and "?=".
    EXPECT_TRUE(
        message.contains("Subject: =?UTF-8?B?" + QStringLiteral("Devis été").toUtf8().toBase64() + "?=\r\n"));
    EXPECT_TRUE(message.contains("Content-Disposition: attachment; filename=\"DEVIS.XLS\"\r\n"));
    EXPECT_TRUE(message.contains(QByteArray("\x00\x01binary\xff", 10).toBase64()));
    // The body is in Base64 too: "Corps" appears as "Q29ycHM=".
    EXPECT_TRUE(message.contains(QByteArray("Corps").toBase64()));
}

TEST_F(MailHandOff, HeaderTextsCannotAddHeaders) {
    const QByteArray message =
        winsys::Mail::BuildUnsentMessage({QStringLiteral("a@example.org\r\nBcc: spy@example.org")},
                                         QStringLiteral("Devis\r\nBcc: spy@example.org"), {}, {});
    // Had a line break survived in the address or the subject, the text after it would start a
    // line of its own. The same text inside another line is harmless and allowed.
    for (const QByteArray& line : message.split('\n'))
        EXPECT_FALSE(line.startsWith("Bcc:")) << line.constData();
}
