#pragma once
// The plain fast way of answering many look-ups of one folder: its names listed once and kept, the
// folder's change time checked at each look-up (listed again when it moved), and each look-up a
// case-blind wildcard filter over the kept names.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <vector>

namespace benchsupport {

class CachedListing {
public:
    explicit CachedListing(const QString& folder) : folder_(folder) { List(); }
    // The file names matching `wildcard`, in the folder's listing order.
    QStringList Matching(const QString& wildcard) {
        if (QFileInfo(folder_).lastModified() != listedAt_)
            List();
        const QRegularExpression filter(QRegularExpression::wildcardToRegularExpression(wildcard),
                                        QRegularExpression::CaseInsensitiveOption);
        QStringList found;
        for (const QString& name : names_)
            if (filter.match(name).hasMatch())
                found << name;
        return found;
    }

private:
    void List() {
        listedAt_ = QFileInfo(folder_).lastModified();
        names_ = QDir(folder_).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    }
    QString folder_;
    QDateTime listedAt_;
    QStringList names_;
};

} // namespace benchsupport
