/*
 * Keeps status texts and dialog requests in two process-wide lists instead of showing them. The mt
 * calls append to a list, the namespace functions copy it out or clear it, and they all take the
 * same mutex, so calls from several threads run one after another. Both lists grow until their own
 * Clear is called.
 */
#include "sys/StatusArea.h"

#include <mutex>

namespace
{
struct SinkState
{
  std::mutex                                         lock;
  std::vector<std::string>                           statusTexts;
  std::vector<Vorn::System::MessageDialogs::Request> dialogs;
};

SinkState& state()
{
  // Built on the first call, which C++ makes thread-safe, so code running during static
  // initialisation can already use it.
  static SinkState s;
  return s;
}

int recordDialog(const char* title, const char* text, int buttonCount, int defaultButton)
{
  SinkState&                  s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.dialogs.push_back({title ? title : "", text ? text : "", buttonCount, defaultButton});
  // The record keeps the default as requested and only the answer is corrected: default 3 of 2
  // buttons is stored as 3 and answered as 1.
  return (defaultButton >= 1 && defaultButton <= buttonCount) ? defaultButton : 1;
}
} // namespace

void mtStatusAreaImmediate(const char* text)
{
  SinkState&                  s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.statusTexts.emplace_back(text ? text : "");
}

int mtWarningDialog(const char* title, const char* text, int buttonCount, int defaultButton)
{
  return recordDialog(title, text, buttonCount, defaultButton);
}

void mtInformationDialog(const char* title, const char* text)
{
  recordDialog(title, text, 1, 1);
}

namespace Vorn::System::StatusArea
{
std::vector<std::string> Texts()
{
  SinkState&                  s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  // The copy is made while the lock is held, so the caller can walk it while other threads append.
  return s.statusTexts;
}

std::string Current()
{
  SinkState&                  s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.statusTexts.empty() ? std::string() : s.statusTexts.back();
}

void Clear()
{
  SinkState&                  s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.statusTexts.clear();
}
} // namespace Vorn::System::StatusArea

namespace Vorn::System::MessageDialogs
{
std::vector<Request> Requests()
{
  SinkState&                  s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.dialogs;
}

void Clear()
{
  SinkState&                  s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.dialogs.clear();
}
} // namespace Vorn::System::MessageDialogs
