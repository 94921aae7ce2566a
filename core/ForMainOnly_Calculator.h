#pragma once
#include <QString>

namespace ForMainOnly {

// The preference of ZXV.INI that names the user's calculator program ([Calculatrice] Programme).
inline const QString CalculatorSection = QStringLiteral("Calculatrice");
inline const QString CalculatorKey = QStringLiteral("Programme");

// Starts the calculator: the program the user's preference names, else the system's calculator
// of C:\WINDOWS, else of C:\WINNT; when none of them exists, or it cannot be started, the message
// that the calculator was not found.
void LaunchCalculator();

} // namespace ForMainOnly
