// A small streaming JSON writer into a string buffer (the caller flushes it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

void AppendJsonString(std::string& out, std::string_view utf8);
void AppendHex(std::string& out, std::string_view bytes);
// The member "error": message, which ends a document whose command failed half-way.
void AppendJsonError(std::string& out, std::string_view message);
