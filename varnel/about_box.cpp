// TFormAbout: fixed-size box with the product label, the texts of the current language and
// the program's addresses.
#include "varnel/about_box.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "varnel/lang_text.h"
#include "varnel_version.h"

namespace {

// Builds a dialog whose layout, product label, links and click handlers are set up once in the
// constructor, while Prepare fills in the title, the two text labels and the button caption for
// one language. Until Prepare has run those parts are blank, so it belongs before showing. Clicks
// on the links and on the button all go through OpenUrl, which a caller can replace.
QString Link(const char* url, const QString& text) {
  // Both values go in with one arg call, so a percent sequence inside either is not substituted
  // again. Only the text is escaped; url must already fit inside a quoted attribute.
  return QString("<a href=\"%1\">%2</a>").arg(QString::fromLatin1(url), text.toHtmlEscaped());
}

}  // namespace

TFormAbout::TFormAbout(QWidget* parent)
    : QDialog(parent),
      product_(new QLabel("Orvel " VARNEL_VERSION_SHORT, this)),
      description_(new QLabel(this)),
      licence_(new QLabel(this)),
      home_link_(new QLabel(this)),
      mail_link_(new QLabel(this)),
      web_(new QPushButton(this)) {
  OpenUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  QFont big = product_->font();
  big.setPointSizeF(big.pointSizeF() * 1.6);
  big.setBold(true);
  product_->setFont(big);
  product_->setAlignment(Qt::AlignCenter);
  for (QLabel* l : {description_, licence_}) {
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
  }
  for (QLabel* l : {home_link_, mail_link_}) {
    l->setAlignment(Qt::AlignCenter);
    l->setTextFormat(Qt::RichText);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // OpenUrl is read at the click, so a replacement set after construction takes effect.
    connect(l, &QLabel::linkActivated, this, [this](const QString& url) { OpenUrl(QUrl(url)); });
  }
  home_link_->setText(Link(kHomePage, "varnel.example.org"));
  mail_link_->setText(Link(kMailTo, "varnel@example.org"));
  connect(web_, &QPushButton::clicked, this, [this] { OpenUrl(QUrl(QString(kDonatePage))); });

  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(web_);
  row->addStretch();
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(24, 18, 24, 18);
  box->setSpacing(10);
  box->addWidget(product_);
  box->addWidget(description_);
  box->addWidget(licence_);
  box->addWidget(home_link_);
  box->addWidget(mail_link_);
  box->addLayout(row);
  setMinimumWidth(360);
  // The layout holds the dialog at its size hint, so the box resizes when Prepare sets longer or
  // shorter texts.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormAbout::Prepare(int lang_id) {
  const auto text = [lang_id](int key) { return QString::fromStdString(LangText(key, lang_id)); };
  setWindowTitle(text(31));
  description_->setText(text(124));
  licence_->setText(text(127));
  web_->setText(text(178));
}
