// MacCodePageOf, EbcdicCodePageOf: partners by the pair's ANSI page.
#include "platform/byte_view_code_pages.h"

int MacCodePageOf(const TCodePagePair& pair) {
  switch (pair.ansi) {
    case 1251:
      return 10007;
    case 1250:
      return 10029;
    default:
      return 10000;
  }
}

int EbcdicCodePageOf(const TCodePagePair& pair) {
  return pair.ansi == 1251 ? 1025 : 37;
}
