// The code pages a byte view offers beside a table's ANSI/OEM pair: the Macintosh page and
// the EBCDIC page of the same script (both decoded through ToUtf8).
#pragma once

#include "platform/codepage.h"

// 10007 (Mac Cyrillic) for the Cyrillic pair, 10029 (Mac Central European) for 1250,
// 10000 (Mac Roman) otherwise.
int MacCodePageOf(const TCodePagePair& pair);
// 1025 (EBCDIC Cyrillic) for the Cyrillic pair, 37 (EBCDIC US/Canada) otherwise.
int EbcdicCodePageOf(const TCodePagePair& pair);
