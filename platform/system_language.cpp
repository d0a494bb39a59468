// The system language as a Windows language id, read from the locale the messages use.
#include "platform/system_language.h"

#include "platform/locale_name.h"

int SystemLanguageId() {
  TLocaleName locale = ParseLocaleName(LocaleFromEnvironment({"LC_ALL", "LC_MESSAGES", "LANG"}));
  if (locale.language == "ru") return 1049;
  if (locale.language == "uk") return 1058;
  return 1033;
}
