// A small streaming JSON writer into a string buffer (the caller flushes it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

void AppendJsonString(std::string& out, std::string_view utf8);
void AppendHex(std::string& out, std::string_view bytes);
