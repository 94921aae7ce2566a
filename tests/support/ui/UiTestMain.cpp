// GoogleTest main of the test binaries of the user interface and everything above it.
#include "tests/support/TestRoot.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/zx6-test-XXXXXX"));
    if (!testsupport::UseFreshRoot(root))
        return 3;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZX6"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
