// TLongWork: a lazily shown QProgressDialog and paced event processing.
#include "varnel/long_work.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QWidget>

#include "platform/exception.h"

TLongWork::TLongWork(QWidget* parent, QString label, QString cancel_text)
    : parent_(parent), label_(std::move(label)), cancel_text_(std::move(cancel_text)) {
  started_.start();
}

TLongWork::~TLongWork() = default;

void TLongWork::Step(uint64_t done, uint64_t total) {
  if (cancelled_) throw EAbort();
  const qint64 now = started_.elapsed();
  if (now - last_ms_ < 40) return;
  last_ms_ = now;
  if (!dialog_ && now >= ShowAfterMs) {
    dialog_ = std::make_unique<QProgressDialog>(label_, cancel_text_, 0, 1000, parent_);
    dialog_->setWindowTitle("Orvel");
    // Application-modal: no other window (the find dialog included) takes input while
    // the work runs, so nothing can start in the middle of it.
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setMinimumDuration(0);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->show();
  }
  if (!dialog_) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return;
  }
  dialog_->setValue(total ? static_cast<int>(std::min<uint64_t>(done, total) * 1000 / total) : 0);
  QCoreApplication::processEvents();
  if (dialog_->wasCanceled()) {
    cancelled_ = true;
    throw EAbort();
  }
}

TFrozenView::TFrozenView(QWidget& widget) : widget_(widget), was_enabled_(widget.updatesEnabled()) {
  widget_.setUpdatesEnabled(false);
}

TFrozenView::~TFrozenView() {
  widget_.setUpdatesEnabled(was_enabled_);
  widget_.update();
}
