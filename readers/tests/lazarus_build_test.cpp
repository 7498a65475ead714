// What an .lpi says about building it: build modes (the marked one carrying
// the top-level options), required packages, the main source and the syntax
// switches, from Lazarus's own example projects and from small files that
// show the edge cases.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <string>
#include <vector>

#include "readers/lazarus_project.h"

using namespace velmoran;

namespace {

using Modes = std::vector<std::tuple<std::string, bool, std::string, std::string>>;

Modes ModesOf(const shell::LazarusProject& project) {
  Modes modes;
  for (const auto& m : project.buildModes) modes.emplace_back(m.name, m.marked, m.targetFilename, m.unitOutputDirectory);
  return modes;
}

std::string Write(const QTemporaryDir& dir, const char* name, const std::string& text) {
  const QString path = dir.filePath(QLatin1String(name));
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(text.data(), static_cast<qint64>(text.size()));
  return path.toStdString();
}

std::optional<shell::LazarusProject> Read(const QTemporaryDir& dir, const std::string& text) {
  std::string error;
  auto project = ui::ReadLazarusBuild(Write(dir, "p.lpi", text), error);
  if (!project) qWarning("%s", error.c_str());
  return project;
}

}  // namespace

class LazarusBuildTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void lazarusExamplesAsTheirFilesSayThem() {
    const std::string lazarus = VELMORAN_LAZARUS_DIR;
    if (lazarus.empty()) QSKIP("Lazarus's example projects are not installed");
    std::string error;
    const auto console =
        ui::ReadLazarusBuild(lazarus + "/components/lazutils/examples/LazUnicode/LazUnicodeConsole.lpi", error);
    QVERIFY2(console, error.c_str());
    QCOMPARE(ModesOf(*console), (Modes{{"UTF8", true, "LazUnicodeConsole", "lib/$(TargetCPU)-$(TargetOS)"},
                                       {"UTF16", false, "LazUnicodeConsole", "lib/$(TargetCPU)-$(TargetOS)"}}));
    QCOMPARE(console->requiredPackages, std::vector<std::string>{"LazUtils"});
    QCOMPARE(console->mainSource, std::string("LazUnicodeConsole.lpr"));
    const auto holyday = ui::ReadLazarusBuild(lazarus + "/examples/easter/holyday.lpi", error);
    QVERIFY2(holyday, error.c_str());
    QCOMPARE(ModesOf(*holyday), (Modes{{"default", true, "", ""}}));
    QCOMPARE(holyday->requiredPackages, std::vector<std::string>{"LCL"});
    // Three units and no MainUnit element: the first is the main one.
    QCOMPARE(holyday->mainSource, std::string("holyday.lpr"));
  }

  void edgeCasesOfSmallFiles() {
    const QTemporaryDir dir;
    // No build modes: one, marked, with the top-level options; MainUnit
    // points at the second unit; a package named twice counts once; the
    // switches Lazarus adds are turned off only where the file says so.
    auto project = Read(dir, R"(<?xml version="1.0"?>
<CONFIG><ProjectOptions><General><MainUnit Value="1"/></General>
  <RequiredPackages><Item1><PackageName Value="LCL"/></Item1><Item2><PackageName Value="LCL"/></Item2>
    <Item3><PackageName Value="LazUtils"/></Item3></RequiredPackages>
  <Units><Unit0><Filename Value="other.pas"/></Unit0><Unit1><Filename Value="src/main.lpr"/></Unit1></Units>
</ProjectOptions>
<CompilerOptions><Target><Filename Value="out/demo" ApplyConventions="False"/></Target>
  <Parsing><SyntaxOptions><CStyleOperator Value="False"/><UseAnsiStrings Value="True"/></SyntaxOptions></Parsing>
</CompilerOptions></CONFIG>)");
    QVERIFY(project);
    QCOMPARE(ModesOf(*project), (Modes{{"Default", true, "out/demo", ""}}));
    QCOMPARE(project->buildModes[0].applyConventions, std::string("False"));
    QCOMPARE(project->requiredPackages, (std::vector<std::string>{"LCL", "LazUtils"}));
    QCOMPARE(project->mainSource, std::string("src/main.lpr"));
    QCOMPARE(project->cStyleOperator, std::string("False"));
    QCOMPARE(project->useAnsiStrings, std::string("True"));
    QVERIFY(project->allowLabel.empty() && project->cppInline.empty());

    // Modes listed, none marked: the first carries the top-level options.
    // A mode's options nested too deep are not its own.
    project = Read(dir, R"(<CONFIG><ProjectOptions><BuildModes>
  <Item1 Name="Debug"/>
  <Item2 Name="Release"><CompilerOptions><Target><Filename Value="rel"/></Target>
    <X><Target><Filename Value="deeper"/></Target></X></CompilerOptions></Item2>
</BuildModes></ProjectOptions>
<CompilerOptions><SearchPaths><UnitOutputDirectory Value="lib"/></SearchPaths></CompilerOptions></CONFIG>)");
    QVERIFY(project);
    QCOMPARE(ModesOf(*project), (Modes{{"Debug", true, "", "lib"}, {"Release", false, "rel", ""}}));

    // Elements nested far deeper than any setting cost nothing and hide nothing.
    std::string deep = "<CONFIG><ProjectOptions><Units><Unit0><Filename Value=\"a.lpr\"/></Unit0></Units>";
    for (int i = 0; i < 10000; ++i) deep += "<a>";
    for (int i = 0; i < 10000; ++i) deep += "</a>";
    deep += "</ProjectOptions></CONFIG>";
    project = Read(dir, deep);
    QVERIFY(project);
    QCOMPARE(project->mainSource, std::string("a.lpr"));

    // What a build runs of the project's own, per mode; the marked mode's
    // are the top-level ones.
    project = Read(dir, R"lpi(<CONFIG><ProjectOptions><BuildModes>
  <Item1 Name="Debug" Default="True"/>
  <Item2 Name="Release"><CompilerOptions><Other><ExecuteAfter><Command Value="sh post.sh"/></ExecuteAfter>
    <CompilerPath Value="$(ProjPath)/tools/fpc"/></Other></CompilerOptions></Item2>
</BuildModes></ProjectOptions>
<CompilerOptions><Other><ExecuteBefore><Command Value="sh gen.sh"/></ExecuteBefore>
  <CompilerPath Value="$(CompPath)"/></Other></CompilerOptions></CONFIG>)lpi");
    QVERIFY(project);
    QCOMPARE(project->buildModes[0].executeBefore, std::string("sh gen.sh"));
    QCOMPARE(project->buildModes[0].compilerPath, std::string("$(CompPath)"));
    QVERIFY(project->buildModes[0].executeAfter.empty());
    QVERIFY(project->buildModes[1].executeBefore.empty());
    QCOMPARE(project->buildModes[1].executeAfter, std::string("sh post.sh"));
    QCOMPARE(project->buildModes[1].compilerPath, std::string("$(ProjPath)/tools/fpc"));

    std::string error;
    QVERIFY(!ui::ReadLazarusBuild(Write(dir, "bad.lpi", "<CONFIG><ProjectOptions></CONFIG>"), error));
    QVERIFY2(error.starts_with("line 1:"), error.c_str());
  }
};

QTEST_GUILESS_MAIN(LazarusBuildTest)
#include "lazarus_build_test.moc"
