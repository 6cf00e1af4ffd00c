// Reading, planting and writing whole files in the text-file tests, shared
// by the Linux tests and the Windows tests run under Wine.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <vector>

#include "rtl/text_file.h"

namespace rtl::test_files {

inline QByteArray Contents(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

inline void Put(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// The lines through the writer under test, each ended by CR LF.
inline void WriteFile(const QString& path, const std::vector<QByteArray>& lines) {
  TextFileWriter writer(path);
  for (const QByteArray& line : lines) writer.WriteLine(line);
  writer.Close();
}

}  // namespace rtl::test_files
