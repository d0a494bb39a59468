// TFormAbout: the About box (product, description, licence, two links and a button that
// opens the program's web page). Its texts follow the current language each time it is
// shown; Esc closes it.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QUrl;

class TFormAbout : public QDialog {
  Q_OBJECT

 public:
  // Addresses behind the links and the button.
  static constexpr const char* kHomePage = "https://varnel.example.org/";
  static constexpr const char* kDonatePage = "https://varnel.example.org/donate";
  static constexpr const char* kMailTo = "mailto:varnel@example.org";

  explicit TFormAbout(QWidget* parent = nullptr);

  // Sets the texts of `lang_id`.
  void Prepare(int lang_id);
  QLabel* Product() const { return product_; }
  QLabel* Description() const { return description_; }
  QLabel* Licence() const { return licence_; }
  QPushButton* WebButton() const { return web_; }

  // Opens an address (the default browser or mail program); tests replace it.
  std::function<void(const QUrl&)> OpenUrl;

 private:
  QLabel* product_;
  QLabel* description_;
  QLabel* licence_;
  QLabel* home_link_;
  QLabel* mail_link_;
  QPushButton* web_;
};
