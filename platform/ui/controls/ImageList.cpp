/*
 * Keeps pictures in the order they were added, with their keys in a parallel vector and a hash
 * from case-folded key to 1-based index. A lookup by key first becomes an index, and the 0 of an
 * unknown key then yields the null picture.
 */
#include "platform/ui/controls/ImageList.h"

#include "platform/basic/Error.h"

namespace ui {

int ImageList::Add(const QPixmap& picture, const QString& key) {
    const QString folded = key.toCaseFolded();
    if (!key.isEmpty() && byKey_.contains(folded))
        basic::Raise(35602, QStringLiteral("La clé n'est pas unique dans la collection"));
    // Only a picture added to an empty list sets the reported size; later ones may differ from it.
    if (pictures_.empty() && !picture.isNull()) {
        width_ = picture.width();
        height_ = picture.height();
    }
    pictures_.push_back(picture);
    keys_.push_back(key);
    const int index = Count();
    // Empty keys stay out of the hash, so several pictures may have none.
    if (!key.isEmpty())
        byKey_.insert(folded, index);
    return index;
}

void ImageList::Clear() {
    pictures_.clear();
    keys_.clear();
    byKey_.clear();
}

QPixmap ImageList::Picture(int index) const {
    if (index < 1 || index > Count())
        return {};
    return pictures_[static_cast<size_t>(index - 1)];
}

QIcon ImageList::Icon(int index) const {
    const QPixmap p = Picture(index);
    return p.isNull() ? QIcon() : QIcon(p);
}

QPixmap ImageList::PictureOf(const QString& key) const {
    return Picture(IndexOf(key));
}

int ImageList::IndexOf(const QString& key) const {
    return byKey_.value(key.toCaseFolded(), 0);
}

QString ImageList::Key(int index) const {
    if (index < 1 || index > Count())
        return {};
    return keys_[static_cast<size_t>(index - 1)];
}

} // namespace ui
