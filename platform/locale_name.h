// Locale names from the environment, as the C library reads them, split into parts.
// Shared by the system language and the system code page pair.
#pragma once

#include <cctype>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

// "ll_TT.codeset@modifier", each part optional; language and territory in lower case.
struct TLocaleName {
  std::string language;
  std::string territory;
  std::string modifier;
};

// The first variable that is set and not empty ("" when none is).
inline std::string LocaleFromEnvironment(std::initializer_list<const char*> variables) {
  for (const char* name : variables) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

inline TLocaleName ParseLocaleName(std::string_view name) {
  TLocaleName parts;
  std::string* part = &parts.language;
  for (char c : name) {
    if (c == '_' && part == &parts.language) {
      part = &parts.territory;
    } else if (c == '.' && part != &parts.modifier) {
      part = nullptr;  // the codeset is of no interest
    } else if (c == '@') {
      part = &parts.modifier;
    } else if (part != nullptr) {
      part->push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
  }
  return parts;
}
