// TLongWork: a lazily shown QProgressDialog and paced event processing.
#include "varnel/long_work.h"

#include <QCoreApplication>
#include <QProgressDialog>

TLongWork::TLongWork(QWidget* parent, QString label) : parent_(parent), label_(std::move(label)) {
  started_.start();
}

TLongWork::~TLongWork() = default;

void TLongWork::Step(uint64_t done, uint64_t total) {
  const qint64 now = started_.elapsed();
  if (now - last_ms_ < 40) return;
  last_ms_ = now;
  if (!dialog_ && now >= ShowAfterMs) {
    dialog_ = std::make_unique<QProgressDialog>(label_, QString(), 0, 1000, parent_);
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(0);
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->show();
  }
  if (dialog_)
    dialog_->setValue(total ? static_cast<int>(std::min<uint64_t>(done, total) * 1000 / total) : 0);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
