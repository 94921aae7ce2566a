// The built program as a user meets it: started on a display of its own, driven only through its
// menus and shortcuts by real keyboard events, its files checked on disk after each step.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

#include "platform/db/DBEngine.h"
#include "platform/db/LockFile.h"
#include "platform/fs/Path.h"
#include "platform/zip/Archive.h"
#include "quotefile/ForMainOnly_Options.h"
#include "quotefile/QuotationFileLock.h"
#include "tests/support/QuotationBuilder.h"

namespace {

bool WaitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// An X server without a screen, and the keyboard of a user sitting at it.
class Display {
public:
    Display() {
        server_.setProgram(QStringLiteral("Xvfb"));
        // The server picks a free display and writes its number once it accepts clients.
        server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                              QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        server_.start();
        if (!server_.waitForStarted(10000))
            return;
        while (name_.isEmpty() && server_.waitForReadyRead(10000)) {
            const QByteArray line = server_.readLine().trimmed();
            if (!line.isEmpty())
                name_ = QLatin1Char(':') + QString::fromLatin1(line);
        }
    }
    ~Display() {
        server_.kill();
        server_.waitForFinished(5000);
    }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    QString Name() const { return name_; }

    // Runs xdotool on this display; its output, trimmed ("" when it failed).
    QString Tool(const QStringList& arguments, int ms = 10000) const {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), name_);
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral("xdotool"), arguments);
        if (!tool.waitForFinished(ms) || tool.exitCode() != 0)
            return {};
        return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    }
    // The first shown window whose title matches the pattern, waiting for it to appear.
    QString WaitForWindow(const QString& title, int ms = 30000) const {
        QString id;
        WaitUntil(
            [&] {
                id = Tool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                           QStringLiteral("--name"), title})
                         .section(QLatin1Char('\n'), 0, 0);
                return !id.isEmpty();
            },
            ms);
        return id;
    }
    // Keys typed into a window as the user types them: with no window manager the focus stays on
    // the root after a dialog closes, so the window is given the focus first, as a click would.
    void Keys(const QString& window, const QStringList& keys) const {
        Tool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        for (const QString& key : keys) {
            Tool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key});
            QThread::msleep(150);
        }
    }
    void Type(const QString& window, const QString& text) const {
        Tool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        Tool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), text});
    }

private:
    QProcess server_;
    QString name_;
};

class ProgramDrive : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"})
            ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                << tool << " is missing (scripts/install-deps.sh installs it)";
        ASSERT_FALSE(display_.Name().isEmpty()) << "the X server did not start";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZX6_ROOT"), root_.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root_.path() + QStringLiteral("/xdg"));
        environment.insert(QStringLiteral("DISPLAY"), display_.Name());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program_.setProcessEnvironment(environment);
        program_.setProcessChannelMode(QProcess::ForwardedChannels);
        program_.start(QStringLiteral(ZX6_PROGRAM), {});
        ASSERT_TRUE(program_.waitForStarted(10000));
        main_ = display_.WaitForWindow(QStringLiteral("^Zexora"), 60000);
        ASSERT_FALSE(main_.isEmpty()) << "the main window did not show";
        // The load ends after the window shows; the tools answer once it has.
        QThread::msleep(1500);
    }
    void TearDown() override {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(10000);
        }
    }
    // Keys pressed as a user presses them again when the program did not take them: a command
    // that is still running drops the keys that arrive meanwhile (a busy machine makes that
    // likely), so each try waits a while for the result before the keys go again.
    bool Press(const QStringList& keys, const std::function<bool()>& done) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (attempt > 0)
                display_.Keys(main_, {QStringLiteral("Escape"), QStringLiteral("Escape")});
            display_.Keys(main_, keys);
            if (WaitUntil(done, 8000))
                return true;
        }
        return false;
    }
    // A new quotation by the shortcut, under the name typed into the save dialog, created once
    // confirmed; true once the program holds its file.
    bool NewQuotation(const QString& stem) {
        display_.Keys(main_, {QStringLiteral("ctrl+n")});
        const QString dialog = display_.WaitForWindow(QStringLiteral("^Nouveau devis"));
        if (dialog.isEmpty())
            return false;
        display_.Keys(dialog, {QStringLiteral("ctrl+a")});
        display_.Type(dialog, stem);
        display_.Keys(dialog, {QStringLiteral("Return")});
        const QString question = display_.WaitForWindow(QStringLiteral("^Nouveau devis"));
        if (question.isEmpty())
            return false;
        display_.Keys(question, {QStringLiteral("Return")});
        const QString dev = stem + QStringLiteral(".dev");
        return WaitUntil([&] { return QFile::exists(dev) && Held(dev); }, 40000);
    }
    // The message boxes of the program that have no title of their own: the window system names
    // them after the program (in the name it shows, the window's own name is empty).
    QStringList Prompts() const {
        QStringList found;
        const QStringList windows = display_
                                        .Tool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                               QStringLiteral("--classname"), QStringLiteral("^ZX6$")})
                                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& window : windows)
            if (window != main_ &&
                display_.Tool({QStringLiteral("getwindowname"), window}) == QLatin1String("ZX6"))
                found << window;
        return found;
    }
    QString WaitForPrompt(int ms) const {
        QString prompt;
        WaitUntil(
            [&] {
                prompt = Prompts().value(0);
                return !prompt.isEmpty();
            },
            ms);
        return prompt;
    }
    // A prompt answered by a key, pressed again while the box is still there.
    bool Answer(const QString& prompt, const QString& key) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            display_.Keys(prompt, {key});
            if (WaitUntil([&] { return !Prompts().contains(prompt); }, 5000))
                return true;
        }
        return false;
    }
    // The quit shortcut, pressed again when the program did not take it, up to the save prompt.
    QString QuitToPrompt() {
        for (int attempt = 0; attempt < 5; ++attempt) {
            display_.Keys(main_, {QStringLiteral("ctrl+q")});
            const QString prompt = WaitForPrompt(8000);
            if (!prompt.isEmpty())
                return prompt;
        }
        return {};
    }
    bool Held(const QString& nativePath) const {
        return ForMainOnly::QuotationHeldElsewhere(fs::ToWindows(nativePath));
    }

    QTemporaryDir root_{QDir::tempPath() + QStringLiteral("/zx6-drive-XXXXXX")};
    Display display_;
    QProcess program_;
    QString main_;
};

TEST_F(ProgramDrive, NewSaveCloseAndReopenFromTheRecentFilesThroughTheMenus) {
    const QString folder = root_.path() + QStringLiteral("/Mes devis");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString dev = folder + QStringLiteral("/Chantier Dupont.dev");
    const QString dvz = folder + QStringLiteral("/Chantier Dupont.DVZ");

    // New quotation: the shortcut, the name typed into the save dialog, the creation confirmed.
    display_.Keys(main_, {QStringLiteral("ctrl+n")});
    const QString dialog = display_.WaitForWindow(QStringLiteral("^Nouveau devis"));
    ASSERT_FALSE(dialog.isEmpty()) << "Ctrl+N showed no dialog";
    display_.Keys(dialog, {QStringLiteral("ctrl+a")});
    display_.Type(dialog, folder + QStringLiteral("/Chantier Dupont"));
    display_.Keys(dialog, {QStringLiteral("Return")});
    const QString question = display_.WaitForWindow(QStringLiteral("^Nouveau devis"));
    ASSERT_FALSE(question.isEmpty());
    display_.Keys(question, {QStringLiteral("Return")});
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(dev) && Held(dev); }, 40000))
        << "the new quotation was not created under the name typed, held by the program";

    // Save: the quotation is stored compressed beside it, under the same name, and stays held.
    ASSERT_TRUE(Press({QStringLiteral("ctrl+s")}, [&] { return QFile::exists(dvz) && Held(dvz); }))
        << "Ctrl+S saved nothing";
    QFile saved(dvz);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.read(2), QByteArray("PK"));
    saved.close();

    // Close through the file menu by its letters: the file is let go.
    ASSERT_TRUE(Press({QStringLiteral("alt+f"), QStringLiteral("f")}, [&] { return !Held(dvz); }))
        << "Alt+F, F did not close the quotation";
    EXPECT_TRUE(QFile::exists(dvz));

    // Reopen from the first recent file of the menu.
    ASSERT_TRUE(Press({QStringLiteral("alt+f"), QStringLiteral("1")}, [&] { return Held(dvz); }))
        << "the recent file did not reopen";

    // Quit: the program ends by itself and lets the file go.
    ASSERT_TRUE(Press({QStringLiteral("ctrl+q")}, [&] { return program_.waitForFinished(1000); }))
        << "Ctrl+Q did not end the program";
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_FALSE(Held(dvz));
    EXPECT_TRUE(QFile::exists(dvz));
}

TEST_F(ProgramDrive, QuittingAsksForEachChangedQuotationAndACancelKeepsTheProgramRunning) {
    const QString folder = root_.path() + QStringLiteral("/Mes devis");
    ASSERT_TRUE(QDir().mkpath(folder));
    // A quotation of an older version: opening it converts it, which changes it.
    const QString old = folder + QStringLiteral("/Ancien.dev");
    testsupport::QuotationContent content = testsupport::RealisticContent({1, 2, 4});
    content.version = 512;
    testsupport::BuildQuotation(fs::ToWindows(old), content);
    const QString fresh = folder + QStringLiteral("/Lot A");
    ASSERT_TRUE(NewQuotation(fresh)) << "the new quotation was not created";

    // The older quotation opened by its path, its conversion accepted and its new name noted.
    ASSERT_TRUE(Press({QStringLiteral("ctrl+o")}, [&] {
        return !display_.WaitForWindow(QStringLiteral("^Ouvrir devis"), 2000).isEmpty();
    })) << "Ctrl+O showed no dialog";
    const QString dialog = display_.WaitForWindow(QStringLiteral("^Ouvrir devis"));
    display_.Keys(dialog, {QStringLiteral("ctrl+a")});
    display_.Type(dialog, old);
    display_.Keys(dialog, {QStringLiteral("Return")});
    const QString conversion = WaitForPrompt(30000);
    ASSERT_FALSE(conversion.isEmpty()) << "the conversion was not offered";
    ASSERT_TRUE(Answer(conversion, QStringLiteral("Return")));
    const QString renamed = display_.WaitForWindow(QStringLiteral("^LE DEVIS A ETE RENOMME"));
    ASSERT_FALSE(renamed.isEmpty()) << "the older version was not set aside";
    display_.Keys(renamed, {QStringLiteral("Return")});
    ASSERT_TRUE(WaitUntil([&] { return Held(old); }, 40000)) << "the converted quotation did not open";

    // Quit: the converted quotation, current, asks first and the user cancels. The pass goes on:
    // the new one, unchanged, closes without a prompt, and the program keeps running.
    const QString prompt = QuitToPrompt();
    ASSERT_FALSE(prompt.isEmpty()) << "Ctrl+Q showed no save prompt";
    ASSERT_TRUE(Answer(prompt, QStringLiteral("Escape")));
    EXPECT_TRUE(WaitUntil([&] { return !Held(fresh + QStringLiteral(".dev")); }, 30000))
        << "the unchanged quotation was not closed";
    EXPECT_TRUE(WaitForPrompt(2000).isEmpty()) << "a second prompt came for an unchanged quotation";
    EXPECT_FALSE(program_.waitForFinished(2000)) << "the program ended with a quotation kept open";
    EXPECT_TRUE(Held(old));

    // Quit again, saving: the quotation is stored compressed, converted, and the program ends.
    const QString again = QuitToPrompt();
    ASSERT_FALSE(again.isEmpty()) << "the second Ctrl+Q showed no save prompt";
    ASSERT_TRUE(Answer(again, QStringLiteral("Return")));
    ASSERT_TRUE(WaitUntil([&] { return program_.waitForFinished(500); }, 60000))
        << "the program did not end once every quotation was closed";
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0);
    const QString dvz = folder + QStringLiteral("/Ancien.DVZ");
    ASSERT_TRUE(QFile::exists(dvz)) << "the quotation was not saved";
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_FALSE(Held(dvz));
    // Closed: the archive names no working copy any more.
    EXPECT_TRUE(zip::CommentNative(dvz).isEmpty());
    const QString saved = root_.path() + QStringLiteral("/Ancien saved.dev");
    zip::ExtractNative(dvz, 0, saved);
    const db::DatabasePtr d =
        db::DBEngine().DefaultWorkspace()->OpenDatabase(fs::ToWindows(saved), false, true);
    EXPECT_EQ(ForMainOnly::GetQuotationOptionIn(*d, QStringLiteral("VersionIdentifier")), 603);
    d->Close();
}

// Two users on one shared folder: two programs, each with an installation root of its own whose
// drive S: is the shared folder, started on the quotation the other holds.
class TwoPrograms : public ::testing::Test {
protected:
    struct User {
        QTemporaryDir root{QDir::tempPath() + QStringLiteral("/zx6-user-XXXXXX")};
        QProcess program;
        QByteArray told; // what it logged of its messages
    };
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"})
            ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                << tool << " is missing (scripts/install-deps.sh installs it)";
        ASSERT_FALSE(display_.Name().isEmpty()) << "the X server did not start";
    }
    void TearDown() override {
        for (User* u : {&first_, &second_})
            if (u->program.state() != QProcess::NotRunning) {
                u->program.kill();
                u->program.waitForFinished(10000);
            }
    }
    // The user's program started on a file of the shared folder, as a double click starts it.
    void Start(User& u, const QString& file) {
        ASSERT_TRUE(QDir().mkpath(u.root.path() + QStringLiteral("/drive_c")));
        QFile drives(u.root.path() + QStringLiteral("/drives.ini"));
        ASSERT_TRUE(drives.open(QIODevice::WriteOnly));
        drives.write("[C:]\nPath=drive_c\n[Z:]\nPath=/\n[S:]\nPath=" + QFile::encodeName(shared_.path()) + "\n");
        drives.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZX6_ROOT"), u.root.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), u.root.path() + QStringLiteral("/xdg"));
        environment.insert(QStringLiteral("DISPLAY"), display_.Name());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Every message the program shows is written to its log, where the test reads it.
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("zx6.ui.msgbox.debug=true"));
        u.program.setProcessEnvironment(environment);
        u.program.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&u.program, &QProcess::readyRead, [&u] { u.told += u.program.readAll(); });
        u.program.start(QStringLiteral(ZX6_PROGRAM), {file});
        ASSERT_TRUE(u.program.waitForStarted(10000));
    }
    static bool Told(User& u, const QString& text, int ms) {
        return WaitUntil(
            [&] {
                u.program.waitForReadyRead(50);
                u.told += u.program.readAll();
                return QString::fromUtf8(u.told).contains(text);
            },
            ms);
    }
    bool Held(const QString& nativePath) const {
        return ForMainOnly::QuotationHeldElsewhere(fs::ToWindows(nativePath));
    }
    // The second user answers the box his program shows with the key (the default button).
    void AnswerSecond(const QString& key) {
        const QString box =
            display_
                .Tool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                       QStringLiteral("--pid"), QString::number(second_.program.processId())}, 20000)
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                .value(0);
        if (!box.isEmpty())
            display_.Keys(box, {key});
    }
    // The quotation built in the shared folder, by the path the programs are started on.
    QString Quotation(const QString& name, bool compressed) {
        const QString native = shared_.path() + QLatin1Char('/') + name;
        const testsupport::QuotationContent content = testsupport::RealisticContent({1, 2, 4});
        if (compressed)
            testsupport::BuildCompressedQuotation(fs::ToWindows(native), content);
        else
            testsupport::BuildQuotation(fs::ToWindows(native), content);
        return native;
    }

    Display display_;
    QTemporaryDir shared_{QDir::tempPath() + QStringLiteral("/zx6-shared-XXXXXX")};
    User first_, second_;
};

TEST_F(TwoPrograms, AQuotationHeldByTheFirstUserIsRefusedOrOfferedReadOnlyNamingItsHolder) {
    // A .DEV: the second program names the holder as the lock's record says, and opens nothing
    // on No, the default.
    const QString dev = Quotation(QStringLiteral("Partage.DEV"), false);
    Start(first_, dev);
    ASSERT_TRUE(WaitUntil([&] { return Held(dev); }, 60000))
        << "the first program did not open the .DEV: " << (first_.told + first_.program.readAll()).toStdString();
    Start(second_, dev);
    const db::LockHolder me = db::detail::SelfHolder();
    ASSERT_TRUE(Told(second_, QStringLiteral(" est déjà ouvert par ") + me.user + QStringLiteral(" sur ") + me.machine,
                     60000))
        << second_.told.toStdString();
    EXPECT_TRUE(QString::fromUtf8(second_.told).contains(QStringLiteral("Vous pouvez l'ouvrir en lecture seule")));
    EXPECT_FALSE(QString::fromUtf8(second_.told).contains(QStringLiteral("est en lecture seule ou le répertoire")));
    AnswerSecond(QStringLiteral("Return"));
    EXPECT_FALSE(second_.program.waitForFinished(2000)) << "the second program ended";
    EXPECT_TRUE(Held(dev));

    // A .DVZ: refused as open already.
    const QString dvz = Quotation(QStringLiteral("Archive.DVZ"), true);
    first_.program.kill();
    first_.program.waitForFinished(10000);
    second_.program.kill();
    second_.program.waitForFinished(10000);
    first_.told.clear();
    second_.told.clear();
    Start(first_, dvz);
    ASSERT_TRUE(WaitUntil([&] { return Held(dvz); }, 60000)) << "the first program did not open the .DVZ";
    Start(second_, dvz);
    EXPECT_TRUE(Told(second_, QStringLiteral("Archive.DVZ est déjà ouvert"), 60000)) << second_.told.toStdString();
    AnswerSecond(QStringLiteral("Return"));
    EXPECT_FALSE(second_.program.waitForFinished(2000));
    EXPECT_TRUE(Held(dvz));
}

} // namespace
