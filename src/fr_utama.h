// The launcher window: the publisher's artwork with an invisible hot spot over each
// painted button, bound by its action (a link label where it opens an address), as the
// layout it carries places them.
#pragma once

#include "Carried.h"
#include "Description.h"
#include "Forms.h"
#include "URLLabel.h"

class Tfrm_utama : public vcl::TForm {
 public:
  using TForm::TForm;
  // The window's description, made from the layout the launcher carries (Describe)
  // before the form is made.
  static vcl::TFormDescription<Tfrm_utama> Description;
  static void Describe(const carried::Loaded& loaded);
  // The top rows that drag like a caption, as designed, and whether they scale with
  // the layout for the screen (they do unless the layout fixes them as screen rows).
  static int DragBand;
  static bool DragBandScales;

  vcl::TImage* Image1 = nullptr;

  void FormCreate(vcl::TObject* Sender);
  void Image_closeClick(vcl::TObject* Sender);
  // A hot spot that runs a program: starts the sender's target with its parameters,
  // named relative to the current directory.
  void HotSpotRunClick(vcl::TObject* Sender);
  // The same, then the launcher exits once the program has started.
  void HotSpotRunThenExitClick(vcl::TObject* Sender);
  // A link label's click after it opened its document or address: the launcher exits
  // once the shell took it.
  void HotSpotOpenedThenExitClick(vcl::TObject* Sender);
  void Image1MouseDown(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift,
                       int X, int Y);
  void WMNCHitTest(vcl::TWMNCHitTest& Message) override;

 private:
  void ScaleDragBand();
  int drag_band_ = DragBand;
};

extern Tfrm_utama* frm_utama;
