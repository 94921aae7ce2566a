// GoogleTest main of every test binary: an offscreen QApplication and a fresh installation root
// per process, so no test ever touches the user's own root.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/zx6-test-XXXXXX"));
    if (!root.isValid())
        return 3;
    qputenv("ZX6_ROOT", root.path().toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZX6"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
