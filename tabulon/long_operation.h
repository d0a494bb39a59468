// The cancel protocol of long operations. The main window keeps a cancel request and a busy
// mark (TCancelState); a cancellable operation holds a TLongOperation for its run: it shows
// the hourglass, lets pending events be processed at every Step() and answers false once
// the cancel request is set. Its end clears the request (and the busy mark it set) and
// restores the cursor, also when the operation fails.
#pragma once

struct TCancelState {
  bool cancel_request = false;
  bool busy = false;
};

class TLongOperation {
 public:
  // `sets_busy`: exports and file conversions mark the program busy while they run.
  TLongOperation(TCancelState& state, bool sets_busy);
  ~TLongOperation();
  TLongOperation(const TLongOperation&) = delete;
  TLongOperation& operator=(const TLongOperation&) = delete;

  // Processes pending events; false when the operation is to stop.
  bool Step();

 private:
  TCancelState& state_;
  bool sets_busy_;
};
