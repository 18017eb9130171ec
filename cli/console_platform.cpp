/*
 * Turns a message box into a printed line or a typed question and maps the reply to the button the
 * caller expects. When the input ends, the refusing answer is returned.
 */
#include "console_platform.h"

#include "console.h"

namespace tovik::cli {

ConsolePlatform::ConsolePlatform(platform::Platform& system, Console& console, AskFunction ask)
    : system_(system), console_(console), ask_(std::move(ask)) {}

platform::MessageAnswer ConsolePlatform::ShowMessageBox(const std::string& text, const std::string& caption,
                                                          platform::MessageButtons buttons) {
  using platform::MessageAnswer;
  using platform::MessageButtons;
  std::string shown = caption.empty() ? text : caption + ": " + text;
  if (buttons == MessageButtons::kOk) {
    // The comparison leaves the caption out, and a silenced box still answers OK.
    if (text != silenced_) console_.Problem(shown);
    return MessageAnswer::kOk;
  }
  // A choice: the engine's disk prompt (OK/Cancel) or a yes/no question.
  // Nobody to ask gives the headless answer.
  bool yes_no = buttons == MessageButtons::kYesNo;
  if (!ask_) {
    console_.Problem(shown + (yes_no ? " (answered no)" : " (canceled)"));
    return yes_no ? MessageAnswer::kNo : MessageAnswer::kCancel;
  }
  // An unrecognised reply repeats the question. Matching is exact, so "Y" is asked again; an empty
  // line means OK at the disk prompt but does not answer a yes/no question.
  for (;;) {
    std::optional<std::string> answer =
        ask_(shown + (yes_no ? " [y]es, [n]o: " : " Press Enter to go on, or type c to cancel: "));
    if (!answer) return yes_no ? MessageAnswer::kNo : MessageAnswer::kCancel;
    if (yes_no) {
      if (*answer == "y" || *answer == "yes") return MessageAnswer::kYes;
      if (*answer == "n" || *answer == "no") return MessageAnswer::kNo;
    } else {
      if (answer->empty()) return MessageAnswer::kOk;
      if (*answer == "c" || *answer == "cancel") return MessageAnswer::kCancel;
    }
  }
}

}  // namespace tovik::cli
