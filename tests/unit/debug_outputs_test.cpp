// The files for debuggers and for people: the label file, the memory map as
// text and as a picture, and the program file, each held against the files
// the run writes anyway (the cross-reference, the object dump, the ROM image).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "reports/memory_map.h"
#include "test_files.h"

namespace {

// Three origins, a gap reserved with .DS, code assembled twice over C002
// (an overlap), an .EQU and the vectors at the top of memory.
const char kProgram[] =
    "        .ORG $C000\n"
    "START   LDX #0\n"
    "@       DEX\n"
    "        BNE @B\n"
    "        JMP START\n"
    "TABLE   .BYTE 1,2,3\n"
    "        .ORG $C002\n"
    "        NOP\n"
    "        .ORG $E0F0\n"
    "RESET   .DS 32\n"
    "HI      .FILL 200,$EA\n"
    "K       .EQU $E000\n"
    "        .ORG $FFFA\n"
    "        .WORD RESET,RESET,RESET\n"
    "        .FILES XREF,BIN=16384\n"
    "        .END\n";

struct Outputs {
  std::map<std::string, std::string> files;
};

Outputs RunWithDebugFiles(const std::string& program) {
  TempDir dir("orvik-debug-");
  WriteFile(dir.File("prog.orv"), program);
  OrvikRun run = RunOrvikIn(dir.path, {"--labels=prog.lbl", "--map=prog.map", "--map-svg=prog.svg", "--prg=prog.prg",
                                       "prog.orv"});
  EXPECT_EQ(run.status, 0) << run.console;
  Outputs o;
  for (const std::string& name : dir.Names()) o.files[name] = ReadFile(dir.File(name));
  return o;
}

// The bytes of the object dump, address by address (modulo 65536), the later
// row winning.
std::map<unsigned, unsigned> DumpBytes(const std::string& dump) {
  std::map<unsigned, unsigned> bytes;
  std::istringstream rows(dump);
  std::string row;
  while (std::getline(rows, row)) {
    std::istringstream fields(row);
    std::string address;
    fields >> address;
    unsigned a = static_cast<unsigned>(std::stoul(address, nullptr, 16));
    std::string byte;
    while (fields >> byte) bytes[(a++) & 0xFFFF] = static_cast<unsigned>(std::stoul(byte, nullptr, 16));
  }
  return bytes;
}

TEST(LabelFile, HoldsEverySymbolWithItsCrossReferenceValue) {
  Outputs o = RunWithDebugFiles(kProgram);
  // The cross-reference's rows: "NNNNN  NAME = DECIMAL ($HEX) ...".
  std::map<std::string, std::string> values;
  std::istringstream xrf(o.files["PROG.xrf"]);
  std::string line;
  while (std::getline(xrf, line)) {
    std::size_t dollar = line.find("($");
    if (line.size() < 8 || dollar == std::string::npos) continue;
    std::istringstream fields(line);
    std::string number, name;
    fields >> number >> name;
    values[name] = line.substr(dollar + 2, 4);
  }
  ASSERT_EQ(values.size(), 5u);
  std::istringstream labels(o.files["prog.lbl"]);
  std::vector<std::string> order;
  while (std::getline(labels, line)) {
    ASSERT_EQ(line.substr(0, 5), "al C:") << line;
    ASSERT_EQ(line[9], ' ');
    ASSERT_EQ(line[10], '.');
    const std::string name = line.substr(11);
    EXPECT_EQ(line.substr(5, 4), values[name]) << name;
    order.push_back(line.substr(5, 4) + name);
  }
  EXPECT_EQ(order.size(), values.size());
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << "by value, then by name";
}

TEST(MemoryMap, RunsAndFreeRangesFollowTheDump) {
  Outputs o = RunWithDebugFiles(kProgram);
  std::map<unsigned, unsigned> bytes = DumpBytes(o.files["PROG.h65"]);
  // The runs of consecutive addresses of the dump, as the map must give them.
  std::vector<std::pair<unsigned, unsigned>> runs;
  for (const auto& b : bytes) {
    if (!runs.empty() && runs.back().second + 1 == b.first) {
      runs.back().second = b.first;
    } else {
      runs.emplace_back(b.first, b.first);
    }
  }
  std::istringstream map(o.files["prog.map"]);
  std::string line;
  std::getline(map, line);
  EXPECT_EQ(line + "\n" + "\n", o.files["PROG.log"].substr(0, line.size() + 2)) << "the title line";
  std::vector<std::string> code, free;
  std::vector<std::string>* section = nullptr;
  std::string total;
  while (std::getline(map, line)) {
    if (line == "Code:") {
      section = &code;
    } else if (line == "Free:") {
      section = &free;
    } else if (line.rfind("Total: ", 0) == 0) {
      total = line;
    } else if (section != nullptr && !line.empty()) {
      section->push_back(line);
    }
  }
  ASSERT_EQ(code.size(), runs.size());
  unsigned usedBytes = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    char range[40];
    std::snprintf(range, sizeof range, "$%04X-$%04X  %u bytes", runs[i].first, runs[i].second,
                  runs[i].second - runs[i].first + 1);
    EXPECT_EQ(code[i].substr(0, std::string(range).size()), range);
    usedBytes += runs[i].second - runs[i].first + 1;
  }
  EXPECT_EQ(code[0], "$C000-$C00A  11 bytes  START");  // the overlap counts once
  EXPECT_EQ(code[2], "$FFFA-$FFFF  6 bytes  HI");      // the nearest label before it
  EXPECT_EQ(free, (std::vector<std::string>{"$0000-$BFFF  49152 bytes", "$C00B-$E10F  8453 bytes",
                                            "$E1D8-$FFF9  7714 bytes"}));
  EXPECT_EQ(total, "Total: " + std::to_string(usedBytes) + " bytes used, " + std::to_string(65536 - usedBytes) +
                       " bytes free");
}

TEST(MemoryMap, PictureShowsUsedAndFreeCells) {
  Outputs o = RunWithDebugFiles(kProgram);
  const std::string& svg = o.files["prog.svg"];
  ASSERT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  EXPECT_NE(svg.find("</svg>\n"), std::string::npos);
  // Its elements grow with the runs, not with the bytes.
  EXPECT_LT(svg.size(), 4000u);
  EXPECT_NE(svg.find(">used: 217 bytes<"), std::string::npos);
  EXPECT_NE(svg.find(">free: 65319 bytes<"), std::string::npos);
  EXPECT_NE(svg.find(">$C000 START<"), std::string::npos);

  const std::filesystem::path renderer = FindOnPath("rsvg-convert");
  if (renderer.empty()) GTEST_SKIP() << "rsvg-convert (librsvg2-bin) is not installed: the picture is not rendered";
  TempDir dir("orvik-svg-");
  // Each cell is cut out of the picture on its own, as a one-pixel image.
  std::map<unsigned, std::string> cells = {{0xC005, kMapUsedColour}, {0xE150, kMapUsedColour},
                                           {0xFFFF, kMapUsedColour}, {0x1234, kMapFreeColour},
                                           {0xC00B, kMapFreeColour}, {0xFFF9, kMapFreeColour}};
  for (const auto& cell : cells) {
    double x = 0, y = 0;
    MapSvgCell(cell.first, &x, &y);
    // A one-pixel view of the picture at the cell's centre, as an SVG that
    // the renderer turns into a one-pixel PNG in RGBA.
    char view[160];
    std::snprintf(view, sizeof view, "%.1f %.1f 1 1", x - 0.5, y - 0.5);
    std::string one = svg;
    const std::size_t from = one.find("viewBox=\"") + std::string("viewBox=\"").size();
    one.replace(from, one.find('"', from) - from, view);
    WriteFile(dir.File("cell.svg"), one);
    const std::string command = renderer.string() + " -w 1 -h 1 -f png " + dir.File("cell.svg") + " -o " +
                                dir.File("cell.png");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string png = ReadFile(dir.File("cell.png"));
    // The PNG's pixel is compressed; the colour is told by rendering a
    // picture of the expected colour alone the same way and comparing files.
    auto reference = [&](const std::string& colour) {
      const std::string plain = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\"><rect width=\"1\" "
                                "height=\"1\" fill=\"" + colour + "\"/></svg>";
      WriteFile(dir.File("ref.svg"), plain);
      const std::string c = renderer.string() + " -w 1 -h 1 -f png " + dir.File("ref.svg") + " -o " + dir.File("ref.png");
      EXPECT_EQ(std::system(c.c_str()), 0);
      return ReadFile(dir.File("ref.png"));
    };
    EXPECT_EQ(png, reference(cell.second)) << "the cell of address " << std::hex << cell.first;
  }
}

TEST(ProgramFile, HoldsTheRomImageAfterItsLoadAddress) {
  Outputs o = RunWithDebugFiles(kProgram);
  const std::string& prg = o.files["prog.prg"];
  const std::string& rom = o.files["PROG.bin"];
  ASSERT_EQ(rom.size(), 16384u);
  ASSERT_EQ(prg.size(), 2u + 16384u);
  EXPECT_EQ(static_cast<unsigned char>(prg[0]), 0x00);  // $C000, low byte first
  EXPECT_EQ(static_cast<unsigned char>(prg[1]), 0xC0);
  EXPECT_EQ(prg.substr(2), rom);
}

TEST(ProgramFile, LongerThanARomImageAndEmptyWithoutCode) {
  Outputs o = RunWithDebugFiles("        .ORG $0801\n        .FILL 200,1\n        .ORG $F000\n        .BYTE 2\n        .END\n");
  const std::string& prg = o.files["prog.prg"];
  ASSERT_EQ(prg.size(), 2u + (0xF000 - 0x0801 + 1));
  EXPECT_EQ(prg.substr(0, 2), std::string("\x01\x08", 2));
  EXPECT_EQ(prg[2], '\x01');
  EXPECT_EQ(prg[2 + 200], '\0');
  EXPECT_EQ(prg.back(), '\x02');
  o = RunWithDebugFiles("        .ORG $0801\n        .END\n");
  EXPECT_EQ(o.files["prog.prg"], "");
  EXPECT_EQ(o.files["prog.map"].substr(o.files["prog.map"].find("Code:")),
            "Code:\nFree:\n$0000-$FFFF  65536 bytes\nTotal: 0 bytes used, 65536 bytes free\n");
}

}  // namespace
