#pragma once
#include <QWidget>

namespace ui {
class Label;
class Panel3D;
} // namespace ui

// The progress window of the environment refresh ("Rafraichissement"): shown without blocking
// while the quotation's tasks are walked, up and to the left of the screen's centre, over every
// window; Label2 names the task being read.
class RefreshEnv;

// What every progress window of the refresh shows, for whoever follows the walk (a test, a
// recording of the session): one signal for all of them.
class RefreshEnvNotices : public QObject {
    Q_OBJECT
signals:
    void TaskShown(const QString& text);
};

class RefreshEnv : public QWidget {
    Q_OBJECT

public:
    explicit RefreshEnv(QWidget* parent = nullptr);
    ~RefreshEnv() override;

    // The window being shown; nullptr when none is.
    static RefreshEnv* Shown();
    static RefreshEnvNotices& Notices();

    ui::Panel3D* RecalculPanel = nullptr;
    ui::Label* Label1 = nullptr; // "Mise à jour de l'environnement sur poste :"
    ui::Label* Label2 = nullptr; // the task being read
    // The task's tree path, its middle left out beyond 80 characters.
    void ShowTask(const QString& path);
};
