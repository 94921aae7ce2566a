#pragma once
#include "platform/ui/picture/Picture.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace ui {

// The system clipboard, for exchanges with other programs only: the program's own copies of
// cells and objects never go through it.
namespace Clipboard {

// The private type carrying the bytes of a Windows metafile.
inline const QString MetafileMime = QStringLiteral("application/x-zx6-wmf");

void SetText(const QString& text);
QString Text();
bool HasText();
// HTML of a table copied by another program (empty when none).
QString Html();

// True when the clipboard holds one of our metafiles.
bool HasMetafile();
// The metafile's bytes; empty when none.
QByteArray Metafile();
// Puts a metafile on the clipboard: its bytes under the private type, and for other programs the
// picture as PNG and as SVG. Bytes that are no readable metafile put nothing and give false.
bool SetMetafile(const QByteArray& wmf);
// True when the clipboard holds a picture of any kind (a metafile of ours or an image).
bool HasPicture();
// The picture on the clipboard: the metafile when there is one, else the image; null when none.
Picture GetPicture();
// Puts a picture: a metafile as SetMetafile does, an image as PNG and SVG.
void SetPicture(const Picture& picture);
void Clear();

// Everything the clipboard holds, format by format, so that it can be put back after the few
// operations that must use it.
struct Snapshot {
    QList<QPair<QString, QByteArray>> formats;
};
Snapshot Save();
void Restore(const Snapshot& snapshot);

} // namespace Clipboard
} // namespace ui
