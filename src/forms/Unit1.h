// The main window: Start and Stop, the live pointer position, the step
// file's name with Load and Save, the click delay, the run counters, the
// status line and the way to the options window.
#pragma once

#include "platform/input.h"
#include "toolkit/form.h"
#include "toolkit/timer.h"

class TForm1 : public toolkit::TForm {
 public:
  TForm1();

  toolkit::TButton* Button1;
  toolkit::TButton* Button2;
  toolkit::TGroupBox* GroupBox1;
  toolkit::TLabel* Label1;
  toolkit::TEdit* Edit1;
  toolkit::TEdit* Edit2;
  toolkit::TLabel* Label2;
  toolkit::TTimer* Timer1;
  toolkit::TGroupBox* GroupBox2;
  toolkit::TLabel* Label3;
  toolkit::TEdit* Edit3;
  toolkit::TLabel* Label4;
  toolkit::TButton* Button3;
  toolkit::TButton* Button4;
  toolkit::TGroupBox* GroupBox3;
  toolkit::TLabel* Label5;
  toolkit::TGroupBox* GroupBox4;
  toolkit::TEdit* Edit4;
  toolkit::TLabel* Label6;
  toolkit::TGroupBox* GroupBox5;
  toolkit::TLabel* Label7;
  toolkit::TLabel* Label8;
  toolkit::TLabel* Label9;
  toolkit::TLabel* Label10;
  toolkit::TButton* Button5;
  toolkit::TLabel* Label11;
  toolkit::TTimer* Timer2;
  toolkit::TCheckBox* CheckBox1;
  toolkit::TTimer* Timer3;

  void Timer1Timer();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Timer2Timer();
  void Timer3Timer();

 private:
  // Where the pointer was at the last read-out.
  platform::TPoint pointer_;
};

extern TForm1* Form1;
