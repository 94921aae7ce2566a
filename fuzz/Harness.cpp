#include "fuzz/Harness.h"

#include "platform/basic/TestClock.h"
#include "platform/fs/Path.h"
#include "platform/ui/Events.h"
#include "platform/ui/TestScript.h"
#include "tests/support/TestRoot.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QTemporaryDir>
#include <QtDebug>
#include <exception>
#include <memory>

namespace fuzz {

const std::vector<Harness>& Harnesses() {
    static const std::vector<Harness> all = [] {
        std::vector<Harness> out;
        AddQuotationHarnesses(out);
        AddBaseHarnesses(out);
        AddSheetHarnesses(out);
        AddTextHarnesses(out);
        return out;
    }();
    return all;
}

const Harness* Find(const QString& kind) {
    for (const Harness& h : Harnesses())
        if (h.kind.compare(kind, Qt::CaseInsensitive) == 0)
            return &h;
    return nullptr;
}

void Prepare(bool ownRoot) {
    static bool ready = false;
    if (!ready && ownRoot) {
        // A root of its own for the whole run, never the user's.
        static QTemporaryDir root(QDir::tempPath() + QStringLiteral("/zx6-fuzz-XXXXXX"));
        testsupport::UseFreshRoot(root);
    }
    ready = true;
    ui::TestScript::Install();
    // Messages and forms come as the input makes them: none is a finding.
    ui::TestScript::SetFailureHandler([](const QString&) {});
    // Time is the program's clock: the harnesses move it for the timers and waits they need. Kept
    // to the process's end.
    if (!basic::TestClock::Active())
        new basic::ScopedTestClock(QDateTime(QDate(2026, 2, 3), QTime(10, 30, 0)));
}

void Run(const Harness& harness, const QByteArray& input) {
    ui::TestScript::Reset();
    ui::TestScript::SetFailureHandler([](const QString&) {});
    try {
        harness.open(input);
    } catch (const std::exception& e) {
        // The program's own routines catch what they can report; what reaches here is logged,
        // as the programs' last guard logs it.
        qWarning() << "fuzz:" << harness.kind << "error left the routine:" << e.what();
    }
    if (qEnvironmentVariableIsSet("ZX6_FUZZ_VERBOSE"))
        for (const QString& line : ui::TestScript::DescribeLog())
            qWarning().noquote() << "fuzz:" << harness.kind << line.left(300);
    ui::TestScript::Reset();
}

void WriteInput(const QString& windowsPath, const QByteArray& bytes) {
    const QString native = fs::ToNative(windowsPath);
    QDir().mkpath(QFileInfo(native).absolutePath());
    QFile file(native);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QByteArray ReadBack(const QString& windowsPath) {
    QFile file(fs::ToNative(windowsPath));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace fuzz
