#pragma once
#include <QString>
#include <QTabBar>

namespace ui {

// The view tab strip of the quotation and environment windows: tabs by 1-based index and by key
// ("A1", ...), a selected tab, Click when the selection changes by the user or by code. The strip
// never takes the focus and ignores the keyboard, so the sheets keep their keys.
class TabStrip : public QTabBar {
    Q_OBJECT

public:
    explicit TabStrip(QWidget* parent = nullptr);

    // Appends a tab (or inserts it at a 1-based index); a key already used raises 35602.
    int AddTab(const QString& key, const QString& caption, int index = 0);
    void RemoveTab(int index);
    void Clear();
    int Count() const { return count(); }
    QString Key(int index) const;
    // 0 when no tab has the key.
    int IndexOf(const QString& key) const;
    QString Caption(int index) const;
    void SetCaption(int index, const QString& caption);

    // The selected tab (1-based), 0 when the strip is empty; out-of-range indexes raise 35600.
    int SelectedItem() const { return currentIndex() + 1; }
    void SetSelectedItem(int index);
    QString SelectedKey() const;

signals:
    void Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Check(int index) const;
    bool filling_ = false;
};

} // namespace ui
