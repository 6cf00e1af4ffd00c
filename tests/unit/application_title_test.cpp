// The error box's title as made from the program file's name.
#include <gtest/gtest.h>

#include "toolkit/application.h"

namespace {

TEST(ApplicationTitle, NameWithoutDirectoryAndExtensionsLowerCasedAfterItsFirstCharacter) {
  // The name is cut at its first dot, not its last, so my.prog.exe gives "my" and .hidden gives an
  // empty title. The first character keeps its case, so clickchain gets no capital.
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/clickchain", "clickchain"},
      {"/opt/Tools/ClickChain", "Clickchain"},
      {"C:/Programs/AUTOCLICK.EXE", "Autoclick"},
      {"/home/u/my.prog.exe", "my"},
      {"/home/u/x", "x"},
      {"/home/u/.hidden", ""},
      {"relative/Build/ÚLOHA.bin", "Úloha"},
      {"plain", "plain"},
  };
  for (const auto& [path, title] : cases) {
    EXPECT_EQ(toolkit::ApplicationTitleFromPath(QString::fromUtf8(path)), QString::fromUtf8(title))
        << path;
  }
}

}  // namespace
