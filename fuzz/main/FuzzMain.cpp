// libFuzzer's entry points for the harness of one kind of file (ZX6_FUZZ_KIND). Started with
// ZX6_FUZZ_SEEDS naming a folder, the program writes the harness's seed corpus there and ends.
#include "fuzz/Harness.h"
#include "platform/ui/Application.h"

#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
const fuzz::Harness* g_harness = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object of the programs, kept to the process's end.
    static int qtArgc = 1;
    static char* qtArgv[] = {(*argv)[0], nullptr};
    (void)argc;
    auto* app = new ui::Application(qtArgc, qtArgv);
    app->setApplicationName(QStringLiteral("ZX6"));
    fuzz::Prepare(true);
    g_harness = fuzz::Find(QStringLiteral(ZX6_FUZZ_KIND));
    if (!g_harness) {
        std::fprintf(stderr, "no harness for %s\n", ZX6_FUZZ_KIND);
        std::_Exit(2);
    }
    const QByteArray seeds = qgetenv("ZX6_FUZZ_SEEDS");
    if (!seeds.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(seeds));
        int n = 0;
        for (const QByteArray& seed : g_harness->seeds()) {
            if (seed.isEmpty())
                continue;
            QFile out(QString::fromLocal8Bit(seeds) + QStringLiteral("/seed-%1").arg(++n));
            if (out.open(QIODevice::WriteOnly))
                out.write(seed);
        }
        std::fprintf(stderr, "%s: %d seeds written\n", ZX6_FUZZ_KIND, n);
        std::_Exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Run(*g_harness, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
