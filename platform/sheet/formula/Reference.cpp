#include "platform/sheet/formula/Reference.h"

namespace sheet::formula {

QString ColumnLetters(int col) {
    QString s;
    while (col > 0) {
        const int r = (col - 1) % 26;
        s.prepend(QChar(u'A' + r));
        col = (col - 1) / 26;
    }
    return s;
}

int ColumnFromLetters(const QString& letters) {
    if (letters.isEmpty() || letters.size() > 2)
        return 0;
    int col = 0;
    for (QChar c : letters) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            return 0;
        col = col * 26 + (u - u'A' + 1);
    }
    return col <= kMaxCol ? col : 0;
}

bool SheetNameNeedsQuotes(const QString& name) {
    if (name.isEmpty())
        return true;
    for (QChar c : name) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.')))
            return true;
    }
    // A leading digit would be read as a number; a name that looks like a cell is unambiguous
    // before "!" and is written as the program writes it (S2!$C$10).
    if (name.at(0).isDigit())
        return true;
    return false;
}

QString SheetPrefix(const QString& name) {
    if (!SheetNameNeedsQuotes(name))
        return name + QLatin1Char('!');
    QString inner = name;
    inner.replace(QLatin1String("'"), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1String("'!");
}

QString AbsoluteCellText(const QString& sheetName, int row, int col) {
    return SheetPrefix(sheetName) + QLatin1Char('$') + ColumnLetters(col) + QLatin1Char('$') +
           QString::number(row);
}

} // namespace sheet::formula
