#pragma once
#include <QCursor>
#include <QPixmap>

namespace ui {

// The mouse pictures the forms carry on hidden labels, drawn by the program itself and indexed
// as the forms index their label arrays. An index outside an array raises 340.

// The main window's highlighter pointers Stabilo(0..7): 0 to 5 the six markers (blue, yellow,
// mauve, orange, pink, green, in that order), 6 the "Unitaire - Total" pointer, 7 the eraser.
inline constexpr int StabiloCount = 8;
QPixmap StabiloPicture(int index);
// The pointer made of that picture, its hot spot at the pen's tip.
QCursor StabiloCursor(int index);

// The pointers and drag icons Cursors(0..5) of the article and group windows: 0 a marked row
// under the selector, 1 an unmarked row under the selector, 2 a marked row elsewhere, 4 a drop
// allowed, 5 no drop. Index 3 exists but carries no picture (a null pixmap, the arrow pointer).
inline constexpr int CursorsCount = 6;
inline constexpr int CursorsDropAllowed = 4;
inline constexpr int CursorsNoDrop = 5;
QPixmap CursorsPicture(int index);
QCursor CursorsCursor(int index);

// The report window's drag icons of the page-break bar: the drop allowed or refused.
QPixmap PageBreakDragIcon(bool allowed);

} // namespace ui
