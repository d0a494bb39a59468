/*
 * Ties a wait cursor, an optional busy mark and cancel polling to the lifetime of one object.
 */
#include "tabulon/long_operation.h"

#include <QApplication>
#include <QCursor>

TLongOperation::TLongOperation(TCancelState& state, bool sets_busy)
    : state_(state), sets_busy_(sets_busy) {
  if (sets_busy_) state_.busy = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

TLongOperation::~TLongOperation() {
  state_.cancel_request = false;
  if (sets_busy_) state_.busy = false;
  QApplication::restoreOverrideCursor();
}

bool TLongOperation::Step() {
  // Runs first so that a cancel set by one of these events counts in this call.
  QCoreApplication::processEvents();
  return !state_.cancel_request;
}
