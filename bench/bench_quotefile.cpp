// Creation of a quotation database with its initial rows, against a baseline of raw SQLite
// building the identical file (the same statements, the same rows) in one transaction.
#include "bench/support/RatioReporter.h"
#include "bench/support/RawFileImage.h"
#include "platform/fs/Path.h"
#include "quotefile/CommonCreateDev.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

void BM_CreateQuotationDatabase(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        const QString native = Folder().path() + QStringLiteral("/q%1.dev").arg(n++);
        CommonCreateDev::CreateQuotationDatabase(fs::ToWindows(native), true, false, false);
        state.PauseTiming();
        QFile::remove(native);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateQuotationDatabase)->Unit(benchmark::kMillisecond);

void BM_BaselineRawSqlite(benchmark::State& state) {
    // The file the layer writes, read once (the library calls this function more than once).
    static const benchsupport::FileImage image = [] {
        const QString model = Folder().path() + QStringLiteral("/model.dev");
        CommonCreateDev::CreateQuotationDatabase(fs::ToWindows(model), true, false, false);
        return benchsupport::ImageOf(model);
    }();
    int n = 0;
    for (auto _ : state) {
        const QString native = Folder().path() + QStringLiteral("/raw%1.db").arg(n++);
        benchsupport::BuildRaw(native, image);
        state.PauseTiming();
        QFile::remove(native);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BaselineRawSqlite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir root;
    qputenv("ZX6_ROOT", root.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto a = reporter.perIteration.find("BM_CreateQuotationDatabase");
    const auto b = reporter.perIteration.find("BM_BaselineRawSqlite");
    if (a != reporter.perIteration.end() && b != reporter.perIteration.end() && b->second > 0)
        std::printf("ratio BM_CreateQuotationDatabase / BM_BaselineRawSqlite = %.2f\n",
                    a->second / b->second);
    benchmark::Shutdown();
    return 0;
}
