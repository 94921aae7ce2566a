// From the start request to the lock held by ZX6RGN (settings read, lock taken), against a helper
// program that starts the Qt application, takes the same lock and waits.
#include "bench/support/RatioReporter.h"
#include "platform/fs/FileLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

QTemporaryDir& Root() {
    static QTemporaryDir dir;
    return dir;
}

QString LockPath() {
    return Root().path() + QStringLiteral("/drive_c/ZX6/Finished.tmp");
}

// Starts the program and waits until the lock is held; the program is then ended.
void StartUntilLocked(benchmark::State& state, const QString& program, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZX6_ROOT"), Root().path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(LockPath());
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        state.ResumeTiming();
        process.start(program, arguments);
        QElapsedTimer waited;
        waited.start();
        while (!fs::IsInUseNative(LockPath())) {
            if (process.state() == QProcess::NotRunning || waited.elapsed() > 10000) {
                process.kill();
                process.waitForFinished(5000);
                state.SkipWithError("the program did not take its lock");
                return;
            }
            QThread::usleep(200);
        }
        state.PauseTiming();
        process.kill();
        process.waitForFinished(5000);
        state.ResumeTiming();
    }
}

void BM_GeneratorStartToLock(benchmark::State& state) {
    StartUntilLocked(state, QStringLiteral(ZX6RGN_PROGRAM),
                     {QDir::toNativeSeparators(Root().path() + QStringLiteral("/drive_c/ZX6"))});
}
BENCHMARK(BM_GeneratorStartToLock)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BaselineHelperToLock(benchmark::State& state) {
    StartUntilLocked(state, QStringLiteral(LOCK_HELPER_PROGRAM), {LockPath()});
}
BENCHMARK(BM_BaselineHelperToLock)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The first start lays out the installation root; the measured starts find it ready.
    {
        QProcess first;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZX6_ROOT"), Root().path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        first.setProcessEnvironment(environment);
        first.start(QStringLiteral(ZX6RGN_PROGRAM), {});
        for (int i = 0; i < 200 && !fs::IsInUseNative(LockPath()); ++i)
            QThread::msleep(50);
        first.kill();
        first.waitForFinished(5000);
        // As the main program's first start does: the default settings in the system folder.
        QDir().mkpath(Root().path() + QStringLiteral("/drive_c/WINDOWS/SYSTEM"));
        QFile::copy(Root().path() + QStringLiteral("/drive_c/ZX6/DURUDI6.INI"),
                    Root().path() + QStringLiteral("/drive_c/WINDOWS/SYSTEM/DURUDI6.INI"));
    }
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_GeneratorStartToLock/iterations:20", "BM_BaselineHelperToLock/iterations:20");
    return 0;
}
