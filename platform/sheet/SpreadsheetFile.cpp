// The exchange's entry points; each kind of file has its reader in a SpreadsheetFile_*.cpp.
#include "platform/sheet/SpreadsheetFile.h"

#include "platform/basic/Error.h"
#include "platform/sheet/SpreadsheetFileImpl.h"
#include "platform/sheet/Workbook.h"

namespace sheet::SpreadsheetFile {

bool CanWriteXlsx() {
#ifdef ZX6_HAVE_XLSXWRITER
    return true;
#else
    return false;
#endif
}

bool CanReadXlsx() {
#ifdef ZX6_HAVE_ORCUS
    return true;
#else
    return false;
#endif
}

bool CanReadXls() {
#ifdef ZX6_HAVE_FREEXL
    return true;
#else
    return false;
#endif
}

FileType Read(Workbook& book, const QString& nativePath, const QByteArray& bytes) {
    Workbook tmp;
    tmp.Calc().SetAutoRecalc(false);
    FileType type = FileType::Csv;
    // Versions 2 to 4 of the application's binary files are a bare record stream that opens with
    // its BOF record (0x0009, 0x0209, 0x0409), with no container around it.
    if (bytes.size() >= 8 && (bytes[0] == '\x09') &&
        (bytes[1] == '\x00' || bytes[1] == '\x02' || bytes[1] == '\x04') && bytes[3] == '\x00' &&
        (bytes[2] == '\x04' || bytes[2] == '\x06'))
        Fail(err::UnsupportedOldFormat);
    if (bytes.startsWith(QByteArray("\xD0\xCF\x11\xE0", 4))) {
#ifdef ZX6_HAVE_FREEXL
        ReadLegacyXls(tmp, nativePath);
        type = FileType::SpreadsheetV5;
#else
        Fail(err::UnknownFileType);
#endif
    } else if (bytes.startsWith("PK")) {
#ifdef ZX6_HAVE_ORCUS
        ReadPackage(tmp, bytes);
        if (!nativePath.isEmpty())
            ReadPackageSettings(tmp, nativePath);
        type = FileType::Spreadsheet;
#else
        Fail(err::UnknownFileType);
#endif
    } else {
        type = ReadDelimited(tmp, bytes);
    }
    tmp.SetSheet(1);
    tmp.Calc().SetAutoRecalc(book.Calc().AutoRecalc());
    book.RestoreFrom(tmp);
    book.SetModified(false);
    return type;
}

} // namespace sheet::SpreadsheetFile
