/*
 * Checks shared ownership: copies share one count, the last pointer deletes the object, and
 * DynamicCast either joins the count or answers an empty pointer. Live counters in the test types
 * show when the destruction happens.
 */
#include "sys/SharedPtr.h"

#include <gtest/gtest.h>

using Vorn::Memory::DynamicCast;
using Vorn::Memory::SharedPtr;

namespace
{
struct IShape
{
  virtual ~IShape() = default;
};
struct IConfigurable
{
  virtual void Configure() = 0;
  virtual ~IConfigurable() = default;
};
// Counts live objects so the tests see when the last pointer lets go.
struct Probe : IShape, IConfigurable
{
  static int live;
  Probe() { ++live; }
  ~Probe() override { --live; }
  void Configure() override { configured = true; }
  bool configured = false;
};
int Probe::live = 0;
// No virtual destructor: deleted through the type the pointer was built from.
struct PlainBase
{
};
// Its counter falls back to zero only if the destructor of Plain itself runs, although the pointer
// is typed on the base.
struct Plain : PlainBase
{
  static int live;
  Plain() { ++live; }
  ~Plain() { --live; }
};
int Plain::live = 0;
} // namespace

TEST(SharedPtrTest, LastPointerDeletesTheObject)
{
  {
    SharedPtr<IShape> a(new Probe());
    EXPECT_EQ(Probe::live, 1);
    {
      SharedPtr<IShape> b = a;
      EXPECT_EQ(a.use_count(), 2);
      EXPECT_TRUE(a == b);
    }
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_EQ(Probe::live, 1);
  }
  EXPECT_EQ(Probe::live, 0);
  {
    SharedPtr<PlainBase> base(new Plain());
    EXPECT_EQ(Plain::live, 1);
  }
  EXPECT_EQ(Plain::live, 0);
}

TEST(SharedPtrTest, DynamicCastSharesTheCountOrAnswersEmpty)
{
  SharedPtr<IShape>        shape(new Probe());
  // The two interfaces are unrelated, so the cast has to go through the real object, a Probe that
  // derives from both.
  SharedPtr<IConfigurable> config = DynamicCast<IConfigurable>(shape);
  ASSERT_TRUE(config);
  EXPECT_EQ(shape.use_count(), 2);
  config->Configure();
  EXPECT_TRUE(DynamicCast<Probe>(shape)->configured);

  // Implements just IShape, so the cast to IConfigurable finds nothing.
  struct Other : IShape
  {
  };
  SharedPtr<IShape> other(new Other());
  EXPECT_FALSE(DynamicCast<IConfigurable>(other));
  EXPECT_FALSE(DynamicCast<IConfigurable>(SharedPtr<IShape>()));
  EXPECT_TRUE(SharedPtr<IShape>().IsNull());
  EXPECT_TRUE(SharedPtr<IShape>(nullptr) == nullptr);

  shape.reset();
  // The cast pointer is the last owner here; the object lives on until this reset.
  config.reset();
  EXPECT_EQ(Probe::live, 0);
}
