// THexView: the translations by a table of bytes, typing in both panes, the navigation
// keys, selection and copy, removal of bytes, and a 16 MB value.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include "gui/hex_view.h"

namespace {

const TCodePagePair kCyrillic{1251, 866};

struct TCharCase {
  THexTranslation translation;
  uint8_t byte;
  char16_t shown;
};

TEST(HexTranslation, TableOfBytes) {
  const TCharCase cases[] = {
      {THexTranslation::Win, 0x41, u'A'}, {THexTranslation::Win, 0xC0, u'А'},
      {THexTranslation::Win, 0xB9, u'№'}, {THexTranslation::Win, 0x01, u'.'},
      {THexTranslation::Dos, 0x80, u'А'}, {THexTranslation::Dos, 0xC0, u'└'},
      {THexTranslation::Dos, 0x41, u'A'}, {THexTranslation::Dos, 0x0A, u'.'},
      {THexTranslation::Asc, 0x41, u'A'}, {THexTranslation::Asc, 0x7E, u'~'},
      {THexTranslation::Asc, 0x80, u'.'}, {THexTranslation::Asc, 0xC0, u'.'},
      {THexTranslation::Asc, 0x7F, u'.'}, {THexTranslation::Mac, 0x80, u'А'},
      {THexTranslation::Mac, 0xDF, u'я'}, {THexTranslation::Mac, 0x41, u'A'},
      {THexTranslation::Bcd, 0xC1, u'A'}, {THexTranslation::Bcd, 0xF0, u'0'},
      {THexTranslation::Bcd, 0x40, u' '}, {THexTranslation::Bcd, 0x25, u'.'},
  };
  for (const TCharCase& c : cases) {
    const THexCharMap map(c.translation, kCyrillic);
    SCOPED_TRACE(HexTranslationName(c.translation).toStdString() + " byte " +
                 std::to_string(c.byte));
    EXPECT_EQ(map.Char(c.byte), QChar(c.shown));
    // Every printable character types its own byte back.
    if (c.shown != u'.') {
      EXPECT_EQ(map.Byte(QChar(c.shown)), std::optional<uint8_t>(c.byte));
    }
  }
  EXPECT_FALSE(THexCharMap(THexTranslation::Asc, kCyrillic).Byte(QChar(u'А')));
  // The Western pair's pages: Mac Roman and EBCDIC 037.
  EXPECT_EQ(THexCharMap(THexTranslation::Mac, {1252, 850}).Char(0x8A), QChar(u'ä'));
  EXPECT_EQ(THexCharMap(THexTranslation::Win, {1252, 850}).Char(0xE4), QChar(u'ä'));
}

class HexViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.resize(700, 300);
    view.SetCodePages(kCyrillic);
    view.show();
    view.setFocus();
  }
  void Load(const QByteArray& bytes) { view.SetData(bytes); }
  // Text outside ASCII, as a keyboard layout delivers it.
  void Type(const QString& text) {
    for (const QChar ch : text) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(&view, &press);
    }
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(&view, key, mods);
  }
  THexView view;
};

TEST_F(HexViewTest, TypingInTheHexPaneOverwritesNibbles) {
  Load("ABC");
  QTest::keyClicks(&view, "7a");
  EXPECT_EQ(view.Data(), QByteArray("\x7a"
                                    "BC"));
  EXPECT_EQ(view.CursorPosition(), 1);
  EXPECT_TRUE(view.Modified());
  EXPECT_TRUE(view.ByteChanged(0));
  EXPECT_FALSE(view.ByteChanged(1));
  // Half a byte changes the high digit only; letters that are not hex digits do nothing.
  QTest::keyClicks(&view, "gz9");
  EXPECT_EQ(view.Data().at(1), char(0x92));
  EXPECT_EQ(view.CursorPosition(), 1);
  // At the end a byte is appended.
  Key(Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(&view, "ff");
  EXPECT_EQ(view.Data(), QByteArray("\x7a\x92"
                                    "C\xff"));
}

TEST_F(HexViewTest, TypingInTheCharacterPaneUsesTheTranslation) {
  Load("abcd");
  Key(Qt::Key_Tab);
  EXPECT_EQ(view.ActivePane(), THexView::TPane::Chars);
  QTest::keyClicks(&view, "XY");
  EXPECT_EQ(view.Data(), QByteArray("XYcd"));
  view.SetTranslation(THexTranslation::Dos);
  Type(QString::fromUtf8("Я"));
  EXPECT_EQ(view.Data().at(2), char(0x9F));  // Я in 866
  view.SetTranslation(THexTranslation::Win);
  Type(QString::fromUtf8("Я"));
  EXPECT_EQ(view.Data().at(3), char(0xDF));  // Я in 1251
  // A character the translation lacks types nothing.
  Load("abcd");
  view.SetTranslation(THexTranslation::Asc);
  Type(QString::fromUtf8("Я€"));
  EXPECT_EQ(view.Data(), QByteArray("abcd"));
  EXPECT_FALSE(view.Modified());
  // Tab goes back to the hex pane and the cursor stays on its byte.
  view.SetCursorPosition(2);
  Key(Qt::Key_Tab);
  EXPECT_EQ(view.ActivePane(), THexView::TPane::Hex);
  EXPECT_EQ(view.CursorPosition(), 2);
}

TEST_F(HexViewTest, NavigationKeys) {
  Load(QByteArray(100, 'x'));
  const qint64 page = view.VisibleRows() * THexView::kBytesPerRow;
  struct TMove {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    qint64 from, to;
  };
  const TMove moves[] = {
      {Qt::Key_Right, Qt::NoModifier, 20, 21},
      {Qt::Key_Left, Qt::NoModifier, 20, 19},
      {Qt::Key_Left, Qt::NoModifier, 0, 0},
      {Qt::Key_Down, Qt::NoModifier, 20, 36},
      {Qt::Key_Down, Qt::NoModifier, 90, 90},  // no row below with that column
      {Qt::Key_Up, Qt::NoModifier, 20, 4},
      {Qt::Key_Up, Qt::NoModifier, 4, 4},
      {Qt::Key_Home, Qt::NoModifier, 20, 16},
      {Qt::Key_End, Qt::NoModifier, 20, 31},
      {Qt::Key_End, Qt::NoModifier, 99, 100},  // the last row ends at the append place
      {Qt::Key_Home, Qt::ControlModifier, 57, 0},
      {Qt::Key_End, Qt::ControlModifier, 5, 100},
      {Qt::Key_PageDown, Qt::NoModifier, 2, std::min<qint64>(2 + page, 2 + 96)},
      {Qt::Key_PageUp, Qt::NoModifier, 98, std::max<qint64>(98 - page, 2)},
  };
  for (const TMove& m : moves) {
    view.SetCursorPosition(m.from);
    Key(m.key, m.mods);
    EXPECT_EQ(view.CursorPosition(), m.to) << "key " << m.key << " from " << m.from;
  }
}

TEST_F(HexViewTest, SelectionCopyAndRemoval) {
  Load("ABCDEF");
  Key(Qt::Key_Right);
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(view.SelectionStart(), 1);
  EXPECT_EQ(view.SelectionLength(), 3);
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "42 43 44");
  Key(Qt::Key_Tab);
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "BCD");
  // Selecting backwards from the anchor keeps the anchor's byte out.
  view.SetCursorPosition(4);
  Key(Qt::Key_Left, Qt::ShiftModifier);
  Key(Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(view.SelectedText(), "CD");
  // Typing over a selection starts at its first byte and drops the selection.
  QTest::keyClicks(&view, "x");
  EXPECT_EQ(view.Data(), QByteArray("ABxDEF"));
  EXPECT_EQ(view.SelectionLength(), 0);
  view.Select(1, 2);
  Key(Qt::Key_Delete);
  EXPECT_EQ(view.Data(), QByteArray("ADEF"));
  EXPECT_EQ(view.CursorPosition(), 1);
  Key(Qt::Key_Backspace);
  EXPECT_EQ(view.Data(), QByteArray("DEF"));
  Key(Qt::Key_Delete);
  EXPECT_EQ(view.Data(), QByteArray("EF"));
  Key(Qt::Key_A, Qt::ControlModifier);
  Key(Qt::Key_Delete);
  EXPECT_TRUE(view.Data().isEmpty());
  EXPECT_TRUE(view.Modified());
  Key(Qt::Key_Backspace);  // nothing left: nothing happens
  EXPECT_EQ(view.CursorPosition(), 0);
}

TEST_F(HexViewTest, MouseChoosesPaneByteAndSelection) {
  Load(QByteArray(64, 'a'));
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                    view.ByteRect(21, THexView::TPane::Chars).center());
  EXPECT_EQ(view.ActivePane(), THexView::TPane::Chars);
  EXPECT_EQ(view.CursorPosition(), 21);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                    view.ByteRect(40, THexView::TPane::Hex).center());
  EXPECT_EQ(view.ActivePane(), THexView::TPane::Hex);
  EXPECT_EQ(view.CursorPosition(), 40);
  // Dragging back from byte 40 to byte 35 selects 35..40, the pressed byte included.
  QTest::mousePress(view.viewport(), Qt::LeftButton, {},
                    view.ByteRect(40, THexView::TPane::Hex).center());
  QMouseEvent move(QEvent::MouseMove, view.ByteRect(35, THexView::TPane::Hex).center(),
                   view.viewport()->mapToGlobal(view.ByteRect(35, THexView::TPane::Hex).center()),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view.viewport(), &move);
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {},
                      view.ByteRect(35, THexView::TPane::Hex).center());
  EXPECT_EQ(view.SelectionStart(), 35);
  EXPECT_EQ(view.SelectionLength(), 5);
}

TEST_F(HexViewTest, SixteenMegabytesScrollToTheEnd) {
  QByteArray big(16 * 1024 * 1024, '\0');
  for (qsizetype i = 0; i < big.size(); i += 4096) big[i] = static_cast<char>(i >> 12);
  Load(big);
  EXPECT_EQ(view.OffsetText(0x10), "0x0000010");  // seven digits reach 0xFFFFFF
  Key(Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(view.CursorPosition(), big.size());
  const QRect end = view.ByteRect(view.CursorPosition(), THexView::TPane::Hex);
  EXPECT_GE(end.top(), 0);
  EXPECT_LE(end.bottom(), view.viewport()->height());
  EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
  // A byte typed there appends; painting the last rows works.
  QTest::keyClicks(&view, "AB");
  EXPECT_EQ(view.Size(), big.size() + 1);
  EXPECT_FALSE(view.grab().isNull());
  Key(Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(view.FirstVisibleRow(), 0);
}

}  // namespace
