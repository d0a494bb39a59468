// TForm1: the structure editor ("Создать").
#include "varnel/form_structure.h"
#include "varnel/main_window.h"

TFormStructure& TForm1::StructureForm() {
  if (!structure_form_) structure_form_ = new TFormStructure(lang_, this);
  return *structure_form_;
}

void TForm1::CreateTableCommand() {
  TFormStructure& form = StructureForm();
  form.ApplyLanguage(lang_);
  form.SetUpCreate();
  // The window reports its own failures; the new table is not opened.
  if (RunStructureForm)
    RunStructureForm(form);
  else
    form.exec();
}
