#pragma once
#include <QDialog>

class QWidget;

// The base chooser: the article, virtual and group bases of the ten data folders, filtered by
// BaseKindFilter, preselected by DialogText9.
class GetDataF : public QDialog {
    Q_OBJECT

public:
    // Modal. True when a base was picked: DialogText1 its file name, DialogText2 its folder,
    // DialogText3 the folder's number; false on cancel.
    static bool Choose(QWidget* owner);
};
