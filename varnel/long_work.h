// TLongWork: progress of a long loop of the user-interface thread (building a sort index,
// applying a filter, fitting widths over a large table). The progress dialog appears only
// when the work lasts; each step at most every few tens of milliseconds lets the windows
// repaint. Until the dialog shows, user input is held back; once it shows (application-
// modal, so no other window takes input) its Cancel button works: the next Step throws EAbort,
// and the caller leaves its previous state in force.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdint>
#include <memory>

class QProgressDialog;
class QWidget;

class TLongWork {
 public:
  TLongWork(QWidget* parent, QString label, QString cancel_text);
  ~TLongWork();
  TLongWork(const TLongWork&) = delete;
  TLongWork& operator=(const TLongWork&) = delete;

  void Step(uint64_t done, uint64_t total);
  // Whether the user pressed Cancel (Step has thrown EAbort since).
  bool Cancelled() const { return cancelled_; }
  // Whether the dialog has been shown (for the tests).
  bool Shown() const { return dialog_ != nullptr; }

  // Work longer than this shows the dialog (0 in the tests shows it at the first step).
  static inline int ShowAfterMs = 300;

 private:
  QWidget* parent_;
  QString label_;
  QString cancel_text_;
  QElapsedTimer started_;
  qint64 last_ms_ = -1000;
  std::unique_ptr<QProgressDialog> dialog_;
  bool cancelled_ = false;
};

// Keeps a widget's last picture while long work runs: it is not repainted (a grid whose
// rows read as empty meanwhile never shows blank), and repaints when the work ends.
class TFrozenView {
 public:
  explicit TFrozenView(QWidget& widget);
  ~TFrozenView();
  TFrozenView(const TFrozenView&) = delete;
  TFrozenView& operator=(const TFrozenView&) = delete;

 private:
  QWidget& widget_;
  bool was_enabled_;
};
