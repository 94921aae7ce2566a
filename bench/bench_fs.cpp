// Case-insensitive resolution and Dir look-ups of the Windows namespace, against plain Qt calls
// on the same native paths in the same run; the look-ups against the folder's names listed once
// and kept, as the look-ups keep theirs.
#include "bench/support/CachedListing.h"
#include "bench/support/RatioReporter.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kFiles = 300;
constexpr int kLookups = 100000;

QString g_native;             // the folder of the files, native
QString g_win;                // the same folder, Windows path in another case
std::vector<QString> g_asked; // Windows paths in another case than on disk
std::vector<QString> g_exact; // Windows paths in the case on disk
std::vector<QString> g_nativeExact;
std::vector<QString> g_patterns;      // Dir patterns
std::vector<QString> g_nativeFilters; // the same as QDir name filters

void Prepare() {
    fs::ToNative(QStringLiteral("C:\\"));
    g_native = fs::RootNativePath() + QStringLiteral("/drive_c/Bench/Articles");
    QDir().mkpath(g_native);
    g_win = QStringLiteral("C:\\BENCH\\articles\\");
    for (int i = 0; i < kFiles; ++i) {
        const QString name = QStringLiteral("Article_%1.Dev").arg(i, 4, 10, QLatin1Char('0'));
        QFile f(g_native + u'/' + name);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        g_asked.push_back(g_win + name.toUpper());
        g_exact.push_back(QStringLiteral("C:\\Bench\\Articles\\") + name);
        g_nativeExact.push_back(g_native + u'/' + name);
        g_patterns.push_back(g_win + QStringLiteral("article_%1.*").arg(i, 4, 10, QLatin1Char('0')));
        g_nativeFilters.push_back(QStringLiteral("Article_%1.*").arg(i, 4, 10, QLatin1Char('0')));
    }
}

void BM_ResolveWithoutCase(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fs::FileExists(g_asked[i]));
        i = (i + 1) % g_asked.size();
    }
}

// The path as the program built it, in the case on disk: the common road.
void BM_ResolveExactCase(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fs::FileExists(g_exact[i]));
        i = (i + 1) % g_exact.size();
    }
}

void BM_BaselineExists(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(QFileInfo::exists(g_nativeExact[i]));
        i = (i + 1) % g_nativeExact.size();
    }
}

void BM_DirLookup(benchmark::State& state) {
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fs::Dir(g_patterns[i]));
        i = (i + 1) % g_patterns.size();
    }
}

// The folder's names kept as the look-ups keep theirs, each look-up filtering them.
void BM_BaselineCachedListing(benchmark::State& state) {
    size_t i = 0;
    benchsupport::CachedListing listing(g_native);
    for (auto _ : state) {
        benchmark::DoNotOptimize(listing.Matching(g_nativeFilters[i]));
        i = (i + 1) % g_nativeFilters.size();
    }
}

BENCHMARK(BM_ResolveWithoutCase)->Iterations(kLookups);
BENCHMARK(BM_ResolveExactCase)->Iterations(kLookups);
BENCHMARK(BM_BaselineExists)->Iterations(kLookups);
BENCHMARK(BM_DirLookup)->Iterations(kLookups);
BENCHMARK(BM_BaselineCachedListing)->Iterations(kLookups);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/zx6-bench-XXXXXX"));
    if (!root.isValid())
        return 3;
    qputenv("ZX6_ROOT", root.path().toLocal8Bit());
    Prepare();
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* ours, const char* base) {
        const auto a = reporter.perIteration.find(std::string(ours) + "/iterations:100000");
        const auto b = reporter.perIteration.find(std::string(base) + "/iterations:100000");
        if (a == reporter.perIteration.end() || b == reporter.perIteration.end() || b->second <= 0)
            return;
        std::printf("ratio %s / %s = %.2f\n", ours, base, a->second / b->second);
    };
    ratio("BM_ResolveWithoutCase", "BM_BaselineExists");
    ratio("BM_ResolveExactCase", "BM_BaselineExists");
    ratio("BM_DirLookup", "BM_BaselineCachedListing");
    benchmark::Shutdown();
    return 0;
}
