// Mistakes in game code that would pass in silence, or crash far from their cause, say what
// they are where they happen.

#include <string>

#include "platform/core/Engine.h"
#include "tests/support/TestWorld.h"

namespace {

class Misuse : public fltest::TestWorld {};

TEST_F(Misuse, AnObjectPutUnderItselfOrItsOwnChildStaysAndSaysSo) {
  fl::Object* box = engine->CreateObject("Box");
  fl::Object* lid = engine->CreateObject("Lid", box);
  fl::Object* hinge = engine->CreateObject("Hinge", lid);
  struct Case {
    const char* what;
    fl::Object* under;
    const char* logged;
  };
  const Case cases[] = {
      {"itself", box, "Box: cannot be put under itself; it stays where it is"},
      {"its child", lid, "Box: cannot be put under 'Box/Lid', which is inside it"},
      {"its grandchild", hinge, "Box: cannot be put under 'Box/Lid/Hinge', which is inside it"},
  };
  for (const Case& c : cases) {
    fltest::LogCapture logs;
    box->SetParent(c.under);
    EXPECT_EQ(box->Parent(), nullptr) << c.what;
    EXPECT_EQ(lid->Parent(), box) << c.what;
    EXPECT_TRUE(logs.Has(fl::LogLevel::Error, c.logged)) << c.what;
  }
  fltest::LogCapture logs;
  hinge->SetParent(box);  // a move the other way is fine
  EXPECT_EQ(hinge->Parent(), box);
  EXPECT_TRUE(logs.Errors().empty());
}

TEST_F(Misuse, AHandleUsedAfterItsTargetIsGoneStopsWithWhatItPointedTo) {
  fl::Ref<fl::Object> gone(engine->CreateObject("Spark"));
  engine->Destroy(gone.Get());
  Frames(1);
  EXPECT_EQ(gone.Get(), nullptr);  // asking is fine
  EXPECT_DEATH(gone->Name(), "a Ref<fl::Object> was used after what it pointed to was removed");
  fl::Ref<fl::Object> empty;
  EXPECT_DEATH((void)*empty, "an empty Ref<fl::Object> was used");
}

}  // namespace
