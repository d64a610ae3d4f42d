#include "nolda-app/server/dispatch.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "nolda-app/backend/canvas.hpp"
#include "nolda-app/backend/dispatch_testing.hpp"
#include "nolda-app/server/command_table.hpp"
#include "nolda/json/read.hpp"

namespace nolda_app::server {
namespace {

using backend::Frame;
using backend::Host;
using backend::read_request;
using nolda::json::Value;

Value parse(std::string_view text) {
  auto value = nolda::json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? std::move(*value) : Value();
}

// ---------------------------------------------------------------------------------------
// Dispatch

TEST(DispatchBody, TheTwelveBodyCommandsAndNoOthers) {
  std::size_t with_body = 0;
  for (const backend::CommandRow& row : command_table()) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(accepts_body(row.name), row.takes_body);
    with_body += row.takes_body ? 1 : 0;
  }
  EXPECT_EQ(with_body, 12u);
  for (std::string_view command :
       {"load_board_preview", "undo", "resource", "add_drawings", "Add_drawing", ""}) {
    SCOPED_TRACE(command);
    EXPECT_FALSE(accepts_body(command));
  }
}

class DispatchTest : public ::testing::Test {
 protected:
  backend::testing_support::PipeHost pipe_;
  const Host& host() { return pipe_.host(); }

  std::string error_of(std::string_view message, std::string_view body = {}) {
    auto answer = dispatch(host(), read_request(backend::testing_support::frame_of(
                                       parse(message), std::string(body))));
    if (answer) return "answered " + answer->json.text;
    return answer.error().to_string();
  }
};

TEST_F(DispatchTest, SentencesInTheOrderTheChecksRun) {
  struct Case {
    std::string message;
    std::string body;
    std::string expected;
  };
  const std::string too_long(29, 'a');
  const Case cases[] = {
      // 1. the command
      {R"({})", "", "Missing command"},
      {R"({"command":3})", "", "Missing command"},
      {R"({"command":null,"args":null})", "x", "Missing command"},
      {R"({"command":["undo"]})", "", "Missing command"},
      // 2. the arguments, before the body and before the command is looked up
      {R"({"command":"undo","args":null})", "", "Command arguments must be an object."},
      {R"({"command":"undo","args":[]})", "", "Command arguments must be an object."},
      {R"({"command":"undo","args":"{}"})", "", "Command arguments must be an object."},
      {R"({"command":"nope","args":1})", "body", "Command arguments must be an object."},
      // 3. the body, before the command is looked up
      {R"({"command":"undo","args":{}})", "x", "This command does not accept a binary body."},
      {R"({"command":"nope"})", "x", "This command does not accept a binary body."},
      {R"({"command":"load_board_preview"})", "png", "This command does not accept a binary body."},
      {R"({"command":"Add_drawing"})", "x", "This command does not accept a binary body."},
      // 5./6. unknown commands, matched byte for byte
      {R"({"command":"Undo"})", "", "Unknown backend command: Undo"},
      {R"({"command":"undo "})", "", "Unknown backend command: undo "},
      {R"({"command":""})", "", "Unknown backend command: "},
      {R"({"command":"foc"})", "", "Unknown backend command: foc"},
      {R"({"command":")" + too_long + R"("})", "", "Unknown backend command: " + too_long},
      {R"({"command":"e2e_ask_host"})", "", "Unknown backend command: e2e_ask_host"},
      // An unknown command that names pages still fails as unknown.
      {R"({"command":"nope","args":{"request":[{"pagePath":"a.html"}]}})", "",
       "Unknown backend command: nope"},
  };
  ASSERT_FALSE(e2e_hooks_enabled());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(error_of(c.message, c.body), c.expected);
  }
}

TEST_F(DispatchTest, AnEmptyBodyCountsAsNone) {
  // A body command with an empty body, and a command without body, both get past the
  // body check to their arm.
  for (const char* message : {R"({"command":"add_drawing","args":{}})", R"({"command":"undo"})",
                              R"({"command":"store_board_preview","args":{}})"}) {
    SCOPED_TRACE(message);
    const std::string got = error_of(message, "");
    EXPECT_NE(got, "This command does not accept a binary body.");
    EXPECT_EQ(got.find("Unknown backend command"), std::string::npos) << got;
  }
}

TEST_F(DispatchTest, ArgumentsAbsentReadAsAnEmptyObject) {
  // Without args, a command that reads its record under `request` fails reading it,
  // exactly as with an empty object.
  const std::string absent = error_of(R"({"command":"report_platform_capabilities"})");
  const std::string empty = error_of(R"({"command":"report_platform_capabilities","args":{}})");
  EXPECT_EQ(absent, empty);
  EXPECT_EQ(absent, "Invalid report: invalid type: null, expected struct WebviewCapabilityReport");
}

TEST_F(DispatchTest, AKnownCommandRunsItsArm) {
  const std::string report =
      R"({"closedShadowDom":"holds","backdropFilterUnprefixed":"holds","cssWherePseudo":"holds",)"
      R"("customProtocolFetch":"holds","cspEvalBlocked":"holds","navigationCancellable":"holds",)"
      R"("permissionMediaDeniable":"holds","permissionClipboardDeniable":"holds",)"
      R"("permissionGeolocationDeniable":"holds"})";
  auto answer = dispatch(
      host(), read_request(backend::testing_support::frame_of(parse(
                  R"({"v":1,"type":"request","id":4,"command":"report_platform_capabilities",)"
                  R"("args":{"report":)" +
                  report + "}}"))));
  ASSERT_TRUE(answer) << answer.error().to_string();
  EXPECT_TRUE(answer->binary.empty());
  auto result = nolda::json::parse(answer->json.text);
  ASSERT_TRUE(result);
  ASSERT_TRUE(result->is_object());
  EXPECT_EQ(result->size(), 9u);
  EXPECT_EQ(*result->find("closedShadowDom"),
            parse(R"({"status":"supported","source":"observed"})"));
}

TEST_F(DispatchTest, CatchUpCollectsNamedPagesAndSkipsWithoutAnOpenProject) {
  const Value args =
      parse(R"({"request":{"pagePath":"a.html","items":[{"path":"b.html"},{"path":"a.html"}]}})");
  EXPECT_EQ(catch_up_held_pages(host(), args),
            (std::vector<std::string>{"a.html", "b.html", "a.html"}));
  EXPECT_TRUE(catch_up_held_pages(host(), parse(R"({"id":"x"})")).empty());
  // The writer slot is left free: another thread can take it straight away.
  EXPECT_FALSE(host().canvas().writer_slot.lock()->has_value());
}

// Sets an environment variable for the length of a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(DispatchTest, AHandlersSentencePassesThroughUnchanged) {
  ScopedEnv hooks("NOLDA_E2E_HOOKS", "1");
  // The test seam asks the host; a zero budget times out at once, and the handler's
  // sentence is the request's error with nothing added.
  EXPECT_EQ(error_of(R"({"command":"e2e_ask_host","args":{"command":"probe","budgetMs":0}})"),
            "The desktop host did not answer probe.");
  EXPECT_EQ(pipe_.next_text(),
            R"({"v":1,"type":"host-request","id":1,"command":"probe","args":{}})");
  EXPECT_EQ(pipe_.next_text(), R"({"v":1,"type":"host-cancel","id":1})");

  // Its flat keys are read in order; the first that fails names itself.
  EXPECT_EQ(error_of(R"({"command":"e2e_ask_host","args":{"budgetMs":"soon"}})"),
            "Invalid command: invalid type: null, expected a string");
  EXPECT_EQ(error_of(R"({"command":"e2e_ask_host","args":{"command":"probe","budgetMs":-1}})"),
            "Invalid budgetMs: invalid value: integer `-1`, expected u64");
  pipe_.expect_only_marker_next();
}

}  // namespace
}  // namespace nolda_app::server
