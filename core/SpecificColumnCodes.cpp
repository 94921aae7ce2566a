/*
 * Translates the codes of the specific-data columns between their forms and reads and writes type
 * lists. One table drives all the code functions: a row's position is the option number, and the
 * row holds the French and the English code with "-". The "+" variants are not stored; they are
 * made by replacing the third character.
 */
#include "core/SpecificColumnCodes.h"

namespace SpecificColumnCodes {

// A row's position is its option number, so moving one changes what an option means. A row too few
// would still compile and leave null texts at the end.
const std::array<Code, Count>& Table() {
    static const std::array<Code, Count> table = {{
        {"FO-PR", "MT-CO", "Type de fournitures en PR", "Fo ", " (PR) ", Names::Supply},
        {"FO-PV", "MT-SP", "Types de fourniture en PV", "Fo ", " (PV) ", Names::Supply},
        {"MO-PR", "WF-CO", "Types de personnel en PR", "Mo ", " (PR) ", Names::Labour},
        {"MO-PV", "WF-SP", "Types de personnel en PV", "Mo ", " (PV) ", Names::Labour},
        {"MN-PR", "CY-CO", "Monnaies en PR", "Monnaie ", " (PR) ", Names::Currency},
        {"MN-PV", "CY-SP", "Monnaies en PV", "Monnaie ", " (PV) ", Names::Currency},
        {"MO-HR", "WF-HR", "Heures par type de personnel", "Mo ", " (HR) ", Names::Labour},
        {"FO-PF", "MT-FP", "Types de fourn. en PV forcé", "Fo ", " (PF) ", Names::Supply},
        {"FO-QT", "MT-QY", "Quantités par type de fourn.", "Fo ", " (QT) ", Names::Supply},
        {"MO-QT", "WF-QY", "Quantités par type de personel", "Mo ", " (QT) ", Names::Labour},
        {"MO-PF", "WF-FP", "Types de personnel en PV forcé", "Mo ", " (PF) ", Names::Labour},
    }};
    return table;
}

// Blanks around the code are ignored: " mt-sp " gives option 1.
std::optional<int> OptionOfDashCode(const QString& code) {
    const QString c = code.trimmed();
    for (int i = 0; i < Count; ++i)
        if (c.compare(QLatin1String(Table()[size_t(i)].french), Qt::CaseInsensitive) == 0 ||
            c.compare(QLatin1String(Table()[size_t(i)].english), Qt::CaseInsensitive) == 0)
            return i;
    return std::nullopt;
}

QString FrenchForm(const QString& code) {
    const std::optional<int> option = OptionOfDashCode(code);
    return option ? QString::fromLatin1(Table()[size_t(*option)].french) : code;
}

QString EnglishForm(const QString& code) {
    // The length is checked first, so that reading the third character stays inside the text.
    if (code.size() != 5 || (code[2] != QLatin1Char('-') && code[2] != QLatin1Char('+')))
        return code;
    QString dash = code;
    // The search is done with "-" and the original separator put back: "FO+PR" is looked up as
    // "FO-PR" and comes out as "MT+CO".
    dash[2] = QLatin1Char('-');
    for (const Code& c : Table())
        if (dash == QLatin1String(c.french)) {
            QString english = QString::fromLatin1(c.english);
            english[2] = code[2];
            return english;
        }
    return code;
}

// The option must be from 0 to Count - 1, as it is not checked here.
QString CodeOf(int option, bool divideByGroupQuantity) {
    QString code = QString::fromLatin1(Table()[size_t(option)].french);
    code[2] = divideByGroupQuantity ? QLatin1Char('-') : QLatin1Char('+');
    return code;
}

std::optional<std::vector<int>> ParseTypeList(const QString& list) {
    std::vector<int> numbers;
    for (int at = 3; at + 2 <= list.size(); at += 2) {
        bool ok = false;
        const QString group = list.mid(at, 2);
        const int n = group.toInt(&ok);
        // toInt also takes a sign or a blank, as in "+5", so both characters must be digits as
        // well.
        if (!ok || !group[0].isDigit() || !group[1].isDigit())
            return std::nullopt;
        numbers.push_back(n);
    }
    return numbers;
}

// Numbers from 0 to 99 come back unchanged from ParseTypeList: 1 and 12 give "ID:0112". No numbers
// give "ID:".
QString TypeList(const std::vector<int>& numbers) {
    QString list = QStringLiteral("ID:");
    for (int n : numbers)
        list += QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    return list;
}

} // namespace SpecificColumnCodes
