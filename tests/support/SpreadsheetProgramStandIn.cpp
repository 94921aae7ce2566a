/*
 * Puts a minimal shell script at the native place of a Windows path and enters that path in the
 * paths file after the line MS EXCEL.
 */
#include "tests/support/SpreadsheetProgramStandIn.h"

#include "core/SpreadsheetProgram.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

QString NameSpreadsheetProgram(const QString& program) {
    const QString native = fs::ToNative(program);
    QDir().mkpath(QFileInfo(native).absolutePath());
    QFile file(native);
    if (file.open(QIODevice::WriteOnly)) {
        file.write("#!/bin/sh\n");
        file.close();
        // Added to the permissions the new file got, since a script without an execute bit cannot
        // be started.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
    fs::WriteTextLines(SpreadsheetProgram::PathsFile(), {QStringLiteral("MS EXCEL"), program});
    return program;
}

} // namespace testsupport
