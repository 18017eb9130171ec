// Output of a run: result lines on stdout, problems on stderr, and a
// progress bar on stderr while it is a terminal. Every line written clears
// the bar first and the next progress report draws it again, so messages and
// the bar never share a line.
#ifndef TOVIK_CLI_CONSOLE_H_
#define TOVIK_CLI_CONSOLE_H_

#include <cstdio>
#include <string>

namespace tovik::cli {

// "[#########...........]  45%" in at most `width` columns (the bar shrinks
// to fit; below 12 columns only the figure is left). Percent is clamped to
// 0..100.
std::string RenderProgressBar(int percent, int width);

class Console {
 public:
  // `show_progress`: draw the bar (the caller decides: stderr is a terminal
  // and the run is not quiet). The streams are stdout and stderr unless a
  // test passes others.
  explicit Console(bool show_progress, std::FILE* out = stdout, std::FILE* err = stderr, int width = 0);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // A result line on stdout.
  void Out(const std::string& line);
  // A problem line on stderr, "tovik: " + text.
  void Problem(const std::string& text);
  // A question on stderr, without a line end, the bar cleared.
  void Ask(const std::string& question);
  // Draws the bar at `percent` when it changed.
  void Progress(int percent);
  // Removes the bar from the screen (it comes back with the next Progress).
  void ClearProgress();

 private:
  bool show_progress_;
  std::FILE* out_;
  std::FILE* err_;
  int width_;
  bool bar_shown_ = false;
  int last_percent_ = -1;
};

}  // namespace tovik::cli

#endif  // TOVIK_CLI_CONSOLE_H_
