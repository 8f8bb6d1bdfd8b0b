/*
 * Shows the progress of long commands on standard error in one of three styles, chosen from the
 * quiet flag and from whether standard error is a terminal. FormatBar and FormatDuration build the
 * text, and Progress counts the steps. In bar style, Progress redraws one line in place with
 * carriage returns, no more often than a set interval, while Note prints whole lines above that
 * line. The bar is drawn when a Progress is built, forced on the last step and closed with a
 * newline when it is destroyed, so later output starts on a fresh line.
 */
#include "progress.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

namespace vyx::tool {
namespace {

constexpr int kBarCells = 30;
// A terminal is redrawn at most this often, so that fast steps cost nothing.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The time left is the mean time per step so far times the steps remaining: 10 s for 2 of 5 steps
// gives 5 s × 3, or ", 0:15 left". It is empty before the first step and once every step is done.
std::string TimeLeft(size_t done, size_t total, double elapsedSeconds) {
    if (done == 0 || done >= total) return "";
    const double left = elapsedSeconds / static_cast<double>(done) * static_cast<double>(total - done);
    return ", " + FormatDuration(left) + " left";
}

}  // namespace

ProgressStyle ProgressStyleFor(bool quiet) {
    if (quiet) return ProgressStyle::kQuiet;
    return isatty(STDERR_FILENO) ? ProgressStyle::kBar : ProgressStyle::kLines;
}

std::string FormatDuration(double seconds) {
    // Negative times clamp to zero and the result is rounded to whole seconds: 65.4 gives "1:05"
    // and 3725 gives "1:02:05".
    const long total = std::lround(std::max(0.0, seconds));
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    }
    return text;
}

std::string FormatBar(const std::string& label, size_t done, size_t total, const std::string& unit,
                      double elapsedSeconds, int barWidth) {
    // With a total of 0 the bar is full. Otherwise the cells are done × width / total rounded
    // down, so 1 of 2 steps on 30 cells gives 15 '#' followed by 15 '-'.
    const size_t filled = total == 0 ? barWidth : done * static_cast<size_t>(barWidth) / total;
    std::string bar(filled, '#');
    bar.resize(static_cast<size_t>(barWidth), '-');
    return label + " [" + bar + "] " + std::to_string(done) + "/" + std::to_string(total) + " " + unit +
           TimeLeft(done, total, elapsedSeconds);
}

void SayWhereOnTerminal(bool quiet, const std::string& line) {
    if (ProgressStyleFor(quiet) == ProgressStyle::kBar) std::fprintf(stderr, "%s\n", line.c_str());
}

Progress::Progress(ProgressStyle style, std::string label, size_t total, std::string unit)
    : style_(style), label_(std::move(label)), total_(total), unit_(std::move(unit)) {
    Draw(true);
}

Progress::~Progress() {
    // Only a bar that was drawn needs its final state and a closing newline.
    if (style_ != ProgressStyle::kBar || !drawn_) return;
    Draw(true);
    std::fputc('\n', stderr);
}

void Progress::Step(const std::string& what) {
    ++done_;
    if (style_ == ProgressStyle::kLines) {
        std::fprintf(stderr, "%s: %zu/%zu %s%s: %s\n", label_.c_str(), done_, total_, unit_.c_str(),
                     TimeLeft(done_, total_, SecondsSince(start_)).c_str(), what.c_str());
        std::fflush(stderr);
    }
    // The last step forces a redraw, so the bar ends showing total/total even inside the redraw
    // interval.
    Draw(done_ == total_);
}

void Progress::Note(const std::string& line) {
    if (style_ == ProgressStyle::kQuiet) return;
    const bool overBar = style_ == ProgressStyle::kBar && drawn_;
    // "\r\033[K" moves to the start of the bar line and clears it, so the note takes the bar's
    // place; the bar is then drawn again below the note.
    std::fprintf(stderr, "%s%s\n", overBar ? "\r\033[K" : "", line.c_str());
    std::fflush(stderr);
    if (overBar) Draw(true);
}

void Progress::Draw(bool force) {
    if (style_ != ProgressStyle::kBar) return;
    const auto now = std::chrono::steady_clock::now();
    // The first draw always happens; after that, unforced draws wait for kRedrawInterval.
    if (!force && drawn_ && now - lastDraw_ < kRedrawInterval) return;
    lastDraw_ = now;
    drawn_ = true;
    // \033[K clears what a longer earlier line left behind.
    std::fprintf(stderr, "\r%s\033[K",
                 FormatBar(label_, done_, total_, unit_, SecondsSince(start_), kBarCells).c_str());
    std::fflush(stderr);
}

}  // namespace vyx::tool
