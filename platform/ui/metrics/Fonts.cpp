/*
 * Maps common font names to installed families through one table. InstallFontSubstitutions hands
 * the table to Qt for font matching, while SubstituteFamily looks names up in the same table
 * directly, so its answer does not depend on the installation having run.
 */
#include "platform/ui/metrics/Fonts.h"

#include <QFont>
#include <QFontDatabase>

namespace ui {

namespace {

struct Substitution {
    const char* name;
    const char* family;
};

// Families with the same character widths, from the fonts package the set-up installs.
constexpr Substitution substitutions[] = {
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"MS Sans Serif", "Liberation Sans"},
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"Tahoma", "Liberation Sans"},
    {"Verdana", "Liberation Sans"},
    {"Arial Narrow", "Liberation Sans Narrow"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"MS Serif", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
};

} // namespace

void InstallFontSubstitutions() {
    for (const Substitution& s : substitutions) {
        const QString name = QString::fromLatin1(s.name);
        if (!QFont::substitutes(name).contains(QString::fromLatin1(s.family)))
            QFont::insertSubstitution(name, QString::fromLatin1(s.family));
    }
}

QString SubstituteFamily(const QString& name) {
    // The whole name must match, in any case: arial gives Liberation Sans, while Arial Black
    // matches no row and comes back unchanged.
    for (const Substitution& s : substitutions)
        if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(s.family);
    return name;
}

QStringList ScreenFonts() {
    return QFontDatabase::families();
}

} // namespace ui
