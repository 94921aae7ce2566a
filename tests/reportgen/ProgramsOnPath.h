#pragma once
// A PATH of the test's own for the time of a test, holding only the programs it names (empty
// scripts that the launch interceptor of the test keeps from ever running) and the tools the
// tests read their files with.
#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

namespace reportgentest {

class ProgramsOnPath {
public:
    explicit ProgramsOnPath(const QStringList& programs) : kept_(qgetenv("PATH")) {
        for (const char* tool : {"unzip", "pdftotext", "pdfinfo"}) {
            const QString real = QStandardPaths::findExecutable(QString::fromLatin1(tool));
            if (!real.isEmpty())
                QFile::link(real, dir_.filePath(QString::fromLatin1(tool)));
        }
        for (const QString& name : programs) {
            QFile file(dir_.filePath(name));
            if (file.open(QIODevice::WriteOnly))
                file.write("#!/bin/sh\nexit 1\n");
            file.close();
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        }
        qputenv("PATH", dir_.path().toLocal8Bit());
    }
    ~ProgramsOnPath() { qputenv("PATH", kept_); }
    ProgramsOnPath(const ProgramsOnPath&) = delete;
    ProgramsOnPath& operator=(const ProgramsOnPath&) = delete;
    QString Program(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QByteArray kept_;
};

} // namespace reportgentest
