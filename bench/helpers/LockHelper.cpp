// The baseline of the report generator's start: a Qt application that takes the same kind of
// lock on the file named by its argument, then waits to be ended.
#include "platform/fs/FileLock.h"

#include <QApplication>
#include <QFile>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    file.write("TryToRemoveMe\r\n");
    file.close();
    fs::FileLock lock = fs::FileLock::AcquireNative(path, fs::Access::Read, fs::Share::LockWrite);
    return QApplication::exec();
}
