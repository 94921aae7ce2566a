#pragma once
#include <QString>

namespace winsys {

// Native path of the lock that tells whether a program of this user is running.
QString InstanceLockPath(const QString& programName);

// True when another process of this user already runs the program (by default the application's
// name). The first call takes the lock, held until the process ends; a lock left by a process
// that no longer runs is taken over. Later calls give the first answer.
bool PrevInstance(const QString& programName = {});

} // namespace winsys
