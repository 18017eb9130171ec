/*
 * Keeps results, problems, questions and a progress bar from running into each other on two
 * streams. Progress writes the bar over its own line and records it in bar_shown_ and
 * last_percent_; Out, Problem and Ask call ClearProgress before writing, which blanks that line
 * and resets both fields, so the next Progress call draws again even at an unchanged percent.
 */
#include "console.h"

#include "terminal.h"

namespace tovik::cli {

std::string RenderProgressBar(int percent, int width) {
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  char figure[8];
  std::snprintf(figure, sizeof figure, "%3d%%", percent);
  // "[" bar "]" and a space before the figure; one column is left free so the
  // cursor never wraps to the next line.
  int bar = width - 1 - 4 - 3;
  if (bar > 50) bar = 50;
  if (bar < 4) return figure;
  // The division rounds down, so the bar is full only at 100: with 50 columns, 45 percent fills
  // 22.
  int filled = bar * percent / 100;
  std::string text = "[";
  text.append(static_cast<size_t>(filled), '#');
  text.append(static_cast<size_t>(bar - filled), '.');
  text += "] ";
  text += figure;
  return text;
}

Console::Console(bool show_progress, std::FILE* out, std::FILE* err, int width)
    : show_progress_(show_progress), out_(out), err_(err), width_(width > 0 ? width : TerminalWidth()) {}

Console::~Console() { ClearProgress(); }

void Console::ClearProgress() {
  if (!bar_shown_) return;
  std::string blank(static_cast<size_t>(width_ - 1), ' ');
  std::fprintf(err_, "\r%s\r", blank.c_str());
  std::fflush(err_);
  bar_shown_ = false;
  last_percent_ = -1;
}

void Console::Out(const std::string& line) {
  ClearProgress();
  std::fprintf(out_, "%s\n", line.c_str());
  std::fflush(out_);
}

void Console::Problem(const std::string& text) {
  ClearProgress();
  // Result lines still buffered for stdout go out first, so on a shared terminal they stay ahead
  // of the problem.
  std::fflush(out_);
  std::fprintf(err_, "tovik: %s\n", text.c_str());
  std::fflush(err_);
}

void Console::Ask(const std::string& question) {
  ClearProgress();
  std::fflush(out_);
  std::fprintf(err_, "%s", question.c_str());
  std::fflush(err_);
}

void Console::Progress(int percent) {
  if (!show_progress_ || percent == last_percent_) return;
  std::fflush(out_);
  std::fprintf(err_, "\r%s", RenderProgressBar(percent, width_).c_str());
  std::fflush(err_);
  bar_shown_ = true;
  last_percent_ = percent;
}

}  // namespace tovik::cli
