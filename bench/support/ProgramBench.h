#pragma once
// What a benchmark of the program's windows sets up before its first window: a fresh installation
// root of its own, the application, and the dialog script that answers every box the windows show.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "platform/ui/TestScript.h"
#include "tests/support/TestRoot.h"

namespace benchsupport {

class ProgramBench {
public:
    ProgramBench(int& argc, char** argv) {
        // The root must be in force before the application reads its settings.
        if (!testsupport::UseFreshRoot(root_))
            return;
        app_ = std::make_unique<QApplication>(argc, argv);
        QApplication::setApplicationName(QStringLiteral("ZX6"));
        ui::TestScript::Install();
        ui::TestScript::Reset();
    }
    // False when the installation root could not be laid out: the benchmark ends with status 3.
    bool Ready() const { return app_ != nullptr; }
    QString RootPath() const { return root_.path(); }

private:
    QTemporaryDir root_{QDir::tempPath() + QStringLiteral("/zx6-bench-XXXXXX")};
    std::unique_ptr<QApplication> app_;
};

} // namespace benchsupport
