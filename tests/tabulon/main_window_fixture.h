// The fixture of Tabulon's window tests: the main window over emptied settings, with every
// message it would show recorded and each confirmation answered by `confirm`.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "tabulon/export_dialogs.h"
#include "tabulon/main_window.h"
#include "tabulon/messages.h"
#include "tests/tabulon/tabulon_test_support.h"

class TabulonMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearSettings();
    RecordMessages();
    main = std::make_unique<TfrmMain>(tables.Path("appdata"));
  }
  void TearDown() override {
    RecordMessages();  // a test's own hook may hold its locals, gone by now
    main.reset();
    MessageHook = nullptr;
    SaveFileHook = nullptr;
    ClearSettings();
  }

  void RecordMessages() {
    MessageHook = [this](TMessageKind kind, const QString& text) {
      messages << text;
      return kind == TMessageKind::mkConfirmation ? confirm : true;
    };
  }

  TTablesDir tables;
  std::unique_ptr<TfrmMain> main;
  QStringList messages;
  bool confirm = true;
};
