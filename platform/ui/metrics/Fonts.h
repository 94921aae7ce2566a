#pragma once
#include <QString>
#include <QStringList>

namespace ui {

// Makes the font names the program and its files use (Arial, Times New Roman, MS Sans Serif,
// Courier New...) resolve to the metric-compatible families installed with the program, so that
// a text shortened by its measured width measures the same on every machine. Idempotent.
void InstallFontSubstitutions();

// The family a font name resolves to (the name itself when nothing replaces it).
QString SubstituteFamily(const QString& name);

// Every font family the system offers on the screen, in the system's order.
QStringList ScreenFonts();

} // namespace ui
