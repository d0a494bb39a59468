// Deterministic generator of the benchmark table, written byte by byte in the dBase III
// layout (header, six descriptors, 0x0D 0x1A, records, 0x1A).
#include "bench/bench_table.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/dbf_format.h"
#include "platform/exception.h"

namespace {

// Builds a table whose contents depend only on the record count, so repeated runs measure the same
// data. BenchTablePath hands out a cached file and has WriteBenchTable create it when it is
// missing. The header's descriptors and the record length come from one field list, while the
// records are filled block by block with values cut from a hash of the record number. Those column
// writes repeat the list's order and widths by hand, so both must change together.
struct TFieldSpec {
  const char* name;
  char type;
  uint8_t len, dec;
};

const TFieldSpec kFields[] = {{"ID", 'N', 10, 0},     {"NAME", 'C', 30, 0}, {"CITY", 'C', 20, 0},
                              {"AMOUNT", 'N', 12, 2}, {"BORN", 'D', 8, 0},  {"ACTIVE", 'L', 1, 0}};
// WriteBenchTable repeats the lengths of this list and the two below as the moduli 10, 16 and 13;
// shortening a list without its modulus would read past its end.
const char* const kCities[] = {"Berlin", "Paris", "London",   "Madrid", "Roma",
                               "Wien",   "Praha", "Warszawa", "Oslo",   "Lisboa"};
const char* const kFirst[] = {"Anna", "Boris", "Clara", "David", "Eva", "Felix", "Greta", "Hugo",
                              "Ida",  "Jonas", "Karin", "Leon",  "Mia", "Nils",  "Olga",  "Paul"};
const char* const kLast[] = {"Keller", "Dupont", "Rossi",   "Nilsson", "Garcia",
                             "Novak",  "Brown",  "Schmidt", "Ivanova", "Kowalski",
                             "Silva",  "Berg",   "Meyer"};

// Spreads consecutive record numbers over all 64 bits. Unsigned overflow wraps by definition, so
// the result is the same everywhere.
uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// s must not be longer than w, because the copy starts at w minus its length.
void PutRight(uint8_t* p, int w, const std::string& s) {
  std::memset(p, ' ', static_cast<size_t>(w));
  std::memcpy(p + w - static_cast<int>(s.size()), s.data(), s.size());
}

void PutLeft(uint8_t* p, int w, const std::string& s) {
  std::memset(p, ' ', static_cast<size_t>(w));
  std::memcpy(p, s.data(), std::min<size_t>(s.size(), static_cast<size_t>(w)));
}

}  // namespace

void WriteBenchTable(const std::string& path, uint32_t records) {
  const int n = sizeof kFields / sizeof kFields[0];
  // Starts at 1 for the deletion mark: 1 + 10 + 30 + 20 + 12 + 8 + 1 = 82 bytes.
  int record_length = 1;
  for (const auto& f : kFields) record_length += f.len;
  const int header_length = 32 + 32 * n + 2;
  std::vector<uint8_t> header(static_cast<size_t>(header_length), 0);
  header[0] = 0x03;
  header[1] = 126;  // 2026
  header[2] = 1;
  header[3] = 1;
  dbf::PutU32(&header[4], records);
  dbf::PutU16(&header[8], static_cast<uint16_t>(header_length));
  dbf::PutU16(&header[10], static_cast<uint16_t>(record_length));
  header[29] = 0x03;
  for (int i = 0; i < n; ++i) {
    uint8_t* d = &header[static_cast<size_t>(32 + 32 * i)];
    std::memcpy(d, kFields[i].name, std::strlen(kFields[i].name));
    d[11] = static_cast<uint8_t>(kFields[i].type);
    d[16] = kFields[i].len;
    d[17] = kFields[i].dec;
  }
  header[static_cast<size_t>(header_length - 2)] = 0x0D;
  header[static_cast<size_t>(header_length - 1)] = 0x1A;

  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw Exception("Cannot create " + path);
  std::fwrite(header.data(), 1, header.size(), f);
  std::vector<uint8_t> block;
  const uint32_t per_block = 4096;
  block.resize(static_cast<size_t>(per_block) * record_length);
  for (uint32_t first = 1; first <= records; first += per_block) {
    // The last block may be short: with 1,000,000 records it starts at 999,425 and holds 576.
    const uint32_t count = std::min(per_block, records - first + 1);
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t id = first + k;
      const uint64_t h = Mix(id);
      uint8_t* r = &block[static_cast<size_t>(k) * record_length];
      r[0] = id % 17 == 0 ? '*' : ' ';
      uint8_t* p = r + 1;
      PutRight(p, 10, std::to_string(id));
      p += 10;
      PutLeft(p, 30,
              std::string(kFirst[h % 16]) + " " + kLast[(h >> 8) % 13] + " " +
                  std::to_string(h % 1000));
      p += 30;
      PutLeft(p, 20, kCities[(h >> 16) % 10]);
      p += 20;
      char amount[32];
      std::snprintf(amount, sizeof amount, "%.2f", static_cast<double>((h >> 24) % 500000) / 100.0);
      PutRight(p, 12, amount);
      p += 12;
      char born[16];
      // Days stop at 28, so the date exists in every month; years run from 1940 to 2009.
      std::snprintf(born, sizeof born, "%04d%02d%02d", 1940 + static_cast<int>((h >> 32) % 70),
                    1 + static_cast<int>((h >> 40) % 12), 1 + static_cast<int>((h >> 44) % 28));
      std::memcpy(p, born, 8);
      p += 8;
      *p = (h >> 50) % 2 ? 'T' : 'F';
    }
    std::fwrite(block.data(), 1, static_cast<size_t>(count) * record_length, f);
  }
  std::fputc(0x1A, f);
  // Closing flushes what is still buffered, so a full disk may show up only here.
  if (std::fclose(f) != 0) throw Exception("Cannot write " + path);
}

std::string BenchTablePath(uint32_t records) {
  const std::string dir = std::string(VARNEL_BENCH_DATA);
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/bench_" + std::to_string(records) + ".dbf";
  // Only the name is checked, so after a change to the generator the cached file must be deleted.
  if (!std::filesystem::exists(path)) WriteBenchTable(path, records);
  return path;
}
