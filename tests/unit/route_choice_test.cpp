// Which input routes a session tries, in order.
#include "platform/routes/route_choice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::InputRoute;
using platform::routes::ChooseRoutes;

// No std::string in the table: GCC 12 at -O3 warns, wrongly, that the
// strings of a local table like this may be destroyed uninitialised.
struct Case {
  const char* name;
  const char* forced;
  bool wayland_session;
  std::vector<InputRoute> candidates;
  bool explained;
};

TEST(RouteChoiceTest, TheSessionAndTheOverrideChooseTheRoutesInOrder) {
  const Case cases[] = {
      {"plain X11 session", "", false, {InputRoute::X11}, false},
      {"Wayland: the compositor's protocol first, then the portal",
       "",
       true,
       {InputRoute::Wlroots, InputRoute::Portal},
       true},
      {"forced x11 on Wayland", "x11", true, {InputRoute::X11}, true},
      {"forced wlroots on X11", "wlroots", false, {InputRoute::Wlroots}, true},
      {"forced portal on Wayland: no fallback", "portal", true, {InputRoute::Portal}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto choice = ChooseRoutes({c.forced, c.wayland_session});
    EXPECT_EQ(choice.candidates, c.candidates);
    EXPECT_EQ(!choice.reason.empty(), c.explained);
    EXPECT_TRUE(choice.error.empty());
  }
}

TEST(RouteChoiceTest, AnUnknownOverrideIsAnErrorThatNamesTheRoutes) {
  for (const char* forced : {"X11", "xtest", "wayland", " portal"}) {
    SCOPED_TRACE(forced);
    const auto choice = ChooseRoutes({forced, true});
    EXPECT_TRUE(choice.candidates.empty());
    EXPECT_NE(choice.error.find(forced), std::string::npos);
    EXPECT_NE(choice.error.find("x11, wlroots or portal"), std::string::npos);
  }
}

}  // namespace
