#include "nolda/project/formatting.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>

#include "nolda/json/read.hpp"

namespace nolda::project::formatting {

void PrintTo(const ConfigError& e, std::ostream* os) { *os << e.to_string(); }

namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with the fixture.
class ConfigFormatting : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = fs::temp_directory_path() /
            fmt::format("nolda-config-test-{:016x}", (std::uint64_t{rd()} << 32) | rd());
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  void write(std::string_view text) {
    std::ofstream out(root_ / "nolda.config.json", std::ios::binary | std::ios::trunc);
    out << text;
  }
  fs::path root_;
};

TEST_F(ConfigFormatting, MissingFileGivesDefaults) {
  auto config = Config::load(root_);
  ASSERT_TRUE(config.has_value()) << config.error().to_string();
  EXPECT_EQ(config->formatting.indent, Indent::spaces(2));
  EXPECT_EQ(config->formatting.quotes, Quote::Double);
  EXPECT_EQ(config->formatting.indent.unit(), "  ");
  // The file is looked for in the given folder only.
  fs::create_directories(root_ / "sub");
  write(R"({"formatting": {"indent": "tab"}})");
  config = Config::load(root_ / "sub");
  ASSERT_TRUE(config.has_value());
  EXPECT_EQ(config->formatting, Formatting{});
}

TEST_F(ConfigFormatting, ReadsIndentAndQuotes) {
  const struct {
    const char* text;
    Formatting expected;
  } cases[] = {
      {"{}", {}},
      {R"({"formatting": {}})", {}},
      {R"({"formatting": {"indent": "tab"}})", {Indent::tabs(), Quote::Double}},
      {R"({"formatting": {"indent": "tabs"}})", {Indent::tabs(), Quote::Double}},
      {R"({"formatting": {"indent": 4, "quotes": "single"}})", {Indent::spaces(4), Quote::Single}},
      {R"({"formatting": {"indent": 0}})", {Indent::spaces(0), Quote::Double}},
      {R"({"formatting": {"indent": 255}})", {Indent::spaces(255), Quote::Double}},
      {R"({"formatting": {"indent": 2}, "pages": "x"})", {}},
      {R"({"pages": {"deep": [1, 2]}, "formatting": {"other": 1, "quotes": "single"}})",
       {Indent::spaces(2), Quote::Single}},
      // The array form holds the fields in order; missing trailing fields take defaults.
      {R"([[3, "single"]])", {Indent::spaces(3), Quote::Single}},
      {R"({"formatting": ["tab"]})", {Indent::tabs(), Quote::Double}},
      {" \n{}\n ", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write(c.text);
    auto config = Config::load(root_);
    ASSERT_TRUE(config.has_value()) << config.error().to_string();
    EXPECT_EQ(config->formatting, c.expected);
  }
}

TEST_F(ConfigFormatting, RefusesWithPositions) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"formatting": {"indent": "Tab"}})",
       "unknown indent \"Tab\": expected a number of spaces or \"tab\" at line 1 column 31"},
      {R"({"formatting": {"indent": 256}})",
       "data did not match any variant of untagged enum Raw at line 1 column 29"},
      {R"({"formatting": {"indent": -1}})",
       "data did not match any variant of untagged enum Raw at line 1 column 28"},
      {R"({"formatting": {"indent": 2.5}})",
       "data did not match any variant of untagged enum Raw at line 1 column 29"},
      {R"({"formatting": {"indent": true}})",
       "data did not match any variant of untagged enum Raw at line 1 column 30"},
      {R"({"formatting": {"indent": null}})",
       "data did not match any variant of untagged enum Raw at line 1 column 30"},
      {R"({"formatting": {"indent": [2]}})",
       "data did not match any variant of untagged enum Raw at line 1 column 29"},
      {R"({"formatting": {"indent": 2, "indent": 4}})",
       "duplicate field `indent` at line 1 column 37"},
      {R"({"formatting": {}, "formatting": {}})",
       "duplicate field `formatting` at line 1 column 31"},
      {R"({"formatting": {"quotes": "double", "quotes": "single"}})",
       "duplicate field `quotes` at line 1 column 44"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write(c.text);
    auto config = Config::load(root_);
    ASSERT_FALSE(config.has_value());
    EXPECT_EQ(config.error(), (ConfigError{ParseFailure{c.error}}));
    EXPECT_EQ(config.error().to_string(),
              std::string("nolda.config.json is not valid: ") + c.error);
  }
}

TEST_F(ConfigFormatting, RefusesWhatTheReaderRefuses) {
  // The reader's own sentences; each ends with the place where reading stopped.
  const char* texts[] = {
      R"({"formatting": {"quotes": "backtick"}})",
      R"({"formatting": "two"})",
      R"({"formatting": {}} x)",
      "",
      "[1]",
      R"({"formatting": {"indent": 2})",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    write(text);
    auto config = Config::load(root_);
    ASSERT_FALSE(config.has_value());
    const auto* parse = std::get_if<ParseFailure>(&config.error().kind);
    ASSERT_NE(parse, nullptr);
    EXPECT_NE(parse->error.find(" at line 1 column "), std::string::npos) << parse->error;
  }
  write(R"({"formatting": {"quotes": "backtick"}})");
  EXPECT_EQ(Config::load(root_).error().to_string(),
            "nolda.config.json is not valid: unknown variant `backtick`, expected `double` or "
            "`single` at line 1 column 36");
}

TEST_F(ConfigFormatting, UnreadableFile) {
  fs::create_directories(root_ / "nolda.config.json");
  auto config = Config::load(root_);
  ASSERT_FALSE(config.has_value());
  const fs::path path = root_ / "nolda.config.json";
  EXPECT_EQ(config.error(), (ConfigError{IoFailure{path, "Is a directory"}}));
  EXPECT_EQ(config.error().to_string(),
            fmt::format("could not read nolda.config.json at {}: Is a directory", path.string()));
  fs::remove(path);

  // A pipe is refused at once instead of blocking the reader.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  config = Config::load(root_);
  ASSERT_FALSE(config.has_value());
  EXPECT_TRUE(std::holds_alternative<IoFailure>(config.error().kind));
  fs::remove(path);

  // A link at the file's name is refused, never followed (here to a valid file).
  {
    std::ofstream out(root_ / "other.json", std::ios::binary);
    out << R"({"formatting": {"indent": "tab"}})";
  }
  fs::create_symlink(root_ / "other.json", path);
  config = Config::load(root_);
  ASSERT_FALSE(config.has_value());
  EXPECT_TRUE(std::holds_alternative<IoFailure>(config.error().kind));
  fs::remove(path);

  // A file beyond the cap is refused without being read whole.
  write("{}");
  fs::resize_file(path, kMaxConfigBytes + 1);
  config = Config::load(root_);
  ASSERT_FALSE(config.has_value());
  EXPECT_TRUE(std::holds_alternative<IoFailure>(config.error().kind));
  fs::remove(path);

  if (::geteuid() != 0) {
    write("{}");
    fs::permissions(path, fs::perms::none);
    config = Config::load(root_);
    ASSERT_FALSE(config.has_value());
    EXPECT_EQ(config.error(), (ConfigError{IoFailure{path, "Permission denied"}}));
  }
}

TEST(ConfigIndent, Units) {
  EXPECT_EQ(Indent::tabs().unit(), "\t");
  EXPECT_EQ(Indent::spaces(4).unit(), "    ");
  EXPECT_EQ(Indent::spaces(0).unit(), "");
  EXPECT_EQ(json::to_value(Formatting{Indent::tabs(), Quote::Single}),
            *json::parse(R"({"indent": "tab", "quotes": "single"})"));
}

TEST(ConfigBreakpoints, Gathering) {
  auto object = [](std::string_view text) { return *json::parse(text)->as_object(); };
  auto ok = gather_breakpoints(object(R"({"b": 600, "a": 300})"));
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, (std::map<std::string, std::uint64_t>{{"a", 300}, {"b", 600}}));
  // A name given twice keeps its later value.
  EXPECT_EQ(*gather_breakpoints(object(R"({"a": 1, "a": 2})")),
            (std::map<std::string, std::uint64_t>{{"a", 2}}));
  const std::pair<const char*, const char*> bad[] = {
      {R"({"a": 0})", "breakpoints.a must be a positive integer"},
      {R"({"a": -5})", "breakpoints.a must be a positive integer"},
      {R"({"a": 1.5})", "breakpoints.a must be a positive integer"},
      {R"({"a": "600"})", "breakpoints.a must be a positive integer"},
      {R"({"z": 1, "b": null, "c": false})", "breakpoints.b must be a positive integer"},
  };
  for (const auto& [text, error] : bad) {
    SCOPED_TRACE(text);
    auto r = gather_breakpoints(object(text));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, error);
  }
}

}  // namespace
}  // namespace nolda::project::formatting
