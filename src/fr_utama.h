// The launcher window: the publisher's artwork with two invisible hot spots over its
// painted buttons and a link label over its painted web address; or, built from a
// publisher's layout, their artwork with their hot spots, each bound by its action.
#pragma once

#include "Description.h"
#include "Forms.h"
#include "URLLabel.h"

class Tfrm_utama : public vcl::TForm {
 public:
  using TForm::TForm;
  static const vcl::TFormDescription<Tfrm_utama> Description;
  // The top rows that drag like a caption, as designed, and whether they scale with
  // the layout for the screen (a publisher's band does; the demo's 40 rows do not).
  static const int DragBand;
  static const bool DragBandScales;

  vcl::TImage* Image1 = nullptr;
  vcl::TImage* Image_QRB = nullptr;
  vcl::TImage* Image_close = nullptr;
  vcl::TsuiURLLabel* suiURLLabel1 = nullptr;

  void FormCreate(vcl::TObject* Sender);
  void Image_QRBClick(vcl::TObject* Sender);
  void Image_closeClick(vcl::TObject* Sender);
  // A layout's hot spot that runs a program: starts the sender's target as
  // Image_QRBClick starts the installer.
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
