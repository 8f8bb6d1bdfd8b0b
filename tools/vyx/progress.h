// Progress of long work on standard error: a bar that redraws itself on a
// terminal, one plain line per step otherwise, nothing when asked to be quiet.
#pragma once
#include <chrono>
#include <cstddef>
#include <string>

namespace vyx::tool {

enum class ProgressStyle { kQuiet, kLines, kBar };

// kBar when standard error is a terminal, else kLines; kQuiet for -q.
ProgressStyle ProgressStyleFor(bool quiet);

// "1:05" (minutes and seconds) or "2:03:04" (hours too).
std::string FormatDuration(double seconds);
// One line of the bar: label, bar of `barWidth` cells, counts, time left
// (estimated from the time spent so far, once something is done).
std::string FormatBar(const std::string& label, size_t done, size_t total, const std::string& unit,
                      double elapsedSeconds, int barWidth);

// `line` on a terminal, where the bar has named no file: where the results
// went.
void SayWhereOnTerminal(bool quiet, const std::string& line);

class Progress {
public:
    // `label` starts every line ("vyx apply"); `unit` names the steps ("photos").
    Progress(ProgressStyle style, std::string label, size_t total, std::string unit);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // One more step done; `what` says which (a file name).
    void Step(const std::string& what);
    // A warning line, printed whole above the bar; nothing when quiet.
    void Note(const std::string& line);

private:
    void Draw(bool force);

    ProgressStyle style_;
    std::string label_;
    size_t total_;
    std::string unit_;
    size_t done_ = 0;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastDraw_{};
    bool drawn_ = false;
};

}  // namespace vyx::tool
