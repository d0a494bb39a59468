// TfrmOptions: the settings dialog, two pages ("General", "Appearance") chosen by two flat
// toggle buttons. Showing takes the main window's values; OK checks the two number texts
// (a refused one is reset and keeps the dialog open), hands the values to the main window,
// saves and reloads the settings; any other close puts back the language it was shown with.
#pragma once

#include <QColor>
#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class TfrmMain;
class TZhEdit;

class TfrmOptions : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmOptions(TfrmMain* main);

  // The controls, for the tests and the screenshots.
  QComboBox* cbLanguage;
  QCheckBox *chkExitOnEsc, *chkPackImmediately, *chkNotConfDel;
  TZhEdit *edFontSize, *edWidth;
  QRadioButton *rbTop, *rbBottom;
  QPushButton *btnOdd, *btnEven, *btnCursor, *btnAssociate, *btnOK, *btnCancel;
  QToolButton *btnGeneral, *btnAppearance;
  QColor OddColor, EvenColor, CursorColor;

  void accept() override;
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void RetranslateUi();
  void PaintGlyph(QPushButton* button, const QColor& colour);
  void ChooseColour(QPushButton* button, QColor& colour);
  QWidget* UpDown(TZhEdit* edit, int min, int max, int step);

  TfrmMain* main_;
  QStackedWidget* pages_;
  int shown_language_ = 0;
  QGroupBox *gbLanguage_, *gbAssociate_, *gbExit_, *gbPacking_, *gbFont_, *gbColors_, *gbTables_,
      *gbSql_;
  QLabel *lbFontSize_, *lbOdd_, *lbEven_, *lbCursor_, *lbWidth_;
};
