// The layout of the game's JSON documents (tools/DocumentLayout.h) and the tool that writes
// it, run as a real process over real files.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/GameProcess.h"
#include "tests/support/TestWorld.h"
#include "tools/DocumentLayout.h"

namespace {

namespace fs = std::filesystem;
using document_layout::Json;

// The whole file, byte for byte: binary mode keeps line ends as they are on disk, which matters
// because the layout is compared as exact text. A file that cannot be opened gives an empty
// string.
std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Makes the folders above `file` first and replaces what the file held. The stream is a temporary,
// so it is flushed and closed by the end of the statement, before a test starts the tool on the
// file.
void Put(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// `n` counts repeats of `character`, not bytes: two of "₹" take six bytes in UTF-8 but two
// columns.
std::string Text(size_t n, const std::string& character = "x") {
  std::string text;
  for (size_t i = 0; i < n; ++i) text += character;
  return text;
}

TEST(DocumentLayout, PutsShortListsAndObjectsOfPlainValuesOnOneLineAndTheRestOneEntryALine) {
  // The longest text that `  "k": ["..."]` holds within the line, a comma after it.
  const size_t fits = document_layout::kLineWidth - 12;
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  };
  // The 12 taken off the line width in `fits` are 2 columns of indent, 7 for `"k": ["`, 2 for `"]`
  // and 1 for a comma. That last column is kept free even where no comma follows, so the text of
  // `fits + 1` breaks its list although the line would only just fill the width.
  const Case cases[] = {
      {"a node", R"({"name":"Fuse","pos":[0,120],"size":[24,160],"children":[]})",
       "{\n  \"name\": \"Fuse\",\n  \"pos\": [0, 120],\n  \"size\": [24, 160],\n"
       "  \"children\": []\n}\n"},
      {"components, and a list that holds an object",
       R"({"components":[{"type":"Image","sprite":"ui/tab_on"},{"type":"Button","onClick":[{"target":"Home","op":"Play"}]}]})",
       "{\n  \"components\": [\n    {\"type\": \"Image\", \"sprite\": \"ui/tab_on\"},\n    {\n"
       "      \"type\": \"Button\",\n      \"onClick\": [\n"
       "        {\"target\": \"Home\", \"op\": \"Play\"}\n      ]\n    }\n  ]\n}\n"},
      {"lists of lists are rows", "[[0,1],[0.5,2]]", "[\n  [0, 1],\n  [0.5, 2]\n]\n"},
      {"a document of plain values", R"({"url":"https://x.example/p","on":true,"off":null})",
       "{\"url\": \"https://x.example/p\", \"on\": true, \"off\": null}\n"},
      {"keys stay in their order", R"({"z":1,"a":{"m":[],"b":{}}})",
       "{\n  \"z\": 1,\n  \"a\": {\n    \"m\": [],\n    \"b\": {}\n  }\n}\n"},
      {"numbers the shortest way, floats stay floats", "[0.50, 1.0, -3, 1e2, 2.5e-3]",
       "[0.5, 1.0, -3, 100.0, 0.0025]\n"},
      {"texts as they are, escaped where JSON must", R"(["₹ 100", "a \"b\"\n", "\u00e9"])",
       "[\"₹ 100\", \"a \\\"b\\\"\\n\", \"é\"]\n"},
      {"a list that ends in the last column (a comma may follow)",
       "{\"k\": [\"" + Text(fits) + "\"]}", "{\n  \"k\": [\"" + Text(fits) + "\"]\n}\n"},
      {"one a column longer", "{\"k\": [\"" + Text(fits + 1) + "\"]}",
       "{\n  \"k\": [\n    \"" + Text(fits + 1) + "\"\n  ]\n}\n"},
      {"the width counts characters, not bytes", "{\"k\": [\"" + Text(fits, "₹") + "\"]}",
       "{\n  \"k\": [\"" + Text(fits, "₹") + "\"]\n}\n"},
  };
  for (const Case& c : cases) {
    Json value = document_layout::Read(c.in);
    ASSERT_FALSE(value.is_discarded()) << c.what;
    // Three properties are held for every case: the exact text, no value lost on the way, and a
    // second pass that changes nothing. Without the last, a file just laid out could fail the
    // check again.
    const std::string laid = document_layout::Lay(value);
    EXPECT_EQ(laid, c.out) << c.what;
    EXPECT_EQ(document_layout::Read(laid), value) << c.what << ": reads back the same";
    EXPECT_EQ(document_layout::Lay(document_layout::Read(laid)), laid) << c.what << ": settled";
  }
}

// A hand edit that leaves a document in a form of its own is caught here, with the way out.
TEST(GameDocuments, AreAllLaidOut) {
  const fs::path assets = FL_SOURCE_ASSET_DIR;
  // Counts the documents looked at, so that a wrong folder cannot pass by having nothing to
  // compare.
  size_t seen = 0;
  for (const fs::path& root : {assets, assets / "../tests/data"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
      ++seen;
      const std::string text = Slurp(entry.path());
      const Json value = document_layout::Read(text);
      // Text that cannot be parsed ends the test here, while a document that is merely laid out
      // differently is reported below and the walk goes on, so one run lists them all.
      ASSERT_FALSE(value.is_discarded()) << entry.path() << " is not valid JSON";
      const std::string laid = document_layout::Lay(value);
      if (laid == text) continue;
      size_t line = 1;
      for (size_t i = 0; i < std::min(laid.size(), text.size()) && laid[i] == text[i]; ++i)
        line += text[i] == '\n';
      ADD_FAILURE() << fs::relative(entry.path(), assets / "..").string()
                    << " is not laid out as the documents are (from line " << line
                    << "); lay it out with: ./build/format_documents assets tests/data";
    }
  }
  EXPECT_GT(seen, 200u) << "the documents were not found under " << assets;
}

class FormatDocuments : public ::testing::Test {
 protected:
  // `args` goes to the shell as it stands, so callers put paths in quotes themselves. Error output
  // is merged in, so an empty `output` means that the tool was silent on both streams.
  fltest::GameRun Run(const std::string& args) {
    return fltest::RunCommand("'" + std::string(FL_TEST_BINARY_DIR) + "/format_documents' " + args +
                              " 2>&1");
  }
  fltest::TempDir dir;
  // The same value as `tidy`, with a short list spread over lines, so laying it out must give
  // exactly `tidy`.
  const std::string drifted = "{\n  \"size\": [\n    1080,\n    1920\n  ]\n}\n";
  const std::string tidy = "{\n  \"size\": [1080, 1920]\n}\n";
};

TEST_F(FormatDocuments, LaysOutEveryDocumentOfAFolderInPlaceAndLeavesTheRestAlone) {
  const fs::path root = dir.Path();
  Put(root / "scene.json", drifted);
  Put(root / "deeper/prefab.json", drifted);
  Put(root / "tidy.json", tidy);
  Put(root / "broken.json", "{\"size\": [1080,");
  Put(root / "notes.txt", drifted);  // not a document

  fltest::GameRun check = Run("--check '" + dir.Path() + "'");
  EXPECT_EQ(check.status, 1) << check.output;
  for (const char* named : {"scene.json", "deeper/prefab.json", "broken.json"})
    EXPECT_NE(check.output.find((root / named).string()), std::string::npos) << check.output;
  EXPECT_EQ(check.output.find("tidy.json"), std::string::npos) << check.output;
  EXPECT_NE(check.output.find("./build/format_documents assets tests/data"), std::string::npos)
      << "it says how to lay them out: " << check.output;
  EXPECT_EQ(Slurp(root / "scene.json"), drifted) << "a check writes nothing";

  // The unreadable document still makes the status 1, but it must not keep the others from being
  // written.
  fltest::GameRun write = Run("'" + dir.Path() + "'");
  EXPECT_EQ(write.status, 1) << "one could not be read: " << write.output;
  EXPECT_EQ(Slurp(root / "scene.json"), tidy);
  EXPECT_EQ(Slurp(root / "deeper/prefab.json"), tidy);
  EXPECT_EQ(Slurp(root / "broken.json"), "{\"size\": [1080,");
  EXPECT_EQ(Slurp(root / "notes.txt"), drifted);
  // Five files and the folder `deeper` make 6 entries; a temporary file left by the tool would
  // make it 7.
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(root), {}), 6)
      << "nothing left beside them";

  fs::remove(root / "broken.json");
  fltest::GameRun again = Run("--check '" + dir.Path() + "'");
  EXPECT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(again.output, "");
}

TEST_F(FormatDocuments, AWrongCommandLineChangesNothing) {
  Put(fs::path(dir.Path()) / "scene.json", drifted);
  // No argument, an unknown option before a real folder, and a folder that does not exist. Each
  // gives status 2, apart from the 1 that stands for documents not laid out or not readable.
  for (const std::string& args :
       {std::string(""), "--tidy '" + dir.Path() + "'", "'" + dir.Path() + "/missing'"}) {
    fltest::GameRun run = Run(args);
    EXPECT_EQ(run.status, 2) << args << ": " << run.output;
    EXPECT_NE(run.output.find("format_documents"), std::string::npos) << args;
  }
  // The file was put there drifted, so that a run which went on to the folder despite the unknown
  // option would show as a change.
  EXPECT_EQ(Slurp(fs::path(dir.Path()) / "scene.json"), drifted);
}

}  // namespace
