#pragma once
#include <QString>
#include <QTabWidget>

namespace ui {

// The tab dialog of the option and settings forms: pages by 0-based index with captions, hidden
// and disabled tabs. Click(previousTab) is raised whenever the current tab changes, by the user
// or by code (SetTab), as the forms expect.
class TabDialog : public QTabWidget {
    Q_OBJECT

public:
    explicit TabDialog(QWidget* parent = nullptr);

    // Adds a page with a caption; returns its index.
    int AddTab(const QString& caption, QWidget* page = nullptr);
    int Tabs() const { return count(); }
    int Tab() const { return currentIndex(); }
    // An index out of range raises 380.
    void SetTab(int index);
    QString TabCaption(int index) const;
    void SetTabCaption(int index, const QString& caption);
    bool TabVisible(int index) const;
    void SetTabVisible(int index, bool visible);
    bool TabEnabled(int index) const;
    void SetTabEnabled(int index, bool enabled);
    QWidget* Page(int index) const;

signals:
    void Click(int previousTab);

private:
    void Check(int index) const;
    int current_ = -1;
};

} // namespace ui
