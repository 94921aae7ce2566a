// Compressing and expanding a 50 MB quotation-like file with the zip layer, against the zip and
// unzip tools on the same file in the same run.
#include "bench/support/RatioReporter.h"
#include "platform/zip/Archive.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

namespace {

// A lower bound, not the exact size: Prepare adds whole pages until the file reaches 52,428,800
// bytes, so it can end up to a page over.
constexpr qint64 kSize = 50LL * 1024 * 1024;

// Benchmark functions receive only their State, so the folder and source path reach them through
// these globals, which main fills before any benchmark runs.
QString g_folder;
QString g_source;

// Pages of a database: repeated field texts and numbers with some noise, so that it compresses
// about as well as a real quotation file.
void Prepare() {
    g_source = g_folder + QStringLiteral("/quotation.dev");
    QFile f(g_source);
    f.open(QIODevice::WriteOnly);
    // The fixed seed gives the same bytes on each run, so ratios from separate runs compare like
    // with like.
    QRandomGenerator random(42);
    QByteArray page;
    while (f.size() < kSize) {
        page.clear();
        // A record is 40 bytes of fixed text plus roughly 18 to 24 of numbers, separators and
        // noise, so 64 of them make a page of about 4 KB.
        for (int i = 0; i < 64; ++i) {
            page += "Fourniture et pose de tuyauterie cuivre ";
            page += QByteArray::number(random.bounded(100000));
            page += ";U;";
            page += QByteArray::number(random.generateDouble() * 1000, 'f', 4);
            for (int k = 0; k < 8; ++k)
                page += char(random.bounded(256));
        }
        f.write(page);
    }
}

bool RunTool(const QString& program, const QStringList& arguments) {
    QProcess p;
    // The tools are given bare names such as tool.zip, which resolve only from this folder.
    p.setWorkingDirectory(g_folder);
    p.start(program, arguments);
    // False when the tool cannot start, runs past ten minutes or exits with a non-zero code.
    return p.waitForFinished(600000) && p.exitCode() == 0;
}

void BM_CreateArchive(benchmark::State& state) {
    const QString archive = g_folder + QStringLiteral("/ours.dvz");
    for (auto _ : state)
        zip::CreateNative(archive, {zip::Source{g_source, QStringLiteral("quotation.dev")}});
}

void BM_BaselineZipTool(benchmark::State& state) {
    for (auto _ : state) {
        // zip updates an archive that already exists, so the old one goes first and each iteration
        // builds from nothing.
        QFile::remove(g_folder + QStringLiteral("/tool.zip"));
        if (!RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-5"),
                                             QStringLiteral("tool.zip"), QStringLiteral("quotation.dev")}))
            state.SkipWithError("zip failed");
    }
}

void BM_ExtractArchive(benchmark::State& state) {
    const QString archive = g_folder + QStringLiteral("/ours.dvz");
    // A filter may run this benchmark without BM_CreateArchive; the archive is then made here,
    // outside the timed loop.
    if (!QFile::exists(archive))
        zip::CreateNative(archive, {zip::Source{g_source, QStringLiteral("quotation.dev")}});
    for (auto _ : state)
        zip::ExtractNative(archive, 0, g_folder + QStringLiteral("/ours.out"));
}

void BM_BaselineUnzipTool(benchmark::State& state) {
    if (!QFile::exists(g_folder + QStringLiteral("/tool.zip")))
        RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-5"),
                                        QStringLiteral("tool.zip"), QStringLiteral("quotation.dev")});
    QDir().mkpath(g_folder + QStringLiteral("/out"));
    for (auto _ : state) {
        // Without -o, the second iteration would find the extracted file already there and unzip
        // would ask before replacing it.
        if (!RunTool(QStringLiteral("unzip"),
                     {QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("tool.zip"),
                      QStringLiteral("-d"), QStringLiteral("out")}))
            state.SkipWithError("unzip failed");
    }
}

// Iterations(3) puts "/iterations:3" in the reported name, which main's lookup spells out; change
// both together.
BENCHMARK(BM_CreateArchive)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineZipTool)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractArchive)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineUnzipTool)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/zx6-bench-XXXXXX"));
    if (!folder.isValid())
        return 3;
    qputenv("ZX6_ROOT", folder.path().toLocal8Bit());
    g_folder = folder.path();
    Prepare();
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* ours, const char* base) {
        const auto a = reporter.perIteration.find(std::string(ours) + "/iterations:3");
        const auto b = reporter.perIteration.find(std::string(base) + "/iterations:3");
        // A benchmark left out by a filter has no entry, so its pair prints nothing; a zero base
        // would divide by zero.
        if (a == reporter.perIteration.end() || b == reporter.perIteration.end() || b->second <= 0)
            return;
        // For example, 600 against 800 prints 0.75: below 1, the zip layer took less time than the
        // tool.
        std::printf("ratio %s / %s = %.2f\n", ours, base, a->second / b->second);
    };
    ratio("BM_CreateArchive", "BM_BaselineZipTool");
    ratio("BM_ExtractArchive", "BM_BaselineUnzipTool");
    benchmark::Shutdown();
    return 0;
}
