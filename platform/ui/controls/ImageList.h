#pragma once
#include <QHash>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <vector>

namespace ui {

// The image list of a window: pictures by 1-based index and by key, for trees, list views, tools
// and window icons. Index 0 means "no picture" everywhere it is accepted.
class ImageList {
public:
    // Appends a picture; returns its index. A key already used raises 35602.
    int Add(const QPixmap& picture, const QString& key = {});
    int Count() const { return static_cast<int>(pictures_.size()); }
    void Clear();

    // A null picture for an index out of range.
    QPixmap Picture(int index) const;
    QIcon Icon(int index) const;
    QPixmap PictureOf(const QString& key) const;
    // Index of a key without regard to case, 0 when none.
    int IndexOf(const QString& key) const;
    QString Key(int index) const;

    int ImageWidth() const { return width_; }
    int ImageHeight() const { return height_; }

private:
    std::vector<QPixmap> pictures_;
    std::vector<QString> keys_;
    QHash<QString, int> byKey_;
    int width_ = 16;
    int height_ = 16;
};

} // namespace ui
