/*
 * Turns the engine's codes and cell positions into text, and some of that text back. Reading an
 * error code searches the texts that writing one produces, so the two directions cannot drift
 * apart. Raising an error looks its description up here unless the caller brings one. A cell
 * reference is put together from the column letters and, for a named sheet, from a test of whether
 * the name needs quotes, which itself reads column letters back.
 */
#include "platform/sheet/SheetTypes.h"

#include <QHash>

#include "platform/basic/Error.h"

namespace sheet {

QString ErrorText(ErrorValue e) {
    switch (e) {
    case ErrorValue::Null:
        return QStringLiteral("#NULL!");
    case ErrorValue::Div0:
        return QStringLiteral("#DIV/0!");
    case ErrorValue::Value:
        return QStringLiteral("#VALUE!");
    case ErrorValue::Ref:
        return QStringLiteral("#REF!");
    case ErrorValue::Name:
        return QStringLiteral("#NAME?");
    case ErrorValue::Num:
        return QStringLiteral("#NUM!");
    case ErrorValue::NA:
        return QStringLiteral("#N/A");
    }
    // Reached only by a number cast to ErrorValue that is none of its values.
    return QStringLiteral("#VALUE!");
}

int ErrorFromText(const QString& text) {
    // The bounds are the first and last ErrorValue codes, so a value added to the enum needs the
    // upper one raised. No code is 0, which leaves 0 free to mean no match.
    for (int e = 1; e <= 7; ++e)
        if (text.compare(ErrorText(ErrorValue(e)), Qt::CaseInsensitive) == 0)
            return e;
    return 0;
}

QString ErrorDescription(int32_t number) {
    static const QHash<int32_t, QString> table = {
        {err::InvalidArgument, QStringLiteral("Argument incorrect")},
        {err::NoSuchSheet, QStringLiteral("Cette feuille n'existe pas")},
        {err::InvalidFormula, QStringLiteral("Formule incorrecte")},
        {err::InvalidName, QStringLiteral("Nom incorrect")},
        {err::NameInUse, QStringLiteral("Ce nom est utilisé par une formule")},
        {err::DuplicateSheetName, QStringLiteral("Ce nom est déjà utilisé pour nommer un onglet")},
        {err::LockedCells, QStringLiteral("Les cellules verrouillées ne peuvent être modifiées")},
        {err::SheetLimit, QStringLiteral("Des cellules non vides sortiraient de la feuille")},
        {err::InvalidNumberFormat, QStringLiteral("Format de nombre incorrect")},
        {err::IterationLimits, QStringLiteral("Valeurs hors limites")},
        {err::DamagedFile, QStringLiteral("Ce fichier n'est pas un classeur ou il est endommagé")},
        {err::UnsupportedOldFormat, QStringLiteral("Format de fichier trop ancien, non pris en charge")},
        {err::InvalidPrintArea, QStringLiteral("Zone d'impression incorrecte")},
        {err::CannotWriteFile, QStringLiteral("Impossible d'écrire le fichier")},
        {err::NoSuchName, QStringLiteral("Ce nom n'est pas défini")},
        {err::UnknownFileType, QStringLiteral("Type de fichier non pris en charge")},
        {err::NoSuchObject, QStringLiteral("Cet objet n'existe pas")},
        {err::BadPageMargins, QStringLiteral("Marges de page incorrectes")},
        {err::BuildFailure, QStringLiteral("Erreur interne du classeur pendant la construction")},
        {err::WriteLostFeatures,
         QStringLiteral("Certaines caractéristiques du classeur ne peuvent être écrites")},
        {err::WriteBeyondLimits, QStringLiteral("Des données dépassent les limites du type de fichier")},
    };
    // A number outside the table gets the description basic::Error has for it. That fallback is an
    // argument, so it is computed even when the table has the number.
    return table.value(number, basic::Error::DescriptionOf(number));
}

void Fail(int32_t number, const QString& description) {
    throw basic::Error(number, description.isEmpty() ? ErrorDescription(number) : description);
}

QString ColumnLetters(int col) {
    if (col < 1 || col > kMaxCols)
        return {};
    QString s;
    // Letters count from 1 and have no zero, hence the col - 1 here and the further - 1 for the
    // first letter. Column 26 is "Z" alone; 27 gives 26 / 26 - 1 = 0 and 26 % 26 = 0, "AA"; 256
    // gives 8 and 21, "IV".
    if (col > 26)
        s += QChar(u'A' + (col - 1) / 26 - 1);
    s += QChar(u'A' + (col - 1) % 26);
    return s;
}

int ColumnFromLetters(const QString& letters) {
    if (letters.isEmpty() || letters.size() > 2)
        return 0;
    int n = 0;
    for (QChar ch : letters) {
        const char16_t u = ch.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            return 0;
        // "IV" gives 9 * 26 + 22 = 256, the last column; "IW" gives 257 and is turned down at the
        // end.
        n = n * 26 + (u - u'A' + 1);
    }
    return n <= kMaxCols ? n : 0;
}

bool SheetNameNeedsNoQuotes(const QString& name) {
    if (name.isEmpty() || !(name[0].isLetter() || name[0] == u'_'))
        return false;
    for (QChar ch : name)
        if (!(ch.isLetterOrNumber() || ch == u'_' || ch == u'.'))
            return false;
    // A name that reads as a cell reference ("A1", "IV65536") would be taken for one.
    int i = 0;
    // Only letters followed by nothing but digits count as a reference, and only when the letters
    // name a column: "Q1" is quoted, "Feuil1" is not. The row number is not checked, so "A99999"
    // is quoted too.
    while (i < name.size() && name[i].isLetter())
        ++i;
    if (i > 0 && i < name.size() && ColumnFromLetters(name.left(i)) > 0) {
        bool digits = true;
        for (int j = i; j < name.size(); ++j)
            digits = digits && name[j].isDigit();
        if (digits)
            return false;
    }
    return true;
}

QString CellReference(int row, int col, bool absolute, const QString& sheetName) {
    QString ref;
    if (!sheetName.isEmpty()) {
        // An apostrophe inside a quoted name is doubled so that it does not end the name: L'an
        // becomes 'L''an'!. The replacement works on a copy, as replace changes the string it is
        // called on.
        if (SheetNameNeedsNoQuotes(sheetName))
            ref = sheetName;
        else
            ref = QLatin1Char('\'') + QString(sheetName).replace(QLatin1Char('\''), QStringLiteral("''")) +
                  QLatin1Char('\'');
        ref += QLatin1Char('!');
    }
    const QString dollar = absolute ? QStringLiteral("$") : QString();
    return ref + dollar + ColumnLetters(col) + dollar + QString::number(row);
}

} // namespace sheet
