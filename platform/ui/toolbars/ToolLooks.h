#pragma once
#include <QHash>
#include <QIcon>
#include <QString>
#include <QStringList>

namespace ui {

// How a program shows the tools whose design gives them no image or no tip: the images to try in
// turn, and the tip. An image is the name of an icon of the desktop's icon theme
// ("document-save"), a colour "#rrggbb" drawn as a swatch, or "text:..." drawn as a small label.
struct ToolLook {
    QStringList images;
    QString tip;
};

// The looks of the program's tools by id (compared without regard to case). A control applies them
// when it is attached: a tool with a look, or standing on a toolbar, then has an image, a tip and a
// description.
void SetToolLooks(const QHash<QString, ToolLook>& looks);
const ToolLook* FindToolLook(const QString& id);

// The first of `images` that can be had, else a label with the first letter of `caption`: never
// null. The theme is the desktop's; a desktop that names none (a bare X server, the offscreen
// platform) gets the one the program's installation brings.
QIcon ToolImage(const QStringList& images, const QString& caption);

} // namespace ui
