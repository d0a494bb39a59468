// Small in-memory tables for the query tests and a text form of a query's rows.
#pragma once

#include <string>
#include <vector>

#include "dataset/mem_table.h"
#include "sql/query.h"

// emp: ID, NAME, DEPT (one null), SALARY, BOSS (one null); dept: ID, DNAME, CITY.
struct TQueryFixture {
  TMemTable emp, dept;
  TSqlQuery q;

  TQueryFixture() {
    emp.Name = "emp";
    emp.FieldDefs.Add("ID", TFieldType::ftInteger);
    emp.FieldDefs.Add("NAME", TFieldType::ftString, 10);
    emp.FieldDefs.Add("DEPT", TFieldType::ftInteger);
    emp.FieldDefs.Add("SALARY", TFieldType::ftFloat);
    emp.FieldDefs.Add("BOSS", TFieldType::ftInteger);
    emp.CreateTable();
    AddEmp(1, "Ann", 10, 1000, 0);
    AddEmp(2, "Bob", 20, 1500, 1);
    AddEmp(3, "Cid", 10, 1200, 1);
    AddEmp(4, "Dan", 30, 900, 2);
    AddEmp(5, "Eve", 0, 2000, 2);
    dept.FieldDefs.Add("ID", TFieldType::ftInteger);
    dept.FieldDefs.Add("DNAME", TFieldType::ftString, 10);
    dept.FieldDefs.Add("CITY", TFieldType::ftString, 10);
    dept.CreateTable();
    AddDept(10, "Sales", "Berlin");
    AddDept(20, "IT", "Paris");
    AddDept(40, "HR", "Berlin");
    q.AddDataSet(&emp, "emp");
    q.AddDataSet(&dept, "dept");
  }

  // A zero DEPT or BOSS is stored as null.
  void AddEmp(int id, const char* name, int dept_id, double salary, int boss) {
    emp.Append();
    emp.FieldByName("ID")->SetAsInteger(id);
    emp.FieldByName("NAME")->SetAsString(name);
    if (dept_id) emp.FieldByName("DEPT")->SetAsInteger(dept_id);
    emp.FieldByName("SALARY")->SetAsFloat(salary);
    if (boss) emp.FieldByName("BOSS")->SetAsInteger(boss);
    emp.Post();
  }
  void AddDept(int id, const char* name, const char* city) {
    dept.Append();
    dept.FieldByName("ID")->SetAsInteger(id);
    dept.FieldByName("DNAME")->SetAsString(name);
    dept.FieldByName("CITY")->SetAsString(city);
    dept.Post();
  }

  // Rows "a|b;c|d", NULL for null values.
  std::string Run(const std::string& sql) {
    q.Close();
    q.SetSQL(sql);
    q.Open();
    return Rows(q);
  }

  static std::string Rows(TDataSet& ds) {
    std::string out;
    for (ds.First(); !ds.Eof(); ds.Next()) {
      if (!out.empty()) out += ";";
      for (int i = 0; i < ds.FieldCount(); ++i) {
        if (i) out += "|";
        TField* f = ds.Fields(i);
        out += f->IsNull() ? std::string("NULL") : f->AsString();
      }
    }
    return out;
  }

  // The message of the exception opening `sql` raises ("" when none).
  std::string Error(const std::string& sql) {
    try {
      Run(sql);
    } catch (const Exception& e) {
      return e.what();
    }
    return "";
  }
};
