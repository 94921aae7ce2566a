// The text and file helpers of the main program.
#include "core/ForMainOnly.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileLock.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QDir>
#include <QFile>
#include <QWidget>

namespace {

// Creates the missing folders first, since opening a file for writing does not. The ASSERT leaves
// only this helper: after a failed open the calling test goes on. The file is closed on return, so
// its bytes can be read back at once.
void WriteFile(const QString& windowsPath, const QByteArray& bytes) {
    const QString native = fs::ToNative(windowsPath);
    QDir().mkpath(QFileInfo(native).absolutePath());
    QFile f(native);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that can't be opened gives "<missing>", which keeps it distinct from an empty one.
QByteArray ReadFile(const QString& windowsPath) {
    QFile f(fs::ToNative(windowsPath));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Three places are reserved for the dots even when the text would fit: it stays whole only if its
// length + 3 is at most n. "mur en PIERRE" has 13 characters, so 16 keeps it and 15 leaves the
// dots and the last 12. With n of 3 or less a text that isn't empty becomes "?".
TEST(ForMainOnlyShortenText, KeepsTheEndInProperCase) {
    struct Case {
        QString text;
        int n;
        QString expected;
    } cases[] = {
        {"C:\\DEVIS\\RUES\\AB.DVZ", 10, "...\\ab.dvz"}, // 20 characters: "..." and the last 7
        {"c:\\devis\\rue de la paix.dvz", 12, "... Paix.dvz"},
        {"C:\\DEVIS\\RUES\\AB.DVZ", 3, "?"},
        {"anything", -1, "?"},
        {"short", 4, "...t"},
        {"mur", 6, "Mur"},
        {"mur en PIERRE", 16, "Mur En Pierre"},
        {"mur en PIERRE", 15, "...ur En Pierre"},
        {"", 10, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ForMainOnly::ShortenText(c.text, c.n), c.expected) << c.text.toStdString() << " / " << c.n;
}

// With n = 16 the first 16 characters are "Mur en pierre de"; the cut then goes back to the last
// blank, so even the complete "de" is dropped.
TEST(ForMainOnlyCleanTaskText, OneLineOfPrintableCharactersCutAtAWord) {
    struct Case {
        QString text;
        int n;
        QString expected;
        QString trimmedText;
    } cases[] = {
        {"", 10, "", ""},
        {"  Mur en pierre  ", 40, "Mur en pierre", "Mur en pierre"}, // a short text keeps every word
        {"Mur en pierre de taille", 16, "Mur en pierre", "Mur en pierre de taille"}, // the cut word goes
        {"Mur en pierre", 13, "Mur en", "Mur en pierre"},                // exactly n: the last word goes
        {"Mur\r\nen pierre", 40, "Mur", "Mur\r\nen pierre"},             // the first line only
        {"\r\nMur en pierre", 40, "Mur en pierre", "\r\nMur en pierre"}, // leading breaks are skipped
        {"A\tB C", 40, "AB C", "A\tB C"},                                // a break before 2 kept
        {"Enduit\x01 à la chaux", 40, "Enduit à la chaux", "Enduit\x01 à la chaux"},
        {"Cœur € de mur", 40, "Cur  de mur", "Cœur € de mur"}, // outside the printable code page
        {"Muraille", 4, "Mura", "Muraille"},                   // no blank after the first character
        {"Mur en pierre", 0, "", "Mur en pierre"},
    };
    for (const Case& c : cases) {
        // The function trims its argument in place, so each row passes a copy and then checks what
        // became of it. Inner breaks and control characters stay in the argument and are removed
        // only from the result.
        QString text = c.text;
        EXPECT_EQ(ForMainOnly::CleanTaskText(text, c.n), c.expected) << c.text.toStdString() << " / " << c.n;
        EXPECT_EQ(text, c.trimmedText);
    }
}

// A character that isn't an upper-case digit counts as 0 without spoiling the other: "G5" is 0 *
// 16 + 5 = 5 and "5G" is 5 * 16 = 80. A lone digit is taken as the units, and characters after the
// second are ignored.
TEST(ForMainOnlyHexPairToNumber, UpperCaseDigitsOnly) {
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {{"FF", 255}, {"F", 15},     {"ff", 0}, {"00", 0},  {"0A", 10}, {"A0", 160},
                 {"10", 16},  {"FE01", 254}, {"G5", 5}, {"5G", 80}, {"", 0},    {"9", 9}};
    for (const Case& c : cases)
        EXPECT_EQ(ForMainOnly::HexPairToNumber(QString::fromLatin1(c.text)), c.value) << c.text;
}

// DeleteFileIfExists finds the file through Wendrix::SafeDir, KillQuietly asks whether it exists:
// both delete it when it is there and never raise.
TEST(ForMainOnlyQuietDeletes, DeleteWhatIsThereAndIgnoreFailures) {
    for (void (*deleteFile)(const QString&) : {&ForMainOnly::DeleteFileIfExists, &ForMainOnly::KillQuietly}) {
        SCOPED_TRACE(deleteFile == &ForMainOnly::KillQuietly ? "KillQuietly" : "DeleteFileIfExists");
        const QString path = "C:\\Helpers\\Old.TMP";
        WriteFile(path, "x");
        deleteFile(path);
        EXPECT_FALSE(fs::FileExists(path));
        // The same path again, now gone, then a folder that doesn't exist and an empty name: none
        // may raise.
        deleteFile(path);
        deleteFile("Q:\\Nothing\\x.TMP");
        deleteFile("");

        WriteFile(path, "held");
        {
            // The open lock makes the delete fail, which must pass silently and leave the file.
            // The block ends before the next call because the lock has to be released for that
            // delete to work.
            const fs::FileLock lock = fs::FileLock::Acquire(path, fs::Access::Read, fs::Share::Shared);
            deleteFile(path);
            EXPECT_TRUE(fs::FileExists(path));
        }
        deleteFile(path);
        EXPECT_FALSE(fs::FileExists(path));
    }
}

// The last file's name is offered only when its own folder is used: in the first row offerLast is
// true, but the settings' folder wins and the name stays "*.dvz".
TEST(ForMainOnlyStartInQuotationFolder, SettingsFolderThenLastChoiceThenLastQuotation) {
    struct Case {
        QString quotationFolder;
        QString lastChosen;
        bool offerLast;
        QString initDir;
        QString fileName;
    } cases[] = {
        {" C:\\DEVIS\\ ", "C:\\PRIS\\Mur.DVZ", true, "C:\\DEVIS\\", "*.dvz"}, // the settings' folder, trimmed
        {"  ", "C:\\PRIS\\Mur.DVZ", true, "C:\\PRIS\\", "Mur.DVZ"},           // a blank folder is none
        {"", "C:\\PRIS\\Mur.DVZ", false, "C:\\PRIS\\", "*.dvz"},
        {"", "", true, "C:\\DERNIER\\", "*.dvz"},
    };
    // Both folders are globals shared with other tests, so they are kept here and put back after
    // the loop. EXPECT_EQ doesn't leave the test, so a wrong row still reaches the restoring
    // lines.
    const QString keptFolder = QuotationFolder;
    const QString keptLast = LastQuotationFolder;
    LastQuotationFolder = "C:\\DERNIER\\";
    for (const Case& c : cases) {
        QuotationFolder = c.quotationFolder;
        ui::CommonDialog dialog;
        ForMainOnly::StartInQuotationFolder(dialog, c.lastChosen, "*.dvz", c.offerLast);
        EXPECT_EQ(dialog.InitDir, c.initDir)
            << c.quotationFolder.toStdString() << " / " << c.lastChosen.toStdString();
        EXPECT_EQ(dialog.FileName, c.fileName)
            << c.quotationFolder.toStdString() << " / " << c.lastChosen.toStdString();
    }
    QuotationFolder = keptFolder;
    LastQuotationFolder = keptLast;
}

// The main window's status panels and Timer1 as the copy sees them, with what happened in order.
class FakeMainWindow final : public core::MainWindowLink {
public:
    QWidget* Window() override { return &window; }
    QString StatusText(int panel) const override { return panel == 1 ? status : QString(); }
    // Logs each call, whatever the panel, but stores the text of panel 1 only, so StatusText later
    // returns what the copy last wrote there.
    void SetStatusText(int panel, const QString& text) override {
        events << QStringLiteral("status %1: %2").arg(panel).arg(text);
        if (panel == 1)
            status = text;
    }
    void SetTimer1Enabled(bool enabled) override {
        events << (enabled ? QStringLiteral("timer on") : QStringLiteral("timer off"));
    }

    QWidget window;
    QString status = QStringLiteral("Prêt");
    QStringList events;
};

// Installs the link for one block and clears it on the way out, even by an exception. It doesn't
// own the link, which must outlive it, and it resets to null and not to an earlier link, so these
// scopes can't be nested.
class ScopedMainWindow {
public:
    explicit ScopedMainWindow(core::MainWindowLink* link) { core::SetMainWindow(link); }
    ~ScopedMainWindow() { core::SetMainWindow(nullptr); }
};

TEST(ForMainOnlyCopyFileWithStatus, ShowsItsStatusAndStopsTimer1MeanwhileOnly) {
    const QString source = "C:\\Helpers\\Source.DVZ";
    const QString target = "C:\\Helpers\\Target.DVZ";
    WriteFile(source, "quotation");

    FakeMainWindow main;
    {
        const ScopedMainWindow scoped(&main);
        ForMainOnly::CopyFileWithStatus(source, target);
    }
    EXPECT_EQ(ReadFile(target), "quotation");
    // The exact order matters: the timer stops before the status changes and restarts after the
    // old text is back. "Prêt" is the fake's initial status, so the copy must have read the panel
    // before writing to it.
    EXPECT_EQ(main.events, (QStringList{"timer off", "status 1: Duplication du fichier en cours...",
                                        "status 1: Prêt", "timer on"}));

    // A failed copy goes to the caller with the panel and the timer put back.
    main.events.clear();
    {
        const ScopedMainWindow scoped(&main);
        try {
            ForMainOnly::CopyFileWithStatus("C:\\Helpers\\Missing.DVZ", target);
            // Reached only if nothing was thrown. ADD_FAILURE records the failure without leaving
            // the test, so the checks below still run.
            ADD_FAILURE() << "the copy did not fail";
        } catch (const basic::Error& e) {
            EXPECT_EQ(e.Number(), basic::err::FileNotFound);
        }
    }
    EXPECT_EQ(main.events, (QStringList{"timer off", "status 1: Duplication du fichier en cours...",
                                        "status 1: Prêt", "timer on"}));
    EXPECT_EQ(main.status, "Prêt");

    // Without a main window the file is still copied.
    fs::Kill(target);
    ForMainOnly::CopyFileWithStatus(source, target);
    EXPECT_EQ(ReadFile(target), "quotation");
}

} // namespace
