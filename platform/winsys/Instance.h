#pragma once
#include <QString>

namespace winsys {

// Native path of the lock that tells whether a program of this user is running. It lives in the
// user's own runtime folder (private to him), and its name stands for the installation root and
// the desktop the program shows on: another user never blocks this one, and a start on another
// desktop is a first start of its own.
QString InstanceLockPath(const QString& programName);

// True when another process of this user already runs the program (by default the application's
// name) on the same installation root and desktop. The first call takes the lock, held until the
// process ends; a lock left by a process that no longer runs is taken over. Later calls give the
// first answer.
bool PrevInstance(const QString& programName = {});

} // namespace winsys
