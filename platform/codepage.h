// Code page conversions between the Windows (ANSI) and DOS (OEM) code pages of a table,
// and from/to UTF-8 at the edge of the windows.
//
// Tables are built once per pair with iconv (256 bytes each way). Bytes a code page does
// not define map to a fixed fallback ('?' one way, the same byte for ASCII) and never
// abort a conversion. The double-byte pages (932, 936, 949, 950) and the Macintosh pages
// are their own OEM partner, so OEM <-> ANSI leaves their bytes as they are.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// A Windows ANSI code page with its DOS OEM partner, as Windows pairs them
// (1251/866, 1252/850, 1250/852, ...).
struct TCodePagePair {
  int ansi = 1252;
  int oem = 850;
  bool operator==(const TCodePagePair&) const = default;
};

// The pair the system locale implies (LC_ALL, LC_CTYPE, LANG): Cyrillic -> 1251/866,
// Western -> 1252/850, Central European -> 1250/852, Greek 1253/737, Turkish 1254/857,
// Baltic 1257/775, others 1252/437 (US English keeps 437).
TCodePagePair SystemCodePagePair();
// The pair a language driver byte (DBF header byte 29) names, or SystemCodePagePair()
// when the byte names none.
TCodePagePair CodePagePairForLanguageDriver(uint8_t driver);

// In-place conversions of raw bytes through the pair's tables.
void OemToAnsi(const TCodePagePair& pair, std::string& bytes);
void AnsiToOem(const TCodePagePair& pair, std::string& bytes);
void OemToAnsi(const TCodePagePair& pair, uint8_t* bytes, size_t n);
void AnsiToOem(const TCodePagePair& pair, uint8_t* bytes, size_t n);

// Decode bytes of a Windows/DOS code page (437, 850, 866, 1251, 932, ...) to UTF-8, and
// encode back (characters the code page lacks become '?', and so do malformed UTF-8
// sequences). A byte the code page leaves undefined (also a lead byte of a double-byte page
// that no trail byte completes) decodes to the private-use character U+F700 + byte and
// encodes back to that byte, so FromUtf8(ToUtf8(x)) == x for every x, except that a
// character a double-byte page encodes twice goes back in the encoding Windows writes.
// Throws Exception for a code page iconv does not know.
std::string ToUtf8(std::string_view bytes, int codepage);
std::string FromUtf8(std::string_view utf8, int codepage);

// Whether `text` is well-formed UTF-8 (no overlong form, surrogate or cut sequence).
bool IsUtf8(std::string_view text);

// The bytes that lead a two-byte character in the code page (none in a single-byte page).
std::array<bool, 256> LeadBytes(int codepage);
