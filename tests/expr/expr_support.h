// Helpers of the expression tests: a small Visual FoxPro table made through the engine, an
// in-memory table for kinds a DBF file cannot hold, and one-line compile/evaluate calls.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dataset/date_time.h"
#include "dataset/mem_table.h"
#include "engine/dbf_table.h"
#include "engine/expr_parser.h"
#include "platform/exception.h"
#include "tests/engine/engine_test_support.h"

// One record of the people table; a null TValue leaves the field empty.
struct TPerson {
  TValue id, name, price, born, flag, notes, stamp;
};

inline TValue Int(int64_t v) {
  return TValue::FromInteger(v);
}
inline TValue Str(const std::string& v) {
  return TValue::FromString(v);
}
inline TValue Num(double v) {
  return TValue::FromFloat(v);
}
inline TValue Day(int y, int m, int d) {
  return TValue::FromDate(EncodeDate(y, m, d));
}
inline TValue Stamp(int y, int mo, int d, int h, int mi, int s) {
  return TValue::FromDateTime(EncodeDate(y, mo, d) + EncodeTime(h, mi, s, 0));
}
inline TValue Bool(bool v) {
  return TValue::FromBoolean(v);
}

// ID N(5), NAME C(10), PRICE N(8,2), BORN D, FLAG L, NOTES M, STAMP T in a Visual FoxPro
// table, opened read-write exclusive.
class TPeopleTable {
 public:
  explicit TPeopleTable(const std::vector<TPerson>& rows, const std::string& file = "people.dbf") {
    path_ = dir_.File(file);
    table_ = std::make_unique<TNtxTable>();
    TNtxTable& t = *table_;
    t.SetDbfVersion(xVisualFoxPro);
    t.DBFFileName = path_;
    t.AccessMode = TAccessMode(18);
    auto field = [&t](const char* name, char type, int len, int dec) {
      TDBFFieldDef& d = t.DBFFieldDefs.Add();
      d.Name = name;
      d.field_type = type;
      d.len = len;
      d.dec = dec;
    };
    field("ID", 'N', 5, 0);
    field("NAME", 'C', 10, 0);
    field("PRICE", 'N', 8, 2);
    field("BORN", 'D', 8, 0);
    field("FLAG", 'L', 1, 0);
    field("NOTES", 'M', 4, 0);
    field("STAMP", 'T', 8, 0);
    t.CreateTable();
    t.Open();
    for (const auto& r : rows) {
      t.Append();
      const std::pair<const char*, const TValue*> cells[] = {
          {"ID", &r.id},     {"NAME", &r.name},   {"PRICE", &r.price}, {"BORN", &r.born},
          {"FLAG", &r.flag}, {"NOTES", &r.notes}, {"STAMP", &r.stamp}};
      for (const auto& [name, value] : cells)
        if (!value->IsNull()) t.FieldByName(name)->SetValue(*value);
      t.Post();
    }
    if (!rows.empty()) t.First();
  }
  TNtxTable& operator*() { return *table_; }
  TNtxTable* operator->() { return table_.get(); }
  const std::string& Path() const { return path_; }
  const TTempDir& Dir() const { return dir_; }
  // Moves to the record with this physical number.
  void Go(int recno) {
    table_->SetRecNo(recno);
    ASSERT_EQ(table_->RecNo(), recno);
  }

 private:
  TTempDir dir_;
  std::string path_;
  std::unique_ptr<TNtxTable> table_;
};

// The record the examples use most: 7, "Smith", 12.50, 1990-05-17, true.
inline TPerson Smith() {
  return {Int(7),
          Str("Smith"),
          Num(12.5),
          Day(1990, 5, 17),
          Bool(true),
          Str("likes tea"),
          Stamp(2024, 2, 29, 13, 45, 6)};
}

// Compiles without the Boolean requirement and evaluates on the current record.
inline TValue Eval(TDataSet& ds, const std::string& text, TFilterOptions fo = 0,
                   TParserOptions po = poExtSyntax) {
  TDBFExprParser p(ds);
  p.SetExprParams1(text, fo, po);
  return p.Execute();
}

// The text of a value for comparisons in tables of cases ("NULL" for null).
inline std::string Show(const TValue& v) {
  return v.IsNull() ? "NULL" : v.AsString();
}

inline std::string EvalText(TDataSet& ds, const std::string& text, TFilterOptions fo = 0) {
  return Show(Eval(ds, text, fo));
}

// A filter's result on the current record (compiled as a filter, with its check).
inline bool Accepts(TDataSet& ds, const std::string& text, TFilterOptions fo = 0) {
  TDBFExprParser p(ds);
  p.SetExprParams(text, fo);
  return p.ExecuteBoolean();
}

inline std::string KeyOf(TDataSet& ds, const std::string& text) {
  TDBFExprParser p(ds);
  p.SetExprParams1(text, 0);
  return p.EvaluteKey();
}

// The message of compiling `text` ("" when it compiles).
inline std::string CompileError(TDataSet& ds, const std::string& text,
                                TParserOptions po = poExtSyntax) {
  return ErrorOf([&] {
    TDBFExprParser p(ds);
    p.SetExprParams1(text, 0, po);
  });
}

inline std::string EvalError(TDataSet& ds, const std::string& text) {
  TDBFExprParser p(ds);
  p.SetExprParams1(text, 0);
  return ErrorOf([&] { p.Execute(); });
}

// Sets LC_ALL for the life of the object (the ANSI code page follows the locale name).
class TLocaleScope {
 public:
  explicit TLocaleScope(const char* name) {
    if (const char* old = getenv("LC_ALL")) {
      had_ = true;
      old_ = old;
    }
    setenv("LC_ALL", name, 1);
  }
  ~TLocaleScope() {
    if (had_)
      setenv("LC_ALL", old_.c_str(), 1);
    else
      unsetenv("LC_ALL");
  }

 private:
  bool had_ = false;
  std::string old_;
};
