// The hook before file changes (see file_change_hook.h).
#include "platform/file_change_hook.h"

#include <utility>

namespace {

std::function<void()>& Hook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

void SetFileChangeHook(std::function<void()> hook) {
  Hook() = std::move(hook);
}

void BeforeFileChange() {
  if (const auto& hook = Hook()) hook();
}
