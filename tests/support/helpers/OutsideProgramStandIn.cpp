// A stand-in for the outside programs that the main program starts beside itself (the web updater,
// the base converter), copied by the tests under the programs' names. It records what it was given
// in "<its own path>.record": its arguments, the folders its environment names and a copy of each
// hand-over file it finds in the temporary folder. Then it waits, at most 30 seconds, for
// "<its own path>.go" before it writes "<its own path>.done" and ends: a caller that waited for its
// end would be seen waiting.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    const fs::path self = fs::absolute(argv[0]);
    const std::string base = self.string();
    const char* temp = std::getenv("ZX6_TEMP_FOLDER");
    const char* settings = std::getenv("ZX6_SETTINGS_FILE");
    {
        std::ofstream record(base + ".record.tmp", std::ios::binary);
        record << "arguments " << argc - 1 << "\n";
        for (int i = 1; i < argc; ++i)
            record << "argument " << argv[i] << "\n";
        record << "temp " << (temp ? temp : "") << "\n";
        record << "settings " << (settings && fs::exists(settings) ? "found" : "missing") << "\n";
        for (const char* name : {"ZXCLNET.TMP", "BaseTemp.TMP"}) {
            if (!temp)
                break;
            const fs::path file = fs::path(temp) / name;
            if (!fs::exists(file))
                continue;
            record << "found " << name << "\n";
            fs::copy_file(file, base + "." + name, fs::copy_options::overwrite_existing);
        }
    }
    fs::rename(base + ".record.tmp", base + ".record");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(base + ".go") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ofstream(base + ".done") << "done\n";
    return 0;
}
