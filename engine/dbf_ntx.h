// TVKDBFNTX: the table dataset with NTX indexes; the class every window uses.
#pragma once

#include "engine/smart_dbf.h"

class TVKDBFNTX : public TVKSmartDBF {
 public:
  TVKDBFNTX();
};
