// TVKDBFNTX: lock protocols of the Clipper family by default.
#include "engine/dbf_ntx.h"

TVKDBFNTX::TVKDBFNTX() {
  SetLockProtocol(lpClipperLock);
  SetLobLockProtocol(lpClipperLock);
}
