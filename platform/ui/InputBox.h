#pragma once
#include <QString>
#include <optional>

namespace ui {

// How the typed text shows in an input box.
enum class InputEcho { Normal, Masked };

// Shows an input box and returns the text typed; Cancel and the close box return "" (callers
// cannot tell Cancel from an empty entry, as before). title absent = the application's title.
// x and y place the box's top-left, in twips from the screen's top-left (15 twips per pixel);
// the box is centred on the screen along an axis whose value is absent. Masked shows the typing as
// bullets.
// In test mode (ui::TestScript) the box is recorded and answered from the script instead.
QString InputBox(const QString& prompt, std::optional<QString> title = std::nullopt,
                 const QString& defaultText = {}, std::optional<int> xTwips = std::nullopt,
                 std::optional<int> yTwips = std::nullopt, InputEcho echo = InputEcho::Normal);

} // namespace ui
