// What `cmake --install` puts in place: both programs, the desktop entry
// (valid for the desktop's own validator), the icon in the hicolor theme and
// a man page for each program that man reads without a warning.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <pugixml.hpp>

#include <filesystem>
#include <string>

#include "support/TTempDir.h"
#include "support/node/TDeskSession.h"

namespace lumaren::test {
namespace {

namespace fs = std::filesystem;

struct TRun {
  int ExitCode = -1;
  std::string Output;  // stdout and stderr together
};

TRun RunTool(const QString& program, const QStringList& args, const QString& manWidth = {}) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  if (!manWidth.isEmpty()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MANWIDTH", manWidth);
    env.insert("LC_ALL", "C.UTF-8");
    process.setProcessEnvironment(env);
  }
  process.start(program, args);
  TRun run;
  if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) return run;
  run.ExitCode = process.exitCode();
  run.Output = process.readAll().toStdString();
  return run;
}

TEST(Packaging, TheDesktopEntryValidates) {
  if (!HaveProgram("desktop-file-validate"))
    GTEST_SKIP() << "desktop-file-validate is not installed (scripts/install-deps.sh --tests)";
  const TRun run = RunTool("desktop-file-validate", {LUMAREN_SOURCE_DIR "/dist/lumaren.desktop"});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  // Hints count too: a second main category shows the entry twice in menus.
  EXPECT_EQ(run.Output, "");
}

TEST(Packaging, InstallPutsEverythingInItsPlace) {
  TTempDir prefix;
  const TRun install = RunTool(LUMAREN_CMAKE, {"--install", LUMAREN_BUILD_DIR, "--prefix",
                                           QString::fromStdString(prefix.Path().string())});
  ASSERT_EQ(install.ExitCode, 0) << install.Output;
  const fs::path root = prefix.Path();
  for (const char* file : {"bin/lumaren", "bin/lumaren-ctl", "share/applications/lumaren.desktop",
                           "share/icons/hicolor/scalable/apps/lumaren.svg", "share/man/man1/lumaren.1",
                           "share/man/man1/lumaren-ctl.1"}) {
    EXPECT_TRUE(fs::is_regular_file(root / file)) << file;
  }
  // The installed programs run from there.
  const TRun version = RunTool(QString::fromStdString((root / "bin/lumaren").string()), {"--version"});
  EXPECT_EQ(version.Output, "Lumaren 1.0.4.0\n");
  const TRun ctlVersion = RunTool(QString::fromStdString((root / "bin/lumaren-ctl").string()), {"--version"});
  EXPECT_EQ(ctlVersion.ExitCode, 0) << ctlVersion.Output;

  // The icon the entry names is an SVG document of a square picture.
  pugi::xml_document icon;
  ASSERT_TRUE(icon.load_file((root / "share/icons/hicolor/scalable/apps/lumaren.svg").c_str()));
  const pugi::xml_node svg = icon.child("svg");
  ASSERT_TRUE(svg);
  EXPECT_STREQ(svg.attribute("viewBox").value(), "0 0 64 64");

  if (!HaveProgram("man")) GTEST_SKIP() << "man is not installed (scripts/install-deps.sh --tests)";
  for (const char* page : {"lumaren.1", "lumaren-ctl.1"}) {
    SCOPED_TRACE(page);
    const fs::path path = root / "share/man/man1" / page;
    const TRun man = RunTool("man", {"--warnings", "-l", QString::fromStdString(path.string())}, "80");
    EXPECT_EQ(man.ExitCode, 0);
    EXPECT_NE(man.Output.find("NAME"), std::string::npos);
    EXPECT_EQ(man.Output.find("warning"), std::string::npos) << man.Output;
  }
}

}  // namespace
}  // namespace lumaren::test
