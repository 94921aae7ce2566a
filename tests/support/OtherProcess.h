#pragma once
// Another instance of the program for the tests of what two programs share: a child process that
// takes what `take` takes (a lock, an open file) and keeps it until it is killed.
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class OtherProcess {
public:
    explicit OtherProcess(const std::function<void()>& take) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            char c = 'r';
            try {
                take();
            } catch (...) {
                c = 'e';
            }
            (void)!::write(ready[1], &c, 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        char c = 0;
        ok_ = ::read(ready[0], &c, 1) == 1 && c == 'r';
        ::close(ready[0]);
    }
    ~OtherProcess() { Kill(); }
    bool Ready() const { return ok_; }
    pid_t Pid() const { return pid_; }
    void Kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    bool ok_ = false;
};

} // namespace testsupport
