// The real quotation window starts the real ZX6RGN on a real quotation: the generator reads the
// hand-over, opens the working copy and shows its window; asked for fresh selling prices through
// its menu, it ends with its request, and the quotation window recalculates and starts it again.
// The generator runs on an X server of its own and is driven by real keys.
#include "platform/fs/FileLock.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/print/Printer.h"
#include "platform/winsys/LaunchHook.h"
#include "platform/winsys/Shell.h"
#include "printing/ReportHandOver.h"
#include "printing/Recalcul.h"
#include "quotewin/reports/PosteReportHandOff.h"
#include "tests/quotewin/shell/QuotationWindowFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

namespace {

using namespace PassThroughReportGen;

// An X server without a screen, for the programs this test starts.
class XServer {
public:
    XServer() {
        server_.setProgram(QStringLiteral("Xvfb"));
        server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                              QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                              QStringLiteral("tcp")});
        server_.start();
        if (!server_.waitForStarted(10000))
            return;
        while (name_.isEmpty() && server_.waitForReadyRead(10000)) {
            const QByteArray line = server_.readLine().trimmed();
            if (!line.isEmpty())
                name_ = QLatin1Char(':') + QString::fromLatin1(line);
        }
    }
    ~XServer() {
        server_.kill();
        server_.waitForFinished(5000);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    QString Name() const { return name_; }
    // xdotool on this display; its output ("" when it failed).
    QString Tool(const QStringList& arguments) const {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), name_);
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral("xdotool"), arguments);
        if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
            return {};
        return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
    }

private:
    QProcess server_;
    QString name_;
};

class ReportGeneratorEndToEndTest : public testsupport::QuotationWindowFixture {
protected:
    void Content(testsupport::QuotationContent& content) override {
        content = testsupport::RealisticPricedContent({2, 3, 6});
    }
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is missing (scripts/install-deps.sh installs it)";
        QuotationWindowFixture::SetUp();
        ASSERT_FALSE(x_.Name().isEmpty()) << "the X server did not start";
        ui::Printer::SetPdfIsDefault(true);
        // The program file of the program folder names the built generator, as the installation
        // lays it out.
        QFile::remove(fs::ToNative(ProgramFolder + QStringLiteral("ZX6RGN.EXE")));
        ASSERT_TRUE(QFile::link(QStringLiteral(ZX6RGN_PROGRAM), fs::ToNative(ProgramFolder) + QStringLiteral("/ZX6RGN.EXE")));
        // Real starts, counted.
        winsys::SetLaunchInterceptor([this](const winsys::LaunchRequest&) {
            ++starts_;
            return false;
        });
        // The generator shows on the X server; this process stays where it is.
        previousPlatform_ = qgetenv("QT_QPA_PLATFORM");
        previousDisplay_ = qgetenv("DISPLAY");
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", x_.Name().toLocal8Bit());
        w_->MenuStrip(QStringLiteral("B"));
        ui::TestScript::ClearLog();
    }
    void TearDown() override {
        if (!x_.Name().isEmpty()) {
            qputenv("QT_QPA_PLATFORM", previousPlatform_);
            if (previousDisplay_.isEmpty())
                qunsetenv("DISPLAY");
            else
                qputenv("DISPLAY", previousDisplay_);
        }
        if (w_ && w_->ReportHandOff().OutsideProcess)
            w_->ReportHandOff().OutsideProcess.reset();
        ui::TestScript::Install();
        ui::Printer::SetPdfIsDefault(false);
        QuotationWindowFixture::TearDown();
    }
    // Waits in real time, letting this program's events run.
    static bool WaitUntil(const std::function<bool()>& done, int ms = 30000) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > ms)
                return false;
            ui::DoEvents();
            QThread::msleep(50);
        }
        return true;
    }
    static QString Lock() { return ProgramFolder + LockFileName; }
    // The generator's window, other than the one of an earlier generator that may still be ending.
    QString GeneratorWindow(const QString& earlier = QString()) {
        QString id;
        WaitUntil([&] {
            const QStringList found = x_.Tool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                               QStringLiteral("--name"), QStringLiteral("^Impression - Générateur")})
                                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            for (const QString& f : found)
                if (f != earlier)
                    id = f;
            return !id.isEmpty();
        });
        return id;
    }
    static void AnswerRecalculation() {
        ui::TestScript::AnswerFormAs<Recalcul>([](Recalcul& window) {
            for (int waited = 0; window.isVisible() && waited < 60000; waited += 50)
                ui::LetTimePass(50);
        });
    }

    XServer x_;
    int starts_ = 0;
    QByteArray previousPlatform_;
    QByteArray previousDisplay_;
};

TEST_F(ReportGeneratorEndToEndTest, TheGeneratorRunsOnTheQuotationAndComesBackForFreshPrices) {
    w_->GlobalPVIsWrong = true;
    Click(QStringLiteral("ID_Generateuretats"));
    ASSERT_EQ(starts_, 1) << testsupport::ScriptLog();
    ASSERT_TRUE(WaitUntil([] { return fs::IsInUse(Lock()); })) << "the generator never took its lock";
    // Another process cannot take the running generator's lock away.
    try {
        fs::Kill(Lock());
        ADD_FAILURE() << "the lock of the running generator was deleted";
    } catch (const basic::Error& e) {
        EXPECT_EQ(e.Number(), 70);
    }
    // Its window shows once the hand-over is read and the working copy open.
    const QString window = GeneratorWindow();
    ASSERT_FALSE(window.isEmpty()) << "the generator's window did not show";
    EXPECT_TRUE(WindowsLocked);
    clock_.Advance(2000);
    EXPECT_TRUE(w_->Timer21->Enabled()) << "still waiting";

    // Its first report shows selling prices that are wrong: it asks for fresh ones, and Yes (the
    // question's default button) leaves its request and lets go of its lock.
    bool requested = false;
    for (int attempt = 0; attempt < 10 && !requested; ++attempt) {
        x_.Tool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Return")});
        requested = WaitUntil([] { return fs::FileExists(ProgramFolder + RecalcMarkerName) && !fs::IsInUse(Lock()); },
                              3000);
    }
    ASSERT_TRUE(requested) << "no request came";
    EXPECT_EQ(fs::ReadAllBytes(ProgramFolder + RecalcMarkerName), QByteArray("Should recalc selling prices\r\n"));

    // The next poll recalculates and starts it again on a new hand-over.
    AnswerRecalculation();
    clock_.Advance(2000);
    EXPECT_FALSE(w_->GlobalPVIsWrong);
    ASSERT_EQ(starts_, 2) << testsupport::ScriptLog();
    EXPECT_FALSE(fs::FileExists(ProgramFolder + RecalcMarkerName));
    ASSERT_TRUE(WaitUntil([] { return fs::IsInUse(Lock()); })) << "the second generator never took its lock";
    const QString second = GeneratorWindow(window);
    ASSERT_FALSE(second.isEmpty());

    // Closed without a request: the windows come back at the next poll.
    // Its first tool, "Fermer", at the left end of the "Exporter" bar.
    bool closed = false;
    for (int attempt = 0; attempt < 5 && !closed; ++attempt) {
        x_.Tool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), second});
        x_.Tool({QStringLiteral("mousemove"), QStringLiteral("--window"), second, QString::number(14 + 6 * attempt),
                 QStringLiteral("16")});
        QThread::msleep(200);
        x_.Tool({QStringLiteral("click"), QStringLiteral("1")});
        closed = WaitUntil([] { return !fs::IsInUse(Lock()); }, 4000);
    }
    ASSERT_TRUE(closed);
    const std::unique_ptr<winsys::StartedProcess>& generator = w_->ReportHandOff().OutsideProcess;
    ASSERT_TRUE(WaitUntil([&generator] { return !generator || generator->HasEnded(); }));
    clock_.Advance(2000);
    EXPECT_FALSE(WindowsLocked);
    EXPECT_FALSE(LongOperationRunning);
    EXPECT_FALSE(fs::FileExists(Lock()));
    EXPECT_FALSE(fs::FileExists(ProgramFolder + RecalcMarkerName));
    EXPECT_TRUE(fs::FileExists(ProgramFolder + GenericProfileName));
    EXPECT_TRUE(testsupport::NoMessageShown());
}

} // namespace
