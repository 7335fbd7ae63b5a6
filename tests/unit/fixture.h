// A fresh application on the fake window system for each test.
#pragma once

#include <gtest/gtest.h>

#include "Carried.h"
#include "Fake.h"
#include "Forms.h"
#include "demo_payload.h"
#include "fr_msg.h"
#include "fr_utama.h"

// The demo's parts, as the build's own launcher carries them.
inline carried::FindPart DemoParts() {
  std::string problem;
  return carried::Among(
      *carried::ReadPayload(res::demo_carried.Data, res::demo_carried.Size, problem));
}

class OnFake : public ::testing::Test {
 protected:
  OnFake() {
    auto platform = std::make_unique<fake::Platform>();
    fake = platform.get();
    app = std::make_unique<vcl::TApplication>();
    app->Title = "Setup";
    app->UsePlatform(std::move(platform));
    saved_ = vcl::Application;
    vcl::Application = app.get();
    frm_utama = nullptr;
    frm_msg = nullptr;
  }
  ~OnFake() override {
    app.reset();
    vcl::Application = saved_;
    frm_utama = nullptr;
    frm_msg = nullptr;
  }
  // The launcher, made as start-up makes it (its grow-in runs inside).
  fake::Window& Launcher() {
    app->CreateForm<Tfrm_utama>(frm_utama);
    return *fake->Find("frm_utama");
  }

  // A control of the launcher by name (the demo's: Image_qrb, Image_close,
  // suiURLLabel_site).
  template <class T>
  static T* Control(const std::string& name) {
    for (const auto& c : frm_utama->Controls())
      if (c->Name == name) return dynamic_cast<T*>(c.get());
    return nullptr;
  }

  fake::Platform* fake = nullptr;
  std::unique_ptr<vcl::TApplication> app;

 private:
  vcl::TApplication* saved_ = nullptr;
};
